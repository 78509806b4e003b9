#pragma once

#include "okcanceldialog.h"

#include <QDate>

class DBDatePicker;
class DBEdit;
class Tfdb;

// An absence record of the current employee, edited in place.
class Tl44 : public OkCancelDialog {
    Q_OBJECT
public:
    explicit Tl44(Tfdb& fdb, QWidget* parent = nullptr);

    DBDatePicker* dateDATAROZ;
    DBDatePicker* dateDATAZAK;
    DBEdit* editILEDNI;

    // Sets the date pickers to the given day, so "Ok" stores it unless the user picks another.
    void presetDates(const QDate& today);

    void AdvGlowButton1Click(); // Ok
    void AdvGlowButton2Click(); // Anuluj

protected:
    void ok() override { AdvGlowButton1Click(); }
    void cancel() override { AdvGlowButton2Click(); }

private:
    Tfdb& m_fdb;
};
