#pragma once

#include <functional>

#include "firstuse.h"

#include <QList>
#include <QObject>
#include <QString>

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

    // The files stored before they were tied to employees by key: the employee of the same name (folded, the one
    // only) is proposed for each, and the user confirms once; declined, a file is marked as asked and not asked
    // again. Returns how many files were tied.
    int offerEmployeeKeys();
    // The bar above the grid that offers it (the extended features), shown while there is something to offer.
    void showKeyOffer();
    QWidget* keysBar = nullptr;
    QPushButton* keysButton = nullptr; // "Powiąż z pracownikami…"

private:
    struct KeyProposal {
        qint64 fileKey;
        qint64 employee;
        QString line; // as the question lists it
    };
    QList<KeyProposal> keyProposals() const;
    // Writes the access row of the current file before its dialog shows it; raises DbError when it cannot.
    void recordOpening();
    QWidget* m_sheet;
    Tfdb& m_fdb;
    FirstUse<Takta> m_akta;
    // Runs a user's work on the register as one event of the history, offered for undo.
    void undoable(const std::function<void()>& work);
    UndoBar* m_undo = nullptr;
};
