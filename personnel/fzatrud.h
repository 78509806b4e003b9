#pragma once

#include "okcanceldialog.h"

class DBDatePicker;
class DBEdit;
class Tfdb;

// One employment of a personnel file's history; "Ok" writes it at once.
class Tzatrud : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tzatrud(Tfdb& fdb, QWidget* parent = nullptr);

    DBEdit* editPRACODAWCA;
    DBEdit* editSTANOWISKO;
    DBDatePicker* dateOD;
    DBDatePicker* dateDOZAT;

    void AdvGlowButton1Click(); // Ok
    void AdvGlowButton2Click(); // Anuluj

protected:
    void ok() override { AdvGlowButton1Click(); }
    void cancel() override { AdvGlowButton2Click(); }

private:
    Tfdb& m_fdb;
};
