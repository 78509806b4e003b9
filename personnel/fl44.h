#pragma once

#include "absencedialog.h"

class DBDatePicker;
class DBEdit;
class Tfdb;

class Tl44 : public AbsenceDialog
{
    Q_OBJECT
public:
    explicit Tl44(Tfdb& fdb, QWidget* parent = nullptr);

    DBDatePicker* dateDATAROZ;
    DBDatePicker* dateDATAZAK;
    DBEdit* editILEDNI;

    void presetDates(const QDate& today) override;
};
