#pragma once

#include "absencedialog.h"

class DBDatePicker;
class DBEdit;
class Tfdb;

class Turlopy1 : public AbsenceDialog
{
    Q_OBJECT
public:
    explicit Turlopy1(Tfdb& fdb, QWidget* parent = nullptr);

    DBDatePicker* dateOd;
    DBDatePicker* dateDo;

    void presetDates(const QDate& today) override;
};
