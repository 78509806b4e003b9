// The dataset as the grids and the apply report show it.
#include "applyreport.h"
#include "connection.h"
#include "dataset.h"
#include "datasetfixture.h"
#include "datasetmodel.h"
#include "dberror.h"
#include "dbgrid.h"
#include "ffdb.h"
#include "filerows.h"
#include "gridcut.h"
#include "gridfilter.h"
#include "polishsortkeys.h"
#include "recordingmessages.h"
#include "usersettings.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <numeric>

class TestDatasetViews : public QObject, private DatasetFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void applyReportedShowsTheEngineText();
    void modelFollowsTheDataset();
    void gridAndFileAgree_data();
    void gridAndFileAgree();
    void cancelUpdatesDropsRefusedRows();
    void refusedDeleteComesBack_data();
    void refusedDeleteComesBack();
    void titleClicksSort_data();
    void titleClicksSort();
    void sortedGridKeepsItsOrder();
    void searchFindsEveryKindOfLetter_data();
    void searchFindsEveryKindOfLetter();
    void aLargeRegisterIsSoughtAsASmallOne_data();
    void aLargeRegisterIsSoughtAsASmallOne();
    void searchLineShowsTheRowsHoldingTheText_data();
    void searchLineShowsTheRowsHoldingTheText();
    void searchedGridFollowsChanges();
    void polishKeysOrderAsTheCollator();
    void columnsShareTheWidth_data();
    void columnsShareTheWidth();
    void arrangementIsRememberedPerGrid();
};

void TestDatasetViews::init()
{
    openFile();
}

void TestDatasetViews::cleanup()
{
    UserSettings::use({}); // a case that kept settings and failed half-way leaves none to the next
    closeFile();
}

namespace
{

// Names as the grid shows them, read through its model.
QStringList gridNames(const DBGrid& grid)
{
    QStringList names;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        names << grid.model()->index(r, 0).data().toString();
    return names;
}

// A click on a column's title, as a user sorts.
void clickTitle(DBGrid& grid, int column)
{
    QHeaderView* header = grid.horizontalHeader();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}

void clickRow(DBGrid& grid, int row)
{
    const QRect cell = grid.visualRect(grid.model()->index(row, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

void TestDatasetViews::applyReportedShowsTheEngineText()
{
    RecordingMessages messages;
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    d.insert();
    d.setFieldValue("id", 2);
    QCOMPARE(applyReported(d, nullptr), 1);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Error);
    QVERIFY(messages.last().contains(QStringLiteral("UNIQUE constraint failed: t.id")));

    d.cancel(); // nothing to cancel: the row was posted; remove it instead
    d.remove();
    messages.clear();
    QCOMPARE(applyReported(d, nullptr), 0);
    QVERIFY(messages.shown.isEmpty());
}

void TestDatasetViews::modelFollowsTheDataset()
{
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    DatasetModel model(d, {{"name", "NAZWISKO", 100}, {"born", "", 0}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    d.open();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("NAZWISKO"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("born"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("01.05.1990"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("▶"));

    d.insert();
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("*"));
    d.setFieldValue("name", QStringLiteral("Nowa"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Nowa"));
    d.cancel();
    QCOMPARE(model.rowCount(), 3);
    d.setFilter(QStringLiteral("id>1"));
    d.setFiltered(true);
    QCOMPARE(model.rowCount(), 2);
    d.remove();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Piotr"));
    d.close();
    QCOMPARE(model.rowCount(), 0);
}

void TestDatasetViews::gridAndFileAgree_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("at");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("current");

    const QStringList all{"A", "B", "C", "D", "E"};
    QTest::newRow("delete first") << "delete" << 0 << QStringList{"B", "C", "D", "E"} << "B";
    QTest::newRow("delete middle") << "delete" << 2 << QStringList{"A", "B", "D", "E"} << "D";
    QTest::newRow("delete last") << "delete" << 4 << QStringList{"A", "B", "C", "D"} << "D";
    QTest::newRow("cancel new first") << "cancel new" << 0 << all << "A";
    QTest::newRow("cancel new middle") << "cancel new" << 2 << all << "C";
    QTest::newRow("cancel new last") << "cancel new" << 4 << all << "E";
    QTest::newRow("post empty new") << "post empty new" << 2 << all << "C";
    QTest::newRow("post new middle") << "post new" << 2 << QStringList{"A", "B", "F", "C", "D", "E"} << "F";
    QTest::newRow("cancel edit middle") << "cancel edit" << 2 << all << "C";
    QTest::newRow("edit leaves the filter") << "edit out" << 2 << QStringList{"A", "B", "D", "E"} << "D";
    QTest::newRow("edit leaves the filter, last") << "edit out" << 4 << QStringList{"A", "B", "C", "D"} << "D";
}

// A grid over a dataset of several rows: after each operation and its apply, the rows the grid shows, the
// current row of both, and the rows the file holds agree; a second delete then finds no ghost row.
void TestDatasetViews::gridAndFileAgree()
{
    QFETCH(QString, operation);
    QFETCH(int, at);
    QFETCH(QStringList, shown);
    QFETCH(QString, current);

    m_connection->exec(QStringLiteral("CREATE TABLE p (id INTEGER UNIQUE, name TEXT);"
                                      "INSERT INTO p VALUES (1,'A'),(2,'B'),(3,'C'),(4,'D'),(5,'E');"));
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from p"), true);
    d.open();
    d.refilter(QStringLiteral("name <> 'Z'"));
    DataSource source(d);
    DBGrid grid(QStringLiteral("grid"));
    grid.bind(source, {{"name", "NAZWA", 100}});
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.resize(300, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    clickRow(grid, at);
    QCOMPARE(d.currentRow(), at);
    if (operation == "delete") {
        removeApplied(d, nullptr);
    } else if (operation == "cancel new") {
        d.insert();
        d.setFieldValue("id", 6);
        d.setFieldValue("name", QStringLiteral("F"));
        d.cancel();
    } else if (operation == "post empty new") {
        d.insert();
        d.post();
    } else if (operation == "post new") {
        d.insert();
        d.setFieldValue("id", 6);
        d.setFieldValue("name", QStringLiteral("F"));
        QCOMPARE(d.applyUpdates(), 0);
    } else if (operation == "cancel edit") {
        d.edit();
        d.setFieldValue("name", QStringLiteral("Z"));
        d.cancel();
    } else if (operation == "edit out") {
        d.edit();
        d.setFieldValue("name", QStringLiteral("Z"));
        QCOMPARE(d.applyUpdates(), 0);
    }
    QCOMPARE(d.applyUpdates(), 0);

    auto agree = [&](const QStringList& expected, const QString& currentName) {
        QCOMPARE(gridNames(grid), expected);
        QCOMPARE(grid.currentIndex().row(), d.currentRow());
        QCOMPARE(d.fieldValue("name").toString(), currentName);
        QCOMPARE(grid.model()->index(d.currentRow(), 0).data().toString(), currentName);
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(fileRows(*m_connection, "select name from p where name <> 'Z' order by name"), sorted);
        const QStringList ids = fileRows(*m_connection, "select id from p");
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    };
    agree(shown, current);
    if (QTest::currentTestFailed())
        return;

    // The row the grid shows as current is the one a second delete removes.
    clickRow(grid, 1);
    removeApplied(d, nullptr);
    QStringList rest = shown;
    rest.removeAt(1);
    agree(rest, rest.at(1));
}

void TestDatasetViews::cancelUpdatesDropsRefusedRows()
{
    RecordingMessages messages;
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    d.setCurrentRow(1);
    d.insert();
    d.setFieldValue("id", 1); // taken: the file refuses it
    QCOMPARE(applyReported(d, nullptr), 1);
    QCOMPARE(d.recordCount(), 4);
    d.cancelUpdates();
    QCOMPARE(d.pendingCount(), 0);
    QCOMPARE(d.recordCount(), 3);
    QCOMPARE(d.currentRow(), 1);
    QCOMPARE(fileRows(*m_connection, "select id from t"), QStringList({"1", "2", "3"}));
}

void TestDatasetViews::refusedDeleteComesBack_data()
{
    QTest::addColumn<QString>("refusal");     // how the file refuses: a trigger on the rows named, or read-only
    QTest::addColumn<QStringList>("deleted"); // removed in this order, then applied once
    QTest::addColumn<bool>("editedFirst");    // the last one is edited (pending) before its delete
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("refused");

    const QStringList all{"A", "B", "C", "D", "E"};
    QTest::newRow("middle row, trigger") << "C" << QStringList{"C"} << false << all << "C" << 1;
    QTest::newRow("middle row, read-only") << "read-only" << QStringList{"C"} << false << all << "C" << 1;
    QTest::newRow("last row") << "E" << QStringList{"E"} << false << all << "E" << 1;
    QTest::newRow("edited, then deleted: as the file holds it") << "C" << QStringList{"C"} << true << all << "C" << 1;
    QTest::newRow("two deleted, the first refused")
        << "B" << QStringList{"B", "C"} << false << QStringList{"A", "B", "D", "E"} << "B" << 1;
    QTest::newRow("two deleted, the second refused")
        << "C" << QStringList{"B", "C"} << false << QStringList{"A", "C", "D", "E"} << "C" << 1;
    QTest::newRow("neighbours both refused") << "B,C" << QStringList{"C", "B"} << false << all << "B" << 2;
    QTest::newRow("neighbours both refused, read-only")
        << "read-only" << QStringList{"B", "C", "D"} << false << all << "D" << 3;
}

// A delete the file refuses puts the row back where it was, with the file's values, and is no longer pending:
// the next apply stores a new record and reports nothing of the old refusal.
void TestDatasetViews::refusedDeleteComesBack()
{
    QFETCH(QString, refusal);
    QFETCH(QStringList, deleted);
    QFETCH(bool, editedFirst);
    QFETCH(QStringList, shown);
    QFETCH(QString, current);
    QFETCH(int, refused);

    RecordingMessages messages;
    m_connection->exec(QStringLiteral("CREATE TABLE p (id INTEGER UNIQUE, name TEXT);"
                                      "INSERT INTO p VALUES (1,'A'),(2,'B'),(3,'C'),(4,'D'),(5,'E');"));
    QString engineText;
    if (refusal == "read-only") {
        m_connection->exec(QStringLiteral("PRAGMA query_only = 1"));
        engineText = QStringLiteral("attempt to write a readonly database");
    } else {
        QStringList names = refusal.split(',');
        for (QString& name : names)
            name = QLatin1Char('\'') + name + QLatin1Char('\'');
        m_connection->exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON p WHEN old.name IN (%1) "
                                          "BEGIN SELECT RAISE(ABORT, 'wiersz jest w użyciu'); END")
                               .arg(names.join(',')));
        engineText = QStringLiteral("wiersz jest w użyciu");
    }
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from p"), true);
    d.open();
    d.refilter(QStringLiteral("name <> 'Z'"));
    DataSource source(d);
    DBGrid grid(QStringLiteral("grid"));
    grid.bind(source, {{"name", "NAZWA", 100}});
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.resize(300, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    for (const QString& name : deleted) {
        clickRow(grid, static_cast<int>(gridNames(grid).indexOf(name)));
        QCOMPARE(d.fieldValue("name").toString(), name);
        if (name != deleted.last()) {
            d.remove();
            continue;
        }
        if (editedFirst) {
            d.edit();
            d.setFieldValue("name", QStringLiteral("zmienione"));
            d.post();
            QCOMPARE(gridNames(grid).value(grid.currentIndex().row()), QStringLiteral("zmienione"));
        }
        QCOMPARE(removeApplied(d, nullptr), refused);
    }

    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Error);
    QCOMPARE(messages.last(), QStringLiteral("Nie zapisano zmian (%1): %2").arg(refused).arg(engineText));
    QCOMPARE(d.pendingCount(), 0);
    QCOMPARE(d.pendingErrors(), QStringList(refused, engineText));
    auto agree = [&](const QStringList& expected) {
        QCOMPARE(gridNames(grid), expected);
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(fileRows(*m_connection, "select name from p order by name"), sorted);
        QCOMPARE(grid.currentIndex().row(), d.currentRow());
        QCOMPARE(grid.model()->index(d.currentRow(), 0).data().toString(), d.fieldValue("name").toString());
    };
    agree(shown);
    QCOMPARE(d.fieldValue("name").toString(), current);
    if (QTest::currentTestFailed())
        return;

    // A new record is stored, and only its own outcome is reported.
    if (refusal == "read-only")
        m_connection->exec(QStringLiteral("PRAGMA query_only = 0"));
    messages.clear();
    d.last();
    d.insert();
    d.setFieldValue("id", 6);
    d.setFieldValue("name", QStringLiteral("F"));
    QCOMPARE(applyReported(d, nullptr), 0);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
    QVERIFY(d.pendingErrors().isEmpty());
    QStringList withNew = shown;
    withNew.insert(withNew.size() - 1, QStringLiteral("F")); // in place of the selected last row
    agree(withNew);

    // Once the file allows it, the row that came back is deleted like any other.
    m_connection->exec(QStringLiteral("DROP TRIGGER IF EXISTS keep"));
    clickRow(grid, static_cast<int>(gridNames(grid).indexOf(current)));
    QCOMPARE(removeApplied(d, nullptr), 0);
    QStringList rest = withNew;
    rest.removeOne(current);
    agree(rest);
    QVERIFY(messages.shown.isEmpty());
}

namespace
{

// Names with Polish letters, equal dates, numbers of several widths and empty cells.
const char* const people = "INSERT INTO t VALUES (4, 'Żaneta', '1985-02-03', 9.5), (5, 'Lech', '2001-12-01', 200), "
                           "(6, 'Ćma', '1990-05-01', 10), (7, 'Zenon', NULL, 10000);";

} // namespace

void TestDatasetViews::titleClicksSort_data()
{
    QTest::addColumn<int>("column"); // 0 name, 1 born, 2 salary
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("names in Polish order")
        << 0 << 1 << QStringList{"Anna", "Ćma", "Lech", "Łucja", "Piotr", "Zenon", "Żaneta"};
    QTest::newRow("names the other way round")
        << 0 << 2 << QStringList{"Żaneta", "Zenon", "Piotr", "Łucja", "Lech", "Ćma", "Anna"};
    QTest::newRow("a third click: ascending again")
        << 0 << 3 << QStringList{"Anna", "Ćma", "Lech", "Łucja", "Piotr", "Zenon", "Żaneta"};
    // Equal dates keep the order they have in the register; empty cells go last either way.
    QTest::newRow("dates as dates") << 1 << 1
                                    << QStringList{"Żaneta", "Anna", "Ćma", "Lech", "Łucja", "Piotr", "Zenon"};
    QTest::newRow("dates descending") << 1 << 2
                                      << QStringList{"Lech", "Anna", "Ćma", "Żaneta", "Łucja", "Piotr", "Zenon"};
    QTest::newRow("numbers as numbers") << 2 << 1
                                        << QStringList{"Piotr", "Żaneta", "Ćma", "Lech", "Anna", "Zenon", "Łucja"};
    QTest::newRow("numbers descending") << 2 << 2
                                        << QStringList{"Zenon", "Anna", "Lech", "Ćma", "Żaneta", "Piotr", "Łucja"};
}

void TestDatasetViews::titleClicksSort()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, shown);
    m_connection->exec(QString::fromUtf8(people));
    const QStringList stored = fileRows(*m_connection, "select rowid, * from t order by rowid");
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    DataSource source(d);
    DBGrid grid(QStringLiteral("grid"));
    grid.bind(source, {{"name", "Nazwisko", 100}, {"born", "Urodzony", 90}, {"salary", "Płaca", 80}});
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int i = 0; i < clicks; ++i)
        clickTitle(grid, column);
    QCOMPARE(gridNames(grid), shown);
    QVERIFY(grid.horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), column);
    QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), clicks % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
    // A view only: the register and the dataset keep their order.
    QCOMPARE(d.value(0, d.columnIndex("name")).toString(), QStringLiteral("Anna"));
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(fileRows(*m_connection, "select rowid, * from t order by rowid"), stored);
}

// Sorted by name: a click picks the row the dataset works on; a renamed row moves to its place and stays current;
// a new row takes its place; a row deleted in the middle goes; another reading of the rows keeps the order; the
// file agrees with what the grid shows.
void TestDatasetViews::sortedGridKeepsItsOrder()
{
    m_connection->exec(QString::fromUtf8(people));
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    DataSource source(d);
    DBGrid grid(QStringLiteral("grid"));
    grid.bind(source, {{"name", "Nazwisko", 100}, {"salary", "Płaca", 80}});
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    clickTitle(grid, 0);
    const auto current = [&] { return grid.model()->index(grid.currentIndex().row(), 0).data().toString(); };

    clickRow(grid, 2);
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Lech"));
    QCOMPARE(current(), QStringLiteral("Lech"));
    QCOMPARE(grid.model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("▶"));

    // Renamed: it moves and stays the current row of both.
    d.edit();
    d.setFieldValue("name", QStringLiteral("Ziemowit"));
    d.post();
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(gridNames(grid), QStringList({"Anna", "Ćma", "Łucja", "Piotr", "Zenon", "Ziemowit", "Żaneta"}));
    QCOMPARE(current(), QStringLiteral("Ziemowit"));
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Ziemowit"));

    // Added: in its place, and current.
    d.insert();
    d.setFieldValue("id", 8);
    d.setFieldValue("name", QStringLiteral("Bożena"));
    d.post();
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(gridNames(grid), QStringList({"Anna", "Bożena", "Ćma", "Łucja", "Piotr", "Zenon", "Ziemowit", "Żaneta"}));
    QCOMPARE(current(), QStringLiteral("Bożena"));

    // A row in the middle deleted: the grid and the dataset agree on what is current after it.
    clickRow(grid, 3);
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Łucja"));
    d.remove();
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(gridNames(grid), QStringList({"Anna", "Bożena", "Ćma", "Piotr", "Zenon", "Ziemowit", "Żaneta"}));
    QCOMPARE(current(), d.fieldValue("name").toString());

    // Read again (another desk's change arrives this way): the order stays.
    m_connection->exec(QStringLiteral("UPDATE t SET name = 'Adam' WHERE name = 'Żaneta'"));
    d.refresh();
    QCOMPARE(gridNames(grid), QStringList({"Adam", "Anna", "Bożena", "Ćma", "Piotr", "Zenon", "Ziemowit"}));
    QCOMPARE(current(), d.fieldValue("name").toString());
    QStringList names = gridNames(grid);
    names.sort();
    QCOMPARE(fileRows(*m_connection, "select name from t order by name"), names);

    // The register's own order again.
    grid.sortRowsBy(-1, Qt::AscendingOrder);
    QVERIFY(!grid.horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(gridNames(grid), fileRows(*m_connection, "select name from t order by rowid"));
}

namespace
{

// A register's grid in a work area with the search line above it.
struct SearchedGrid {
    explicit SearchedGrid(Dataset& d) : source(d)
    {
        auto* column = new QVBoxLayout(&area);
        grid = new DBGrid(QStringLiteral("grid"), &area);
        grid->bind(source, {{"name", "Nazwisko", 100}, {"born", "Urodzony", 90}, {"salary", "Płaca", 80}});
        column->addWidget(grid);
        filter = GridFilter::addAbove(grid, QStringLiteral("osoby"));
        area.resize(500, 400);
        area.show();
        if (!QTest::qWaitForWindowExposed(&area))
            qWarning("the area was not shown");
    }
    DataSource source;
    QWidget area;
    DBGrid* grid;
    GridFilter* filter;
};

} // namespace

void TestDatasetViews::searchFindsEveryKindOfLetter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("Polish capitals, typed plain") << "zolw" << QStringList{"ŻÓŁW", "żółw 😀 ŁÓDŹ"};
    QTest::newRow("a letter of three bytes") << "€uro" << QStringList{"€URO"};
    QTest::newRow("beside a letter of four") << "😀 lodz" << QStringList{"żółw 😀 ŁÓDŹ"};
    QTest::newRow("a cell that is not UTF-8, as it shows") << "abc" << QStringList{"\uFFFDabc"};
    QTest::newRow("a number kept in a text column") << "4711" << QStringList{"4711"};
}

// The search folds each cell as the line folds what is typed, whatever its letters, and a cell whose bytes are not
// UTF-8 as the grid shows it.
void TestDatasetViews::searchFindsEveryKindOfLetter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    m_connection->exec(QStringLiteral("CREATE TABLE w (name TEXT);"
                                      "INSERT INTO w VALUES ('ŻÓŁW'), ('żółw 😀 ŁÓDŹ'), ('€URO'), ('Zebra'), (4711), "
                                      "(CAST(X'C3616263' AS TEXT)), (NULL);"));
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from w"), false);
    d.open();
    DatasetModel model(d);
    model.setTextFilter(typed);
    QStringList shown;
    for (int r = 0; r < model.rowCount(); ++r)
        shown << model.index(r, 0).data().toString();
    QCOMPARE(shown, found);
}

void TestDatasetViews::aLargeRegisterIsSoughtAsASmallOne_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::newRow("in the register's order") << false;
    QTest::newRow("sorted by name") << true;
}

// Enough rows for the search to share them among the cores: letter by letter, and back, the rows shown are those
// holding the text, in the order of the grid without it; the file holds as many.
void TestDatasetViews::aLargeRegisterIsSoughtAsASmallOne()
{
    QFETCH(bool, sorted);
    m_connection->exec(QStringLiteral(
        "CREATE TABLE big (name TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
        "INSERT INTO big SELECT CASE WHEN i % 7 = 0 THEN 'Żółw nr ' || i WHEN i % 11 = 0 THEN 'żona ' || i "
        "ELSE 'Wiersz ' || (i * 7919 % 150000) END FROM n;"));
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from big"), false);
    d.open();
    DatasetModel model(d);
    if (sorted)
        model.sortBy(0, Qt::AscendingOrder);
    std::vector<int> whole(static_cast<size_t>(model.rowCount()));
    for (int r = 0; r < model.rowCount(); ++r)
        whole[static_cast<size_t>(r)] = model.datasetRow(r);
    QCOMPARE(whole.size(), size_t(150000));
    const auto inGridOrder = [&](const QString& folded) {
        QStringList names;
        for (const int row : whole)
            if (DatasetModel::fold(d.value(row, 0).toString()).contains(folded))
                names << d.value(row, 0).toString();
        return names;
    };
    for (const QString& typed : {QStringLiteral("ż"), QStringLiteral("żo"), QStringLiteral("żoł"),
                                 QStringLiteral("żołw"), QStringLiteral("żoł"), QStringLiteral("żo")}) {
        model.setTextFilter(typed);
        QStringList shown;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << model.index(r, 0).data().toString();
        const QString folded = DatasetModel::fold(typed);
        QCOMPARE(shown, inGridOrder(folded));
        if (typed == QStringLiteral("żołw"))
            QCOMPARE(fileRows(*m_connection, "select count(*) from big where name like 'Żółw%'"),
                     QStringList{QString::number(shown.size())});
    }
    model.setTextFilter({});
    QCOMPARE(model.rowCount(), 150000);
}

void TestDatasetViews::searchLineShowsTheRowsHoldingTheText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");
    QTest::newRow("without Polish marks") << "zaneta" << QStringList{"Żaneta"} << "znaleziono 1 z 7";
    QTest::newRow("with them, in capitals") << "ŁUC" << QStringList{"Łucja"} << "znaleziono 1 z 7";
    QTest::newRow("in any shown column: a date") << "01.05.1990" << QStringList{"Anna", "Ćma"} << "znaleziono 2 z 7";
    QTest::newRow("a part of a word") << "n" << QStringList{"Anna", "Żaneta", "Zenon"} << "znaleziono 3 z 7";
    QTest::newRow("narrowed letter by letter") << "ze" << QStringList{"Zenon"} << "znaleziono 1 z 7";
    QTest::newRow("nothing holds it") << "xyz" << QStringList{} << "znaleziono 0 z 7";
}

// Typed into the search line: the grid shows the rows holding the text and says how many; the current row is one
// of them; Esc shows every row again.
void TestDatasetViews::searchLineShowsTheRowsHoldingTheText()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);
    m_connection->exec(QString::fromUtf8(people));
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    SearchedGrid w(d);
    QAbstractItemModelTester tester(w.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(w.filter->count()->text(), QStringLiteral("wierszy: 7"));
    clickRow(*w.grid, 4);
    QTest::keyClick(w.grid, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.filter->input()->hasFocus());
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, w.filter->input(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(gridNames(*w.grid), shown);
    QCOMPARE(w.filter->count()->text(), count);
    if (!shown.isEmpty()) {
        QVERIFY(shown.contains(d.fieldValue("name").toString()));
        QCOMPARE(w.grid->model()->index(w.grid->currentIndex().row(), 0).data().toString(),
                 d.fieldValue("name").toString());
    }
    QTest::keyClick(w.filter->input(), Qt::Key_Escape);
    QCOMPARE(w.filter->input()->text(), QString());
    QCOMPARE(gridNames(*w.grid).size(), 7);
    QCOMPARE(w.filter->count()->text(), QStringLiteral("wierszy: 7"));
}

// Searched and sorted: a row changed so that it holds the text appears in its place, one that no longer holds it
// goes, a new one that holds it is shown, a deleted one goes; the file agrees.
void TestDatasetViews::searchedGridFollowsChanges()
{
    m_connection->exec(QString::fromUtf8(people));
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    SearchedGrid w(d);
    QAbstractItemModelTester tester(w.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    clickTitle(*w.grid, 0);
    w.filter->input()->setText(QStringLiteral("an"));
    QCOMPARE(gridNames(*w.grid), QStringList({"Anna", "Żaneta"}));

    clickRow(*w.grid, 1);
    d.edit();
    d.setFieldValue("name", QStringLiteral("Jolanta"));
    d.post();
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(gridNames(*w.grid), QStringList({"Anna", "Jolanta"}));

    // Elsewhere in the program a hidden row becomes current (a deadline opens its record): the search goes, so the
    // row acted on is in sight.
    for (int r = 0; r < d.recordCount(); ++r)
        if (d.value(r, d.columnIndex("name")).toString() == QLatin1String("Lech"))
            d.setCurrentRow(r);
    QCOMPARE(w.filter->input()->text(), QString());
    QCOMPARE(w.filter->count()->text(), QStringLiteral("wierszy: 7"));
    QCOMPARE(w.grid->model()->index(w.grid->currentIndex().row(), 0).data().toString(), QStringLiteral("Lech"));
    d.edit();
    d.setFieldValue("name", QStringLiteral("Lechosław Anders"));
    d.post();
    QCOMPARE(d.applyUpdates(), 0);
    w.filter->input()->setText(QStringLiteral("an"));
    QCOMPARE(gridNames(*w.grid), QStringList({"Anna", "Jolanta", "Lechosław Anders"}));
    QCOMPARE(w.filter->count()->text(), QStringLiteral("znaleziono 3 z 7"));
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Lechosław Anders")); // still current: it is shown

    // Changed so that it no longer holds the text: it is still the row acted on, so the search goes and it stays in
    // sight, current.
    d.edit();
    d.setFieldValue("name", QStringLiteral("Lech"));
    d.post();
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(w.filter->input()->text(), QString());
    QCOMPARE(gridNames(*w.grid).size(), 7);
    QCOMPARE(w.grid->model()->index(w.grid->currentIndex().row(), 0).data().toString(), QStringLiteral("Lech"));
    w.filter->input()->setText(QStringLiteral("an"));
    QCOMPARE(gridNames(*w.grid), QStringList({"Anna", "Jolanta"}));
    clickRow(*w.grid, 0);

    d.insert();
    d.setFieldValue("id", 9);
    d.setFieldValue("name", QStringLiteral("Bogdan"));
    d.post();
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(gridNames(*w.grid), QStringList({"Anna", "Bogdan", "Jolanta"}));
    QCOMPARE(w.filter->count()->text(), QStringLiteral("znaleziono 3 z 8"));

    clickRow(*w.grid, 1);
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Bogdan"));
    d.remove();
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(gridNames(*w.grid), QStringList({"Anna", "Jolanta"}));
    QCOMPARE(w.grid->model()->index(w.grid->currentIndex().row(), 0).data().toString(),
             d.fieldValue("name").toString());
    QCOMPARE(fileRows(*m_connection, "select name from t where name like '%an%' order by name"),
             QStringList({"Anna", "Jolanta"}));
}

namespace
{

// A register's grid: an identifier, a date and two names sharing the rest 3:1.
void bindRegister(DBGrid& grid, DataSource& source)
{
    grid.bind(source, {{"name", "Nazwisko", 300},
                       {"id", "Identyfikator", 60, true},
                       {"born", "Urodzony", 50},
                       {"salary", "Płaca", 100}});
}

int totalWidth(const DBGrid& grid)
{
    int total = 0;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        total += grid.columnWidth(c);
    return total;
}

// Drags the right edge of a column's title by some pixels, as a user widens it.
void dragEdge(DBGrid& grid, int column, int by)
{
    QHeaderView* header = grid.horizontalHeader();
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + by, y), header->viewport()->mapToGlobal(QPointF(edge + by, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + by, y));
}

} // namespace

// The grid's keys order text as Qt's collator does for Polish with case ignored and numbers by value, also when
// made on several cores at once.
void TestDatasetViews::polishKeysOrderAsTheCollator()
{
    QStringList words{"żaba",
                      "Zebra",
                      "zebra",
                      "źrebię",
                      "ćma",
                      "Cma",
                      "czapla",
                      "łoś",
                      "Lis",
                      "lis",
                      "Łódź",
                      "ósemka",
                      "Osa",
                      "Nr 10",
                      "Nr 9",
                      "Nr 9a",
                      "nr 100",
                      "ąb",
                      "ab",
                      "Ab",
                      "ęsi",
                      "es",
                      "ńa",
                      "na",
                      "śnieg",
                      "sny",
                      "szum",
                      "ul. Piękna 12/4",
                      "ul. Piękna 2",
                      "",
                      " ",
                      "Ärger",
                      "„Bilans”",
                      "Bilans",
                      "123",
                      "12",
                      "-",
                      "Żółw",
                      "zolw",
                      "Zażółć gęślą jaźń"};
    for (int copy = 0; copy < 700; ++copy) // enough rows for the keys to be made on several cores
        words << QStringLiteral("Wiersz %1 ż").arg(copy);
    QCollator collator{QLocale(QLocale::Polish)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    for (const bool many : {false, true}) {
        std::vector<QString> texts(words.cbegin(), words.cend());
        if (many)
            while (texts.size() < 25000)
                texts.push_back(QStringLiteral("Rząd %1").arg(texts.size()));
        std::vector<std::string> utf8;
        for (const QString& t : texts)
            utf8.push_back(t.toStdString());
        PolishSortKeys keys;
        keys.assign(utf8.size(), [&utf8](size_t r) { return std::string_view(utf8[r]); });
        std::vector<size_t> ours(texts.size()), qts(texts.size());
        std::iota(ours.begin(), ours.end(), 0);
        std::iota(qts.begin(), qts.end(), 0);
        std::stable_sort(ours.begin(), ours.end(), [&](size_t a, size_t b) { return keys.compare(a, b) < 0; });
        std::stable_sort(qts.begin(), qts.end(),
                         [&](size_t a, size_t b) { return collator.compare(texts[a], texts[b]) < 0; });
        QStringList a, b;
        for (size_t i = 0; i < ours.size(); ++i) {
            a << texts[ours[i]];
            b << texts[qts[i]];
        }
        QCOMPARE(a, b);
        // One key made again after a change compares as it would have been made with the rest.
        keys.set(0, "aaa");
        QVERIFY(keys.compare(0, 1) < 0); // "aaa" before "Zebra"
    }
}

void TestDatasetViews::columnsShareTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("room"); // whether every column can have its share
    QTest::newRow("a wide window") << 1200 << true;
    QTest::newRow("a narrow one") << 520 << true;
    QTest::newRow("narrower than the columns need") << 260 << false;
}

// The identifier and the date show whole at any width, the names share the rest in their proportions (3:1), the
// grid has no empty strip at its right; only where there is no room does it scroll. A longer value, stored and
// read again, widens its column.
void TestDatasetViews::columnsShareTheWidth()
{
    QFETCH(int, width);
    QFETCH(bool, room);
    m_connection->exec(QString::fromUtf8(people));
    m_connection->exec(QStringLiteral("UPDATE t SET id = 123456789012 WHERE name = 'Zenon'"));
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    DataSource source(d);
    DBGrid grid(QStringLiteral("grid"));
    bindRegister(grid, source);
    grid.resize(width, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(cutCells(&grid), QStringList());
    if (room) {
        QCOMPARE(totalWidth(grid), grid.viewport()->width());
        QVERIFY2(qAbs(grid.columnWidth(0) - 3 * grid.columnWidth(3)) <= 3,
                 qPrintable(QStringLiteral("%1 beside %2").arg(grid.columnWidth(0)).arg(grid.columnWidth(3))));
    } else {
        QVERIFY(totalWidth(grid) > grid.viewport()->width());
    }

    d.first();
    d.edit();
    d.setFieldValue("id", 9876543210987654LL);
    d.post();
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(cutCells(&grid), QStringList());
    m_connection->exec(QStringLiteral("UPDATE t SET born = '2001-12-31' WHERE name = 'Piotr'"));
    d.refresh();
    QCOMPARE(cutCells(&grid), QStringList());
    if (room)
        QCOMPARE(totalWidth(grid), grid.viewport()->width());
}

// A dragged width stays when the window changes size, the others sharing what is left; it and the sort come back
// with the next grid of the same name (the program's next start); a double-click on the title's edge gives the
// column back to the grid. Nothing is kept while the program keeps no settings.
void TestDatasetViews::arrangementIsRememberedPerGrid()
{
    m_connection->exec(QString::fromUtf8(people));
    const QString settings = m_dir->filePath("ustawienia.conf");
    UserSettings::use(settings);
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    DataSource source(d);
    int dragged = 0;
    {
        DBGrid grid(QStringLiteral("DBGrid9"));
        bindRegister(grid, source);
        grid.resize(900, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setColumnWidth(0, 40); // a width set in code is not the user's: the grid lays it out again
        QVERIFY(grid.userWidths().isEmpty());
        QCOMPARE(totalWidth(grid), grid.viewport()->width());
        const int before = grid.columnWidth(3);
        dragEdge(grid, 3, 60);
        dragged = grid.columnWidth(3);
        QVERIFY2(dragged > before + 40, qPrintable(QStringLiteral("%1 after %2").arg(dragged).arg(before)));
        QCOMPARE(totalWidth(grid), grid.viewport()->width());
        clickTitle(grid, 0);
        clickTitle(grid, 0); // descending
        grid.resize(700, 300);
        QTRY_COMPARE(totalWidth(grid), grid.viewport()->width());
        QCOMPARE(grid.columnWidth(3), dragged);
    }
    UserSettings::use(settings); // read again from the file, as at the next start
    QCOMPARE(QSettings(settings, QSettings::IniFormat).value("grids/DBGrid9/sort").toString(), QStringLiteral("name"));
    {
        DBGrid grid(QStringLiteral("DBGrid9"));
        bindRegister(grid, source);
        grid.resize(1000, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.columnWidth(3), dragged);
        QCOMPARE(gridNames(grid), QStringList({"Żaneta", "Zenon", "Piotr", "Łucja", "Lech", "Ćma", "Anna"}));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(totalWidth(grid), grid.viewport()->width());
        // Back to its share: 100 of the 400 designed for the two names.
        QHeaderView* header = grid.horizontalHeader();
        const QPoint edge(header->sectionViewportPosition(3) + header->sectionSize(3) - 1, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, edge);
        QVERIFY(grid.userWidths().isEmpty());
        QVERIFY(qAbs(grid.columnWidth(0) - 3 * grid.columnWidth(3)) <= 3);
    }
    UserSettings::use({});
    {
        DBGrid grid(QStringLiteral("DBGrid9")); // no settings kept: the designed arrangement
        bindRegister(grid, source);
        QVERIFY(grid.userWidths().isEmpty());
        QCOMPARE(gridNames(grid).first(), QStringLiteral("Anna"));
    }
}

QTEST_MAIN(TestDatasetViews)
#include "tst_datasetviews.moc"
