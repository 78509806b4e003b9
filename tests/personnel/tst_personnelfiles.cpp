/*
 * Works through the personnel files and their employment entries in the windows a user sees, then
 * reads back what reached the store. A fixture seeds the database, builds the file and entry
 * dialogs and hands them to the program; its helpers prepare a function for a dialog and click the
 * button that opens it. Entries carry the identifier of their file and are written before a new
 * file itself, so abandoning that file has to remove them. The counter of identifiers moves
 * differently on a server and in a database file, and the expected values follow the store in use.
 */
#include "appfixture.h"
#include "clock.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fakta.h"
#include "fieldlinks.h"
#include "fterminy.h"
#include "gridcut.h"
#include "fzatrud.h"
#include "personnelfilesarea.h"
#include "recordingmessages.h"
#include "schema.h"
#include "userinput.h"

#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace
{

// What the sqlite3 program reads from a database file, "a|b" per row.
QStringList sqliteRows(const QString& file, const QString& sql)
{
    // A failure comes back as a row of its own, so the comparison in the test shows the reason in
    // place of the data. A program that can't be started ends there too, as waitForFinished is
    // then false. sqlite3 joins columns with '|' by default; skipping empty parts drops the piece
    // after the last line break.
    QProcess p;
    p.start("sqlite3", {"-batch", "-readonly", file, sql});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {"sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The dialogs belong to this struct, the main window and the database to its base. Members of the
// derived struct are destroyed first, so the dialogs go while what they refer to still exists.
struct Files : AppFixture {
    // With `extended`, the program's extended features, and the document database has their columns before the
    // seed goes in.
    explicit Files(const QString& seed = {}, bool extended = false) : AppFixture(Editions::halvik)
    {
        if (extended) {
            // A seed may name columns such as BADANIADO, so they have to be added first. This is a
            // separate connection that lives in this block alone and is gone before the seed runs
            // and the program starts.
            Connection c(QStringLiteral("seed"), Connection::Schema::Documents);
            c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath("halvik.db")});
            c.connect();
            addMissingColumns(c.backend(), optionalColumns(Connection::Schema::Documents));
        }
        if (!seed.isEmpty())
            AppFixture::seed(QStringLiteral("halvik.db"), seed);
        akta = std::make_unique<Takta>(*fdb, gl.get());
        zatrud = std::make_unique<Tzatrud>(*fdb, gl.get());
        Dialogs d;
        d.akta = akta.get();
        d.zatrud = zatrud.get();
        // The features are set before start, so the program comes up with the option already
        // decided.
        gl->setFeatures({true, extended});
        start(d);
    }
    // The rows as a program of its own reads them from the store: psql from the server, sqlite3 from a copy of
    // the file (the program holds the file itself locked while it runs; what it committed is in the file).
    QStringList read(const QString& sql)
    {
        if (onServer())
            return rows(sql);
        const QString copy = dir.filePath("odczyt.db");
        // QFile::copy refuses to overwrite, so the copy left by an earlier call has to go first;
        // otherwise a second read would end in the error row below.
        QFile::remove(copy);
        if (!QFile::copy(dir.filePath("halvik.db"), copy))
            return {"cannot copy halvik.db"};
        return sqliteRows(copy, sql);
    }
    PersonnelFilesArea& area() { return *gl->personnelFiles(); }
    QStringList rows(const QString& sql) { return stored(fdb->adConnection1, sql); }
    // The function is armed before the click, because the dialog opens during it. Callers check
    // the store straight afterwards, so work has to close the dialog with Ok or "Anuluj". The
    // button numbers mean the same in two places: 15 adds, 17 edits and 16 deletes, a file in the
    // area and an entry inside the file dialog.
    void withFile(QPushButton* button, std::function<void()> work)
    {
        whenShown(akta.get(), std::move(work));
        button->click();
    }
    // Adds an employment entry from inside the file dialog.
    void addEntry(const QString& employer)
    {
        // Meant to be called from the work given to withFile, while the file dialog is open. The
        // name is copied into the function, which runs later, when the entry dialog shows.
        whenShown(zatrud.get(), [this, employer] {
            QTest::keyClicks(zatrud->editPRACODAWCA, employer);
            zatrud->okButton()->click();
        });
        akta->AdvGlowButton15->click();
    }
    std::unique_ptr<Takta> akta;
    std::unique_ptr<Tzatrud> zatrud;
};

} // namespace

// A test builds a Files of its own, so with nothing seeded the first file gets identifier 1, and
// the counters can be compared as exact numbers.
class TestPersonnelFiles : public QObject
{
    Q_OBJECT
private slots:
    // The rows of this table repeat the class for the different stores, and init selects the one
    // for the next test. That is why expected counters branch on onServer.
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void layout();
    void newFileEntriesAreWrittenFirst();
    void cancelledNewFileTakesItsEntries();
    void editShowsTheFilesEntries();
    void okWithoutChangeAdvancesTheCounter();
    void deleteLeavesTheEntries();
    void emptyRegisterAndEmptyHistory();
    void reopensOnTheFirstPageKeepingTheEducationPage();
    void usedWithRows();
    void datesPageUsedWithRows();

private:
    RegisterBackends m_backends;
};

void TestPersonnelFiles::layout()
{
    Files f;
    // The title has two spaces after its first word, and the comparison is exact.
    QCOMPARE(f.area().DBGrid5->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NAZWISKO  I IMIE"));
    QStringList pages;
    for (int i = 0; i < f.akta->PageControl1->count(); ++i)
        pages << f.akta->PageControl1->tabText(i);
    // Five pages with the extended features off; datesPageUsedWithRows switches them on and finds
    // the page of dates as well.
    QCOMPARE(pages, QStringList({"Dane podstawowe", "Zatrudnienie", "Edukacja", "Wojsko", "Inne"}));
    QCOMPARE(f.akta->educationPages->count(), 4);
    QCOMPARE(f.akta->historyGrid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("DO"));
    QVERIFY(f.akta->findChild<DBMemo*>("KURSY")->lineWrapMode() == QPlainTextEdit::NoWrap);
    QCOMPARE(f.akta->findChild<DBEdit*>("NIP")->accessibleName(), QStringLiteral("NIP"));
    QCOMPARE(f.zatrud->windowTitle(), QStringLiteral("Zatrudnienie"));
    // Tab has to lead from the employer straight to the position.
    QCOMPARE(f.zatrud->editPRACODAWCA->nextInFocusChain(), f.zatrud->editSTANOWISKO);
}

void TestPersonnelFiles::newFileEntriesAreWrittenFirst()
{
    Files f;
    f.withFile(f.area().AdvGlowButton15, [&] {
        QCOMPARE(f.akta->PageControl1->currentIndex(), 0);
        QTest::keyClicks(f.akta->findChild<DBEdit*>("NAZWISKOIMIE"), "Nowak Jan");
        f.akta->PageControl1->setCurrentIndex(1);
        f.addEntry("Firma A");
        f.addEntry("Firma B");
        // The entries are in the store at once, under the identifier 1 given to a file that is not
        // stored itself yet. The id in zatrudnienie is the file's, so both entries share it.
        QCOMPARE(f.rows("select id, PRACODAWCA from zatrudnienie order by rowid"),
                 QStringList({"1|Firma A", "1|Firma B"}));
        QCOMPARE(f.rows("select count(*) from akta"), QStringList{"0"});
        QCOMPARE(f.fdb->adzatr.recordCount(), 2);
        f.akta->okButton()->click();
    });
    // Ok stores the file under that same 1, which joins it to the entries already written, and the
    // counter stands at 2 for the next file.
    QCOMPARE(f.rows("select id, NAZWISKOIMIE from akta"), QStringList{"1|Nowak Jan"});
    QCOMPARE(f.counter(), QStringLiteral("2"));
    QCOMPARE(f.fdb->adakta.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Nowak Jan")); // not re-read
}

void TestPersonnelFiles::cancelledNewFileTakesItsEntries()
{
    Files f;
    f.withFile(f.area().AdvGlowButton15, [&] {
        f.addEntry("Porzucona");
        f.akta->cancelButton()->click();
    });
    // The entry was written while the file was still open, so cancelling has to delete it. Left
    // behind, it would turn up in the history of the next file given the same identifier.
    QCOMPARE(f.rows("select count(*) from zatrudnienie"), QStringList{"0"});
    QCOMPARE(f.rows("select count(*) from akta"), QStringList{"0"});
    // A server takes the identifier when the file is added, and keeps it taken when the file is abandoned.
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("2") : QStringLiteral("1"));
    // The next file gets the same identifier (on a file) and a clean history.
    f.withFile(f.area().AdvGlowButton15, [&] {
        QCOMPARE(f.fdb->adzatr.recordCount(), 0);
        f.akta->okButton()->click();
    });
}

void TestPersonnelFiles::editShowsTheFilesEntries()
{
    // The entries are interleaved, 12, 13, 12, so a history not limited to its file would show
    // three rows instead of two.
    Files f("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (12, 'A'), (13, 'B');"
            "INSERT INTO zatrudnienie (id, PRACODAWCA) VALUES (12, 'X'), (13, 'Y'), (12, 'Z')");
    f.withFile(f.area().AdvGlowButton17, [&] {
        QCOMPARE(f.fdb->adakta.fieldValue("id").toInt(), 12);
        QCOMPARE(f.fdb->adzatr.recordCount(), 2);
        QCOMPARE(f.akta->historyGrid->model()->index(1, 0).data().toString(), QStringLiteral("Z"));
        // Editing and deleting an entry write at once and keep the file's identifier.
        f.whenShown(f.zatrud.get(), [&] {
            QTest::keyClicks(f.zatrud->editSTANOWISKO, "kierowca");
            f.zatrud->okButton()->click();
        });
        // Edits and then deletes the current entry, the first one, X. Neither waits for the file's
        // Ok, so cancelling the file brings nothing back. What stays is Y of file 13 and Z, whose
        // position is empty because the typing went to X.
        f.akta->AdvGlowButton17->click();
        f.akta->AdvGlowButton16->click();
        f.akta->cancelButton()->click();
    });
    QCOMPARE(f.rows("select id, PRACODAWCA, STANOWISKO from zatrudnienie order by rowid"),
             QStringList({"13|Y|", "12|Z|"}));
}

void TestPersonnelFiles::okWithoutChangeAdvancesTheCounter()
{
    Files f("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (5, 'A')");
    f.setCounter(6); // as an installation in use holds it: past the stored file
    // In a database file, Ok moves the counter on even for an edit: 6 becomes 7 though no file was
    // added, and the file keeps its identifier 5.
    f.withFile(f.area().AdvGlowButton17, [&] { f.akta->okButton()->click(); });
    // Where two desks take identifiers, an edit leaves the counter alone.
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("6") : QStringLiteral("7"));
    QCOMPARE(f.rows("select id, NAZWISKOIMIE from akta"), QStringList{"5|A"});
}

void TestPersonnelFiles::deleteLeavesTheEntries()
{
    RecordingMessages messages;
    Files f("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (5, 'A');"
            "INSERT INTO zatrudnienie (id, PRACODAWCA) VALUES (5, 'X')");
    f.area().AdvGlowButton16->click();
    QCOMPARE(f.rows("select count(*) from akta"), QStringList{"0"});
    // Entries of a deleted file stay under its identifier, unlike those of a new file that is
    // cancelled.
    QCOMPARE(f.rows("select id, PRACODAWCA from zatrudnienie"), QStringList{"5|X"});
    QVERIFY(messages.shown.isEmpty());
}

void TestPersonnelFiles::emptyRegisterAndEmptyHistory()
{
    RecordingMessages messages;
    Files f;
    f.area().AdvGlowButton17->click();
    QCOMPARE(messages.texts(), QStringList{"Wybierz pracownika"});
    // Emptied here so that the check at the end covers the steps expected to be silent: deleting
    // with no file, and editing or deleting with no entry.
    messages.clear();
    f.area().AdvGlowButton16->click(); // silent
    f.withFile(f.area().AdvGlowButton15, [&] {
        f.akta->AdvGlowButton17->click(); // no entries: nothing
        f.akta->AdvGlowButton16->click();
        QVERIFY(!f.zatrud->isVisible());
        f.akta->cancelButton()->click();
    });
    QVERIFY(messages.shown.isEmpty());
}

// The dialog is one object used again for the next opening, so what isn't reset persists. The
// outer pages go back to the first one, while the inner education pages stay at index 2, where
// they were left.
void TestPersonnelFiles::reopensOnTheFirstPageKeepingTheEducationPage()
{
    Files f("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (5, 'A')");
    f.withFile(f.area().AdvGlowButton17, [&] {
        f.akta->PageControl1->setCurrentIndex(2);
        f.akta->educationPages->setCurrentIndex(2);
        f.akta->PageControl1->setCurrentIndex(3);
        f.akta->cancelButton()->click();
    });
    f.withFile(f.area().AdvGlowButton17, [&] {
        QCOMPARE(f.akta->PageControl1->currentIndex(), 0);
        QCOMPARE(f.akta->educationPages->currentIndex(), 2);
        f.akta->cancelButton()->click();
    });
    // A double-click on a row opens the file as "Edytuj" does.
    f.whenShown(f.akta.get(), [&] {
        // The Edit state shows that the double-click opened the stored file for editing and did
        // not begin a new one.
        QCOMPARE(f.fdb->adakta.state(), Dataset::State::Edit);
        f.akta->cancelButton()->click();
    });
    // The signal is sent directly: what is tested is its connection to the dialog, not how the
    // grid recognises a double-click.
    emit f.area().DBGrid5->rowDoubleClicked();
}

// Files and their employment entries with rows in them: add, add with two entries and "Anuluj", typing into
// the middle file and the middle entry (also picked dates), deleting the middle ones; grids and file agree.
void TestPersonnelFiles::usedWithRows()
{
    // File 2 has three entries with another file's entry written between them, so taking a row's
    // position for its identifier would show up.
    Files f("INSERT INTO akta (id, NAZWISKOIMIE, MIEJSCEZAMELD, DATAURODZ) VALUES (1, 'Adamska Anna', 'Kraków', "
            "'1980-02-03'), (2, 'Borek Jan', 'Gdańsk', '1985-04-05'), (3, 'Cichy Piotr', 'Łódź', '1990-06-07');"
            "INSERT INTO zatrudnienie (id, PRACODAWCA, STANOWISKO, OD) VALUES (2, 'Alfa', 'a', '2001-01-01'), "
            "(1, 'Obca', 'x', '2001-01-01'), (2, 'Beta', 'b', '2005-01-01'), (2, 'Gamma', 'c', '2010-01-01')");
    // Above the highest identifier stored, 3, so the file added first gets 10 and leaves the
    // counter at 11.
    f.setCounter(10);
    f.gl->showWorkArea(3);
    f.gl->resize(1200, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    DBGrid* grid = f.area().DBGrid5;
    // Run after the main steps. Rows are sorted on both sides, as their order is not the point
    // here. The grid's current row must be the dataset's, or the next button would act on a file
    // other than the one marked.
    auto agree = [&] {
        QCOMPARE(sorted(gridRows(grid)), sorted(f.rows("select NAZWISKOIMIE, MIEJSCEZAMELD, NRDOW, NIP, PESEL, "
                                                       "TELEFON, EMAIL from akta")));
        QCOMPARE(grid->currentIndex().row(), f.fdb->adakta.currentRow());
        QVERIFY(unique(f.rows("select id from akta")));
        QCOMPARE(cutCells(grid), QStringList()); // NIP, PESEL, the identity card and the telephone whole
    };
    auto entriesAgree = [&](int file) {
        // strftime brings the stored ISO dates to the form the grid shows; an empty date stays
        // NULL and is read as an empty text.
        QCOMPARE(sorted(gridRows(f.akta->historyGrid)),
                 sorted(f.rows(QString("select PRACODAWCA, STANOWISKO, strftime('%d.%m.%Y', OD), "
                                       "strftime('%d.%m.%Y', DOZAT) from zatrudnienie where id = %1")
                                   .arg(file))));
        QCOMPARE(f.akta->historyGrid->currentIndex().row(), f.fdb->adzatr.currentRow());
        QCOMPARE(cutCells(f.akta->historyGrid), QStringList()); // "OD" and "DO" dates whole
    };

    f.withFile(f.area().AdvGlowButton15, [&] {
        QTest::keyClicks(f.akta->findChild<DBEdit*>("NAZWISKOIMIE"), "Dudek Ewa");
        f.akta->okButton()->click();
    });
    QCOMPARE(f.rows("select id from akta where NAZWISKOIMIE = 'Dudek Ewa'"), QStringList{"10"});
    QCOMPARE(f.counter(), QStringLiteral("11"));
    agree();

    // A new file with two entries, abandoned: both entries go, nobody else's.
    clickRow(grid, 1);
    f.withFile(f.area().AdvGlowButton15, [&] {
        f.akta->PageControl1->setCurrentIndex(1);
        f.addEntry("Porzucona 1");
        f.addEntry("Porzucona 2");
        // 11 is the identifier given to the file about to be abandoned, the one after the file
        // stored as 10.
        QCOMPARE(f.rows("select count(*) from zatrudnienie where id = 11"), QStringList{"2"});
        f.akta->cancelButton()->click();
    });
    QCOMPARE(f.rows("select count(*) from zatrudnienie where id = 11"), QStringList{"0"});
    // The four seeded entries are still there, so the cancel deleted by identifier and took
    // nothing else.
    QCOMPARE(f.rows("select count(*) from zatrudnienie"), QStringList{"4"});
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("12") : QStringLiteral("11")); // the server's is taken
    // Three seeded files and the one added; the row begun for the abandoned file has left the
    // dataset.
    QCOMPARE(f.fdb->adakta.recordCount(), 4);
    agree();

    clickRow(grid, rowOf(grid, "Borek Jan"));
    QCOMPARE(f.fdb->adakta.fieldValue("id").toInt(), 2);
    f.withFile(f.area().AdvGlowButton17, [&] {
        retype(f.akta->findChild<DBEdit*>("MIEJSCEZAMELD"), "Poznań");
        // Moves the date by two days, from 1985-04-05 to the 1985-04-07 checked in the store
        // further down.
        pickDate(f.akta->findChild<DBDatePicker*>("DATAURODZ"), 2);
        f.akta->PageControl1->setCurrentIndex(1);
        entriesAgree(2);
        // The middle entry of three, Beta, so that a write reaching the first or the last row
        // instead would be noticed.
        clickRow(f.akta->historyGrid, 1);
        f.whenShown(f.zatrud.get(), [&] {
            retype(f.zatrud->editSTANOWISKO, "kierownik");
            pickDate(f.zatrud->dateOD, 1);
            f.zatrud->okButton()->click();
        });
        f.akta->AdvGlowButton17->click();
        QCOMPARE(f.rows("select PRACODAWCA, STANOWISKO, OD from zatrudnienie where id = 2 and PRACODAWCA = 'Beta'"),
                 QStringList{"Beta|kierownik|2005-01-02"});
        entriesAgree(2);
        // An entry typed and cancelled must leave no row, neither in the store nor in the grid.
        f.whenShown(f.zatrud.get(), [&] {
            QTest::keyClicks(f.zatrud->editPRACODAWCA, "Porzucona");
            f.zatrud->cancelButton()->click();
        });
        f.akta->AdvGlowButton15->click();
        entriesAgree(2);
        // Beta is selected again, so the deletion doesn't depend on where the cancelled entry left
        // the current row.
        clickRow(f.akta->historyGrid, 1);
        f.akta->AdvGlowButton16->click();
        QCOMPARE(f.rows("select PRACODAWCA from zatrudnienie where id = 2 order by rowid"),
                 QStringList({"Alfa", "Gamma"}));
        entriesAgree(2);
        f.akta->okButton()->click();
    });
    QCOMPARE(f.rows("select MIEJSCEZAMELD, DATAURODZ from akta where id = 2"), QStringList{"Poznań|1985-04-07"});
    // 12 on both kinds of store, reached in different ways: in a database file this Ok moved the
    // counter on from 11, on a server the abandoned file had already taken 11 and the edit changed
    // nothing.
    QCOMPARE(f.counter(), QStringLiteral("12"));
    agree();

    clickRow(grid, rowOf(grid, "Cichy Piotr"));
    QCOMPARE(f.fdb->adakta.fieldValue("id").toInt(), 3);
    f.area().AdvGlowButton16->click();
    // The others keep their identifiers: deleting 3 renumbers nothing.
    QCOMPARE(f.rows("select id from akta order by id"), QStringList({"1", "2", "10"}));
    agree();
}

// The page of the person's dates used as a user works: several files there, a stored date typed over (Ctrl+A,
// with the dots), "Anuluj" and then Ok; the store, read by a program of its own, and "Terminy" agree. A
// double-click on a deadline in "Terminy" opens the file on that page.
void TestPersonnelFiles::datesPageUsedWithRows()
{
    // With today fixed, the distances in "Terminy" are exact: from 10 March it is 10 days to 20
    // March, 22 to 1 April and 52 to 1 May.
    Clock::setToday(QDate(2026, 3, 10));
    // Undoes the fixed date on leaving the function, also when a failed check returns early;
    // otherwise the tests run afterwards would still see 10 March.
    const auto back = qScopeGuard([] { Clock::setToday({}); });
    RecordingMessages messages;
    Files f("INSERT INTO akta (id, NAZWISKOIMIE, BADANIADO, BHPDO, PRAWOJAZDYDO, KWALIFIKACJADO) VALUES "
            "(1, 'Adamska Anna', '2026-04-01', NULL, NULL, NULL), "
            "(2, 'Borek Jan', '2026-03-20', '2026-05-01', '2031-07-01', NULL), "
            "(3, 'Cichy Piotr', NULL, NULL, '2026-03-25', NULL)",
            true);
    f.gl->showWorkArea(3);
    f.gl->resize(1200, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    const QString dates = "select id, BADANIADO, BHPDO, PRAWOJAZDYDO, KWALIFIKACJADO from akta order by id";
    const QStringList before{"1|2026-04-01|||", "2|2026-03-20|2026-05-01|2031-07-01|", "3|||2026-03-25|"};
    QCOMPARE(f.read(dates), before);
    Tterminy* list = f.gl->deadlines();
    QVERIFY(list);
    const auto listed = [&] {
        // The ribbon may be without this button; the function behind it is then called directly,
        // so the rest of the test stays the same.
        QToolButton* button = f.gl->ribbonButton("TerminyButton2");
        if (button)
            button->click();
        else
            f.gl->TerminyButtonClick();
        return gridRows(list->GridTerminy);
    };
    // Ordered by date, across people and kinds. The driving licence valid until 2031-07-01 is
    // stored but not listed, being years ahead.
    QCOMPARE(listed(), QStringList({"Badania lekarskie|Borek Jan|20.03.2026|za 10 dni",
                                    "Prawo jazdy|Cichy Piotr|25.03.2026|za 15 dni",
                                    "Badania lekarskie|Adamska Anna|01.04.2026|za 22 dni",
                                    "Szkolenie BHP|Borek Jan|01.05.2026|za 52 dni"}));
    list->close();

    const auto datesPage = [&] {
        // The page is looked up by its widget, not by a fixed number, and opened by a click on its
        // tab.
        QTabBar* tabs = f.akta->PageControl1->tabBar();
        const int page = f.akta->PageControl1->indexOf(f.akta->deadlinePage);
        QCOMPARE(tabs->tabText(page), QStringLiteral("Badania i uprawnienia"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        QCOMPARE(f.akta->PageControl1->currentWidget(), f.akta->deadlinePage);
    };
    const auto input = [&](const char* column) {
        // Inputs are found by the name of the column they edit. Searching inside the page shows at
        // the same time that they are on it; a missing one would give a null pointer.
        auto* picker = f.akta->deadlinePage->findChild<DBDatePicker*>(QLatin1String(column));
        return picker;
    };
    DBGrid* grid = f.area().DBGrid5;
    clickRow(grid, rowOf(grid, "Borek Jan"));
    // Typed over and abandoned: nothing stored.
    f.withFile(f.area().AdvGlowButton17, [&] {
        datesPage();
        QCOMPARE(input(PersonnelColumns::medical)->text(), QStringLiteral("20.03.2026"));
        QCOMPARE(input(PersonnelColumns::medical)->accessibleName(), QStringLiteral("Badania lekarskie ważne do"));
        retype(input(PersonnelColumns::medical), "20.03.2027");
        QCOMPARE(input(PersonnelColumns::medical)->text(), QStringLiteral("20.03.2027"));
        f.akta->cancelButton()->click();
    });
    QCOMPARE(f.read(dates), before);
    // Typed over and stored, an empty date typed in beside it.
    f.withFile(f.area().AdvGlowButton17, [&] {
        // No row was clicked since the cancelled edit, so that edit must have left the same file
        // current.
        QCOMPARE(f.fdb->adakta.fieldValue("id").toInt(), 2);
        datesPage();
        QCOMPARE(input(PersonnelColumns::medical)->text(), QStringLiteral("20.03.2026"));
        retype(input(PersonnelColumns::medical), "20.03.2027");
        QCOMPARE(input(PersonnelColumns::qualification)->accessibleName(),
                 QStringLiteral("Karta kwalifikacji kierowcy ważna do"));
        retype(input(PersonnelColumns::qualification), "01.04.2026");
        f.akta->okButton()->click();
    });
    QCOMPARE(f.read(dates), QStringList({"1|2026-04-01|||", "2|2027-03-20|2026-05-01|2031-07-01|2026-04-01",
                                         "3|||2026-03-25|"}));
    // The renewed examination is now more than a year away and drops off the list. The
    // qualification card joins it at 22 days, after the other entry for the same day.
    QCOMPARE(listed(), QStringList({"Prawo jazdy|Cichy Piotr|25.03.2026|za 15 dni",
                                    "Badania lekarskie|Adamska Anna|01.04.2026|za 22 dni",
                                    "Karta kwalifikacji|Borek Jan|01.04.2026|za 22 dni",
                                    "Szkolenie BHP|Borek Jan|01.05.2026|za 52 dni"}));

    // From "Terminy": a double-click on the training opens Borek Jan's file on its dates, whichever file the
    // register shows.
    clickRow(grid, rowOf(grid, "Cichy Piotr"));
    // listed has just shown the window again; it has to be on the screen before one of its cells
    // can be double-clicked.
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QTableView* view = list->GridTerminy;
    f.whenShown(f.akta.get(), [&] {
        QCOMPARE(f.akta->PageControl1->currentWidget(), f.akta->deadlinePage);
        QCOMPARE(f.fdb->adakta.state(), Dataset::State::Edit);
        QCOMPARE(f.fdb->adakta.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Borek Jan"));
        QCOMPARE(input(PersonnelColumns::safety)->text(), QStringLiteral("01.05.2026"));
        retype(input(PersonnelColumns::safety), "15.04.2026");
        f.akta->okButton()->click();
    });
    // Row 3 is the training, the last by date. visualRect answers in the coordinates of the
    // viewport, so the double-click goes to the viewport and not to the view.
    const QRect cell = view->visualRect(view->model()->index(3, 1));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(!f.akta->isVisible());
    QCOMPARE(f.read("select BADANIADO, BHPDO, KWALIFIKACJADO from akta where id = 2"),
             QStringList{"2027-03-20|2026-04-15|2026-04-01"});
    // From 10 March to 15 April is 36 days. The list is not asked for again here, so it has to
    // refresh itself once the file is stored.
    QCOMPARE(gridRows(view).value(3), QStringLiteral("Szkolenie BHP|Borek Jan|15.04.2026|za 36 dni"));
    QCOMPARE(f.read("select count(*) from akta"), QStringList{"3"});
    // "Edytuj" opens the next file on its first page again.
    f.withFile(f.area().AdvGlowButton17, [&] {
        // The double-click opened this same dialog on the page of dates, and that choice must not
        // carry over to the next opening.
        QCOMPARE(f.akta->PageControl1->currentIndex(), 0);
        f.akta->cancelButton()->click();
    });
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
}

QTEST_MAIN(TestPersonnelFiles)
#include "tst_personnelfiles.moc"
