// Documents kept with the records, as the user meets them: the backup and its restore carry them (the manifest lists
// their file); on files and on a server.
#include "attachmentmarks.h"
#include "attachments.h"
#include "attachmentspanel.h"
#include "chosenfiles.h"
#include "contenthash.h"
#include "databackup.h"
#include "datasetmodel.h"
#include "deadlines.h"
#include "documentparts.h"
#include "documentpreview.h"
#include "fakta.h"
#include "fdpolisa.h"
#include "gridfilter.h"
#include "history.h"
#include "leaveregister.h"
#include "modalseam.h"
#include "personnelfilesarea.h"
#include "policylists.h"
#include "recordingmessages.h"
#include "registersfixture.h"
#include "registerwords.h"
#include "scandialog.h"
#include "schema.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QUrl>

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

// A real PDF with the words on each of its pages, as Qt writes one.
QByteArray pdfBytes(const QByteArray& words, int pages = 1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(60, 80), QString::fromUtf8(words) + QStringLiteral(" – strona %1").arg(page + 1));
    }
    painter.end();
    return bytes;
}

QByteArray pngBytes(int seed)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(seed * 40 % 255, 90, 160));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The employee's dialog open on a row of the register, its page of documents shown, while `work` runs.
void inEmployeeDialog(Registers& f, const QString& name, const std::function<void(AttachmentsPanel&)>& work)
{
    f.gl->showWorkArea(1);
    DBGrid* grid = f.gl->employees()->DBGrid1;
    clickRow(grid, rowOf(grid, name));
    bool ran = false;
    AppFixture::whenShown(f.dprac.get(), [&] {
        auto* panel = f.dprac->findChild<AttachmentsPanel*>();
        QVERIFY(panel);
        f.dprac->PageControl1->setCurrentWidget(panel);
        QVERIFY(panel->isVisible());
        work(*panel);
        ran = true;
        f.dprac->cancelButton()->click();
    });
    f.gl->employees()->AdvGlowButton5->click();
    QVERIFY(ran);
}

QStringList shownList(const AttachmentsPanel& panel)
{
    QStringList lines;
    for (int i = 0; i < panel.list()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = panel.list()->topLevelItem(i);
        lines << QStringList{item->text(0), item->text(1), item->text(3)}.join('|');
    }
    return lines;
}

QStringList marked(DBGrid* grid)
{
    QStringList names;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (!grid->model()->index(r, 0).data(DatasetModel::MarkRole).toString().isEmpty())
            names << grid->model()->index(r, 0).data().toString();
    return names;
}

} // namespace

class TestAttachmentsUi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void backupCarriesTheDocuments();
    void threeFilesOneTwiceTheMiddleRemoved();
    void droppedAndPasted();
    void openedAsACopyNeverRun_data();
    void openedAsACopyNeverRun();
    void everyDialogHasThePanel();
    void newRecordWaitsForOk();
    void nothingOfItWithoutTheOption();
    void scannedPagesBecomeOnePdf();
    void foundByWhatTheySay();
    void personnelFileByParts();
    void keptUntilAndTheInformation();
    void filesTiedToEmployeesOnce();
    void cleanup()
    {
        ModalSeam<ScanDialog>::answerer() = {};
        ModalSeam<PersonnelDocumentDialog>::answerer() = {};
    }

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

// Three files added through "Dodaj plik…" to one employee among three, one of them twice: the list shows four rows
// and the store two contents, each once; the middle one removed with "Usuń" is in the history and the bin, and comes
// back from it with its key; the grid marks the employee with the paper clip, the others not.
void TestAttachmentsUi::threeFilesOneTwiceTheMiddleRemoved()
{
    RecordingMessages messages;
    Registers f(employeesSeed(3, true), vehiclesSeed(1, false), true);
    QTemporaryDir files;
    const QByteArray umowa = pdfBytes("umowa o prace"), skan = pngBytes(1);
    const QString a = writeFile(files, "umowa.pdf", umowa), b = writeFile(files, "skan.png", skan),
                  c = writeFile(files, "umowa (kopia).pdf", umowa);
    ChosenFiles chosen({a + "\n" + b, c});
    QCOMPARE(marked(f.gl->employees()->DBGrid1), QStringList());
    inEmployeeDialog(f, "Borek Jan", [&](AttachmentsPanel& panel) {
        QVERIFY(panel.addButton()->isEnabled());
        panel.addButton()->click();
        panel.addButton()->click();
        QCOMPARE(shownList(panel),
                 QStringList({"umowa.pdf|Dokument PDF|" + panel.list()->topLevelItem(0)->text(3),
                              "skan.png|Obraz PNG|" + panel.list()->topLevelItem(1)->text(3),
                              "umowa (kopia).pdf|Dokument PDF|" + panel.list()->topLevelItem(2)->text(3)}));
        // The one added last is chosen, and shown beside the list.
        QCOMPARE(panel.list()->currentItem()->text(0), "umowa (kopia).pdf");
        QVERIFY(!panel.preview()->picture()->pixmap().isNull());
        if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
            f.dprac->grab().save(shots + "/zalaczniki-pracownik.png");
        panel.list()->setCurrentItem(panel.list()->topLevelItem(1));
        QVERIFY(!panel.preview()->picture()->pixmap().isNull());
        panel.removeButton()->click();
        QCOMPARE(shownList(panel).size(), 2);
        QVERIFY(!shownList(panel).join(',').contains("skan.png"));
    });
    QVERIFY2(messages.last().startsWith("Usunąć załącznik „skan.png”?"), qPrintable(messages.last()));
    QCOMPARE(chosen.asked.size(), 2);
    QCOMPARE(chosen.asked.first().kind, FileChooser::Question::Kind::OpenMany);

    Connection& rows = f.registers(f.fdb->adConnection1);
    Connection& content = f.fdb->usesServer() ? f.fdb->adSerwer : f.fdb->adZalaczniki;
    QCOMPARE(storedRows(rows, "select z.NAZWA, z.ROZMIAR from zalaczniki z join pracownicy p on p.rowid = z.KLUCZ "
                              "where z.REJESTR = 'pracownicy' and p.NAZWISKOIMIE = 'Borek Jan' order by z.rowid"),
             QStringList({QStringLiteral("umowa.pdf|%1").arg(umowa.size()),
                          QStringLiteral("umowa (kopia).pdf|%1").arg(umowa.size())}));
    const QString shaUmowa = QString::fromLatin1(ContentHash::of(umowa));
    QCOMPARE(storedRows(rows, "select distinct SHA256 from zalaczniki"), QStringList{shaUmowa});
    // Each content once, whole; the order is the hashes'.
    QStringList contents{QStringLiteral("%1|1|%2").arg(QString::fromLatin1(ContentHash::of(skan))).arg(skan.size()),
                         QStringLiteral("%1|1|%2").arg(shaUmowa).arg(umowa.size())};
    contents.sort();
    QCOMPARE(storedRows(content, "select SHA256, count(*), sum(length(DANE)) from zalaczniki_tresci group by SHA256 "
                                 "order by 1"),
             contents);
    QCOMPARE(marked(f.gl->employees()->DBGrid1), QStringList{"Borek Jan"});
    if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
        f.gl->employees()->DBGrid1->grab().save(shots + "/zalaczniki-siatka.png");

    // In the bin, named as a person reads it, and back with its key.
    const QList<History::Change> bin = History::bin(rows);
    QCOMPARE(bin.size(), 1);
    QCOMPARE(bin.first().table, "zalaczniki");
    QCOMPARE(RegisterWords::record("zalaczniki", bin.first().changes), "skan.png (Pracownicy)");
    const qint64 key = bin.first().key;
    History::restore(rows, bin.first().id);
    QCOMPARE(storedRows(rows, QStringLiteral("select NAZWA from zalaczniki where rowid = %1").arg(key)),
             QStringList{"skan.png"});
    inEmployeeDialog(f, "Borek Jan", [&](AttachmentsPanel& panel) {
        QCOMPARE(panel.documents().size(), 3);
        QCOMPARE(panel.documents()[1].name, "skan.png");
        QCOMPARE(panel.documents()[1].key, key);
    });
}

// Files dropped onto the dialog, and a picture and files pasted into the list, go to the record.
void TestAttachmentsUi::droppedAndPasted()
{
    RecordingMessages messages;
    Registers f(employeesSeed(3, false), vehiclesSeed(1, false), true);
    QTemporaryDir files;
    const QString dropped = writeFile(files, "zaświadczenie.pdf", pdfBytes("zaswiadczenie"));
    const QString pasted = writeFile(files, "skan.png", pngBytes(2));
    inEmployeeDialog(f, "Cichy Piotr", [&](AttachmentsPanel& panel) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dropped)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.dprac.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.dprac.get(), &drop);
        QCOMPARE(panel.documents().size(), 1);

        auto* files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(pasted)});
        QApplication::clipboard()->setMimeData(files);
        panel.list()->setFocus();
        QTest::keyClick(panel.list(), Qt::Key_V, Qt::ControlModifier);
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        QApplication::clipboard()->setImage(image);
        QTest::keyClick(panel.list(), Qt::Key_V, Qt::ControlModifier);
        QStringList names;
        for (const Attachments::Document& d : panel.documents())
            names << d.name + '|' + d.type;
        QCOMPARE(names, QStringList({"zaświadczenie.pdf|application/pdf", "skan.png|image/png",
                                     "wklejony obraz.png|image/png"}));
    });
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
}

void TestAttachmentsUi::openedAsACopyNeverRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("handedAs");
    QTest::newRow("a PDF") << "umowa.pdf" << pdfBytes("umowa") << "umowa.pdf";
    QTest::newRow("a script named .desktop")
        << "faktura.pdf.desktop" << QByteArray("[Desktop Entry]\nExec=rm -rf ~\n") << "faktura.pdf.desktop.txt";
    QTest::newRow("a program named .sh") << "skan.sh"
                                         << QByteArray("\x7f"
                                                       "ELF\x02\x01",
                                                       6)
                                         << "skan.sh.bin";
    QTest::newRow("a ZIP named .pdf") << "dokument.pdf" << QByteArray("PK\x03\x04", 4) + QByteArray(60, 'z')
                                      << "dokument.pdf";
}

// "Otwórz" hands the desktop a copy in a private temporary folder, readable by its owner and executable by nobody,
// under a name no desktop runs; the copy is the document byte for byte.
void TestAttachmentsUi::openedAsACopyNeverRun()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, handedAs);
    if (QTest::currentDataTag() != QLatin1String("a PDF") && RegisterBackends::caseOnServer())
        return; // the name and the bits are the program's work, not the store's: once is enough
    RecordingMessages messages;
    Registers f(employeesSeed(3, false), vehiclesSeed(1, false), true);
    QTemporaryDir files;
    ChosenFiles chosen({writeFile(files, name, bytes)});
    inEmployeeDialog(f, "Adamska Anna", [&](AttachmentsPanel& panel) {
        panel.addButton()->click();
        QCOMPARE(panel.documents().size(), 1);
        panel.openButton()->click();
    });
    QCOMPARE(f.shell.calls.size(), 1);
    const RecordingShell::Call call = f.shell.calls.first();
    QVERIFY(!call.ran);
    QCOMPARE(QFileInfo(call.target).fileName(), handedAs);
    QVERIFY(call.target.startsWith(AttachmentsPanel::openedFolder() + '/'));
    QCOMPARE(QFileInfo(AttachmentsPanel::openedFolder()).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
    QCOMPARE(QFileInfo(call.target).permissions() &
                 (QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther | QFile::ReadOther),
             QFile::Permissions());
    QFile copy(call.target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);
}

// Every register's dialog has the page or panel, the policy's too; each says a new record gets documents once stored.
void TestAttachmentsUi::everyDialogHasThePanel()
{
    if (RegisterBackends::caseOnServer())
        return; // the windows are the same on a server
    Registers f(employeesSeed(1, false), vehiclesSeed(1, false), true);
    const std::vector<std::pair<QDialog*, QString>> dialogs{
        {f.dprac.get(), "pracownicy"},   {f.spozn.get(), "spoznienia"}, {f.l44.get(), "zwolnienia"},
        {f.urlopy1.get(), "urlopy"},     {f.akta.get(), "akta"},        {f.zatrud.get(), "zatrudnienie"},
        {f.dkontr.get(), "kontrahenci"}, {f.dauta.get(), "auta"},       {f.dauta->policies()->dialog(), "oc"}};
    for (const auto& [dialog, table] : dialogs) {
        auto* panel = dialog->findChild<AttachmentsPanel*>();
        QVERIFY2(panel, qPrintable(table));
        for (QPushButton* b :
             {panel->addButton(), panel->scanButton(), panel->openButton(), panel->saveButton(), panel->removeButton()})
            QVERIFY2(!b->accessibleName().isEmpty() || !b->text().isEmpty(), qPrintable(table));
        QCOMPARE(panel->addButton()->text(), "Dodaj plik…");
        QCOMPARE(panel->scanButton()->text(), "Skanuj…");
        QCOMPARE(panel->openButton()->text(), "Otwórz");
        QCOMPARE(panel->saveButton()->text(), "Zapisz jako…");
        QCOMPARE(panel->removeButton()->text(), "Usuń");
        QVERIFY(dialog->acceptDrops());
        if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty()) {
            if (auto* pages =
                    qobject_cast<QTabWidget*>(panel->parentWidget() ? panel->parentWidget()->parentWidget() : nullptr))
                pages->setCurrentWidget(panel);
            dialog->setModal(false);
            dialog->show();
            dialog->grab().save(shots + "/zalaczniki-" + table + ".png");
            dialog->hide();
        }
    }
}

// A record being added has no key yet: the panel says its documents come after Ok, and nothing is stored.
void TestAttachmentsUi::newRecordWaitsForOk()
{
    RecordingMessages messages;
    Registers f(employeesSeed(3, false), vehiclesSeed(1, false), true);
    f.gl->showWorkArea(1);
    bool ran = false;
    AppFixture::whenShown(f.dprac.get(), [&] {
        auto* panel = f.dprac->findChild<AttachmentsPanel*>();
        f.dprac->PageControl1->setCurrentWidget(panel);
        QVERIFY(!panel->addButton()->isEnabled());
        QCOMPARE(panel->findChild<QLabel*>("UwagaZalacznikow")->text(),
                 "Załączniki można dodać po zapisaniu nowego rekordu („Ok”).");
        ran = true;
        f.dprac->cancelButton()->click();
    });
    f.gl->employees()->AdvGlowButton3->click();
    QVERIFY(ran);
    QCOMPARE(f.stored(f.fdb->adConnection1, "select count(*) from zalaczniki"), QStringList{"0"});
}

// Without the extended features no dialog has the panel, no grid a mark, and no content file is made.
void TestAttachmentsUi::nothingOfItWithoutTheOption()
{
    if (RegisterBackends::caseOnServer())
        return;
    Registers f(employeesSeed(3, false) +
                    QStringLiteral("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (21, 'Borek Jan');"),
                vehiclesSeed(1, false), false);
    for (QDialog* d : std::initializer_list<QDialog*>{f.dprac.get(), f.spozn.get(), f.l44.get(), f.urlopy1.get(),
                                                      f.akta.get(), f.zatrud.get(), f.dkontr.get(), f.dauta.get()})
        QVERIFY(!d->findChild<AttachmentsPanel*>());
    QVERIFY(!f.gl->employees()->DBGrid1->findChild<AttachmentMarks*>());
    // Neither the keeping of personnel files: no page, no offer of ties, no column.
    f.gl->showWorkArea(3);
    QVERIFY(!f.akta->retentionPage);
    QVERIFY(!f.gl->personnelFiles()->keysBar);
    QCOMPARE(f.stored(f.fdb->adConnection1, "select count(*) from pragma_table_info('akta') where name = 'IDPRAC'"),
             QStringList{"0"});
    QVERIFY(!QFile::exists(f.dir.filePath("zalaczniki.db")));
}

// What pdftotext and pdfinfo (Poppler's, not this program's) read of a PDF.
QString poppler(const QString& tool, const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "skan.pdf", pdf);
    QProcess p;
    p.start(tool, tool == "pdftotext" ? QStringList{path, "-"} : QStringList{path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return tool + " failed: " + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The personnel file's dialog open on a file of the register while `work` runs; left with Ok.
void inFileDialog(Registers& f, const QString& name, const std::function<void(Takta&)>& work)
{
    f.gl->showWorkArea(3);
    DBGrid* grid = f.gl->personnelFiles()->DBGrid5;
    clickRow(grid, rowOf(grid, name));
    bool ran = false;
    AppFixture::whenShown(f.akta.get(), [&] {
        work(*f.akta);
        ran = true;
        f.akta->okButton()->click();
    });
    f.gl->personnelFiles()->AdvGlowButton17->click();
    QVERIFY(ran);
}

// Documents of a personnel file, each asked its part, type and date: the list shows the file by part; a part E record
// past its year and one close to it are in "Terminy", the other parts' are not.
void TestAttachmentsUi::personnelFileByParts()
{
    RecordingMessages messages;
    Registers f(employeesSeed(3, false) + filesSeed(3, false), vehiclesSeed(1, false), true);
    QTemporaryDir files;
    const QString contract = writeFile(files, "umowa.pdf", pdfBytes("umowa o prace"));
    const QString check = writeFile(files, "kontrola.pdf", pdfBytes("kontrola trzezwosci"));
    const QString older = writeFile(files, "kontrola 2025.pdf", pdfBytes("kontrola trzezwosci 2025"));
    ChosenFiles chosen({check, contract, older});
    QStringList answers{"E|0|10.01.2026", "B|0|01.03.2019", "E|2|02.12.2025"};
    ModalSeam<PersonnelDocumentDialog>::answerer() = [&](PersonnelDocumentDialog& d) {
        const QStringList a = answers.takeFirst().split('|');
        chooseByKeys(d.part(), d.part()->findData(a[0]));
        chooseByKeys(d.type(), a[1].toInt());
        retype(d.date(), a[2]);
        d.okButton()->click();
    };
    inFileDialog(f, "Lis Marek", [&](Takta& akta) {
        auto* panel = akta.findChild<AttachmentsPanel*>();
        QVERIFY(panel);
        akta.PageControl1->setCurrentWidget(panel);
        for (int i = 0; i < 3; ++i)
            panel->addButton()->click();
        // By part: B before E, each part's documents by their date.
        QTreeWidget* list = panel->list();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), DocumentParts::title("B"));
        QCOMPARE(list->topLevelItem(0)->child(0)->text(0), "umowa.pdf");
        QCOMPARE(list->topLevelItem(0)->child(0)->text(1), "Umowa o pracę");
        QCOMPARE(list->topLevelItem(1)->text(0), DocumentParts::title("E"));
        QCOMPARE(list->topLevelItem(1)->childCount(), 2);
        QCOMPARE(list->topLevelItem(1)->child(0)->text(0), "kontrola 2025.pdf");
        QCOMPARE(list->topLevelItem(1)->child(0)->text(2), "02.12.2025");
        if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
            akta.grab().save(shots + "/zalaczniki-akta-czesci.png");
    });
    QCOMPARE(f.stored(f.fdb->adConnection1, "select CZESC, RODZAJ, DATADOK from zalaczniki where REJESTR = 'akta' "
                                            "order by rowid"),
             QStringList({"E|Informacja o kontroli trzeźwości przeprowadzonej przez pracodawcę|2026-01-10",
                          "B|Umowa o pracę|2019-03-01",
                          "E|Informacja o kontroli na obecność środków działających podobnie do alkoholu|2025-12-02"}));
    QStringList due;
    for (const Deadline& d : Deadlines::due(Deadlines::read(*f.fdb).all, Clock::today()))
        if (d.kind == Deadline::Kind::PartE)
            due << d.subject + '|' + d.date.toString("dd.MM.yyyy") + '|' + Deadlines::remaining(d, Clock::today());
    QCOMPARE(due, QStringList({"Lis Marek|02.12.2026|od 14 dni po terminie", "Lis Marek|10.01.2027|za 25 dni"}));
}

// The page "Przechowywanie": the dates typed give the day the file is kept to; the information of art. 94⁶ k.p.
// printed to PDF says it, as pdftotext reads it; a file whose keeping ended is in "Terminy".
void TestAttachmentsUi::keptUntilAndTheInformation()
{
    if (RegisterBackends::caseOnServer())
        return; // the columns and the computation are the same on a server: one store is enough here
    RecordingMessages messages;
    Registers f(employeesSeed(3, false) + filesSeed(3, false), vehiclesSeed(1, false), true);
    QTemporaryDir out;
    const QString pdf = out.filePath("informacja.pdf");
    ChosenFiles chosen({pdf});
    inFileDialog(f, "Żak Olga", [&](Takta& akta) {
        akta.PageControl1->setCurrentWidget(akta.retentionPage);
        retype(akta.retentionPage->findChild<QWidget*>("ZATRUDNIONY"), "01.03.2019");
        retype(akta.retentionPage->findChild<QWidget*>("USTANIE"), "15.05.2020");
        QVERIFY2(akta.keptUntilLabel->text().startsWith("Akta przechowuje się do 31.12.2030"),
                 qPrintable(akta.keptUntilLabel->text()));
        QVERIFY(akta.noticeButton->isEnabled());
        akta.noticeButton->click();
        if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
            akta.grab().save(shots + "/akta-przechowywanie.png");
    });
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = poppler("pdftotext", file.readAll()).simplified();
    for (const QString& expected :
         {QStringLiteral("Informacja o okresie przechowywania dokumentacji pracowniczej"), QStringLiteral("Żak Olga"),
          QStringLiteral("Data ustania stosunku pracy: 15.05.2020"), QStringLiteral("art. 94⁶ Kodeksu pracy"),
          QStringLiteral("będzie przechowywana do dnia 31.12.2030"), QStringLiteral("do dnia 31.01.2031"),
          QStringLiteral("zostanie zniszczona")})
        QVERIFY2(text.contains(expected), qPrintable(expected + " not in: " + text));
    QCOMPARE(f.stored(f.fdb->adConnection1, "select ZATRUDNIONY, USTANIE from akta where NAZWISKOIMIE = 'Żak Olga'"),
             QStringList{"2019-03-01|2020-05-15"});
    // A 2005 hire whose ZUS report was filed in 2015: kept to 31.12.2025, passed by now.
    f.fdb->adConnection1.exec("UPDATE akta SET ZATRUDNIONY = '2005-06-01', USTANIE = '2010-03-31', RAPORTZUS = "
                              "'2015-04-20' WHERE NAZWISKOIMIE = 'Dąbrowska Ewa'");
    f.fdb->adakta.close();
    f.fdb->adakta.open();
    QStringList due;
    for (const Deadline& d : Deadlines::due(Deadlines::read(*f.fdb).all, Clock::today()))
        if (d.kind == Deadline::Kind::Retention)
            due << d.subject + '|' + d.date.toString("dd.MM.yyyy") + '|' + d.what();
    QCOMPARE(due, QStringList{"Dąbrowska Ewa|31.12.2025|Koniec przechowywania akt"});
}

// Files stored before the tie by key: the employee of the same name proposed for each, confirmed once; the leave
// rules find the file by the key from then on, also after the file's name changed.
void TestAttachmentsUi::filesTiedToEmployeesOnce()
{
    RecordingMessages messages;
    Registers f(employeesSeed(3, false) + QStringLiteral("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (21, 'borek  "
                                                         "jan'), (22, 'Cichy Piotr'), (23, 'Nieznany Ktoś');"),
                vehiclesSeed(1, false), true);
    f.gl->showWorkArea(3);
    // Offered on a bar above the grid, asked only when the clerk takes it up.
    PersonnelFilesArea& area = *f.gl->personnelFiles();
    QVERIFY(area.keysBar && area.keysBar->isVisible());
    QVERIFY(messages.shown.isEmpty());
    if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
        f.gl->grab().save(shots + "/akta-powiazanie.png");
    area.keysButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(area.keysButton, Qt::Key_Space);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.last().contains("• borek jan → Borek Jan (nr 2)") &&
                 messages.last().contains("• Cichy Piotr → Cichy Piotr (nr 3)") &&
                 !messages.last().contains("Nieznany"),
             qPrintable(messages.last()));
    QCOMPARE(f.stored(f.fdb->adConnection1, "select id, IDPRAC from akta order by id"),
             QStringList({"21|2", "22|3", "23|"}));
    // Not offered again.
    QVERIFY(!area.keysBar->isVisible());
    f.gl->showWorkArea(1);
    f.gl->showWorkArea(3);
    QVERIFY(!area.keysBar->isVisible());
    QCOMPARE(messages.shown.size(), 1);
    inFileDialog(f, "borek  jan", [&](Takta& akta) {
        akta.PageControl1->setCurrentWidget(akta.retentionPage);
        QCOMPARE(akta.employeeChoice->currentText(), "Borek Jan (nr 2)");
    });
    // The file no name matches is tied in its dialog, with the keyboard.
    inFileDialog(f, "Nieznany Ktoś", [&](Takta& akta) {
        akta.PageControl1->setCurrentWidget(akta.retentionPage);
        QCOMPARE(akta.employeeChoice->currentText(), "(nie wybrano)");
        chooseByKeys(akta.employeeChoice, akta.employeeChoice->findText("Adamska Anna (nr 1)"));
        QCOMPARE(akta.employeeChoice->currentText(), "Adamska Anna (nr 1)");
    });
    QCOMPARE(f.stored(f.fdb->adConnection1, "select id, IDPRAC from akta order by id"),
             QStringList({"21|2", "22|3", "23|1"}));
    // Renamed, a file stays its employee's: the leave rules find it by the key, not by the name.
    f.fdb->adConnection1.exec("UPDATE akta SET NAZWISKOIMIE = 'Cichy-Nowak Piotr' WHERE id = 22");
    f.fdb->adakta.close();
    f.fdb->adakta.open();
    const QHash<qint64, QList<LeaveRules::Span>> history;
    for (int r = 0; r < f.fdb->adprac.recordCount(); ++r) {
        QString note;
        const LeaveRules::Employee e = LeaveRegister::employee(f.fdb->adprac, r, f.fdb->adakta, history, &note);
        QVERIFY2(e.historyKnown, qPrintable(note));
    }
}

// Two pages scanned in turn on SANE's own test device, in colour: one PDF of two pages at 300 dpi, added as a scan.
void TestAttachmentsUi::scannedPagesBecomeOnePdf()
{
    if (RegisterBackends::caseOnServer())
        return; // the scanner is the desktop's, the same for either store
    QProcess list;
    list.start("scanimage", {"-L"});
    if (!list.waitForFinished(60000) || !QString::fromUtf8(list.readAllStandardOutput()).contains("`test:0'"))
        QFAIL(qPrintable("SANE's test device does not answer (sane-utils and libsane1 with its test backend): " +
                         QString::fromUtf8(list.readAllStandardError())));
    RecordingMessages messages;
    Registers f(employeesSeed(3, false), vehiclesSeed(1, false), true);
    int scanned = 0;
    ModalSeam<ScanDialog>::answerer() = [&](ScanDialog& d) {
        QVERIFY2(d.scanner()->count() > 0, qPrintable(d.status()->text()));
        d.scanner()->setCurrentIndex(d.scanner()->findData("test:0"));
        d.mode()->setCurrentText("Kolor");
        for (int page = 1; page <= 2; ++page) {
            d.scanButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!d.scanning(), 60000);
            QCOMPARE(d.pages().size(), page);
        }
        QCOMPARE(d.pages().first().format(), QImage::Format_RGB888);
        QCOMPARE(qRound(d.pages().first().dotsPerMeterX() * 0.0254), 300);
        scanned = d.pages().first().width();
        d.doneButton()->click();
    };
    inEmployeeDialog(f, "Borek Jan", [&](AttachmentsPanel& panel) {
        panel.scanButton()->click();
        QCOMPARE(panel.documents().size(), 1);
        const Attachments::Document d = panel.documents().first();
        QCOMPARE(d.kind, "Skan");
        QCOMPARE(d.type, "application/pdf");
        QVERIFY(d.name.startsWith("Skan ") && d.name.endsWith(".pdf"));
        const QByteArray pdf = f.fdb->attachments("pracownicy").bytes(d, Attachments::maxBytes, nullptr);
        const QString info = poppler("pdfinfo", pdf);
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\b")), qPrintable(info));
        // The page as wide as the scan at 300 dpi.
        const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([0-9.]+) x").match(info);
        QVERIFY2(size.hasMatch(), qPrintable(info));
        QVERIFY2(qAbs(size.captured(1).toDouble() - scanned * 72.0 / 300) < 1.0, qPrintable(info));
    });
    QVERIFY(scanned > 0);
}

// A scanned page with Polish words, read by Tesseract's Polish model into the PDF's text layer, and a PDF's own text:
// each found by the register's search line by a word of it, typed key by key; the other records go.
void TestAttachmentsUi::foundByWhatTheySay()
{
    RecordingMessages messages;
    Registers f(employeesSeed(3, false), vehiclesSeed(1, false), true);
    // The page as a scanner gives it: black print on white, 300 dpi.
    QImage page(2480, 900, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.setPen(Qt::black);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(64);
        p.setFont(font);
        p.drawText(QPointF(150, 300), QString::fromUtf8("Zaświadczenie lekarskie o zdolności do pracy"));
        p.drawText(QPointF(150, 500), QString::fromUtf8("Pracownik może wykonywać pracę na stanowisku spawacza."));
    }
    const ScanDialog::Made made = ScanDialog::toPdf({page}, ScanDialog::dpi);
    QVERIFY2(made.problem.isEmpty(), qPrintable(made.problem));
    QVERIFY2(made.text.contains(QString::fromUtf8("Zaświadczenie")) && made.text.contains("spawacza"),
             qPrintable(made.text));
    // The words are in the PDF itself, where a reader finds them.
    QVERIFY2(poppler("pdftotext", made.pdf).contains(QString::fromUtf8("Zaświadczenie")),
             qPrintable(poppler("pdftotext", made.pdf)));
    inEmployeeDialog(f, "Cichy Piotr", [&](AttachmentsPanel& panel) {
        Attachments::Incoming scan = Attachments::fromBytes(made.pdf, "Skan.pdf");
        scan.kind = "Skan";
        scan.text = made.text;
        panel.addIncoming(scan);
    });
    QTemporaryDir files;
    ChosenFiles chosen({writeFile(files, "umowa.pdf", pdfBytes("Umowa najmu lokalu użytkowego"))});
    inEmployeeDialog(f, "Adamska Anna", [&](AttachmentsPanel& panel) { panel.addButton()->click(); });

    DBGrid* grid = f.gl->employees()->DBGrid1;
    auto* line = grid->parentWidget()->findChild<GridFilter*>();
    QVERIFY(line);
    const auto search = [&](const QString& typed) {
        line->input()->clear();
        line->input()->setFocus();
        typeText(line->input(), typed);
        QStringList shown = shownLabels(grid);
        shown.sort();
        return shown;
    };
    QCOMPARE(search(QString::fromUtf8("zaświadcz")), QStringList{"Cichy Piotr"});
    QCOMPARE(search("spawacz"), QStringList{"Cichy Piotr"});
    QCOMPARE(search(QString::fromUtf8("użytkowego")), QStringList{"Adamska Anna"});
    QCOMPARE(search("najmu lokalu"), QStringList{"Adamska Anna"});
    // The cells as before: a name, a position.
    QCOMPARE(search("borek"), QStringList{"Borek Jan"});
    QCOMPARE(search("xyzzy"), QStringList());
    QCOMPARE(search(""), QStringList({"Adamska Anna", "Borek Jan", "Cichy Piotr"}));
}

int main(int argc, char** argv)
{
    // SANE's own test device, and no other scanner of this machine.
    static QTemporaryDir sane;
    {
        QFile conf(sane.filePath("dll.conf"));
        if (!conf.open(QIODevice::WriteOnly) || conf.write("test\n") < 0)
            qFatal("cannot write SANE's configuration");
        QFile test(sane.filePath("test.conf"));
        if (!test.open(QIODevice::WriteOnly) || test.write("number_of_devices 2\n") < 0)
            qFatal("cannot write SANE's configuration");
    }
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane.path()));
    QApplication app(argc, argv);
    TestAttachmentsUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_attachmentsui.moc"
