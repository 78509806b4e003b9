#pragma once

// A transport edition's window with the vehicle card, the extended features on, over fleet rows seeded in
// auta.db (and rows of halvik.db: employees, contractors) on files.

#include "appfixture.h"
#include "connection.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fleetarea.h"
#include "policytables.h"
#include "userinput.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

struct FleetCard : AppFixture {
    explicit FleetCard(const char* fleetRows, const char* halvikRows = nullptr) : AppFixture(Editions::transport)
    {
        Connection c(QStringLiteral("seed"), Connection::Schema::Fleet);
        c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath("auta.db")});
        c.connect();
        addExtendedColumns(c);
        c.exec(QString::fromUtf8(fleetRows));
        c.disconnect();
        if (halvikRows)
            seed("halvik.db", QString::fromUtf8(halvikRows));
        card = std::make_unique<Tdauta>(*fdb, gl.get());
        gl->setFeatures({false, true});
        Dialogs d;
        d.dauta = card.get();
        start(d);
    }
    FleetArea& area() { return *gl->fleet(); }

    // Selects the vehicle in the register, opens its card ("Edytuj") on the page and runs work inside it.
    void withVehicle(qint64 id, int page, const std::function<void()>& work)
    {
        Dataset& cars = fdb->adauta;
        for (int row = 0; row < cars.recordCount(); ++row)
            if (cars.value(row, cars.columnIndex("id")).toLongLong() == id)
                clickRow(area().DBGrid6, row);
        QCOMPARE(cars.fieldValue("id").toLongLong(), id);
        whenShown(card.get(), [this, page, work] {
            card->PageControl1->setCurrentIndex(page);
            work();
            if (card->isVisible()) // a failed check left it open
                card->reject();
        });
        area().AdvGlowButton42->click();
    }
    std::unique_ptr<Tdauta> card;
};
