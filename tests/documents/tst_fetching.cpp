/*
 * Checks how a double-clicked catalogue row becomes a file on disk: the server path it maps to,
 * the download with its dialog, cancelling, failures, and opening the saved copy later. Window
 * tests build a Fixture, which seeds two SQLite catalogues, points the window at a local test
 * server and records what is handed to the shell. A typical test registers the server's answers,
 * attaches a QSignalSpy to WebCopy's finished signal, selects a row and triggers the double-click,
 * then runs the event loop until the signal arrives and compares files, requests, dialog texts and
 * shell calls. A stalled answer holds a transfer half way until release(), so the state in between
 * can be examined.
 */
#include "connection.h"
#include "dbgrid.h"
#include "declarationsarea.h"
#include "documentfetcher.h"
#include "documentsarea.h"
#include "downloaddialog.h"
#include "editionprofile.h"
#include "ffdb.h"
#include "fgl.h"
#include "recordingmessages.h"
#include "recordingshell.h"
#include "testserver.h"
#include "webcopy.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <csignal>
#include <sys/resource.h>

namespace
{

// A main window over a small document and declaration catalogue, fetching from a loopback server.
struct Fixture {
    // The order matters: the database files are seeded first, then the window and data module are
    // built over the same folder, and FormShow() comes last, when the data and the server address
    // are in place.
    explicit Fixture(const QString& title = Editions::halvik)
    {
        for (const auto& [file, rows] :
             {std::pair{"halvik.db",
                        "('Umowa najmu.doc', 'Umowy\\Najem\\'), ('Pismo.rtf', ''),"
                        "('Zażółć gęślą jaźń #1 50%.doc', 'Wzory umów\\Różne\\'),"
                        "('Drugi.doc', 'Pisma\\'), ('Zły.doc', '..\\..\\'), ('Bez ukośnika.doc', 'Pisma')"},
              {"deklaracje.db",
               "('PIT-37.pdf', 'PIT\\2024\\'), ('pit-36.pdf', 'pit\\'), ('CIT-8.pdf', 'CIT\\'),"
               "('VAT-7.pdf', 'Zeznania\\VAT\\'), ('UPL-1.pdf', 'UPL\\'), ('ORD-ZU.pdf', 'INNE\\')"}}) {
            // Scoped to the loop body, so each seeding connection is destroyed before Tfdb is
            // created over the same folder.
            Connection c(QStringLiteral("seed"), Connection::Schema::Declarations);
            c.setParams({"DriverID=sqlite", QStringLiteral("Database=") + dir.filePath(file)});
            c.connect();
            c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS dokumenty (nazwa TEXT, patch TEXT);"
                                  "INSERT INTO dokumenty VALUES %1")
                       .arg(QString::fromUtf8(rows)));
        }
        gl = std::make_unique<Tgl>(title, dir.path(), shell);
        fdb = std::make_unique<Tfdb>(dir.path());
        gl->attachDataModule(*fdb);
        // Replaces the server address with the loopback one; failureSaysWhy() calls this again
        // later to point at a port where no server answers.
        gl->setDocumentServer(server.base());
        gl->FormShow();
    }

    // Walks the dataset from the first row until the name matches, leaving that row current for
    // the double-click handler called next. A name that is not in the table runs to the end and
    // then fails the comparison.
    void pick(Dataset& d, const QString& nazwa)
    {
        d.first();
        while (!d.eof() && d.fieldValue("nazwa").toString() != nazwa)
            d.next();
        QCOMPARE(d.fieldValue("nazwa").toString(), nazwa);
    }

    // The count is the total since the spy was created, not the number still to come, so a second
    // transfer is awaited with 2. Checking the count before wait() matters: a signal that has
    // already arrived would not come again and the wait would time out. The 5 seconds apply to
    // each awaited signal; false means one of them did not come.
    bool waitForTransfer(QSignalSpy& spy, int count = 1)
    {
        while (spy.count() < count)
            if (!spy.wait(5000))
                return false;
        return true;
    }

    // Lists files at any depth, hidden ones included, so a leftover temporary file shows up too.
    // Paths are relative to the folder and sorted, because QDirIterator promises no order. Empty
    // subfolders do not count, and a folder that does not exist gives an empty list.
    QStringList filesUnder(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // Members are destroyed in reverse order, so the folder, server and shell declared here
    // outlive the window that uses them.
    QTemporaryDir dir;
    TestServer server;
    RecordingShell shell;
    std::unique_ptr<Tgl> gl;
    std::unique_ptr<Tfdb> fdb;
};

// Used to put a plain file where the downloads folder should be, which keeps that folder from
// being created.
void writeFileAt(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a missing download appears as a content
// mismatch in the caller's comparison.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The files this process holds open under a folder: a download's file while its body is written, which is
// never seen in the folder before it is whole.
QStringList openFilesUnder(const QString& folder)
{
    // Each entry of /proc/self/fd is a symbolic link from a descriptor to what it has open, which
    // makes this check Linux-only. It finds a file even when that file has no name in its folder.
    QStringList open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System keeps links whose target does not exist as a path; without it the descriptor of
    // a nameless file would be left out.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        // The added slash stops a sibling folder whose name merely begins the same way from
        // matching.
        if (target.startsWith(folder + QLatin1Char('/')))
            open << target;
    }
    // One file may be open through several descriptors; callers count files, not descriptors.
    open.removeDuplicates();
    return open;
}

// Makes every file write of this process beyond the given size fail, as a full disk would, until destroyed.
struct FileSizeLimit {
    // Lowers only the soft limit. The hard limit stays as it was, so the destructor can raise the
    // soft one back without special rights. The limit applies to the size of each single file, not
    // to the sum of them, and it covers the threads of the whole process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous); }
    rlimit previous{};
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a test once for each row that its
// _data slot supplies. A Fixture is a local of the test, so each row starts with a new folder,
// server and window and finds no earlier download.
class TestFetching : public QObject
{
    Q_OBJECT
private slots:
    void serverFolders_data();
    void serverFolders();
    void targets_data();
    void targets();
    void downloadThenOpenTheLocalCopy();
    void documentNothingOpensIsSaidSo_data();
    void documentNothingOpensIsSaidSo();
    void failedAnswersWriteNothing_data();
    void failedAnswersWriteNothing();
    void redirectIsFollowed();
    void cancelLeavesNoFile();
    void secondFetchWaitsItsTurn();
    void closingTheDialogCancels_data();
    void closingTheDialogCancels();
    void folderNamedLikeTheDocumentIsNotIt();
    void failureSaysWhy_data();
    void failureSaysWhy();
    void refusedRowRequestsNothing();
    void cancelMidBodyDropsTheWrittenPart();
    void closingMidTransferLeavesNoFile();
    void failureMidBodyLeavesNoFile_data();
    void failureMidBodyLeavesNoFile();
    void progressIsThrottled_data();
    void progressIsThrottled();
    void bodyIsWrittenWhileTheWindowIsBusy();
    void declarationFamilies_data();
    void declarationFamilies();
    void declarationFormsGoToTheirFolder();
};

void TestFetching::serverFolders_data()
{
    // The caption decides the folder, not the edition's own name: Editions::rendo leads to
    // halvik/, while deklaracje and transport lead to rendo/.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Halvik QZ") << Editions::halvik << "halvik/";
    QTest::newRow("centrum") << Editions::centrum << "halvik/";
    QTest::newRow("przetargi") << Editions::przetargi << "przetargi/";
    QTest::newRow("deklaracje") << Editions::deklaracje << "rendo/";
    QTest::newRow("Rendo QZ shows Halvik QZ") << Editions::rendo << "halvik/";
    QTest::newRow("transport") << Editions::transport << "rendo/";
}

void TestFetching::serverFolders()
{
    QFETCH(QString, title);
    QFETCH(QString, folder);
    // The folder follows the main caption the edition shows.
    QCOMPARE(DocumentFetcher::serverFolderFor(editionProfile(title).mainCaption), folder);
}

void TestFetching::targets_data()
{
    QTest::addColumn<QVariant>("nazwa");
    QTest::addColumn<QVariant>("patch");
    // Not compared for refused rows, because the test returns once it has seen an error.
    QTest::addColumn<QString>("path");  // decoded path on the server
    QTest::addColumn<QString>("local"); // relative to the downloads folder; empty when refused

    QTest::newRow("empty patch") << QVariant("a.doc") << QVariant("") << "/halvik/a.doc"
                                 << "a.doc";
    QTest::newRow("two segments") << QVariant("a.doc") << QVariant("Umowy\\Najem\\") << "/halvik/Umowy/Najem/a.doc"
                                  << "Umowy/Najem/a.doc";
    QTest::newRow("spaces and polish letters")
        << QVariant("Zażółć gęślą.doc") << QVariant("Wzory umów\\") << "/halvik/Wzory umów/Zażółć gęślą.doc"
        << "Wzory umów/Zażółć gęślą.doc";
    // In a URL a bare # starts a fragment and % starts an escape. Left unencoded, this path would
    // end at "/halvik/x/a ", so the row proves that both characters are encoded as part of the
    // name.
    QTest::newRow("hash and percent are names")
        << QVariant("a #1 50%.doc") << QVariant("x\\") << "/halvik/x/a #1 50%.doc"
        << "x/a #1 50%.doc";
    // The two sides differ here: the server path is patch and name joined as they stand, giving
    // Pismaa.doc, while the local path treats the patch as a folder, giving Pisma/a.doc.
    QTest::newRow("patch without final backslash") << QVariant("a.doc") << QVariant("Pisma") << "/halvik/Pismaa.doc"
                                                   << "Pisma/a.doc";
    QTest::newRow("parent segment") << QVariant("a.doc") << QVariant("..\\..\\") << ""
                                    << "";
    // Goes down one folder and up two, so it ends one level above the starting folder even though
    // it does not begin with a parent segment.
    QTest::newRow("parent in the middle") << QVariant("a.doc") << QVariant("Umowy\\..\\..\\x\\") << ""
                                          << "";
    QTest::newRow("absolute patch") << QVariant("a.doc") << QVariant("\\etc\\") << ""
                                    << "";
    QTest::newRow("absolute with slash") << QVariant("a.doc") << QVariant("/etc/") << ""
                                         << "";
    QTest::newRow("drive letter") << QVariant("a.doc") << QVariant("C:\\Windows\\") << ""
                                  << "";
    QTest::newRow("parent as name") << QVariant("..") << QVariant("") << ""
                                    << "";
    // The name must be a plain file name; slashes in it could lead out of the folder just as a
    // patch can.
    QTest::newRow("folder in name") << QVariant("x/../../a.doc") << QVariant("") << ""
                                    << "";
    // Assembled from pieces because a NUL inside a plain string literal would end the text there,
    // leaving just "a".
    QTest::newRow("NUL in name") << QVariant(QString("a") + QChar(0) + ".doc") << QVariant("") << ""
                                 << "";
    QTest::newRow("empty name") << QVariant("") << QVariant("x\\") << ""
                                << "";
    QTest::newRow("null name") << QVariant() << QVariant("x\\") << ""
                               << "";
    // A null patch is refused although an empty one is accepted in the first row: empty means the
    // top folder, null means no value.
    QTest::newRow("null patch") << QVariant("a.doc") << QVariant() << ""
                                << "";
}

// Checks target() by its return value alone: either an error text, or the URL and local file that
// belong together. No transfer is started, so the address needs no server behind it and
// /srv/Pobrane need not exist.
void TestFetching::targets()
{
    QFETCH(QVariant, nazwa);
    QFETCH(QVariant, patch);
    QFETCH(QString, path);
    QFETCH(QString, local);
    RecordingShell shell;
    WebCopy webCopy(shell, nullptr);
    DocumentFetcher fetcher(webCopy, shell, QStringLiteral("http://127.0.0.1:1/"));
    const auto t = fetcher.target(nazwa, patch, QStringLiteral("halvik/"), QStringLiteral("/srv/Pobrane"));
    if (local.isEmpty()) {
        QVERIFY(!t.error.isEmpty());
        return;
    }
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    // Decoding the path lets the table hold readable names; a character that had been left
    // unencoded would have cut or changed the path before this point.
    QCOMPARE(t.url.path(QUrl::FullyDecoded), path);
    QCOMPARE(t.url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(t.localFile, QStringLiteral("/srv/Pobrane/") + local);
}

void TestFetching::downloadThenOpenTheLocalCopy()
{
    Fixture f;
    // Large enough that the body is unlikely to come in one read, so the comparison below also
    // covers joining the parts.
    const std::string body = std::string("{\\rtf1 Umowa najmu}") + std::string(300000, 'x');
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", {200, body});
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);

    // A real double-click on the row.
    f.gl->resize(1000, 600);
    f.gl->show();
    // A simulated mouse click needs a laid-out, visible grid; the other tests call the
    // double-click handler directly and skip this step.
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    DBGrid* grid = f.gl->documents()->DBGrid2;
    f.gl->showWorkArea(0);
    // Row 0 has to be Umowa najmu.doc, the first row seeded, since that is the path the server was
    // given an answer for.
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(f.waitForTransfer(done));
    // The finished signal carries the local file path as argument 0 and success as argument 1; the
    // other tests read it the same way.
    QCOMPARE(done.at(0).at(1).toBool(), true);

    const QString file = f.gl->downloadsFolder() + "/Umowy/Najem/Umowa najmu.doc";
    QCOMPARE(readFile(file), QByteArray::fromStdString(body));
    // An exact list, so a temporary file left beside the document would fail the test.
    QCOMPARE(f.filesUnder(f.gl->downloadsFolder()), QStringList{"Umowy/Najem/Umowa najmu.doc"});
    const auto requests = f.server.requests();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0].userAgent, std::string("WebCopy"));

    DownloadDialog* dialog = f.gl->WebCopy1->dialog();
    QVERIFY(dialog);
    // One button has two roles: it reads Anuluj while the transfer runs and Zamknij once it has
    // ended, whether well or badly.
    QCOMPARE(dialog->cancelButton->text(), QStringLiteral("Zamknij"));
    QCOMPARE(dialog->fileLabel->text(), QStringLiteral("Umowa najmu.doc"));
    QVERIFY(dialog->openFileButton->isEnabled());
    QVERIFY(!dialog->isModal());
    dialog->openFileButton->click();
    // Exactly one call after the click also shows that finishing the download did not open the
    // document by itself.
    QCOMPARE(f.shell.calls.size(), 1);
    QCOMPARE(f.shell.calls[0].target, file);
    QVERIFY(!f.shell.calls[0].ran); // opened, never run
    QVERIFY(!dialog->isVisible());

    // The second double-click opens the copy and asks the server nothing.
    f.gl->DBGrid2DblClick();
    QCOMPARE(f.server.requests().size(), size_t(1));
    QCOMPARE(f.shell.calls.size(), 2);
    QCOMPARE(f.shell.calls[1].target, file);
    QCOMPARE(f.shell.calls[1].show, Shell::Show::Restored);
}

// With no program for the type, the file itself is never handed to the shell and only the folder
// may be. With a program that fails to start, the file is tried first and the question follows.
// The %1 in both texts is filled with the folder by the test.
void TestFetching::documentNothingOpensIsSaidSo_data()
{
    QTest::addColumn<bool>("fromDialog"); // the download dialog's "Otwórz plik", or a double-click on the copy
    QTest::addColumn<bool>("handled");    // the desktop has a program for the type
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("opened");
    const QString noProgram = "Na tym komputerze nie ma programu, który otwiera pliki „.doc”.\n\nPlik „Umowa "
                              "najmu.doc” jest zapisany w folderze:\n%1\n\nOtworzyć ten folder?";
    const QString notStarted = "Nie udało się uruchomić programu, który otwiera ten plik.\n\nPlik „Umowa najmu.doc” "
                               "jest zapisany w folderze:\n%1\n\nOtworzyć ten folder?";
    QTest::newRow("no program, the folder opened")
        << true << false << QMessageBox::Yes << noProgram << QStringList{"folder"};
    QTest::newRow("no program, the folder not wanted")
        << true << false << QMessageBox::No << noProgram << QStringList{};
    QTest::newRow("the local copy, no program")
        << false << false << QMessageBox::Yes << noProgram << QStringList{"folder"};
    QTest::newRow("a program that did not start")
        << false << true << QMessageBox::No << notStarted << QStringList{"file"};
}

// A saved document of a type nothing opens is no dead end: the user is told so, with the folder that holds it,
// and may open that folder instead.
void TestFetching::documentNothingOpensIsSaidSo()
{
    QFETCH(bool, fromDialog);
    QFETCH(bool, handled);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, said);
    QFETCH(QStringList, opened);
    Fixture f;
    f.shell.handled = handled;
    // Success of the shell's calls: opening the file must fail in the row where a program exists,
    // while opening the folder must succeed in the rows where none does.
    f.shell.answer = handled ? false : true;
    RecordingMessages messages;
    // The reply to the question is queued beforehand, so the message returns at once instead of
    // waiting for a user.
    messages.answers.enqueue(answer);
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", {200, "{\\rtf1 Umowa}"});
    const QString file = f.gl->downloadsFolder() + "/Umowy/Najem/Umowa najmu.doc";
    f.pick(f.fdb->addok, "Umowa najmu.doc");
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    // The first double-click only downloads. The question comes from the second step below,
    // through the dialog's button or a second double-click on the copy now on disk, and both ways
    // must give the same text.
    f.gl->DBGrid2DblClick();
    QVERIFY(f.waitForTransfer(done));
    if (fromDialog)
        f.gl->WebCopy1->dialog()->openFileButton->click();
    else
        f.gl->DBGrid2DblClick();
    QCOMPARE(messages.texts(), QStringList{said.arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()))});
    QStringList asked;
    // Reduces the recorded targets to the words used in the table. A target that is neither the
    // file nor its folder is kept as it is, so a failed comparison shows it.
    for (const RecordingShell::Call& call : f.shell.calls)
        asked << (call.target == file                             ? "file"
                  : call.target == QFileInfo(file).absolutePath() ? "folder"
                                                                  : call.target);
    QCOMPARE(asked, opened);
}

void TestFetching::failedAnswersWriteNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("reason");
    QTest::newRow("404") << 404 << false << "Nie ma tego pliku na serwerze.";
    QTest::newRow("401") << 401 << false << "Serwer nie wydał pliku (odpowiedź 401). Spróbuj ponownie później.";
    QTest::newRow("500") << 500 << false << "Serwer nie wydał pliku (odpowiedź 500). Spróbuj ponownie później.";
    QTest::newRow("dropped mid-body") << 200 << true
                                      << "Połączenie zostało przerwane przed końcem pliku. Spróbuj ponownie.";
}

void TestFetching::failedAnswersWriteNothing()
{
    QFETCH(int, status);
    QFETCH(bool, drop);
    QFETCH(QString, reason);
    Fixture f;
    // The error answers carry a body of 200000 bytes too, which must not be saved as if it were
    // the document.
    TestServer::Answer a{status, std::string(200000, 'd')};
    a.drop = drop;
    // The same failure is set up with and without the subfolders, so the outcome does not depend
    // on which is asked; the path check below then proves that the full folder path was used.
    f.server.answer("/halvik/Zażółć gęślą jaźń #1 50%.doc", a);
    f.server.answer("/halvik/Wzory umów/Różne/Zażółć gęślą jaźń #1 50%.doc", a);
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.pick(f.fdb->addok, QStringLiteral("Zażółć gęślą jaźń #1 50%.doc"));
    f.gl->DBGrid2DblClick();
    QVERIFY(f.waitForTransfer(done));
    QCOMPARE(done.at(0).at(1).toBool(), false);
    QCOMPARE(f.server.requests().back().path, std::string("/halvik/Wzory umów/Różne/Zażółć gęślą jaźń #1 50%.doc"));
    QCOMPARE(f.filesUnder(f.gl->downloadsFolder()), QStringList{});
    DownloadDialog* dialog = f.gl->WebCopy1->dialog();
    QCOMPARE(dialog->cancelButton->text(), QStringLiteral("Zamknij"));
    QVERIFY(!dialog->openFileButton->isEnabled());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Pobieranie nieudane"));
    QCOMPARE(dialog->reasonLabel->text(), reason);
    QVERIFY(!dialog->reasonLabel->isHidden());
    QVERIFY(!dialog->openFolderButton->isEnabled());
}

void TestFetching::redirectIsFollowed()
{
    Fixture f;
    // The document is stored by its catalogue row, directly in the downloads folder as its patch
    // is empty, and not under the "elsewhere" folder the redirect leads to.
    f.server.answer("/halvik/Pismo.rtf", {302, "", "/elsewhere/Pismo.rtf"});
    f.server.answer("/elsewhere/Pismo.rtf", {200, "{\\rtf1 Pismo}"});
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.pick(f.fdb->addok, QStringLiteral("Pismo.rtf"));
    QTest::keyClick(f.gl->documents()->DBGrid2, Qt::Key_Return); // Enter opens, as a double-click does
    QVERIFY(f.waitForTransfer(done));
    QCOMPARE(readFile(f.gl->downloadsFolder() + "/Pismo.rtf"), QByteArray("{\\rtf1 Pismo}"));
}

void TestFetching::cancelLeavesNoFile()
{
    Fixture f;
    TestServer::Answer a{200, std::string(400000, 's')};
    // The server sends part of the body and holds back the rest until release(), which keeps the
    // transfer running long enough to cancel it.
    a.stall = true;
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", a);
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.pick(f.fdb->addok, QStringLiteral("Umowa najmu.doc"));
    f.gl->DBGrid2DblClick();
    DownloadDialog* dialog = f.gl->WebCopy1->dialog();
    QTRY_VERIFY(dialog->progressLabel->text() != DownloadDialog::sizeText(0)); // part of the body arrived
    QCOMPARE(dialog->cancelButton->text(), QStringLiteral("Anuluj"));
    dialog->cancelButton->click();
    QVERIFY(f.waitForTransfer(done));
    f.server.release();
    QCOMPARE(done.at(0).at(1).toBool(), false);
    QCOMPARE(f.filesUnder(f.gl->downloadsFolder()), QStringList{}); // no partial or temporary file
    QVERIFY(!dialog->openFileButton->isEnabled());

    // The next double-click downloads again.
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", {200, "ok"});
    f.gl->DBGrid2DblClick();
    // Waits for a total of two signals, as the cancelled transfer already counted as one.
    QVERIFY(f.waitForTransfer(done, 2));
    QCOMPARE(readFile(f.gl->downloadsFolder() + "/Umowy/Najem/Umowa najmu.doc"), QByteArray("ok"));
}

void TestFetching::secondFetchWaitsItsTurn()
{
    Fixture f;
    TestServer::Answer slow{200, std::string(200000, 'a')};
    slow.stall = true;
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", slow);
    f.server.answer("/halvik/Pisma/Drugi.doc", {200, "drugi"});
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.pick(f.fdb->addok, QStringLiteral("Umowa najmu.doc"));
    f.gl->DBGrid2DblClick();
    f.gl->DBGrid2DblClick(); // already downloading: not asked twice
    f.pick(f.fdb->addok, QStringLiteral("Drugi.doc"));
    f.gl->DBGrid2DblClick();
    f.gl->DBGrid2DblClick(); // already waiting
    QVERIFY(f.gl->WebCopy1->isBusy());
    // Only waiting documents are counted, not the running one. Four double-clicks on two documents
    // therefore leave one running and one queued.
    QCOMPARE(f.gl->WebCopy1->queued(), 1);
    // Gives a second request that was wrongly sent in parallel time to reach the server before the
    // requests are counted.
    QTest::qWait(50);
    QCOMPARE(f.server.requests().size(), size_t(1));
    f.server.release();
    QVERIFY(f.waitForTransfer(done, 2));
    // The signals arrive in the order of the clicks, so the queue is first in, first out.
    QCOMPARE(done.at(0).at(0).toString(), f.gl->downloadsFolder() + "/Umowy/Najem/Umowa najmu.doc");
    QCOMPARE(done.at(1).at(0).toString(), f.gl->downloadsFolder() + "/Pisma/Drugi.doc");
    QCOMPARE(f.server.requests().size(), size_t(2));
    QCOMPARE(readFile(f.gl->downloadsFolder() + "/Pisma/Drugi.doc"), QByteArray("drugi"));
}

void TestFetching::closingTheDialogCancels_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("window close button") << "close";
}

// Closing the progress dialog of a stalled transfer stops it; the next document does not wait behind it.
void TestFetching::closingTheDialogCancels()
{
    QFETCH(QString, how);
    Fixture f;
    TestServer::Answer a{200, std::string(400000, 's')};
    a.stall = true;
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", a);
    f.server.answer("/halvik/Pisma/Drugi.doc", {200, "drugi"});
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.pick(f.fdb->addok, QStringLiteral("Umowa najmu.doc"));
    f.gl->DBGrid2DblClick();
    // QPointer becomes null when the dialog is deleted, which is how the test sees that closing
    // also destroys it.
    QPointer<DownloadDialog> dialog = f.gl->WebCopy1->dialog();
    QTRY_VERIFY(dialog->progressLabel->text() != DownloadDialog::sizeText(0));
    if (how == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
    QVERIFY(f.waitForTransfer(done));
    QCOMPARE(done.at(0).at(1).toBool(), false);
    // Retried, because the deletion may come only after control returns to the event loop.
    QTRY_VERIFY(!dialog);
    QVERIFY(!f.gl->WebCopy1->isBusy());
    QCOMPARE(f.filesUnder(f.gl->downloadsFolder()), QStringList{});

    f.pick(f.fdb->addok, QStringLiteral("Drugi.doc"));
    f.gl->DBGrid2DblClick();
    QVERIFY(f.waitForTransfer(done, 2));
    // Released only after the second document has finished, so that one was served while the
    // server still held the first answer.
    f.server.release();
    QCOMPARE(readFile(f.gl->downloadsFolder() + "/Pisma/Drugi.doc"), QByteArray("drugi"));
    // Escape on the finished dialog closes it and cancels nothing.
    QPointer<DownloadDialog> second = f.gl->WebCopy1->dialog();
    QTest::keyClick(second, Qt::Key_Escape);
    QTRY_VERIFY(!second);
    QCOMPARE(done.size(), 2);
}

void TestFetching::folderNamedLikeTheDocumentIsNotIt()
{
    Fixture f;
    f.server.answer("/halvik/Pisma/Drugi.doc", {200, "drugi"});
    // Makes a directory with the document's exact name. A check for mere existence would take it
    // for a saved copy and hand it to the shell.
    QVERIFY(QDir().mkpath(f.gl->downloadsFolder() + "/Pisma/Drugi.doc"));
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.pick(f.fdb->addok, QStringLiteral("Drugi.doc"));
    f.gl->DBGrid2DblClick();
    QVERIFY(f.shell.calls.isEmpty());
    // Only the request matters here; the success flag is not compared.
    QVERIFY(f.waitForTransfer(done));
    QCOMPARE(f.server.requests().size(), size_t(1)); // fetched, not opened as if it were the document
}

void TestFetching::failureSaysWhy_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no server") << "no server"
                               << "Brak połączenia z serwerem. Sprawdź połączenie z Internetem i spróbuj ponownie.";
    QTest::newRow("unwritable folder") << "unwritable"
                                       << "Nie można zapisać pliku w folderze „%1”.";
}

void TestFetching::failureSaysWhy()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    Fixture f;
    f.server.answer("/halvik/Pisma/Drugi.doc", {200, "drugi"});
    if (what == "no server")
        f.gl->setDocumentServer(QStringLiteral("http://127.0.0.1:1/"));
    else
        writeFileAt(f.gl->downloadsFolder(), "to nie folder"); // the folder cannot come into being
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.pick(f.fdb->addok, QStringLiteral("Drugi.doc"));
    f.gl->DBGrid2DblClick();
    QVERIFY(f.waitForTransfer(done));
    QCOMPARE(done.at(0).at(1).toBool(), false);
    DownloadDialog* dialog = f.gl->WebCopy1->dialog();
    // The message names the document's own subfolder, not the top downloads folder. The text for
    // the missing server has no %1 and comes out of arg() unchanged.
    QCOMPARE(dialog->reasonLabel->text(),
             reason.arg(QDir::toNativeSeparators(f.gl->downloadsFolder() + QStringLiteral("/Pisma"))));
    QCOMPARE(dialog->cancelButton->text(), QStringLiteral("Zamknij"));
}

void TestFetching::refusedRowRequestsNothing()
{
    RecordingMessages messages;
    Fixture f;
    f.pick(f.fdb->addok, QStringLiteral("Zły.doc"));
    f.gl->DBGrid2DblClick();
    // Lets the event loop run briefly, so that a request sent by mistake would be recorded before
    // the checks.
    QTest::qWait(20);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.last().contains(QStringLiteral("poza folderem pobranych dokumentów")));
    QVERIFY(f.server.requests().empty());
    QVERIFY(!f.gl->WebCopy1->isBusy());
    // The refusal comes before any folder is created, so even the downloads folder itself must be
    // absent.
    QVERIFY(!QDir(f.gl->downloadsFolder()).exists());
}

// The body is written as it arrives, into a file no one sees before it is whole; a cancel drops that file.
void TestFetching::cancelMidBodyDropsTheWrittenPart()
{
    Fixture f;
    TestServer::Answer a{200, std::string(3 << 20, 'c')};
    a.stall = true;
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", a);
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    QSignalSpy progress(f.gl->WebCopy1, &WebCopy::progress);
    f.pick(f.fdb->addok, QStringLiteral("Umowa najmu.doc"));
    f.gl->DBGrid2DblClick();
    const QString downloads = f.gl->downloadsFolder();
    QTRY_VERIFY(!progress.isEmpty() && progress.constLast().at(0).toLongLong() > 0); // written, not only received
    // One file is open under the folder although the listing below shows none: the partial body is
    // on disk but has no visible name yet.
    QCOMPARE(openFilesUnder(downloads).size(), 1);
    QCOMPARE(f.filesUnder(downloads), QStringList{});
    f.gl->WebCopy1->dialog()->cancelButton->click();
    QVERIFY(f.waitForTransfer(done));
    f.server.release();
    QCOMPARE(done.at(0).at(1).toBool(), false);
    QCOMPARE(f.gl->WebCopy1->dialog()->reasonLabel->text(), QStringLiteral("Pobieranie przerwano."));
    QCOMPARE(openFilesUnder(downloads), QStringList{});
    QCOMPARE(f.filesUnder(downloads), QStringList{});
}

// The program closing while a document arrives leaves nothing of it behind.
void TestFetching::closingMidTransferLeavesNoFile()
{
    Fixture f;
    TestServer::Answer a{200, std::string(400000, 'z')};
    a.stall = true;
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", a);
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    QSignalSpy progress(f.gl->WebCopy1, &WebCopy::progress);
    f.pick(f.fdb->addok, QStringLiteral("Umowa najmu.doc"));
    f.gl->DBGrid2DblClick();
    const QString downloads = f.gl->downloadsFolder();
    QTRY_VERIFY(!progress.isEmpty());
    QCOMPARE(openFilesUnder(downloads).size(), 1);
    // Destroys the window, and WebCopy with it, in mid-transfer. The checks that follow run
    // without handling events, so the file must already be closed and dropped when the destructor
    // returns, and no finished signal may have been sent.
    f.gl.reset();
    QCOMPARE(done.size(), 0);
    QCOMPARE(openFilesUnder(downloads), QStringList{});
    QCOMPARE(f.filesUnder(downloads), QStringList{});
    f.server.release();
}

void TestFetching::failureMidBodyLeavesNoFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("connection dropped") << "drop"
                                        << "Połączenie zostało przerwane przed końcem pliku. Spróbuj ponownie.";
    QTest::newRow("disk full") << "full"
                               << "Nie można zapisać pliku w folderze „%1”.";
}

// A transfer that fails after part of the body was written keeps nothing of it, and says why.
void TestFetching::failureMidBodyLeavesNoFile()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    Fixture f;
    TestServer::Answer a{200, std::string(4 << 20, 'f')};
    a.drop = what == "drop";
    // In the disk-full row the 4 MiB body comes in pieces of 65536 bytes. With the limit at 1 MiB,
    // 16 of the 64 pieces fit, so the failure comes after a good part has been written.
    a.piece = what == "full" ? 64 << 10 : 0;
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", a);
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.pick(f.fdb->addok, QStringLiteral("Umowa najmu.doc"));
    {
        std::unique_ptr<FileSizeLimit> full;
        if (what == "full")
            full = std::make_unique<FileSizeLimit>(1 << 20);
        f.gl->DBGrid2DblClick();
        QVERIFY(f.waitForTransfer(done));
    }
    QCOMPARE(done.at(0).at(1).toBool(), false);
    QCOMPARE(f.filesUnder(f.gl->downloadsFolder()), QStringList{});
    DownloadDialog* dialog = f.gl->WebCopy1->dialog();
    // Only the disk-full text names a folder; calling arg() on the other would log a warning about
    // a missing placeholder.
    if (reason.contains("%1"))
        reason = reason.arg(QDir::toNativeSeparators(f.gl->downloadsFolder() + QStringLiteral("/Umowy/Najem")));
    QCOMPARE(dialog->reasonLabel->text(), reason);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Pobieranie nieudane"));
    QVERIFY(!dialog->openFileButton->isEnabled());
}

void TestFetching::progressIsThrottled_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("most");
    // With a known length the percents 0 to 100 make 101 reports, and one more is allowed, 102 in
    // all. With an unknown length the 8 MiB body allows one for each MiB plus two, 10 in all.
    QTest::newRow("known length: once a percent") << false << 101 + 1;
    QTest::newRow("unknown length: once a MiB") << true << 8 + 1 + 1;
}

// However finely the body arrives, the window hears of it a bounded number of times, in order, up to the end.
void TestFetching::progressIsThrottled()
{
    QFETCH(bool, chunked);
    QFETCH(int, most);
    Fixture f;
    std::string body(8 << 20, 'p');
    TestServer::Answer a{200, body};
    // Cuts the 8 MiB body into 2048 pieces, far more than either bound, so one signal per piece
    // would fail the test.
    a.piece = 4096;
    a.chunked = chunked;
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", a);
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    QSignalSpy progress(f.gl->WebCopy1, &WebCopy::progress);
    f.pick(f.fdb->addok, QStringLiteral("Umowa najmu.doc"));
    f.gl->DBGrid2DblClick();
    QVERIFY(f.waitForTransfer(done));
    QCOMPARE(done.at(0).at(1).toBool(), true);
    QVERIFY2(progress.size() >= 1 && progress.size() <= most, qPrintable(QString::number(progress.size())));
    qint64 before = 0;
    for (const QList<QVariant>& p : progress) {
        QVERIFY(p.at(0).toLongLong() >= before);
        before = p.at(0).toLongLong();
        // Argument 1 is the total size, or 0 when a chunked answer does not announce it.
        QCOMPARE(p.at(1).toLongLong(), chunked ? 0 : qint64(body.size()));
    }
    // The last report must be the full size, so throttling may drop reports in between but not the
    // final one.
    QCOMPARE(before, qint64(body.size()));
    QCOMPARE(f.gl->WebCopy1->dialog()->bar->value(), 100);
    QCOMPARE(QFileInfo(f.gl->downloadsFolder() + "/Umowy/Najem/Umowa najmu.doc").size(), qint64(body.size()));
}

// The window's thread is held up and handles no event; the body still arrives on disk whole, and the window
// learns of the end once it is free again.
void TestFetching::bodyIsWrittenWhileTheWindowIsBusy()
{
    Fixture f;
    const std::string body(2 << 20, 'b');
    TestServer::Answer a{200, body};
    a.piece = 16 << 10;
    f.server.answer("/halvik/Umowy/Najem/Umowa najmu.doc", a);
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.pick(f.fdb->addok, QStringLiteral("Umowa najmu.doc"));
    f.gl->DBGrid2DblClick();
    const QString file = f.gl->downloadsFolder() + "/Umowy/Najem/Umowa najmu.doc";
    QDeadlineTimer patience(10000);
    // The file gets its name only once it is complete, so its appearance is enough for the size
    // check right after. As this thread only sleeps, the receiving and writing must happen on
    // another one.
    while (!QFile::exists(file) && !patience.hasExpired())
        QThread::msleep(5); // no event is handled here
    QVERIFY(QFile::exists(file));
    QCOMPARE(QFileInfo(file).size(), qint64(body.size()));
    // The file is finished but the signal is not: it reaches the window's thread through the event
    // loop, which runs again only in waitForTransfer().
    QCOMPARE(done.size(), 0);
    QVERIFY(f.waitForTransfer(done));
    QCOMPARE(done.at(0).at(1).toBool(), true);
    QCOMPARE(f.gl->WebCopy1->dialog()->cancelButton->text(), QStringLiteral("Zamknij"));
}

void TestFetching::declarationFamilies_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("forms");
    QTest::newRow("PIT, small letters too") << "AdvToolBarButton9" << QStringList{"PIT-37.pdf", "pit-36.pdf"};
    QTest::newRow("CIT") << "AdvToolBarButton10" << QStringList{"CIT-8.pdf"};
    QTest::newRow("VAT only in a later segment") << "AdvToolBarButton6" << QStringList{};
    QTest::newRow("UPL") << "AdvToolBarButton8" << QStringList{"UPL-1.pdf"};
    QTest::newRow("UPO is empty") << "AdvToolBarButton7" << QStringList{};
    QTest::newRow("INNE") << "AdvToolBarButton5" << QStringList{"ORD-ZU.pdf"};
}

void TestFetching::declarationFamilies()
{
    QFETCH(QString, button);
    QFETCH(QStringList, forms);
    RecordingMessages messages;
    Fixture f(Editions::transport);
    f.gl->showWorkArea(7);
    f.gl->ribbonButton(button)->click();
    QCOMPARE(f.gl->PageControl1->currentIndex(), 4);
    QStringList listed;
    for (int r = 0; r < f.fdb->addekl.recordCount(); ++r)
        listed << f.fdb->addekl.value(r, 0).toString();
    QCOMPARE(listed, forms);
    // A filled list starts on its first row, which a following double-click relies on; an empty
    // one has no current row, shown as -1, and is not reported as an error.
    QCOMPARE(f.fdb->addekl.currentRow(), forms.isEmpty() ? -1 : 0);
    QVERIFY(messages.shown.isEmpty());
}

void TestFetching::declarationFormsGoToTheirFolder()
{
    Fixture f(Editions::deklaracje);
    // Forms come from their own server folder, deklaracje/, although serverFolders_data() gives
    // rendo/ for this edition's documents.
    f.server.answer("/deklaracje/PIT/2024/PIT-37.pdf", {200, "%PDF-1.4 PIT-37"});
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.gl->ribbonButton("AdvToolBarButton9")->click();
    // The form is not picked explicitly: choosing the PIT family makes its first row, PIT-37.pdf,
    // current.
    f.gl->DBGrid4DblClick();
    QVERIFY(f.waitForTransfer(done));
    const QString file = f.gl->declarationsFolder() + "/PIT/2024/PIT-37.pdf";
    QCOMPARE(readFile(file), QByteArray("%PDF-1.4 PIT-37"));
    // The copy is now on disk, so this double-click must open it and leave the request count at
    // one.
    f.gl->DBGrid4DblClick();
    QCOMPARE(f.server.requests().size(), size_t(1));
    QCOMPARE(f.shell.calls.size(), 1);
    QCOMPARE(f.shell.calls[0].target, file);
}

// Supplies a main() with a QApplication, which the widgets need. The .moc file is included below
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestFetching)
#include "tst_fetching.moc"
