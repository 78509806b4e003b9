/*
 * Makes the icon buttons of the card's lists and looks after the datasets behind them: counts or
 * cancels what waits in them, and lifts their filters. Datasets that are not active are passed
 * over.
 */
#include "vehiclerows.h"

#include "dataset.h"

#include <QBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace VehicleRows
{

QToolButton* button(QWidget* page, QBoxLayout* row, const char* name, const char* icon, const QString& caption)
{
    auto* b = new QToolButton(page);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
    b->setText(caption);
    // Only the icon is drawn, so the caption reaches the user through the tooltip and the
    // accessible name.
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(caption);
    b->setAccessibleName(caption);
    row->addWidget(b);
    return b;
}

void release(const QList<Dataset*>& rows)
{
    for (Dataset* d : rows) {
        if (!d->isActive())
            continue;
        d->setFiltered(false);
        d->setFilter(QString()); // a restored older file may lack the column the expression names
    }
}

int pendingCount(const QList<const Dataset*>& rows)
{
    int pending = 0;
    for (const Dataset* d : rows)
        pending += d->isActive() ? d->pendingCount() : 0;
    return pending;
}

void cancel(const QList<Dataset*>& rows)
{
    // An input not yet posted shows in the state, not necessarily in the count, so both are asked.
    for (Dataset* d : rows)
        if (d->isActive() && (d->pendingCount() > 0 || d->state() != Dataset::State::Browse))
            d->cancelUpdates();
}

} // namespace VehicleRows
