#include "appfixture.h"
#include "backup.h"
#include "databackup.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "error.h"
#include "fleetarea.h"
#include "recordingmessages.h"
#include "ribbon.h"
#include "userinput.h"
#include "webupdate.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QToolButton>
#include <sqlite3.h>
#include <zip.h>

namespace
{

const QString employees = QStringLiteral(
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, forma, DATAZAT) VALUES "
    "(1, 'Nowak Anna', 'Księgowa', '2019-02-01'), (2, 'Wiśniewski Łukasz', 'Kierowca', '2020-05-11'), "
    "(3, 'Zając Żaneta', 'Kadrowa', '2021-09-30');"
    "INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (2, '2026-03-02', '15 minut'), (2, '2026-03-09', 'korek');");
const QString vehicles = QStringLiteral("INSERT INTO auta (id, MARKA, NRREJ) VALUES (1, 'Fiat', 'WA 12345'), "
                                        "(2, 'Škoda', 'KR 9Ł001'), (3, 'Ford', 'PO 7E7E7')");

// Every table of a database file, every value with its type and bytes, read through the program's connection.
QByteArray dumpTables(Connection& connection)
{
    QByteArray dump;
    sqlite3* db = connection.handle();
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' order by name", -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const QByteArray table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        dump += "table " + table + '\n';
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "select rowid, * from \"" + table + "\" order by rowid", -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                dump += QByteArray::number(sqlite3_column_type(rows, c)) + ':';
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(rows, c));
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
    QMap<QString, QByteArray> state;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith("-journal"))
            continue;
        QFile file(path);
        QByteArray digest = "folder";
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        state.insert(QDir(folder).relativeFilePath(path), digest);
    }
    return state;
}

QByteArray readMember(const QString& archivePath, const char* name)
{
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
    QFile::remove(to);
    QVERIFY(QFile::copy(from, to));
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(to).constData(), 0, &code);
    QVERIFY(archive);
    const auto replace = [&](const char* name, const QByteArray& data) {
        zip_source_t* source = zip_source_buffer(archive, data.constData(), data.size(), 0);
        QVERIFY(zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) >= 0);
    };
    if (bytes.isNull())
        QVERIFY(zip_delete(archive, zip_name_locate(archive, member, 0)) == 0);
    else
        replace(member, bytes);
    if (!manifest.isNull())
        replace("manifest.json", manifest);
    QCOMPARE(zip_close(archive), 0);
}

// The manifest with one file's digest and size made to match other bytes.
QByteArray manifestFor(const QByteArray& manifest, const QString& name, const QByteArray& bytes)
{
    QJsonObject root = QJsonDocument::fromJson(manifest).object();
    QJsonArray files = root.value("files").toArray();
    for (int i = 0; i < files.size(); ++i) {
        QJsonObject file = files[i].toObject();
        if (file.value("name").toString() == name) {
            file["sha256"] = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            file["size"] = bytes.size();
            files[i] = file;
        }
    }
    root["files"] = files;
    return QJsonDocument(root).toJson();
}

// An installation of the full edition with rows in its registers, started and showing the employees.
struct Installation : AppFixture {
    // `updatedTo`: the version a completed web update recorded, when there was one.
    explicit Installation(bool withRows, const QByteArray& updatedTo = {}) : AppFixture(Editions::halvik)
    {
        if (!updatedTo.isEmpty()) {
            QFile recorded(dir.filePath(WebUpdate::versionFileName()));
            recorded.open(QIODevice::WriteOnly);
            recorded.write(updatedTo + '\n');
        }
        if (withRows) {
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
        return dumpTables(fdb->adConnection1) + dumpTables(fdb->adConnection2) + dumpTables(fdb->aDConnection3) +
               dumpTables(fdb->aDConnection4);
    }
};

} // namespace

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
    void manifestNamesTheInstalledVersion();
};

void TestBackup::buttons()
{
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
    RecordingMessages messages;
    Installation source(true);
    // The user works first: a lateness record of the middle employee, the change applied.
    Dataset& adspoz = source.fdb->adspoz;
    adspoz.insert();
    adspoz.setFieldValue("idprac", 3);
    adspoz.setFieldValue("OPIS", "Pociąg; \"spóźniony\"");
    QCOMPARE(adspoz.applyUpdates(), 0);
    const QByteArray before = source.tables();
    QVERIFY(before.contains(QByteArray("Wiśniewski Łukasz").toHex()));

    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("kopia grudzień.zip"));
    answerFileDialog(out.filePath(QStringLiteral("kopia grudzień"))); // the dialog adds the suffix
    source.gl->ribbonButton("BackupButton1")->click();
    QVERIFY(QFileInfo(archive).isFile());
    QCOMPARE(messages.last(), QStringLiteral("Kopia zapasowa została zapisana w pliku „%1”.").arg(archive));
    QCOMPARE(source.tables(), before); // the program's files are untouched and still open

    const Backup::Manifest manifest = Backup::read(archive);
    QCOMPARE(manifest.edition, Editions::halvik);
    QStringList names;
    for (const Backup::Entry& e : manifest.files)
        names << e.name + (e.database ? "*" : "");
    QCOMPARE(names, QStringList({"halvik.db*", "rendo.db*", "deklaracje.db*", "auta.db*", "tree.txt"}));

    Installation fresh(false);
    fresh.gl->employees()->DBGrid1->setFocus();
    QCOMPARE(fresh.employeeGrid()->model()->rowCount(), 0);
    messages.clear();
    answerFileDialog(archive);
    fresh.gl->ribbonButton("RestoreButton2")->click();
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Question);
    QVERIFY(messages.shown[0].text.contains("Wydanie: Halvik QZ"));
    QVERIFY(messages.shown[0].text.contains("halvik.db, rendo.db, deklaracje.db, auta.db i tree.txt"));
    QVERIFY(messages.shown[0].text.endsWith("Przywrócić dane z kopii? Obecne dane zostaną zastąpione."));
    QCOMPARE(messages.last(), QStringLiteral("Dane zostały przywrócone z kopii zapasowej."));

    QCOMPARE(fresh.tables(), before);
    QCOMPARE(folderState(fresh.dir.path()).value("tree.txt"), folderState(source.dir.path()).value("tree.txt"));
    for (const QString& name : folderState(fresh.dir.path()).keys())
        QVERIFY2(!name.contains("przed-przywroceniem") && !name.startsWith(".przywracanie"), qPrintable(name));
    // The grids show the restored rows, and the absence list follows the current employee.
    QCOMPARE(sorted(gridRows(fresh.employeeGrid())), sorted(gridRows(source.employeeGrid())));
    clickRow(fresh.employeeGrid(), rowOf(fresh.employeeGrid(), "Wiśniewski Łukasz"));
    QCOMPARE(fresh.latenessGrid()->model()->rowCount(), 2);
    // The restored counter goes on from where the source left it.
    QCOMPARE(fresh.counter(), source.counter());
}

void TestBackup::refusedArchivesChangeNothing_data()
{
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
}

void TestBackup::refusedArchivesChangeNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    RecordingMessages messages;
    Installation app(true);
    QTemporaryDir out;
    const QString good = out.filePath("dobra.zip");
    QVERIFY(app.backup().backUpTo(good));
    const QByteArray manifest = readMember(good, "manifest.json");
    const QString bad = out.filePath("zla.zip");

    if (damage == "tampered") {
        QByteArray db = readMember(good, "auta.db");
        db[db.size() - 100] = db[db.size() - 100] ^ 1;
        rewrite(good, bad, "auta.db", db);
    } else if (damage == "member missing") {
        rewrite(good, bad, "auta.db", QByteArray());
    } else if (damage == "manifest without auta.db") {
        QJsonObject root = QJsonDocument::fromJson(manifest).object();
        QJsonArray files = root.value("files").toArray();
        files.removeAt(3);
        root["files"] = files;
        rewrite(good, bad, "auta.db", QByteArray(), QJsonDocument(root).toJson());
    } else if (damage == "not a database") {
        const QByteArray text = "To nie jest baza danych, tylko zwykły tekst.\n";
        rewrite(good, bad, "auta.db", text, manifestFor(manifest, "auta.db", text));
    } else if (damage == "truncated") {
        QFile in(good);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile outFile(bad);
        QVERIFY(outFile.open(QIODevice::WriteOnly));
        outFile.write(in.read(in.size() / 2));
    } else if (damage == "text") {
        QFile outFile(bad);
        QVERIFY(outFile.open(QIODevice::WriteOnly));
        outFile.write("Lista zakupów: chleb; mleko\n");
    } else if (damage == "edition") {
        QVERIFY(app.backup().backUpTo(good));
        app.backup().setEdition(Editions::transport, "1.0", {"tree.txt"});
        QVERIFY(app.backup().backUpTo(bad));
        app.backup().setEdition(Editions::halvik, "1.0", {"tree.txt"});
    } else if (damage == "path") {
        const QByteArray text = "x";
        QByteArray m = manifestFor(manifest, "tree.txt", text);
        m.replace("\"tree.txt\"", "\"../tree.txt\"");
        rewrite(good, bad, "../tree.txt", text, m);
    } else if (damage == "unknown") {
        const QByteArray text = "x";
        QByteArray m = manifestFor(manifest, "tree.txt", text);
        m.replace("\"tree.txt\"", "\"halvik.db.bak\"");
        rewrite(good, bad, "halvik.db.bak", text, m);
    }

    const auto before = folderState(app.dir.path());
    const QByteArray tables = app.tables();
    const QStringList grid = gridRows(app.employeeGrid());
    try {
        app.backup().restoreFrom(bad);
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
    adprac.insert();
    adprac.setFieldValue("NAZWISKOIMIE", "Kowalczyk Jan");
    QCOMPARE(adprac.applyUpdates(), 0);
    const auto before = folderState(app.dir.path());
    const QByteArray tables = app.tables();
    QCOMPARE(app.employeeGrid()->model()->rowCount(), 4);

    int renames = 0;
    app.backup().rename = [&renames](const QString& from, const QString& to) {
        return ++renames != 4 && QFile::rename(from, to); // halvik.db aside, placed; rendo.db aside; its placement
    };
    try {
        app.backup().restoreFrom(archive);
        QFAIL("the failure was not reported");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains("Obecne dane pozostały bez zmian."), qPrintable(e.text()));
    }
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
    app.fdb->adConnection1.exec("DELETE FROM pracownicy WHERE id = 2");
    const auto before = folderState(app.dir.path());
    messages.answers.enqueue(QMessageBox::Cancel);
    QVERIFY(!app.backup().restoreFrom(archive));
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
    Installation updated(true, "7.3");
    QVERIFY(updated.backup().backUpTo(out.filePath("po.zip")));
    QCOMPARE(Backup::read(out.filePath("przed.zip")).version, QStringLiteral("1.0"));
    QCOMPARE(Backup::read(out.filePath("po.zip")).version, QStringLiteral("7.3"));
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
