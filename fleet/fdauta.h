#pragma once

#include "okcanceldialog.h"

#include <QVariant>
#include <array>
#include <utility>

class CostList;
class MileageLogPage;
class ServiceList;
class DBGrid;
class PolicyLists;
class QPushButton;
class QTabWidget;
class QToolButton;
class Tfdb;

// The vehicle card: edits the current row of the vehicle register in place; "Ok" stores it, "Anuluj" drops it.
class Tdauta : public OkCancelDialog
{
    Q_OBJECT
public:
    explicit Tdauta(Tfdb& fdb, QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QPushButton* AdvGlowButton25; // "Ok"
    QPushButton* AdvGlowButton26; // "Anuluj"
    DBGrid* ocList;
    DBGrid* acList;
    DBGrid* nwList;
    DBGrid* winetaList;

    void AdvGlowButton25Click();
    void AdvGlowButton26Click();

    // The program's extended features, once, before the first show: the pages "Eksploatacja" (mileage, its
    // reading date, the technical inspection) and "Ubezpieczenia/Winiety" (the open vehicle's policies, added,
    // edited and deleted with the card) are shown.
    // The pages "Koszty" (the vehicle's cost entries and what it cost so far), "Serwis" (its service intervals and
    // when each falls due) and "Ewidencja przebiegu" (the mileage log of art. 86a ust. 7 of the VAT act) too.
    void setExtended(bool on);
    PolicyLists* policies() const { return m_policies; }
    // The next opening makes this policy (its list in the order of policyTables(), the key of its row) the current
    // row of its list, with the focus on that list.
    void showPolicy(int list, qint64 key) { m_shownPolicy = {list, key}; }
    CostList* costs() const { return m_costs; }
    ServiceList* services() const { return m_services; }
    MileageLogPage* mileageLog() const { return m_log; }
    // Once the card shows, a new cost entry of that service is opened on the page "Koszty" ("Wykonano" in
    // "Terminy").
    void setPendingService(const QString& name) { m_pendingService = name; }
    // The pages a deadline of the vehicle opens on.
    static constexpr int usePage = 2, insurancePage = 5, costsPage = 7, servicePage = 8, logPage = 9;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // "Karta pojazdu – " and the registration number of the vehicle opened.
    QString titleInWords() const override;
    void ok() override { AdvGlowButton25Click(); }
    void cancel() override { AdvGlowButton26Click(); }

private:
    bool mileageAccepted();
    QString vehicleName() const;

    Tfdb& m_fdb;
    QWidget* m_usePage = nullptr;
    std::array<std::array<QToolButton*, 3>, 4> m_policyButtons{};
    PolicyLists* m_policies = nullptr;
    CostList* m_costs = nullptr;
    ServiceList* m_services = nullptr;
    MileageLogPage* m_log = nullptr;
    QString m_pendingService;
    QWidget* m_costsPage = nullptr;
    QWidget* m_servicePage = nullptr;
    QWidget* m_logPage = nullptr;
    QVariant m_storedMileage;
    bool m_readingTouched = false;
    std::pair<int, qint64> m_shownPolicy{-1, 0};
};
