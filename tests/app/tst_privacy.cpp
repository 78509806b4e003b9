// The registers hold personal data (PESEL numbers, sick leave): every file the program writes is its owner's
// alone, whatever the umask it was started with, and what an earlier start left open is closed at start and told
// in the log, never opened further and never changed through a link.
#include "appfixture.h"
#include "calendarexport.h"
#include "databackup.h"
#include "datafolder.h"
#include "dbgrid.h"
#include "deadlines.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "filereplacement.h"
#include "gridreport.h"
#include "privatefiles.h"
#include "recordingmessages.h"
#include "recordingshell.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char* const slug = "halvik-qz";

// Employees with a lateness and a sick leave, and their personnel files with PESEL numbers.
const QString employees =
    QStringLiteral("INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT) VALUES "
                   "(1, 'Nowak Anna', '2019-02-01'), (2, 'Wiśniewski Łukasz', '2020-05-11');"
                   "INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (2, '2026-03-02', '15 minut');"
                   "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (1, '2026-02-02', '2026-02-06', '5');"
                   "INSERT INTO akta (id, NAZWISKOIMIE, PESEL) VALUES (1, 'Nowak Anna', '85010212345'), "
                   "(2, 'Wiśniewski Łukasz', '90111154321')");

// The permission bits of a path as stat reads them, the path itself when it is a link; -1 when it is not there.
int modeOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QString octal(int mode)
{
    return mode < 0 ? QStringLiteral("(brak)") : QString::number(mode, 8).rightJustified(4, QLatin1Char('0'));
}

void write(const QString& path, const QByteArray& bytes, int mode)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

void makeFolder(const QString& path, int mode)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// What the program writes to its log about privacy, while it lives.
class PrivacyLog
{
public:
    PrivacyLog()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&PrivacyLog::handle);
    }
    ~PrivacyLog()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (s_current && context.category && qstrcmp(context.category, "rendo2.privacy") == 0)
            s_current->lines << text;
        else if (s_previous)
            s_previous(type, context, text);
    }
    static inline PrivacyLog* s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

// Paths below a folder (not through links) whose permissions let another account in, with their modes.
QStringList openToOthers(const QString& folder, const QStringList& except = {})
{
    QStringList open;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (!it.fileInfo().isSymLink() && !except.contains(name) && (modeOf(path) & 077) != 0)
            open << name + " " + octal(modeOf(path));
    }
    return open;
}

// Where the test lays out an installation: the executable's folder and what the data folder is expected to be.
struct Layout {
    QTemporaryDir root, home;
    QString executable;
    QString data;
    QMap<QString, int> programFiles; // what the installation brought beside its data, with its mode
    explicit Layout(const QString& kind)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("dane")));
        const QString own = home.filePath(QStringLiteral("dane/Rendo2/") + slug);
        if (kind == QLatin1String("package")) {
            executable = root.filePath("usr/lib/x86_64-linux-gnu/rendo2");
            makeFolder(executable, 0755);
            write(executable + "/Rendo2", "#!/bin/sh\n", 0755);
            write(root.filePath("usr/share/rendo2/tree.txt"), "Kadry\n+Umowy\n", 0644);
            data = own;
        } else {
            // Unpacked by install.sh into the user's folder, or by hand elsewhere: the data beside the program.
            data = executable = kind == QLatin1String("install.sh") ? own : home.filePath("Pulpit/Rendo2");
            makeFolder(executable, 0755);
            write(executable + "/Rendo2", "#!/bin/sh\n", 0755);
            write(executable + "/tree.txt", "Kadry\n", 0644);
            programFiles = {{"Rendo2", 0755}, {"tree.txt", 0644}};
        }
    }
    ~Layout() { qunsetenv("XDG_DATA_HOME"); }
};

// The main window of the full edition over a data folder, started as the program starts it.
struct Program {
    explicit Program(const QString& folder) : previous(QDir::currentPath())
    {
        QDir::setCurrent(folder);
        gl = std::make_unique<Tgl>(Editions::halvik, folder, shell);
        fdb = std::make_unique<Tfdb>(folder);
        gl->attachDataModule(*fdb);
        gl->attachDialogs({});
        gl->FormShow();
    }
    ~Program()
    {
        gl.reset();
        fdb.reset();
        QDir::setCurrent(previous);
    }
    QString previous;
    RecordingShell shell;
    std::unique_ptr<Tgl> gl;
    std::unique_ptr<Tfdb> fdb;
};

const QStringList databases{"halvik.db", "rendo.db", "deklaracje.db", "auta.db"};

} // namespace

class TestPrivacy : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartKeepsTheDataToItsOwner_data();
    void firstStartKeepsTheDataToItsOwner();
    void umaskReachesWhatOthersWriteForUs();
    void writersMakeOwnerOnlyFiles_data();
    void writersMakeOwnerOnlyFiles();
    void restoreLeavesOwnerOnlyFiles();
    void personalReplacementTakesNoModeFromTheOldFile_data();
    void personalReplacementTakesNoModeFromTheOldFile();
    void openDataAreClosedAtStart_data();
    void openDataAreClosedAtStart();
    void linksAreNotFollowed_data();
    void linksAreNotFollowed();

private:
    mode_t m_umask = 022;
};

// Each case starts with the loosest usual umask, as a desktop session hands it to the program.
void TestPrivacy::init()
{
    m_umask = ::umask(022);
}

void TestPrivacy::cleanup()
{
    ::umask(m_umask);
}

void TestPrivacy::firstStartKeepsTheDataToItsOwner_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("startsAsMain"); // the umask main() sets; without it the writers alone
    QTest::addColumn<int>("folderMode");    // the data folder's after the start
    for (const bool asMain : {true, false}) {
        const char* how = asMain ? "the program" : "the writers alone";
        QTest::addRow("the Debian package, %s", how) << "package" << asMain << 0700;
        QTest::addRow("install.sh's folder, %s", how) << "install.sh" << asMain << 0700;
        // The program's own folder, which other accounts may be meant to start it from, keeps its permissions.
        QTest::addRow("unpacked elsewhere, %s", how) << "elsewhere" << asMain << 0755;
    }
}

// A first start, with employees and their sick leave typed in: the folder (where it is the program's alone) and every
// database and journal are the owner's; the program's own files stay runnable.
void TestPrivacy::firstStartKeepsTheDataToItsOwner()
{
    QFETCH(QString, layout);
    QFETCH(bool, startsAsMain);
    QFETCH(int, folderMode);
    Layout where(layout);
    if (startsAsMain)
        PrivateFiles::restrictNewFiles();
    const DataFolder::Found found = DataFolder::locate(where.executable, slug);
    QVERIFY2(found.problem.isEmpty(), qPrintable(found.problem));
    QCOMPARE(found.path, where.data);
    DataFolder::protect(found);
    {
        Program program(found.path);
        QVERIFY(program.fdb->adprac.isActive());
        program.fdb->adConnection1.exec(employees);
        for (const QString& name : databases) {
            QCOMPARE(octal(modeOf(QDir(found.path).filePath(name))), octal(0600));
            // SQLite keeps the journal of a file it holds; it has the database's permissions.
            if (QFileInfo::exists(QDir(found.path).filePath(name + "-journal")))
                QCOMPARE(octal(modeOf(QDir(found.path).filePath(name + "-journal"))), octal(0600));
        }
        QVERIFY(QFileInfo::exists(QDir(found.path).filePath("halvik.db-journal")));
        QCOMPARE(octal(modeOf(found.path)), octal(folderMode));
        if (startsAsMain)
            QCOMPARE(openToOthers(found.path, where.programFiles.keys()), QStringList());
    }
    if (layout == QLatin1String("package"))
        QCOMPARE(octal(modeOf(QDir(found.path).filePath("tree.txt"))), octal(0600));
    for (auto file = where.programFiles.cbegin(); file != where.programFiles.cend(); ++file)
        QCOMPARE(octal(modeOf(QDir(found.path).filePath(file.key()))), octal(file.value()));
    // Only what was made for the program's data changed: the folder above the data folder, made by the program, is
    // the owner's; the executable's folder of the package is not touched.
    if (layout != QLatin1String("elsewhere"))
        QCOMPARE(octal(modeOf(QFileInfo(found.path).absolutePath())), octal(layout == "package" ? 0700 : 0755));
    if (layout == QLatin1String("package"))
        QCOMPARE(octal(modeOf(where.executable)), octal(0755));
}

// Under the program's umask, files and folders that others create for it are the owner's too: SQLite's journal of
// a database opened without the program's connection, a settings file, a folder.
void TestPrivacy::umaskReachesWhatOthersWriteForUs()
{
    QTemporaryDir dir;
    PrivateFiles::restrictNewFiles();
    QCOMPARE(::umask(077) & 077, mode_t(077));
    PrivateFiles::restrictNewFiles();
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(dir.filePath("obca.db")).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=PERSIST; CREATE TABLE t (a); "
                          "INSERT INTO t VALUES (1)",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    QCOMPARE(octal(modeOf(dir.filePath("obca.db"))), octal(0600));
    QCOMPARE(octal(modeOf(dir.filePath("obca.db-journal"))), octal(0600));
    sqlite3_close(db);
    QFile plain(dir.filePath("ustawienia.ini"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QCOMPARE(octal(modeOf(plain.fileName())), octal(0600));
    QVERIFY(QDir(dir.path()).mkdir("pobrane"));
    QCOMPARE(octal(modeOf(dir.filePath("pobrane"))), octal(0700));
}

void TestPrivacy::writersMakeOwnerOnlyFiles_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("before"); // the mode of a file already at the path; 0: none there
    for (const char* writer : {"backup", "CSV", "PDF", "XLSX", "calendar"}) {
        QTest::addRow("%s, a new file", writer) << writer << 0;
        QTest::addRow("%s over a file open to all", writer) << writer << 0644;
        QTest::addRow("%s over a file open to the group", writer) << writer << 0660;
    }
}

// Every writer of personal data, under a loose umask: the file it leaves is 0600, also where it replaced one that
// others could read, and it holds what was written.
void TestPrivacy::writersMakeOwnerOnlyFiles()
{
    QFETCH(QString, writer);
    QFETCH(int, before);
    RecordingMessages messages;
    AppFixture app(Editions::halvik);
    app.seed("halvik.db", employees);
    app.start({});
    app.gl->showWorkArea(1);
    QTemporaryDir out;
    const QString path = out.filePath(writer == "backup"     ? "kopia.zip"
                                      : writer == "calendar" ? "terminy.ics"
                                                             : "pracownicy." + writer.toLower());
    if (before)
        write(path, "stara zawartość", before);
    QTableView& grid = *app.gl->employees()->DBGrid1;
    QCOMPARE(grid.model()->rowCount(), 2);
    if (writer == "backup") {
        QVERIFY(app.gl->dataBackup()->backUpTo(path));
        QCOMPARE(Backup::read(path).files.size(), databases.size());
    } else if (writer == "CSV") {
        GridReport(grid, "Pracownicy").writeCsv(path);
    } else if (writer == "PDF") {
        GridReport(grid, "Pracownicy").writePdf(path);
    } else if (writer == "XLSX") {
        GridReport(grid, "Pracownicy").writeXlsx(path);
    } else {
        Deadline d;
        d.kind = Deadline::Kind::ContractEnd;
        d.id = 1;
        d.subject = "Nowak Anna";
        d.date = QDate(2026, 6, 30);
        CalendarExport::write(path, {d}, QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC));
    }
    QCOMPARE(octal(modeOf(path)), octal(0600));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.size() > 100);
    // Nothing else beside it: no temporary file, no copy of a database.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QFileInfo(path).fileName()}));
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
}

// A restore over database files open to all: the restored files, the journal it writes and the files it stages are
// the owner's, and the copy it makes first is too.
void TestPrivacy::restoreLeavesOwnerOnlyFiles()
{
    RecordingMessages messages;
    AppFixture app(Editions::halvik);
    app.seed("halvik.db", employees);
    app.start({});
    QTemporaryDir out;
    const QString archive = out.filePath("kopia.zip");
    QVERIFY(app.gl->dataBackup()->backUpTo(archive));
    for (const QString& name : databases)
        QVERIFY(::chmod(QFile::encodeName(app.dir.filePath(name)).constData(), 0644) == 0);
    QStringList seen;
    app.gl->dataBackup()->step = [&](const QString& step) {
        if (step != QLatin1String("po zapisie dziennika"))
            return;
        const QString journal = app.dir.filePath(".przywracanie.json");
        seen << "journal " + octal(modeOf(journal));
        // The live files are still the old ones, open as they were; what the restore wrote is not.
        for (const QString& staged : openToOthers(app.dir.path()))
            if (staged.startsWith(".przywracanie"))
                seen << "open " + staged;
    };
    QVERIFY(app.gl->dataBackup()->restoreFrom(archive));
    app.gl->dataBackup()->step = {};
    QCOMPARE(seen.join('\n'), QStringLiteral("journal 0600"));
    for (const QString& name : databases)
        QCOMPARE(octal(modeOf(app.dir.filePath(name))), octal(0600));
    const QString copy = app.gl->dataBackup()->preRestoreCopy();
    QVERIFY(QFileInfo(copy).isFile());
    QCOMPARE(octal(modeOf(copy)), octal(0600));
    QCOMPARE(AppFixture::fileRows(app.fdb->adConnection1, "select NAZWISKOIMIE, PESEL from akta order by id"),
             QStringList({"Nowak Anna|85010212345", "Wiśniewski Łukasz|90111154321"}));
    QCOMPARE(AppFixture::fileRows(app.fdb->adConnection1, "select id, DATAROZ from zwolnienia"),
             QStringList({"1|2026-02-02"}));
}

void TestPrivacy::personalReplacementTakesNoModeFromTheOldFile_data()
{
    QTest::addColumn<bool>("personal");
    QTest::addColumn<int>("old");      // the replaced file's mode; 0: there was none
    QTest::addColumn<int>("expected"); // the new file's
    QTest::newRow("data over a file open to all") << true << 0644 << 0600;
    QTest::newRow("data over a file the owner may only read") << true << 0400 << 0400;
    QTest::newRow("data where there was none") << true << 0 << 0600;
    // A program's files keep what they had, so that a program stays runnable for whoever ran it.
    QTest::newRow("a program over a runnable program") << false << 0755 << 0755;
}

// The journalled replacement puts the user's data in place for their owner alone, and its journal is the owner's.
void TestPrivacy::personalReplacementTakesNoModeFromTheOldFile()
{
    QFETCH(bool, personal);
    QFETCH(int, old);
    QFETCH(int, expected);
    QTemporaryDir folder;
    if (old)
        write(folder.filePath("halvik.db"), "stare", old);
    QTemporaryDir staging(folder.filePath(".zmiana-XXXXXX"));
    write(staging.filePath("halvik.db"), "nowe", 0644);
    JournaledReplacement::Place place{folder.path(),
                                      ".zmiana.json",
                                      ".zmiana-",
                                      [](const QString& name) { return name == QLatin1String("halvik.db"); },
                                      {},
                                      {},
                                      {},
                                      personal};
    QString journal;
    JournaledReplacement::commit(place, staging, {{"halvik.db", true, false, {}}}, {}, [&](const QString& step) {
        if (step == QLatin1String("po zapisie dziennika"))
            journal = octal(modeOf(folder.filePath(".zmiana.json")));
    });
    QCOMPARE(journal, octal(0600));
    QCOMPARE(octal(modeOf(folder.filePath("halvik.db"))), octal(expected));
    QFile replaced(folder.filePath("halvik.db"));
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    QCOMPARE(replaced.readAll(), QByteArray("nowe"));
}

void TestPrivacy::openDataAreClosedAtStart_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("name"); // below the data folder; "." the folder itself
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("logged"); // how the log line begins; empty when nothing is told
    const QString tightened = QStringLiteral("Ograniczono uprawnienia ");
    QTest::newRow("the package's data folder open to all") << "package"
                                                           << "." << 0755 << 0700 << tightened;
    QTest::newRow("the package's data folder open to the group") << "package"
                                                                 << "." << 0750 << 0700 << tightened;
    QTest::newRow("install.sh's folder open to all") << "install.sh"
                                                     << "." << 0755 << 0700 << tightened;
    QTest::newRow("the package's data folder, private") << "package"
                                                        << "." << 0700 << 0700 << "";
    QTest::newRow("a folder unpacked elsewhere") << "elsewhere"
                                                 << "." << 0755 << 0755 << "";
    for (const char* layout : {"package", "elsewhere"}) {
        QTest::addRow("%s: a register open to all", layout) << layout << "halvik.db" << 0644 << 0600 << tightened;
        QTest::addRow("%s: its journal", layout) << layout << "halvik.db-journal" << 0644 << 0600 << tightened;
        QTest::addRow("%s: the setting file of a server", layout)
            << layout << "serwer.conf" << 0640 << 0600 << tightened;
    }
    QTest::newRow("a backup kept in the data folder")
        << "package"
        << "Kopia przed przywróceniem 2026-01-02 10.00.00.zip" << 0644 << 0600 << tightened;
    QTest::newRow("a register of an interrupted restore of an older version")
        << "package"
        << "halvik.db.przed-przywroceniem" << 0664 << 0600 << tightened;
    // Never more than there was: a file its owner may only read stays so.
    QTest::newRow("a register its owner may only read") << "package"
                                                        << "auta.db" << 0444 << 0400 << tightened;
    QTest::newRow("a register already private") << "package"
                                                << "halvik.db" << 0600 << 0600 << "";
    // Not personal: the publisher's category tree.
    QTest::newRow("the category tree") << "package"
                                       << "tree.txt" << 0644 << 0644 << "";
    QTest::newRow("a register of another account") << "package"
                                                   << "rendo.db" << 0644 << 0644 << "„%1” należy do innego konta";
}

// What an earlier start left open to other accounts is closed at start, each change told in the log.
void TestPrivacy::openDataAreClosedAtStart()
{
    QFETCH(QString, layout);
    QFETCH(QString, name);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, logged);
    Layout where(layout);
    makeFolder(where.data, 0700);
    const QString path = QDir(where.data).filePath(name);
    if (name == QLatin1String("."))
        makeFolder(path, before);
    else
        write(path, "dane osobowe", before);
    if (logged.contains("innego konta") && ::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        QFAIL("the test gives a file to another account and must run as root");
    PrivacyLog log;
    const DataFolder::Found found = DataFolder::locate(where.executable, slug);
    QVERIFY2(found.problem.isEmpty(), qPrintable(found.problem));
    const QStringList lines = DataFolder::protect(found);
    QCOMPARE(octal(modeOf(path)), octal(after));
    QCOMPARE(log.lines, lines);
    if (logged.isEmpty()) {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines.size(), 1);
        const QString shown = QDir::cleanPath(path);
        const bool tightened = !logged.contains(QLatin1String("%1"));
        QVERIFY2(lines[0].startsWith(tightened ? logged : logged.arg(shown)), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains("„" + shown + "”"), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(octal(before)), qPrintable(lines[0]));
        if (tightened)
            QVERIFY2(lines[0].contains(QStringLiteral(" z %1 do %2").arg(octal(before), octal(after))),
                     qPrintable(lines[0]));
    }
    // A second start finds nothing to tell.
    PrivacyLog again;
    if (!logged.contains("innego konta"))
        QCOMPARE(DataFolder::protect(found), QStringList());
}

void TestPrivacy::linksAreNotFollowed_data()
{
    QTest::addColumn<QString>("link"); // what is a link: the data folder, or a register in it
    QTest::addColumn<int>("target");   // the mode of what it points to
    QTest::addColumn<bool>("told");
    QTest::newRow("the data folder, to a folder open to all") << "folder" << 0755 << true;
    QTest::newRow("the data folder, to a private folder") << "folder" << 0700 << false;
    QTest::newRow("a register, to a file open to all") << "register" << 0644 << true;
}

// A link where a folder or a register is expected: the program works through it, as the user set it up, but never
// changes the permissions of what it points to, which may be another folder altogether; the log says what to do.
void TestPrivacy::linksAreNotFollowed()
{
    QFETCH(QString, link);
    QFETCH(int, target);
    QFETCH(bool, told);
    Layout where("package");
    QTemporaryDir elsewhere;
    const QString pointed = elsewhere.filePath(link == "folder" ? "na-innym-dysku" : "halvik.db");
    makeFolder(QFileInfo(where.data).absolutePath(), 0700);
    if (link == QLatin1String("folder")) {
        makeFolder(pointed, target);
        write(pointed + "/notatki.txt", "nie dane programu", 0644);
        QVERIFY(QFile::link(pointed, where.data));
    } else {
        makeFolder(where.data, 0700);
        write(pointed, "dane", target);
        QVERIFY(QFile::link(pointed, QDir(where.data).filePath("halvik.db")));
    }
    const int elsewhereMode = modeOf(elsewhere.path());
    PrivacyLog log;
    const DataFolder::Found found = DataFolder::locate(where.executable, slug);
    QVERIFY2(found.problem.isEmpty(), qPrintable(found.problem));
    const QStringList lines = DataFolder::protect(found);
    QCOMPARE(octal(modeOf(pointed)), octal(target));
    QCOMPARE(octal(modeOf(elsewhere.path())), octal(elsewhereMode));
    if (link == QLatin1String("folder"))
        QCOMPARE(octal(modeOf(pointed + "/notatki.txt")), octal(0644));
    QCOMPARE(log.lines, lines);
    if (told) {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains("jest dowiązaniem symbolicznym") && lines[0].contains(pointed) &&
                     lines[0].contains(octal(target)) && lines[0].contains("chmod go-rwx"),
                 qPrintable(lines[0]));
    } else {
        QCOMPARE(lines, QStringList());
    }
    // The program runs on the data where the link points: its registers are made there, for their owner.
    if (link == QLatin1String("folder")) {
        Program program(found.path);
        QCOMPARE(octal(modeOf(pointed + "/halvik.db")), octal(0600));
    }
}

QTEST_MAIN(TestPrivacy)
#include "tst_privacy.moc"
