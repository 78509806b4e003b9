#pragma once

#include <functional>

#include "firstuse.h"

#include <QObject>

class DBGrid;
class UndoBar;
class QPushButton;
class Tdauta;
class Tfdb;
class Tgl;
class Tkilometrowka;
class Tkosztyfloty;

// Work area 7: the vehicle register.
class FleetArea : public QObject
{
    Q_OBJECT
public:
    // The bar that offers to take back what the user just did (the extended features); none: nothing offered.
    void setUndoBar(UndoBar* bar) { m_undo = bar; }
    UndoBar* undoBar() const { return m_undo; }
    FleetArea(QWidget* tabSheet, Tfdb& fdb);
    void setCard(FirstUse<Tdauta> card) { m_card = std::move(card); }

    DBGrid* DBGrid6;
    QWidget* Panel;
    QPushButton* AdvGlowButton40;    // "Dodaj "
    QPushButton* AdvGlowButton42;    // "Edytuj"
    QPushButton* AdvGlowButton41;    // "Usuń "
    QPushButton* AdvGlowButton43;    // "Dokumenty", hidden
    QPushButton* AdvGlowButton44;    // "Drukuj", hidden
    QPushButton* ButtonKosztyFloty;  // "Koszty floty", with the extended features
    QPushButton* ButtonKilometrowka; // "Kilometrówka", with the extended features

    // The program's extended features: "Koszty floty" is shown.
    void setExtended(bool on);
    // What the login may do, as the server said at connect: "Dodaj", "Edytuj" and "Usuń" only where it may write,
    // "Koszty floty" and "Kilometrówka" only where it may read them.
    void followRights();
    // "Koszty floty": the fleet's figures and charts, made on first use; it does not block the main window.
    Tkosztyfloty* ButtonKosztyFlotyClick();
    // "Kilometrówka": the employees' business trips in their own vehicles, made on first use, not blocking.
    Tkilometrowka* ButtonKilometrowkaClick();

    void AdvGlowButton40Click();
    void AdvGlowButton42Click();
    void AdvGlowButton41Click();
    void DBGrid6DeleteKey();

    // Opens the card on a vehicle found by its number, on the given page of the card, as "Edytuj" does. With a
    // policy (its list on the card, the key of its row), that policy is the current row of its list; the card
    // does not open when the vehicle no longer holds it.
    enum class Opened { Card, NoVehicle, NoPolicy };
    Opened editVehicle(qint64 id, int page, int policyList = -1, qint64 policyKey = 0);
    // The same, with a new cost entry of the named service open on the card's page "Koszty" ("Wykonano"); false
    // when the register no longer holds the vehicle.
    bool recordService(qint64 id, const QString& service);

private:
    QWidget* m_sheet;
    Tfdb& m_fdb;
    FirstUse<Tdauta> m_card;
    // Runs a user's work on the register as one event of the history, offered for undo.
    void undoable(const std::function<void()>& work);
    UndoBar* m_undo = nullptr;
    Tkosztyfloty* m_costs = nullptr;
    Tkilometrowka* m_privateTrips = nullptr;
};
