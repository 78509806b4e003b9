/*
 * Edits one lateness entry, a date and a description bound to Dataspoz, on top of the shared
 * absence dialog. presetDates() only puts a date into the picker; beforeApply() then writes the
 * picker's date into the record, so the two work as a pair.
 */
#include "fspozn.h"

#include "appearance.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"
#include "heldrows.h"

Tspozn::Tspozn(Tfdb& fdb, QWidget* parent) : AbsenceDialog(fdb.adspoz, parent)
{
    setUpDialogFrame(this, QStringLiteral("spozn"), QStringLiteral("Spóźnienia"), 597, 190);
    new HeldRows(this, {&fdb.adspoz});
    DataSource& source = fdb.Dataspoz;
    auto* grid = new QGridLayout(content());
    dateDATA = new DBDatePicker(QStringLiteral("DATA"), source, QStringLiteral("DATA"), content());
    editOPIS = new DBEdit(QStringLiteral("OPIS"), source, QStringLiteral("OPIS"), content());
    editOPIS->setMaxLength(255);
    captionAbove(grid, 0, 0, QStringLiteral("Data spóźnienia"), dateDATA);
    captionAbove(grid, 1, 0, QStringLiteral("Opis"), editOPIS, 2);
    // The description spans both columns, and the stretch gives spare width to the second, so the
    // picker in the first does not widen with the window.
    grid->setColumnStretch(1, 1);
}

void Tspozn::presetDates(const QDate& today)
{
    dateDATA->preset(today);
}

bool Tspozn::beforeApply()
{
    // The date shown in the picker is the lateness date, also when the user left the preset one.
    m_dataset.setFieldValue(QStringLiteral("DATA"), dateDATA->value());
    return true;
}
