#include "fl44.h"

#include "appearance.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"

Tl44::Tl44(Tfdb& fdb, QWidget* parent) : AbsenceDialog(fdb.adl4, parent)
{
    setUpDialogFrame(this, QStringLiteral("l44"), QStringLiteral("Zwolnienia L4"), 418, 179);
    DataSource& source = fdb.Datal4;
    auto* grid = new QGridLayout(content());
    dateDATAROZ = new DBDatePicker(QStringLiteral("DATAROZ"), source, QStringLiteral("DATAROZ"), content());
    dateDATAZAK = new DBDatePicker(QStringLiteral("DATAZAK"), source, QStringLiteral("DATAZAK"), content());
    editILEDNI = new DBEdit(QStringLiteral("ILEDNI"), source, QStringLiteral("ILEDNI"), content());
    editILEDNI->setMaxLength(255);
    captionAbove(grid, 0, 0, QStringLiteral("Data rozpoczęcia"), dateDATAROZ);
    captionAbove(grid, 0, 1, QStringLiteral("Data zakończenia"), dateDATAZAK);
    captionAbove(grid, 1, 0, QStringLiteral("Ile dni"), editILEDNI);
    setTabOrder(dateDATAROZ, editILEDNI);
    setTabOrder(editILEDNI, dateDATAZAK);
}

void Tl44::presetDates(const QDate& today)
{
    dateDATAROZ->preset(today);
    dateDATAZAK->preset(today);
}
