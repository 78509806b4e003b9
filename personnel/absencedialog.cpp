#include "absencedialog.h"

#include "applyreport.h"
#include "dataset.h"

AbsenceDialog::AbsenceDialog(Dataset& dataset, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("AdvGlowButton1"), QStringLiteral("AdvGlowButton2")), m_dataset(dataset)
{
}

void AbsenceDialog::AdvGlowButton1Click()
{
    beforeApply();
    applyReported(m_dataset, this);
    closeWith(QDialog::Accepted);
}

void AbsenceDialog::AdvGlowButton2Click()
{
    m_dataset.cancel();
    closeWith(QDialog::Rejected);
}
