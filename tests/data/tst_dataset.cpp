/*
 * Checks Dataset through its public calls, against a small table t that the fixture provides. A
 * dataset goes from Inactive to Browse on open, into inserting or editing for a change, and back
 * through post or cancel. With caching on, posted changes wait in the dataset until applyUpdates,
 * which returns the number refused; without it they reach the file at once. fileRows shows what
 * the database holds, while recordCount, displayText and fieldValue show what the dataset
 * presents, so tests can tell the two apart. Later tests cover filters, folded copies of columns
 * and the recognition of whole-table queries.
 */
#include "connection.h"
#include "dataset.h"
#include "datasetfixture.h"
#include "dberror.h"
#include "ffdb.h"
#include "filerows.h"

#include <QTemporaryDir>
#include <QTest>

class TestDataset : public QObject, private DatasetFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statesAndTransitions();
    void cachedVersusNonCached_data();
    void cachedVersusNonCached();
    void applyKeepsRefusedRowPending();
    void fullDiskRefusesTheWholeApply();
    void typedValues_data();
    void typedValues();
    void filterMovesToFirstMatchAndSurvivesReopen();
    void postedRowOutsideFilterLeavesTheList();
    void engineErrorsCarryTheirText();
    void foldedFilterSeesEveryChange();
    void foldedColumnsSideBySide_data();
    void foldedColumnsSideBySide();
    void substringSearchAgreesWithRowByRow_data();
    void substringSearchAgreesWithRowByRow();
    void writableTableIsTheWholeTableRead_data();
    void writableTableIsTheWholeTableRead();
};

// Qt Test calls this before each test function and each data row, so every run starts from the
// same three rows; typedValues relies on that when it looks for rowid 4.
void TestDataset::init()
{
    openFile();
}

void TestDataset::cleanup()
{
    closeFile();
}

void TestDataset::statesAndTransitions()
{
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    QCOMPARE(d.state(), Dataset::State::Inactive);
    d.open();
    QCOMPARE(d.state(), Dataset::State::Browse);
    QCOMPARE(d.recordCount(), 3);
    QCOMPARE(d.currentRow(), 0);
    QCOMPARE(d.fieldValue("NAME").toString(), QStringLiteral("Anna")); // names are case-insensitive
    QCOMPARE(d.fieldValue("born").toDate(), QDate(1990, 5, 1));

    // A new row into which nothing was typed is dropped by post.
    d.next();
    d.insert();
    QCOMPARE(d.state(), Dataset::State::Insert);
    QCOMPARE(d.currentRow(), 1); // shown in place of the selected row
    QCOMPARE(d.recordCount(), 4);
    d.post();
    QCOMPARE(d.state(), Dataset::State::Browse);
    QCOMPARE(d.recordCount(), 3);
    QCOMPARE(d.pendingCount(), 0);

    // An edit without changes returns to browse with nothing pending.
    d.first();
    d.edit();
    d.setFieldValue("name", QStringLiteral("Anna"));
    d.post();
    QCOMPARE(d.state(), Dataset::State::Browse);
    QCOMPARE(d.pendingCount(), 0);

    // Cancel restores an edited row and removes a new one.
    d.edit();
    d.setFieldValue("name", QStringLiteral("Zmiana"));
    d.cancel();
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Anna"));
    d.insert();
    d.setFieldValue("name", QStringLiteral("Nowy"));
    d.cancel();
    QCOMPARE(d.recordCount(), 3);
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Anna"));

    // Delete of a row inserted and never applied leaves nothing pending.
    d.insert();
    d.setFieldValue("id", 9);
    d.post();
    QCOMPARE(d.pendingCount(), 1);
    // The file never saw this row, so forgetting the insert is enough and no delete is queued.
    d.remove();
    QCOMPARE(d.pendingCount(), 0);
    QCOMPARE(d.recordCount(), 3);

    // Navigation.
    d.last();
    // last() stands on the final row without being at eof; only next() beyond it gets there, so a
    // loop that runs until eof visits Piotr too.
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Piotr"));
    QVERIFY(!d.eof());
    d.next();
    QVERIFY(d.eof());
    d.first();
    QVERIFY(!d.eof());

    // Setting a field outside insert or edit is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, d.setFieldValue("name", QStringLiteral("x")));
    d.close();
    QCOMPARE(d.state(), Dataset::State::Inactive);
    QCOMPARE(d.recordCount(), 0);
}

void TestDataset::cachedVersusNonCached_data()
{
    QTest::addColumn<bool>("cached");
    QTest::newRow("cached") << true;
    QTest::newRow("not cached") << false;
}

// Makes one edit, one delete and one insert. Cached, the file still reads as before and 3 changes
// are pending. Not cached, the file already reads as after, and applyUpdates finds nothing left to
// write. It returns 0 both times, since nothing is refused.
void TestDataset::cachedVersusNonCached()
{
    QFETCH(bool, cached);
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), cached);
    d.open();
    d.edit();
    d.setFieldValue("name", QStringLiteral("Anna Maria"));
    d.post();
    d.last();
    d.remove(); // Piotr
    d.insert();
    d.setFieldValue("id", 4);
    d.setFieldValue("name", QStringLiteral("Zofia"));
    d.post();

    const QString sql = QStringLiteral("select id, name from t order by id");
    const QStringList before{"1|Anna", "2|Łucja", "3|Piotr"};
    const QStringList after{"1|Anna Maria", "2|Łucja", "4|Zofia"};
    QCOMPARE(fileRows(*m_connection, sql), cached ? before : after);
    QCOMPARE(d.pendingCount(), cached ? 3 : 0);
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(fileRows(*m_connection, sql), after);
    QCOMPARE(d.pendingCount(), 0);

    // What was written reads back the same.
    d.close();
    d.open();
    QCOMPARE(d.recordCount(), 3);
}

// applyUpdates goes on past a refused row: 5 and 6 are written, while 1 collides with Anna's id,
// stays pending and keeps the engine's message.
void TestDataset::applyKeepsRefusedRowPending()
{
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    for (int id : {5, 1, 6}) { // 1 breaks the unique constraint
        d.insert();
        d.setFieldValue("id", id);
        d.post();
    }
    QCOMPARE(d.applyUpdates(), 1);
    QCOMPARE(d.pendingCount(), 1);
    QVERIFY2(d.pendingErrors().value(0).contains(QStringLiteral("UNIQUE constraint failed")),
             qPrintable(d.pendingErrors().join(';')));
    QCOMPARE(fileRows(*m_connection, QStringLiteral("select id from t order by id")),
             QStringList({"1", "2", "3", "5", "6"}));

    // Mending the refused row writes it at the next apply, and only it.
    d.first();
    // Two rows now have id 1, Anna's and the refused one; only the refused one has no name. The
    // loop has no eof check, so it relies on that row still being listed.
    while (d.fieldValue("id").toInt() != 1 || d.fieldValue("name").isValid())
        d.next();
    d.edit();
    d.setFieldValue("id", 7);
    d.post();
    // Had 5 and 6 stayed pending, they would be inserted a second time and break the unique
    // constraint, giving 2 instead of 0.
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(d.pendingCount(), 0);
    QCOMPARE(fileRows(*m_connection, QStringLiteral("select id from t order by id")),
             QStringList({"1", "2", "3", "5", "6", "7"}));
}

// A full disk makes the engine drop the whole transaction: nothing of the apply is in the file, so every change of
// it is refused (the delete brings its row back), and none is written behind the dataset's back by the rows after.
void TestDataset::fullDiskRefusesTheWholeApply()
{
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    const auto names = [&d] {
        QStringList list;
        for (int r = 0; r < d.recordCount(); ++r)
            list << d.displayText(r, 1);
        return list;
    };
    d.setCurrentRow(1);
    d.remove(); // Łucja
    d.insert();
    d.setFieldValue("id", 4);
    d.setFieldValue("name", QString(20000, QLatin1Char('x'))); // needs pages the file may not take
    d.post();
    d.insert();
    d.setFieldValue("id", 5);
    d.setFieldValue("name", QStringLiteral("Ewa"));
    d.post();
    // Caps the file at its present number of pages: existing pages can still be rewritten, but
    // none can be added for the 20000 characters.
    m_connection->exec(QStringLiteral("PRAGMA max_page_count = %1")
                           .arg(fileRows(*m_connection, QStringLiteral("PRAGMA page_count")).value(0)));

    QCOMPARE(d.applyUpdates(), 3);
    QCOMPARE(d.pendingErrors(), QStringList(3, QStringLiteral("database or disk is full")));
    QCOMPARE(d.pendingCount(), 2); // the two new rows; the delete was reported and is gone
    QCOMPARE(fileRows(*m_connection, QStringLiteral("select id from t order by id")), QStringList({"1", "2", "3"}));
    // Removing Łucja leaves Piotr at row 1. The long name goes in at row 1, then Ewa at row 1
    // ahead of it. The restored Łucja returns to her place before Piotr and becomes the current
    // row.
    QCOMPARE(names(), QStringList({"Anna", "Ewa", QString(20000, QLatin1Char('x')), "Łucja", "Piotr"}));
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Łucja"));

    // With room again, the next apply writes the new rows once each, and leaves Łucja.
    m_connection->exec(QStringLiteral("PRAGMA max_page_count = 1000000"));
    QCOMPARE(d.applyUpdates(), 0);
    QCOMPARE(d.pendingCount(), 0);
    QCOMPARE(fileRows(*m_connection, QStringLiteral("select id, length(name) from t order by id")),
             QStringList({"1|4", "2|5", "3|5", "4|20000", "5|3"}));
}

// A non-empty error means the value must be refused with a message containing that text. Otherwise
// stored is what must be read back after a round trip through the file, with an invalid QVariant
// standing for NULL.
void TestDataset::typedValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("error");

    QTest::newRow("integer from text") << "id" << QVariant("12") << QVariant(12LL) << "";
    QTest::newRow("integer with blanks") << "id" << QVariant(" 12 ") << QVariant(12LL) << "";
    QTest::newRow("letters in integer") << "id" << QVariant("abc") << QVariant()
                                        << "„abc” nie jest poprawną liczbą całkowitą dla pola id.";
    QTest::newRow("fraction in integer") << "id" << QVariant("1,5") << QVariant() << "liczbą całkowitą";
    // Clearing a number field gives NULL, neither 0 nor an error.
    QTest::newRow("empty integer is null") << "id" << QVariant("") << QVariant() << "";
    QTest::newRow("real with comma") << "salary" << QVariant("3,5") << QVariant(3.5) << "";
    QTest::newRow("real with point") << "salary" << QVariant("1234.25") << QVariant(1234.25) << "";
    QTest::newRow("letters in real") << "salary" << QVariant("dużo") << QVariant()
                                     << "„dużo” nie jest poprawną liczbą dla pola salary.";
    // Dates are checked against the calendar: 29 February exists in 2024, while 30 February 2023
    // is refused below and not carried over into March.
    QTest::newRow("date iso") << "born" << QVariant("2024-02-29") << QVariant(QDate(2024, 2, 29)) << "";
    QTest::newRow("date short format") << "born" << QVariant("15.12.2026") << QVariant(QDate(2026, 12, 15)) << "";
    QTest::newRow("date value") << "born" << QVariant(QDate(2001, 1, 2)) << QVariant(QDate(2001, 1, 2)) << "";
    QTest::newRow("impossible date") << "born" << QVariant("2023-02-30") << QVariant()
                                     << "„2023-02-30” nie jest poprawną datą dla pola born.";
    // The blanks that are ignored around a number are kept in text, and quotes need no escaping by
    // the caller.
    QTest::newRow("text keeps everything") << "name" << QVariant(" Ą'\"; drop ") << QVariant(" Ą'\"; drop ") << "";
}

void TestDataset::typedValues()
{
    QFETCH(QString, field);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);

    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    d.insert();
    // Gives the row some content. An empty integer sets nothing, and a row into which nothing was
    // typed is dropped by post, so last() would find Piotr instead.
    d.setFieldValue("name", QStringLiteral("wiersz"));
    if (!error.isEmpty()) {
        try {
            d.setFieldValue(field, input);
            QFAIL("the value was taken");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(error), qPrintable(e.text()));
        }
        // A refused value neither ends the insert nor touches the field, so the entry can be
        // corrected and the row continued.
        QCOMPARE(d.state(), Dataset::State::Insert);
        QVERIFY(!d.fieldValue(field).isValid());
        return;
    }
    d.setFieldValue(field, input);
    // There is no post() before this: applyUpdates finishes the insert in progress, otherwise the
    // row would be missing after reopening.
    QCOMPARE(d.applyUpdates(), 0);
    d.close();
    d.open();
    // The query has no ORDER BY; SQLite reads this table in rowid order, so the new row comes
    // last.
    d.last();
    QCOMPARE(d.fieldValue(field), stored);
    // Whatever form a date is entered in, the file holds ISO text: 15.12.2026 becomes 2026-12-15.
    if (field == QLatin1String("born") && stored.isValid())
        QCOMPARE(fileRows(*m_connection, QStringLiteral("select born from t where rowid=4")),
                 QStringList{stored.toDate().toString(Qt::ISODate)});
}

void TestDataset::filterMovesToFirstMatchAndSurvivesReopen()
{
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), false);
    d.open();
    d.last();
    d.setFiltered(false);
    d.setFilter(QStringLiteral("LOWER(name) like '%a%'"));
    d.setFiltered(true);
    QCOMPARE(d.recordCount(), 2); // Anna, Łucja
    QCOMPARE(d.currentRow(), 0);
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Anna"));

    // LOWER in a filter folds Polish letters too, so 'ł%' finds Łucja; SQLite's built-in lower()
    // handles only ASCII by default.
    d.setFilter(QStringLiteral("LOWER(name) like 'ł%'"));
    QCOMPARE(d.recordCount(), 1);
    QCOMPARE(d.fieldValue("name").toString(), QStringLiteral("Łucja"));

    d.close();
    d.open();
    QVERIFY(d.isFiltered());
    QCOMPARE(d.recordCount(), 1);

    d.setFiltered(false);
    QCOMPARE(d.recordCount(), 3);

    // A malformed expression is refused and leaves the previous one in force.
    QVERIFY_THROWS_EXCEPTION(DbError, d.setFilter(QStringLiteral("name like")));
    // One row again, because 'ł%' is still in force. setFilter checks the expression at once, even
    // while filtering is off.
    d.setFiltered(true);
    QCOMPARE(d.recordCount(), 1);
}

void TestDataset::postedRowOutsideFilterLeavesTheList()
{
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    d.setFilter(QStringLiteral("id=2"));
    d.setFiltered(true);
    QCOMPARE(d.recordCount(), 1);
    // The new id 3 fails id=2, so the row is hidden on post but stays pending; the next one has id
    // 2 and is shown. Both ids already exist in t, which does no harm because nothing is applied.
    d.insert();
    d.setFieldValue("id", 3);
    d.post();
    QCOMPARE(d.recordCount(), 1);
    QCOMPARE(d.fieldValue("id").toInt(), 2);
    QCOMPARE(d.pendingCount(), 1);
    d.insert();
    d.setFieldValue("id", 2);
    d.post();
    QCOMPARE(d.recordCount(), 2);
}

void TestDataset::engineErrorsCarryTheirText()
{
    Dataset missing(*m_connection, QStringLiteral("m"), QStringLiteral("select * from dokumenty"), false);
    try {
        missing.open();
        QFAIL("opened a missing table");
    } catch (const DbError& e) {
        QCOMPARE(e.text(), QStringLiteral("no such table: dokumenty"));
    }

    // Disconnecting closes the datasets of the connection.
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    m_connection->disconnect();
    QVERIFY(!d.isActive());
    QVERIFY_THROWS_EXCEPTION(DbError, d.open());
}

// Filters over LOWER(column) use a folded copy of the column; every change of the rows is seen by the next one.
void TestDataset::foldedFilterSeesEveryChange()
{
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from t"), true);
    d.open();
    const QString expression = QStringLiteral("LOWER(name) like '%łu%'");
    d.refilter(expression);
    QCOMPARE(d.recordCount(), 1); // Łucja
    d.refilter(QStringLiteral("UPPER(name) like 'P%'"));
    QCOMPARE(d.recordCount(), 1); // Piotr: the upper-case copy is another one

    d.refilter(expression);
    // The current row is Łucja, the only match. Renaming it to Ewa must renew the lower-case copy,
    // or a stale "łucja" would keep the row in the list.
    d.edit();
    d.setFieldValue("name", QStringLiteral("Ewa"));
    d.post(); // leaves the filter
    QCOMPARE(d.recordCount(), 0);
    d.setFiltered(false);
    d.last();
    d.edit();
    d.setFieldValue("name", QStringLiteral("ŁUKASZ"));
    d.post();
    d.insert();
    d.setFieldValue("name", QStringLiteral("Józef Łuk"));
    d.post();
    // The rows are now Anna, Ewa, ŁUKASZ and Józef Łuk. The last two contain "łu" once folded; one
    // was changed and one added while filtering was off.
    d.refilter(expression);
    QCOMPARE(d.recordCount(), 2);
    d.edit();
    d.cancel();
    d.close();
    d.open();
    QCOMPARE(d.recordCount(), 1); // nothing applied: the file still holds Łucja
}

// One filter holds the folded text of a column while it folds another: the first must stay where it is.
void TestDataset::foldedColumnsSideBySide_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("ids");
    // LIKE distinguishes case here and these patterns hold no wildcards, so it selects the same
    // rows as =: those whose text has no case, '12', '-' and ''. Row 7 has a NULL name and appears
    // in none of the lists, not even for <>.
    QTest::newRow("UPPER like LOWER") << "UPPER(name) like LOWER(name)" << QStringList{"2", "4", "6"};
    QTest::newRow("LOWER = UPPER") << "LOWER(name) = UPPER(name)" << QStringList{"2", "4", "6"};
    QTest::newRow("LOWER <> UPPER") << "LOWER(name) <> UPPER(name)" << QStringList{"1", "3", "5"};
    // Matches "ab" with "ab", "12" with "12" and "ż" with "ż". Row 4 drops out because its code is
    // NULL.
    QTest::newRow("two columns") << "LOWER(name) = LOWER(code)" << QStringList{"1", "2", "5"};
}

// Text kept inside a string object moves with that object. If folding the second column relocated
// the first one's string, views into it would point at old memory; long text on the heap could
// hide that.
void TestDataset::foldedColumnsSideBySide()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, ids);
    // Short texts: each folded column is small enough to live inside its own string object.
    m_connection->exec(QStringLiteral("CREATE TABLE s (id INTEGER, name TEXT, code TEXT);"
                                      "INSERT INTO s VALUES (1, 'Ab', 'aB'), (2, '12', '12'), (3, 'ł', 'x'),"
                                      "(4, '-', NULL), (5, 'Ż', 'ż'), (6, '', 'q'), (7, NULL, 'n')"));
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from s"), true);
    d.open();
    d.refilter(expression);
    QStringList shown;
    for (int r = 0; r < d.recordCount(); ++r)
        shown << d.displayText(r, 0);
    QCOMPARE(shown, ids);
}

// A filter that is only LOWER(column) LIKE '%text%' is searched in one pass over the folded column; the same
// filter with "AND 1=1" is evaluated row by row. Both must keep the same rows in the same order.
void TestDataset::substringSearchAgreesWithRowByRow_data()
{
    // Row 1 is removed and row 12, 'Wzory umowy', added before the search, so the counts refer to
    // rows 2 to 12. For '%umowy%' the matches are 5, 7 and 12.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("expected");
    QTest::newRow("in the middle, and not over 'umo' + 'wy/…'") << "%umowy%" << 3;
    QTest::newRow("over a row boundary is no match") << "%umowyx%" << 0;
    // Folded and laid end to end, 'Kadry', the NULL row and 'umo' would read "kadryumo", which
    // also contains "yum". Only row 11 is a true match.
    QTest::newRow("the last row whole") << "%yum%" << 1;
    QTest::newRow("twice in a row counts once") << "%ab%" << 1;
    QTest::newRow("Polish letters") << "%łódź%" << 2;
    QTest::newRow("a number's text") << "%12%" << 1;
    QTest::newRow("one character") << "%y%" << 5;
    QTest::newRow("underscore takes the general way") << "%u_owy%" << 3;
}

void TestDataset::substringSearchAgreesWithRowByRow()
{
    QFETCH(QString, pattern);
    QFETCH(int, expected);
    m_connection->exec(
        QStringLiteral("CREATE TABLE c (id INTEGER, patch TEXT);"
                       "INSERT INTO c VALUES (1, 'Umowy/najmu'), (2, 'Kadry'), (3, NULL), (4, 'umo'), (5, 'wy/UMOWY'), "
                       "(6, 'abXab'), (7, 'ŁÓDŹ/Umowy'), (8, 123), (9, ''), (10, 'Łódź'), (11, 'yum')"));
    Dataset d(*m_connection, QStringLiteral("d"), QStringLiteral("select * from c"), true);
    d.open();
    // A row added and one removed, so physical order and list order differ.
    d.first();
    d.remove();
    d.insert();
    d.setFieldValue("id", 12);
    d.setFieldValue("patch", QStringLiteral("Wzory umowy"));
    d.post();
    const auto ids = [&d] {
        QStringList list;
        for (int r = 0; r < d.recordCount(); ++r)
            list << d.displayText(r, 0);
        return list;
    };
    // A single arg() call: once inserted, a pattern such as '%12%' would look like a place marker
    // to a second one.
    d.refilter(QStringLiteral("LOWER(patch) like '%1' AND 1=1").arg(pattern));
    const QStringList rowByRow = ids();
    d.refilter(QStringLiteral("LOWER(patch) like '%1'").arg(pattern));
    QCOMPARE(ids(), rowByRow);
    // Agreement alone would not catch both ways being wrong alike; the fixed count does.
    QCOMPARE(d.recordCount(), expected);
}

// An empty table name means the query is not recognised as the whole of one table. What passes is
// "select * from name" in any case and spacing, with optional quotes around the name and at most
// one closing semicolon.
void TestDataset::writableTableIsTheWholeTableRead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::newRow("plain") << "select * from t"
                           << "t";
    QTest::newRow("any case, spaces, tabs, a semicolon") << "  SELECT\t*  From\n pracownicy ; "
                                                         << "pracownicy";
    QTest::newRow("quoted") << "select * from \"auta\";"
                            << "auta";
    QTest::newRow("semicolon at the name") << "select * from urlopy;"
                                           << "urlopy";
    QTest::newRow("two semicolons") << "select * from t;;"
                                    << "";
    QTest::newRow("columns named") << "select id, name from t"
                                   << "";
    QTest::newRow("a condition") << "select * from t where id = 1"
                                 << "";
    QTest::newRow("no space before the star") << "select* from t"
                                              << "";
    QTest::newRow("two tables") << "select * from t, u"
                                << "";
    QTest::newRow("quote inside") << "select * from t\"x"
                                  << "";
    QTest::newRow("empty quotes") << "select * from \"\""
                                  << "";
    QTest::newRow("nothing") << ""
                             << "";
}

void TestDataset::writableTableIsTheWholeTableRead()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    // The dataset is not opened: the name comes from the SQL text alone, so pracownicy, auta and
    // urlopy need not exist in the file.
    Dataset d(*m_connection, QStringLiteral("d"), sql, true);
    QCOMPARE(d.tableName(), table);
}

QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
