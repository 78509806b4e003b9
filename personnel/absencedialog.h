#pragma once

#include "okcanceldialog.h"

#include <QDate>

class Dataset;

// A lateness, sick-leave or vacation record of the current employee, edited in place: "Ok" writes it at once,
// "Anuluj" drops the change.
class AbsenceDialog : public OkCancelDialog
{
    Q_OBJECT
public:
    AbsenceDialog(Dataset& dataset, QWidget* parent);

    // Sets the date pickers to the given day, so "Ok" stores it unless the user picks another.
    virtual void presetDates(const QDate& today) = 0;

    void AdvGlowButton1Click(); // Ok
    void AdvGlowButton2Click(); // Anuluj

protected:
    // What the dialog writes itself before the record is applied; false keeps the dialog open unapplied.
    virtual bool beforeApply() { return true; }
    void ok() override { AdvGlowButton1Click(); }
    void cancel() override { AdvGlowButton2Click(); }

    Dataset& m_dataset;
};
