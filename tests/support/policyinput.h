#pragma once

#include "datasetmodel.h"
#include "dbgrid.h"
#include "fdpolisa.h"
#include "userinput.h"

#include <QPushButton>
#include <QTest>

// The vehicle card's policy lists and dialog as a user meets them.

// A list as its grid's model holds it, "a|b" per row in the grid's order: ISO dates, amounts with two decimals,
// the vehicle.
inline QStringList policyListRows(const DBGrid* grid)
{
    QStringList rows;
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QVariant v = m->index(r, c).data(DatasetModel::ValueRole);
            cells << (v.isNull()                        ? QString()
                      : v.typeId() == QMetaType::QDate  ? v.toDate().toString(Qt::ISODate)
                      : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2)
                                                        : v.toString());
        }
        rows << cells.join('|');
    }
    return rows;
}

// The row of a list holding a policy number; -1 when none does.
inline int policyRow(const DBGrid* grid, const QString& number)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 2).data().toString() == number)
            return r;
    return -1;
}

// Fills the open policy dialog by keyboard and presses its "Ok"; an empty date leaves the date as it is.
inline void typePolicy(Tdpolisa& d, const QString& date, const QString& insurer, const QString& number,
                       const QString& value)
{
    QVERIFY(d.isVisible());
    if (!date.isEmpty()) {
        d.EditWazna->setFocus(Qt::TabFocusReason); // typing starts at the day and overwrites
        QTest::keyClicks(d.EditWazna, date);
    }
    retype(d.EditUbezp, insurer);
    retype(d.EditNr, number);
    retype(d.EditWartosc, value);
    d.okButton()->click();
}
