#pragma once

#include "checkedinput.h"
#include "okcanceldialog.h"

#include <memory>

class QTabWidget;
class Tfdb;

// The contractor dialog: edits the current row of the contractor register in place.
class Tdkontr : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdkontr(Tfdb& fdb, QWidget* parent = nullptr);

    QTabWidget* PageControl1;

    // The features beyond the edition's window: NIP, REGON and the account number checked as they are typed,
    // and "Ok" asking before it stores a failing one.
    void setIdentifierChecks(bool on);
    const InputChecks* identifierChecks() const { return m_checks.get(); }

    void AdvGlowButton2Click(); // Ok
    void AdvGlowButton1Click(); // Anuluj

protected:
    QString titleInWords() const override { return QStringLiteral("Kontrahent"); }
    void ok() override { AdvGlowButton2Click(); }
    void cancel() override { AdvGlowButton1Click(); }

private:
    Tfdb& m_fdb;
    std::unique_ptr<InputChecks> m_checks;
};
