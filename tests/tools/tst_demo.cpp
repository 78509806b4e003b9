#include "appfixture.h"
#include "demoinstallation.h"
#include "documentsarea.h"
#include "editionprofile.h"
#include "recordingmessages.h"
#include "webcopy.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

class TestDemo : public QObject
{
    Q_OBJECT
private slots:
    void documentIsFetchedFromTheDemoServer();
    void placeholders_data();
    void placeholders();
};

void TestDemo::documentIsFetchedFromTheDemoServer()
{
    RecordingMessages messages;
    AppFixture f(Editions::halvik);
    buildDemoInstallation(QStringLiteral(RENDO_DEMO_SOURCES), f.dir.path());
    DemoServer server(QStringLiteral(RENDO_DEMO_SOURCES));
    const int port = server.start(0);
    QVERIFY(port > 0);
    f.gl->setDocumentServer(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    f.start({});
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(f.fdb->addok.recordCount() >= 80);
    QVERIFY(f.fdb->addekl.recordCount() >= 35);
    QVERIFY(f.fdb->adauta.recordCount() >= 3);
    QVERIFY(f.gl->documents()->TreeView2->model()->rowCount() >= 5);

    // The same path a double-click takes.
    Dataset& addok = f.fdb->addok;
    for (addok.first(); addok.fieldValue("nazwa").toString() != QStringLiteral("Protokół odbioru dzieła.rtf");)
        addok.next();
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.gl->DBGrid2DblClick();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(1).toBool(), true);
    QFile saved(f.gl->downloadsFolder() + QStringLiteral("/Umowy/Zlecenia i dzieło/Protokół odbioru dzieła.rtf"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), DemoServer::placeholder(QStringLiteral("Protokół odbioru dzieła.rtf"),
                                                      QStringLiteral("Umowy\\Zlecenia i dzieło\\")));

    // Declaration forms come from their own server folder.
    f.gl->ribbonButton("AdvToolBarButton6")->click(); // VAT
    f.gl->DBGrid4DblClick();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(1).at(1).toBool(), true);
    QVERIFY(QFile::exists(f.gl->declarationsFolder() + QStringLiteral("/VAT/VAT-7 (22).pdf")));
}

void TestDemo::placeholders_data()
{
    QTest::addColumn<QString>("nazwa");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("rtf") << "Umowa zlecenia.rtf" << QByteArray("{\\rtf1");
    QTest::newRow("pdf") << "PIT-37 (30).pdf" << QByteArray("%PDF-1.4");
    QTest::newRow("text") << "Jak korzystać z katalogu.txt" << QByteArray("Dokument demonstracyjny");
}

void TestDemo::placeholders()
{
    QFETCH(QString, nazwa);
    QFETCH(QByteArray, start);
    const QByteArray body = DemoServer::placeholder(nazwa, QStringLiteral("A\\"));
    QVERIFY(body.startsWith(start));
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
