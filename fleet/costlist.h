#pragma once

#include "fdkoszt.h"

#include <QObject>
#include <QVariant>

class DataSource;
class DBGrid;
class QLabel;
class QToolButton;
class QWidget;
class Tfdb;

// The page "Koszty" of the vehicle card: the open vehicle's cost entries, added, edited and deleted with the card
// (the changes wait in the dataset for the card's "Ok" or "Anuluj"), and under them what the vehicle cost so far,
// its policies' premiums counted in without being typed twice.
class CostList : public QObject
{
    Q_OBJECT
public:
    CostList(Tfdb& fdb, QWidget* page, std::function<QString()> vehicleName, QWidget* card);

    DBGrid* kosztyList;
    QToolButton* kosztyAdd;
    QToolButton* kosztyEdit;
    QToolButton* kosztyDelete;
    QLabel* LabelKoszty; // the vehicle's totals

    void follow(const QVariant& vehicle);
    void release();
    int pendingCount() const;
    int apply(); // the count the database refused (the user was told)
    void cancel();

    // A new entry: a service of that scope when one is named.
    void add(const QString& serviceScope = {});
    void edit();
    void remove();
    Tdkoszt* dialog() const { return m_dialog; }
    // The vehicle's cost entries and premiums as the list and the card's policies show them now.
    std::vector<VehicleCosts::Entry> vehicleEntries() const;
    void updateTotals();
    // What a cell shows: amounts in złoty, litres with two decimals.
    static QString shownText(const QModelIndex& index);

private:
    Tdkoszt::Vehicle vehicle() const;

    Tfdb& m_fdb;
    QWidget* m_card;
    std::function<QString()> m_vehicleName;
    Tdkoszt* m_dialog;
    QVariant m_vehicle;
};
