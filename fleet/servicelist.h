#pragma once

#include <QObject>
#include <QVariant>
#include <functional>

class CostList;
class DBGrid;
class QLabel;
class QToolButton;
class QWidget;
class Tdserwis;
class Tfdb;

// The page "Serwis" of the vehicle card: the open vehicle's service intervals, added, edited and deleted with the
// card, and under them when each falls due, reckoned from the cost entries of the card as they stand (those not
// yet stored too). "Wykonano" opens a new cost entry of the chosen service on the page "Koszty".
class ServiceList : public QObject
{
    Q_OBJECT
public:
    ServiceList(Tfdb& fdb, QWidget* page, CostList& costs, std::function<QString()> vehicleName,
                std::function<void()> showCosts, QWidget* card);

    DBGrid* serwisyList;
    QToolButton* serwisyAdd;
    QToolButton* serwisyEdit;
    QToolButton* serwisyDelete;
    QToolButton* serwisyDone; // "Wykonano"
    QLabel* LabelSerwis;      // when each falls due

    void follow(const QVariant& vehicle);
    void release();
    int pendingCount() const;
    int apply();
    void cancel();

    void add();
    void edit();
    void remove();
    void done();
    Tdserwis* dialog() const { return m_dialog; }
    void updateDue();

private:
    qint64 currentKm() const;

    Tfdb& m_fdb;
    CostList& m_costs;
    QWidget* m_card;
    std::function<QString()> m_vehicleName;
    std::function<void()> m_showCosts;
    Tdserwis* m_dialog;
    QVariant m_vehicle;
};
