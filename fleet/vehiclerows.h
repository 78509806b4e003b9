#pragma once

// What the pages of the vehicle card share over the vehicle's own rows (its costs, services, trips, policies): the
// rows are filtered to the vehicle shown, wait for the card's Ok and go with its Anuluj.

#include <QList>
#include <QString>

class Dataset;
class QBoxLayout;
class QToolButton;
class QWidget;

namespace VehicleRows
{

// An icon button of a page's list, named for a screen reader and its tooltip; added to the row of buttons.
QToolButton* button(QWidget* page, QBoxLayout* row, const char* name, const char* icon, const QString& caption);

// The card closed: the registers show all their rows again.
void release(const QList<Dataset*>& rows);
// Rows waiting for the card's Ok.
int pendingCount(const QList<const Dataset*>& rows);
// The card's Anuluj: what waits is dropped, an unposted input too.
void cancel(const QList<Dataset*>& rows);

} // namespace VehicleRows
