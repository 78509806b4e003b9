/*
 * Takes real SQLite files and a text file through Backup::write, Backup::read and Backup::Restore
 * in temporary folders, then opens the restored files and compares their contents. The round trip
 * also watches the process's own memory map, to prove that the zip library comes in with the first
 * archive and not at start-up. That check works only while nothing earlier in the process has
 * written or read an archive. A second case covers databases handed over by path instead of by an
 * open connection, and a table of names checks how unprintable characters are shown.
 */
#include "backup.h"
#include "connection.h"
#include "error.h"
#include "filerows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Linux lists each mapped shared library in /proc/self/maps, so the name appears there once the
// library is loaded. If the file can't be opened the answer is false, the same as for a library
// not loaded.
bool zipLibraryLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libzip.so");
}

} // namespace

// The archive layer on its own, in a program that is not linked against the archive library.
class TestArchive : public QObject
{
    Q_OBJECT
private slots:
    // Has to stay the first slot: Qt Test runs slots in the order of declaration, and the one
    // after it writes an archive, which would load the library before the check that it is absent.
    void loadedOnFirstUseAndRoundTrips();
    void databasesWithoutConnectionGoInWhole();
    void printableNames_data();
    void printableNames();
};

void TestArchive::loadedOnFirstUseAndRoundTrips()
{
    QTemporaryDir from, to;
    Connection db(QStringLiteral("auta"), Connection::Schema::Fleet);
    db.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + from.filePath("auta.db")});
    db.connect();
    // Nothing here creates the table auta; the Fleet schema passed to the connection has to supply
    // it.
    db.exec(QStringLiteral("INSERT INTO auta (id, MARKA) VALUES (1, 'Fiat'), (2, 'Škoda'), (3, 'Żuk')"));
    QFile tree(from.filePath("tree.txt"));
    QVERIFY(tree.open(QIODevice::WriteOnly));
    tree.write("Kadry\n");
    tree.close();

    QVERIFY(!zipLibraryLoaded());
    const QString archive = from.filePath("kopia.zip");
    const QDateTime created(QDate(2026, 12, 16), QTime(9, 30));
    // The database comes with an open handle and no path, the text file with a path and a null
    // handle. The manifest must tell them apart afterwards as database and plain file.
    Backup::write(
        archive, "Halvik QZ", "1.0", created,
        {{"auta.db", {}, db.handle(), false, {}, {}}, {"tree.txt", from.filePath("tree.txt"), nullptr, false, {}, {}}});
    QVERIFY(zipLibraryLoaded());

    const Backup::Manifest manifest = Backup::read(archive);
    QCOMPARE(manifest.edition, QStringLiteral("Halvik QZ"));
    QCOMPARE(manifest.created, created);
    QCOMPARE(manifest.files.size(), size_t(2));
    QVERIFY(manifest.files[0].database && !manifest.files[1].database);

    // Into a folder that has none of the files yet.
    const Backup::Expected expected{{"auta.db", "tree.txt"}, {{"auta.db", {"auta", "oc"}}}, {}};
    Backup::Restore restore(archive, to.path(), "Halvik QZ", expected);
    // Constructing the Restore must not yet put a database under its final name; only commit()
    // does that.
    QVERIFY(!QFile::exists(to.filePath("auta.db")));
    restore.commit();
    Connection copy(QStringLiteral("kopia"));
    copy.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + to.filePath("auta.db")});
    copy.connect();
    QCOMPARE(fileRows(copy, "select id, MARKA from auta order by id"), QStringList({"1|Fiat", "2|Škoda", "3|Żuk"}));
    QFile restoredTree(to.filePath("tree.txt"));
    QVERIFY(restoredTree.open(QIODevice::ReadOnly));
    QCOMPARE(restoredTree.readAll(), QByteArray("Kadry\n"));

    // A second restore over the restored files leaves no kept copies behind.
    copy.disconnect();
    // The connection to the restored auta.db is closed first, so the second restore replaces a
    // file that this test no longer holds open.
    Backup::Restore again(archive, to.path(), "Halvik QZ", expected);
    again.commit();
    // Hidden files and folders are listed too, so a leftover under a dot name or in a subfolder
    // would fail the comparison.
    QCOMPARE(QDir(to.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"auta.db", "tree.txt"}));
}

// A database whose connection did not open is copied from its file; one that does not exist goes in empty with
// its tables; one that cannot be read refuses the backup by name.
void TestArchive::databasesWithoutConnectionGoInWhole()
{
    QTemporaryDir from, to;
    {
        // The inner block destroys the connection before the backup starts, leaving the file as
        // the only way to the three rows.
        Connection db(QStringLiteral("auta"), Connection::Schema::Fleet);
        db.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + from.filePath("auta.db")});
        db.connect();
        db.exec(QStringLiteral("INSERT INTO auta (id, MARKA) VALUES (1, 'Fiat'), (2, 'Škoda'), (3, 'Żuk')"));
    }
    const QString archive = from.filePath("kopia.zip");
    // The statement travels with rendo.db, which has no file, so that the restored database has an
    // empty table id: the count below then gives 0 instead of an SQL error.
    const QStringList idsSchema = {QStringLiteral("CREATE TABLE IF NOT EXISTS \"id\" (\"id\" INTEGER)")};
    Backup::write(archive, "Halvik QZ", "1.0", QDateTime::currentDateTime(),
                  {{"auta.db", from.filePath("auta.db"), nullptr, true, {}, {}},
                   {"rendo.db", from.filePath("rendo.db"), nullptr, true, idsSchema, {}}});
    QVERIFY(!QFile::exists(from.filePath("rendo.db"))); // the backup writes nothing into the installation
    Backup::Restore restore(archive, to.path(), "Halvik QZ",
                            {{"auta.db", "rendo.db"}, {{"auta.db", {"auta"}}, {"rendo.db", {"id"}}}, {}});
    restore.commit();
    Connection copy(QStringLiteral("kopia"));
    copy.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + to.filePath("auta.db")});
    copy.connect();
    QCOMPARE(fileRows(copy, "select id, MARKA from auta order by id"), QStringList({"1|Fiat", "2|Škoda", "3|Żuk"}));
    Connection ids(QStringLiteral("ids"));
    ids.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + to.filePath("rendo.db")});
    ids.connect();
    QCOMPARE(fileRows(ids, "select count(*) from id"), QStringList({"0"}));

    QFile broken(from.filePath("deklaracje.db"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // 4096 letters x lack the header SQLite expects, so the file exists and opens but can't be
    // read as a database.
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    const QString second = from.filePath("druga.zip");
    try {
        // The readable auta.db comes first in the list, so the refusal has to leave no druga.zip
        // even when an earlier entry was good.
        Backup::write(second, "Halvik QZ", "1.0", QDateTime::currentDateTime(),
                      {{"auta.db", from.filePath("auta.db"), nullptr, true, {}, {}},
                       {"deklaracje.db", from.filePath("deklaracje.db"), nullptr, true, {}, {}}});
        QFAIL("a backup without the unreadable database was written");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains("nie można odczytać bazy danych „" + from.filePath("deklaracje.db") + "”"),
                 qPrintable(e.text()));
    }
    QVERIFY(!QFile::exists(second));
}

void TestArchive::printableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain Polish") << "Żółć.db"
                                  << "Żółć.db";
    QTest::newRow("right-to-left override") << QString("plik\u202Egpj.exe") << "plik\\u202egpj.exe";
    QTest::newRow("line feed and escape") << QString("a\nb\x1b[2J") << "a\\u000ab\\u001b[2J";
    QTest::newRow("isolates") << QString("x\u2066y\u2069") << "x\\u2066y\\u2069";
    // 300 letters are cut to 119 plus an ellipsis, 120 characters in all.
    QTest::newRow("very long") << QString(300, 'a') << QString(119, 'a') + QChar(0x2026);
}

void TestArchive::printableNames()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(Backup::printable(name), shown);
}

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
