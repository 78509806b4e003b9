/*
 * Drives the ribbon's add-on buttons: those for web pages must bring up the built-in browser at
 * the right address, those for programs must hand the right path to the shell. The web test serves
 * ten small pages from a test server and points the program's links at them; the launch tests read
 * what the fixture's recording shell was asked to do, so no add-on is really started.
 */
#include "appfixture.h"
#include "editionprofile.h"
#include "recordingmessages.h"
#include "testserver.h"
#include "weblinks.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QWebEngineView>

namespace
{

// The browser the program loaded from its plugin, as the engine's own view.
QWebEngineView* browser(Tgl& gl)
{
    return qobject_cast<QWebEngineView*>(gl.webBrowser());
}

} // namespace

class TestAddOns : public QObject
{
    Q_OBJECT
private slots:
    void webLinks();
    void buildAddresses();
    // Qt Test runs launches once for each row its _data slot adds, eight here.
    void launches_data();
    void launches();
    void missingAddOnIsReported();
};

void TestAddOns::webLinks()
{
    TestServer server;
    AppFixture f(Editions::rendo);
    f.start({});
    f.gl->resize(1000, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    WebLinks links;
    // Each page name doubles as the page's path and body, and is paired with the link it fills, so
    // a button wired to the wrong link shows up as a wrong path.
    QList<std::pair<const char*, QUrl*>> targets{{"tlumacz", &links.translator},  {"mapy", &links.maps},
                                                 {"isap", &links.legalActs},      {"wiadomosci", &links.news},
                                                 {"portal", &links.portal},       {"cpv", &links.cpvCodes},
                                                 {"simap", &links.euProcurement}, {"aukcje", &links.eAuctions},
                                                 {"licytacje", &links.eBidding},  {"bzp", &links.polishProcurement}};
    for (const auto& [page, url] : targets) {
        TestServer::Answer html{200, std::string("<html><body>") + page + "</body></html>"};
        html.contentType = "text/html";
        server.answer(std::string("/") + page, html);
        *url = QUrl(server.base() + QLatin1String(page));
    }
    // The loop wrote the addresses through the pointers into links, so this call has to come after
    // it.
    f.gl->setWebLinks(links);
    // Fifteen buttons for ten pages: the last five lead to pages that earlier buttons open too.
    const QList<std::pair<const char*, const char*>> buttons{
        {"AdvGlowButton26", "tlumacz"},    {"AdvGlowButton27", "mapy"},       {"AdvGlowButton28", "isap"},
        {"AdvGlowButton38", "wiadomosci"}, {"AdvGlowButton29", "portal"},     {"AdvGlowButton50", "cpv"},
        {"AdvGlowButton52", "simap"},      {"AdvGlowButton53", "aukcje"},     {"AdvGlowButton54", "licytacje"},
        {"AdvGlowButton56", "bzp"},        {"AdvGlowButton60", "tlumacz"},    {"AdvGlowButton61", "mapy"},
        {"AdvGlowButton62", "isap"},       {"AdvGlowButton66", "wiadomosci"}, {"AdvGlowButton63", "portal"}};
    QCOMPARE(f.gl->ribbonButton("AdvGlowButton29")->text(), QStringLiteral("E-kontor QZ")); // still the portal
    for (const auto& [button, page] : buttons) {
        // Going back to panel 7 first means that index 5 below can only come from the click.
        f.gl->showWorkArea(7);
        f.gl->ribbonButton(button)->click();
        QCOMPARE(f.gl->PageControl1->currentIndex(), 5);
        // This checks the address the view was given, without waiting for the page; one real load
        // is awaited below.
        QCOMPARE(browser(*f.gl)->url().path(), QStringLiteral("/") + QLatin1String(page));
    }
    // The engine loads the page itself.
    QSignalSpy loaded(browser(*f.gl), &QWebEngineView::loadFinished);
    f.gl->ribbonButton("AdvGlowButton26")->click();
    // A load cut short by the next click may report false here, so one true among the signals is
    // enough, within 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(loaded.cbegin(), loaded.cend(), [](const QList<QVariant>& args) { return args.at(0).toBool(); }),
        20000);
    QCOMPARE(browser(*f.gl)->url().path(), QStringLiteral("/tlumacz"));
}

void TestAddOns::buildAddresses()
{
    const WebLinks links = WebLinks::fromBuild();
    QCOMPARE(links.news, links.legalActs);
    QCOMPARE(links.polishProcurement.query(), QStringLiteral("ogloszenie=browser"));
    QVERIFY(links.euProcurement.path().endsWith(QLatin1String("index_pl.htm")));
    QVERIFY(links.eAuctions.path().endsWith(QLatin1String("index.php")));
    QCOMPARE(links.eAuctions.scheme(), QStringLiteral("https"));
}

void TestAddOns::launches_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("program");
    QTest::newRow("Vestrio") << "AdvGlowButton36"
                             << "dodatki/vestrio/vestrio.exe";
    QTest::newRow("Vestrio on the second page") << "AdvGlowButton64"
                                                << "dodatki/vestrio/vestrio.exe";
    QTest::newRow("Kalkulator") << "AdvGlowButton46"
                                << "dodatki/LUMETQZ/LUMETQZ.exe";
    QTest::newRow("Faktury QZ") << "AdvGlowButton47"
                                << "dodatki/LUMETQZ/LUMETQZ.exe";
    QTest::newRow("Kosztorysy") << "AdvGlowButton51"
                                << "dodatki/LUMETQZ/LUMETQZ.exe";
    QTest::newRow("Lumet QZ") << "AdvGlowButton39"
                              << "dodatki/LUMETQZ/LUMETQZ.exe";
    QTest::newRow("Brantel QZ") << "AdvGlowButton48"
                                << "dodatki/brantel/brantel.exe";
    QTest::newRow("Wyceny") << "AdvGlowButton59"
                            << "dodatki/brantel/brantel.exe";
}

void TestAddOns::launches()
{
    QFETCH(QString, button);
    QFETCH(QString, program);
    // Two installations in different folders: each launches its own add-on.
    for (int round = 0; round < 2; ++round) {
        // A fresh installation each round: a path remembered from the first would not match the
        // second's folder.
        AppFixture f(Editions::halvik);
        f.start({});
        f.gl->showWorkArea(7);
        f.gl->ribbonButton(button)->click();
        QCOMPARE(f.shell.calls.size(), 1);
        QCOMPARE(f.shell.calls[0].target, f.dir.filePath(program));
        QVERIFY(f.shell.calls[0].ran);                   // started as a program
        QCOMPARE(f.gl->PageControl1->currentIndex(), 7); // the panel in front stays
    }
}

void TestAddOns::missingAddOnIsReported()
{
    RecordingMessages messages;
    AppFixture f(Editions::dodatki);
    f.start({});
    // The shell now answers false, as for a program that could not be started; the message must
    // name the full path inside the installation.
    f.shell.answer = false;
    f.gl->ribbonButton("AdvGlowButton64")->click();
    QCOMPARE(
        messages.texts(),
        QStringList{
            QStringLiteral("Nie można uruchomić programu „%1”.").arg(f.dir.filePath("dodatki/vestrio/vestrio.exe"))});
}

int main(int argc, char** argv)
{
    // As the program does: the browser engine shares the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt honours the attribute above only when it is set before the application object exists;
    // QTEST_MAIN would create that object first.
    QApplication app(argc, argv);
    TestAddOns test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_addons.moc"
