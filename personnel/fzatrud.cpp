/*
 * Edits one row of the employment history through four inputs linked to the same data source. Ok
 * applies the pending change and closes the dialog only if that succeeded; Anuluj drops the change
 * and closes.
 */
#include "fzatrud.h"

#include "appearance.h"
#include "applyreport.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"
#include "heldrows.h"

// Here AdvGlowButton1 is Ok and AdvGlowButton2 is Anuluj, the reverse of the employee dialog
// Tdprac.
Tzatrud::Tzatrud(Tfdb& fdb, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("AdvGlowButton1"), QStringLiteral("AdvGlowButton2")), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("zatrud"), QStringLiteral("Zatrudnienie"), 487, 235);
    new HeldRows(this, {&fdb.adzatr});
    DataSource& source = fdb.Datazatr;
    auto* grid = new QGridLayout(content());
    editPRACODAWCA = new DBEdit(QStringLiteral("PRACODAWCA"), source, QStringLiteral("PRACODAWCA"), content());
    editSTANOWISKO = new DBEdit(QStringLiteral("STANOWISKO"), source, QStringLiteral("STANOWISKO"), content());
    dateOD = new DBDatePicker(QStringLiteral("OD"), source, QStringLiteral("OD"), content());
    dateDOZAT = new DBDatePicker(QStringLiteral("DOZAT"), source, QStringLiteral("DOZAT"), content());
    captionAbove(grid, 0, 0, QStringLiteral("Pracodawca"), editPRACODAWCA, 2);
    captionAbove(grid, 1, 0, QStringLiteral("Stanowisko"), editSTANOWISKO, 2);
    captionAbove(grid, 2, 0, QStringLiteral("Od"), dateOD);
    captionAbove(grid, 2, 1, QStringLiteral("Do"), dateDOZAT);
}

void Tzatrud::AdvGlowButton1Click()
{
    if (applyReported(m_fdb.adzatr, this) > 0)
        return; // the typed record stays for a correction or "Anuluj"
    closeWith(QDialog::Accepted);
}

// The pending change is dropped before closing, because the table belongs to m_fdb and outlives
// the dialog; the rejected values would otherwise wait there.
void Tzatrud::AdvGlowButton2Click()
{
    m_fdb.adzatr.cancelUpdates();
    closeWith(QDialog::Rejected);
}
