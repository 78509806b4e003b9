#pragma once

#include "mileagelog.h"
#include "okcanceldialog.h"

#include <QHash>
#include <functional>

class Dataset;
class DateInput;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// An entry of the mileage log (a trip, a lent vehicle, or a correction of an entry of a closed period): "Ok" checks
// it against the log's rules and posts it into the trips' dataset, where it waits for the card's "Ok".
class Tdprzejazd : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdprzejazd(QWidget* parent);

    struct Log {
        qint64 vehicle = 0;
        QString vehicleName;
        MileageLog::Header header;
        std::vector<MileageLog::Entry> entries; // the others, as the list shows them
        std::vector<MileageLog::Period> periods;
        QStringList drivers;              // the employees
        QHash<QString, qint64> driverIds; // by name
        // Why the drivers are not the employees' register (a login that may not read it): empty when they are.
        QString driversNote;
    };
    void openNew(Dataset& trips, const Log& log);
    void openCurrent(Dataset& trips, const Log& log);
    // A correction of the current entry: a new entry of its period with the corrected values.
    void openCorrection(Dataset& trips, const Log& log);
    void setPosted(std::function<void()> posted) { m_posted = std::move(posted); }

    QLabel* LabelWpis;
    DateInput* EditData;
    QLineEdit* EditCel;
    QLineEdit* EditSkad;
    QLineEdit* EditDokad;
    QLineEdit* EditKm;
    QComboBox* ComboKierowca;
    QCheckBox* CheckUdostepnienie;
    QLineEdit* EditLicznikWyd;
    QLineEdit* EditLicznikZwr;

protected:
    void ok() override;
    void cancel() override;

private:
    void begin(Dataset& trips, const Log& log);
    void show(const MileageLog::Entry& e);
    void lentChanged();

    Dataset* m_trips = nullptr;
    Log m_log;
    int m_number = 0;
    int m_corrects = 0;
    bool m_inserting = false;
    std::function<void()> m_posted;
};
