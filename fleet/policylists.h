#pragma once

#include <QModelIndex>
#include <QObject>
#include <QVariant>
#include <array>
#include <functional>

class DataSource;
class Dataset;
class DBGrid;
class QToolButton;
class QWidget;
class Tdpolisa;
struct PolicyTable;

// The four policy and vignette lists of the vehicle card, once the card is extended: each shows the open
// vehicle's rows and those of older files tied to no vehicle, and its three small buttons add, edit and delete
// a policy. The changes wait in the datasets for the card's "Ok" or "Anuluj".
class PolicyLists : public QObject
{
    Q_OBJECT
public:
    struct List {
        const PolicyTable* table;
        DataSource* source;
        DBGrid* grid;
        QToolButton* add;
        QToolButton* edit;
        QToolButton* remove;
    };
    // The name of the open vehicle as the card shows it now, and the short one its rows show (the plate).
    PolicyLists(std::array<List, 4> lists, std::function<QString()> vehicleName, std::function<QString()> vehicleLabel,
                QWidget* card);

    // The vehicle the card opened on (null: it has no number, nothing can be tied to it). Lists whose table
    // lacks the tie column show every row and offer no button.
    void follow(const QVariant& vehicle);
    // The card is closing: the lists show whole tables again, as their datasets do for everyone else.
    void release();
    int pendingCount() const;
    // Writes the pending changes; returns how many the database refused (the user was told).
    int apply();
    void cancel();

    Tdpolisa* dialog() const { return m_dialog; }
    const List& list(int i) const { return m_lists[static_cast<size_t>(i)]; }
    Dataset& dataset(int i) const;
    // Makes the row stored under the key the current row of a list and gives that list the focus; false when the
    // list does not show it.
    bool select(int list, qint64 key);
    // What the tie column shows for a row: the vehicle's plate, or "nieprzypisana".
    static QString untiedText() { return QStringLiteral("nieprzypisana"); }
    // The text a cell of a list shows: the amount in złoty, the vehicle a row is tied to.
    QString shownText(const QModelIndex& index) const;

private:
    QList<Dataset*> datasets() const;
    void add(const List& l);
    void edit(const List& l);
    void remove(const List& l);
    bool tied(const List& l) const;

    std::array<List, 4> m_lists;
    std::function<QString()> m_vehicleName;
    std::function<QString()> m_vehicleLabel;
    QWidget* m_card;
    Tdpolisa* m_dialog;
    QVariant m_vehicle;
};
