// Documents kept with the records, as the user meets them: the backup and its restore carry them (the manifest lists
// their file); on files and on a server.
#include "attachments.h"
#include "contenthash.h"
#include "databackup.h"
#include "recordingmessages.h"
#include "registersfixture.h"
#include "schema.h"

#include <QFileInfo>
#include <QProcess>

namespace
{

// What Python's zipfile reads of an archive: its names, each file extracted, the manifest's names.
QStringList pythonUnzip(const QString& archive, const QString& into)
{
    const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    QProcess p;
    p.start(python, {"-c",
                     "import sys, zipfile, json\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "bad = z.testzip()\n"
                     "if bad: sys.exit('damaged: ' + bad)\n"
                     "z.extractall(sys.argv[2])\n"
                     "m = json.loads(z.read('manifest.json'))\n"
                     "print('\\n'.join(sorted(z.namelist())))\n"
                     "print('manifest: ' + ','.join(sorted(f['name'] for f in m['files'])))\n",
                     archive, into});
    if (!p.waitForStarted())
        return {"python3 could not be started: " + p.errorString()};
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {"python3 failed: " + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// What the sqlite3 program prints for a statement on a file.
QStringList sqlite3Rows(const QString& file, const QString& sql)
{
    QProcess p;
    p.start("sqlite3", {"-batch", file, sql});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {"sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
    return f.fileName();
}

QByteArray pdfBytes(const QByteArray& words)
{
    return "%PDF-1.4\n% " + words + "\n" + QByteArray(2000, 'p') + "\n%%EOF\n";
}

} // namespace

class TestAttachmentsUi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void backupCarriesTheDocuments();

private:
    RegisterBackends m_backends;
};

// The backup holds the documents' content beside the registers, its manifest lists the file, Python's zipfile reads
// it whole and sqlite3 finds every document's content there; documents added and removed after it are as they were
// once it is restored.
void TestAttachmentsUi::backupCarriesTheDocuments()
{
    RecordingMessages messages;
    Registers f(employeesSeed(3, false), vehiclesSeed(1, false), true);
    QTemporaryDir files, out, unpacked;
    const QByteArray umowa = pdfBytes("umowa o prace"), dowod = pdfBytes("dowod rejestracyjny");
    f.fdb->attachments(Tables::employees)
        .add(Tables::employees, 2, Attachments::readFile(writeFile(files, "umowa.pdf", umowa)));
    f.fdb->attachments("auta").add("auta", 31, Attachments::readFile(writeFile(files, "dowód.pdf", dowod)));
    const QString archive = out.filePath("kopia.zip");
    QVERIFY(f.gl->dataBackup()->backUpTo(archive));

    const QStringList listing = pythonUnzip(archive, unpacked.path());
    QVERIFY2(listing.contains("zalaczniki.db") && listing.contains("halvik.db") && listing.contains("auta.db"),
             qPrintable(listing.join('\n')));
    QVERIFY2(listing.last().startsWith("manifest: ") && listing.last().contains("zalaczniki.db"),
             qPrintable(listing.last()));
    const QString content = unpacked.filePath("zalaczniki.db");
    for (const QByteArray& bytes : {umowa, dowod})
        QCOMPARE(sqlite3Rows(content, QStringLiteral("select length(DANE) from zalaczniki_tresci where SHA256 = '%1'")
                                          .arg(QString::fromLatin1(ContentHash::of(bytes)))),
                 QStringList{QString::number(bytes.size())});
    QCOMPARE(sqlite3Rows(unpacked.filePath("halvik.db"), "select REJESTR, KLUCZ, NAZWA from zalaczniki"),
             QStringList{"pracownicy|2|umowa.pdf"});
    QCOMPARE(sqlite3Rows(unpacked.filePath("auta.db"), "select REJESTR, KLUCZ, NAZWA from zalaczniki_pojazdow"),
             QStringList{"auta|31|dowód.pdf"});

    // After the backup: the contract removed, another document added.
    Attachments::Store store = f.fdb->attachments(Tables::employees);
    store.remove(store.documents(Tables::employees, 2).first());
    store.add(Tables::employees, 1, Attachments::readFile(writeFile(files, "nowy.pdf", pdfBytes("nowy"))));
    QVERIFY(f.gl->dataBackup()->restoreFrom(archive));
    Attachments::Store restored = f.fdb->attachments(Tables::employees);
    const QList<Attachments::Document> docs = restored.documentsOf(Tables::employees);
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs.first().name, QStringLiteral("umowa.pdf"));
    QCOMPARE(restored.bytes(docs.first(), Attachments::maxBytes, nullptr), umowa);
    const QList<Attachments::Document> vehicle = f.fdb->attachments("auta").documentsOf("auta");
    QCOMPARE(vehicle.size(), 1);
    QCOMPARE(f.fdb->attachments("auta").bytes(vehicle.first(), Attachments::maxBytes, nullptr), dowod);
    // Nothing of the document added after the backup stays.
    Connection& contentStore = f.fdb->usesServer() ? f.fdb->adSerwer : f.fdb->adZalaczniki;
    QCOMPARE(storedRows(contentStore, "select count(distinct SHA256) from zalaczniki_tresci"), QStringList{"2"});
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestAttachmentsUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_attachmentsui.moc"
