#pragma once

#include <functional>

#include "firstuse.h"

#include <QObject>

class DBGrid;
class UndoBar;
class QPushButton;
class Takta;
class Tfdb;

// Work area 3: the personnel files.
class PersonnelFilesArea : public QObject
{
    Q_OBJECT
public:
    // The bar that offers to take back what the user just did (the extended features); none: nothing offered.
    void setUndoBar(UndoBar* bar) { m_undo = bar; }
    UndoBar* undoBar() const { return m_undo; }
    PersonnelFilesArea(QWidget* tabSheet, Tfdb& fdb);
    void setDialog(FirstUse<Takta> akta) { m_akta = std::move(akta); }

    DBGrid* DBGrid5;
    QPushButton* AdvGlowButton15; // "Dodaj "
    QPushButton* AdvGlowButton17; // "Edytuj"
    QPushButton* AdvGlowButton16; // "Usuń "
    QPushButton* AdvGlowButton19; // "Drukuj"

    void AdvGlowButton15Click();
    void AdvGlowButton17Click();
    // Opens the file with that identifier on the page of its dates ("Terminy" asks for it); false when the
    // register has no such file.
    bool editFileDeadlines(qint64 id);
    void AdvGlowButton16Click();
    // What the login may do, as the server said at connect: "Dodaj", "Edytuj" and "Usuń" only where it may write.
    void followRights();

private:
    // Writes the access row of the current file before its dialog shows it; raises DbError when it cannot.
    void recordOpening();
    QWidget* m_sheet;
    Tfdb& m_fdb;
    FirstUse<Takta> m_akta;
    // Runs a user's work on the register as one event of the history, offered for undo.
    void undoable(const std::function<void()>& work);
    UndoBar* m_undo = nullptr;
};
