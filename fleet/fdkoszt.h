#pragma once

#include "okcanceldialog.h"
#include "vehiclecosts.h"

#include <QHash>
#include <functional>

class Dataset;
class DateInput;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// A cost entry of the vehicle card: "Ok" posts it into the cost dataset, tied to the card's vehicle, where it waits
// for the card's own "Ok" (or is dropped by its "Anuluj"). Opened window-modal over the card.
class Tdkoszt : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdkoszt(QWidget* parent);

    // What the dialog knows of the open vehicle: its name, the odometer readings of its other entries and of its
    // card (to question a lower one), the contractors to choose the supplier from, its services' names.
    struct Vehicle {
        qint64 id = 0;
        QString name;
        std::vector<VehicleCosts::Reading> readings;
        QStringList suppliers;
        QHash<QString, QString> supplierNip; // by name, as the contractor register holds them
        // Why the suppliers are not the contractor register (a login that may not read it): empty when they are.
        QString suppliersNote;
        QStringList services;
    };
    // A new entry of today; a service of the given scope when one is named ("Wykonano" on a due service).
    void openNew(Dataset& costs, const Vehicle& vehicle, const QString& serviceScope = {});
    // The dataset's current row.
    void openCurrent(Dataset& costs, const Vehicle& vehicle);
    // Told once an entry was posted (the card's figures follow it).
    void setPosted(std::function<void()> posted) { m_posted = std::move(posted); }

    QLabel* LabelPojazd;
    DateInput* EditData;
    QLineEdit* EditPrzebieg;
    QComboBox* ComboRodzaj;
    QComboBox* ComboZakres;
    QComboBox* ComboDostawca;
    QLineEdit* EditNetto;
    QLineEdit* EditVat;
    QLineEdit* EditBrutto;
    QGroupBox* GroupPaliwo;
    QLineEdit* EditLitry;
    QLineEdit* EditCena;
    QCheckBox* CheckPelny;
    QCheckBox* CheckPominiete;
    QLineEdit* EditOpis;
    // Where the invoice scan's attachments go once records have them: the entry's row is their record.
    QVBoxLayout* attachmentsPlace = nullptr;

protected:
    void ok() override;
    void cancel() override;

private:
    void begin(Dataset& costs, const Vehicle& vehicle, bool inserting);
    void kindChanged();
    bool refuse(QWidget* input, const QString& text);
    bool odometerAccepted(qint64 km, const QDate& date);

    Dataset* m_costs = nullptr;
    Vehicle m_vehicle;
    bool m_inserting = false;
    std::function<void()> m_posted;
};
