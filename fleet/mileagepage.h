#pragma once

#include "mileagelog.h"
#include "okcanceldialog.h"

#include <QObject>
#include <QVariant>
#include <functional>

class DBGrid;
class DateInput;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Tdprzejazd;
class Tfdb;

// Closing the next settlement period of the mileage log: its end odometer and who confirms its entries for the
// taxpayer. Refused, with the difference named, when the entries do not add up to the odometer's.
class Tdokres : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdokres(QWidget* parent);
    // `close` posts the period and returns the refusal (empty when it was closed).
    void openFor(const QString& text, std::function<QString(qint64 endKm, const QString& confirmedBy)> close);

    QLabel* LabelOkres;
    QLineEdit* EditLicznik;
    QLineEdit* EditZatwierdzil;

protected:
    void ok() override;
    void cancel() override;

private:
    std::function<QString(qint64, const QString&)> m_close;
};

// The page "Ewidencja przebiegu" of the vehicle card: the log's start and end, its entries (trips, lent vehicle,
// corrections), its closed periods, and the printout. Every change waits for the card's "Ok", which checks the
// log again as a whole (a correction that no longer adds up a closed period is refused there).
class MileageLogPage : public QObject
{
    Q_OBJECT
public:
    MileageLogPage(Tfdb& fdb, QWidget* page, std::function<QString()> vehicleName, std::function<QString()> plate,
                   QWidget* card);

    DateInput* EditEwidOd;
    QLineEdit* EditEwidLicznikOd;
    DateInput* EditEwidDo;
    QLineEdit* EditEwidLicznikDo;
    DBGrid* przejazdyList;
    QToolButton* przejazdyAdd;
    QToolButton* przejazdyEdit;
    QToolButton* przejazdyDelete;
    QToolButton* przejazdyCorrect; // "Korekta"
    QPushButton* ButtonZamknijOkres;
    QPushButton* ButtonDrukujEwidencje;
    QLabel* LabelOkresy;

    void follow(const QVariant& vehicle);
    void release();
    int pendingCount() const;
    // Checks the log as a whole and writes it; false (the user told) when it is refused or the database refused.
    bool apply();
    void cancel();

    void add();
    void edit();
    void remove();
    void correct();
    void closePeriod();
    // Writes the log as it stands (stored or not) as a PDF, asking where.
    void print();
    void printTo(const QString& path);

    Tdprzejazd* dialog() const { return m_dialog; }
    Tdokres* closing() const { return m_closing; }
    // The log as the page shows it now.
    MileageLog::Header header() const;
    std::vector<MileageLog::Entry> entries() const;
    std::vector<MileageLog::Period> periods() const;
    void updatePeriods();

private:
    bool headerAccepted(QString* problem) const;
    void writeHeader();

    Tfdb& m_fdb;
    QWidget* m_card;
    std::function<QString()> m_vehicleName;
    std::function<QString()> m_plate;
    Tdprzejazd* m_dialog;
    Tdokres* m_closing;
    QVariant m_vehicle;
    MileageLog::Header m_stored; // the header as the store holds it
    int m_storedPeriods = 0;     // and the periods closed before the card opened
};
