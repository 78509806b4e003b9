#pragma once

#include <QObject>

class DBGrid;
class QPushButton;
class Tdauta;
class Tfdb;
class Tgl;

// Work area 7: the vehicle register.
class FleetArea : public QObject
{
    Q_OBJECT
public:
    FleetArea(QWidget* tabSheet, Tfdb& fdb);
    void setCard(Tdauta* card) { m_card = card; }

    DBGrid* DBGrid6;
    QWidget* Panel;
    QPushButton* AdvGlowButton40; // "Dodaj "
    QPushButton* AdvGlowButton42; // "Edytuj"
    QPushButton* AdvGlowButton41; // "Usuń "
    QPushButton* AdvGlowButton43; // "Dokumenty", hidden
    QPushButton* AdvGlowButton44; // "Drukuj", hidden

    void AdvGlowButton40Click();
    void AdvGlowButton42Click();
    void AdvGlowButton41Click();
    void DBGrid6DeleteKey();

private:
    QWidget* m_sheet;
    Tfdb& m_fdb;
    Tdauta* m_card = nullptr;
};
