/*
 * Exercises the program's dealings with the desktop: one running copy per folder, download texts,
 * opening versus running files, the Polish interface, file dialogs, the check for an internet
 * route, and the programs registered for a file type. Nothing real is touched: the shell gets
 * recording callbacks, dialogs and message boxes are answered from lists, route tables are
 * temporary files, and the desktop's folders are a temporary tree reached through environment
 * variables. Most tests are tables whose rows carry the input and the expected answer. Those about
 * the desktop's lists share the helper that builds the tree, which has to be alive and filled
 * before the lookup is called.
 */
#include "appearance.h"
#include "boundedcall.h"
#include "chosenfiles.h"
#include "connectioncheck.h"
#include "desktopassociations.h"
#include "downloaddialog.h"
#include "filechooser.h"
#include "instanceguard.h"
#include "recordingmessages.h"
#include "shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Qt Test runs the private slots in the order declared here and calls a slot once for each row of
// the slot with the same name plus _data. Renaming one of a pair therefore means renaming the
// other, or the table is no longer used.
class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void oneCopyPerFolder();
    void sizesAndTimes_data();
    void sizesAndTimes();
    void openingNeverRuns_data();
    void openingNeverRuns();
    void polishInterface();
    void savedFileSuffix_data();
    void savedFileSuffix();
    void replacingAFileIsAsked();
    void internetRoute_data();
    void internetRoute();
    void desktopPrograms_data();
    void desktopPrograms();
    void desktopFilesThatAreNoFilesNeverBlock_data();
    void desktopFilesThatAreNoFilesNeverBlock();
    void typesOfAFile();
};

// All guards live in one process, so a second guard has to be refused by the lock itself and not
// by a process comparing its own number.
void TestPlatform::oneCopyPerFolder()
{
    // Two separate folders stand for two installations. The guard named first stays in scope to
    // the end of the test, so the lock on the first folder is held during every later step.
    QTemporaryDir a, b;
    InstanceGuard first(a.path());
    QCOMPARE(first.acquire(), InstanceGuard::Result::Acquired);
    InstanceGuard second(a.path());
    QCOMPARE(second.acquire(), InstanceGuard::Result::Running); // the same folder is taken
    QCOMPARE(second.refusal(InstanceGuard::Result::Running), QStringLiteral("Program jest już uruchomiony."));
    InstanceGuard other(b.path());
    QCOMPARE(other.acquire(), InstanceGuard::Result::Acquired); // another installation runs beside it

    // A lock folder that cannot hold the lock is not "already running".
    QFile file(b.filePath("plik"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The lock folder is put below a regular file, so it cannot be created whatever the user's
    // rights, even for root. The program folder is the one already held by the first guard, yet
    // the answer has to be Failed, since no lock could be tried there.
    InstanceGuard blocked(a.path(), b.filePath("plik/tmp"));
    const InstanceGuard::Result result = blocked.acquire();
    QCOMPARE(result, InstanceGuard::Result::Failed);
    // The user has to learn which folder is at fault, so the message is searched for the path in
    // the platform's own notation.
    QVERIFY(blocked.refusal(result).contains(QDir::toNativeSeparators(b.filePath("plik/tmp"))));
}

// Units step by 1024: 1536 / 1024 gives 1.5, and 5 * 1048576 + 524288 is five and a half times
// 1048576. The fraction is written with a decimal comma.
void TestPlatform::sizesAndTimes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("size");
    QTest::newRow("bytes") << qint64(512) << "512 B";
    QTest::newRow("kilobytes") << qint64(1536) << "1,5 KB";
    QTest::newRow("megabytes") << qint64(5 * 1048576 + 524288) << "5,5 MB";
}

void TestPlatform::sizesAndTimes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    QCOMPARE(DownloadDialog::sizeText(bytes), size);
    // The times do not depend on the row and are simply checked again with each. Below a minute
    // only seconds are shown; 125 is 2 * 60 + 5, so both parts appear.
    QCOMPARE(DownloadDialog::timeText(42), QStringLiteral("42 sek"));
    QCOMPARE(DownloadDialog::timeText(125), QStringLiteral("2 min 5 sek"));
}

void TestPlatform::openingNeverRuns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable");
    QTest::newRow("document") << "Umowa.doc" << QByteArray("dokument") << false;
    QTest::newRow("document marked executable") << "Umowa.doc" << QByteArray("dokument") << true;
    // The name says document while the content and mode say program: opening has to go by neither
    // of the latter. The script would leave a file called ran behind, which the test looks for at
    // the end.
    QTest::newRow("script marked executable") << "Pismo.rtf" << QByteArray("#!/bin/sh\ntouch ran\n") << true;
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the E would be read as part of the escape.
    QTest::newRow("program") << "vestrio.exe"
                             << QByteArray("\x7f"
                                           "ELF")
                             << true;
}

// Opening a file hands it to the desktop's handler for its type, whatever its mode bits; only run() starts.
void TestPlatform::openingNeverRuns()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));

    QList<QUrl> handed;
    QStringList started;
    // The callbacks stand in for the desktop: the first records the URLs handed over, the second
    // the programs started. Both report success, so a false answer from the shell can only be its
    // own decision.
    DesktopShell shell({[&](const QUrl& url) {
                            handed << url;
                            return true;
                        },
                        [&](const QString& program, const QString&) {
                            started << program;
                            return true;
                        },
                        [](const QString&) { return true; }});
    QVERIFY(shell.open(path));
    // Exactly one URL, in the form for a local file, so a path with spaces or Polish letters
    // reaches the handler properly encoded.
    QCOMPARE(handed, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(started, QStringList{});
    QVERIFY(shell.open(dir.path())); // a folder goes to the file manager
    QCOMPARE(started, QStringList{});

    // Here the mode bit decides and not the name or content: the document marked executable is
    // started like the others, while the plain document is refused and the start callback is never
    // reached.
    QCOMPARE(shell.run(path), executable);
    QCOMPARE(started, executable ? QStringList{path} : QStringList{});
    QVERIFY(!QFile::exists(dir.filePath("ran")));
}

// Qt's own texts and the calendar speak Polish like the rest of the program.
void TestPlatform::polishInterface()
{
    // This has to come before the widgets below, because the context menu takes its texts from the
    // translations installed at the moment it is created.
    QVERIFY(usePolishInterface(*qApp));
    // The standalone form is the nominative a calendar heading needs; inside a date the same month
    // would read "grudnia".
    QCOMPARE(QLocale().standaloneMonthName(12), QStringLiteral("grudzień"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
    QLineEdit edit;
    // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList actions;
    // An action's text can hold an ampersand before its access key and, after a tab, the shortcut.
    // Both are cut off so that only the word is compared: "Wk&lej\tCtrl+V" becomes "Wklej".
    for (QAction* a : menu->actions())
        actions << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(actions.contains(QStringLiteral("Wklej")), qPrintable(actions.join(',')));
    QVERIFY2(actions.contains(QStringLiteral("Zaznacz wszystko")), qPrintable(actions.join(',')));
}

void TestPlatform::savedFileSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("saved");
    QTest::newRow("none typed") << "/dane/kopia grudzień"
                                << "zip"
                                << "/dane/kopia grudzień.zip";
    // A suffix already there is not added a second time; the next row shows that its case does not
    // matter and is left as typed.
    QTest::newRow("its own") << "/dane/lista.xlsx"
                             << "xlsx"
                             << "/dane/lista.xlsx";
    QTest::newRow("its own in capitals") << "/dane/LISTA.PDF"
                                         << "pdf"
                                         << "/dane/LISTA.PDF";
    // A different but genuine suffix is respected: lista.txt stays as it is and does not become
    // lista.txt.csv.
    QTest::newRow("another the user chose") << "/dane/lista.txt"
                                            << "csv"
                                            << "/dane/lista.txt";
    // What follows the last dot is not always a suffix. Here it is "2026", below " kontrahenci"
    // and "2"; in all three the proper suffix has to be appended, or the file would be saved
    // without a type.
    QTest::newRow("a date in the name") << "/dane/lista 16.12.2026"
                                        << "xlsx"
                                        << "/dane/lista 16.12.2026.xlsx";
    QTest::newRow("a dot inside the name") << "/dane/Łąka Sp. z o.o. kontrahenci"
                                           << "csv"
                                           << "/dane/Łąka Sp. z o.o. kontrahenci.csv";
    QTest::newRow("a version number") << "/dane/cennik v1.2"
                                      << "pdf"
                                      << "/dane/cennik v1.2.pdf";
    // The dot typed at the end serves as the separator, so the result has one dot and not two.
    QTest::newRow("a dot at the end") << "/dane/raport."
                                      << "pdf"
                                      << "/dane/raport.pdf";
    // Only the file name counts: the dot in the folder's name must not pass for the start of a
    // suffix.
    QTest::newRow("a dot in the folder") << "/dane.2026/raport"
                                         << "pdf"
                                         << "/dane.2026/raport.pdf";
}

// What a user types in a save dialog gets the file's suffix unless it has one of its own.
void TestPlatform::savedFileSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, suffix);
    QFETCH(QString, saved);
    QCOMPARE(FileChooser::withSuffix(typed, suffix), saved);
    QTemporaryDir dir;
    // The same names go through the whole save dialog. Slashes become underscores so that the file
    // lies directly in the temporary folder: "/dane/lista.txt" turns into "dane_lista.txt". In the
    // last row the folder's dot thereby moves into the name, "dane.2026_raport", which still has
    // to get its .pdf. The folder is empty, so no question about replacing comes up.
    ChosenFiles files({dir.filePath(typed.mid(1).replace(QLatin1Char('/'), QLatin1Char('_')))});
    QCOMPARE(FileChooser::askSave(nullptr, QStringLiteral("Zapisz"), dir.filePath(QStringLiteral("x.") + suffix),
                                  QString(), suffix),
             dir.filePath(saved.mid(1).replace(QLatin1Char('/'), QLatin1Char('_'))));
}

// A file that exists is replaced only when the user says so; otherwise the dialog comes back where it was.
void TestPlatform::replacingAFileIsAsked()
{
    // Nothing passes this object to the dialogs, yet it answers and records their messages, so it
    // has to exist before the first question and until the last check.
    RecordingMessages messages;
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("lista.csv")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
    const QString suggested = dir.filePath(QStringLiteral("Kontrahenci.csv"));
    const auto ask = [&] {
        return FileChooser::askSave(nullptr, QStringLiteral("Eksportuj CSV"), suggested, {}, "csv");
    };

    // The user types "lista" twice. Each time the suffix is added before looking for the file, so
    // lista.csv is found both times: the first question is answered with Cancel and brings the
    // dialog back, the second with Ok and returns the path.
    ChosenFiles files({dir.filePath(QStringLiteral("lista")), dir.filePath(QStringLiteral("lista"))});
    messages.answers << QMessageBox::Cancel << QMessageBox::Ok;
    QCOMPARE(ask(), dir.filePath(QStringLiteral("lista.csv")));
    // The same question is expected twice, once for each attempt; consent or refusal is not
    // remembered between them.
    QCOMPARE(messages.texts(), QStringList(2, QStringLiteral("Plik „%1” już istnieje.\nCzy chcesz go zastąpić?")
                                                  .arg(QDir::toNativeSeparators(dir.filePath("lista.csv")))));
    QCOMPARE(files.asked.size(), 2);
    QCOMPARE(files.asked[0].kind, FileChooser::Question::Kind::Save);
    QCOMPARE(files.asked[0].title, QStringLiteral("Eksportuj CSV"));
    QCOMPARE(files.asked[0].suggestedPath, suggested);
    // The dialog that comes back starts from the path just refused, suffix included, and not from
    // the original suggestion.
    QCOMPARE(files.asked[1].suggestedPath, dir.filePath(QStringLiteral("lista.csv")));

    // A folder by that name is no file to replace; cancelling gives nothing.
    messages.clear();
    // One answer only: folder.csv exists as a folder, so a warning is shown and the dialog
    // returns; with no answer left, that second dialog counts as cancelled. Two dialogs from
    // before and these two make the four checked below.
    files.answers << dir.filePath(QStringLiteral("folder"));
    QCOMPARE(ask(), QString());
    // A single warning and no question about replacing: a folder is never offered for overwriting.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Warning);
    QVERIFY(messages.shown[0].text.contains(QStringLiteral("jest folderem")));
    QCOMPARE(files.asked.size(), 4);

    // Opening asks the same way, and takes the path as it is.
    files.answers << dir.filePath(QStringLiteral("lista.csv"));
    // The existing file is returned without a suffix being worked out.
    QCOMPARE(FileChooser::askOpen(nullptr, QStringLiteral("Otwórz"), QStringLiteral("*.csv")),
             dir.filePath(QStringLiteral("lista.csv")));
    QCOMPARE(files.asked.last().kind, FileChooser::Question::Kind::Open);
}

void TestPlatform::internetRoute_data()
{
    QTest::addColumn<QByteArray>("ipv4");
    QTest::addColumn<QByteArray>("ipv6");
    QTest::addColumn<bool>("reported");
    const QByteArray heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // A route to the local network alone: its destination and mask are not zero, so it does not
    // lead to the internet although it is up.
    const QByteArray local = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray v6zero(32, '0');
    // Destination and prefix length are all zeros, just as in a real default route, but the device
    // is lo. A check of those two fields alone would report a connection on a machine that has
    // none.
    const QByteArray v6Loopback =
        v6zero + " 00 " + v6zero + " 00 " + v6zero + " ffffffff 00000001 00000000 00200200 lo\n";
    QTest::newRow("default route up") << heading + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n" +
                                             local
                                      << v6Loopback << true;
    QTest::newRow("local network only") << heading + local << v6Loopback << false;
    // The row differs from the first one in its flags, 0002 instead of 0003: the lowest bit, which
    // says that the route is up, is not set.
    QTest::newRow("default route down") << heading + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                                        << QByteArray() << false;
    // The IPv4 table holds nothing but its heading, so the answer has to come from the IPv6 one;
    // either table is enough.
    QTest::newRow("IPv6 default route") << heading
                                        << v6zero + " 00 " + v6zero +
                                               " 00 fd000000000000000000000000000001 00000400 00000003 00000000 "
                                               "00000003     eth0\n"
                                        << true;
    QTest::newRow("no route files") << QByteArray() << QByteArray() << false;
    // Lines with too few fields, bytes that are no text and blank lines have to be skipped without
    // reading past the fields there are.
    QTest::newRow("garbage") << QByteArray("\x01\x02 zz\n\n") << QByteArray("00 00\n") << false;
}

void TestPlatform::internetRoute()
{
    QFETCH(QByteArray, ipv4);
    QFETCH(QByteArray, ipv6);
    QFETCH(bool, reported);
    QTemporaryDir dir;
    // An empty text means that the file does not exist: a path to nothing is returned and no file
    // is made. Otherwise the file is closed when the lambda returns, so its text is on disk before
    // the check reads it.
    const auto write = [&](const QString& name, const QByteArray& text) {
        if (text.isEmpty())
            return dir.filePath(QStringLiteral("brak-") + name);
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(f.fileName()));
        return f.fileName();
    };
    const QString v4 = write(QStringLiteral("route"), ipv4);
    const QString v6 = write(QStringLiteral("ipv6_route"), ipv6);
    QCOMPARE(hasInternetRoute(v4, v6), reported);
}

namespace
{

// Creates the folders on the way, so rows can name any depth. A failure aborts the whole run,
// because a tree half built would make the expected answers meaningless.
void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The desktop's folders pointed at a tree of the test's own for as long as it lives.
struct Desktop {
    // The old values are saved before any is replaced, in the order of the array of names, so that
    // each can be put back by its index. The user's folders and the system's lie in separate
    // branches, which lets rows test which of them wins, and the desktop named KDE makes
    // kde-mimeapps.list its own list.
    Desktop()
    {
        for (const char* name : variables)
            kept.append(qgetenv(name));
        qputenv("XDG_DATA_HOME", root.filePath("home/.local/share").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", root.filePath("usr/share").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", root.filePath("home/.config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", root.filePath("etc/xdg").toLocal8Bit());
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
    }
    // The environment belongs to the whole process, so the values are put back before the members,
    // and with them the temporary tree, are destroyed. The 5 is the array's length: a variable
    // added there needs this bound changed and a qputenv in the constructor.
    ~Desktop()
    {
        for (int i = 0; i < 5; ++i)
            qputenv(variables[i], kept[i]);
    }
    void write(const QString& relative, const QByteArray& text) { writeText(root.filePath(relative), text); }
    static constexpr const char* variables[5] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                                 "XDG_CURRENT_DESKTOP"};
    QTemporaryDir root;
    QList<QByteArray> kept;
};

const QByteArray writer = "[Desktop Entry]\nType=Application\nName=Writer\nExec=writer %U\n"
                          "MimeType=application/rtf;application/msword;\n";

} // namespace

void TestPlatform::desktopPrograms_data()
{
    QTest::addColumn<QStringList>("files"); // "path=content" below the desktop's root
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<bool>("handled");
    // Only the heading of the cache; a row appends the associations it needs.
    const QString cache = "usr/share/applications/mimeinfo.cache=[MIME Cache]\n";
    QTest::newRow("nothing installed") << QStringList{} << QStringList{"application/rtf"} << false;
    QTest::newRow("a program in the system's cache")
        << QStringList{cache + "application/rtf=writer.desktop;\n", "usr/share/applications/writer.desktop=" + writer}
        << QStringList{"application/rtf"} << true;
    QTest::newRow("a type the program does not take")
        << QStringList{cache + "application/rtf=writer.desktop;\n", "usr/share/applications/writer.desktop=" + writer}
        << QStringList{"application/x-xcf"} << false;
    // An association alone is not enough: the entry it names has to exist, or the user would be
    // told of a program that cannot start.
    QTest::newRow("the cache names a program no longer there")
        << QStringList{cache + "application/rtf=writer.desktop;\n"} << QStringList{"application/rtf"} << false;
    // With no cache in the folder, the types are taken from the MimeType line of each entry.
    QTest::newRow("a folder without a cache: the entries read")
        << QStringList{"home/.local/share/applications/writer.desktop=" + writer} << QStringList{"application/msword"}
        << true;
    // The entry itself lists no types, so the cache's association with text/plain is what counts.
    // One match among the types asked for is enough.
    QTest::newRow("a type it belongs to: CSV is plain text")
        << QStringList{cache + "text/plain=editor.desktop;\n",
                       "usr/share/applications/editor.desktop=[Desktop Entry]\nType=Application\nName=Ed\n"}
        << QStringList{"text/csv", "text/plain"} << true;
    // A dash in an id can stand for a folder: kde-writer.desktop is found as kde/writer.desktop.
    QTest::newRow("the user's choice in mimeapps.list, a program in a folder of its vendor")
        << QStringList{"home/.config/mimeapps.list=[Default Applications]\napplication/rtf=kde-writer.desktop\n",
                       "usr/share/applications/kde/writer.desktop=" + writer}
        << QStringList{"application/rtf"} << true;
    QTest::newRow("the desktop's own list")
        << QStringList{"etc/xdg/kde-mimeapps.list=[Added Associations]\napplication/rtf=writer.desktop;\n",
                       "home/.local/share/applications/writer.desktop=" + writer}
        << QStringList{"application/rtf"} << true;
    // A removal in the user's list outweighs both the system's cache and the types the entry
    // itself declares.
    QTest::newRow("removed by the user")
        << QStringList{"home/.config/mimeapps.list=[Removed Associations]\napplication/rtf=writer.desktop;\n",
                       cache + "application/rtf=writer.desktop;\n", "usr/share/applications/writer.desktop=" + writer}
        << QStringList{"application/rtf"} << false;
    // An entry in the user's folder replaces the system's entry of the same id completely, so
    // Hidden there takes the program away although the system's file is intact.
    QTest::newRow("hidden by the user's own entry")
        << QStringList{cache + "application/rtf=writer.desktop;\n", "usr/share/applications/writer.desktop=" + writer,
                       "home/.local/share/applications/writer.desktop=[Desktop Entry]\nHidden=true\n"}
        << QStringList{"application/rtf"} << false;
    QTest::newRow("hidden, spaces around =")
        << QStringList{cache + "application/rtf=writer.desktop;\n", "usr/share/applications/writer.desktop=" + writer,
                       "home/.local/share/applications/writer.desktop=[Desktop Entry]\nName=W\nHidden = true \n"}
        << QStringList{"application/rtf"} << false;
    // Keys count only within their own group: this Hidden stands below the heading of an action,
    // not below [Desktop Entry]. The entry's text ends with a line break, so the heading appended
    // starts its own line.
    QTest::newRow("Hidden=true of an action hides nothing")
        << QStringList{cache + "application/rtf=writer.desktop;\n",
                       "usr/share/applications/writer.desktop=" + writer + "[Desktop Action nowy]\nHidden=true\n"}
        << QStringList{"application/rtf"} << true;
    // The ids lead out of the applications folders to an entry that would take the type.
    QTest::newRow("an id with ../")
        << QStringList{"home/.config/mimeapps.list=[Default "
                       "Applications]\napplication/rtf=../../../outside/w.desktop\n",
                       "usr/share/applications/inny.desktop=[Desktop Entry]\nType=Application\n",
                       "outside/w.desktop=" + writer}
        << QStringList{"application/rtf"} << false;
    // Reading the first dash as a folder gives ../outside-w.desktop, which from
    // usr/share/applications leads to the entry written here. It does take the type, so only the
    // refusal of such an id can make the answer false.
    QTest::newRow("an id whose dash makes ../")
        << QStringList{cache + "application/rtf=..-outside-w.desktop;\n", "usr/share/outside-w.desktop=" + writer}
        << QStringList{"application/rtf"} << false;
}

// Opening a FIFO for reading waits until somebody opens it for writing, so a plain open of any of
// these paths would hang the program. The expected answers also show that passing over a FIFO does
// not spoil what the other files say.
void TestPlatform::desktopFilesThatAreNoFilesNeverBlock_data()
{
    QTest::addColumn<QStringList>("files"); // "path=content" below the desktop's root
    QTest::addColumn<QStringList>("fifos"); // below the desktop's root
    QTest::addColumn<bool>("handled");
    const QString cache = "usr/share/applications/mimeinfo.cache=[MIME Cache]\napplication/rtf=writer.desktop;\n";
    QTest::newRow("a FIFO for the user's mimeapps.list")
        << QStringList{cache, "usr/share/applications/writer.desktop=" + writer}
        << QStringList{"home/.config/mimeapps.list"} << true;
    QTest::newRow("a FIFO for the desktop's own list")
        << QStringList{cache, "usr/share/applications/writer.desktop=" + writer}
        << QStringList{"home/.config/kde-mimeapps.list", "etc/xdg/mimeapps.list"} << true;
    // The association is readable but its entry is not a regular file, so the program counts as
    // not there.
    QTest::newRow("a FIFO for the entry an association names")
        << QStringList{cache} << QStringList{"usr/share/applications/writer.desktop"} << false;
    // A cache that is a FIFO is not the same as no cache: the entries of that folder are not read
    // in its place, although writer.desktop would take the type.
    QTest::newRow("a FIFO for the cache") << QStringList{"usr/share/applications/writer.desktop=" + writer}
                                          << QStringList{"usr/share/applications/mimeinfo.cache"} << false;
    QTest::newRow("a FIFO among the entries of a folder without a cache")
        << QStringList{"home/.local/share/applications/writer.desktop=" + writer}
        << QStringList{"home/.local/share/applications/zzz.desktop"} << true;
}

// A FIFO where the desktop's lists or entries lie is passed over at once; the answer comes within the bound, or the
// test fails (the FIFOs are then opened for it, so it never hangs).
void TestPlatform::desktopFilesThatAreNoFilesNeverBlock()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, fifos);
    QFETCH(bool, handled);
    Desktop desktop;
    for (const QString& file : files)
        desktop.write(file.section(QLatin1Char('='), 0, 0), file.section(QLatin1Char('='), 1).toUtf8());
    QStringList paths;
    for (const QString& fifo : fifos) {
        paths << desktop.root.filePath(fifo);
        QVERIFY(QDir().mkpath(QFileInfo(paths.last()).path()));
        // mkfifo creates no folders, which is why the path is made first. The tree's ordinary
        // files have been written by now, so the lookup finds the complete set.
        QVERIFY(::mkfifo(QFile::encodeName(paths.last()).constData(), 0600) == 0);
    }
    // Starts as the opposite of what is expected, so that a call which never stores its answer
    // fails the comparison below.
    bool answer = !handled;
    QVERIFY2(endsWithin(
                 60, [&] { answer = DesktopAssociations::hasHandlerFor({"application/rtf"}); }, paths),
             "a FIFO blocked the answer");
    QCOMPARE(answer, handled);
}

// Whether the desktop has a program for a type, read from its own lists as the desktop reads them.
void TestPlatform::desktopPrograms()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, types);
    QFETCH(bool, handled);
    Desktop desktop;
    // Split at the first equals sign only: the path is the part before it, and the content keeps
    // its own, as in "application/rtf=writer.desktop;".
    for (const QString& file : files)
        desktop.write(file.section(QLatin1Char('='), 0, 0), file.section(QLatin1Char('='), 1).toUtf8());
    QCOMPARE(DesktopAssociations::hasHandlerFor(types), handled);
}

void TestPlatform::typesOfAFile()
{
    QTemporaryDir dir;
    writeText(dir.filePath("kontrahenci.csv"), "NAZWA;NIP\nAlfa;111\n");
    const QStringList types = DesktopAssociations::typesOf(dir.filePath("kontrahenci.csv"));
    // The most specific type comes first and the more general ones follow, the order in which the
    // CSV row of desktopPrograms passes them. For an empty list value(0) gives an empty string, so
    // the test fails instead of crashing.
    QCOMPARE(types.value(0), QStringLiteral("text/csv"));
    QVERIFY2(types.contains("text/plain"), qPrintable(types.join(',')));
}

// The tests create widgets and use qApp, so they need the full application object that this macro
// makes; the variants without a GUI would not do.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
