#include "furlopy1.h"

#include "appearance.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"
#include "heldrows.h"

Turlopy1::Turlopy1(Tfdb& fdb, QWidget* parent) : AbsenceDialog(fdb.adurlopy, parent)
{
    setUpDialogFrame(this, QStringLiteral("urlopy1"), QStringLiteral("urlopy1"), 438, 157);
    new HeldRows(this, {&fdb.adurlopy});
    DataSource& source = fdb.Dataurlopy;
    auto* grid = new QGridLayout(content());
    dateOd = new DBDatePicker(QStringLiteral("od"), source, QStringLiteral("od"), content());
    dateDo = new DBDatePicker(QStringLiteral("do"), source, QStringLiteral("do"), content());
    captionAbove(grid, 0, 0, QStringLiteral("Data rozpoczęcia"), dateOd);
    captionAbove(grid, 0, 1, QStringLiteral("Data zakończenia"), dateDo);
}

void Turlopy1::presetDates(const QDate& today)
{
    dateOd->preset(today);
    dateDo->preset(today);
}
