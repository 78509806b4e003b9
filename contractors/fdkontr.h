#pragma once

#include "okcanceldialog.h"

class QTabWidget;
class Tfdb;

// The contractor dialog: edits the current row of the contractor register in place.
class Tdkontr : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdkontr(Tfdb& fdb, QWidget* parent = nullptr);

    QTabWidget* PageControl1;

    void AdvGlowButton2Click(); // Ok
    void AdvGlowButton1Click(); // Anuluj

protected:
    void ok() override { AdvGlowButton2Click(); }
    void cancel() override { AdvGlowButton1Click(); }

private:
    Tfdb& m_fdb;
};
