#pragma once

#include "firstuse.h"

#include <QObject>

class DBGrid;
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
    // "Koszty floty": the fleet's figures and charts, made on first use; it does not block the main window.
    Tkosztyfloty* ButtonKosztyFlotyClick();
    // "Kilometrówka": the employees' business trips in their own vehicles, made on first use, not blocking.
    Tkilometrowka* ButtonKilometrowkaClick();

    void AdvGlowButton40Click();
    void AdvGlowButton42Click();
    void AdvGlowButton41Click();
    void DBGrid6DeleteKey();

    // Opens the card on a vehicle found by its number, on the given page of the card, as "Edytuj" does; false
    // when the register no longer holds it.
    bool editVehicle(qint64 id, int page);
    // The same, with a new cost entry of the named service open on the card's page "Koszty" ("Wykonano").
    bool recordService(qint64 id, const QString& service);

private:
    QWidget* m_sheet;
    Tfdb& m_fdb;
    FirstUse<Tdauta> m_card;
    Tkosztyfloty* m_costs = nullptr;
    Tkilometrowka* m_privateTrips = nullptr;
};
