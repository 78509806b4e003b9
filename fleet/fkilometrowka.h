#pragma once

#include "okcanceldialog.h"
#include "privatecars.h"

#include <QDialog>

class DBGrid;
class DateInput;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tfdb;

// A business trip in an employee's own vehicle: "Ok" writes it at once.
class Tdkilometr : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdkilometr(QWidget* parent);
    // A new trip of the employee in the vehicle of his last trip; or the dataset's current row.
    void openNew(Dataset& trips, qint64 employee, const QString& name, const PrivateCars::Trip& last);
    void openCurrent(Dataset& trips);
    void setPosted(std::function<void()> posted) { m_posted = std::move(posted); }

    DateInput* EditData;
    QLineEdit* EditSkad;
    QLineEdit* EditDokad;
    QLineEdit* EditCel;
    QLineEdit* EditKm;
    QLineEdit* EditNrRej;
    QComboBox* ComboRodzaj;
    QLineEdit* EditPojemnosc;

protected:
    void ok() override;
    void cancel() override;

private:
    Dataset* m_trips = nullptr;
    qint64 m_employee = 0;
    QString m_name;
    bool m_inserting = false;
    std::function<void()> m_posted;
};

// "Kilometrówka": an employee's business trips in a vehicle of his own, the month's refund at the regulation's rate
// per kilometre, and the month printed to PDF for signature. Each change is written at once.
class Tkilometrowka : public QDialog
{
    Q_OBJECT
public:
    Tkilometrowka(Tfdb& fdb, QWidget* parent);

    QComboBox* ComboPracownik;
    DateInput* EditMiesiac; // any day of the month
    DBGrid* GridKilometrowka;
    QLabel* LabelSuma;
    QPushButton* ButtonDodaj;
    QPushButton* ButtonEdytuj;
    QPushButton* ButtonUsun;
    QPushButton* ButtonDrukuj;
    QPushButton* ButtonZamknij;

    void refresh(); // the employees again, the chosen one's trips
    qint64 employee() const;
    PrivateCars::Month month() const;
    Tdkilometr* dialog() const { return m_dialog; }

    void ButtonDodajClick();
    void ButtonEdytujClick();
    void ButtonUsunClick();
    void ButtonDrukujClick();
    void printTo(const QString& path);

protected:
    void done(int result) override;

private:
    void follow();
    void updateSum();

    Tfdb& m_fdb;
    Tdkilometr* m_dialog;
};
