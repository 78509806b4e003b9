#pragma once

#include "okcanceldialog.h"

class DBDatePicker;
class DBEdit;
class QLabel;
class QTabWidget;
class Tfdb;

// The employee dialog: edits the current row of the employee register in place.
class Tdprac : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdprac(Tfdb& fdb, QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    DBEdit* DBEdit1;                    // NAZWISKOIMIE
    DBEdit* DBEdit2;                    // URLOP
    DBEdit* DBEdit3;                    // URLOPUZAOST
    DBEdit* DBEdit4;                    // forma
    DBDatePicker* AdvDBDateTimePicker1; // DATAZAT
    DBDatePicker* AdvDBDateTimePicker2; // DATAKONCAUMOWY
    QLabel* Label3;

    // The features beyond the edition's window: "Wymiar etatu", the part of a full time the leave is counted by,
    // and the page "Urlop" with what the leave is counted from besides: the year the leave register is kept from,
    // and the leave used at the previous employer in the year of joining (from its "świadectwo pracy").
    void setExtended(bool on);
    DBEdit* editWymiarEtatu = nullptr;
    QWidget* leavePage = nullptr;
    DBEdit* editEwidencjaOd = nullptr;        // EWIDENCJAOD
    DBEdit* editUrlopPoprzedni = nullptr;     // URLOPPOPRZEDNI: used at the previous employer in the year of joining
    DBEdit* editNaZadaniePoprzedni = nullptr; // NAZADANIEPOPRZEDNI: of it on demand
    DBEdit* editGodzinyPracy = nullptr;       // GODZINYPRACY: the daily working time, the leave then in hours

    void AdvGlowButton2Click(); // Ok
    void AdvGlowButton1Click(); // Anuluj

signals:
    // After Ok stored the record and re-read the register: the absence lists follow the current employee.
    void saved();

protected:
    void ok() override { AdvGlowButton2Click(); }
    void cancel() override { AdvGlowButton1Click(); }

private:
    Tfdb& m_fdb;
    class QGridLayout* m_grid = nullptr;
    bool m_extended = false;
    class QGridLayout* m_leaveGrid = nullptr;
};
