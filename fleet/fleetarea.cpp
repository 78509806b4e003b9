#include "fleetarea.h"

#include "appearance.h"
#include "applyreport.h"
#include "dbgrid.h"
#include "fdauta.h"
#include "ffdb.h"
#include "fkilometrowka.h"
#include "fkosztyfloty.h"
#include "messages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

FleetArea::FleetArea(QWidget* tabSheet, Tfdb& fdb) : QObject(tabSheet), m_sheet(tabSheet), m_fdb(fdb)
{
    auto* column = new QVBoxLayout(tabSheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    DBGrid6 = new DBGrid(QStringLiteral("DBGrid6"), tabSheet);
    DBGrid6->setAccessibleName(QStringLiteral("Pojazdy"));
    DBGrid6->bind(fdb.Dataauta, {{QStringLiteral("MARKA"), QString(), 300},
                                 {QStringLiteral("ROKPR"), QStringLiteral("ROK PROUKCJI"), 200},
                                 {QStringLiteral("NRREJ"), QStringLiteral("NR REJESTRACYJNY"), 200},
                                 {QStringLiteral("NRDOW"), QStringLiteral("NR DOWODU"), 200},
                                 {QStringLiteral("POJEMNOSC"), QString(), 200},
                                 {QStringLiteral("NRSIL"), QStringLiteral("NR SILNIKA"), 200},
                                 {QStringLiteral("PRZEBIEG"), QString(), 200}});
    DBGrid6->setRowFont(tahomaPixels(11));
    DBGrid6->setTitleFont(tahomaPixels(13));
    column->addWidget(DBGrid6, 1);

    Panel = new QWidget(tabSheet);
    Panel->setObjectName(QStringLiteral("Panel16"));
    auto* bar = new QHBoxLayout(Panel);
    bar->setContentsMargins(8, 6, 8, 6);
    AdvGlowButton40 = glowButton(QStringLiteral("AdvGlowButton40"), QStringLiteral("Dodaj "), Panel);
    AdvGlowButton42 = glowButton(QStringLiteral("AdvGlowButton42"), QStringLiteral("Edytuj"), Panel);
    AdvGlowButton41 = glowButton(QStringLiteral("AdvGlowButton41"), QStringLiteral("Usuń "), Panel);
    AdvGlowButton43 = glowButton(QStringLiteral("AdvGlowButton43"), QStringLiteral("Dokumenty"), Panel);
    AdvGlowButton44 = glowButton(QStringLiteral("AdvGlowButton44"), QStringLiteral("Drukuj"), Panel);
    ButtonKosztyFloty = glowButton(QStringLiteral("ButtonKosztyFloty"), QStringLiteral("Koszty floty"), Panel);
    ButtonKosztyFloty->hide();
    ButtonKilometrowka = glowButton(QStringLiteral("ButtonKilometrowka"), QStringLiteral("Kilometrówka"), Panel);
    ButtonKilometrowka->hide();
    for (QPushButton* b : {AdvGlowButton40, AdvGlowButton42, AdvGlowButton41, ButtonKosztyFloty, ButtonKilometrowka})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(AdvGlowButton43);
    bar->addWidget(AdvGlowButton44);
    AdvGlowButton43->hide();
    AdvGlowButton44->hide();
    column->addWidget(Panel);

    connectGuarded(AdvGlowButton40, &QPushButton::clicked, m_sheet, [this] { AdvGlowButton40Click(); });
    connectGuarded(AdvGlowButton42, &QPushButton::clicked, m_sheet, [this] { AdvGlowButton42Click(); });
    connectGuarded(AdvGlowButton41, &QPushButton::clicked, m_sheet, [this] { AdvGlowButton41Click(); });
    connectGuarded(ButtonKosztyFloty, &QPushButton::clicked, m_sheet, [this] { ButtonKosztyFlotyClick(); });
    connectGuarded(ButtonKilometrowka, &QPushButton::clicked, m_sheet, [this] { ButtonKilometrowkaClick(); });
    connectGuarded(DBGrid6, &DBGrid::deleteRequested, m_sheet, [this] { DBGrid6DeleteKey(); });
    DBGrid6->setReportTitle([] { return QStringLiteral("Samochody"); });
}

void FleetArea::setExtended(bool on)
{
    ButtonKosztyFloty->setVisible(on);
    ButtonKilometrowka->setVisible(on);
}

Tkilometrowka* FleetArea::ButtonKilometrowkaClick()
{
    if (!m_privateTrips)
        m_privateTrips = new Tkilometrowka(m_fdb, m_sheet->window());
    m_privateTrips->show();
    m_privateTrips->raise();
    m_privateTrips->activateWindow();
    m_privateTrips->refresh();
    return m_privateTrips;
}

Tkosztyfloty* FleetArea::ButtonKosztyFlotyClick()
{
    if (!m_costs)
        m_costs = new Tkosztyfloty(m_fdb, m_sheet->window());
    m_costs->show();
    m_costs->raise();
    m_costs->activateWindow();
    m_costs->refresh();
    return m_costs;
}

void FleetArea::AdvGlowButton40Click()
{
    const qint64 id = m_fdb.takeId();
    m_fdb.adauta.insert();
    m_fdb.adauta.setFieldValue(QStringLiteral("id"), id);
    m_card->exec();
}

void FleetArea::AdvGlowButton42Click()
{
    if (m_fdb.adauta.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pojazd"));
        return;
    }
    m_fdb.adauta.edit();
    m_card->exec();
}

void FleetArea::AdvGlowButton41Click()
{
    if (m_fdb.adauta.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pojazd"));
        return;
    }
    removeApplied(m_fdb.adauta, m_sheet, DBGrid6->datasetModel());
}

void FleetArea::DBGrid6DeleteKey()
{
    // Written at once, like "Usuń ": a deletion left pending would come back at the next start.
    if (m_fdb.adauta.recordCount() < 1 || !Messages::confirm(m_sheet, QStringLiteral("Usunąć rekord?")))
        return;
    removeApplied(m_fdb.adauta, m_sheet, DBGrid6->datasetModel());
}

bool FleetArea::recordService(qint64 id, const QString& service)
{
    m_card->setPendingService(service);
    const bool found = editVehicle(id, Tdauta::costsPage);
    m_card->setPendingService(QString());
    return found;
}

bool FleetArea::editVehicle(qint64 id, int page)
{
    Dataset& cars = m_fdb.adauta;
    const int key = cars.columnIndex(QStringLiteral("id"));
    for (int row = 0; row < cars.recordCount() && key >= 0; ++row) {
        const QVariant value = cars.value(row, key);
        if (value.isNull() || value.toLongLong() != id)
            continue;
        cars.setCurrentRow(row);
        m_card->PageControl1->setCurrentIndex(page);
        AdvGlowButton42Click();
        return true;
    }
    return false;
}
