#include "backup.h"
#include "connection.h"
#include "error.h"
#include "filerows.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{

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
    void loadedOnFirstUseAndRoundTrips();
};

void TestArchive::loadedOnFirstUseAndRoundTrips()
{
    QTemporaryDir from, to;
    Connection db(QStringLiteral("auta"), Connection::Schema::Fleet);
    db.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + from.filePath("auta.db")});
    db.connect();
    db.exec(QStringLiteral("INSERT INTO auta (id, MARKA) VALUES (1, 'Fiat'), (2, 'Škoda'), (3, 'Żuk')"));
    QFile tree(from.filePath("tree.txt"));
    QVERIFY(tree.open(QIODevice::WriteOnly));
    tree.write("Kadry\n");
    tree.close();

    QVERIFY(!zipLibraryLoaded());
    const QString archive = from.filePath("kopia.zip");
    const QDateTime created(QDate(2026, 12, 16), QTime(9, 30));
    Backup::write(archive, "Halvik QZ", "1.0", created,
                  {{"auta.db", {}, db.handle()}, {"tree.txt", from.filePath("tree.txt"), nullptr}});
    QVERIFY(zipLibraryLoaded());

    const Backup::Manifest manifest = Backup::read(archive);
    QCOMPARE(manifest.edition, QStringLiteral("Halvik QZ"));
    QCOMPARE(manifest.created, created);
    QCOMPARE(manifest.files.size(), size_t(2));
    QVERIFY(manifest.files[0].database && !manifest.files[1].database);

    // Into a folder that has none of the files yet.
    Backup::Restore restore(archive, to.path(), "Halvik QZ", {"auta.db", "tree.txt"}, {"auta.db"});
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
    Backup::Restore again(archive, to.path(), "Halvik QZ", {"auta.db", "tree.txt"}, {"auta.db"});
    again.commit();
    QCOMPARE(QDir(to.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"auta.db", "tree.txt"}));
}

QTEST_MAIN(TestArchive)
#include "tst_archive.moc"
