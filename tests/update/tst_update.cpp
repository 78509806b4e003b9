/*
 * Drives the program's update feature against a local test server and checks what it leaves
 * behind. Most tests build a list, publish it signed with a fresh key, press the update button and
 * answer the wizard from inside its own event loop; then they compare the last step, the files in
 * the program folder, the log and the number of times the program was ended. The others call the
 * list parser, the version comparison or the file replacement directly, down to killing a
 * replacement half way. Answers and lists have to be on the server before the button is pressed,
 * since the press starts the check. A test builds its own folder, keys and server, so results do
 * not pass from one to the next.
 */
#include "appfixture.h"
#include "editionprofile.h"
#include "recordingmessages.h"
#include "ribbon.h"
#include "testserver.h"
#include "updatecheck.h"
#include "updatelist.h"
#include "updatewizard.h"
#include "webupdate.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Gives the 32 raw bytes of the digest, as the entries of UpdateList::files take them here. The
// text of a list carries 64 characters instead, as in listsFromTheNetwork_data.
QByteArray sha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A file that cannot be opened reads as "(brak)", so a missing file differs from an empty one and
// a failed comparison says so. closingTheWizard relies on this text to show that nothing was
// installed.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(brak)");
}

// Creates the folders on the way, so a test can name "narzedzia/pomoc" straight away. An existing
// file is truncated, and the contents are on disk on return because the QFile closes as it goes
// out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// The program under test together with its server, its key pair and a record of how it ended. The
// window, the folder and the recorded shell calls come from AppFixture; what a user would do goes
// through publish() and then run().
struct Update : AppFixture {
    explicit Update(bool extended = false) : AppFixture(Editions::halvik)
    {
        std::tie(publicKey, secretKey) = UpdateList::generateKeyPair();
        // The second feature is the extended option, which decides whether closing the wizard ends
        // the program when nothing was installed.
        gl->setFeatures({false, extended});
        start({});
        // The installed version counts as 1.0, so a published 1.0 is nothing new and 1.2 is an
        // update. Lists are checked against the public half of the pair made above.
        gl->setUpdateSettings({server.base(), publicKey, QStringLiteral("1.0")});
        // Counts the request to end instead of ending the test process. The messages are copied at
        // that moment, because afterwards it could no longer be told whether the user was informed
        // before or after.
        gl->setTerminate([this] {
            ++terminated;
            toldBeforeTheEnd = messages.texts();
        });
    }
    // Publishes a signed list at the edition's path.
    void publish(UpdateList list, const QByteArray& key = {})
    {
        // The list came by value, so the date and time filled in here do not reach the caller's
        // copy, which can be published again.
        list.date = QStringLiteral("15/12/2026");
        list.time = QStringLiteral("10:00");
        // An empty key stands for the fixture's own secret key. Passing another one gives a list
        // that is signed correctly but not by the key the program knows.
        server.answer("/update/halupt.txt",
                      {200, UpdateList::sign(list.text(), key.isEmpty() ? secretKey : key).toStdString()});
    }
    // Presses "Sprawdź aktualizacje" and, once the wizard settles, answers it as the user would.
    UpdateWizard::Step run(const std::function<void(UpdateWizard&)>& atLicense = {})
    {
        // Welcome is a step no caller expects, so it cannot pass for a result if the answer below
        // did not get far enough to set the real one.
        UpdateWizard::Step last = UpdateWizard::Step::Welcome;
        QString text;
        // click() at the end returns only when the wizard has been closed, so the answer must be
        // queued first: the timer then fires inside the wizard's event loop. The captures by
        // reference hold because the locals live until that click returns.
        QTimer::singleShot(0, [&] {
            UpdateWizard* wizard = nullptr;
            // Another modal window in front casts to null, and the wait goes on until the wizard
            // is the active one or the time is up.
            QTRY_VERIFY((wizard = qApp->activeModalWidget() ? qobject_cast<UpdateWizard*>(qApp->activeModalWidget())
                                                            : nullptr));
            using S = UpdateWizard::Step;
            // These are the steps at which the wizard stops by itself. License is among them
            // because it waits for the user, and waiting for Done alone would run into the timeout
            // there.
            QTRY_VERIFY_WITH_TIMEOUT(wizard->step() == S::Done || wizard->step() == S::Failed ||
                                         wizard->step() == S::NothingNew || wizard->step() == S::License,
                                     10000);
            // Without a callback the wizard is left at License, and that step is what run()
            // returns. With one, the download follows, so a second wait is needed for its outcome.
            if (wizard->step() == S::License && atLicense) {
                atLicense(*wizard);
                QTRY_VERIFY_WITH_TIMEOUT(wizard->step() == S::Done || wizard->step() == S::Failed, 10000);
            }
            // Step and texts are taken before the click below, which closes the wizard. Done is
            // left through the restart button, every other step through the exit button.
            last = wizard->step();
            shownTitle = wizard->title->text();
            shownMessage = wizard->message->text();
            QVERIFY(wizard->windowTitle() == QStringLiteral("Aktualizator"));
            (last == S::Done ? wizard->restartButton : wizard->exitButton)->click();
        });
        gl->ribbonButton("AdvGlowButton45")->click();
        return last;
    }
    // Reads the log anew at each call, so it can be asked again after a second run(). Without a
    // log the text is "(brak)" and a search for a message fails.
    QString log() { return QString::fromUtf8(readFile(dir.filePath("WUPDATE.LOG"))); }

    RecordingMessages messages;
    TestServer server;
    QByteArray publicKey, secretKey;
    // A count and not a flag, so that ending the program twice for one check shows up as 2.
    int terminated = 0;
    QStringList toldBeforeTheEnd; // the messages shown by the time the program was ended
    // What the wizard's last page said in the most recent run(); the next run overwrites both.
    QString shownTitle, shownMessage;
};

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name without the ending, which then runs once for each
// row.
class TestUpdate : public QObject
{
    Q_OBJECT
private slots:
    void listPaths_data();
    void listPaths();
    void noNewerVersion();
    void newerVersionIsInstalled();
    void licenseWaitsForTheUser();
    void tamperedFileReplacesNothing();
    void badSignatureIsRefused();
    void noServer();
    void closingTheWizard_data();
    void closingTheWizard();
    void versions_data();
    void versions();
    void failedRollBackKeepsTheOldFile();
    void linkedStagedFileReplacesNothing();
    void updatedProgramStarts();
    void killedUpdateRunsOldOrNewProgram();
    void versionThatCannotBeRecorded();
    void listsFromTheNetwork_data();
    void listsFromTheNetwork();
};

// Maps the title of an edition to the list it looks for. Several titles share "update/renupt.txt",
// which is also what a title that matches nothing gets.
void TestUpdate::listPaths_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path");
    QTest::newRow("Halvik QZ") << Editions::halvik << "update/halupt.txt";
    QTest::newRow("Rendo QZ") << Editions::rendo << "update/renupt.txt";
    QTest::newRow("centrum") << Editions::centrum << "update/mirvoscentrum.txt";
    QTest::newRow("przetargi") << Editions::przetargi << "update/mirvosprzetargi.txt";
    QTest::newRow("deklaracje") << Editions::deklaracje << "update/mirvosdeklaracje.txt";
    QTest::newRow("mirvos") << Editions::mirvos << "update/mirvos.txt";
    QTest::newRow("transport") << Editions::transport << "update/mirvostransport.txt";
    QTest::newRow("wyceny") << Editions::wyceny << "update/renupt.txt";
    QTest::newRow("dodatki") << Editions::dodatki << "update/renupt.txt";
    // This row and the next differ from a proper title only in letter case or in one space and
    // still end at the shared path, so the comparison has to be exact: no folding of case, no
    // trimming.
    QTest::newRow("near miss in case") << "Mirvos 2015 - Transport"
                                       << "update/renupt.txt";
    QTest::newRow("near miss in spacing") << "MIRVOS 2015 -TRANSPORT"
                                          << "update/renupt.txt";
}

void TestUpdate::listPaths()
{
    QFETCH(QString, title);
    QFETCH(QString, path);
    // The path has no leading slash because it is appended to a server address that ends with one,
    // while the test server's own keys, such as "/update/halupt.txt", start with it.
    QCOMPARE(updateListPath(title), path);
}

void TestUpdate::noNewerVersion()
{
    Update f;
    UpdateList list;
    // Equal to the installed version: only a higher number counts as an update.
    list.version = QStringLiteral("1.0");
    f.publish(list);
    // Moves the working folder away first, so that finding it at the program folder later proves
    // that the program set it before starting the updater.
    QDir::setCurrent(QDir::tempPath());
    QCOMPARE(f.run(), UpdateWizard::Step::NothingNew);
    QCOMPARE(f.shownTitle, QStringLiteral("Nie znaleziono nowszej wersji"));
    // Whatever the wizard found, the updater is started from the executable folder and the program ends.
    QCOMPARE(f.shell.calls.size(), 1);
    QCOMPARE(f.shell.calls[0].target, f.dir.filePath("Aktualizator.exe"));
    QVERIFY(f.shell.calls[0].ran);
    QCOMPARE(f.terminated, 1);
    // Canonical on both sides, since the temporary folder may be reached through a symbolic link
    // and the two spellings would then differ.
    QCOMPARE(QDir::current().canonicalPath(), QDir(f.dir.path()).canonicalPath());
    const auto requests = f.server.requests();
    QCOMPARE(requests.at(0).userAgent, std::string("TWebUpdate"));
    QVERIFY(f.log().contains(QStringLiteral("Brak nowszej wersji")));
}

void TestUpdate::newerVersionIsInstalled()
{
    Update f;
    // One listed file replaces an old one in a subfolder, the other has no predecessor, so both
    // ways of putting a file in place are covered.
    writeFile(f.dir.filePath("dodatki/opis.txt"), "stary");
    const QByteArray db = "nowa baza deklaracji", text = "nowy opis";
    f.server.answer("/update/deklaracje.db.NEW", {200, db.toStdString()});
    f.server.answer("/update/dodatki/opis.txt", {200, text.toStdString()});
    UpdateList list;
    list.version = QStringLiteral("1.2");
    list.whatsNew = QStringLiteral("Nowe formularze\nPoprawki");
    // An entry holds the path below the program folder, the size in bytes and the digest. All of
    // them must fit what the server sends, or the update is refused as in
    // tamperedFileReplacesNothing.
    list.files = {{"deklaracje.db.NEW", db.size(), sha(db)}, {"dodatki/opis.txt", text.size(), sha(text)}};
    f.publish(list);
    QCOMPARE(f.run(), UpdateWizard::Step::Done);
    QCOMPARE(f.shownTitle, QStringLiteral("Aktualizacja zakończona!"));
    QCOMPARE(f.shownMessage, QStringLiteral("Naciśnij zakończ"));
    QCOMPARE(readFile(f.dir.filePath("deklaracje.db.NEW")), db);
    QCOMPARE(readFile(f.dir.filePath("dodatki/opis.txt")), text);
    QVERIFY(f.log().contains(QStringLiteral("Zainstalowano wersję 1.2")));
    QCOMPARE(f.terminated, 1);
    // QDir::Hidden matters here: the staging folder's name starts with a dot and would be left out
    // of the listing without it.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"dodatki"}); // no staging folder left
    // The recorded version is what makes the second run below find nothing new, because the
    // fixture's setting still says 1.0.
    QCOMPARE(readFile(f.dir.filePath("WUPDATE.VER")), QByteArray("1.2\n"));

    // The same list again: installed already, although the program itself was not rebuilt.
    QCOMPARE(f.run(), UpdateWizard::Step::NothingNew);
    QCOMPARE(f.shownTitle, QStringLiteral("Nie znaleziono nowszej wersji"));
    QCOMPARE(f.server.requests().size(), size_t(4)); // two lists, two files: nothing fetched twice
}

void TestUpdate::licenseWaitsForTheUser()
{
    Update f;
    const QByteArray body = "x";
    f.server.answer("/update/plik.txt", {200, body.toStdString()});
    UpdateList list;
    list.version = QStringLiteral("2.0");
    list.license = QStringLiteral("Licencja użytkownika");
    list.files = {{"plik.txt", 1, sha(body)}};
    f.publish(list);
    // The checks in the callback leave only the callback when they fail, yet Qt Test has recorded
    // the failure by then.
    QCOMPARE(f.run([](UpdateWizard& w) {
        QVERIFY(!w.nextButton->isEnabled());
        QCOMPARE(w.accept->text(), QStringLiteral("Akceptujê licencjê"));
        // The order counts: a click on a disabled button does nothing, so Next would be ignored if
        // it were pressed before the licence is accepted.
        w.accept->click();
        w.nextButton->click();
    }),
             UpdateWizard::Step::Done);
    QCOMPARE(readFile(f.dir.filePath("plik.txt")), body);
}

void TestUpdate::tamperedFileReplacesNothing()
{
    Update f;
    writeFile(f.dir.filePath("a.txt"), "stary a");
    writeFile(f.dir.filePath("b.txt"), "stary b");
    const QByteArray a = "nowy a", b = "nowy b";
    f.server.answer("/update/a.txt", {200, a.toStdString()});
    // The list promises "nowy b", 6 bytes, and the server sends 11 others, so neither the size nor
    // the digest fits.
    f.server.answer("/update/b.txt", {200, "podmieniony"});
    UpdateList list;
    list.version = QStringLiteral("3.0");
    list.files = {{"a.txt", a.size(), sha(a)}, {"b.txt", b.size(), sha(b)}};
    f.publish(list);
    QCOMPARE(f.run(), UpdateWizard::Step::Failed);
    QCOMPARE(f.shownTitle, QStringLiteral("Nie udało sie pobrać aktualizacji"));
    QVERIFY(f.shownMessage.contains(QStringLiteral("b.txt")));
    // a.txt arrived intact and is still not installed: one bad file stops the whole update, so
    // that the folder does not end up with files of two versions.
    QCOMPARE(readFile(f.dir.filePath("a.txt")), QByteArray("stary a"));
    QCOMPARE(readFile(f.dir.filePath("b.txt")), QByteArray("stary b"));
    QVERIFY(f.log().contains(QStringLiteral("SHA-256")));
    QCOMPARE(f.terminated, 1);
}

void TestUpdate::badSignatureIsRefused()
{
    Update f;
    // Size and digest are right (the text takes 4 bytes in UTF-8, as ł needs two) and 9.0 is
    // newer, so the signature is the only reason left for a refusal.
    const QByteArray body = "zły";
    f.server.answer("/update/plik.txt", {200, body.toStdString()});
    UpdateList list;
    list.version = QStringLiteral("9.0");
    list.files = {{"plik.txt", body.size(), sha(body)}};
    f.publish(list, UpdateList::generateKeyPair().second); // somebody else's key
    QCOMPARE(f.run(), UpdateWizard::Step::Failed);
    QVERIFY(f.shownMessage.contains(QStringLiteral("nieprawidłowy podpis")));
    QVERIFY(!QFile::exists(f.dir.filePath("plik.txt")));
    QVERIFY(f.log().contains(QStringLiteral("nieprawidłowy podpis")));
    QCOMPARE(f.server.requests().size(), size_t(1)); // no file was fetched
}

void TestUpdate::noServer()
{
    Update f;
    // Nothing normally listens on port 1 of the local machine, so the connection is refused at
    // once and the test need not sit through a network timeout.
    f.gl->setUpdateSettings({QStringLiteral("http://127.0.0.1:1/"), f.publicKey, QStringLiteral("1.0")});
    QCOMPARE(f.run(), UpdateWizard::Step::Failed);
    QCOMPARE(f.shownTitle, QStringLiteral("Brak połączenia z serwerem"));
    // Only the beginning is compared, which leaves room for further text after it; the whole
    // message is printed on failure.
    QVERIFY2(f.shownMessage.startsWith(QStringLiteral("Sprawdź połączenie z Internetem i spróbuj ponownie później.")),
             qPrintable(f.shownMessage));
    // A check that failed ends the same way as one that succeeded: the updater is started once and
    // the program is ended once.
    QCOMPARE(f.shell.calls.size(), 1);
    QCOMPARE(f.terminated, 1);
}

void TestUpdate::closingTheWizard_data()
{
    QTest::addColumn<QString>("found"); // what the server offers: "nothing newer", "no server", "tampered", "newer"
    QTest::addColumn<bool>("extended");
    // The step travels as an int, so the enum needs no registration as a column type; the test
    // converts its own result likewise.
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("ends");
    using S = UpdateWizard::Step;
    // Four outcomes, each with the option off and on, make eight rows. Only three of them leave
    // the program running: those with the option on and nothing installed.
    for (const bool extended : {false, true}) {
        const char* const option = extended ? ", option on" : ", option off";
        QTest::addRow("nothing newer%s", option) << "nothing newer" << extended << int(S::NothingNew) << !extended;
        QTest::addRow("no server%s", option) << "no server" << extended << int(S::Failed) << !extended;
        QTest::addRow("download refused%s", option) << "tampered" << extended << int(S::Failed) << !extended;
        QTest::addRow("newer installed%s", option) << "newer" << extended << int(S::Done) << true;
    }
}

// Closing the wizard ends the program after every check without the extended option; with it, only after an
// update was installed, and the user is told why first. Otherwise the user stays on the page they were on.
void TestUpdate::closingTheWizard()
{
    QFETCH(QString, found);
    QFETCH(bool, extended);
    QFETCH(int, step);
    QFETCH(bool, ends);
    Update f(extended);
    const QByteArray body = "nowy opis";
    UpdateList list;
    list.version = QStringLiteral("1.5");
    list.files = {{"opis.txt", body.size(), sha(body)}};
    // Every row serves the same file and list entry; the tampered one only changes the bytes sent,
    // which then no longer fit the digest.
    f.server.answer("/update/opis.txt", {200, found == "tampered" ? "podmieniony" : body.toStdString()});
    if (found == "nothing newer")
        list.version = QStringLiteral("1.0");
    // The list is still published below, but the program now asks an address where no server
    // answers.
    if (found == "no server")
        f.gl->setUpdateSettings({QStringLiteral("http://127.0.0.1:1/"), f.publicKey, QStringLiteral("1.0")});
    f.publish(list);
    // The window must really be on screen, because the test asks later whether it is still
    // visible.
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    // Pages other than the first are chosen, so that a silent return to the first page would be
    // noticed.
    f.gl->showWorkArea(2);
    f.gl->AdvToolBarPager1->setActivePage(1);
    // Read back from the pager, so the later comparison is with the page it really showed and not
    // with the number asked for.
    const int ribbonPage = f.gl->AdvToolBarPager1->activePage();

    QCOMPARE(int(f.run()), step);
    // In every row but "newer" the file must not exist at all, which readFile reports as "(brak)".
    QCOMPARE(readFile(f.dir.filePath("opis.txt")), found == "newer" ? body : QByteArray("(brak)"));
    QCOMPARE(f.terminated, ends ? 1 : 0);
    QCOMPARE(f.shell.calls.size(), ends ? 1 : 0); // the updater is started only when the program ends
    if (ends)
        QCOMPARE(f.shell.calls[0].target, f.dir.filePath("Aktualizator.exe"));
    const QString told = QStringLiteral("Zainstalowano aktualizację programu do wersji 1.5. Program zostanie teraz "
                                        "zamknięty, aby aktualizacja mogła zostać dokończona. Uruchom go ponownie, "
                                        "aby pracować w nowej wersji.");
    // Only one of the eight rows expects a message: a newer version installed with the option on.
    // With the option off the program ends without a word.
    QCOMPARE(f.messages.texts(), extended && ends ? QStringList{told} : QStringList{});
    // The copy taken as the program was ended equals the full list, so no message was added after
    // that point.
    if (ends)
        QCOMPARE(f.toldBeforeTheEnd, f.messages.texts());
    else {
        QVERIFY(f.gl->isVisible());
        QCOMPARE(f.gl->PageControl1->currentIndex(), 2);
        QCOMPARE(f.gl->AdvToolBarPager1->activePage(), ribbonPage);
        // The same check can be run again at once.
        QCOMPARE(int(f.run()), step);
        QCOMPARE(f.terminated, 0);
    }
}

void TestUpdate::versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("newer");
    QTest::newRow("minor") << "1.1"
                           << "1.0" << true;
    QTest::newRow("equal") << "1.0"
                           << "1.0" << false;
    // By parts 10 is greater than 9, while as text "1.10" sorts before "1.9" because '1' comes
    // before '9'.
    QTest::newRow("numeric not text") << "1.10"
                                      << "1.9" << true;
    QTest::newRow("older") << "0.9"
                           << "1.0" << false;
    // The first two parts are equal, and the extra part decides: 1.0.1 is newer than 1.0.
    QTest::newRow("longer") << "1.0.1"
                            << "1.0" << true;
}

void TestUpdate::versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, newer);
    // The question is whether the first version is newer than the second, and it is strict: equal
    // versions give false.
    QCOMPARE(UpdateList::isNewer(a, b), newer);
}

// The second file cannot be put in place, and neither can the first file's old version be put back: the old
// version stays in the staging folder, which is kept and named in the log.
void TestUpdate::failedRollBackKeepsTheOldFile()
{
    // Uses WebUpdate without the window and the wizard, because the rename step has to be replaced
    // to make it fail at chosen moments.
    QTemporaryDir dir;
    TestServer server;
    writeFile(dir.filePath("a.txt"), "stary a");
    const QByteArray a = "nowy a", b = "nowy b";
    server.answer("/update/a.txt", {200, a.toStdString()});
    server.answer("/update/b.txt", {200, b.toStdString()});
    const auto [publicKey, secretKey] = UpdateList::generateKeyPair();
    UpdateList list;
    list.version = QStringLiteral("3.0");
    list.date = QStringLiteral("15/12/2026");
    list.time = QStringLiteral("10:00");
    list.files = {{"a.txt", a.size(), sha(a)}, {"b.txt", b.size(), sha(b)}};
    server.answer("/update/lista.txt", {200, UpdateList::sign(list.text(), secretKey).toStdString()});

    WebUpdate update;
    update.URL = QUrl(server.base() + "update/lista.txt");
    update.folder = dir.path();
    update.publicKey = publicKey;
    update.currentVersion = QStringLiteral("1.0");
    // Refuses to put b.txt in place and to bring a.txt back out of the folder of previous
    // versions. The first move of a.txt still works: its target ends in "a.txt", but its source
    // does not contain "poprzedni". So a.txt is replaced, b.txt fails, and the attempt to undo
    // a.txt fails too.
    update.rename = [&](const QString& from, const QString& to) {
        if (to.endsWith("b.txt") || (to.endsWith("a.txt") && from.contains("poprzedni")))
            return false;
        // The system call replaces an existing target, which QFile::rename refuses to do.
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    // The spy must be listening before check() is called, or a signal sent early would be missed.
    // The same holds for the second spy and download().
    QSignalSpy checked(&update, &WebUpdate::checked);
    update.check();
    QVERIFY(checked.wait(5000));
    QCOMPARE(checked.at(0).at(0).value<WebUpdate::Check>(), WebUpdate::Check::NewVersion);
    QSignalSpy installed(&update, &WebUpdate::installed);
    update.download();
    QVERIFY(installed.wait(5000));
    QCOMPARE(installed.at(0).at(0).toBool(), false);

    // The folder has a random ending, hence the pattern; the dash keeps the journal
    // ".aktualizacja.json" out of the match.
    const QStringList kept = QDir(dir.path()).entryList({".aktualizacja-*"}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readFile(dir.filePath(kept.at(0) + "/poprzednie/a.txt")), QByteArray("stary a"));
    const QString log = QString::fromUtf8(readFile(dir.filePath("WUPDATE.LOG")));
    QVERIFY2(log.contains(QDir::toNativeSeparators(dir.filePath(kept.at(0)))), qPrintable(log));
    // An update that failed must not be recorded, or the next check would take 3.0 for installed
    // and not offer it again.
    QVERIFY(!QFile::exists(dir.filePath("WUPDATE.VER")));
}

// A downloaded file that is, by the time it is put in place, a hard link to a file outside the installation: the
// update takes nothing, the file outside keeps its mode, and the program is the old one.
void TestUpdate::linkedStagedFileReplacesNothing()
{
    // Both folders are created under the temporary folder, because a hard link cannot reach across
    // file systems.
    QTemporaryDir dir, elsewhere(QDir::temp().filePath("elsewhere-XXXXXX"));
    writeFile(dir.filePath("Rendo2"), "#!/bin/sh\necho 1.0\n");
    ::chmod(QFile::encodeName(dir.filePath("Rendo2")).constData(), 0755);
    const QString outside = elsewhere.filePath("notatki.txt");
    writeFile(outside, "#!/bin/sh\necho cudzy\n");
    ::chmod(QFile::encodeName(outside).constData(), 0600);
    // The staging folder lies inside the installation, as a real update has it.
    QTemporaryDir staging(dir.filePath(".aktualizacja-XXXXXX"));
    // From here on the staged Rendo2 and notatki.txt are two names of one file: a change of mode
    // made through one shows through the other.
    QVERIFY(::link(QFile::encodeName(outside).constData(), QFile::encodeName(staging.filePath("Rendo2")).constData()) ==
            0);
    // The refusal comes as an exception that carries its cause. Returning normally means that the
    // linked file was accepted, so that path fails the test.
    try {
        WebUpdate::replace(dir.path(), staging, {"Rendo2"});
        QFAIL("a linked file was put in place");
    } catch (const JournaledReplacement::Failed& failed) {
        QVERIFY2(failed.cause.contains("ma także inną nazwę (dowiązanie twarde)"), qPrintable(failed.cause));
    }
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(outside).constData(), &st) == 0);
    // The mask drops the file type bits of st_mode and keeps the permissions. Had the staged name
    // been given the program's 0755, it would show here, as both names share one mode.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(readFile(dir.filePath("Rendo2")), QByteArray("#!/bin/sh\necho 1.0\n"));
    struct stat program;
    QVERIFY(::stat(QFile::encodeName(dir.filePath("Rendo2")).constData(), &program) == 0);
    // Different inode numbers prove that the program is not the outside file under another name,
    // which a comparison of contents alone would not settle.
    QVERIFY(program.st_ino != st.st_ino);
    // With no journal left, the next start has no interrupted replacement to recover.
    QVERIFY(!QFile::exists(dir.filePath(".aktualizacja.json")));
}

namespace
{
// A program of the installation: a script that says which version it is.
QByteArray program(const char* version)
{
    // The text alone does not make it runnable; the file also needs the permission to execute,
    // which is what these tests watch.
    return QByteArray("#!/bin/sh\necho ") + version + '\n';
}

// What a program of the folder prints, or why it did not start.
QString runs(const QString& path)
{
    // A failure to start comes back as text and not as a failed check, so the caller's comparison
    // prints the reason. trimmed() takes off the newline that echo adds.
    QProcess process;
    process.start(path, {});
    if (!process.waitForStarted() || !process.waitForFinished())
        return QStringLiteral("(nie uruchomiono: %1)").arg(process.errorString());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
} // namespace

// The list ships the program itself and a new tool: both run afterwards, and a data file keeps its permissions.
void TestUpdate::updatedProgramStarts()
{
    Update f;
    writeFile(f.dir.filePath("Rendo2"), program("1.0"));
    // writeFile does not make a file executable, so the old program gets its permission here. The
    // run below confirms the starting point, without which a later failure would prove little.
    QVERIFY(QFile::setPermissions(f.dir.filePath("Rendo2"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    writeFile(f.dir.filePath("opis.txt"), "stary opis");
    QVERIFY(QFile::setPermissions(f.dir.filePath("opis.txt"), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(runs(f.dir.filePath("Rendo2")), QStringLiteral("1.0"));
    // The tool has no old file whose permissions could be taken over, and must be able to run all
    // the same.
    const QByteArray newProgram = program("2.0"), tool = program("narzędzie 2.0"), text = "nowy opis";
    f.server.answer("/update/Rendo2", {200, newProgram.toStdString()});
    f.server.answer("/update/narzedzia/pomoc", {200, tool.toStdString()});
    f.server.answer("/update/opis.txt", {200, text.toStdString()});
    UpdateList list;
    list.version = QStringLiteral("2.0");
    list.files = {{"Rendo2", newProgram.size(), sha(newProgram)},
                  {"narzedzia/pomoc", tool.size(), sha(tool)},
                  {"opis.txt", text.size(), sha(text)}};
    f.publish(list);
    QCOMPARE(f.run(), UpdateWizard::Step::Done);
    QCOMPARE(runs(f.dir.filePath("Rendo2")), QStringLiteral("2.0"));
    QCOMPARE(runs(f.dir.filePath("narzedzia/pomoc")), QStringLiteral("narzędzie 2.0"));
    // Qt reports the rights of the owner and those of the current user separately. The test owns
    // the file, so mode 0700 shows up as both sets.
    QCOMPARE(QFile::permissions(f.dir.filePath("Rendo2")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                               QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    QCOMPARE(readFile(f.dir.filePath("opis.txt")), text);
    // Mode 0600 as before: the data file must not become executable just because programs came in
    // the same update.
    QCOMPARE(QFile::permissions(f.dir.filePath("opis.txt")),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Without the dash the pattern covers both the staging folder and the journal, so neither may
    // be left.
    QCOMPARE(QDir(f.dir.path()).entryList({".aktualizacja*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// The replacement of an update killed at each of its steps: the next start runs the old program with the old
// files or the new one with the new files, never none, and says what it did.
void TestUpdate::killedUpdateRunsOldOrNewProgram()
{
    const QStringList names{"Rendo2", "narzedzia/pomoc", "opis.txt"};
    // Sets up version 1.0 in the folder and 2.0 in a staging folder inside it. narzedzia/pomoc
    // exists only in the staging, so going back to the old version has to mean that it is absent.
    const auto prepare = [&](const QString& folder) {
        writeFile(QDir(folder).filePath("Rendo2"), program("1.0"));
        QFile::setPermissions(QDir(folder).filePath("Rendo2"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(QDir(folder).filePath("opis.txt"), "1.0");
        auto staging = std::make_unique<QTemporaryDir>(QDir(folder).filePath(".aktualizacja-XXXXXX"));
        writeFile(staging->filePath("Rendo2"), program("2.0"));
        writeFile(staging->filePath("narzedzia/pomoc"), program("2.0"));
        writeFile(staging->filePath("opis.txt"), "2.0");
        return staging;
    };
    // A first run without a kill collects the names of the steps, so the loop below follows the
    // replacement when steps are added to it.
    QStringList steps;
    {
        QTemporaryDir counting;
        auto staging = prepare(counting.path());
        WebUpdate::replace(counting.path(), *staging, names, {}, [&](const QString& step) { steps << step; });
        QCOMPARE(runs(counting.filePath("Rendo2")), QStringLiteral("2.0"));
    }
    // These two steps divide the run: before the journal nothing has been changed, and from the
    // completion mark on the new version holds. A renamed step gives -1 and stops the test at the
    // check below.
    const qsizetype journalWritten = steps.indexOf("po zapisie dziennika");
    const qsizetype completeWritten = steps.indexOf("po zapisie zakończenia");
    QVERIFY(journalWritten >= 0 && completeWritten > journalWritten);

    // k counts from 1 as the child's counter does, while the list counts from 0, hence k - 1 in
    // the comparisons.
    for (int k = 1; k <= steps.size(); ++k) {
        const QString at = QStringLiteral("killed at step %1 (%2)").arg(k).arg(steps[k - 1]);
        QTemporaryDir folder;
        auto staging = prepare(folder.path());
        staging->setAutoRemove(false); // the child's; the folder goes with the test's
        // The replacement runs in a child process, so that the kill takes that process and the
        // test lives on to look at the folder.
        const pid_t child = fork();
        if (child == 0) {
            int step = 0;
            try {
                WebUpdate::replace(folder.path(), *staging, names, {}, [&](const QString&) {
                    // SIGKILL cannot be caught: no destructor and no catch block runs, and the
                    // folder stays exactly as it was at this step.
                    if (++step == k)
                        raise(SIGKILL);
                });
            } catch (...) {
                // _exit leaves without the clean-up of the parent's objects that the child holds
                // copies of. Either exit code fails the check below, which accepts only a death by
                // SIGKILL.
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        // The child has to be gone before the recovery starts, or both could work on the folder at
        // once.
        waitpid(child, &status, 0);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(at));

        // Does what the next start of the program does: repairs the folder from what the killed
        // run left, then turns the result into the text for the user.
        const QString told = WebUpdate::recoveryMessage(WebUpdate::recover(folder.path()));
        // If completeWritten were 5, a kill at k = 5 (index 4) would have to give 1.0 back, and
        // one at k = 6 (index 5) would have to keep 2.0.
        const bool isNew = k - 1 >= completeWritten;
        const QString version = isNew ? "2.0" : "1.0";
        QVERIFY2(runs(folder.filePath("Rendo2")) == version, qPrintable(at + ": " + runs(folder.filePath("Rendo2"))));
        QVERIFY2(readFile(folder.filePath("opis.txt")) == version.toUtf8(), qPrintable(at));
        // A file that came only with the update must be removed again on the way back, not merely
        // left unused.
        QVERIFY2(isNew ? runs(folder.filePath("narzedzia/pomoc")) == "2.0"
                       : !QFile::exists(folder.filePath("narzedzia/pomoc")),
                 qPrintable(at));
        // The killed child could not tidy up, so the recovery has to remove the staging folder and
        // the journal itself.
        QVERIFY2(QDir(folder.path()).entryList({".aktualizacja*"}, QDir::AllEntries | QDir::Hidden).isEmpty(),
                 qPrintable(at));
        // Four stretches, four texts: nothing changed yet, everything put back, completed by the
        // recovery, and nothing to tell. The third holds for a single step, just after the
        // completion mark; later kills leave the message empty.
        if (k - 1 < journalWritten)
            QVERIFY2(told.contains("zanim zdążyła niczego zmienić"), qPrintable(at + ": " + told));
        else if (!isNew)
            QVERIFY2(told.contains("Przywrócono poprzednią wersję wszystkich plików"), qPrintable(at + ": " + told));
        else if (k - 1 == completeWritten)
            QVERIFY2(told.contains("Została dokończona"), qPrintable(at + ": " + told));
        else
            QVERIFY2(told.isEmpty(), qPrintable(at + ": " + told));
    }
}

// The files go in, but the version cannot be recorded (a folder stands where its file should be): the user is told
// so, with what to do, instead of being offered the same update at every check without a word.
void TestUpdate::versionThatCannotBeRecorded()
{
    Update f;
    // A folder of that name makes writing the file fail whatever rights the user has, so the test
    // does not depend on the account it runs under.
    QVERIFY(QDir(f.dir.path()).mkdir(WebUpdate::versionFileName()));
    const QByteArray text = "nowy opis";
    f.server.answer("/update/opis.txt", {200, text.toStdString()});
    UpdateList list;
    list.version = QStringLiteral("1.4");
    list.files = {{"opis.txt", text.size(), sha(text)}};
    f.publish(list);
    // Still Done and not Failed, because the files themselves are in place; the warning is carried
    // by the title and the message.
    QCOMPARE(f.run(), UpdateWizard::Step::Done);
    QCOMPARE(readFile(f.dir.filePath("opis.txt")), text);
    QCOMPARE(f.shownTitle, QStringLiteral("Aktualizacja zakończona z ostrzeżeniem"));
    for (const QString& part : {QStringLiteral("Pliki aktualizacji zostały zainstalowane, ale nie udało się zapisać "
                                               "numeru wersji 1.4 w pliku ") +
                                    QDir::toNativeSeparators(f.dir.filePath("WUPDATE.VER")),
                                QStringLiteral("ta sama aktualizacja zostanie zaproponowana ponownie"),
                                QStringLiteral("Sprawdź, czy w folderze ") + QDir::toNativeSeparators(f.dir.path()) +
                                    QStringLiteral(" można zapisywać pliki"),
                                QStringLiteral("Naciśnij zakończ")})
        QVERIFY2(f.shownMessage.contains(part), qPrintable(f.shownMessage));
    QVERIFY(f.log().contains(QStringLiteral("Nie można zapisać numeru wersji")));
    QCOMPARE(f.terminated, 1);

    // Once the folder is writable, the same update installs again and is recorded.
    QVERIFY(QDir(f.dir.path()).rmdir(WebUpdate::versionFileName()));
    // The fixture still counts as 1.0 and nothing was recorded, so 1.4 is offered and installed a
    // second time; only after that does the check find nothing new.
    QCOMPARE(f.run(), UpdateWizard::Step::Done);
    QCOMPARE(f.shownTitle, QStringLiteral("Aktualizacja zakończona!"));
    QCOMPARE(readFile(f.dir.filePath("WUPDATE.VER")), QByteArray("1.4\n"));
    QCOMPARE(f.run(), UpdateWizard::Step::NothingNew);
}

void TestUpdate::listsFromTheNetwork_data()
{
    QTest::addColumn<QByteArray>("body");          // the list's lines after "WebUpdate 1", signed as they stand
    QTest::addColumn<QByteArray>("signatureJunk"); // put into the signature line
    QTest::addColumn<QString>("refusal");          // empty: accepted
    // Well formed but belonging to no file. These lists are only parsed, nothing is fetched, so
    // the digest need not match anything.
    const QByteArray digest = QByteArray(64, 'a');
    auto file = [&](const QByteArray& name, const QByteArray& size = "5") {
        return "file=" + name + ";" + size + ";" + digest + "\n";
    };
    QTest::newRow("good") << "version=2.0\n" + file("dodatki/a.exe") << QByteArray() << QString();
    // "dir/../a.txt" would lead to the same file as "a.txt". It is refused for its form already,
    // not as a repeated name.
    QTest::newRow("same file twice") << "version=2.0\n" + file("a.txt") + file("dir/../a.txt") << QByteArray()
                                     << "błędny wpis pliku";
    // Names are compared without regard to case, since on some file systems both would be one
    // file. The different sizes do not make them two files.
    QTest::newRow("same name twice") << "version=2.0\n" + file("a.txt", "5") + file("A.TXT", "7") << QByteArray()
                                     << "podaje plik A.TXT dwa razy";
    QTest::newRow("line without =") << QByteArray("version\nversion=2.0\n") << QByteArray() << "błędny wiersz 2";
    // Number parsers often accept a sign or blanks around the digits; the format allows digits
    // alone, as this row and the next show.
    QTest::newRow("size with a sign") << "version=2.0\n" + file("a.txt", "+5") << QByteArray() << "błędny wpis pliku";
    QTest::newRow("size with spaces") << "version=2.0\n" + file("a.txt", " 5 ") << QByteArray() << "błędny wpis pliku";
    // The number is the largest a signed 64-bit integer holds, so adding two of them would
    // overflow. The refusal names the entry and not the total.
    QTest::newRow("sizes that overflow") << "version=2.0\n" + file("a", "9223372036854775807") +
                                                file("b", "9223372036854775807")
                                         << QByteArray() << "błędny wpis pliku";
    // Each size of 18 digits passes by itself, and the sum of 1999999999999999998 still fits 64
    // bits. So it is the limit on the total that refuses the list, with a message of its own.
    QTest::newRow("sizes too large together")
        << "version=2.0\n" + file("a", "999999999999999999") + file("b", "999999999999999999") << QByteArray()
        << "zbyt duże";
    // Names that Windows reserves, shortens or cannot store as written: devices in either case and
    // in subfolders, a dot or space at the end of a part, a control character, "~1" forms, and
    // characters with a special meaning. The row's name is escaped, so that it holds no bare < or
    // ".
    for (const char* name : {"con", "dir/CON.txt", "lpt1", "a.", "a ", "dir./a", "a\x01b", "PROGRA~1/a", "a:b", "a<b",
                             "a|b", "a?b", "a*b", "a\"b"})
        QTest::newRow(qPrintable(QStringLiteral("name %1").arg(QString::fromLatin1(name).toHtmlEscaped())))
            << "version=2.0\n" + file(name) << QByteArray() << "błędny wpis pliku";
    // A version is groups of digits joined by single dots, with no sign, suffix or empty group. A
    // group of ten digits is refused for its length even though 1234567890 would fit an int, and
    // the last row shows that characters outside ASCII do not pass.
    for (const char* version : {"2.0 beta", "v2.0", "2.0.", ".2", "2..0", "2,0", "-1", "+2", "2.0-rc1", "1e3",
                                "2.1234567890", "\xd9\xa2.\xd9\xa0"})
        QTest::newRow(qPrintable(QStringLiteral("version %1").arg(QString::fromUtf8(version))))
            << "version=" + QByteArray(version) + "\n" + file("a.txt") << QByteArray() << "błędny numer wersji";
    QTest::newRow("version of one number") << "version=2\n" + file("a.txt") << QByteArray() << QString();
    // Blanks around the number are dropped before it is checked, unlike those around a file's
    // size.
    QTest::newRow("version of three numbers, spaces around")
        << "version= 10.0.3 \n" + file("a.txt") << QByteArray() << QString();
    // The list and its signature are genuine in this row and the next; only foreign characters are
    // added to the signature line. A decoder that skips what it does not know would let them
    // through.
    QTest::newRow("junk after the signature")
        << "version=2.0\n" + file("a.txt") << QByteArray("!!!") << "nieprawidłowy podpis";
    QTest::newRow("junk inside the signature")
        << "version=2.0\n" + file("a.txt") << QByteArray("\x01\x02#") << "nieprawidłowy podpis";
}

// Lists are data from the network: whatever their signer wrote, only well-formed entries pass.
void TestUpdate::listsFromTheNetwork()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, signatureJunk);
    QFETCH(QString, refusal);
    const auto [publicKey, secretKey] = UpdateList::generateKeyPair();
    // The body is signed exactly as the row gives it, so a refusal of its contents comes from the
    // parser and not from a signature that fails to match.
    QByteArray signedList = UpdateList::sign("WebUpdate 1\n" + body, secretKey);
    if (!signatureJunk.isEmpty()) {
        // "signature=" takes 10 characters, so 20 from its start is 10 characters into the
        // signature itself.
        const qsizetype at = signedList.indexOf("signature=") + 20;
        // The "!!!" goes in front of the list's last character, at the end of the signature; other
        // junk goes into the middle of it.
        signedList.insert(signatureJunk == "!!!" ? signedList.size() - 1 : at, signatureJunk);
    }
    UpdateList list;
    const QString error = UpdateList::parse(signedList, publicKey, list);
    // parse() reports success as an empty text. For a refusal only a part of the message is
    // compared, so the row fixes the reason but not the full wording.
    if (refusal.isEmpty())
        QCOMPARE(error, QString());
    else
        QVERIFY2(error.contains(refusal), qPrintable(error));
}

// Creates the QApplication that the windows need and runs the slots. The include after it brings
// in the meta-object code of TestUpdate, which is required here because the class with Q_OBJECT is
// declared in a source file and not in a header.
QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
