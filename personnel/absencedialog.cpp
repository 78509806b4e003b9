/*
 * Ends the editing of one absence record: Ok applies the dataset and closes only if nothing was
 * refused, while Anuluj drops the pending change before closing.
 */
#include "absencedialog.h"

#include "applyreport.h"
#include "dataset.h"

AbsenceDialog::AbsenceDialog(Dataset& dataset, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("AdvGlowButton1"), QStringLiteral("AdvGlowButton2")), m_dataset(dataset)
{
}

void AbsenceDialog::AdvGlowButton1Click()
{
    if (!beforeApply())
        return;
    if (applyReported(m_dataset, this) > 0)
        return; // the typed record stays for a correction or "Anuluj"
    closeWith(QDialog::Accepted);
}

void AbsenceDialog::AdvGlowButton2Click()
{
    m_dataset.cancelUpdates();
    closeWith(QDialog::Rejected);
}
