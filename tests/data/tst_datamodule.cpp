/*
 * Tests the data module Tfdb against real SQLite files, each test in a temporary folder of its
 * own, so no state passes between tests. startUp runs the module's opening sequence, after which
 * the tests look at datasets, parameters and the id counter through the live object. What reached
 * the disk is read afterwards by readColumn through a separate connection, which needs the module
 * destroyed first because its connections hold exclusive locks. The remaining tests prepare a file
 * before the module opens it, or compete with it for one, and check the outcome or the DbError
 * text.
 */
#include "connection.h"
#include "dberror.h"
#include "ffdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace
{

// QVERIFY returns from this helper only: a failed open is recorded as a test failure, but the
// calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads a single-column result with a connection of its own; the file must not be locked.
QStringList readColumn(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    // Read-only without the create flag, so looking at a missing file cannot bring it into being.
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QStringList values;
    // If the statement cannot be prepared, the SQLite message becomes the only value, so a failing
    // comparison shows the reason instead of an empty list.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    else
        values << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}

// The order matters: a waiting deklaracje.db.NEW has to take its place before aDConnection3 opens
// deklaracje.db, and the datasets are opened only once all four connections are set up.
void startUp(Tfdb& fdb)
{
    fdb.replaceDeclarations();
    fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
    fdb.setUpConnection(fdb.adConnection2, QStringLiteral("rendo.db"));
    fdb.setUpConnection(fdb.aDConnection3, QStringLiteral("deklaracje.db"));
    fdb.setUpConnection(fdb.aDConnection4, QStringLiteral("auta.db"));
    fdb.openDatasets();
    fdb.seedIds();
}

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    void firstStartInAnEmptyFolder();
    void connectionParameters();
    void existingTablesAreLeftAlone();
    void counter();
    void replacementOfDeclarations_data();
    void replacementOfDeclarations();
    void fileThatIsNotADatabase();
    void secondConnectionIsLockedOut();
};

void TestDataModule::firstStartInAnEmptyFolder()
{
    QTemporaryDir dir;
    {
        // The inner block destroys the module before the files are read below; while it lives, its
        // exclusive locks would keep readColumn out.
        Tfdb fdb(dir.path());
        startUp(fdb);
        for (Dataset* d :
             {&fdb.addok, &fdb.addekl, &fdb.adprac, &fdb.adid, &fdb.adauta, &fdb.adac, &fdb.adoc, &fdb.adnw, &fdb.adwin,
              &fdb.adspoz, &fdb.adl4, &fdb.adurlopy, &fdb.adakta, &fdb.adzatr, &fdb.adkontr})
            QVERIFY2(d->isActive(), qPrintable(d->name()));
        // Column indexes count from 0, so 6 is the seventh column; these checks pin the column
        // order and types of newly created tables.
        QCOMPARE(fdb.adprac.columnIndex("URLOPUZAOST"), 6);
        QCOMPARE(fdb.adprac.columnType(fdb.adprac.columnIndex("DATAZAT")), FieldType::Date);
        QCOMPARE(fdb.adurlopy.columnIndex("do"), 2);
        QCOMPARE(fdb.adauta.columnCount(), 26);
        // Compares addresses: the data source must point at this very dataset object, not at an
        // equal one.
        QCOMPARE(&fdb.Dataprac.dataset(), &fdb.adprac);
        QCOMPARE(&fdb.DataKONTR.dataset(), &fdb.adkontr);
    }
    for (const char* file : {"halvik.db", "rendo.db", "deklaracje.db", "auta.db"})
        QVERIFY(QFile::exists(dir.filePath(file)));
    QCOMPARE(readColumn(dir.filePath("rendo.db"), "select id from id"), QStringList{"1"});
    QCOMPARE(readColumn(dir.filePath("halvik.db"), "select name from sqlite_master where type = 'table' order by name"),
             QStringList({"akta", "dokumenty", "dostepy", "historia", "historia_zdarzenia", "kontrahenci", "pracownicy",
                          "spoznienia", "urlopy", "zalaczniki", "zatrudnienie", "zwolnienia"}));
}

void TestDataModule::connectionParameters()
{
    QTemporaryDir dir;
    Tfdb fdb(dir.path());
    fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
    // The comparison covers order as well: driver first, then the file name resolved against the
    // module's folder.
    QCOMPARE(fdb.adConnection1.params(),
             QStringList({"DriverID=sqlite", QStringLiteral("Database=") + dir.filePath("halvik.db")}));
    QVERIFY(fdb.adConnection1.isConnected());

    // Re-pointing an open connection closes it; connecting again opens the new file.
    fdb.adConnection1.clearParams();
    QVERIFY(!fdb.adConnection1.isConnected());
    fdb.setUpConnection(fdb.adConnection1, QStringLiteral("rolnik.db"));
    fdb.addok.open();
    QCOMPARE(fdb.adConnection1.databasePath(), dir.filePath("rolnik.db"));
    QVERIFY(QFile::exists(dir.filePath("rolnik.db")));

    char* journal = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Most of these settings belong to a connection and are not stored in the file, so they are
    // queried through the module's own handle. Values are compared as text, hence "10000" and "2".
    for (const auto& [pragma, expected] : {std::pair{"cache_size", "10000"},
                                           {"locking_mode", "exclusive"},
                                           {"synchronous", "2"},
                                           {"journal_mode", "delete"},
                                           {"foreign_keys", "1"}}) {
        sqlite3_prepare_v2(fdb.adConnection1.handle(), (QByteArray("PRAGMA ") + pragma).constData(), -1, &stmt,
                           nullptr);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), QByteArray(expected));
        sqlite3_finalize(stmt);
    }
    Q_UNUSED(journal);
}

void TestDataModule::existingTablesAreLeftAlone()
{
    QTemporaryDir dir;
    {
        // The connection goes out of scope with this block, releasing the file before the module
        // opens it.
        Connection c(QStringLiteral("prep"));
        c.setParams({"DriverID=sqlite", QStringLiteral("Database=") + dir.filePath("halvik.db")});
        c.connect();
        c.exec(
            "CREATE TABLE pracownicy (id INTEGER, NAZWISKOIMIE TEXT); INSERT INTO pracownicy VALUES (3, 'Nowak Jan')");
    }
    Tfdb fdb(dir.path());
    fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
    fdb.adprac.open();
    // A newly created pracownicy has at least seven columns, so 2 shows that the existing table
    // was neither rebuilt nor extended.
    QCOMPARE(fdb.adprac.columnCount(), 2);
    QCOMPARE(fdb.adprac.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Nowak Jan"));
}

void TestDataModule::counter()
{
    QTemporaryDir dir;
    {
        Tfdb fdb(dir.path());
        startUp(fdb);
        QCOMPARE(fdb.takeId(), 1);
        QCOMPARE(fdb.takeId(), 1); // taking does not advance

        // A cancelled new record leaves the counter.
        fdb.adauta.insert();
        fdb.adauta.setFieldValue("id", fdb.takeId());
        fdb.adauta.cancel();
        QCOMPARE(fdb.takeId(), 1);

        fdb.advanceId();
        QCOMPARE(fdb.takeId(), 2);
        fdb.advanceId();
        // Advancing rewrites the single row in place; the table must not gain a row for each id.
        QCOMPARE(fdb.adid.recordCount(), 1);

        // Seeding is for an empty table only.
        fdb.seedIds();
        QCOMPARE(fdb.takeId(), 3);
    }
    // Seeded with 1 and advanced twice, the counter is 3 on disk too, read once the module has
    // closed.
    QCOMPARE(readColumn(dir.filePath("rendo.db"), "select id from id"), QStringList{"3"});
}

void TestDataModule::replacementOfDeclarations_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::newRow("a replacement waits") << true;
    QTest::newRow("no replacement") << false;
}

void TestDataModule::replacementOfDeclarations()
{
    QFETCH(bool, waiting);
    QTemporaryDir dir;
    // Both files get the same table and differ only in the stored name, stary.pdf or nowy.pdf,
    // which tells later whose content is being served.
    for (const auto& [file, name] : {std::pair{"deklaracje.db", "stary"}, {"deklaracje.db.NEW", "nowy"}}) {
        if (!waiting && QByteArray(file).endsWith(".NEW"))
            continue;
        Connection c(QStringLiteral("prep"));
        c.setParams({"DriverID=sqlite", QStringLiteral("Database=") + dir.filePath(file)});
        c.connect();
        c.exec(QStringLiteral("CREATE TABLE dokumenty (nazwa TEXT, patch TEXT);"
                              "INSERT INTO dokumenty VALUES ('%1.pdf', 'PIT\\')")
                   .arg(QLatin1String(name)));
    }
    Tfdb fdb(dir.path());
    startUp(fdb);
    QCOMPARE(fdb.addekl.fieldValue("nazwa").toString(),
             waiting ? QStringLiteral("nowy.pdf") : QStringLiteral("stary.pdf"));
    // Checked for both data rows: a waiting file must be gone once it has been taken over, and
    // none may appear where there was none.
    QVERIFY(!QFile::exists(dir.filePath("deklaracje.db.NEW")));
    QVERIFY(QFile::exists(dir.filePath("deklaracje.db")));
}

void TestDataModule::fileThatIsNotADatabase()
{
    QTemporaryDir dir;
    // The file must not be empty, since SQLite accepts a zero-length file as a new database. Forty
    // repeats give over 1800 bytes, well past the 100-byte header.
    writeFile(dir.filePath("halvik.db"), QByteArray("To nie jest baza danych, tylko zwykły tekst.\n").repeated(40));
    Tfdb fdb(dir.path());
    try {
        fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
        QFAIL("connected to a text file");
    } catch (const DbError& e) {
        QCOMPARE(e.text(), QStringLiteral("file is not a database"));
    }
    // The failed attempt must not leave a half-open connection behind.
    QVERIFY(!fdb.adConnection1.isConnected());
}

void TestDataModule::secondConnectionIsLockedOut()
{
    QTemporaryDir dir;
    Tfdb fdb(dir.path());
    startUp(fdb);
    Connection second(QStringLiteral("second"), Connection::Schema::Ids);
    // With a zero timeout the refusal comes at once instead of after a wait for the lock, which
    // fdb holds until the test ends.
    second.setParams({"DriverID=sqlite", QStringLiteral("Database=") + dir.filePath("rendo.db"), "BusyTimeout=0"});
    try {
        // The lock has to be met while connecting, not at some later query.
        second.connect();
        QFAIL("a second connection got in");
    } catch (const DbError& e) {
        QCOMPARE(e.text(), QStringLiteral("database is locked"));
    }
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
