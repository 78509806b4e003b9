#pragma once

#include "okcanceldialog.h"

class Dataset;
class DateInput;
class QLabel;
class QLineEdit;
struct PolicyTable;

// A policy or vignette of the vehicle card: "Ok" posts it into its dataset, tied to the card's vehicle, where it
// waits for the card's own "Ok" (or is dropped by its "Anuluj"). Opened window-modal over the card; it returns
// at once and the work is done by its buttons.
class Tdpolisa : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdpolisa(QWidget* parent);

    // A new policy of the table, valid for a year from today.
    void openNew(Dataset& dataset, const PolicyTable& table, qint64 vehicle, const QString& vehicleName);
    // The dataset's current row; a row tied to no vehicle is tied to this one by "Ok".
    void openCurrent(Dataset& dataset, const PolicyTable& table, qint64 vehicle, const QString& vehicleName);

    // The policies' dataset the dialog edits now (nothing before it first opened).
    Dataset* dataset() const { return m_dataset; }

    DateInput* EditWazna;
    QLineEdit* EditUbezp;
    QLineEdit* EditNr;
    QLineEdit* EditWartosc;
    QLabel* LabelPojazd;

protected:
    void ok() override;
    void cancel() override;

private:
    void begin(Dataset& dataset, const PolicyTable& table, qint64 vehicle, bool inserting);

    Dataset* m_dataset = nullptr;
    const PolicyTable* m_table = nullptr;
    qint64 m_vehicle = 0;
    bool m_inserting = false;
};
