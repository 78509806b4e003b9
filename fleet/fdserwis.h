#pragma once

#include "okcanceldialog.h"

class Dataset;
class DateInput;
class QCheckBox;
class QLabel;
class QLineEdit;

// A service interval of the vehicle card ("Olej co 15 000 km lub 12 mies."): "Ok" posts it into its dataset, tied to
// the card's vehicle, where it waits for the card's own "Ok". Opened window-modal over the card.
class Tdserwis : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdserwis(QWidget* parent);

    // A new interval starting today at the vehicle's highest reading (-1: none known).
    void openNew(Dataset& services, qint64 vehicle, const QString& vehicleName, qint64 currentKm);
    void openCurrent(Dataset& services, qint64 vehicle, const QString& vehicleName);
    void setPosted(std::function<void()> posted) { m_posted = std::move(posted); }

    QLabel* LabelPojazd;
    QLineEdit* EditNazwa;
    QLineEdit* EditCoKm;
    QLineEdit* EditCoMies;
    QCheckBox* CheckStaly;
    DateInput* EditOdData;
    QLineEdit* EditOdKm;

protected:
    void ok() override;
    void cancel() override;

private:
    bool refuse(QWidget* input, const QString& text);

    Dataset* m_services = nullptr;
    qint64 m_vehicle = 0;
    bool m_inserting = false;
    std::function<void()> m_posted;
};
