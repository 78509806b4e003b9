// The journalled replacement when the files it handles are not what they say: a staged file or an old file that is
// a hard link to a file outside the installation, a kept copy replaced by such a link after a kill, a journal forged
// to say that the replacement was complete and that the register only went aside. The replacement takes only files
// the program made, the recovery moves into the installation and removes only those, and a file outside is never
// changed or made part of the installation.
#include "filereplacement.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const QString journalName = QStringLiteral(".zamiana.json");
const QString prefix = QStringLiteral(".zamiana-");
const QByteArray foreign = "cudze dane, których program nie zna";

// The old files, and what replaces them: a register with its database journal, another file, and a file new to
// the installation.
const QList<std::pair<QString, QByteArray>> oldFiles{
    {"rejestr.db", "stary rejestr"}, {"rejestr.db-journal", "stary dziennik rejestru"}, {"inny.txt", "stary inny"}};
const QList<std::pair<QString, QByteArray>> newFiles{
    {"rejestr.db", "nowy rejestr"}, {"inny.txt", "nowy inny"}, {"dodatek.txt", "nowy dodatek"}};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

struct stat statOf(const QString& path)
{
    struct stat st {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Puts a second name of `file` at `path`, in place of what was there.
bool linkInPlace(const QString& file, const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(path).constData()) == 0;
}

// Every file below a folder with its content, staging folders and kept copies included.
QMultiMap<QByteArray, QString> contentsBelow(const QString& folder)
{
    QMultiMap<QByteArray, QString> found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found.insert(contentOf(path), QDir(folder).relativeFilePath(path));
    }
    return found;
}

// An installation with its old files, a staging folder with the new ones, and a file elsewhere on the same disk.
struct Replacement {
    QTemporaryDir installation;
    QTemporaryDir elsewhere{QDir(QDir::tempPath()).filePath(QStringLiteral("elsewhere-XXXXXX"))};
    std::unique_ptr<QTemporaryDir> staging;
    QString outside;
    bool finishes = false; // the step outside the folder went through: a recovery finishes rather than undoes

    Replacement()
    {
        for (const auto& [name, bytes] : oldFiles)
            writeFile(installation.filePath(name), bytes);
        staging = std::make_unique<QTemporaryDir>(installation.filePath(prefix + QStringLiteral("XXXXXX")));
        for (const auto& [name, bytes] : newFiles)
            writeFile(staging->filePath(name), bytes);
        outside = elsewhere.filePath(QStringLiteral("cudzy.txt"));
        writeFile(outside, foreign);
        ::chmod(QFile::encodeName(outside).constData(), 0640);
    }
    JournaledReplacement::Place place() const
    {
        JournaledReplacement::Place p{installation.path(),
                                      journalName,
                                      prefix,
                                      [](const QString& name) {
                                          return name == "rejestr.db" || name == "rejestr.db-journal" ||
                                                 name == "inny.txt" || name == "dodatek.txt";
                                      },
                                      QStringLiteral("Usunięto pliki zamiany, która niczego nie zmieniła."),
                                      {},
                                      {QStringLiteral("-journal")}};
        if (finishes)
            p.finishes = [](const QJsonObject& extra) { return extra.value("poza").toBool(); };
        return p;
    }
    std::vector<JournaledReplacement::Planned> planned() const
    {
        return {{"rejestr.db-journal", false, false, {}},
                {"rejestr.db", true, false, {}},
                {"inny.txt", true, false, {}},
                {"dodatek.txt", true, false, {}}};
    }
    void commit(const JournaledReplacement::StepFunction& step = {})
    {
        JournaledReplacement::commit(place(), *staging, planned(), {}, step,
                                     finishes ? QJsonObject{{"poza", true}} : QJsonObject{});
    }
    QString path(const QString& name) const { return installation.filePath(name); }
    QString stagingPath() const
    {
        const QStringList found = QDir(installation.path()).entryList({prefix + "*"}, QDir::Dirs | QDir::Hidden);
        return found.isEmpty() ? QString() : installation.filePath(found.first());
    }
    // The file outside as it was: its bytes, its mode, and no name of the installation is it.
    void outsideUntouched(const QString& at) const
    {
        QVERIFY2(contentOf(outside) == foreign, qPrintable(at));
        QVERIFY2((statOf(outside).st_mode & 07777) == 0640, qPrintable(at));
        for (const auto& [name, bytes] : oldFiles + newFiles)
            QVERIFY2(statOf(path(name)).st_ino != statOf(outside).st_ino, qPrintable(at + ": " + name));
    }
};

} // namespace

class TestFileReplacement : public QObject
{
    Q_OBJECT
private slots:
    void fileWithAnotherNameIsNotTaken_data();
    void fileWithAnotherNameIsNotTaken();
    void killedThenTamperedMovesNothingForeign_data();
    void killedThenTamperedMovesNothingForeign();
    void journalOfAnEarlierVersionIsFollowed_data();
    void journalOfAnEarlierVersionIsFollowed();
};

void TestFileReplacement::fileWithAnotherNameIsNotTaken_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a staged file linked to a file outside")
        << "staged"
        << "przygotowany do umieszczenia w folderze programu ma także inną nazwę (dowiązanie twarde)";
    QTest::newRow("an old file linked to a file outside")
        << "old"
        << "ma także inną nazwę (dowiązanie twarde), poza tym folderem lub w nim, więc nie można go "
           "bezpiecznie zastąpić";
}

// A hard link among the files a replacement would take: refused before the journal, the file outside with its
// mode and bytes, the installation as it was.
void TestFileReplacement::fileWithAnotherNameIsNotTaken()
{
    QFETCH(QString, which);
    QFETCH(QString, cause);
    Replacement r;
    if (which == "staged") {
        QVERIFY(linkInPlace(r.outside, r.staging->filePath("rejestr.db")));
    } else {
        QVERIFY(QFile::remove(r.outside));
        QVERIFY(::link(QFile::encodeName(r.path("rejestr.db")).constData(), QFile::encodeName(r.outside).constData()) ==
                0);
    }
    const QByteArray outsideBefore = contentOf(r.outside);
    const mode_t modeBefore = statOf(r.outside).st_mode & 07777;
    try {
        r.commit();
        QFAIL("the replacement took a file with another name");
    } catch (const JournaledReplacement::Failed& failed) {
        QVERIFY2(failed.cause.contains(cause), qPrintable(failed.cause));
        QCOMPARE(failed.stuck, QString());
    }
    QCOMPARE(contentOf(r.outside), outsideBefore);
    QCOMPARE(statOf(r.outside).st_mode & 07777, modeBefore);
    for (const auto& [name, bytes] : oldFiles)
        QCOMPARE(contentOf(r.path(name)), bytes);
    QVERIFY(!QFile::exists(r.path("dodatek.txt")));
    QVERIFY(!JournaledReplacement::pending(r.place()));
    if (which == "staged")
        QVERIFY(statOf(r.path("rejestr.db")).st_ino != statOf(r.outside).st_ino);
}

void TestFileReplacement::killedThenTamperedMovesNothingForeign_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<int>("step");
    // The steps of an undisturbed replacement.
    int steps = 0;
    {
        Replacement r;
        r.finishes = true;
        r.commit([&steps](const QString&) { ++steps; });
    }
    for (const char* tamper :
         {"staged linked, finishing", "kept linked", "kept replaced by another file", "forged complete, only aside"})
        for (int k = 1; k <= steps; ++k)
            QTest::addRow("%s, killed at step %d", tamper, k) << QString::fromLatin1(tamper) << k;
}

// Killed at each step of a replacement; before the next start someone puts hard links to a file outside in place
// of the staged files or the kept copies, or rewrites the journal to say the replacement was complete and the files
// only went aside. The recovery never makes the file outside part of the installation nor changes it, removes no
// copy of the old data it did not prove its own, and every file of the installation is there.
void TestFileReplacement::killedThenTamperedMovesNothingForeign()
{
    QFETCH(QString, tamper);
    QFETCH(int, step);
    Replacement r;
    r.finishes = tamper.startsWith("staged");
    const pid_t child = fork();
    if (child == 0) {
        int n = 0;
        try {
            r.commit([&n, step](const QString&) {
                if (++n == step)
                    ::kill(::getpid(), SIGKILL);
            });
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const QString staging = r.stagingPath();
    const QString kept = staging.isEmpty() ? QString() : QDir(staging).filePath("poprzednie");
    const QString journal = r.path(journalName);
    if (tamper.startsWith("staged")) {
        for (const auto& [name, bytes] : newFiles)
            if (!staging.isEmpty() && QFile::exists(QDir(staging).filePath(name)))
                QVERIFY(linkInPlace(r.outside, QDir(staging).filePath(name)));
    } else if (tamper == "kept linked") {
        for (const auto& [name, bytes] : oldFiles)
            if (!kept.isEmpty() && QFile::exists(QDir(kept).filePath(name)))
                QVERIFY(linkInPlace(r.outside, QDir(kept).filePath(name)));
    } else if (tamper == "kept replaced by another file") {
        // One name each, this user's: only the journal's record of the inode tells them from the copies kept.
        for (const auto& [name, bytes] : oldFiles)
            if (!kept.isEmpty() && QFile::exists(QDir(kept).filePath(name))) {
                QVERIFY(QFile::remove(QDir(kept).filePath(name)));
                writeFile(QDir(kept).filePath(name), "podrzucone dane");
            }
    } else if (QFile::exists(journal)) {
        QJsonObject root = QJsonDocument::fromJson(contentOf(journal)).object();
        root["state"] = "complete";
        QJsonArray files = root.value("files").toArray();
        for (qsizetype i = 0; i < files.size(); ++i) {
            QJsonObject file = files[i].toObject();
            file["staged"] = false;
            files[i] = file;
        }
        root["files"] = files;
        writeFile(journal, QJsonDocument(root).toJson());
    }
    const QMultiMap<QByteArray, QString> before = contentsBelow(r.installation.path());
    const nlink_t outsideNames = statOf(r.outside).st_nlink;

    bool recovered = true;
    try {
        JournaledReplacement::recover(r.place());
    } catch (const Error&) {
        recovered = false; // told, and the journal stays for the next start: nothing is opened meanwhile
        QVERIFY(JournaledReplacement::pending(r.place()));
    }
    r.outsideUntouched(QStringLiteral("%1, step %2").arg(tamper).arg(step));
    // Nothing of the outside file's names was removed: none was made by the program.
    QCOMPARE(statOf(r.outside).st_nlink, outsideNames);
    // Every file of the installation is there, old or new.
    for (const QString& name : {QStringLiteral("rejestr.db"), QStringLiteral("inny.txt")}) {
        const QByteArray now = contentOf(r.path(name));
        QVERIFY2(now.startsWith("stary") || now.startsWith("nowy"), qPrintable(name + ": " + now));
    }
    for (const auto& [name, bytes] : oldFiles + newFiles)
        QVERIFY2(contentOf(r.path(name)) != "podrzucone dane",
                 qPrintable(name + " is a file the program did not make"));
    if (tamper.startsWith("forged")) {
        // Every copy of the old data there was is there still.
        for (const auto& [name, bytes] : oldFiles)
            if (before.contains(bytes))
                QVERIFY2(contentsBelow(r.installation.path()).contains(bytes), qPrintable(name + " was removed"));
    }
    if (recovered && tamper.startsWith("staged")) {
        // Nothing foreign is moved in: the files are all old or all new.
        const bool isNew = contentOf(r.path("rejestr.db")).startsWith("nowy");
        for (const auto& [name, bytes] : newFiles)
            QVERIFY2(isNew ? contentOf(r.path(name)) == bytes : contentOf(r.path(name)) != bytes, qPrintable(name));
    }
}

void TestFileReplacement::journalOfAnEarlierVersionIsFollowed_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("isNew");
    QTest::newRow("the register placed") << 8 << false;
    QTest::newRow("every file placed") << 14 << false;
    QTest::newRow("the completion written") << 16 << true;
}

// An update killed while an earlier version of the program replaced its files, the next start being this version:
// the journal recorded inodes alone and no kept copies. It is followed as before: all old files or all new.
void TestFileReplacement::journalOfAnEarlierVersionIsFollowed()
{
    QFETCH(int, step);
    QFETCH(bool, isNew);
    Replacement r;
    const pid_t child = fork();
    if (child == 0) {
        int n = 0;
        r.commit([&n, step](const QString&) {
            if (++n == step)
                ::kill(::getpid(), SIGKILL);
        });
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    QVERIFY(WIFSIGNALED(status));
    const QString journal = r.path(journalName);
    QJsonObject root = QJsonDocument::fromJson(contentOf(journal)).object();
    root.remove("stagingIdentity");
    QJsonArray files = root.value("files").toArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QJsonObject file = files[i].toObject();
        file.remove("kept");
        if (file.contains("identity"))
            file["identity"] = file.value("identity").toString().section(':', 0, 1);
        files[i] = file;
    }
    root["files"] = files;
    writeFile(journal, QJsonDocument(root).toJson());

    const JournaledReplacement::Recovery recovery = JournaledReplacement::recover(r.place());
    QCOMPARE(recovery.outcome, isNew ? JournaledReplacement::Recovery::Outcome::Completed
                                     : JournaledReplacement::Recovery::Outcome::RolledBack);
    for (const auto& [name, bytes] : isNew ? newFiles : oldFiles)
        if (!(isNew && name.endsWith("-journal")))
            QCOMPARE(contentOf(r.path(name)), bytes);
    QVERIFY(!QFile::exists(r.path(isNew ? "rejestr.db-journal" : "dodatek.txt")));
    QCOMPARE(r.stagingPath(), QString());
    QVERIFY(!JournaledReplacement::pending(r.place()));
}

QTEST_GUILESS_MAIN(TestFileReplacement)
#include "tst_filereplacement.moc"
