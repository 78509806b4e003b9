#pragma once

#include "absencedialog.h"

class DBDatePicker;
class DBEdit;
class QLabel;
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

    // The features beyond the edition's window: "Ile dni" proposed from the dates when left empty, and an end
    // before the start told before the sick leave is stored.
    void setExtended(bool on);
    QLabel* datesProblem = nullptr;
    // The calendar days from start to end, both counted; 0 without both dates or with the end first.
    int daysFromDates() const;

protected:
    bool beforeApply() override;
    QString titleInWords() const override { return QStringLiteral("Zwolnienie lekarskie (L4)"); }
    void showEvent(QShowEvent* event) override;

private:
    void proposeDays();
    bool m_extended = false;
    class QGridLayout* m_grid = nullptr;
};
