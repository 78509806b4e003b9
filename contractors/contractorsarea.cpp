/*
 * Shows the contractor register in a grid and runs the user's work on it: adding and editing
 * through a dialog, deleting, printing, and importing a CSV file. The handlers that may write are
 * wired through undoable() and require the right themselves, since followRights() only decides
 * which buttons are seen. An import is loaded, checked against the stored rows, previewed and then
 * stored. When its commit gets no answer, its token stays in m_unknownImport, and the next import
 * settles that question before it writes anything.
 */
#include "contractorsarea.h"

#include "appearance.h"
#include "backend.h"
#include "applyreport.h"
#include "bulkinsert.h"
#include "contractorimport.h"
#include "contractorimportdialog.h"
#include "dataset.h"
#include "dberror.h"
#include "dbgrid.h"
#include "undobar.h"
#include "history.h"
#include "fdkontr.h"
#include "ffdb.h"
#include "filechooser.h"
#include "messages.h"
#include "polishwords.h"
#include "schema.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Wires the whole of each user action, dialog included, through undoable(), so one click makes one
// piece of work to take back. Printing does not edit the register and goes straight to the grid.
ContractorsArea::ContractorsArea(QWidget* tabSheet, Tfdb& fdb) : QObject(tabSheet), m_sheet(tabSheet), m_fdb(fdb)
{
    auto* column = new QVBoxLayout(tabSheet);
    column->setContentsMargins(0, 0, 0, 0);
    DBGrid3 = new DBGrid(QStringLiteral("DBGrid3"), tabSheet);
    DBGrid3->setAccessibleName(QStringLiteral("Kontrahenci"));
    // The column is NUP in the dataset and NIP only in the title; lookups, such as the one in
    // importCsv(), must use NUP.
    DBGrid3->bind(fdb.DataKONTR, {{QStringLiteral("NAZWA"), QString(), 355},
                                  {QStringLiteral("ULICA"), QString(), 255},
                                  {QStringLiteral("KOD"), QString(), 77, true},
                                  {QStringLiteral("MIASTO"), QString(), 155},
                                  {QStringLiteral("NUP"), QStringLiteral("NIP"), 66, true},
                                  {QStringLiteral("REGON"), QString(), 66, true},
                                  {QStringLiteral("TELEFON"), QString(), 99, true},
                                  {QStringLiteral("FAX"), QString(), 99, true},
                                  {QStringLiteral("BANK"), QString(), 155},
                                  {QStringLiteral("NRRACH"), QString(), 155, true}});
    DBGrid3->setRowFont(tahomaPixels(13));
    DBGrid3->setTitleFont(tahomaPixels(11));
    column->addWidget(DBGrid3, 1);
    auto* panel = new QWidget(tabSheet);
    auto* bar = new QHBoxLayout(panel);
    // Kept because setExtended() may add the import button to this row later.
    m_bar = bar;
    AdvGlowButton10 = glowButton(QStringLiteral("AdvGlowButton10"), QStringLiteral("Dodaj kontrahenta"), panel);
    AdvGlowButton12 = glowButton(QStringLiteral("AdvGlowButton12"), QStringLiteral("Edytuj kontrahenta"), panel);
    AdvGlowButton11 = glowButton(QStringLiteral("AdvGlowButton11"), QStringLiteral("Usuń kontrahenta"), panel);
    AdvGlowButton13 = glowButton(QStringLiteral("AdvGlowButton13"), QStringLiteral("Dokumenty"), panel);
    AdvGlowButton14 = glowButton(QStringLiteral("AdvGlowButton14"), QStringLiteral("Drukuj"), panel);
    bar->addWidget(AdvGlowButton10);
    bar->addWidget(AdvGlowButton12);
    bar->addWidget(AdvGlowButton11);
    bar->addStretch(1);
    bar->addWidget(AdvGlowButton13);
    bar->addWidget(AdvGlowButton14);
    // Nothing in this class shows it again; followRights() leaves it alone.
    AdvGlowButton13->hide();
    column->addWidget(panel);

    connectGuarded(AdvGlowButton10, &QPushButton::clicked, m_sheet, [this] { undoable([this] { AdvGlowButton10Click(); }); });
    connectGuarded(AdvGlowButton12, &QPushButton::clicked, m_sheet, [this] { undoable([this] { AdvGlowButton12Click(); }); });
    connectGuarded(AdvGlowButton11, &QPushButton::clicked, m_sheet, [this] { undoable([this] { AdvGlowButton11Click(); }); });
    connectGuarded(DBGrid3, &DBGrid::rowDoubleClicked, m_sheet, [this] { undoable([this] { DBGrid3DblClick(); }); });
    DBGrid3->setReportTitle([] { return QStringLiteral("Kontrahenci"); });
    connect(AdvGlowButton14, &QPushButton::clicked, DBGrid3, &DBGrid::printPreview);
    connectGuarded(DBGrid3, &DBGrid::deleteRequested, m_sheet, [this] { undoable([this] { DBGrid3DeleteKey(); }); });
}

// Sets the three editing buttons both ways but can only hide the import button, because showing
// that one is up to setExtended(). As setExtended(true) shows it without asking the rights, this
// has to be called after it.
void ContractorsArea::followRights()
{
    const Rights& rights = m_fdb.rights();
    const QString table = QLatin1String(Tables::contractors);
    AdvGlowButton10->setVisible(rights.may(table, Rights::Operation::Add));
    AdvGlowButton12->setVisible(rights.may(table, Rights::Operation::Change));
    AdvGlowButton11->setVisible(rights.may(table, Rights::Operation::Delete));
    if (ImportCsvButton && !rights.may(table, Rights::Operation::Add))
        ImportCsvButton->hide();
}

// The new row is begun here and finished by the dialog, which either applies it or cancels it.
void ContractorsArea::AdvGlowButton10Click()
{
    m_fdb.rights().require(QLatin1String(Tables::contractors), Rights::Operation::Add);
    m_fdb.adkontr.insert();
    m_dkontr->exec();
}

void ContractorsArea::AdvGlowButton12Click()
{
    m_fdb.rights().require(QLatin1String(Tables::contractors), Rights::Operation::Change);
    // A double click in the grid ends up here too, so an empty register must be caught before
    // edit(), which needs a row to work on.
    if (m_fdb.adkontr.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz kontrahenta"));
        return;
    }
    m_fdb.adkontr.edit();
    m_dkontr->exec();
}

void ContractorsArea::AdvGlowButton11Click()
{
    m_fdb.rights().require(QLatin1String(Tables::contractors), Rights::Operation::Delete);
    if (m_fdb.adkontr.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz kontrahenta"));
        return;
    }
    removeApplied(m_fdb.adkontr, m_sheet, DBGrid3->datasetModel());
}

void ContractorsArea::DBGrid3DeleteKey()
{
    // Written at once, like "Usuń kontrahenta": a deletion left pending would come back at the next start.
    m_fdb.rights().require(QLatin1String(Tables::contractors), Rights::Operation::Delete);
    // With nothing to delete the key is simply ignored, whereas the button asks the user to choose
    // a contractor.
    if (m_fdb.adkontr.recordCount() < 1)
        return;
    removeApplied(m_fdb.adkontr, m_sheet, DBGrid3->datasetModel());
}

// Creates the import button on the first call with true and afterwards only shows or hides it, so
// repeated calls add no second button. A call with false before that creates nothing.
void ContractorsArea::setExtended(bool on)
{
    if (on && !ImportCsvButton) {
        ImportCsvButton = glowButton(QStringLiteral("ImportCsvButton"), QStringLiteral("Importuj z pliku CSV…"),
                                     AdvGlowButton11->parentWidget());
        // The position is looked up rather than fixed: "Usuń" stands at index 2, so the button
        // goes in at 3, ahead of the stretch, and stays in the left group.
        m_bar->insertWidget(m_bar->indexOf(AdvGlowButton11) + 1, ImportCsvButton);
        connectGuarded(ImportCsvButton, &QPushButton::clicked, m_sheet, [this] { undoable([this] { importCsv(); }); });
    }
    if (ImportCsvButton)
        ImportCsvButton->setVisible(on);
}

namespace
{

// The three forms are the ones Polish needs after counts such as 1, 2 and 5.
QString rowsText(int n)
{
    return polishCount(n, u"wiersz", u"wiersze", u"wierszy");
}

// Two forms are enough here, because the word stands as the object of the import: 1 gives "1
// kontrahenta", while 0, 2 and 5 all take "kontrahentów".
QString contractorsText(int n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" kontrahenta") : QStringLiteral(" kontrahentów"));
}

} // namespace

// Returns true at once when no import is in doubt. Otherwise it asks the server by the
// transaction's token; the doubt is dropped as soon as there is an answer or no way left to get
// one, and kept only while the server cannot be reached.
bool ContractorsArea::settleUnknownImport(const ContractorImport& import)
{
    if (!m_unknownImport)
        return true;
    Dataset& adkontr = m_fdb.adkontr;
    Backend& backend = adkontr.connection().backend();
    // Only the addresses are compared; the remembered pointer is never followed, so it need not
    // outlive its connection.
    if (&backend != m_unknownImport->backend) { // the register is kept elsewhere now: that server cannot be asked
        m_unknownImport.reset();
        return true;
    }
    QString why;
    const Backend::Stored stored = backend.commitStored(m_unknownImport->token, &why);
    // Unknown can mean a server that is silent or one that has forgotten the transaction. The
    // refresh tells them apart: if it fails too, m_unknownImport stays for the next attempt.
    if (stored == Backend::Stored::Unknown) {
        try {
            adkontr.refresh();
        } catch (const DbError&) {
            Messages::error(m_sheet, why); // still no answer: nothing is written until there is one
            return false;
        }
        // The server answers, but no longer knows that transaction: the user looks at what it holds.
        const QString earlier = m_unknownImport->fileName;
        m_unknownImport.reset();
        Messages::warning(m_sheet, QStringLiteral("Serwer baz danych nie może już powiedzieć, czy zapisał poprzedni "
                                                  "import z pliku %1. Lista pokazuje teraz, co jest zapisane: "
                                                  "sprawdź, czy są w niej kontrahenci z tego pliku, zanim "
                                                  "zaimportujesz go ponownie.")
                                       .arg(earlier));
        return false;
    }
    // Done before the reset: if reading fails here, the question remains open and is asked again
    // at the next import.
    adkontr.refresh(); // what the server holds now, the earlier import's rows with them or not
    // A copy, since the reset destroys the original and the messages below still need its name and
    // digest.
    const UnknownImport earlier = *m_unknownImport;
    m_unknownImport.reset();
    if (stored == Backend::Stored::No)
        return true;
    // The digest decides, not the name: a file corrected since then and saved under the same name
    // is a different import and may go on.
    if (earlier.digest == import.digest()) {
        Messages::information(m_sheet, QStringLiteral("Serwer zapisał kontrahentów z pliku %1 już przy poprzednim "
                                                      "imporcie, którego wynik nie był wtedy znany: lista pokazuje "
                                                      "ich teraz. Nie zaimportowano ich drugi raz.")
                                           .arg(import.fileName()));
        return false;
    }
    Messages::information(m_sheet, QStringLiteral("Serwer zapisał poprzedni import z pliku %1, którego wynik nie był "
                                                  "wtedy znany: lista pokazuje teraz jego kontrahentów.")
                                       .arg(earlier.fileName));
    return true;
}

// The order matters: the file is loaded first, then an earlier import is settled, pending edits
// are written and the register is read again, and only then are duplicates looked for. Leaving at
// any point before store() imports nothing.
void ContractorsArea::importCsv()
{
    m_fdb.rights().require(QLatin1String(Tables::contractors), Rights::Operation::Add);
    // The program's folder, where a file handed over with the installation (the demo's sample) lies.
    const QString path = FileChooser::askOpen(m_sheet, QStringLiteral("Importuj kontrahentów z pliku CSV"),
                                              QStringLiteral("Pliki CSV (*.csv *.txt);;Wszystkie pliki (*)"),
                                              m_fdb.executableFolder());
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    ContractorImport import;
    // Lives until the function ends, so the reference in the callback holds through load(),
    // check(), the preview and store().
    ImportProgress progress(m_sheet);
    import.setProgress([&progress](ContractorImport::Step step, qint64 done, qint64 total) {
        return progress.step(step, done, total);
    });
    try {
        import.load(path); // a file that is no text, or past the bounds of a table, is refused here
    } catch (const ContractorImport::Cancelled&) {
        return;
    }
    if (import.rowCount() == 0) {
        Messages::information(m_sheet, import.hasHeaderRow()
                                           ? QStringLiteral("Plik %1 ma tylko wiersz nagłówków: nie ma czego "
                                                            "importować.")
                                                 .arg(name)
                                           : QStringLiteral("Plik %1 jest pusty: nie ma czego importować.").arg(name));
        return;
    }
    // Comes after load() because it compares the digest of the file just read with that of the
    // earlier one.
    if (!settleUnknownImport(import))
        return;
    Dataset& adkontr = m_fdb.adkontr;
    // The duplicates are found among what is stored: what the register holds unwritten goes first, and the rows are
    // read again (another desk's may not have been heard of yet).
    if (adkontr.pendingCount() > 0 && applyReported(adkontr, m_sheet) > 0)
        return;
    adkontr.refresh();
    // Without a NUP column the loop never starts and no stored row counts as known; without NAZWA
    // the numbers are still passed on, with empty names.
    const int nip = adkontr.columnIndex(QStringLiteral("NUP")), firm = adkontr.columnIndex(QStringLiteral("NAZWA"));
    QList<std::pair<QString, QString>> known;
    for (int r = 0; nip >= 0 && r < adkontr.recordCount(); ++r)
        known.append({adkontr.value(r, nip).toString(), firm >= 0 ? adkontr.value(r, firm).toString() : QString()});
    import.setRegister(known);
    // Needs the register set just above, or numbers already stored would not be found as
    // duplicates.
    if (!import.check())
        return;

    ContractorImportDialog preview(import, name, m_sheet);
    if (preview.run() != QDialog::Accepted)
        return;
    // Taken only after the preview, where the user may have changed the reading, the columns and
    // which faulty rows to include.
    const ContractorImport::Counts counts = import.counts();
    // The history action lives inside the try block, so it has ended before a handler below shows
    // its message.
    try {
        // One event of the history, with what it brought.
        History::Action action({&adkontr.connection()},
                               QStringLiteral("Import z pliku %1: %2").arg(name, contractorsText(counts.imported)),
                               QStringLiteral("import"));
        import.store(adkontr); // where the register is kept: its file, or the server
    } catch (const BulkInsertError& e) {
        // Must be tested first: the message further down says that no row was imported, which
        // nobody knows in this case.
        if (e.uncertain()) {
            // Perhaps imported: the reason alone says what is known, and the next import asks the server first.
            m_unknownImport = UnknownImport{e.uncertainToken(), import.digest(), name, &adkontr.connection().backend()};
            Messages::error(m_sheet, e.text());
            return;
        }
        // The error counts only the rows sent for storing, so the number is turned back into the
        // row of the file; a negative one means that no single row is to blame.
        const QString where =
            e.row() >= 0 ? QStringLiteral("wiersz %1 pliku: ").arg(import.fileRowOfStored(e.row())) : QString();
        Messages::error(
            m_sheet,
            QStringLiteral("Nie zaimportowano żadnego wiersza — baza danych odmówiła zapisu (%1%2).").arg(where, e.text()));
        return;
    } catch (const ContractorImport::Cancelled&) {
        Messages::information(m_sheet,
                              QStringLiteral("Import przerwano: nie zapisano żadnego kontrahenta z pliku %1.").arg(name));
        return;
    }
    // The old count is the index of the first new row after reopening: with 120 rows before and 5
    // imported, row 120 becomes current. The comparison guards against an index past the end.
    const int before = adkontr.recordCount();
    adkontr.close();
    adkontr.open();
    if (counts.imported > 0 && before < adkontr.recordCount())
        adkontr.setCurrentRow(before); // the first contractor imported
    QString report = QStringLiteral("Zaimportowano %1 z pliku %2.").arg(contractorsText(counts.imported), name);
    if (counts.skipped() > 0) {
        report += QStringLiteral(" Pominięto %1").arg(rowsText(counts.skipped())) +
                  QStringLiteral(" (błędny identyfikator: %1, NIP już w rejestrze lub powtórzony w pliku: %2, bez "
                                 "danych: %3")
                      .arg(counts.invalid)
                      .arg(counts.duplicates)
                      .arg(counts.empty) +
                  (counts.incomplete > 0 ? QStringLiteral(", za mało pól: %1").arg(counts.incomplete) : QString()) +
                  QStringLiteral(").");
        // Which rows, so that they can be mended in the file and imported again; a long list is cut.
        constexpr int listed = 20;
        report += QStringLiteral("\n\nPominięte wiersze pliku:");
        for (const ContractorImport::Skipped& row : import.skippedRows(listed))
            report += QStringLiteral("\nwiersz %1 — %2").arg(row.fileRow).arg(row.reason);
        // With 25 rows skipped, 20 are listed and the last line speaks of 5 more; with exactly 20
        // there is no such line.
        if (counts.skipped() > listed)
            report += QStringLiteral("\n… i jeszcze %1.").arg(rowsText(counts.skipped() - listed));
    }
    Messages::information(m_sheet, report);
}

// The bar is null until setUndoBar() is called and is passed on as it is, so record() has to run
// the work in either case.
void ContractorsArea::undoable(const std::function<void()>& work)
{
    UndoBar::record(m_undo, m_fdb.adkontr.connection(), work);
}
