// Documents kept with the registers' records: content once by its SHA-256 in its own store, a row beside the record,
// the row in the history and a removed one in the bin; limits told before anything is stored; an add or a remove
// killed at each write or stopped by a full disk leaves every listed document whole and nothing unlisted behind. On
// files and on a PostgreSQL server started by the test.
#include "attachments.h"
#include "backend.h"
#include "contenthash.h"
#include "durablefiles.h"
#include "ffdb.h"
#include "history.h"
#include "killingvfs.h"
#include "registerbackends.h"
#include "registercopy.h"
#include "schema.h"
#include "storedrows.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// An installation's data module with its documents, over its files or a server.
struct Installation {
    // Declared before fdb, so the data module is destroyed first and its files are closed before
    // the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<Tfdb> fdb;

    // Without parameters the registers are files in the folder. With them, they are written one to
    // a line into the settings file before open() builds the data module. A given folder takes the
    // place of `dir`, which then holds just what a test puts in it.
    explicit Installation(const QStringList& serverParams = {}, const QString& folder = {})
    {
        const QString at = folder.isEmpty() ? dir.path() : folder;
        if (!serverParams.isEmpty()) {
            QFile settings(QDir(at).filePath(Tfdb::serverSettingsFile()));
            if (!settings.open(QIODevice::WriteOnly) || settings.write(serverParams.join('\n').toUtf8()) < 0)
                qFatal("cannot write the setting file");
        }
        open(at);
    }
    // One start of the program: connections first, then the server, the datasets and the ids. A
    // test calls it again on the same folder to act out the next start.
    void open(const QString& at)
    {
        fdb = std::make_unique<Tfdb>(at);
        fdb->setUpConnection(fdb->adConnection1, QStringLiteral("halvik.db"));
        fdb->setUpConnection(fdb->adConnection2, QStringLiteral("rendo.db"));
        fdb->setUpConnection(fdb->aDConnection3, QStringLiteral("deklaracje.db"));
        fdb->setUpConnection(fdb->aDConnection4, QStringLiteral("auta.db"));
        fdb->setUpConnection(fdb->adZalaczniki, Tfdb::attachmentsFile());
        fdb->setUpServer();
        fdb->openDatasets();
        fdb->seedIds();
    }
    // Document rows and their content live in two databases on files, halvik.db and the
    // attachments' own file, and in one on a server. Tests go through these two functions so that
    // the same queries serve both.
    Connection& rows() { return fdb->usesServer() ? fdb->adSerwer : fdb->adConnection1; }
    Connection& content() { return fdb->usesServer() ? fdb->adSerwer : fdb->adZalaczniki; }
    QStringList stored(Connection& c, const QString& sql) { return storedRows(c, sql); }
};

// A PDF by its first bytes, with filler after it. Different words give different content and so
// another hash; "umowa" makes 11 + 5 + 1 + 3000 + 7 = 3024 bytes.
QByteArray pdfBytes(const QByteArray& words)
{
    return "%PDF-1.4\n% " + words + "\n" + QByteArray(3000, 'x') + "\n%%EOF\n";
}

// The 8-byte PNG signature and 5000 filler bytes, 5008 in all. The result is the same at each
// call, so two calls make one content.
QByteArray pngBytes()
{
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    return b + QByteArray(5000, '\x01');
}

// Returns the full path, as readFile() wants it. A short write ends the program, so no test goes
// on with half a file.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
    return f.fileName();
}

void seedEmployees(Installation& app)
{
    const QString sql = QStringLiteral("insert into pracownicy (id, NAZWISKOIMIE) values (1, 'Adamska Anna'), (2, "
                                       "'Borek Jan'), (3, 'Cichy Piotr')");
    // The statement is written for the files and turned into the server's form where needed. It
    // goes around the dataset, which is closed and opened again to pick up the three employees.
    app.rows().exec(app.fdb->usesServer() ? serverSql(sql) : sql);
    app.fdb->adprac.close();
    app.fdb->adprac.open();
}

// The rows of one record's documents as the store holds them: "name|size|sha".
QStringList listed(Installation& app, qint64 record)
{
    return app.stored(app.rows(), QStringLiteral("select NAZWA, ROZMIAR, SHA256 from zalaczniki where REJESTR = "
                                                 "'pracownicy' and KLUCZ = %1 order by rowid")
                                      .arg(record));
}

// Every document row and the content: each listed one opens whole; every content is named by a row or the history.
void checkWhole(Installation& app, const QString& when)
{
    // Tests call this after an interruption, a refusal or a restore. A failed check leaves this
    // function alone, so a caller that loops has to ask currentTestFailed() itself.
    Attachments::Store store = app.fdb->attachments(Tables::employees);
    const QList<Attachments::Document> docs = store.documentsOf(Tables::employees);
    for (const Attachments::Document& d : docs) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString why;
        QVERIFY2(store.write(d, out, &why), qPrintable(when + ": " + d.name + " does not open whole: " + why));
        // The bytes are hashed again here, so the check does not rest on what the store says about
        // its own reading.
        QCOMPARE(ContentHash::of(out.data()), d.sha256);
    }
    // Collects the hashes that something still refers to: those of the listed rows, then those
    // known from the history alone. A hash found in both is taken once.
    QStringList named;
    for (const QString& sha : app.stored(app.rows(), "select distinct SHA256 from zalaczniki"))
        named << sha;
    // The history keeps a change as JSON, and the two databases read a field from it with
    // different syntax.
    const QString inHistory = app.fdb->usesServer() ? QStringLiteral("zmiany->>'SHA256'")
                                                    : QStringLiteral("json_extract(zmiany, '$.SHA256')");
    for (const QString& sha : app.stored(
             app.rows(), QStringLiteral("select distinct %1 from historia where tabela = 'zalaczniki'").arg(inHistory)))
        if (!named.contains(sha))
            named << sha;
    named.sort();
    QStringList kept = app.stored(app.content(), "select distinct SHA256 from zalaczniki_tresci order by 1");
    // Equality works both ways: a missing hash means a document without its content, an extra one
    // means content that nothing names. Both lists are sorted first.
    QCOMPARE(kept, named);
    // Each content whole: its blocks add up to the size its rows say.
    for (const QString& line : app.stored(app.content(), "select SHA256, sum(length(DANE)), count(*), max(NR) from "
                                                         "zalaczniki_tresci group by SHA256")) {
        // The fields are the hash, the total bytes, the number of blocks and the highest block
        // number.
        const QStringList f = line.split('|');
        // Blocks are numbered from 0 without gaps, so three of them end at number 2 and 3 = 2 + 1.
        // A lost middle block would leave 2 against 3.
        QCOMPARE(f[2].toLongLong(), f[3].toLongLong() + 1);
        const QStringList sizes = app.stored(
            app.rows(), QStringLiteral("select distinct ROZMIAR from zalaczniki where SHA256 = '%1'").arg(f[0]));
        // Content kept for the history alone has no row to give a size, so there is nothing to
        // compare. Where there are rows, they must agree on one size.
        if (!sizes.isEmpty())
            QCOMPARE(sizes, QStringList{f[1]});
    }
}

} // namespace

// The backend table belongs to one test here and is not shared by the class: the tests that need
// files choose them in their first lines.
class TestAttachments : public QObject
{
    Q_OBJECT
private slots:
    void cleanedNames_data();
    void cleanedNames();
    void typeByTheBytes_data();
    void typeByTheBytes();
    void limitsToldBeforeAnythingIsStored_data();
    void limitsToldBeforeAnythingIsStored();
    void addedOnceRemovedToTheBin_data() { RegisterBackends::table(); }
    void addedOnceRemovedToTheBin();
    void contentCopiedToAServerAndBack();
    void movedToAServerWithTheRegisters();
    void killedAtEachWrite_data();
    void killedAtEachWrite();
    void fullDiskAtEachWrite_data();
    void fullDiskAtEachWrite();

private:
    RegisterBackends m_backends;
};

void TestAttachments::cleanedNames_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "umowa o pracę.pdf"
                           << "umowa o pracę.pdf";
    // Of a path, the last part is kept. The leading dot of ".bashrc" stays, since it belongs to
    // the name.
    QTest::newRow("a path up") << "../../.bashrc"
                               << ".bashrc";
    // A backslash counts as a separator too, although on Linux it is an ordinary character in a
    // file name.
    QTest::newRow("a Windows path") << "C:\\Users\\anna\\skan 1.jpg"
                                    << "skan 1.jpg";
    QTest::newRow("control characters") << "zla\nnazwa\t\x01.pdf"
                                        << "zlanazwa.pdf";
    // U+202E turns the direction of the text after it, so this name would be shown as
    // "fakturaexe.pdf" while ending in .exe. The character is dropped and the letters keep their
    // stored order.
    QTest::newRow("a direction override") << QString::fromUtf8("faktura\u202Efdp.exe") << "fakturafdp.exe";
    // Dots alone, or spaces alone in the next row, leave no usable name, and a fixed word takes
    // its place.
    QTest::newRow("dots alone") << ".."
                                << "dokument";
    QTest::newRow("nothing") << "   "
                             << "dokument";
    // 304 characters are cut to the first 200, and the extension goes with the rest. The type
    // comes from the bytes, so nothing depends on it.
    QTest::newRow("too long") << QString(300, 'a') + ".pdf" << QString(200, 'a');
}

// The name is only shown: never a path, never a control character.
void TestAttachments::cleanedNames()
{
    QFETCH(QString, given);
    QFETCH(QString, kept);
    QCOMPARE(Attachments::cleanName(given), kept);
}

void TestAttachments::typeByTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::newRow("PDF") << pdfBytes("umowa") << "application/pdf";
    QTest::newRow("PNG") << pngBytes() << "image/png";
    // The length is given because the bytes include a zero, at which a plain C string would end.
    QTest::newRow("JPEG") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10) << "image/jpeg";
    QTest::newRow("ZIP named .pdf") << QByteArray("PK\x03\x04\x14\x00", 6) + QByteArray(40, '\0') << "application/zip";
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    QTest::newRow("an executable") << QByteArray("\x7f"
                                                 "ELF\x02\x01\x01",
                                                 7)
                                   << "application/octet-stream";
    // Readable text, yet not given as text/plain: the script's first line sets it apart from the
    // note in the next row.
    QTest::newRow("a script") << QByteArray("#!/bin/sh\nrm -rf ~\n") << "application/octet-stream";
    QTest::newRow("text") << QByteArray("Zaświadczenie lekarskie\n") << "text/plain";
}

// What a document is comes from its bytes, never from its name.
void TestAttachments::typeByTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QCOMPARE(Attachments::contentType(bytes), type);
}

void TestAttachments::limitsToldBeforeAnythingIsStored_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("told");
    QTest::newRow("empty") << "empty"
                           << "Plik „pusty.pdf” jest pusty: nie został dodany.";
    // The file is one byte over the limit, so its size and the limit both round to 100,0 MB in the
    // message.
    QTest::newRow("over 100 MB") << "large"
                                 << "Plik „duzy.pdf” ma 100,0 MB, a załącznik może mieć najwyżej 100,0 MB: nie został "
                                    "dodany.";
    QTest::newRow("a FIFO") << "fifo"
                            << "„potok.pdf” nie jest zwykłym plikiem (to folder, urządzenie albo potok): nie "
                               "został dodany.";
    QTest::newRow("a folder") << "folder"
                              << "„folder.pdf” nie jest zwykłym plikiem (to folder, urządzenie albo potok): "
                                 "nie został dodany.";
}

// Refused in Polish, naming the file, before anything is stored; a FIFO is never waited on.
void TestAttachments::limitsToldBeforeAnythingIsStored()
{
    QFETCH(QString, what);
    QFETCH(QString, told);
    Installation app;
    seedEmployees(app);
    QTemporaryDir files;
    QString path;
    if (what == "empty") {
        path = writeFile(files, "pusty.pdf", {});
    } else if (what == "large") {
        path = files.filePath("duzy.pdf");
        QFile f(path);
        // resize() sets the length without the test having to write the bytes. One byte more than
        // maxBytes is the smallest size that must be refused.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(Attachments::maxBytes + 1));
    } else if (what == "fifo") {
        path = files.filePath("potok.pdf");
        // This pipe has no writer, so an ordinary open for reading would wait without end.
        // readFile() has to find out what it is before opening it that way.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        path = files.filePath("folder.pdf");
        QVERIFY(QDir().mkdir(path));
    }
    try {
        // Reading and adding are both inside the try, since the test does not care which of them
        // refuses, just that the message is right and nothing was stored.
        const Attachments::Incoming in = Attachments::readFile(path);
        app.fdb->attachments(Tables::employees).add(Tables::employees, 2, in);
        QFAIL("the file was taken");
    } catch (const Error& e) {
        QCOMPARE(e.text(), told);
    }
    // Neither a row nor a block of content may be left, so both stores are asked.
    QCOMPARE(listed(app, 2), QStringList());
    QCOMPARE(app.stored(app.content(), "select count(*) from zalaczniki_tresci"), QStringList{"0"});
}

// Three files to one employee among three, one of them twice under another name: two contents, each stored once; the
// middle one removed goes to the bin with its key and comes back from it; every document opens whole.
void TestAttachments::addedOnceRemovedToTheBin()
{
    QFETCH(QString, backend);
    const bool server = backend == "server";
    // On a server each run gets a new database, so the counts below start from nothing as they do
    // with a new folder.
    Installation app(server ? m_backends.freshDatabase() : QStringList());
    seedEmployees(app);
    QTemporaryDir files;
    const QByteArray umowa = pdfBytes("umowa o prace"), skan = pngBytes();
    Attachments::Store store = app.fdb->attachments(Tables::employees);
    const Attachments::Document a =
        store.add(Tables::employees, 2, Attachments::readFile(writeFile(files, "umowa.pdf", umowa)));
    const Attachments::Document b =
        store.add(Tables::employees, 2, Attachments::readFile(writeFile(files, "skan.png", skan)));
    // The same bytes as the first file under another name: a second row in the list, but no second
    // content.
    const Attachments::Document c =
        store.add(Tables::employees, 2, Attachments::readFile(writeFile(files, "umowa kopia.pdf", umowa)));
    // One byte more than the other picture makes a different content, and it belongs to another
    // employee.
    store.add(Tables::employees, 3, Attachments::readFile(writeFile(files, "inny.png", skan + "x")));
    QCOMPARE(a.type, "application/pdf");
    QCOMPARE(b.kind, "Obraz PNG");
    const QString shaA = QString::fromLatin1(ContentHash::of(umowa)), shaB = QString::fromLatin1(ContentHash::of(skan));
    QCOMPARE(listed(app, 2), QStringList({QStringLiteral("umowa.pdf|%1|%2").arg(umowa.size()).arg(shaA),
                                          QStringLiteral("skan.png|%1|%2").arg(skan.size()).arg(shaB),
                                          QStringLiteral("umowa kopia.pdf|%1|%2").arg(umowa.size()).arg(shaA)}));
    // The same content twice is one content.
    QCOMPARE(app.stored(app.content(),
                        QStringLiteral("select count(*) from zalaczniki_tresci where SHA256 = '%1'").arg(shaA)),
             QStringList{"1"});
    // Four documents make three contents: the contract, listed twice, and two pictures that differ
    // by one byte.
    QCOMPARE(app.stored(app.content(), "select count(distinct SHA256) from zalaczniki_tresci"), QStringList{"3"});
    // Employee 1 has no documents and must not be in the set.
    QCOMPARE(store.recordsWith(Tables::employees), QSet<qint64>({2, 3}));

    store.remove(b);
    QCOMPARE(listed(app, 2).size(), 2);
    QVERIFY(!listed(app, 2).join(',').contains("skan.png"));
    // In the history, and in the bin with its key; its content stays for it.
    QCOMPARE(app.stored(app.rows(), QStringLiteral("select operacja from historia where tabela = 'zalaczniki' and "
                                                   "klucz = %1 order by _klucz")
                                        .arg(b.key)),
             QStringList({"I", "D"}));
    const QList<History::Change> bin = History::bin(app.rows());
    QCOMPARE(bin.size(), 1);
    QCOMPARE(bin.first().key, b.key);
    // Nothing may be reclaimed while the history still names the removed picture; without its
    // content the restore below would bring back a row that cannot be opened.
    QCOMPARE(app.fdb->reclaimAttachments(true), 0);
    QCOMPARE(app.stored(app.content(),
                        QStringLiteral("select count(*) from zalaczniki_tresci where SHA256 = '%1'").arg(shaB)),
             QStringList{"1"});
    History::restore(app.rows(), bin.first().id);
    // Ordered by rowid, the picture is in the middle again, which shows that it came back under
    // its old key and not as a new row.
    QCOMPARE(app.stored(app.rows(), QStringLiteral("select rowid, NAZWA from zalaczniki where REJESTR = 'pracownicy' "
                                                   "and KLUCZ = 2 order by rowid")),
             QStringList({QStringLiteral("%1|umowa.pdf").arg(a.key), QStringLiteral("%1|skan.png").arg(b.key),
                          QStringLiteral("%1|umowa kopia.pdf").arg(c.key)}));
    checkWhole(app, "after the restore");
    const QList<Attachments::Document> back = store.documents(Tables::employees, 2);
    QCOMPARE(back.size(), 3);
    // Second in the list again, and byte for byte the file that was added.
    QCOMPARE(store.bytes(back[1], Attachments::maxBytes, nullptr), skan);
}

// The move to a server carries the content, and a server's content comes back into a file, each once.
void TestAttachments::contentCopiedToAServerAndBack()
{
    m_backends.chooseServer(false);
    Installation files;
    seedEmployees(files);
    QTemporaryDir dir;
    Attachments::Store store = files.fdb->attachments(Tables::employees);
    // Three blocks and a bit: the copy goes a block at a time.
    QByteArray large(int(3 * Attachments::blockBytes + 17), Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(large.data()), large.size() / 4);
    // The header makes it a PDF and adds 9 bytes, so the file is 26 bytes longer than three full
    // blocks and the last block is a short one.
    large.prepend("%PDF-1.7\n");
    store.add(Tables::employees, 1, Attachments::readFile(writeFile(dir, "duzy.pdf", large)));
    store.add(Tables::employees, 2, Attachments::readFile(writeFile(dir, "maly.png", pngBytes())));
    // Text is kept by the content's hash, not by document, so it has to travel with the content;
    // both copies are checked for it.
    store.setText(ContentHash::of(large), QStringLiteral("umowa zlecenie"));

    Connection server(QStringLiteral("serwer"), Connection::Schema::Registers);
    server.setParams(m_backends.freshDatabase());
    server.connect();
    // The caller opens and commits the transaction around the copy.
    server.exec("begin");
    Attachments::copyContent(files.fdb->adZalaczniki.backend(), server.backend());
    server.exec("commit");
    // One line per content with its number of blocks and total bytes, so a block lost or copied
    // twice shows in the comparison.
    const QString sums = "select SHA256, count(*), sum(length(DANE)) from zalaczniki_tresci group by SHA256 order by 1";
    QCOMPARE(storedRows(server, sums), storedRows(files.fdb->adZalaczniki, sums));
    QCOMPARE(storedRows(server, "select TEKST from zalaczniki_teksty"), QStringList{"umowa zlecenie"});

    // The way back goes into a new file with the attachments' schema, not into the one the content
    // came from.
    Connection back(QStringLiteral("z powrotem"), Connection::Schema::Attachments);
    back.setParams({"DriverID=sqlite", "Database=" + dir.filePath("kopia.db")});
    back.connect();
    back.exec("BEGIN");
    Attachments::copyContent(server.backend(), back.backend());
    Attachments::copyContent(server.backend(), back.backend()); // again: nothing twice
    back.exec("COMMIT");
    QCOMPARE(storedRows(back, sums), storedRows(files.fdb->adZalaczniki, sums));
    QCOMPARE(storedRows(back, "select TEKST from zalaczniki_teksty"), QStringList{"umowa zlecenie"});
}

// The move of an installation's files to a server: the documents' rows with their records and history, the content
// once, each document whole when read from the server.
void TestAttachments::movedToAServerWithTheRegisters()
{
    m_backends.chooseServer(false);
    QTemporaryDir dir;
    // One block and 3 bytes, and 9 more from the header: two blocks, which the count further down
    // relies on.
    QByteArray scan(int(Attachments::blockBytes + 3), 's');
    scan.prepend("%PDF-1.6\n");
    {
        // The scope closes the installation before its files are moved. They stay on disk because
        // `dir` is declared outside it; files.dir holds nothing but the documents to be added.
        Installation files({}, dir.path());
        seedEmployees(files);
        Attachments::Store store = files.fdb->attachments(Tables::employees);
        store.add(Tables::employees, 1, Attachments::readFile(writeFile(files.dir, "skan.pdf", scan)));
        store.add(Tables::employees, 2, Attachments::readFile(writeFile(files.dir, "umowa.pdf", pdfBytes("umowa"))));
        // Removed before the move, so its row exists in the history alone and its content has to
        // travel for the bin's sake.
        store.remove(store.documents(Tables::employees, 2).first());
        files.fdb->aDConnection4.exec("INSERT INTO auta (id, MARKA) VALUES (31, 'Fiat')");
        // The same scan kept with a vehicle. Its row is in another table and another database
        // file, while the content is shared with the employee's document.
        files.fdb->attachments("auta").add("auta", 31, Attachments::readFile(writeFile(files.dir, "dowod.pdf", scan)));
    }
    Connection server(QStringLiteral("serwer"), Connection::Schema::Registers);
    const QStringList params = m_backends.freshDatabase();
    server.setParams(params);
    server.connect();
    // Each file is named with its schema. The documents' content is a file of its own and has to
    // be listed like the registers.
    RegisterCopy::moveToServer({{dir.filePath("halvik.db"), Connection::Schema::Documents},
                                {dir.filePath("rendo.db"), Connection::Schema::Ids},
                                {dir.filePath("auta.db"), Connection::Schema::Fleet},
                                {dir.filePath(Tfdb::attachmentsFile()), Connection::Schema::Attachments}},
                               server);
    QCOMPARE(serverRows(params, "select REJESTR, KLUCZ, NAZWA from zalaczniki order by rowid"),
             QStringList({"pracownicy|1|skan.pdf"}));
    QCOMPARE(serverRows(params, "select REJESTR, KLUCZ, NAZWA from zalaczniki_pojazdow order by rowid"),
             QStringList({"auta|31|dowod.pdf"}));
    // The removed one in the bin there, its content kept; the scan twice is one content.
    QCOMPARE(serverRows(params, "select operacja from historia where tabela = 'zalaczniki' order by _klucz"),
             QStringList({"I", "I", "D"}));
    // Two contents in three blocks: the scan takes two, the removed contract one.
    QCOMPARE(serverRows(params, "select count(distinct SHA256), count(*) from zalaczniki_tresci"), QStringList{"2|3"});
    // On a server the rows and the content share one connection, so it is given twice.
    Attachments::Store onServer(server, server);
    for (const QString& table : {QStringLiteral("pracownicy"), QStringLiteral("auta")})
        for (const Attachments::Document& d : onServer.documentsOf(table)) {
            QString why;
            QCOMPARE(onServer.bytes(d, Attachments::maxBytes, &why), scan);
        }
    // Nothing to reclaim: the scan is named by rows, the contract by the history.
    QCOMPARE(Attachments::reclaim(server, {&server}, true), 0);
}

void TestAttachments::killedAtEachWrite_data()
{
    QTest::addColumn<bool>("removing");
    QTest::newRow("add") << false;
    QTest::newRow("remove") << true;
}

// The program killed before each write of an add (or a remove) in turn, and started again: every listed document
// opens whole, nothing listed is missing, and no content stays that neither a row nor the history names.
void TestAttachments::killedAtEachWrite()
{
    QFETCH(bool, removing);
    m_backends.chooseServer(false);
    QTemporaryDir seed, files;
    const QString first = writeFile(files, "umowa.pdf", pdfBytes("umowa"));
    // With the 8-byte signature this is two blocks and 107 bytes, so the add has three blocks to
    // write and can be killed between them.
    QByteArray scan(int(2 * Attachments::blockBytes + 99), 'y');
    scan.prepend("\x89PNG\r\n\x1a\n");
    const QString second = writeFile(files, "skan.png", scan);
    {
        // The starting state is made once and closed, then copied for each round, so each kill
        // meets the same files.
        Installation app({}, seed.path());
        seedEmployees(app);
        app.fdb->attachments(Tables::employees).add(Tables::employees, 2, Attachments::readFile(first));
    }
    // Empties the target and copies the files, hidden ones included, so nothing from another state
    // can mix in.
    const auto copy = [](const QString& from, const QString& to) {
        for (const QString& name : QDir(to).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(to).filePath(name));
        for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
    };
    int killAt = 1, stopped = 0;
    bool finished = false;
    // Round n kills at write n, and the first round in which the child gets through ends the loop.
    // The bound of 400 stops a test that would otherwise not end.
    for (; !finished && killAt < 400; ++killAt) {
        QTemporaryDir dir;
        copy(seed.path(), dir.path());
        // The work runs in a child process, because the kill has to take down a whole program
        // without any of its cleaning up.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Installed before the databases are opened, so writes made while opening count as
            // well.
            killing::install(killAt);
            Installation app({}, dir.path());
            Attachments::Store store = app.fdb->attachments(Tables::employees);
            if (removing)
                store.remove(store.documents(Tables::employees, 2).first());
            else
                store.add(Tables::employees, 2, Attachments::readFile(second));
            // _exit() skips destructors and exit handlers; an ordinary return would run the
            // parent's test code in the child and remove the parent's folders.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // True when the child ended by itself, false when a signal killed it. In the first case
        // there was no write number killAt left to stop at.
        finished = WIFEXITED(status);
        if (finished)
            QCOMPARE(WEXITSTATUS(status), 0);
        else
            ++stopped;
        // The next start on the same folder. Content left behind by the kill is cleared first, and
        // what remains must be whole.
        Installation again({}, dir.path());
        again.fdb->reclaimAttachments(false);
        const QString when = QStringLiteral("killed before write %1").arg(killAt);
        checkWhole(again, when);
        // A failure inside checkWhole() returns from there and not from here, so the loop has to
        // stop itself.
        if (QTest::currentTestFailed())
            return;
        // The list must be as before the work or as after it. For an add that is one name or two;
        // a removal leaves the one name or none.
        const QStringList names = again.stored(again.rows(), "select NAZWA from zalaczniki order by rowid");
        QVERIFY2(names == QStringList({"umowa.pdf"}) || names == QStringList({"umowa.pdf", "skan.png"}) ||
                     (removing && names.isEmpty()),
                 qPrintable(when + ": " + names.join(',')));
        // Once the work has run to its end, the old state is no longer accepted.
        if (finished)
            QCOMPARE(names, removing ? QStringList() : QStringList({"umowa.pdf", "skan.png"}));
    }
    QVERIFY2(finished, "the work never ran to its end");
    // Guards against a hook that kills nothing: three blocks and the commits give more than three
    // places to stop.
    QVERIFY(stopped > 3);
    qInfo("%d writes killed in turn", stopped);
}

void TestAttachments::fullDiskAtEachWrite_data()
{
    QTest::addColumn<DurableFiles::Stage>("stage");
    QTest::addColumn<int>("failing");
    // The content's three blocks, its commit, the row's commit.
    for (int n = 1; n <= 3; ++n)
        QTest::addRow("block %d", n) << DurableFiles::Stage::Write << n;
    QTest::newRow("the content's commit") << DurableFiles::Stage::Sync << 1;
    QTest::newRow("the row's commit") << DurableFiles::Stage::Commit << 1;
}

// The disk full at one write of an add: refused in Polish, no row, the list as it was; the content the refused add
// wrote is gone after the next start, and the same file goes in once there is room.
void TestAttachments::fullDiskAtEachWrite()
{
    QFETCH(DurableFiles::Stage, stage);
    QFETCH(int, failing);
    m_backends.chooseServer(false);
    Installation app;
    seedEmployees(app);
    QTemporaryDir files;
    // With the header this is two blocks and 14 bytes, three blocks in all, matching the three
    // block rows of the table.
    QByteArray scan(int(2 * Attachments::blockBytes + 5), 'z');
    scan.prepend("%PDF-1.5\n");
    const QString path = writeFile(files, "zaświadczenie.pdf", scan);
    Attachments::Store store = app.fdb->attachments(Tables::employees);
    // Added before the fault is set, so its writes are not counted. It also gives the refused add
    // something to leave untouched.
    store.add(Tables::employees, 1, Attachments::readFile(writeFile(files, "umowa.pdf", pdfBytes("umowa"))));
    const QStringList before = listed(app, 1);
    int seen = 0;
    // Called at the stages of a write; a returned errno makes that step fail, and 0 lets it pass.
    // One step fails and later ones pass again, so cleaning up after the refusal has room to work.
    DurableFiles::setFault([&](const QString&, DurableFiles::Stage at) {
        if (at == stage && ++seen == failing)
            return ENOSPC;
        return 0;
    });
    try {
        store.add(Tables::employees, 1, Attachments::readFile(path));
        // Taken out on both ways out of the add, before anything else is written, because the
        // function refers to variables of this test.
        DurableFiles::setFault({});
        QFAIL("the full disk was not told");
    } catch (const Error& e) {
        DurableFiles::setFault({});
        QCOMPARE(e.text(),
                 QStringLiteral("Nie dodano pliku „zaświadczenie.pdf”: za mało miejsca na dysku (%1). Zwolnij "
                                "miejsce i spróbuj ponownie; nic nie zostało zapisane.")
                     .arg(QString::fromLocal8Bit(strerror(ENOSPC))));
    }
    QCOMPARE(listed(app, 1), before);
    // The one entry belongs to the first document; the refused add leaves no trace in the history.
    QCOMPARE(app.stored(app.rows(), "select count(*) from historia where tabela = 'zalaczniki'"), QStringList{"1"});
    const QString dir = app.dir.path();
    // The old data module must go first: open() builds the new one before letting go of the old,
    // and both would otherwise have the files open at once.
    app.fdb.reset();
    app.open(dir);
    app.fdb->reclaimAttachments(false);
    checkWhole(app, "after the refusal");
    // The first document's content is left alone; blocks of the refused add written before the
    // failure are gone.
    QCOMPARE(app.stored(app.content(), "select count(distinct SHA256) from zalaczniki_tresci"), QStringList{"1"});
    // The store is asked for again, since the earlier one came from the module that has been
    // closed.
    app.fdb->attachments(Tables::employees).add(Tables::employees, 1, Attachments::readFile(path));
    QCOMPARE(listed(app, 1).size(), 2);
    checkWhole(app, "with room");
}

// No widgets are used, so the tests run with a core application and need no display.
QTEST_GUILESS_MAIN(TestAttachments)

#include "tst_attachments.moc"
