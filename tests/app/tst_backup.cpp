/*
 * Drives backup and restore of a whole installation and compares what is left with what stood
 * before. The usual path is an Installation started in its own folder, an archive written by
 * backUpTo, a change to the data or to the archive, then restoreFrom, with folderState, tables()
 * and the grids read on both sides. Crashes are played by forking a child that kills itself at a
 * numbered step; a restart is played by copying the folder into a second Installation.
 * RecordingMessages stands in for dialogs and ChosenFiles for the file picker. The run needs the
 * sqlite3 and Python programs, a PostgreSQL server and the right to mount.
 */
#include "appfixture.h"
#include "backup.h"
#include "chosenfiles.h"
#include "databackup.h"
#include "dbgrid.h"
#include "durablefiles.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "error.h"
#include "fleetarea.h"
#include "pgserver.h"
#include "recordingmessages.h"
#include "registercopy.h"
#include "ribbon.h"
#include "schema.h"
#include "userinput.h"
#include "webupdate.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QToolButton>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace
{

// Both lateness rows belong to employee 2, so selecting that employee must list two rows and
// selecting another must not. The ids end at 3, which is why tests that add an employee by SQL use
// id 4 and move the counter to 5.
const QString employees = QStringLiteral(
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, forma, DATAZAT) VALUES "
    "(1, 'Nowak Anna', 'Księgowa', '2019-02-01'), (2, 'Wiśniewski Łukasz', 'Kierowca', '2020-05-11'), "
    "(3, 'Zając Żaneta', 'Kadrowa', '2021-09-30');"
    "INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (2, '2026-03-02', '15 minut'), (2, '2026-03-09', 'korek');");
// Letters outside ASCII are here on purpose of comparison: a backup that changed the encoding
// would alter the bytes dumpTables prints. Tests delete id 2 or add id 4 to make this database
// differ.
const QString vehicles = QStringLiteral("INSERT INTO auta (id, MARKA, NRREJ) VALUES (1, 'Fiat', 'WA 12345'), "
                                        "(2, 'Škoda', 'KR 9Ł001'), (3, 'Ford', 'PO 7E7E7')");

// Every table of a database file, every value with its type and bytes, read through the program's connection;
// not the events by which the history records each restore (checked apart).
QByteArray dumpTables(Connection& connection)
{
    // Tables come in name order and rows in rowid order, so two databases with the same content
    // give the same dump however their pages are laid out. The rowid is dumped as the first
    // column, so a row that came back under another rowid counts as a difference.
    QByteArray dump;
    sqlite3* db = connection.handle();
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' order by name", -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const QByteArray table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        dump += "table " + table + '\n';
        sqlite3_stmt* rows = nullptr;
        // "is not" keeps rows whose rodzaj is null. With "<>" the comparison would yield null for
        // them and they would silently drop out of the dump.
        const QByteArray restores = table == "historia_zdarzenia" ? " where rodzaj is not 'przywrocenie'" : "";
        sqlite3_prepare_v2(db, "select rowid, * from \"" + table + "\"" + restores + " order by rowid", -1, &rows,
                           nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                // The type number in front tells values apart that have the same bytes: the
                // integer 5 gives "1:35;", the text '5' gives "3:35;", and null gives "5:;" where
                // an empty text gives "3:;". The type has to be read before the blob, because
                // fetching the blob may convert the value and leave its type undefined.
                dump += QByteArray::number(sqlite3_column_type(rows, c)) + ':';
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(rows, c));
                // The length is asked for after the blob, so it counts the bytes in the form just
                // fetched. Hex keeps line breaks and separators inside a value from being taken
                // for the dump's own.
                dump += QByteArray(bytes, sqlite3_column_bytes(rows, c)).toHex() + ';';
            }
            dump += '\n';
        }
        sqlite3_finalize(rows);
    }
    sqlite3_finalize(tables);
    return dump;
}

// What the installation folder holds: every file's name and digest, staging folders included; not the
// journals SQLite keeps beside files it has open.
QMap<QString, QByteArray> folderState(const QString& folder)
{
    // The map is sorted by relative path, so two states compare equal whatever order the directory
    // was read in. Folders are entered with a fixed word for a digest, which makes an empty
    // staging folder left behind show up as a difference.
    QMap<QString, QByteArray> state;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // restoreLeftovers takes its names from here, so a kept "-journal" file is invisible to it
        // too; a test about such a file has to look for it by path.
        if (path.endsWith("-journal"))
            continue;
        QFile file(path);
        QByteArray digest = "folder";
        // isFile follows symbolic links, so a linked database is digested by the content it leads
        // to. Replacing the link by a plain file with the same bytes would not change the state; a
        // test that cares must check isSymLink itself.
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        state.insert(QDir(folder).relativeFilePath(path), digest);
    }
    return state;
}

QByteArray readMember(const QString& archivePath, const char* name)
{
    // The archive and the member have to exist, since the results of the calls are not examined.
    // The buffer is sized by the uncompressed length that zip_stat reports, and zip_discard closes
    // the archive without writing anything to it.
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    zip_stat_t st;
    zip_stat(archive, name, 0, &st);
    QByteArray bytes(static_cast<qsizetype>(st.size), '\0');
    zip_file_t* file = zip_fopen(archive, name, 0);
    zip_fread(file, bytes.data(), st.size);
    zip_fclose(file);
    zip_discard(archive);
    return bytes;
}

// Rewrites a copy of an archive: a member replaced (or removed when bytes is null), the manifest replaced too
// when given.
void rewrite(const QString& from, const QString& to, const char* member, const QByteArray& bytes,
             const QByteArray& manifest = {})
{
    // QFile::copy refuses to overwrite, so a target from an earlier call is removed first. A
    // failed QVERIFY in this helper returns from the helper only: the test is marked as failed but
    // its next line still runs.
    QFile::remove(to);
    QVERIFY(QFile::copy(from, to));
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(to).constData(), 0, &code);
    QVERIFY(archive);
    const auto replace = [&](const char* name, const QByteArray& data) {
        // The last argument 0 means libzip neither copies nor frees the data. The bytes are read
        // in zip_close, so they must live until then; here they do, being the caller's arguments.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), data.size(), 0);
        // The overwrite flag replaces a member of that name and adds one where there is none. That
        // is how names such as "../tree.txt" get into an archive, next to the original tree.txt,
        // which stays.
        QVERIFY(zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) >= 0);
    };
    // Null and empty differ here. QByteArray() is null and deletes the member, while
    // QByteArray("") is empty but not null and leaves a member of zero bytes.
    if (bytes.isNull())
        QVERIFY(zip_delete(archive, zip_name_locate(archive, member, 0)) == 0);
    else
        replace(member, bytes);
    if (!manifest.isNull())
        replace("manifest.json", manifest);
    // libzip writes the changes only on closing, so a failure to build the new archive shows here
    // and not at the calls above.
    QCOMPARE(zip_close(archive), 0);
}

// The manifest with one file's digest and size made to match other bytes.
QByteArray manifestFor(const QByteArray& manifest, const QString& name, const QByteArray& bytes)
{
    // Making digest and size agree with the altered bytes carries a bad archive past the checksum
    // test, so that the refusal has to come from a later check. For the text "x" the entry gets
    // size 1 and the digest of that one byte. A name that is not listed leaves the entries as they
    // were.
    QJsonObject root = QJsonDocument::fromJson(manifest).object();
    QJsonArray files = root.value("files").toArray();
    for (int i = 0; i < files.size(); ++i) {
        QJsonObject file = files[i].toObject();
        if (file.value("name").toString() == name) {
            file["sha256"] = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            file["size"] = bytes.size();
            // The object taken out of the array is a copy, so the changed one has to be stored
            // back at its index.
            files[i] = file;
        }
    }
    root["files"] = files;
    return QJsonDocument(root).toJson();
}

// What the sqlite3 program reads from a copy of a database file, "a|b" per row: the program holds the file itself
// locked while it runs, and what it committed is in the file.
QStringList sqliteRows(const QString& file, const QString& sql)
{
    // A failure comes back as a single row of text instead of being raised, so the caller's
    // comparison fails and prints the reason. The copy goes with the temporary folder on return.
    QTemporaryDir copy;
    if (!QFile::copy(file, copy.filePath("odczyt.db")))
        return {"cannot copy " + file};
    QProcess p;
    p.start("sqlite3", {"-batch", "-readonly", copy.filePath("odczyt.db"), sql});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {"sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())};
    // An empty result gives an empty list. Blank lines are skipped, so a row made of one empty
    // value would not be counted.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The members of an archive as Python's zipfile reads them, each checked against its checksum and extracted into
// a folder; an error text when it cannot read them.
QStringList pythonUnzip(const QString& archive, const QString& into)
{
    // Debian's interpreter where there is one (another may come first on the PATH).
    const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // With "-c" the script's own name takes sys.argv[0], so the archive is argv[1] and the target
    // folder argv[2]. testzip returns the first member whose checksum is wrong, and sys.exit with
    // a text prints it to standard error and ends with code 1, which the last check turns into the
    // returned error text. The names come back sorted, not in archive order.
    QProcess p;
    p.start(python, {"-c",
                     "import sys, zipfile\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "bad = z.testzip()\n"
                     "if bad: sys.exit('damaged: ' + bad)\n"
                     "z.extractall(sys.argv[2])\n"
                     "print('\\n'.join(sorted(z.namelist())))\n",
                     archive, into});
    // Waiting for the start separately gives a missing interpreter its own message; afterwards it
    // would look like a script that failed without output.
    if (!p.waitForStarted())
        return {"python3 could not be started: " + p.errorString()};
    // The exit code means something only after a normal exit, so a crashed interpreter is caught
    // by its exit status.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {"python3 failed: " + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// A file system of a given size at a folder, gone with it: a disk that fills up. Mounting needs root, as the
// tests run.
struct SmallDisk {
    // A constructor has no result to return, so a refused mount is kept in `mounted` and `error`,
    // and the test that uses the disk checks them before going on.
    SmallDisk(const QString& folder, qint64 bytes) : path(folder)
    {
        // tmpfs refuses writes beyond the given size with the same error as a full disk, which
        // lets a test choose to the page how much room there is.
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
            mounted = true;
        else
            error = QString::fromLocal8Bit(strerror(errno));
    }
    ~SmallDisk()
    {
        // Only a mount made here is undone; otherwise something else mounted at that path would be
        // taken away. MNT_DETACH removes it from the tree even while a file on it is still open.
        // The object must be destroyed before the temporary folder it covers, so it is declared
        // after that folder.
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time from its own destructor.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    QString path;
    bool mounted = false;
    QString error;
};

// Copies a folder with its hidden files and subfolders, as a restart would find it.
void copyTree(const QString& from, const QString& to)
{
    // The iterator hands out a folder before what lies in it, so the target folder exists by the
    // time its files are copied. The hidden flag matters because staging folders and the record of
    // a restore begin with a dot.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        // Links are tested first, since isDir and a plain copy would both follow them. The new
        // link gets the absolute target, so it still leads to the same file outside the folder.
        if (it.fileInfo().isSymLink())
            QVERIFY(QFile::link(it.fileInfo().symLinkTarget(), target));
        else if (it.fileInfo().isDir())
            QVERIFY(QDir().mkpath(target));
        else
            QVERIFY2(QFile::copy(path, target), qPrintable(path));
    }
}

// The names each database must hold, as the program expects them of a backup of this edition.
Backup::Expected expectedOfHalvik()
{
    // Tests that build a Backup::Restore directly, without the DataBackup of a running program,
    // pass this. The list holds the five names in the order the manifest has them; the map gives
    // required tables for the four databases only, tree.txt having none.
    return {{"halvik.db", "rendo.db", "deklaracje.db", "auta.db", "tree.txt"},
            {{"halvik.db", schemaTables(Connection::Schema::Documents)},
             {"rendo.db", schemaTables(Connection::Schema::Ids)},
             {"deklaracje.db", schemaTables(Connection::Schema::Declarations)},
             {"auta.db", schemaTables(Connection::Schema::Fleet)}},
            {}};
}

// Moves a file over another in one step, as the program does.
bool moveOver(const QString& from, const QString& to)
{
    // rename() replaces an existing target atomically, where QFile::rename would refuse it. Both
    // names must lie on one file system. Tests that replace the program's rename hook call this
    // for the moves they let through.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Leftovers of a restore in a folder: staging folders, journals, kept files.
QStringList restoreLeftovers(const QString& folder)
{
    // The prefix matches a staging folder, everything below it, and the record
    // ".przywracanie.json". It does not match a half-written record, whose name begins with two
    // dots, so a test has to look for that one by itself.
    QStringList found;
    for (const QString& name : folderState(folder).keys())
        if (name.contains("przed-przywroceniem") || name.startsWith(".przywracanie"))
            found << name;
    return found;
}

// An installation of the full edition with rows in its registers, started and showing the employees.
struct Installation : AppFixture {
    // Started over a copy of a folder; a failed start-up is kept as its error text.
    explicit Installation(const QString& copyOf) : AppFixture(Editions::halvik)
    {
        // The copy is made before start, so whatever an interrupted restore left in the folder is
        // there for the start-up to find. The source folder is only read, which lets one template
        // serve many starts.
        copyTree(copyOf, dir.path());
        try {
            start({});
        } catch (const Error& e) {
            // Keeping the text instead of letting the error out leaves an object to work with:
            // some tests go on to restore in an installation that could not start. The others
            // check that this is empty.
            startError = e.text();
        }
        gl->showWorkArea(1);
    }
    QString startError;

    // `updatedTo`: the version a completed web update recorded, when there was one.
    explicit Installation(bool withRows, const QByteArray& updatedTo = {}) : AppFixture(Editions::halvik)
    {
        // Without a recorded version the file is not created at all, which stands for an
        // installation that has had no web update.
        if (!updatedTo.isEmpty()) {
            QFile recorded(dir.filePath(WebUpdate::versionFileName()));
            recorded.open(QIODevice::WriteOnly);
            recorded.write(updatedTo + '\n');
        }
        if (withRows) {
            // The databases and the tree are filled before start, so the program opens them with
            // their rows already there. The order must stay: seeding comes from outside the
            // program's own connections.
            seed(QStringLiteral("halvik.db"), employees);
            seed(QStringLiteral("auta.db"), vehicles, Connection::Schema::Fleet);
            QFile tree(dir.filePath(QStringLiteral("tree.txt")));
            tree.open(QIODevice::WriteOnly);
            tree.write("Kadry\n+Umowy\n");
        }
        start({});
        gl->showWorkArea(1);
    }
    DataBackup& backup() { return *gl->dataBackup(); }
    DBGrid* employeeGrid() { return gl->employees()->DBGrid1; }
    DBGrid* latenessGrid() { return gl->employees()->DBAdvGrid2; }
    QByteArray tables()
    {
        // The four dumps are joined in a fixed order, halvik.db, rendo.db, deklaracje.db and
        // auta.db, so one comparison covers all the databases. They are read through the program's
        // open connections and therefore also show that a restore has opened them again.
        return dumpTables(fdb->adConnection1) + dumpTables(fdb->adConnection2) + dumpTables(fdb->aDConnection3) +
               dumpTables(fdb->aDConnection4);
    }
};

} // namespace

// Qt Test runs the private slots, and a slot with the suffix _data first, to fill the table its
// namesake is repeated over. Tests share no installation or folder, so they do not depend on their
// order. The one state that outlives an object is the fault set in DurableFiles, which the test
// that sets it also removes.
class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void buttons();
    void backupRestoresEqualTables();
    void refusedArchivesChangeNothing_data();
    void refusedArchivesChangeNothing();
    void failureMidwayKeepsTheOldFiles();
    void declinedQuestionChangesNothing();
    void longManifestGivesAShortQuestion_data();
    void longManifestGivesAShortQuestion();
    void manifestNamesTheInstalledVersion();
    void killedRestoreLeavesOldOrNewData();
    void failedRollBackIsFinishedAtTheNextStart_data();
    void failedRollBackIsFinishedAtTheNextStart();
    void leftoverOfAnOlderVersionIsPutBack();
    void brokenInstallationIsRepairedByARestore();
    void linkedDatabaseIsRefused();
    void linkedStagedDatabaseIsRefused();
    void untrustedRecordChangesNothing_data();
    void untrustedRecordChangesNothing();
    void fullDiskStopsTheRestore_data();
    void fullDiskStopsTheRestore();
    void copyBeforeTheRestoreUndoesIt();
    void copyThatCannotBeWrittenStopsTheRestore_data();
    void copyThatCannotBeWrittenStopsTheRestore();
    void olderBackupKeepsTheNewerCatalogue();
    void newerBackupBringsItsCatalogue();
    void serverArchiveRestoresIntoFilesAndBack();
    void killedServerRestoreEndsOnOneSide();
};

void TestBackup::buttons()
{
    // The button names are looked up at run time, so a renamed button shows here as a null pointer
    // with its name printed. The date example uses a single-digit day: 6 December must give
    // "12-06", padded, so that names sort by date.
    Installation app(false);
    for (const char* name : {"BackupButton1", "BackupButton2", "RestoreButton1", "RestoreButton2"}) {
        QToolButton* button = app.gl->ribbonButton(QLatin1String(name));
        QVERIFY2(button, name);
        QVERIFY(!button->icon().isNull());
        QVERIFY(!button->accessibleName().isEmpty());
    }
    QCOMPARE(app.gl->ribbonButton("BackupButton1")->text(), QStringLiteral("Kopia zapasowa"));
    QCOMPARE(app.gl->ribbonButton("RestoreButton2")->text(), QStringLiteral("Przywróć kopię"));
    QCOMPARE(DataBackup::suggestedName(QDate(2026, 12, 6)), QStringLiteral("Rendo2-kopia-2026-12-06.zip"));
}

// Taken while the program has its files open; restored through the ribbon into a fresh installation.
void TestBackup::backupRestoresEqualTables()
{
    // Declared before the installation, so it already catches what the start-up says and is still
    // there while the window is being destroyed. The same order is kept in the other tests.
    RecordingMessages messages;
    Installation source(true);
    // The user works first: a lateness record of the middle employee, the change applied.
    Dataset& adspoz = source.fdb->adspoz;
    // The row goes to employee 3, so employee 2 keeps just the two seeded ones, which the end of
    // the test counts. Quotes, a semicolon and Polish letters in the text would show a copy that
    // went through badly quoted SQL.
    adspoz.insert();
    adspoz.setFieldValue("idprac", 3);
    adspoz.setFieldValue("OPIS", "Pociąg; \"spóźniony\"");
    QCOMPARE(adspoz.applyUpdates(), 0);
    const QByteArray before = source.tables();
    // Guards the comparisons below: two empty dumps would be equal as well.
    QVERIFY(before.contains(QByteArray("Wiśniewski Łukasz").toHex()));

    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("kopia grudzień.zip"));
    ChosenFiles chosen({out.filePath(QStringLiteral("kopia grudzień"))}); // the program adds the suffix
    source.gl->ribbonButton("BackupButton1")->click();
    QVERIFY(QFileInfo(archive).isFile());
    QCOMPARE(messages.last(), QStringLiteral("Kopia zapasowa została zapisana w pliku „%1”.").arg(archive));
    QCOMPARE(source.tables(), before); // the program's files are untouched and still open

    const Backup::Manifest manifest = Backup::read(archive);
    QCOMPARE(manifest.edition, Editions::halvik);
    QStringList names;
    // The star marks a database, so a single list comparison checks names, order and kind
    // together. The order matters to other tests, which address manifest entries by index.
    for (const Backup::Entry& e : manifest.files)
        names << e.name + (e.database ? "*" : "");
    QCOMPARE(names, QStringList({"halvik.db*", "rendo.db*", "deklaracje.db*", "auta.db*", "tree.txt"}));

    Installation fresh(false);
    fresh.gl->employees()->DBGrid1->setFocus();
    // The target starts without employees, so the rows found later can have come only from the
    // archive.
    QCOMPARE(fresh.employeeGrid()->model()->rowCount(), 0);
    messages.clear();
    chosen.answers.enqueue(archive);
    fresh.gl->ribbonButton("RestoreButton2")->click();
    // Exactly two messages: the question, then the result. No answer was queued for the question,
    // and the recorder then counts it as accepted; a test that wants a refusal queues Cancel.
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Question);
    QVERIFY(messages.shown[0].text.contains("Wydanie: Halvik QZ"));
    QVERIFY(messages.shown[0].text.contains("halvik.db, rendo.db, deklaracje.db, auta.db i tree.txt"));
    QVERIFY(messages.shown[0].text.endsWith("Przywrócić dane z kopii? Obecne dane zostaną zastąpione."));
    QCOMPARE(messages.shown[0].buttons, QStringList({"Przywróć", "Anuluj"}));
    // The copy of the replaced data lies in the folder of the chosen archive, not in the
    // installation, where it would show up in the folder's state.
    const QString copy = fresh.backup().preRestoreCopy();
    QCOMPARE(QFileInfo(copy).absolutePath(), out.path());
    QCOMPARE(messages.last(), QStringLiteral("Dane zostały przywrócone z kopii zapasowej.\n\nDane sprzed przywrócenia "
                                             "zostały zapisane w pliku „%1”. Aby je przywrócić, wybierz „Przywróć "
                                             "kopię” i ten plik.")
                                  .arg(copy));

    // The restore writes its own event into the history, yet the dumps agree, because dumpTables
    // leaves those events out. The loop that follows checks them apart.
    QCOMPARE(fresh.tables(), before);
    // The history the files had, and after it the restore.
    for (Connection* c : {&fresh.fdb->adConnection1, &fresh.fdb->aDConnection4})
        QCOMPARE(fileRows(*c, "select rodzaj, opis like 'Przywrócono kopię zapasową z %' from historia_zdarzenia order "
                              "by _klucz desc limit 1"),
                 QStringList{"przywrocenie|1"});
    QCOMPARE(folderState(fresh.dir.path()).value("tree.txt"), folderState(source.dir.path()).value("tree.txt"));
    for (const QString& name : folderState(fresh.dir.path()).keys())
        QVERIFY2(!name.contains("przed-przywroceniem") && !name.startsWith(".przywracanie"), qPrintable(name));
    // The grids show the restored rows, and the absence list follows the current employee.
    QCOMPARE(sorted(gridRows(fresh.employeeGrid())), sorted(gridRows(source.employeeGrid())));
    // Employee 2 has two lateness rows and employee 3 the one added above. Two rows here therefore
    // show both that the grid was refreshed and that it is filtered by the selected employee.
    clickRow(fresh.employeeGrid(), rowOf(fresh.employeeGrid(), "Wiśniewski Łukasz"));
    QCOMPARE(fresh.latenessGrid()->model()->rowCount(), 2);
    // The restored counter goes on from where the source left it.
    QCOMPARE(fresh.counter(), source.counter());
}

void TestBackup::refusedArchivesChangeNothing_data()
{
    // `damage` picks the branch in the test and must match it letter for letter. `message` is a
    // fragment of the expected error, so a row passes only if the archive is refused for its own
    // reason and not by some other check.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("a database changed after the backup") << "tampered"
                                                         << "nie zgadza się z zapisaną sumą kontrolną";
    QTest::newRow("a database member missing") << "member missing"
                                               << "brak pliku „auta.db”";
    QTest::newRow("a database left out of the manifest") << "manifest without auta.db"
                                                         << "niepełna: brak bazy danych „auta.db”";
    QTest::newRow("a database that is not one") << "not a database"
                                                << "nie przeszła sprawdzenia spójności";
    QTest::newRow("a truncated archive") << "truncated"
                                         << "nie jest kopią zapasową tego programu";
    QTest::newRow("not a zip file") << "text"
                                    << "nie jest kopią zapasową tego programu";
    QTest::newRow("another edition") << "edition"
                                     << "z innego wydania programu („MIRVOS 2015 - TRANSPORT”)";
    QTest::newRow("a path in a name") << "path"
                                      << "nie jest kopią zapasową tego programu";
    QTest::newRow("an unknown file") << "unknown"
                                     << "nieznany plik „halvik.db.bak”";
    QTest::newRow("an unknown file with direction marks") << "unknown rtl"
                                                          << "nieznany plik „x\\u202ebd.kivlah”";
    // A file of zero bytes is a valid SQLite database without tables, so a consistency check alone
    // would accept it. The list of required tables is what refuses it.
    QTest::newRow("an empty database with a matching digest") << "empty database"
                                                              << "w bazie danych „halvik.db” brak tabel: dokumenty, "
                                                                 "pracownicy";
    QTest::newRow("a database with other tables") << "other tables"
                                                  << "w bazie danych „auta.db” brak tabel: auta, oc, ac, nw, wineta";
    QTest::newRow("a declared size beyond the free space") << "huge"
                                                           << "Za mało miejsca na dysku";
    QTest::newRow("declared sizes whose sum leaves the range") << "sum beyond range"
                                                               << "Za mało miejsca na dysku: kopia zapasowa potrzebuje "
                                                                  "ponad";
    QTest::newRow("a member larger than declared") << "longer"
                                                   << "plik „tree.txt” nie zgadza się z zapisaną sumą kontrolną";
}

void TestBackup::refusedArchivesChangeNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    RecordingMessages messages;
    Installation app(true);
    QTemporaryDir out;
    const QString good = out.filePath("dobra.zip");
    // The archives below are all derived from this one, and the test ends by restoring it, which
    // shows that a refused archive leaves the program able to restore.
    QVERIFY(app.backup().backUpTo(good));
    const QByteArray manifest = readMember(good, "manifest.json");
    const QString bad = out.filePath("zla.zip");

    if (damage == "tampered") {
        QByteArray db = readMember(good, "auta.db");
        // One bit is flipped and the length stays the same, so only the digest in the untouched
        // manifest can tell the difference.
        db[db.size() - 100] = db[db.size() - 100] ^ 1;
        rewrite(good, bad, "auta.db", db);
    } else if (damage == "member missing") {
        // The null bytes delete the member while the manifest goes on listing it.
        rewrite(good, bad, "auta.db", QByteArray());
    } else if (damage == "manifest without auta.db") {
        QJsonObject root = QJsonDocument::fromJson(manifest).object();
        QJsonArray files = root.value("files").toArray();
        // Index 3 is auta.db in the manifest's order of halvik, rendo, deklaracje, auta, tree. The
        // member goes as well, so archive and manifest agree with each other and only the list of
        // databases expected for this edition shows the gap.
        files.removeAt(3);
        root["files"] = files;
        rewrite(good, bad, "auta.db", QByteArray(), QJsonDocument(root).toJson());
    } else if (damage == "not a database") {
        const QByteArray text = "To nie jest baza danych, tylko zwykły tekst.\n";
        // Digest and size are made to fit the text, so the file gets as far as the database check
        // and must be refused there.
        rewrite(good, bad, "auta.db", text, manifestFor(manifest, "auta.db", text));
    } else if (damage == "truncated") {
        QFile in(good);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile outFile(bad);
        QVERIFY(outFile.open(QIODevice::WriteOnly));
        // A zip file keeps its directory at the end, so the first half cannot be opened as an
        // archive at all.
        outFile.write(in.read(in.size() / 2));
    } else if (damage == "text") {
        QFile outFile(bad);
        QVERIFY(outFile.open(QIODevice::WriteOnly));
        outFile.write("Lista zakupów: chleb; mleko\n");
    } else if (damage == "edition") {
        QVERIFY(app.backup().backUpTo(good));
        // The installation takes on another edition just long enough to write the archive. It has
        // to be set back before the restore, or archive and installation would name the same
        // edition and nothing would be refused.
        app.backup().setEdition(Editions::transport, "1.0", {"tree.txt"});
        QVERIFY(app.backup().backUpTo(bad));
        app.backup().setEdition(Editions::halvik, "1.0", {"tree.txt"});
    } else if (damage == "path") {
        const QByteArray text = "x";
        // The order counts: manifestFor finds its entry by the name tree.txt, so the digest is set
        // first and the name replaced in the text afterwards.
        QByteArray m = manifestFor(manifest, "tree.txt", text);
        m.replace("\"tree.txt\"", "\"../tree.txt\"");
        rewrite(good, bad, "../tree.txt", text, m);
    } else if (damage == "unknown") {
        const QByteArray text = "x";
        QByteArray m = manifestFor(manifest, "tree.txt", text);
        m.replace("\"tree.txt\"", "\"halvik.db.bak\"");
        rewrite(good, bad, "halvik.db.bak", text, m);
    } else if (damage == "unknown rtl") {
        const QByteArray text = "x";
        QByteArray m = manifestFor(manifest, "tree.txt", text);
        // U+202E makes the text after it display from right to left. Shown raw, "x" followed by
        // the mark and "bd.kivlah" would look like "xhalvik.db", close to a name the user knows.
        m.replace("\"tree.txt\"", "\"x\u202Ebd.kivlah\"");
        rewrite(good, bad, "x\u202Ebd.kivlah", text, m);
    } else if (damage == "empty database") {
        // An empty literal gives an array that is empty but not null, so rewrite stores a member
        // of zero bytes; QByteArray() would delete it.
        const QByteArray empty = "";
        rewrite(good, bad, "halvik.db", empty, manifestFor(manifest, "halvik.db", empty));
    } else if (damage == "other tables") {
        QTemporaryDir scratch;
        Connection other(QStringLiteral("other"));
        other.setParams({"DriverID=sqlite", "Database=" + scratch.filePath("inna.db")});
        other.connect();
        other.exec("CREATE TABLE faktury (numer TEXT); INSERT INTO faktury VALUES ('FV 1/2026')");
        // Closed before the file is read, so that its bytes are the finished database and not one
        // still in use.
        other.disconnect();
        QFile file(scratch.filePath("inna.db"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        rewrite(good, bad, "auta.db", bytes, manifestFor(manifest, "auta.db", bytes));
    } else if (damage == "huge") {
        QByteArray m = manifest;
        const QByteArray size = "\"size\": " + QByteArray::number(readMember(good, "tree.txt").size());
        // The replacement works on the manifest's text and depends on how the JSON is spaced. If
        // that changed, nothing would be replaced and the archive would be intact; this check
        // makes it show.
        QVERIFY(m.contains(size));
        m.replace(size, "\"size\": 1125899906842624"); // 2^50 bytes
        rewrite(good, bad, "manifest.json", m);
    } else if (damage == "sum beyond range") {
        // Three files of 2^62 bytes: a sum kept in 64 signed bits comes out negative.
        QJsonObject root = QJsonDocument::fromJson(manifest).object();
        QJsonArray files = root.value("files").toArray();
        // The entries are halvik.db, auta.db and tree.txt. Three times 2^62 wraps to -2^62 in 64
        // signed bits, which would pass for less than the free space. The size is written as a
        // double, the form of JSON numbers in Qt, and 2^62 is exact in it.
        for (int i : {0, 3, 4}) {
            QJsonObject file = files[i].toObject();
            file["size"] = 4611686018427387904.0;
            files[i] = file;
        }
        root["files"] = files;
        rewrite(good, bad, "manifest.json", QJsonDocument(root).toJson());
    } else if (damage == "longer") {
        // The digest and size of the first bytes; the member goes on past them.
        const QByteArray tree = readMember(good, "tree.txt");
        // 1 << 20 zero bytes, one mebibyte, follow the real content. A reader that stopped at the
        // declared size would find the digest right, so the restore has to notice that the member
        // goes on.
        const QByteArray longer = tree + QByteArray(1 << 20, '\0');
        rewrite(good, bad, "tree.txt", longer, manifestFor(manifest, "tree.txt", tree));
    }

    // Taken after the backups were written and just before the attempt, so that only the refused
    // restore can account for a difference.
    const auto before = folderState(app.dir.path());
    const QByteArray tables = app.tables();
    const QStringList grid = gridRows(app.employeeGrid());
    try {
        app.backup().restoreFrom(bad);
        // QFAIL returns from the test; it does not throw, so the catch below sees only errors of
        // the restore.
        QFAIL("the archive was accepted");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
    QVERIFY(messages.shown.size() <= 1); // at most the question, asked before the contents are checked
    QCOMPARE(folderState(app.dir.path()), before);
    QCOMPARE(app.tables(), tables);
    QCOMPARE(gridRows(app.employeeGrid()), grid);
    // And the intact archive still restores.
    QVERIFY(app.backup().restoreFrom(good));
    QCOMPARE(app.tables(), tables);
}

// One file placed, the next placement fails: the first is put back, every old file is as it was.
void TestBackup::failureMidwayKeepsTheOldFiles()
{
    RecordingMessages messages;
    Installation app(true);
    QTemporaryDir out;
    const QString archive = out.filePath("kopia.zip");
    QVERIFY(app.backup().backUpTo(archive));

    // The installation moves on after the backup: one more employee.
    Dataset& adprac = app.fdb->adprac;
    // The added employee is what separates the current data from the archive: four rows mean the
    // old files, three would mean the backup's.
    adprac.insert();
    adprac.setFieldValue("NAZWISKOIMIE", "Kowalczyk Jan");
    QCOMPARE(adprac.applyUpdates(), 0);
    const auto before = folderState(app.dir.path());
    const QByteArray tables = app.tables();
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 4);

    // Call 1 goes through, call 2 reports failure without moving anything, and calls from 3 on
    // work again, so putting the first file back can succeed. A hook that failed from 2 on would
    // test a different case, the one of the failed roll-back.
    int renames = 0;
    app.backup().rename = [&renames](const QString& from, const QString& to) {
        return ++renames != 2 && moveOver(from, to); // halvik.db placed; rendo.db's placement
    };
    try {
        app.backup().restoreFrom(archive);
        QFAIL("the failure was not reported");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains("Obecne dane pozostały bez zmian."), qPrintable(e.text()));
    }
    // The state includes folders and hidden files, so this also shows that the staging folder and
    // the record of the restore are gone.
    QCOMPARE(folderState(app.dir.path()), before);
    QCOMPARE(app.tables(), tables);
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 4);
    QVERIFY(rowOf(app.employeeGrid(), "Kowalczyk Jan") >= 0);
}

void TestBackup::declinedQuestionChangesNothing()
{
    RecordingMessages messages;
    Installation app(true);
    QTemporaryDir out;
    const QString archive = out.filePath("kopia.zip");
    QVERIFY(app.backup().backUpTo(archive));
    // Makes the current data differ from the archive. If the restore went ahead in spite of the
    // answer, the digest of halvik.db would change.
    app.fdb->adConnection1.exec("DELETE FROM pracownicy WHERE id = 2");
    const auto before = folderState(app.dir.path());
    messages.answers.enqueue(QMessageBox::Cancel);
    // A declined question is reported by the result false and not by an error, so nothing is
    // caught here.
    QVERIFY(!app.backup().restoreFrom(archive));
    QCOMPARE(folderState(app.dir.path()), before);
}

void TestBackup::longManifestGivesAShortQuestion_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("files");
    // The two texts stop one name short of what they are called, four and eleven names, because
    // the joint before the last name differs: " i " when all are listed, ", " when a count
    // follows. The rows add the last name.
    const QString five = "halvik.db, rendo.db, deklaracje.db, auta.db";
    const QString twelve = five + ", tree.txt, plik-1.txt, plik-2.txt, plik-3.txt, plik-4.txt, plik-5.txt, plik-6.txt";
    QTest::newRow("five") << 0 << five + " i tree.txt";
    QTest::newRow("twelve") << 7 << twelve + " i plik-7.txt";
    // Up to twelve names are listed. Thirteen files are the five real ones and eight added: twelve
    // names and 1 left. Fifteen leave 3 and 4,800 leave 4,788. The three counts also need three
    // Polish forms: plik, pliki, plików.
    QTest::newRow("thirteen") << 8 << twelve + ", plik-7.txt i jeszcze 1 plik";
    QTest::newRow("fifteen") << 10 << twelve + ", plik-7.txt i jeszcze 3 pliki";
    QTest::newRow("4,800") << 4795 << twelve + ", plik-7.txt i jeszcze 4788 plików";
}

// A manifest from outside may list thousands of names: the question lists the first ones and counts the rest.
void TestBackup::longManifestGivesAShortQuestion()
{
    QFETCH(int, added);
    QFETCH(QString, files);
    RecordingMessages messages;
    Installation app(true);
    QTemporaryDir out;
    const QString good = out.filePath("kopia.zip"), listed = out.filePath("lista.zip");
    QVERIFY(app.backup().backUpTo(good));
    QJsonObject root = QJsonDocument::fromJson(readMember(good, "manifest.json")).object();
    QJsonArray names = root.value("files").toArray();
    // The added entries have no member behind them and an invented digest. That is enough, because
    // the question is put before the contents are checked, and the test answers it with Cancel.
    for (int i = 1; i <= added; ++i)
        names.append(QJsonObject{
            {"name", QStringLiteral("plik-%1.txt").arg(i)}, {"size", 1}, {"sha256", QString(64, QLatin1Char('a'))}});
    root["files"] = names;
    const QByteArray manifest = QJsonDocument(root).toJson();
    rewrite(good, listed, "manifest.json", manifest);
    const auto before = folderState(app.dir.path());
    messages.answers.enqueue(QMessageBox::Cancel);
    QVERIFY(!app.backup().restoreFrom(listed));
    QCOMPARE(messages.shown.size(), 1);
    const QString question = messages.shown[0].text;
    QVERIFY2(question.contains("\nPliki: " + files + "\n\n"), qPrintable(question));
    // A bound on the whole question: with thousands of names written out it would be far beyond
    // 600 characters and the dialog would not fit a screen.
    QVERIFY2(question.size() < 600, qPrintable(QString::number(question.size())));
    QCOMPARE(folderState(app.dir.path()), before);
}

// After a web update the installation is of the version the update recorded, not of the one built in.
void TestBackup::manifestNamesTheInstalledVersion()
{
    RecordingMessages messages;
    QTemporaryDir out;
    {
        Installation app(true);
        QVERIFY(app.backup().backUpTo(out.filePath("przed.zip")));
    }
    // The constructor records "7.3" with a line end, as one line of a file; the manifest must give
    // the version without it. The first installation has no record and must give the built-in 1.0.
    Installation updated(true, "7.3");
    QVERIFY(updated.backup().backUpTo(out.filePath("po.zip")));
    QCOMPARE(Backup::read(out.filePath("przed.zip")).version, QStringLiteral("1.0"));
    QCOMPARE(Backup::read(out.filePath("po.zip")).version, QStringLiteral("7.3"));
}

// Returns how a child process that runs a restore ended, killed at its step `killAt` (never, when 0).
int restoreInChild(const QString& archive, const QString& folder, int killAt)
{
    // The child is a copy of the test process, so it works on the folder through Backup::Restore
    // alone and leaves the window and connections it inherited untouched.
    const pid_t child = fork();
    if (child == 0) {
        int steps = 0;
        try {
            Backup::Restore restore(archive, folder, Editions::halvik, expectedOfHalvik());
            restore.commit({}, [&](const QString&) {
                // Steps count from 1, so killAt 0 is never reached. SIGKILL cannot be caught: no
                // destructor or handler runs, and the folder stays exactly as it was at that step,
                // as after a crash.
                if (++steps == killAt)
                    raise(SIGKILL);
            });
        } catch (...) {
            // _exit skips destructors and exit handlers, which here belong to the parent's
            // objects, temporary folders included. Code 3 marks a restore that threw, which the
            // caller tells from a kill by the wait status.
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    // Waiting ensures that the child no longer writes to the folder when the caller starts an
    // installation over it.
    waitpid(child, &status, 0);
    return status;
}

// A restore killed at each step of its commit: the next start finds all the old data or all the new, says
// which, and a further restore works.
void TestBackup::killedRestoreLeavesOldOrNewData()
{
    RecordingMessages messages;
    QTemporaryDir out;
    const QString oldArchive = out.filePath("stara.zip"), newArchive = out.filePath("nowa.zip");
    // Two full sets of data, old and new. After every kill the folder must match one of them
    // entirely; since all five files differ between them, a mixture matches neither.
    QByteArray oldTables, newTables, oldTree, newTree;
    {
        Installation app(true);
        QVERIFY(app.backup().backUpTo(oldArchive));
        oldTables = app.tables();
        oldTree = folderState(app.dir.path()).value("tree.txt");
        // Every file differs in the new data.
        app.fdb->adConnection1.exec("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (4, 'Kowalczyk Jan')");
        app.fdb->adConnection2.exec("UPDATE id SET id = id + 10");
        app.fdb->aDConnection3.exec("INSERT INTO dokumenty (nazwa, patch) VALUES ('PIT-11', 'pit')");
        app.fdb->aDConnection4.exec("DELETE FROM auta WHERE id = 2");
        QFile tree(app.dir.filePath("tree.txt"));
        QVERIFY(tree.open(QIODevice::Append));
        tree.write("+Zlecenia\n");
        tree.close();
        QVERIFY(app.backup().backUpTo(newArchive));
        newTables = app.tables();
        newTree = folderState(app.dir.path()).value("tree.txt");
    }
    // Without a difference between the two sets the loop below would pass whatever the restore
    // did.
    QVERIFY(oldTables != newTables && oldTree != newTree);

    // The old installation, closed, as a template; and the steps of an undisturbed commit.
    QTemporaryDir oldFolder, counting;
    // Restoring into an empty folder yields files that no program has open, and the temporary
    // object is destroyed at the end of the statement. The copy for counting is made before the
    // second commit, so the template keeps the old data.
    Backup::Restore(oldArchive, oldFolder.path(), Editions::halvik, expectedOfHalvik()).commit();
    copyTree(oldFolder.path(), counting.path());
    QStringList steps;
    Backup::Restore(newArchive, counting.path(), Editions::halvik, expectedOfHalvik())
        .commit({}, [&](const QString& step) { steps << step; });
    // The step names are what commit reports. Both indexes count from 0, while the kill number k
    // counts from 1, so a kill at k falls on index k - 1. If a name were missing, indexOf would
    // give -1 and the check would fail.
    const qsizetype journalWritten = steps.indexOf("po zapisie dziennika");
    const qsizetype completeWritten = steps.indexOf("po zapisie zakończenia");
    QVERIFY(journalWritten >= 0 && completeWritten > journalWritten);
    QVERIFY(steps.size() > 20); // four databases and the tree, each moved aside and placed

    for (int k = 1; k <= steps.size(); ++k) {
        const QString at = QStringLiteral("killed at step %1 (%2)").arg(k).arg(steps[k - 1]);
        QTemporaryDir folder;
        // Each kill gets a fresh copy of the template, as the previous one has been changed and
        // recovered.
        copyTree(oldFolder.path(), folder.path());
        const int status = restoreInChild(newArchive, folder.path(), k);
        // Confirms that the child really died at the step. A restore that ended normally or threw
        // would leave a valid folder too and hide a step that was not reached.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(at));

        messages.clear();
        // Starting over the folder is what does the recovery, so everything after this line looks
        // at its result.
        Installation app(folder.path());
        QVERIFY2(app.startError.isEmpty(), qPrintable(at + ": " + app.startError));
        // A step is reported after its work, so a kill on the completion's own index already
        // counts as new. Suppose the record were index 5 and the completion index 20: k = 20 falls
        // on index 19 and must give the old data, k = 21 falls on index 20 and must give the new.
        const bool isNew = k - 1 >= completeWritten;
        QVERIFY2(app.tables() == (isNew ? newTables : oldTables), qPrintable(at));
        QVERIFY2(folderState(app.dir.path()).value("tree.txt") == (isNew ? newTree : oldTree), qPrintable(at));
        QVERIFY2(restoreLeftovers(app.dir.path()).isEmpty(),
                 qPrintable(at + ": " + restoreLeftovers(app.dir.path()).join(", ")));
        const QString told = messages.texts().join('\n');
        // Four stretches, four messages. Before the record nothing was changed; from the record on
        // the old files are put back; exactly at the completion the start finishes the job and
        // says so; after it nothing is left to tell. With the record at index 5, k = 5 belongs to
        // the first stretch and k = 6 to the second.
        if (k - 1 < journalWritten)
            QVERIFY2(told.contains("zanim zdążyło niczego zmienić"), qPrintable(at + ": " + told));
        else if (!isNew)
            QVERIFY2(told.contains("Poprzednie dane zostały przywrócone w całości"), qPrintable(at + ": " + told));
        else if (k - 1 == completeWritten)
            QVERIFY2(told.contains("Zostało dokończone"), qPrintable(at + ": " + told));
        else
            QVERIFY2(told.isEmpty(), qPrintable(at + ": " + told));
        QCOMPARE(app.employeeGrid()->model()->rowCount(), isNew ? 4 : 3);

        // The recovered folder must accept a further restore, from either side, and end on the new
        // data.
        QVERIFY2(app.backup().restoreFrom(newArchive), qPrintable(at));
        QVERIFY2(app.tables() == newTables, qPrintable(at));
    }
}

void TestBackup::failedRollBackIsFinishedAtTheNextStart_data()
{
    QTest::addColumn<bool>("failsAgain");
    // With false only the first attempt to put halvik.db back is refused, so a second attempt
    // inside the same restore can succeed. With true all attempts are refused and the work is left
    // for the next start.
    QTest::newRow("the second try puts the file back") << false;
    QTest::newRow("the file stays aside until the next start") << true;
}

// The placement of the second file fails, and so does putting the first one back.
void TestBackup::failedRollBackIsFinishedAtTheNextStart()
{
    QFETCH(bool, failsAgain);
    RecordingMessages messages;
    Installation app(true);
    QTemporaryDir out, restart;
    const QString archive = out.filePath("kopia.zip");
    QVERIFY(app.backup().backUpTo(archive));
    app.fdb->adConnection1.exec("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (4, 'Kowalczyk Jan')");
    app.fdb->adConnection2.exec("UPDATE id SET id = 5"); // as the program stores an employee: the counter past it
    // The row was inserted past the dataset, so it is closed and opened to read it; otherwise the
    // grid would still show three employees.
    app.fdb->adprac.close();
    app.fdb->adprac.open();
    const QByteArray tables = app.tables();

    int renames = 0, putBack = 0;
    app.backup().rename = [&](const QString& from, const QString& to) {
        // The second move overall is the placement that starts the roll-back. The count goes on
        // with the moves of the roll-back, so this condition holds just once.
        if (++renames == 2) // halvik.db placed; rendo.db's placement
            return false;
        // putBack rises only for moves out of the kept folder, because the name is tested first.
        // With failsAgain false the first such move finds 0 and is refused, the next finds 1 and
        // goes through.
        if (from.endsWith("/poprzednie/halvik.db") && (putBack++ == 0 || failsAgain))
            return false;
        return moveOver(from, to);
    };
    try {
        app.backup().restoreFrom(archive);
        QFAIL("the failure was not reported");
    } catch (const Error& e) {
        if (failsAgain) {
            QVERIFY2(e.text().contains("Nie udało się przywrócić poprzednich plików: halvik.db. Są one bezpieczne"),
                     qPrintable(e.text()));
        } else {
            QVERIFY2(e.text().endsWith("Obecne dane pozostały bez zmian."), qPrintable(e.text()));
        }
    }
    // In the milder case the restore has cleaned up after itself and the test ends here; what
    // follows needs a file still aside.
    if (!failsAgain) {
        QCOMPARE(app.tables(), tables);
        QCOMPARE(app.employeeGrid()->model()->rowCount(), 4);
        QVERIFY(restoreLeftovers(app.dir.path()).isEmpty());
        return;
    }
    // Nothing was opened: the old register waits aside, the backup's copy in its place.
    QVERIFY(Backup::restorePending(app.dir.path()));
    // The folder's name has a random part, so it is found by pattern. It begins with a dot and
    // would not be listed without the hidden flag.
    const QStringList kept = QDir(app.dir.path()).entryList({".przywracanie-*"}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    QVERIFY(QFile::exists(app.dir.filePath(kept[0] + "/poprzednie/halvik.db")));
    const QByteArray placed = folderState(app.dir.path()).value("halvik.db");
    QVERIFY(!app.fdb->adConnection1.isConnected());
    try {
        // While the record is pending, halvik.db is the backup's copy. Work done in it would be
        // lost when the next start puts the old register back, so opening it must fail; the digest
        // is compared afterwards to show that the attempt changed nothing.
        app.fdb->setUpConnection(app.fdb->adConnection1, "halvik.db");
        QFAIL("a connection opened over a pending restore");
    } catch (const Error& e) {
        QVERIFY(e.text().contains("Przerwane przywracanie kopii zapasowej nie zostało dokończone"));
    }
    QCOMPARE(folderState(app.dir.path()).value("halvik.db"), placed);

    // The first installation is still alive in its own folder, so the restart runs over a copy.
    // The new object has the ordinary rename, without the refusing hook, and can finish the
    // roll-back.
    copyTree(app.dir.path(), restart.path());
    messages.clear();
    Installation again(restart.path());
    QVERIFY2(again.startError.isEmpty(), qPrintable(again.startError));
    QCOMPARE(again.tables(), tables);
    QVERIFY(messages.last().contains("Poprzednie dane zostały przywrócone w całości"));
    QVERIFY(restoreLeftovers(again.dir.path()).isEmpty());
    QCOMPARE(again.employeeGrid()->model()->rowCount(), 4);
    QVERIFY(again.backup().restoreFrom(archive));
    // The archive was written before employee 4 was added, so three rows show that this restore
    // was not blocked by the earlier one.
    QCOMPARE(again.employeeGrid()->model()->rowCount(), 3);
}

// An earlier version kept the replaced file under another name and a crash left it there alone.
void TestBackup::leftoverOfAnOlderVersionIsPutBack()
{
    RecordingMessages messages;
    QTemporaryDir folder;
    QByteArray tables;
    {
        Installation app(true);
        tables = app.tables();
        copyTree(app.dir.path(), folder.path());
    }
    // After this move there is no halvik.db, only the file under the old suffix. A start that did
    // not look for it would create an empty register, and the three employees would be missing.
    QVERIFY(QFile::rename(folder.filePath("halvik.db"), folder.filePath("halvik.db.przed-przywroceniem")));
    Installation app(folder.path());
    QVERIFY2(app.startError.isEmpty(), qPrintable(app.startError));
    QCOMPARE(app.tables(), tables);
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 3);
    QVERIFY2(messages.last().contains("przywrócono go pod nazwą „halvik.db”"), qPrintable(messages.last()));
    QVERIFY(restoreLeftovers(app.dir.path()).isEmpty());
}

// A database that cannot be read stops the start-up and the backup, which names it; a restore repairs the
// installation and the start-up goes on.
void TestBackup::brokenInstallationIsRepairedByARestore()
{
    RecordingMessages messages;
    QTemporaryDir out, folder;
    const QString archive = out.filePath("kopia.zip");
    QByteArray tables;
    {
        Installation app(true);
        QVERIFY(app.backup().backUpTo(archive));
        tables = app.tables();
        copyTree(app.dir.path(), folder.path());
    }
    QFile broken(folder.filePath("deklaracje.db"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' lack the SQLite header, so the database cannot be opened. The same bytes
    // are looked for later in the copy made before the restore.
    broken.write(QByteArray(8192, 'x'));
    broken.close();

    Installation app(folder.path());
    QVERIFY(!app.startError.isEmpty());
    // Fewer than 13 steps means the first show stopped on the way; the fleet's connection, opened
    // after the broken one, is still closed. The restore must then carry the start-up to its 13th
    // step.
    QVERIFY(app.gl->firstShowSteps() < 13);
    QVERIFY(!app.fdb->aDConnection4.isConnected());
    const QString second = out.filePath("niepelna.zip");
    try {
        app.backup().backUpTo(second);
        QFAIL("a backup without the unreadable database was written");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains("deklaracje.db") && e.text().contains("Kopia nie została zapisana"),
                 qPrintable(e.text()));
    }
    // Not even a partial archive may remain, as it could later be taken for a full backup.
    QVERIFY(!QFile::exists(second));

    QVERIFY(app.backup().restoreFrom(archive));
    // What the damaged file held is not lost with it: the copy made before the restore keeps it byte for byte.
    QCOMPARE(readMember(app.backup().preRestoreCopy(), "deklaracje.db"), QByteArray(8192, 'x'));
    QCOMPARE(app.gl->firstShowSteps(), 13);
    QCOMPARE(app.tables(), tables);
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 3);
    QVERIFY(app.backup().backUpTo(second));
    QCOMPARE(Backup::read(second).files.size(), size_t(5));
}

// A link would be replaced by a plain file, the file it points to left old.
void TestBackup::linkedDatabaseIsRefused()
{
    RecordingMessages messages;
    QTemporaryDir out, folder, elsewhere;
    const QString archive = out.filePath("kopia.zip");
    {
        Installation app(true);
        QVERIFY(app.backup().backUpTo(archive));
        copyTree(app.dir.path(), folder.path());
    }
    // The real file moves out of the installation and a symbolic link takes its place; the program
    // must still start and read through it.
    QVERIFY(QFile::rename(folder.filePath("auta.db"), elsewhere.filePath("auta.db")));
    QVERIFY(QFile::link(elsewhere.filePath("auta.db"), folder.filePath("auta.db")));
    Installation app(folder.path());
    QVERIFY2(app.startError.isEmpty(), qPrintable(app.startError));
    const auto before = folderState(app.dir.path());
    const QByteArray tables = app.tables();
    try {
        app.backup().restoreFrom(archive);
        QFAIL("the link was replaced");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains("jest dowiązaniem symbolicznym"), qPrintable(e.text()));
    }
    QCOMPARE(folderState(app.dir.path()), before);
    QCOMPARE(app.tables(), tables);
    // folderState follows links and would not notice a plain file with the same content, so the
    // link is checked by itself.
    QVERIFY(QFileInfo(app.dir.filePath("auta.db")).isSymLink());
}

// A database checked and staged, then replaced by a hard link to a file outside the installation before it is put
// in place: the restore takes nothing, the file outside keeps its mode and bytes, the registers are as they were.
void TestBackup::linkedStagedDatabaseIsRefused()
{
    RecordingMessages messages;
    QTemporaryDir out, elsewhere(QDir::temp().filePath("elsewhere-XXXXXX"));
    const QString archive = out.filePath("kopia.zip");
    Installation app(true);
    QVERIFY(app.backup().backUpTo(archive));
    app.fdb->adConnection1.exec("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (4, 'Kowalczyk Jan')");
    const QByteArray tables = app.tables();
    const QString outside = elsewhere.filePath("prywatne.db");
    {
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("cudze dane");
    }
    // Two names of one hard-linked file share its mode as well as its bytes. A restore that set
    // permissions on the staged file would change this one, so the test starts from a known mode.
    QVERIFY(::chmod(QFile::encodeName(outside).constData(), 0600) == 0);
    const auto before = folderState(app.dir.path());

    // The constructor unpacks and checks, commit puts the files in place. The swap is made between
    // the two, so a check made only in the constructor would not see it.
    Backup::Restore restore(archive, app.dir.path(), Editions::halvik, expectedOfHalvik());
    const QString staged = restore.stagedPath("halvik.db");
    QVERIFY(QFile::remove(staged));
    // Hard links work only within one file system, so `elsewhere` and the installation's folder
    // have to lie on the same one.
    QVERIFY(::link(QFile::encodeName(outside).constData(), QFile::encodeName(staged).constData()) == 0);
    try {
        restore.commit();
        QFAIL("a linked file was put in place");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains("ma także inną nazwę (dowiązanie twarde)") &&
                     e.text().endsWith("Obecne dane pozostały bez zmian."),
                 qPrintable(e.text()));
    }
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(outside).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    // One link left means that the staged name has been removed while the file itself stayed.
    QCOMPARE(st.st_nlink, nlink_t(1));
    QCOMPARE(folderState(app.dir.path()), before);
    QVERIFY(!Backup::restorePending(app.dir.path()));
    QCOMPARE(app.tables(), tables);
}

void TestBackup::untrustedRecordChangesNothing_data()
{
    QTest::addColumn<QString>("record");
    QTest::newRow("a staging folder that is a link to another user's folder") << "link";
    QTest::newRow("a new file staged, and no staging folder") << "no staging";
    QTest::newRow("a name outside the restore's files") << "foreign name";
    QTest::newRow("an empty record, a register kept aside") << "empty";
    QTest::newRow("no record, a register kept aside") << "none";
    QTest::newRow("no record, an old copy beside the register") << "none, in place";
    QTest::newRow("no record, an old database's journal kept aside") << "journal aside";
}

// A record of a restore that the program cannot trust, or none: no file is removed or replaced, a register kept
// aside with no file in its place comes back, what stays aside is named, and the data opens as it is.
void TestBackup::untrustedRecordChangesNothing()
{
    QFETCH(QString, record);
    RecordingMessages messages;
    QTemporaryDir folder, elsewhere;
    QByteArray tables;
    {
        Installation app(true);
        tables = app.tables();
        copyTree(app.dir.path(), folder.path());
    }
    const QDir dir(folder.path());
    // An invented staging folder, named the way a restore names its own. Its subfolder
    // "poprzednie" is where replaced files are kept.
    const QString staging = ".przywracanie-abc123";
    const QString kept = staging + "/poprzednie";
    // What the link leads to holds the names a restore uses.
    QVERIFY(QDir(elsewhere.path()).mkpath("poprzednie"));
    // The outside folder repeats the names a restore works with, so a program that followed the
    // link would find files to move or delete. Its state is compared at the end.
    for (const char* name : {"halvik.db", "poprzednie/halvik.db", "list.txt"}) {
        QFile file(elsewhere.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("cudze dane");
    }
    // The basic record says that halvik.db had an earlier file and has a new one staged. The
    // branches change it where their case needs it.
    QJsonObject file{{"name", "halvik.db"}, {"old", true}, {"staged", true}};
    if (record == "link") {
        QVERIFY(QFile::link(elsewhere.path(), dir.filePath(staging)));
    } else if (record == "no staging") {
        // An entry without an earlier file gives nothing to put back. The register present in the
        // folder must stay all the same, since no staging folder supports the record.
        file["old"] = false;
    } else if (record == "foreign name") {
        QVERIFY(dir.mkpath(kept));
        // A copy and not a move, so the register itself is in place and only the odd name lies
        // aside.
        QVERIFY(QFile::copy(dir.filePath("halvik.db"), dir.filePath(kept + "/halvik.db.bak")));
        file = QJsonObject{{"name", "halvik.db.bak"}, {"old", true}, {"staged", false}};
    } else if (record == "none, in place") {
        QVERIFY(dir.mkpath(kept));
        // Here both the register and the kept file exist. The one in place wins, and the kept one
        // must neither replace it nor disappear.
        QVERIFY(QFile::copy(dir.filePath("halvik.db"), dir.filePath(kept + "/halvik.db")));
    } else if (record == "journal aside") {
        // Beside the register it would roll the register back to pages of another file.
        QVERIFY(dir.mkpath(kept));
        QFile other(dir.filePath(kept + "/halvik.db-journal"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(QByteArray(4096, 'j'));
    } else {
        QVERIFY(dir.mkpath(kept));
        // Both the empty record and the missing one come here: the register is moved, so its place
        // is empty and the kept file is the only copy of the data.
        QVERIFY(QFile::rename(dir.filePath("halvik.db"), dir.filePath(kept + "/halvik.db")));
    }
    // The record is written for four of the seven cases. In the case "empty" the file is created
    // and left with zero bytes.
    const bool written = record != "none" && record != "none, in place" && record != "journal aside";
    if (written) {
        QFile journal(dir.filePath(".przywracanie.json"));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        if (record != "empty")
            journal.write(
                QJsonDocument(QJsonObject{{"staging", staging}, {"state", "replacing"}, {"files", QJsonArray{file}}})
                    .toJson());
    }
    // And a journal killed while it was written, which never took its name.
    QFile partial(dir.filePath("..przywracanie.json.4242.tmp"));
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.write("{\"staging\": \".przywra");
    partial.close();
    const auto outside = folderState(elsewhere.path());

    Installation app(folder.path());
    // A half-written record was never renamed to its real name, so it says nothing about the data
    // and the start removes it. restoreLeftovers would not match its name, hence the check by
    // path.
    QVERIFY(!QFile::exists(app.dir.filePath("..przywracanie.json.4242.tmp")));
    QVERIFY2(app.startError.isEmpty(), qPrintable(app.startError));
    QCOMPARE(app.tables(), tables);
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 3);
    QCOMPARE(folderState(elsewhere.path()), outside);
    QVERIFY(!Backup::restorePending(app.dir.path()));
    const QString told = messages.texts().join('\n');
    // The message must not claim that a restore was undone or completed when its record could not
    // be relied on.
    QVERIFY2(!told.contains("przywrócone w całości") && !told.contains("Zostało dokończone"), qPrintable(told));
    if (written)
        QVERIFY2(told.contains("Nie usunięto ani nie zastąpiono żadnego pliku"), qPrintable(told));
    if (record == "empty" || record == "none")
        QVERIFY2(told.contains("Brakowało pliku „halvik.db”: przywrócono go z folderu"), qPrintable(told));
    if (record == "foreign name" || record == "none, in place" || record == "journal aside") {
        // The copy stays where it is, and the message says where.
        const QString copy = record == "foreign name"    ? "halvik.db.bak"
                             : record == "journal aside" ? "halvik.db-journal"
                                                         : "halvik.db";
        QVERIFY(QFile::exists(app.dir.filePath(kept + "/" + copy)));
        QVERIFY2(told.contains(QDir(app.dir.path()).filePath(kept)) && told.contains("„" + copy + "”"),
                 qPrintable(told));
    }
    if (record == "link")
        QVERIFY(QFileInfo(app.dir.filePath(staging)).isSymLink());
}

void TestBackup::fullDiskStopsTheRestore_data()
{
    // One restore makes two durable writes that matter here: the first is the record that
    // replacing begins, the second the record that it is complete. Each can fail while writing,
    // syncing or renaming, which gives six cases; the seventh keeps the disk full from the second
    // write on.
    QTest::addColumn<int>("failing"); // the restore's durable write that fails, from 1
    QTest::addColumn<DurableFiles::Stage>("stage");
    QTest::addColumn<bool>("staysFull"); // every write from then on fails too
    QTest::newRow("the journal's bytes") << 1 << DurableFiles::Stage::Write << false;
    QTest::newRow("the journal's sync") << 1 << DurableFiles::Stage::Sync << false;
    QTest::newRow("the journal's rename") << 1 << DurableFiles::Stage::Commit << false;
    QTest::newRow("the completion's bytes") << 2 << DurableFiles::Stage::Write << false;
    QTest::newRow("the completion's sync") << 2 << DurableFiles::Stage::Sync << false;
    QTest::newRow("the completion's rename") << 2 << DurableFiles::Stage::Commit << false;
    QTest::newRow("the disk full from the completion on") << 2 << DurableFiles::Stage::Write << true;
}

// The disk fills at one write of the restore: the restore stops with every old file as it was, says so, and the
// next start finds nothing to do; once there is room, the restore goes through.
void TestBackup::fullDiskStopsTheRestore()
{
    QFETCH(int, failing);
    QFETCH(DurableFiles::Stage, stage);
    QFETCH(bool, staysFull);
    RecordingMessages messages;
    Installation app(true);
    QTemporaryDir out, restart;
    const QString archive = out.filePath("kopia.zip");
    QVERIFY(app.backup().backUpTo(archive));
    app.fdb->adConnection1.exec("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (4, 'Kowalczyk Jan')");
    app.fdb->adConnection2.exec("UPDATE id SET id = 5"); // as the program stores an employee: the counter past it
    app.fdb->adprac.close();
    app.fdb->adprac.open();
    const auto before = folderState(app.dir.path());
    const QByteArray tables = app.tables();

    int writes = 0;
    // The Write stage opens each durable write, so counting it numbers the writes, and Sync and
    // Commit of the same write still see that number. For failing 2 and stage Sync, write 1
    // passes, write 2 passes its Write stage and gets ENOSPC at Sync. A result of 0 lets the stage
    // go ahead.
    DurableFiles::setFault([&](const QString&, DurableFiles::Stage at) {
        if (at == DurableFiles::Stage::Write)
            ++writes;
        return (writes == failing || (staysFull && writes > failing)) && at == stage ? ENOSPC : 0;
    });
    try {
        app.backup().restoreFrom(archive);
        // The fault is global and refers to local variables, so it is removed on both ways out:
        // here, before QFAIL returns from the test, and first thing in the catch.
        DurableFiles::setFault({});
        QFAIL("the full disk was not reported");
    } catch (const Error& e) {
        DurableFiles::setFault({});
        QVERIFY2(e.text().contains("nie można zapisać pliku") && e.text().contains(strerror(ENOSPC)) &&
                     e.text().endsWith("Obecne dane pozostały bez zmian."),
                 qPrintable(e.text()));
    }
    // Shows that the counted write was reached, so the error came from the fault and not from
    // something earlier.
    QVERIFY(writes >= failing);
    QCOMPARE(folderState(app.dir.path()), before);
    QCOMPARE(app.tables(), tables);
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 4);
    QVERIFY(!Backup::restorePending(app.dir.path()));

    copyTree(app.dir.path(), restart.path());
    messages.clear();
    Installation again(restart.path());
    QVERIFY2(again.startError.isEmpty(), qPrintable(again.startError));
    // Silence is the expected result: the failed restore removed its record, and the next start
    // must not report an interrupted one.
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(again.tables(), tables);
    QVERIFY(again.backup().restoreFrom(archive));
    QCOMPARE(again.employeeGrid()->model()->rowCount(), 3);
}

// A restore of the wrong archive is undone by restoring the copy it made first: an archive of the same kind,
// beside the one restored, that Python's zipfile reads whole, holding the registers as they were, dependent rows
// included; restored, it brings every row back, as sqlite3 reads the files.
void TestBackup::copyBeforeTheRestoreUndoesIt()
{
    RecordingMessages messages;
    Installation app(true);
    QTemporaryDir out, unpacked;
    const QString archive = out.filePath("kopia grudzień.zip");
    QVERIFY(app.backup().backUpTo(archive));
    // After the backup: an employee with a lateness and a sick leave, a lateness of an earlier one, a vehicle.
    Dataset& adspoz = app.fdb->adspoz;
    // One change goes through the dataset, as a user makes it, and the rest by SQL. The copy made
    // before the restore must hold both.
    adspoz.insert();
    adspoz.setFieldValue("idprac", 3);
    adspoz.setFieldValue("DATA", QDate(2026, 4, 2));
    adspoz.setFieldValue("OPIS", "lekarz");
    QCOMPARE(adspoz.applyUpdates(), 0);
    app.fdb->adConnection1.exec("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (4, 'Kowalczyk Jan');"
                                "INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (4, '2026-04-01', 'autobus');"
                                "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES "
                                "(4, '2026-04-06', '2026-04-10', '5')");
    app.fdb->adConnection2.exec("UPDATE id SET id = 5");
    app.fdb->aDConnection4.exec("INSERT INTO auta (id, MARKA, NRREJ) VALUES (4, 'Opel', 'GD 4477A')");
    // These two datasets were bypassed by the SQL above and are opened again to show the new rows.
    for (Dataset* dataset : {&app.fdb->adprac, &app.fdb->adauta}) {
        dataset->close();
        dataset->open();
    }
    const QStringList queries{"select id, NAZWISKOIMIE from pracownicy order by id",
                              "select idprac, DATA, OPIS from spoznienia order by rowid",
                              "select id, DATAROZ, DATAZAK from zwolnienia order by rowid"};
    // Reads a folder with the sqlite3 program, so the same queries can run on the installation and
    // on an unpacked archive, without the program's own reading code in between. "4|Kowalczyk Jan"
    // is what a row looks like.
    const auto registers = [&](const QString& folder) {
        QStringList rows;
        for (const QString& sql : queries)
            rows << sqliteRows(QDir(folder).filePath("halvik.db"), sql);
        return rows << sqliteRows(QDir(folder).filePath("auta.db"), "select id, NRREJ from auta order by id")
                    << sqliteRows(QDir(folder).filePath("rendo.db"), "select id from id");
    };
    const QStringList current = registers(app.dir.path());
    // Makes sure the rows added after the backup are really there before the test claims they come
    // back.
    QVERIFY(current.contains("4|Kowalczyk Jan") && current.contains("4|2026-04-01|autobus") &&
            current.contains("3|2026-04-02|lekarz") && current.contains("4|GD 4477A") && current.contains("5"));
    const QByteArray tables = app.tables();

    ChosenFiles chosen({archive});
    messages.clear();
    app.gl->ribbonButton("RestoreButton2")->click();
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown[0].buttons, QStringList({"Przywróć", "Anuluj"}));
    const QString copy = app.backup().preRestoreCopy();
    QVERIFY2(messages.last().contains("„" + copy + "”"), qPrintable(messages.last()));
    QCOMPARE(QFileInfo(copy).absolutePath(), out.path());
    // The name carries date and time, with dots in the time because colons are not allowed in file
    // names everywhere, and optionally a number in brackets.
    static const QRegularExpression named(
        "^Kopia przed przywróceniem \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d( \\(\\d+\\))?\\.zip$");
    QVERIFY2(named.match(QFileInfo(copy).fileName()).hasMatch(), qPrintable(copy));
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 3);
    QVERIFY(!registers(app.dir.path()).contains("4|Kowalczyk Jan"));

    // An equal list shows more than the names: the helper returns an error text instead if a
    // checksum is wrong or the archive cannot be read.
    QCOMPARE(pythonUnzip(copy, unpacked.path()),
             QStringList({"auta.db", "deklaracje.db", "halvik.db", "manifest.json", "rendo.db", "tree.txt"}));
    QCOMPARE(registers(unpacked.path()), current);
    QCOMPARE(Backup::read(copy).edition, Editions::halvik);

    // Undone through the window, as the message says.
    chosen.answers.enqueue(copy);
    messages.clear();
    app.gl->ribbonButton("RestoreButton2")->click();
    QVERIFY2(messages.last().startsWith("Dane zostały przywrócone z kopii zapasowej."), qPrintable(messages.last()));
    // The undo adds one more restore event to the history, which the dump leaves out; everything
    // else must be equal.
    QCOMPARE(app.tables(), tables);
    QCOMPARE(registers(app.dir.path()), current);
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 4);
    clickRow(app.employeeGrid(), rowOf(app.employeeGrid(), "Kowalczyk Jan"));
    // Employee 4 has a single lateness, so one row shows that dependent rows came back and are
    // tied to the right employee.
    QCOMPARE(gridRows(app.latenessGrid()).size(), 1);
    QCOMPARE(app.counter(), QStringLiteral("5"));
    // That restore kept a copy of its own; the first stays where it was.
    QVERIFY(app.backup().preRestoreCopy() != copy);
    QVERIFY(QFileInfo(copy).isFile() && QFileInfo(app.backup().preRestoreCopy()).isFile());
}

void TestBackup::copyThatCannotBeWrittenStopsTheRestore_data()
{
    QTest::addColumn<bool>("roomForTheDatabases"); // the copies of the databases fit, the archive does not
    QTest::addColumn<QString>("why");              // the cause the message names
    // The cause differs with the place of the failure: SQLite's own text while a database is being
    // copied, the system's text while the archive is being written.
    QTest::newRow("no room for the first database") << false << "database or disk is full";
    QTest::newRow("room for the databases, not for the archive") << true << QString::fromLocal8Bit(strerror(ENOSPC));
}

// The archive to restore lies on a disk that has no room for the copy of the current data: the restore stops before
// anything is replaced, says why and what to do, and leaves nothing on that disk.
void TestBackup::copyThatCannotBeWrittenStopsTheRestore()
{
    QFETCH(bool, roomForTheDatabases);
    QFETCH(QString, why);
    RecordingMessages messages;
    Installation app(true);
    QTemporaryDir out, mountPoint;
    QVERIFY(app.backup().backUpTo(out.filePath("kopia.zip")));
    // The changes are made after the backup, so the installation holds more than the archive and a
    // restore that went through would show as three employees.
    app.fdb->adConnection1.exec("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (4, 'Kowalczyk Jan');"
                                "INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (4, '2026-04-01', 'autobus')");
    app.fdb->adConnection2.exec("UPDATE id SET id = 5");
    app.fdb->adprac.close();
    app.fdb->adprac.open();
    // The category tree grown by what does not compress: the archive needs more room than a database's journal.
    QFile tree(app.dir.filePath("tree.txt"));
    QVERIFY(tree.open(QIODevice::Append));
    // 32 KiB from a generator with a fixed seed, the same on each run. fillRange counts 32-bit
    // numbers, hence the division: 32768 / 4 = 8192 of them.
    QByteArray noise(32 * 1024, Qt::Uninitialized);
    QRandomGenerator(42).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QVERIFY(tree.write(noise) == noise.size());
    tree.close();

    // A database is copied page for page; while one is copied, its journal takes a page.
    constexpr qint64 page = 4096;
    // Rounds up to whole pages, as tmpfs hands out its space: 1 gives 4096, 4096 stays 4096, 4097
    // gives 8192.
    const auto pages = [](qint64 bytes) { return (bytes + page - 1) / page * page; };
    qint64 databases = 0;
    for (const char* name : {"halvik.db", "rendo.db", "deklaracje.db", "auta.db"})
        databases += pages(QFileInfo(app.dir.filePath(name)).size());
    const qint64 archiveSize = pages(QFileInfo(out.filePath("kopia.zip")).size());
    // The first case leaves room for the archive to restore and nothing else, so copying the first
    // database fails. The second adds the four databases and a journal page, so their copies fit
    // and the new archive, larger by the noise, does not.
    SmallDisk disk(mountPoint.path(), archiveSize + (roomForTheDatabases ? databases + page : 0));
    // A failed mount is reported as such. Without this the archive would be copied to the ordinary
    // disk, which has room, and the restore would succeed for no visible reason.
    if (!disk.mounted)
        QFAIL(qPrintable("a small tmpfs could not be mounted (the test runs as root, as the tests do): " + disk.error));
    const QString archive = mountPoint.filePath("kopia.zip");
    QVERIFY(QFile::copy(out.filePath("kopia.zip"), archive));
    const auto before = folderState(app.dir.path());
    const QByteArray tables = app.tables();

    ChosenFiles chosen({archive});
    messages.clear();
    app.gl->ribbonButton("RestoreButton2")->click();
    QCOMPARE(messages.shown.size(), 2);
    // The ribbon button turns the error into a message of its own, the second after the question;
    // calling restoreFrom directly would throw it.
    QCOMPARE(messages.shown[1].kind, Messages::Kind::Error);
    const QString told = messages.last();
    QVERIFY2(told.startsWith("Nie przywrócono kopii zapasowej: przed przywróceniem program zapisuje kopię obecnych "
                             "danych, a tej kopii nie można zapisać.\n\nNie można zapisać kopii zapasowej „" +
                             mountPoint.path() + "/Kopia przed przywróceniem "),
             qPrintable(told));
    QVERIFY2(told.contains(why), qPrintable(told));
    QVERIFY2(told.endsWith("Zwolnij miejsce na dysku albo przenieś plik kopii zapasowej do folderu, w którym można "
                           "zapisywać, i spróbuj ponownie. Obecne dane pozostały bez zmian."),
             qPrintable(told));
    QCOMPARE(folderState(app.dir.path()), before);
    QCOMPARE(app.tables(), tables);
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 4);
    QVERIFY(!Backup::restorePending(app.dir.path()));
    // Neither the copies of the databases nor a partial archive may stay behind, or the next
    // attempt would have still less room.
    QCOMPARE(QDir(mountPoint.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"kopia.zip"}));

    // With room, the same archive restores.
    chosen.answers.enqueue(out.filePath("kopia.zip"));
    app.gl->ribbonButton("RestoreButton2")->click();
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 3);
}

// The update check compares the recorded version with the publisher's: the catalogue must not fall behind it.
void TestBackup::olderBackupKeepsTheNewerCatalogue()
{
    RecordingMessages messages;
    QTemporaryDir out;
    const QString archive = out.filePath("stara.zip");
    {
        Installation app(true);
        // A marked entry in each catalogue tells afterwards which one is in place: 2019 from the
        // backup or 2026 from the installation.
        app.fdb->aDConnection3.exec("INSERT INTO dokumenty (nazwa, patch) VALUES ('PIT-37 (2019)', 'stare')");
        QVERIFY(app.backup().backUpTo(archive));
    }
    Installation updated(false, "7.3");
    updated.fdb->aDConnection3.exec("INSERT INTO dokumenty (nazwa, patch) VALUES ('PIT-37 (2026)', 'nowe')");
    ChosenFiles chosen({archive});
    updated.gl->ribbonButton("RestoreButton2")->click();
    QVERIFY2(messages.last().startsWith("Dane zostały przywrócone z kopii zapasowej."), qPrintable(messages.last()));
    QVERIFY2(messages.last().contains("pozostał w zainstalowanej wersji 7.3, nowszej niż wersja kopii zapasowej (1.0)"),
             qPrintable(messages.last()));
    // Only the 2026 entry may be there: the catalogue is kept whole, not merged. The registers
    // still come from the backup, as the three employees show.
    QCOMPARE(AppFixture::fileRows(updated.fdb->aDConnection3, "select nazwa from dokumenty"),
             QStringList({"PIT-37 (2026)"}));
    QCOMPARE(updated.employeeGrid()->model()->rowCount(), 3);
    QVERIFY(restoreLeftovers(updated.dir.path()).isEmpty());
}

// A newer backup brings its catalogue; the recorded version stays, so the update check offers the rest again.
void TestBackup::newerBackupBringsItsCatalogue()
{
    RecordingMessages messages;
    QTemporaryDir out;
    const QString archive = out.filePath("nowa.zip");
    {
        Installation app(true, "7.3");
        app.fdb->aDConnection3.exec("INSERT INTO dokumenty (nazwa, patch) VALUES ('PIT-37 (2026)', 'nowe')");
        QVERIFY(app.backup().backUpTo(archive));
    }
    Installation older(false);
    QVERIFY(older.backup().restoreFrom(archive));
    QCOMPARE(AppFixture::fileRows(older.fdb->aDConnection3, "select nazwa from dokumenty"),
             QStringList({"PIT-37 (2026)"}));
    // The restore brings the catalogue but writes no version record. installedVersion therefore
    // falls back to the version passed to it, and the installation counts as 1.0.
    QVERIFY(!QFile::exists(older.dir.filePath(WebUpdate::versionFileName())));
    QCOMPARE(WebUpdate::installedVersion(older.dir.path(), "1.0"), QStringLiteral("1.0"));
}

// One archive format: the registers of an installation on a server restore into one on files, and back.
void TestBackup::serverArchiveRestoresIntoFilesAndBack()
{
    RecordingMessages messages;
    PgServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable("the PostgreSQL server of the test did not start: " + error));
    QVERIFY2(server.createDatabase("firma", &error), qPrintable(error));
    QTemporaryDir template_, out;
    // This settings file is all that the template holds. An installation started over a copy of
    // the folder finds it and keeps its registers on the server; the databases in the folder are
    // created at the start.
    QFile settings(template_.filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(server.params("firma").join('\n').toUtf8());
    settings.close();

    const QString fromServer = out.filePath("z-serwera.zip"), fromFiles = out.filePath("z-plikow.zip");
    {
        Installation desk(template_.path());
        QVERIFY2(desk.startError.isEmpty(), qPrintable(desk.startError));
        QVERIFY(desk.fdb->usesServer());
        Dataset& adprac = desk.fdb->adprac;
        for (const char* name : {"Nowak Anna", "Wiśniewski Łukasz", "Zając Żaneta"}) {
            adprac.insert();
            // The id is taken from the program's counter, so it goes up by one per employee and
            // the rows can be read back in this order.
            adprac.setFieldValue("id", desk.fdb->takeId());
            adprac.setFieldValue("NAZWISKOIMIE", QString::fromUtf8(name));
            QCOMPARE(adprac.applyUpdates(), 0);
        }
        QCOMPARE(desk.employeeGrid()->model()->rowCount(), 3);
        QVERIFY(desk.backup().backUpTo(fromServer));
        // The local file's own registers are empty: the archive holds the server's.
        QCOMPARE(AppFixture::fileRows(desk.fdb->adConnection1, "select count(*) from pracownicy"), QStringList({"0"}));
    }

    Installation files(false);
    QVERIFY(files.backup().restoreFrom(fromServer));
    QCOMPARE(sorted(gridRows(files.employeeGrid())).size(), 3);
    QCOMPARE(AppFixture::fileRows(files.fdb->adConnection1, "select NAZWISKOIMIE from pracownicy order by id"),
             QStringList({"Nowak Anna", "Wiśniewski Łukasz", "Zając Żaneta"}));
    // The name is changed on the way, so the return trip can be told from registers that stayed on
    // the server untouched.
    files.fdb->adConnection1.exec("UPDATE pracownicy SET NAZWISKOIMIE = 'Nowak-Kowalska Anna' WHERE id = 1");
    QVERIFY(files.backup().backUpTo(fromFiles));

    // A second desk with fresh local files, while the server still holds what the first desk wrote
    // there. The restore has to replace those registers.
    Installation desk(template_.path());
    QVERIFY(desk.fdb->usesServer());
    QVERIFY(desk.backup().restoreFrom(fromFiles));
    // The column is quoted because PostgreSQL folds unquoted names to lower case. The order inside
    // string_agg makes the result a fixed text.
    QCOMPARE(server.psql("firma", "select string_agg(\"NAZWISKOIMIE\", ', ' order by id) from pracownicy"),
             QStringLiteral("Nowak-Kowalska Anna, Wiśniewski Łukasz, Zając Żaneta"));
    // The copy made first was built from the server, as a backup is: its registers as they were there.
    QTemporaryDir unpacked;
    QVERIFY(pythonUnzip(desk.backup().preRestoreCopy(), unpacked.path()).contains("halvik.db"));
    QCOMPARE(sqliteRows(unpacked.filePath("halvik.db"), "select NAZWISKOIMIE from pracownicy order by id"),
             QStringList({"Nowak Anna", "Wiśniewski Łukasz", "Zając Żaneta"}));
    QVERIFY(rowOf(desk.employeeGrid(), "Nowak-Kowalska Anna") >= 0);
}

namespace
{
// A restore of an installation whose registers a server keeps, in a child process killed at its step `killAt`;
// the server step connects on its own, as the program's connection does not cross a fork.
int serverRestoreInChild(const QString& archive, const QString& folder, const QStringList& server, int killAt)
{
    // Works like restoreInChild: a kill leaves everything as it stood at that step, and codes 3
    // and 0 tell an error and a full run from a kill.
    const pid_t child = fork();
    if (child == 0) {
        int steps = 0;
        try {
            Backup::Restore restore(archive, folder, Editions::halvik, expectedOfHalvik());
            std::vector<RegisterCopy::File> files;
            // Databases whose schema has no register tables are left out of the list: they are
            // replaced as local files, while the listed ones are copied to the server from their
            // staged files.
            for (const auto& [name, schema] :
                 {std::pair{"halvik.db", Connection::Schema::Documents}, std::pair{"rendo.db", Connection::Schema::Ids},
                  std::pair{"deklaracje.db", Connection::Schema::Declarations},
                  std::pair{"auta.db", Connection::Schema::Fleet}})
                if (!RegisterCopy::registerTables(schema).isEmpty())
                    files.push_back({restore.stagedPath(name), schema});
            restore.commit(
                {},
                [&](const QString&) {
                    if (++steps == killAt)
                        raise(SIGKILL);
                },
                [&](const QString& marker) {
                    // The marker that commit hands over goes to the server together with the
                    // registers. The connection is opened here, at the server step, and closed
                    // again when the function returns.
                    Connection connection(QStringLiteral("serwer"), Connection::Schema::Registers);
                    connection.setParams(server);
                    connection.connect();
                    RegisterCopy::replaceOnServer(files, connection, marker);
                });
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}
} // namespace

// A restore on a server installation killed at each step: the next start finds the server's registers and the
// files both as they were or both from the backup, and says which.
void TestBackup::killedServerRestoreEndsOnOneSide()
{
    RecordingMessages messages;
    PgServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable("the PostgreSQL server of the test did not start: " + error));
    QVERIFY2(server.createDatabase("firma", &error), qPrintable(error));
    QTemporaryDir template_, out, installedDir;
    QFile settings(template_.filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(server.params("firma").join('\n').toUtf8());
    settings.close();
    // Asks the server directly through psql, so the answer does not depend on a running
    // installation.
    const auto employees = [&] {
        return server.psql("firma", "select string_agg(\"NAZWISKOIMIE\", ', ' order by id) from pracownicy");
    };
    const QString backup = out.filePath("kopia.zip"), current = out.filePath("obecna.zip");
    QString backupRows, currentRows;
    QByteArray backupCatalogue, currentCatalogue;
    {
        Installation desk(template_.path());
        QVERIFY2(desk.startError.isEmpty(), qPrintable(desk.startError));
        Dataset& adprac = desk.fdb->adprac;
        for (const char* name : {"Nowak Anna", "Wiśniewski Łukasz", "Zając Żaneta"}) {
            adprac.insert();
            adprac.setFieldValue("id", desk.fdb->takeId());
            adprac.setFieldValue("NAZWISKOIMIE", QString::fromUtf8(name));
            QCOMPARE(adprac.applyUpdates(), 0);
        }
        QVERIFY(desk.backup().backUpTo(backup));
        backupRows = employees();
        backupCatalogue = dumpTables(desk.fdb->aDConnection3);
        // After the backup: an employee on the server, a form in the local catalogue.
        adprac.insert();
        adprac.setFieldValue("id", desk.fdb->takeId());
        adprac.setFieldValue("NAZWISKOIMIE", "Kowalczyk Jan");
        QCOMPARE(adprac.applyUpdates(), 0);
        desk.fdb->aDConnection3.exec("INSERT INTO dokumenty (nazwa, patch) VALUES ('PIT-11', 'pit')");
        QVERIFY(desk.backup().backUpTo(current));
        currentRows = employees();
        currentCatalogue = dumpTables(desk.fdb->aDConnection3);
        // Copied with the settings file in it, so installations started from this folder use the
        // same server database.
        copyTree(desk.dir.path(), installedDir.path());
    }
    QVERIFY(backupRows != currentRows && backupCatalogue != currentCatalogue);
    const QString installed = installedDir.path();

    // The steps of an undisturbed restore, the server's among them.
    QStringList steps;
    {
        QTemporaryDir counting;
        copyTree(installed, counting.path());
        // The server step does nothing in this run. commit still reports its steps, the server's
        // among them, and the server keeps the current registers.
        Backup::Restore(backup, counting.path(), Editions::halvik, expectedOfHalvik())
            .commit(
                {}, [&](const QString& step) { steps << step; }, [](const QString&) {});
    }
    // On a server installation the turning point is the change on the server and not the
    // completion record: once the server has the backup's registers, the files must follow them.
    const qsizetype serverDone = steps.indexOf("po zmianie rejestrów na serwerze");
    QVERIFY(serverDone > steps.indexOf("po zapisie dziennika"));

    for (int k = 1; k <= steps.size(); ++k) {
        const QString at = QStringLiteral("killed at step %1 (%2)").arg(k).arg(steps[k - 1]);
        // The server as it stands before the restore.
        {
            // One server serves all rounds, so a round that ended on the new side has to be undone
            // before the next. The installation started here is a copy, and `installed` itself
            // stays unchanged.
            Installation desk(installed);
            QVERIFY2(desk.startError.isEmpty(), qPrintable(at + ": " + desk.startError));
            if (employees() != currentRows)
                QVERIFY(desk.backup().restoreFrom(current));
        }
        QCOMPARE(employees(), currentRows);
        QTemporaryDir folder;
        copyTree(installed, folder.path());
        const int status = serverRestoreInChild(backup, folder.path(), server.params("firma"), k);
        // A child that failed to reach the server would exit with 3 and is caught here, before its
        // untouched data could pass for a correct old state.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(at));

        messages.clear();
        Installation app(folder.path());
        QVERIFY2(app.startError.isEmpty(), qPrintable(at + ": " + app.startError));
        QVERIFY2(app.fdb->usesServer(), qPrintable(at));
        // The step on the server is reported after its work, so a kill at that very index counts
        // as new, as with the completion record in the test on files.
        const bool isNew = k - 1 >= serverDone;
        const QString told = messages.texts().join('\n');
        QVERIFY2(employees() == (isNew ? backupRows : currentRows), qPrintable(at + ": " + employees()));
        QVERIFY2(dumpTables(app.fdb->aDConnection3) == (isNew ? backupCatalogue : currentCatalogue), qPrintable(at));
        QVERIFY2(restoreLeftovers(app.dir.path()).isEmpty(),
                 qPrintable(at + ": " + restoreLeftovers(app.dir.path()).join(", ")));
        // At the last step the restore is as good as over and no particular message is asked for.
        // Kills before the record is written are not checked for a message either, only for their
        // data.
        if (isNew && k < steps.size())
            QVERIFY2(told.contains("program pracuje na danych z kopii zapasowej"), qPrintable(at + ": " + told));
        else if (!isNew && k - 1 >= steps.indexOf("po zapisie dziennika"))
            QVERIFY2(told.contains("Poprzednie dane zostały przywrócone w całości"), qPrintable(at + ": " + told));
        // The counts are the reverse of those in the test on files: the backup holds three
        // employees here and the current registers four.
        QCOMPARE(app.employeeGrid()->model()->rowCount(), isNew ? 3 : 4);
    }
}

// The generated moc file is included below because the class with Q_OBJECT is declared in a source
// file, not a header.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
