// The contractor import on an installation whose registers are on a PostgreSQL server: the rows reach the server
// all together or not at all, the window's grid shows what the server holds, and another desk hears of them. A
// contractor saved by the dialog or the import while the server's answer to COMMIT is lost is stored once.
#include "backend.h"
#include "chosenfiles.h"
#include "commitproxy.h"
#include "contractorimportdialog.h"
#include "contractorsarea.h"
#include "contractorswindow.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fdkontr.h"
#include "fieldlinks.h"
#include "pgserver.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

namespace
{

const char* const registerRows =
    "INSERT INTO kontrahenci (\"NAZWA\", \"MIASTO\", \"NUP\", \"REGON\", \"NRRACH\") VALUES "
    "('Biuro Rachunkowe „Bilans” Sp. z o.o.', 'Warszawa', '649-565-45-43', '169880004', "
    "'21 1240 1037 9152 5168 2685 6560'), "
    "('Przedsiębiorstwo Transportowe Żuraw Sp. j.', 'Łódź', '941-140-76-53', '878654687', NULL), "
    "('Hurtownia Papieru „Ołówek”', 'Gdańsk', '906-407-98-34', NULL, NULL)";

// The grid's columns as the server holds them, "a|b" per row in the grid's order; NULL shows as nothing.
const QString gridColumns = QStringLiteral("select concat_ws('|', coalesce(\"NAZWA\", ''), coalesce(\"ULICA\", ''), "
                                           "coalesce(\"KOD\", ''), coalesce(\"MIASTO\", ''), coalesce(\"NUP\", ''), "
                                           "coalesce(\"REGON\", ''), coalesce(\"TELEFON\", ''), coalesce(\"FAX\", ''), "
                                           "coalesce(\"BANK\", ''), coalesce(\"NRRACH\", '')) from kontrahenci "
                                           "order by _klucz");

// The window of an installation whose setting file names the server, on the contractors' page.
struct ServerInstallation : ContractorsWindow {
    explicit ServerInstallation(const QStringList& params)
        : ContractorsWindow(true, [&params](ContractorsWindow& w) {
              w.write(Tfdb::serverSettingsFile(), params.join('\n').toUtf8());
          })
    {
    }
    // Imports the file as the user does: the page's button, the file chosen, the preview accepted; a refusal is
    // read back from the message the user is shown.
    void import(const QString& path)
    {
        refusedRow = 0;
        refused.clear();
        RecordingMessages messages;
        ChosenFiles files({path});
        ContractorImportDialog::setAnswerer([](ContractorImportDialog& d) { d.okButton()->click(); });
        QTest::mouseClick(area().ImportCsvButton, Qt::LeftButton);
        ContractorImportDialog::setAnswerer({});
        QCOMPARE(files.asked.size(), 1);
        QCOMPARE(messages.shown.size(), 1);
        if (messages.shown[0].kind != Messages::Kind::Error)
            return;
        static const QRegularExpression refusal(
            QStringLiteral("^Nie zaimportowano żadnego wiersza — baza danych odmówiła zapisu \\((?:wiersz (\\d+) "
                           "pliku: )?(.*)\\)\\.$"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = refusal.match(messages.last());
        QVERIFY2(m.hasMatch(), qPrintable(messages.last()));
        refusedRow = m.captured(1).isEmpty() ? -1 : m.captured(1).toInt();
        refused = m.captured(2);
    }
    int refusedRow = 0;
    QString refused;
};

// Another desk: the same server's registers, read by a data module of its own.
struct OtherDesk {
    QTemporaryDir folder;
    std::unique_ptr<Tfdb> fdb;
    explicit OtherDesk(const QStringList& params)
    {
        QFile settings(folder.filePath(Tfdb::serverSettingsFile()));
        settings.open(QIODevice::WriteOnly);
        settings.write(params.join('\n').toUtf8());
        settings.close();
        fdb = std::make_unique<Tfdb>(folder.path());
        fdb->setUpServer();
        fdb->adkontr.open();
    }
};

} // namespace

class TestContractorImportServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void importReachesTheServer_data();
    void importReachesTheServer();
    void refusedImportLeavesTheServerAsItWas_data();
    void refusedImportLeavesTheServerAsItWas();
    void lostCommitIsNeverStoredTwice_data();
    void lostCommitIsNeverStoredTwice();
    void importAfterAnUnknownOutcomeStoresOnce_data();
    void importAfterAnUnknownOutcomeStoresOnce();
    void cancelledImportLeavesTheServerAsItWas();

private:
    QString psql(const QString& sql) { return m_server.psql(m_database, sql); }
    PgServer m_server;
    QString m_database;
    int m_serial = 0;
};

void TestContractorImportServer::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable("the PostgreSQL server of the tests did not start: " + error));
}

// A fresh database per test, its registers made as the program makes them, with three contractors.
void TestContractorImportServer::init()
{
    m_database = QStringLiteral("kontrahenci%1").arg(++m_serial);
    QString error;
    QVERIFY2(m_server.createDatabase(m_database, &error), qPrintable(error));
    Connection seed("seed", Connection::Schema::Registers);
    seed.setParams(m_server.params(m_database));
    seed.connect();
    seed.exec(QString::fromUtf8(registerRows));
}

void TestContractorImportServer::importReachesTheServer_data()
{
    QTest::addColumn<int>("generated"); // rows added after the written ones, for a file longer than one piece
    QTest::newRow("a few rows") << 0;
    QTest::newRow("and 3000 more") << 3000;
}

// Text with the characters that the transfer escapes, empty fields stored as NULL, a NIP the register has skipped.
void TestContractorImportServer::importReachesTheServer()
{
    QFETCH(int, generated);
    ServerInstallation f(m_server.params(m_database));
    QVERIFY(f.fdb->usesServer());
    OtherDesk other(m_server.params(m_database));
    QCOMPARE(other.fdb->adkontr.recordCount(), 3);

    QByteArray file = "Nazwa;Ulica;Kod;Miasto;NIP;Nr rachunku;Uwagi\r\n"
                      "Zakład Usług Leśnych „Bór” Sp. z o.o.;ul. Świętokrzyska 12;00-916;Warszawa;5252248481;;Stały "
                      "klient\r\n"
                      "\"Pracownia \"\"Ukośnik\"\" \\ Cięcie\";\"ul. Długa 5\tlok. 2\";\\N;Kraków;;;\"Notatka w dwóch\n"
                      "liniach: C:\\dane\\N\"\r\n"
                      "Biuro „Bilans” jeszcze raz;;;;649-565-45-43;;\r\n"
                      "Jednoosobowa;;;;;;\r\n";
    QStringList added{"Zakład Usług Leśnych „Bór” Sp. z o.o.|ul. Świętokrzyska 12|00-916|Warszawa|5252248481|||||",
                      "Pracownia \"Ukośnik\" \\ Cięcie|ul. Długa 5\tlok. 2|\\N|Kraków||||||", "Jednoosobowa|||||||||"};
    for (int i = 1; i <= generated; ++i) {
        file += QStringLiteral("Firma numer %1 Żółć;ul. Polna %1;;Radom;;;\r\n").arg(i).toUtf8();
        added << QStringLiteral("Firma numer %1 Żółć|ul. Polna %1||Radom||||||").arg(i);
    }
    const QStringList before = psql(gridColumns).split('\n');
    f.import(f.write("kontrahenci.csv", file));
    QCOMPARE(f.refusedRow, 0);

    const QStringList server = psql(gridColumns).split('\n');
    QCOMPARE(server, before + added);
    QCOMPARE(gridRows(f.area().DBGrid3), server);
    QCOMPARE(psql("select \"NOTATKI\" = E'Notatka w dwóch\\nliniach: C:\\\\dane\\\\N' from kontrahenci where "
                  "\"MIASTO\" = 'Kraków'"),
             QStringLiteral("t"));
    QCOMPARE(psql("select count(*) from kontrahenci where \"NAZWA\" = 'Jednoosobowa' and \"ULICA\" is null and "
                  "\"NOTATKI\" is null and \"NUP\" is null"),
             QStringLiteral("1"));
    QCOMPARE(psql("select count(distinct xmin::text) from kontrahenci where _klucz > 3"), QStringLiteral("1"));
    QVERIFY(!f.fdb->adSerwer.backend().inTransaction());

    // The other desk is told once the rows are stored, and reads them (the rows named, or the table when they are
    // many against what it holds).
    QTRY_COMPARE_WITH_TIMEOUT(other.fdb->adkontr.recordCount(), 3 + static_cast<int>(added.size()), 5000);
    QStringList names;
    Dataset& read = other.fdb->adkontr;
    for (int r = 0; r < read.recordCount(); ++r)
        names << read.value(r, read.columnIndex("NAZWA")).toString();
    QCOMPARE(sorted(names), sorted(psql("select \"NAZWA\" from kontrahenci").split('\n')));
}

void TestContractorImportServer::refusedImportLeavesTheServerAsItWas_data()
{
    QTest::addColumn<QString>("server"); // what the server's administrator set up
    QTest::addColumn<int>("row");        // the file's row named, or -1
    QTest::addColumn<QString>("reason"); // the beginning of what the server said
    QTest::newRow("a contractor the server refuses")
        << "create function zablokowany() returns trigger language plpgsql as $$ begin if new.\"NAZWA\" = "
           "'Zablokowany' then raise exception 'kontrahent zablokowany'; end if; return new; end $$; create trigger "
           "zablokowany before insert on kontrahenci for each row execute function zablokowany()"
        << 4 << "kontrahent zablokowany";
    QTest::newRow("a code too long for its column") << "alter table kontrahenci alter column \"KOD\" type varchar(6)"
                                                    << 3 << "value too long for type character varying(6)";
    QTest::newRow("refused only when stored")
        << "create function za_duzo() returns trigger language plpgsql as $$ begin if (select count(*) from "
           "kontrahenci) > 5 then raise exception 'za wielu kontrahentów'; end if; return null; end $$; create "
           "constraint trigger za_duzo after insert on kontrahenci deferrable initially deferred for each row "
           "execute function za_duzo()"
        << -1 << "za wielu kontrahentów";
}

// The server as it was, the grid as it was, the connection ready for the next import.
void TestContractorImportServer::refusedImportLeavesTheServerAsItWas()
{
    QFETCH(QString, server);
    QFETCH(int, row);
    QFETCH(QString, reason);
    psql(server);
    ServerInstallation f(m_server.params(m_database));
    const QString before = psql("select * from kontrahenci order by _klucz");
    const QStringList grid = gridRows(f.area().DBGrid3);
    QCOMPARE(grid, psql(gridColumns).split('\n'));

    f.import(f.write("kontrahenci.csv", "NAZWA;KOD;NIP\r\nAlfa;00-916;5252248481\r\nBeta;00-9160;\r\n"
                                        "Zablokowany;;\r\nGamma;;1234563218\r\n"));
    QCOMPARE(f.refusedRow, row);
    QVERIFY2(f.refused.startsWith(reason), qPrintable(f.refused));
    QCOMPARE(psql("select * from kontrahenci order by _klucz"), before);
    QCOMPARE(gridRows(f.area().DBGrid3), grid);
    QVERIFY(!f.fdb->adSerwer.backend().inTransaction());

    f.import(f.write("drugi.csv", "NAZWA;KOD\r\nDelta;01-234\r\n"));
    QCOMPARE(f.refusedRow, 0);
    QCOMPARE(psql("select \"NAZWA\" from kontrahenci where \"KOD\" = '01-234'"), QStringLiteral("Delta"));
    QCOMPARE(gridRows(f.area().DBGrid3), psql(gridColumns).split('\n'));
}

void TestContractorImportServer::lostCommitIsNeverStoredTwice_data()
{
    QTest::addColumn<bool>("import"); // the import rather than the dialog
    QTest::addColumn<int>("loss");
    QTest::addColumn<bool>("cut"); // the network stays down after the loss
    const int answer = static_cast<int>(CommitProxy::Loss::Answer),
              commit = static_cast<int>(CommitProxy::Loss::Commit);
    QTest::newRow("dialog, the answer lost") << false << answer << false;
    QTest::newRow("dialog, the COMMIT lost") << false << commit << false;
    QTest::newRow("dialog, the answer lost, the network down") << false << answer << true;
    QTest::newRow("dialog, the COMMIT lost, the network down") << false << commit << true;
    QTest::newRow("import, the answer lost") << true << answer << false;
    QTest::newRow("import, the COMMIT lost") << true << commit << false;
    QTest::newRow("import, the answer lost, the network down") << true << answer << true; // told, no more
}

// The desk reaches the server through a forwarder that loses one COMMIT or its answer. The user is told what
// happened (nothing when it was stored), a second Ok or import stores what is missing, and the server, the grid
// and the register hold the contractor once, with nothing waiting.
void TestContractorImportServer::lostCommitIsNeverStoredTwice()
{
    QFETCH(bool, import);
    QFETCH(int, loss);
    QFETCH(bool, cut);
    const bool committed = loss == static_cast<int>(CommitProxy::Loss::Answer);
    CommitProxy proxy(m_server.port());
    QString error;
    QVERIFY2(proxy.start(&error), qPrintable(error));
    QStringList params = m_server.params(m_database);
    params.replaceInStrings(QRegularExpression("^Port=.*"), "Port=" + QString::number(proxy.port()));
    ServerInstallation f(params);
    QVERIFY(f.fdb->usesServer());
    const QStringList before = psql(gridColumns).split('\n');
    const QString added = "Piekarnia „Żurek”|ul. Długa 5||Gdańsk||||||";
    const QStringList after = before + QStringList{added};
    RecordingMessages messages;
    const auto importFile = [&] {
        ChosenFiles files(
            {f.write("kontrahent.csv", "Nazwa;Ulica;Miasto\r\nPiekarnia „Żurek”;ul. Długa 5;Gdańsk\r\n")});
        ContractorImportDialog::setAnswerer([](ContractorImportDialog& d) { d.okButton()->click(); });
        QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
        ContractorImportDialog::setAnswerer({});
    };

    proxy.loseNextCommit(static_cast<CommitProxy::Loss>(loss));
    proxy.setCut(cut);
    if (import) {
        importFile();
        QVERIFY(proxy.lost());
        if (cut) {
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.last().startsWith("Utracono połączenie") &&
                         messages.last().contains("nie wiadomo, czy serwer je zapisał"),
                     qPrintable(messages.last()));
            QCOMPARE(psql(gridColumns).split('\n'), after);
            return; // the user is told to look before importing again
        } else if (!committed) {
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY2(messages.last().contains("serwer nie zapisał zmian") &&
                         messages.last().contains("spróbuj ponownie"),
                     qPrintable(messages.last()));
            QCOMPARE(psql(gridColumns).split('\n'), before);
            messages.clear();
            importFile();
        }
        QCOMPARE(messages.texts(), QStringList{"Zaimportowano 1 kontrahenta z pliku kontrahent.csv."});
    } else {
        AppFixture::whenShown(f.dkontr.get(), [&] {
            typeText(f.dkontr->findChild<DBEdit*>("NAZWA"), "Piekarnia „Żurek”");
            typeText(f.dkontr->findChild<DBEdit*>("ULICA"), "ul. Długa 5");
            typeText(f.dkontr->findChild<DBEdit*>("MIASTO"), "Gdańsk");
            f.dkontr->okButton()->click();
            QVERIFY(proxy.lost());
            if (committed && !cut) {
                QCOMPARE(messages.texts(), QStringList());
                return;
            }
            QCOMPARE(messages.shown.size(), 1);
            QVERIFY(f.dkontr->isVisible());
            if (cut) {
                // Nobody can tell yet: said so, and another Ok while the network is down writes nothing.
                QVERIFY2(messages.last().startsWith("Połączenie z serwerem baz danych zerwało się") &&
                             messages.last().contains("nie wiadomo, czy serwer je zapisał"),
                         qPrintable(messages.last()));
                QCOMPARE(psql(gridColumns).split('\n'), committed ? after : before);
                f.dkontr->okButton()->click();
                QCOMPARE(messages.shown.size(), 2);
                QVERIFY2(messages.last().startsWith("Nadal nie wiadomo"), qPrintable(messages.last()));
                QCOMPARE(psql(gridColumns).split('\n'), committed ? after : before);
                proxy.setCut(false);
            } else {
                QVERIFY2(messages.last().contains("serwer nie zapisał zmian") &&
                             messages.last().contains("spróbuj ponownie"),
                         qPrintable(messages.last()));
                QCOMPARE(psql(gridColumns).split('\n'), before);
            }
            f.dkontr->okButton()->click();
            QCOMPARE(messages.shown.size(), cut ? 2 : 1);
        });
        QTest::mouseClick(f.area().AdvGlowButton10, Qt::LeftButton);
        QVERIFY(!f.dkontr->isVisible());
    }
    QCOMPARE(psql(gridColumns).split('\n'), after);
    QCOMPARE(sorted(gridRows(f.area().DBGrid3)), sorted(after)); // a row added in the dialog stands where it was added
    QCOMPARE(f.fdb->adkontr.pendingCount(), 0);
    QCOMPARE(f.fdb->adkontr.recordCount(), static_cast<int>(after.size()));
}

void TestContractorImportServer::importAfterAnUnknownOutcomeStoresOnce_data()
{
    QTest::addColumn<int>("loss");
    QTest::addColumn<QString>("next"); // the file imported once the network is back
    const int answer = static_cast<int>(CommitProxy::Loss::Answer),
              commit = static_cast<int>(CommitProxy::Loss::Commit);
    QTest::newRow("stored, the same file again") << answer << "same";
    QTest::newRow("stored, another file with one of its NIPs") << answer << "another";
    QTest::newRow("not stored, the same file again") << commit << "same";
    QTest::newRow("not stored, another file with one of its NIPs") << commit << "another";
}

// An import whose COMMIT or its answer is lost with the network staying down is told that nobody knows whether it
// is stored. While the network is down, importing again writes nothing. Once it is back, the import first learns
// what the server did and reads the register again: a file the server stored is not stored a second time (neither
// its contractor with a NIP nor the one without), and another file is checked against what the server holds. psql
// and the grid show one of each.
void TestContractorImportServer::importAfterAnUnknownOutcomeStoresOnce()
{
    QFETCH(int, loss);
    QFETCH(QString, next);
    const bool stored = loss == static_cast<int>(CommitProxy::Loss::Answer);
    CommitProxy proxy(m_server.port());
    QString error;
    QVERIFY2(proxy.start(&error), qPrintable(error));
    QStringList params = m_server.params(m_database);
    params.replaceInStrings(QRegularExpression("^Port=.*"), "Port=" + QString::number(proxy.port()));
    ServerInstallation f(params);
    QVERIFY(f.fdb->usesServer());
    const QStringList before = psql(gridColumns).split('\n');
    const QString baker = "Piekarnia „Żurek”|||Gdańsk||||||", wholesaler = "Hurtownia Bąk|||Łódź|5252248481|||||",
                  locksmith = "Zakład Ślusarski|||Radom||||||";
    const QString first = f.write("kontrahenci.csv", "Nazwa;Miasto;NIP\r\nPiekarnia „Żurek”;Gdańsk;\r\n"
                                                     "Hurtownia Bąk;Łódź;5252248481\r\n");
    RecordingMessages messages;
    const auto importFile = [&](const QString& path) {
        messages.clear();
        ChosenFiles files({path});
        ContractorImportDialog::setAnswerer([](ContractorImportDialog& d) { d.okButton()->click(); });
        QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
        ContractorImportDialog::setAnswerer({});
    };

    proxy.loseNextCommit(static_cast<CommitProxy::Loss>(loss));
    proxy.setCut(true);
    importFile(first);
    QVERIFY(proxy.lost());
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.last().contains("nie wiadomo, czy serwer je zapisał"), qPrintable(messages.last()));
    QCOMPARE(gridRows(f.area().DBGrid3), before);
    const QStringList afterFirst = stored ? before + QStringList{baker, wholesaler} : before;
    QCOMPARE(psql(gridColumns).split('\n'), afterFirst);

    // Still down: nothing is written, and the user is told why.
    importFile(first);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.last().startsWith("Nadal nie wiadomo, czy serwer baz danych"), qPrintable(messages.last()));
    QCOMPARE(psql(gridColumns).split('\n'), afterFirst);

    proxy.setCut(false);
    QStringList expected = before + QStringList{baker, wholesaler};
    if (next == "same") {
        importFile(first);
        QCOMPARE(messages.texts(),
                 QStringList{stored ? "Serwer zapisał kontrahentów z pliku kontrahenci.csv już przy poprzednim "
                                      "imporcie, którego wynik nie był wtedy znany: lista pokazuje ich teraz. Nie "
                                      "zaimportowano ich drugi raz."
                                    : "Zaimportowano 2 kontrahentów z pliku kontrahenci.csv."});
    } else {
        importFile(f.write("drugi.csv", "Nazwa;Miasto;NIP\r\nHurtownia Bąk;Łódź;525-224-84-81\r\n"
                                        "Zakład Ślusarski;Radom;\r\n"));
        const QString imported =
            "Zaimportowano 1 kontrahenta z pliku drugi.csv. Pominięto 1 wiersz (błędny identyfikator: 0, NIP już w "
            "rejestrze lub powtórzony w pliku: 1, bez danych: 0).\n\nPominięte wiersze pliku:\nwiersz 2 — NIP jest "
            "już w rejestrze: Hurtownia Bąk";
        if (stored) {
            QCOMPARE(messages.texts(), (QStringList{"Serwer zapisał poprzedni import z pliku kontrahenci.csv, którego "
                                                    "wynik nie był wtedy znany: lista pokazuje teraz jego "
                                                    "kontrahentów.",
                                                    imported}));
            expected << locksmith;
        } else {
            QCOMPARE(messages.texts(), QStringList{"Zaimportowano 2 kontrahentów z pliku drugi.csv."});
            expected = before + QStringList{wholesaler, locksmith};
            expected[before.size()].replace("5252248481", "525-224-84-81");
        }
    }
    QCOMPARE(psql(gridColumns).split('\n'), expected);
    QCOMPARE(psql("select count(*) from kontrahenci where \"NAZWA\" in ('Piekarnia „Żurek”', 'Hurtownia Bąk') "
                  "group by \"NAZWA\""),
             next == "same" || stored ? QStringLiteral("1\n1") : QStringLiteral("1"));
    QCOMPARE(sorted(gridRows(f.area().DBGrid3)), sorted(expected));
    QCOMPARE(f.fdb->adkontr.recordCount(), static_cast<int>(expected.size()));
}

// "Anuluj" while the rows stream to the server: the server keeps none of them, and the connection takes the
// next import.
void TestContractorImportServer::cancelledImportLeavesTheServerAsItWas()
{
    ServerInstallation f(m_server.params(m_database));
    const QString before = psql("select * from kontrahenci order by _klucz");
    const QStringList grid = gridRows(f.area().DBGrid3);
    QByteArray file = "NAZWA;MIASTO\r\n";
    for (int i = 1; i <= 3000; ++i)
        file += QStringLiteral("Firma numer %1 Żółć;Radom\r\n").arg(i).toUtf8();
    {
        RecordingMessages messages;
        ChosenFiles files({f.write("kontrahenci.csv", file)});
        int storing = 0;
        // "Anuluj" at the storing's first report, which comes with the first row, the COPY begun.
        ImportProgress::setWatcher([&storing](ImportProgress& p) {
            if (p.stepLabel->text() == QStringLiteral("Zapisywanie kontrahentów…") && ++storing == 1)
                QTest::mouseClick(p.cancelButton, Qt::LeftButton);
        });
        ContractorImportDialog::setAnswerer([](ContractorImportDialog& d) { d.okButton()->click(); });
        QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
        ContractorImportDialog::setAnswerer({});
        ImportProgress::setWatcher({});
        QCOMPARE(storing, 1);
        QCOMPARE(messages.texts(),
                 QStringList{"Import przerwano: nie zapisano żadnego kontrahenta z pliku kontrahenci.csv."});
    }
    QCOMPARE(psql("select * from kontrahenci order by _klucz"), before);
    QCOMPARE(gridRows(f.area().DBGrid3), grid);
    QVERIFY(!f.fdb->adSerwer.backend().inTransaction());

    f.import(f.write("drugi.csv", "NAZWA;KOD\r\nDelta;01-234\r\n"));
    QCOMPARE(f.refusedRow, 0);
    QCOMPARE(psql("select \"NAZWA\" from kontrahenci where \"KOD\" = '01-234'"), QStringLiteral("Delta"));
    QCOMPARE(gridRows(f.area().DBGrid3), psql(gridColumns).split('\n'));
}

QTEST_MAIN(TestContractorImportServer)
#include "tst_contractorimportserver.moc"
