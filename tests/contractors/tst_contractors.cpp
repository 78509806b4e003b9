/*
 * Drives the contractors' register as a user would, through its buttons, grid and dialog, and
 * compares what the grid shows with what the database holds. A test builds the Contractors
 * fixture, which seeds the register, creates the dialog and starts the application. Work inside
 * the dialog is a function handed to withDialog() before the button is clicked. The checks draw on
 * three places that must agree: the grid's model, the dataset behind it with its current record
 * and pending changes, and the stored rows. The tests are repeated for the rows of a shared
 * backend table, and on a server otherDesk() changes the register from outside the application.
 */
#include "appfixture.h"
#include "contractorsarea.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fdkontr.h"
#include "fieldlinks.h"
#include "gridcut.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace
{

// The application with its contractors' dialog and a seeded register. The dialog is a member of
// the derived struct, so it is destroyed before the base fixture whose data module and window it
// was built on.
struct Contractors : AppFixture {
    // `serverSeed`: what the server runs instead where a file's words do not fit it.
    explicit Contractors(const QString& seed = {}, const QStringList& serverSeed = {}) : AppFixture(Editions::halvik)
    {
        // Seeding comes before start(), so the application opens a register that already has its
        // rows. An empty seed skips this step and leaves the register without contractors.
        if (!seed.isEmpty())
            AppFixture::seed(QStringLiteral("halvik.db"), seed);
        for (const QString& statement : serverSeed)
            seedServer(statement);
        // The dialog is built on the data module and the main window, so the base constructor must
        // have made both by now. start() gets a plain pointer in Dialogs; ownership stays with
        // dkontr.
        dkontr = std::make_unique<Tdkontr>(*fdb, gl.get());
        Dialogs d;
        d.dkontr = dkontr.get();
        start(d);
    }
    ContractorsArea& area() { return *gl->contractors(); }
    // The register's page in a window of its usual size.
    DBGrid* shownRegister()
    {
        // The page is chosen and the window sized before it is shown, so column widths are worked
        // out for 1280 pixels. A window that is not exposed gives a warning and the test still
        // goes on.
        gl->showWorkArea(2);
        gl->resize(1280, 760);
        gl->show();
        if (!QTest::qWaitForWindowExposed(gl.get()))
            qWarning("the window was not shown");
        return area().DBGrid3;
    }
    QStringList rows(const QString& sql) { return stored(fdb->adConnection1, sql); }
    // Another desk's statements, through psql on the server the register is on.
    void otherDesk(const QString& sql)
    {
        // The database name is taken from the connection parameters: "Database=" has 9 characters,
        // so mid(9) of "Database=abc" is "abc".
        QString database;
        for (const QString& param : std::as_const(serverParams))
            if (param.startsWith(QLatin1String("Database=")))
                database = param.mid(9);
        QString error;
        // The statement reaches PostgreSQL as written, with no rewriting on the way, so column
        // names in capitals must be quoted by the caller; unquoted, they would be folded to lower
        // case. An error ends the whole test program, since the checks after it would mean
        // nothing.
        RegisterBackends::current()->server().psql(database, sql, &error);
        if (!error.isEmpty())
            qFatal("psql: %s", qPrintable(error));
    }
    // Opens the dialog with a button and runs `work` in it. The work must close the dialog itself,
    // with Ok, Anuluj or Escape. Callers check the stored rows right after this returns.
    void withDialog(QPushButton* button, std::function<void()> work)
    {
        // Registered before the click, because the click is what shows the dialog.
        whenShown(dkontr.get(), std::move(work));
        button->click();
    }
    // Inputs are found by object name, which is the column's name. The NIP is therefore under
    // "NUP", and a name that no input has gives a null pointer.
    DBEdit* input(const char* column) { return dkontr->findChild<DBEdit*>(column); }
    std::unique_ptr<Tdkontr> dkontr;
};

} // namespace

// The slots run by Qt Test. A slot ending in _data fills the table of the test it is named after,
// and that test is run again for each of its rows.
class TestContractors : public QObject
{
    Q_OBJECT
private slots:
    // A table filled here is global: Qt Test repeats every test of the class for each of its rows,
    // on top of the rows from the test's own _data slot.
    void initTestCase_data() { RegisterBackends::table(); }
    // Runs before each test and each data row, so the backend is settled before the test body
    // builds its fixture.
    void init() { m_backends.choose(); }
    void layout();
    void emptyList_data();
    void emptyList();
    void okOnAnEmptyNewContractorStoresNothing();
    void nipIsStoredInNUP();
    void deletions_data();
    void deletions();
    void refusedDeletion_data();
    void refusedDeletion();
    void dialogKeepsItsPage();
    void usedWithRows();
    void identifiersAreNeverCut();
    void reasonKeepsTheInputsInPlace();
    void sortedRegisterKeepsItsOrder();
    void sortedAndSearchedWhileAnotherDeskWorks_data();
    void sortedAndSearchedWhileAnotherDeskWorks();

private:
    RegisterBackends m_backends;
};

void TestContractors::layout()
{
    Contractors f;
    QStringList titles;
    for (int c = 0; c < f.area().DBGrid3->model()->columnCount(); ++c)
        titles << f.area().DBGrid3->model()->headerData(c, Qt::Horizontal).toString();
    // The fifth title is NIP although its column in the database is NUP; the tests below read it
    // as column 4, counted from 0.
    QCOMPARE(titles,
             QStringList({"NAZWA", "ULICA", "KOD", "MIASTO", "NIP", "REGON", "TELEFON", "FAX", "BANK", "NRRACH"}));
    // isHidden() tells whether the button itself was hidden, so it works here although the window
    // is not shown; isVisible() would be false for both buttons.
    QVERIFY(f.area().AdvGlowButton13->isHidden());
    QVERIFY(!f.area().AdvGlowButton14->isHidden());
    QCOMPARE(f.dkontr->windowTitle(), QStringLiteral("Kontrahenci"));
    QCOMPARE(f.input("NUP")->accessibleName(), QStringLiteral("NIP"));
    QCOMPARE(f.dkontr->findChildren<QLineEdit*>().size(), 10); // no unbound inputs
}

void TestContractors::emptyList_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Edytuj kontrahenta") << "edit";
    QTest::newRow("Usuń kontrahenta") << "delete";
    QTest::newRow("double-click") << "double";
}

// With no contractor to act on, editing, deleting and double-clicking must give the same single
// message. Comparing the whole list also catches a second message.
void TestContractors::emptyList()
{
    QFETCH(QString, action);
    // Declared before the fixture, so it is already recording while the application starts and is
    // destroyed after it.
    RecordingMessages messages;
    Contractors f;
    if (action == "edit")
        f.area().AdvGlowButton12->click();
    else if (action == "delete")
        f.area().AdvGlowButton11->click();
    else
        emit f.area().DBGrid3->rowDoubleClicked();
    QCOMPARE(messages.texts(), QStringList{"Wybierz kontrahenta"});
}

void TestContractors::okOnAnEmptyNewContractorStoresNothing()
{
    Contractors f;
    // Ok is clicked with nothing typed. The new record must reach neither the file nor the
    // dataset, so both are counted: a blank row left in the dataset would still show in the grid.
    f.withDialog(f.area().AdvGlowButton10, [&] { f.dkontr->okButton()->click(); });
    QCOMPARE(f.rows("select count(*) from kontrahenci"), QStringList{"0"});
    QCOMPARE(f.fdb->adkontr.recordCount(), 0);
}

// The number typed into the input called NUP is stored with its dashes and comes back in the
// grid's NIP column. A second visit to the dialog then checks that Anuluj undoes typing.
void TestContractors::nipIsStoredInNUP()
{
    Contractors f;
    f.withDialog(f.area().AdvGlowButton10, [&] {
        QTest::keyClicks(f.input("NAZWA"), "Budex Sp. z o.o.");
        QTest::keyClicks(f.input("NUP"), "525-000-00-00");
        f.dkontr->okButton()->click();
    });
    QCOMPARE(f.rows("select NAZWA, NUP from kontrahenci"), QStringList{"Budex Sp. z o.o.|525-000-00-00"});
    QCOMPARE(f.area().DBGrid3->model()->index(0, 4).data().toString(), QStringLiteral("525-000-00-00"));
    // Editing and Anuluj return the stored values.
    f.withDialog(f.area().AdvGlowButton12, [&] {
        QTest::keyClicks(f.input("NAZWA"), " zmiana");
        f.dkontr->cancelButton()->click();
    });
    // Read from the dataset's current record and not from the file, since that is where text from
    // a cancelled edit would linger.
    QCOMPARE(f.fdb->adkontr.fieldValue("NAZWA").toString(), QStringLiteral("Budex Sp. z o.o."));
}

void TestContractors::deletions_data()
{
    QTest::addColumn<bool>("key");
    QTest::newRow("Usuń kontrahenta") << false;
    QTest::newRow("Ctrl+Delete") << true;
}

void TestContractors::deletions()
{
    QFETCH(bool, key);
    RecordingMessages messages;
    // No row is clicked before the deletion, so it falls on the record that is current after the
    // start. That is the first one, 'A', and 'B' must remain.
    Contractors f("INSERT INTO kontrahenci (NAZWA) VALUES ('A'), ('B')");
    if (key)
        QTest::keyClick(f.area().DBGrid3, Qt::Key_Delete, Qt::ControlModifier);
    else
        f.area().AdvGlowButton11->click();
    QCOMPARE(f.rows("select NAZWA from kontrahenci"), QStringList{"B"});
    // An ordinary deletion shows no message, and with nothing pending it has been written at once
    // and does not wait for a later save.
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(f.fdb->adkontr.pendingCount(), 0);
}

void TestContractors::refusedDeletion_data()
{
    QTest::addColumn<bool>("key");
    QTest::newRow("Usuń kontrahenta") << false;
    QTest::newRow("Ctrl+Delete") << true;
}

// The file refuses to delete the middle contractor: the row comes back in the grid where it was, the user reads
// why, and the next contractor added through the dialog is stored with nothing of that refusal reported again.
void TestContractors::refusedDeletion()
{
    QFETCH(bool, key);
    RecordingMessages messages;
    // Both triggers refuse 'Beta' with the same words, so one expected message serves files and
    // server. The server's function returns old for the others: a BEFORE DELETE trigger that
    // returned null would skip the deletion without an error, and the deletion of Gamma at the end
    // would fail.
    Contractors f("INSERT INTO kontrahenci (NAZWA, MIASTO, NUP) VALUES ('Alfa', 'Kraków', '111'), "
                  "('Beta', 'Gdańsk', '222'), ('Gamma', 'Łódź', '333'), ('Delta', 'Opole', '444');"
                  "CREATE TRIGGER ma_dokumenty BEFORE DELETE ON kontrahenci WHEN old.NAZWA = 'Beta' "
                  "BEGIN SELECT RAISE(ABORT, 'kontrahent ma wystawione dokumenty'); END",
                  {"CREATE FUNCTION ma_dokumenty() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF old.\"NAZWA\" = "
                   "'Beta' THEN RAISE EXCEPTION 'kontrahent ma wystawione dokumenty'; END IF; RETURN old; END $$",
                   "CREATE TRIGGER ma_dokumenty BEFORE DELETE ON kontrahenci FOR EACH ROW EXECUTE FUNCTION "
                   "ma_dokumenty()"});
    f.gl->showWorkArea(2);
    f.gl->resize(1200, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    DBGrid* grid = f.area().DBGrid3;
    // The columns stand in the grid's order, so a stored row and a grid row can be compared as
    // whole strings.
    const QString columns = "NAZWA, ULICA, KOD, MIASTO, NUP, REGON, TELEFON, FAX, BANK, NRRACH";
    const QStringList before = gridRows(grid);
    QCOMPARE(before, f.rows("select " + columns + " from kontrahenci order by rowid"));

    clickRow(grid, rowOf(grid, "Beta"));
    if (key)
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    else
        f.area().AdvGlowButton11->click();
    // One message of the error kind, with the count of unsaved changes and the database's own
    // reason in it.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Error);
    QCOMPARE(messages.last(), QStringLiteral("Nie zapisano zmian (1): kontrahent ma wystawione dokumenty"));
    QCOMPARE(gridRows(grid), before);
    QCOMPARE(f.rows("select " + columns + " from kontrahenci order by rowid"), before);
    // Rows count from 0, so Beta, second of four, is row 1. Grid and dataset must both point at it
    // again after its row has come back.
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(f.fdb->adkontr.currentRow(), 1);
    // The refused deletion must not stay among the pending changes; the next save would send it
    // again and repeat the refusal.
    QCOMPARE(f.fdb->adkontr.pendingCount(), 0);

    // Cleared so that the checks below see nothing but messages from the addition.
    messages.clear();
    // Noted inside the dialog and checked outside it. If Ok did not close the dialog, Anuluj does,
    // so the work still ends and the test can report the failure.
    bool stayedOpen = false;
    f.withDialog(f.area().AdvGlowButton10, [&] {
        // Focus arrives through the event loop after the dialog is shown, so the check is retried
        // until the first input has it.
        QTRY_COMPARE(QApplication::focusWidget(), f.input("NAZWA"));
        typeText(QApplication::focusWidget(), "Epsilon");
        typeText(f.input("MIASTO"), "Radom");
        f.dkontr->okButton()->click();
        stayedOpen = f.dkontr->isVisible();
        if (stayedOpen)
            f.dkontr->cancelButton()->click();
    });
    QVERIFY(!stayedOpen);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
    QCOMPARE(f.rows("select NAZWA, MIASTO from kontrahenci order by rowid"),
             QStringList({"Alfa|Kraków", "Beta|Gdańsk", "Gamma|Łódź", "Delta|Opole", "Epsilon|Radom"}));
    // Both sides are sorted because the place of the new row in the grid is not what is tested
    // here.
    QCOMPARE(sorted(gridRows(grid)), sorted(f.rows("select " + columns + " from kontrahenci")));
    QCOMPARE(f.fdb->adkontr.pendingCount(), 0);

    // Another contractor is deleted as usual, and only that is written.
    clickRow(grid, rowOf(grid, "Gamma"));
    // Gamma passes the trigger, which stops Beta alone. A refusal still kept from before would
    // show up here as a message.
    f.area().AdvGlowButton11->click();
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(f.rows("select NAZWA from kontrahenci order by rowid"), QStringList({"Alfa", "Beta", "Delta", "Epsilon"}));
    QCOMPARE(sorted(gridRows(grid)), sorted(f.rows("select " + columns + " from kontrahenci")));
}

// The page chosen in the dialog outlives it: left on page 1 for one contractor and closed with
// Escape, it opens on "Notatki" again for another.
void TestContractors::dialogKeepsItsPage()
{
    Contractors f("INSERT INTO kontrahenci (NAZWA) VALUES ('A'), ('B')");
    f.withDialog(f.area().AdvGlowButton12, [&] {
        f.dkontr->PageControl1->setCurrentIndex(1);
        QTest::keyClick(f.dkontr.get(), Qt::Key_Escape); // "Anuluj"
    });
    QVERIFY(!f.dkontr->isVisible());
    // Moves to 'B', so the second visit opens a different record from the first.
    f.fdb->adkontr.last();
    f.withDialog(f.area().AdvGlowButton12, [&] {
        QCOMPARE(f.dkontr->PageControl1->tabText(f.dkontr->PageControl1->currentIndex()), QStringLiteral("Notatki"));
        f.dkontr->cancelButton()->click();
    });
}

// The register with rows in it: add, add and "Anuluj", typing into the middle contractor, deleting the
// middle one; the grid and the file agree all along.
void TestContractors::usedWithRows()
{
    Contractors f("INSERT INTO kontrahenci (NAZWA, MIASTO, NUP) VALUES ('Alfa', 'Kraków', '111'), "
                  "('Beta', 'Gdańsk', '222'), ('Gamma', 'Łódź', '333')");
    f.gl->showWorkArea(2);
    f.gl->resize(1200, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    DBGrid* grid = f.area().DBGrid3;
    // Compares grid and file as sorted lists, then the row count, then the current row of grid and
    // dataset. A failed QCOMPARE in a lambda leaves the lambda, not the test, unless Qt Test is
    // set to throw.
    auto agree = [&](int count) {
        const QStringList shown = gridRows(grid);
        QCOMPARE(sorted(shown), sorted(f.rows("select NAZWA, ULICA, KOD, MIASTO, NUP, REGON, TELEFON, FAX, BANK, "
                                              "NRRACH from kontrahenci")));
        QCOMPARE(shown.size(), count);
        QCOMPARE(grid->currentIndex().row(), f.fdb->adkontr.currentRow());
    };
    agree(3);

    // The addition starts from the middle row, so a new record that took over or displaced the
    // current one would be noticed.
    clickRow(grid, 1);
    f.withDialog(f.area().AdvGlowButton10, [&] {
        QTRY_COMPARE(QApplication::focusWidget(), f.input("NAZWA")); // typing goes into the first input
        typeText(QApplication::focusWidget(), "Delta Sp. z o.o.");
        typeText(f.input("NUP"), "444");
        f.dkontr->okButton()->click();
    });
    agree(4);
    // After Ok the new contractor is the current one, wherever the grid has put it.
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 0).data().toString(), QStringLiteral("Delta Sp. z o.o."));

    // An addition given up with Anuluj leaves the four rows as they were, although a name had been
    // typed.
    clickRow(grid, 2);
    f.withDialog(f.area().AdvGlowButton10, [&] {
        typeText(f.input("NAZWA"), "Porzucony");
        f.dkontr->cancelButton()->click();
    });
    agree(4);

    clickRow(grid, rowOf(grid, "Beta"));
    f.withDialog(f.area().AdvGlowButton12, [&] {
        retype(f.input("MIASTO"), "Gdynia");
        f.dkontr->okButton()->click();
    });
    QCOMPARE(f.rows("select MIASTO from kontrahenci where NAZWA = 'Beta'"), QStringList{"Gdynia"});
    agree(4);

    clickRow(grid, rowOf(grid, "Beta"));
    f.area().AdvGlowButton11->click();
    // Ordered by rowid, so the contractor added through the dialog comes last, after the two that
    // remain of the seed.
    QCOMPARE(f.rows("select NAZWA from kontrahenci order by rowid"),
             QStringList({"Alfa", "Gamma", "Delta Sp. z o.o."}));
    agree(3);
}

namespace
{
// Long names and account numbers stand beside short rows, and the cities are out of alphabetical
// order: Warszawa, Lublin, Kraków, Łódź. The text holds Polish letters and quotation marks, so it
// has to be read with fromUtf8().
const char* const firms =
    "INSERT INTO kontrahenci (NAZWA, MIASTO, NUP, REGON, TELEFON, NRRACH) VALUES "
    "('Biuro Rachunkowe „Bilans” Sp. z o.o.', 'Warszawa', '649-565-45-43', '169880004', '22 628 14 07', "
    "'21 1240 1037 9152 5168 2685 6560'), "
    "('Drukarnia Offsetowa „Czcionka” Sp. z o.o.', 'Lublin', 'PL 529-103-84-63', '12345678512347', '81 532 40 00', "
    "'PL89 1020 5558 1111 1628 4739 0021'), "
    "('Alfa', 'Kraków', '111', '', '', ''), ('Żuraw', 'Łódź', '222', '', '', '')";
}

// NIP, REGON, the telephone and the account number show whole beside names that share the rest, on a wide screen
// and a narrow one, also after a longer value was typed in.
void TestContractors::identifiersAreNeverCut()
{
    Contractors f(QString::fromUtf8(firms));
    DBGrid* grid = f.shownRegister();
    QCOMPARE(cutCells(grid), QStringList());
    int total = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        total += grid->columnWidth(c);
    // The widths must add up to the viewport exactly: less would leave an empty strip at the
    // right, more would make the grid scroll.
    QCOMPARE(total, grid->viewport()->width()); // no half-empty screen

    clickRow(grid, rowOf(grid, "Alfa"));
    f.withDialog(f.area().AdvGlowButton12, [&] {
        // Values longer than those in the seed, so widths worked out once at the start would now
        // cut them.
        retype(f.input("NRRACH"), "PL61 1090 1014 0000 0712 1981 2874 0000");
        retype(f.input("NUP"), "PL 999-999-99-99 (oddział)");
        f.dkontr->okButton()->click();
    });
    QCOMPARE(f.rows("select NRRACH from kontrahenci where NAZWA = 'Alfa'"),
             QStringList{"PL61 1090 1014 0000 0712 1981 2874 0000"});
    QCOMPARE(cutCells(grid), QStringList());

    f.gl->resize(f.gl->minimumSizeHint().width(), 600); // the names give way, then the grid scrolls
    // The resize reaches the grid through the event loop. Waiting until the viewport is under 900
    // pixels keeps the next check from looking at the wide layout.
    QTRY_VERIFY(grid->viewport()->width() < 900);
    QCOMPARE(cutCells(grid), QStringList());
}

// A reason appearing under a mistyped NIP, and going when it is corrected, moves no input of the dialog.
void TestContractors::reasonKeepsTheInputsInPlace()
{
    Contractors f(QString::fromUtf8(firms));
    f.dkontr->setIdentifierChecks(true);
    // Lists inputs as "column x,y" in the dialog's own coordinates, so a failed comparison names
    // the input that moved.
    const auto places = [&] {
        QStringList at;
        for (const char* column : {"NAZWA", "KOD", "MIASTO", "NUP", "REGON", "BANK", "NRRACH", "TELEFON", "FAX"})
            at << QStringLiteral("%1 %2,%3")
                      .arg(column)
                      .arg(f.input(column)->mapTo(f.dkontr.get(), QPoint()).x())
                      .arg(f.input(column)->mapTo(f.dkontr.get(), QPoint()).y());
        return at;
    };
    auto* reason = f.dkontr->findChild<QLabel*>("NUPReason");
    // Declared outside the work and checked after it: if the dialog had not opened, the checks
    // inside would have been skipped and the test would pass for nothing.
    QStringList before;
    clickRow(f.area().DBGrid3, 0);
    f.withDialog(f.area().AdvGlowButton12, [&] {
        before = places();
        QVERIFY(!reason->isVisible());
        // The NIP's last digit is a weighted sum modulo 11, with weights 6, 5, 7, 2, 3, 4, 5, 6,
        // 7. For 649-565-45 and the next digit 4 the sum is 245, which leaves 3, so 43 at the end
        // is right and 44 is not.
        retype(f.input("NUP"), "649-565-45-44"); // a check digit mistyped
        QVERIFY(reason->isVisible());
        QCOMPARE(places(), before);
        retype(f.input("NUP"), "649-565-45-43");
        QVERIFY(!reason->isVisible());
        QCOMPARE(places(), before);
        f.dkontr->cancelButton()->click();
    });
    QVERIFY(!before.isEmpty());
}

// Sorted by a click on "MIASTO": Polish order, the current contractor stays current through an edit, an addition,
// and, on a server, another desk's addition and deletion; nothing stored changes order.
void TestContractors::sortedRegisterKeepsItsOrder()
{
    Contractors f(QString::fromUtf8(firms));
    DBGrid* grid = f.shownRegister();
    const int city = 3;
    QHeaderView* header = grid->horizontalHeader();
    // The click lands in the middle of the header section, away from the edges where a drag would
    // resize it. A section starting at 300 and 120 wide is clicked at x = 360.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(city) + header->sectionSize(city) / 2, 5));
    const auto cities = [&] {
        QStringList shown;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            shown << grid->model()->index(r, city).data().toString();
        return shown;
    };
    const auto current = [&] { return grid->model()->index(grid->currentIndex().row(), 0).data().toString(); };
    // Ł sorts between L and M in Polish. Compared by character codes, Łódź would come after
    // Warszawa.
    QCOMPARE(cities(), QStringList({"Kraków", "Lublin", "Łódź", "Warszawa"}));

    clickRow(grid, rowOf(grid, "Alfa"));
    f.withDialog(f.area().AdvGlowButton12, [&] {
        retype(f.input("MIASTO"), "Zakopane");
        f.dkontr->okButton()->click();
    });
    // Alfa goes from the first place to the last when its city becomes Zakopane. Both the grid's
    // current row and the dataset's record must go along with it.
    QCOMPARE(cities(), QStringList({"Lublin", "Łódź", "Warszawa", "Zakopane"}));
    QCOMPARE(current(), QStringLiteral("Alfa"));
    QCOMPARE(f.fdb->adkontr.fieldValue("NAZWA").toString(), QStringLiteral("Alfa"));

    f.withDialog(f.area().AdvGlowButton10, [&] {
        typeText(f.input("NAZWA"), "Beta");
        typeText(f.input("MIASTO"), "Gdańsk");
        f.dkontr->okButton()->click();
    });
    QCOMPARE(cities(), QStringList({"Gdańsk", "Lublin", "Łódź", "Warszawa", "Zakopane"}));
    QCOMPARE(current(), QStringLiteral("Beta"));

    if (f.onServer()) {
        // Another desk adds a contractor in Łomża and deletes the one in Lublin.
        f.otherDesk(QStringLiteral("INSERT INTO kontrahenci (\"NAZWA\", \"MIASTO\") VALUES ('Omega', 'Łomża'); "
                                   "DELETE FROM kontrahenci WHERE \"MIASTO\" = 'Lublin'"));
        // In Polish o comes before ó, so Łomża stands ahead of Łódź. The change comes from outside
        // and takes time to arrive, hence the retries.
        QTRY_COMPARE(cities(), QStringList({"Gdańsk", "Łomża", "Łódź", "Warszawa", "Zakopane"}));
        QCOMPARE(current(), QStringLiteral("Beta"));
        QCOMPARE(f.fdb->adkontr.fieldValue("NAZWA").toString(), QStringLiteral("Beta"));
    }
    // The register keeps the order it was written in.
    QStringList names = f.rows("select NAZWA from kontrahenci order by NAZWA");
    QStringList shown;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        shown << grid->model()->index(r, 0).data().toString();
    // The grid is in order of city, so its names are sorted here before they are compared with the
    // query's.
    shown.sort();
    QCOMPARE(shown, names);
}

// The two rows differ on a server alone; on files the other desk does nothing, and both run the
// same steps.
void TestContractors::sortedAndSearchedWhileAnotherDeskWorks_data()
{
    QTest::addColumn<bool>("afterTyping"); // the other desk works before the user types, or after
    QTest::newRow("before typing") << false;
    QTest::newRow("after typing") << true;
}

// Sorted by city and searched for "o", a contractor is edited while another desk adds one that the search finds and
// deletes one shown: after Ok the grid shows, in Polish order, what the register holds and the search finds, with
// the edited contractor current.
void TestContractors::sortedAndSearchedWhileAnotherDeskWorks()
{
    QFETCH(bool, afterTyping);
    Contractors f(QString::fromUtf8(firms));
    f.gl->setFeatures({true, true});
    DBGrid* grid = f.shownRegister();
    grid->sortRowsBy(3, Qt::AscendingOrder);
    grid->setTextFilter(QStringLiteral("o"));
    const auto shown = [&] {
        QStringList cells;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            cells << grid->model()->index(r, 0).data().toString() + '/' + grid->model()->index(r, 3).data().toString();
        return cells;
    };
    // The search ignores accents: Alfa is found by the ó in Kraków and Żuraw by the ó in Łódź.
    QCOMPARE(shown(), QStringList({"Alfa/Kraków", "Drukarnia Offsetowa „Czcionka” Sp. z o.o./Lublin", "Żuraw/Łódź",
                                   "Biuro Rachunkowe „Bilans” Sp. z o.o./Warszawa"}));
    // Omega in Opole matches the search and must appear; the firm in Lublin was on view and must
    // go. On files this does nothing.
    const auto otherDesk = [&] {
        if (f.onServer())
            f.otherDesk(QStringLiteral("INSERT INTO kontrahenci (\"NAZWA\", \"MIASTO\") VALUES ('Omega', 'Opole'); "
                                       "DELETE FROM kontrahenci WHERE \"MIASTO\" = 'Lublin'"));
    };
    clickRow(grid, rowOf(grid, "Alfa"));
    f.withDialog(f.area().AdvGlowButton12, [&] {
        if (!afterTyping)
            otherDesk();
        // The new city also holds an "o", so Alfa stays among the rows found and can remain
        // current.
        retype(f.input("MIASTO"), "Zielona Góra");
        if (afterTyping)
            otherDesk();
        f.dkontr->okButton()->click();
    });
    QCOMPARE(f.rows("select MIASTO from kontrahenci where NAZWA = 'Alfa'"), QStringList{"Zielona Góra"});
    // The Lublin firm stays on files and is gone on a server, where Omega comes in between Łódź
    // and Warszawa. Alfa is last in both.
    const QStringList expected =
        f.onServer() ? QStringList({"Żuraw/Łódź", "Omega/Opole", "Biuro Rachunkowe „Bilans” Sp. z o.o./Warszawa",
                                    "Alfa/Zielona Góra"})
                     : QStringList({"Drukarnia Offsetowa „Czcionka” Sp. z o.o./Lublin", "Żuraw/Łódź",
                                    "Biuro Rachunkowe „Bilans” Sp. z o.o./Warszawa", "Alfa/Zielona Góra"});
    QTRY_COMPARE(shown(), expected);
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 0).data().toString(), QStringLiteral("Alfa"));
    QCOMPARE(f.fdb->adkontr.fieldValue("NAZWA").toString(), QStringLiteral("Alfa"));
    // What the grid shows is what the register holds and the search finds: the stored rows holding an "o" once
    // their letters lose their marks (decomposed here by Unicode's own tables, ł by hand).
    QStringList held;
    for (const QString& row : f.rows("select NAZWA || '/' || MIASTO from kontrahenci")) {
        // Form D splits ó into a plain o and a separate accent, so contains('o') finds it in
        // "Łódź". Lower case lets the capital in "Omega" count as well.
        QString plain = row.normalized(QString::NormalizationForm_D).toLower();
        plain.replace(QChar(0x0142), QLatin1Char('l'));
        if (plain.contains(QLatin1Char('o')))
            held << row;
    }
    QStringList seen = shown();
    held.sort();
    seen.sort();
    // The expected rows are worked out without the grid's own search, so a fault in that search
    // cannot hide itself by being on both sides.
    QCOMPARE(seen, held);
}

// Widgets need a QApplication, which this main creates. The .moc include follows because a
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestContractors)
#include "tst_contractors.moc"
