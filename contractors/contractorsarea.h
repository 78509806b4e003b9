#pragma once

#include <functional>

#include "firstuse.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class ContractorImport;
class DBGrid;
class UndoBar;
class QPushButton;
class Tdkontr;
class Tfdb;

// Work area 2: the contractor register.
class ContractorsArea : public QObject
{
    Q_OBJECT
public:
    // The bar that offers to take back what the user just did (the extended features); none: nothing offered.
    void setUndoBar(UndoBar* bar) { m_undo = bar; }
    UndoBar* undoBar() const { return m_undo; }
    ContractorsArea(QWidget* tabSheet, Tfdb& fdb);
    void setDialog(FirstUse<Tdkontr> dkontr) { m_dkontr = std::move(dkontr); }
    // The features beyond the edition's window: the import from a CSV file.
    void setExtended(bool on);

    DBGrid* DBGrid3;
    QPushButton* AdvGlowButton10;           // "Dodaj kontrahenta"
    QPushButton* AdvGlowButton12;           // "Edytuj kontrahenta"
    QPushButton* AdvGlowButton11;           // "Usuń kontrahenta"
    QPushButton* AdvGlowButton13;           // "Dokumenty", hidden
    QPushButton* AdvGlowButton14;           // "Drukuj"
    QPushButton* ImportCsvButton = nullptr; // "Importuj z pliku CSV…", with the extended features

    void AdvGlowButton10Click();
    void AdvGlowButton12Click();
    void AdvGlowButton11Click();
    void DBGrid3DblClick() { AdvGlowButton12Click(); }
    void DBGrid3DeleteKey();
    // Asks for a file, shows its preview and stores the rows chosen, all or none.
    void importCsv();
    // What the login may do, as the server said at connect: "Dodaj", "Edytuj", "Usuń" and the import only where it
    // may write.
    void followRights();

private:
    // Before an import after one whose outcome is unknown: what the server did with that one. False stops this
    // import, the user told why.
    bool settleUnknownImport(const ContractorImport& import);

    QWidget* m_sheet;
    Tfdb& m_fdb;
    FirstUse<Tdkontr> m_dkontr;
    class QHBoxLayout* m_bar;
    // Runs a user's work on the register as one event of the history, offered for undo.
    void undoable(const std::function<void()>& work);
    UndoBar* m_undo = nullptr;
    // An import whose COMMIT lost its answer, nobody knowing yet whether the server stored it.
    struct UnknownImport {
        QString token;     // of its transaction, for the server to be asked
        QByteArray digest; // of its file
        QString fileName;
        const class Backend* backend; // the server it went to
    };
    std::optional<UnknownImport> m_unknownImport;
};
