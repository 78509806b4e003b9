/*
 * Declares the dialog for one late arrival, a date and a description, built on the common absence
 * dialog with its own check before storing.
 */
#pragma once

#include "absencedialog.h"

class DBDatePicker;
class DBEdit;
class Tfdb;

class Tspozn : public AbsenceDialog
{
    Q_OBJECT
public:
    explicit Tspozn(Tfdb& fdb, QWidget* parent = nullptr);

    DBDatePicker* dateDATA;
    DBEdit* editOPIS;

    void presetDates(const QDate& today) override;

protected:
    bool beforeApply() override;
    QString titleInWords() const override { return QStringLiteral("Spóźnienie"); }
};
