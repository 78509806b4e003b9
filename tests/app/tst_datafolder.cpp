// Where the program keeps its data: beside itself when unpacked into a folder of the user's, in the user's own
// folder when the system's package put it where nobody may write.
#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(brak)");
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT
private slots:
    void dataLiveWhereTheUserMayWrite_data();
    void dataLiveWhereTheUserMayWrite();
    void somethingElseInTheDataFolderPlace_data();
    void somethingElseInTheDataFolderPlace();
};

void TestDataFolder::dataLiveWhereTheUserMayWrite_data()
{
    QTest::addColumn<QString>("program"); // the executable's folder, below the test's root
    QTest::addColumn<bool>("packaged");   // whether the data go to the user's folder
    QTest::addColumn<QString>("share");   // where the package's own files lie, below the root
    QTest::newRow("unpacked by install.sh") << ".local/share/Rendo2/mirvos-2015" << false << "";
    QTest::newRow("a build folder") << "build/app" << false << "";
    QTest::newRow("the Debian package") << "usr/lib/x86_64-linux-gnu/rendo2" << true << "usr/share/rendo2";
    QTest::newRow("a package without an architecture's folder")
        << "opt/firma/lib/rendo2" << true << "opt/firma/share/rendo2";
    QTest::newRow("a folder merely named rendo2") << "Pulpit/rendo2" << false << "";
}

void TestDataFolder::dataLiveWhereTheUserMayWrite()
{
    QFETCH(QString, program);
    QFETCH(bool, packaged);
    QFETCH(QString, share);
    QTemporaryDir root, home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("dane")));
    const QString executable = root.filePath(program);
    QDir().mkpath(executable);
    if (!share.isEmpty()) {
        write(root.filePath(share + "/tree.txt"), "Kadry\n+Umowy\n");
        write(root.filePath(share + "/tree2.txt"), "Przetargi\n");
    }
    const QString ownFolder = home.filePath("dane/Rendo2/mirvos-2015");
    // The user's own tree from an earlier start stays as the user left it.
    write(ownFolder + "/tree2.txt", "Moje przetargi\n");

    const DataFolder::Found found = DataFolder::locate(executable, "mirvos-2015");
    QVERIFY2(found.problem.isEmpty(), qPrintable(found.problem));
    QCOMPARE(found.own, packaged);
    QCOMPARE(found.path, packaged ? ownFolder : executable);
    if (packaged) {
        QCOMPARE(read(ownFolder + "/tree.txt"), QByteArray("Kadry\n+Umowy\n"));
        QCOMPARE(read(ownFolder + "/tree2.txt"), QByteArray("Moje przetargi\n"));
        QVERIFY(QFileInfo(ownFolder + "/tree.txt").permissions().testFlag(QFile::WriteOwner));
    } else {
        QCOMPARE(QDir(executable).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
    qunsetenv("XDG_DATA_HOME");
}

void TestDataFolder::somethingElseInTheDataFolderPlace_data()
{
    QTest::addColumn<QString>("there");   // what stands where the data folder goes
    QTest::addColumn<QString>("problem"); // how the message ends; empty when the folder is usable
    QTest::newRow("a link to a folder elsewhere") << "link"
                                                  << "";
    QTest::newRow("a link to a folder that is not there")
        << "dangling"
        << "”, którego nie ma. Utwórz tamten folder albo usuń dowiązanie.";
    QTest::newRow("a file") << "file"
                            << ": w tym miejscu jest plik, a nie folder. Przenieś go albo zmień jego nazwę.";
}

// The user's data folder of the system's package is a link or a file: through a link the data go where it points;
// otherwise the program says what stands in the way and copies nothing.
void TestDataFolder::somethingElseInTheDataFolderPlace()
{
    QFETCH(QString, there);
    QFETCH(QString, problem);
    QTemporaryDir root, home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("dane")));
    const QString executable = root.filePath("usr/lib/x86_64-linux-gnu/rendo2");
    QDir().mkpath(executable);
    write(root.filePath("usr/share/rendo2/tree.txt"), "Kadry\n");
    const QString ownFolder = home.filePath("dane/Rendo2/mirvos-2015");
    QDir().mkpath(QFileInfo(ownFolder).path());
    const QString target = home.filePath("na-innym-dysku");
    if (there == QLatin1String("link")) {
        QDir().mkpath(target);
        QVERIFY(QFile::link(target, ownFolder));
    } else if (there == QLatin1String("dangling")) {
        QVERIFY(QFile::link(target, ownFolder));
    } else {
        write(ownFolder, "notatki\n");
    }

    const DataFolder::Found found = DataFolder::locate(executable, "mirvos-2015");
    QCOMPARE(found.path, ownFolder);
    if (problem.isEmpty()) {
        QVERIFY2(found.problem.isEmpty(), qPrintable(found.problem));
        QCOMPARE(read(target + "/tree.txt"), QByteArray("Kadry\n"));
    } else {
        QVERIFY2(found.problem.startsWith("Nie można utworzyć folderu danych programu „" + ownFolder + "”"),
                 qPrintable(found.problem));
        QVERIFY2(found.problem.endsWith(problem), qPrintable(found.problem));
        QVERIFY(!QFileInfo::exists(target));
        if (there == QLatin1String("file"))
            QCOMPARE(read(ownFolder), QByteArray("notatki\n"));
    }
    qunsetenv("XDG_DATA_HOME");
}

QTEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
