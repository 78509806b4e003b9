// A desk's way onto the registers' server: what it is told when the server, its address, its password or its rights
// are wrong, and that the lines it is told to run are the ones that give the rights. Read back with psql.
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "ffdb.h"
#include "pgserver.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace
{

const QString annaPassword = QStringLiteral("Zażółć-gęślą-7");

// The Polish sentence and the library's own words, which must stand apart after "Szczegóły:".
struct Told {
    QString sentence, details;
};

Told split(const QString& text)
{
    const qsizetype at = text.indexOf(QStringLiteral("\n\nSzczegóły: "));
    if (at < 0)
        return {text, {}};
    return {text.left(at), text.mid(at + 13)};
}

// The words of libpq and of an English server, none of which belongs in the sentence.
bool soundsEnglish(const QString& sentence)
{
    static const QRegularExpression words(
        QStringLiteral("\\b(connection|failed|password|FATAL|ERROR|server|permission|denied|does not|supplied)\\b"));
    return words.match(sentence).hasMatch();
}

// The server's statements among a text's lines (the lines an administrator is told to run).
QStringList statementsIn(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("GRANT ")) || line.startsWith(QLatin1String("ALTER DEFAULT")))
            lines << line;
    return lines;
}

// A password file of the test's own in place of ~/.pgpass, for the connections of one case.
struct PassFile {
    QTemporaryDir dir;
    explicit PassFile(const QString& line = {})
    {
        const QString path = dir.filePath(QStringLiteral("pgpass"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(line.toUtf8() + '\n') < 0)
            qFatal("cannot write %s", qPrintable(path));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(line.isEmpty() ? dir.filePath(QStringLiteral("brak")) : path));
    }
    ~PassFile() { qunsetenv("PGPASSFILE"); }
};

} // namespace

class TestServerLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusedConnectionIsToldInPolish_data();
    void refusedConnectionIsToldInPolish();
    void silentServerIsToldAfterItsTime();
    void passwordIsAskedAgainWhenRefused_data();
    void passwordIsAskedAgainWhenRefused();
    void missingRightsNameTheLinesThatGrantThem_data();
    void missingRightsNameTheLinesThatGrantThem();
    void firstStartWithoutOwnerRightsNamesTheOwner();
    void unreachableRegistersSayWhy();

private:
    QStringList params(const QString& user) const;
    QString connectError(const QStringList& params);

    PgServer m_server;
    QString m_database;
    int m_serial = 0;
    QStringList m_asked; // "refused" or "asked", a word per question
};

void TestServerLogin::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable("the PostgreSQL server of the test did not start: " + error));
    // Anna's login asks for her password, as a server of a firm does; every other login is trusted.
    QVERIFY2(m_server.authenticateFirst({QStringLiteral("host all anna 127.0.0.1/32 scram-sha-256")}, &error),
             qPrintable(error));
    error.clear();
    m_server.psql("postgres",
                  "create role anna login password '" + annaPassword +
                      "'; create role celina login; create role \"user\" login",
                  &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// A fresh database per case, its tables made by their owner (the server's "rendo") with one employee.
void TestServerLogin::init()
{
    m_database = QStringLiteral("firma%1").arg(++m_serial);
    QString error;
    QVERIFY2(m_server.createDatabase(m_database, &error), qPrintable(error));
    Connection owner(QStringLiteral("owner"), Connection::Schema::Registers);
    owner.setParams(m_server.params(m_database));
    owner.connect();
    owner.exec("INSERT INTO pracownicy (id, \"NAZWISKOIMIE\") VALUES (1, 'Nowak Anna')");
    owner.exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO anna");
    m_asked.clear();
}

void TestServerLogin::cleanup()
{
    Connection::setPasswordPrompt({});
}

QStringList TestServerLogin::params(const QString& user) const
{
    QStringList p = m_server.params(m_database);
    p.replaceInStrings(QRegularExpression(QStringLiteral("^User_Name=.*")), QStringLiteral("User_Name=") + user);
    return p;
}

QString TestServerLogin::connectError(const QStringList& params)
{
    Connection desk(QStringLiteral("desk"), Connection::Schema::Registers);
    desk.setParams(params);
    try {
        desk.connect();
    } catch (const DbError& e) {
        return e.text();
    }
    return {};
}

void TestServerLogin::refusedConnectionIsToldInPolish_data()
{
    QTest::addColumn<QString>("setting"); // a line of the setting file that differs
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("passFile"); // the line of ~/.pgpass, "-" for none
    QTest::addColumn<QString>("sentence"); // how the sentence begins
    QTest::addColumn<QString>("alsoSaid"); // what else it says
    QTest::newRow("no server on the port") << "Port=1"
                                           << "rendo"
                                           << "-"
                                           << "Nie można połączyć się z serwerem baz danych 127.0.0.1:1/"
                                           << "listen_addresses, zapora sieciowa";
    QTest::newRow("no such database") << "Database=nie_ma_takiej"
                                      << "rendo"
                                      << "-"
                                      << "Na serwerze baz danych 127.0.0.1:"
                                      << "nie ma bazy „nie_ma_takiej”";
    QTest::newRow("no such login") << ""
                                   << "nikt"
                                   << "-"
                                   << "Serwer baz danych 127.0.0.1:"
                                   << "nie wpuścił użytkownika „nikt”";
    QTest::newRow("no password anywhere, nobody to ask") << ""
                                                         << "anna"
                                                         << "-"
                                                         << "Serwer baz danych 127.0.0.1:"
                                                         << "prosi o hasło użytkownika „anna”, a nie ma go";
    QTest::newRow("a wrong password in ~/.pgpass")
        << ""
        << "anna"
        << "127.0.0.1:*:*:anna:stare-haslo"
        << "Serwer baz danych 127.0.0.1:"
        << "nie przyjął hasła użytkownika „anna” zapisanego w pliku ~/.pgpass";
    QTest::newRow("encryption asked of a server without it")
        << "SSLMode=require"
        << "rendo"
        << "-"
        << "Nie można nawiązać bezpiecznego połączenia (SSL) z serwerem"
        << "~/.postgresql/root.crt";
}

// Each refusal in a Polish sentence that says what to check; the library's text only after "Szczegóły:".
void TestServerLogin::refusedConnectionIsToldInPolish()
{
    QFETCH(QString, setting);
    QFETCH(QString, user);
    QFETCH(QString, passFile);
    QFETCH(QString, sentence);
    QFETCH(QString, alsoSaid);
    QStringList p = params(user);
    if (!setting.isEmpty()) {
        const QString name = setting.section('=', 0, 0);
        p.replaceInStrings(QRegularExpression("^" + name + "=.*"), QString());
        p.removeAll(QString());
        p << setting;
    }
    const PassFile pass(passFile == QLatin1String("-") ? QString() : passFile);
    const Told told = split(connectError(p));
    QVERIFY2(told.sentence.startsWith(sentence), qPrintable(told.sentence));
    QVERIFY2(told.sentence.contains(alsoSaid), qPrintable(told.sentence));
    QVERIFY2(!soundsEnglish(told.sentence), qPrintable(told.sentence));
    QVERIFY2(!told.details.isEmpty(), qPrintable(told.sentence));
    QVERIFY2(soundsEnglish(told.details) || told.details.contains("SSL"), qPrintable(told.details));
    if (user == QLatin1String("anna") && passFile == QLatin1String("-")) {
        // The line to write, for this very server, database and login.
        const QString line = QStringLiteral("127.0.0.1:%1:%2:anna:HASŁO").arg(m_server.port()).arg(m_database);
        QVERIFY2(told.sentence.contains("\n" + line + "\n") && told.sentence.contains("chmod 600 ~/.pgpass"),
                 qPrintable(told.sentence));
    }
}

// An address that takes the connection and never answers (a machine in the server's place, a half-open firewall):
// the desk stops waiting after its time and says what to check.
void TestServerLogin::silentServerIsToldAfterItsTime()
{
    QTcpServer silent; // never accepts: the system completes the connection, nothing reads or answers it
    QVERIFY2(silent.listen(QHostAddress::LocalHost), qPrintable(silent.errorString()));
    const QString port = QString::number(silent.serverPort());
    QStringList p = params("rendo");
    p.replaceInStrings(QRegularExpression(QStringLiteral("^Port=.*")), "Port=" + port);
    const PassFile none;
    const Told told = split(connectError(p));
    QVERIFY2(told.sentence.startsWith("Nie można połączyć się z serwerem baz danych 127.0.0.1:" + port + "/" +
                                      m_database + ": nie odpowiedział w ciągu 10 sekund."),
             qPrintable(told.sentence));
    QVERIFY2(told.sentence.contains("czy zapora sieciowa serwera przepuszcza połączenia na port " + port),
             qPrintable(told.sentence));
    QVERIFY2(!soundsEnglish(told.sentence), qPrintable(told.sentence));
    QVERIFY2(told.details.endsWith("failed: timeout expired"), qPrintable(told.details));
}

void TestServerLogin::passwordIsAskedAgainWhenRefused_data()
{
    QTest::addColumn<QStringList>("typed"); // each answer in turn; "" declines
    QTest::addColumn<QString>("asked");     // the questions, in turn
    QTest::addColumn<QString>("outcome");   // "" when it connects, else how the message begins
    QTest::newRow("right at once") << QStringList{annaPassword} << "asked"
                                   << "";
    QTest::newRow("a typing error, then right") << QStringList{"zazolc", annaPassword} << "asked refused"
                                                << "";
    QTest::newRow("declined") << QStringList{""} << "asked"
                              << "Nie połączono z serwerem baz danych";
    QTest::newRow("wrong three times") << QStringList{"a", "b", "c"} << "asked refused refused"
                                       << "Serwer baz danych 127.0.0.1:";
    QTest::newRow("wrong, then declined") << QStringList{"a", ""} << "asked refused"
                                          << "Serwer baz danych 127.0.0.1:";
}

// The window and the terminal ask for a password that ~/.pgpass does not give, and again when the server refuses
// the one typed; a refused password is said to be refused, never that the server could not be reached.
void TestServerLogin::passwordIsAskedAgainWhenRefused()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, asked);
    QFETCH(QString, outcome);
    const PassFile none;
    Connection::setPasswordPrompt([&](const QString& where, bool refused) -> std::optional<QString> {
        if (!where.startsWith(QLatin1String("127.0.0.1:")))
            return std::nullopt;
        m_asked << (refused ? "refused" : "asked");
        const QString answer = typed.value(m_asked.size() - 1);
        return answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
    });
    const Told told = split(connectError(params("anna")));
    QCOMPARE(m_asked.join(' '), asked);
    if (outcome.isEmpty()) {
        QVERIFY2(told.sentence.isEmpty(), qPrintable(told.sentence));
        return;
    }
    QVERIFY2(told.sentence.startsWith(outcome), qPrintable(told.sentence));
    QVERIFY2(!soundsEnglish(told.sentence), qPrintable(told.sentence));
    if (m_asked.contains("refused"))
        QVERIFY2(told.sentence.contains("nie przyjął hasła użytkownika „anna”. Sprawdź hasło"),
                 qPrintable(told.sentence));
}

void TestServerLogin::missingRightsNameTheLinesThatGrantThem_data()
{
    QTest::addColumn<QString>("login");
    QTest::newRow("a plain name") << "celina";
    QTest::newRow("a word of SQL's own") << "user";
}

// A login without rights to the tables is told which rights it lacks and the lines that grant them; run as written
// by the tables' owner, they let it work, also on a table the owner adds afterwards.
void TestServerLogin::missingRightsNameTheLinesThatGrantThem()
{
    QFETCH(QString, login);
    QTemporaryDir folder;
    QFile settings(folder.filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(params(login).join('\n').toUtf8());
    settings.close();
    QString lines;
    {
        Tfdb fdb(folder.path());
        try {
            fdb.setUpServer();
            QFAIL("a login without rights reached the registers");
        } catch (const DbError& e) {
            const Told told = split(e.text());
            QVERIFY2(told.sentence.startsWith("Użytkownik „" + login + "” nie ma praw do rejestrów programu w bazie „" +
                                              m_database + "”"),
                     qPrintable(told.sentence));
            QVERIFY2(told.sentence.contains("SELECT, INSERT, UPDATE, DELETE") && told.sentence.contains("(USAGE)"),
                     qPrintable(told.sentence));
            QVERIFY2(!soundsEnglish(told.sentence.section("\nGRANT", 0, 0)), qPrintable(told.sentence));
            QVERIFY2(told.details.startsWith("permission denied for table"), qPrintable(told.details));
            const QStringList statements = statementsIn(told.sentence);
            QCOMPARE(statements.size(), 5);
            QVERIFY2(statements.filter("ALTER DEFAULT PRIVILEGES FOR ROLE rendo ").size() == 2,
                     qPrintable(statements.join('\n')));
            lines = statements.join('\n');
        }
    }
    QString error;
    m_server.psql(m_database, lines, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_server.psql(m_database, "create table pozniej (_klucz bigserial primary key, nazwa text)", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    Tfdb fdb(folder.path());
    fdb.setUpConnection(fdb.adConnection1, "halvik.db");
    fdb.setUpConnection(fdb.aDConnection3, "deklaracje.db");
    fdb.setUpServer();
    fdb.openDatasets();
    fdb.seedIds();
    QCOMPARE(fdb.adprac.recordCount(), 1);
    fdb.adprac.insert();
    fdb.adprac.setFieldValue("id", fdb.takeId());
    fdb.adprac.setFieldValue("NAZWISKOIMIE", "Wiśniewski Łukasz");
    QCOMPARE(fdb.adprac.applyUpdates(), 0);
    QCOMPARE(m_server.psql(m_database, "select string_agg(\"NAZWISKOIMIE\", ', ' order by id) from pracownicy"),
             QStringLiteral("Nowak Anna, Wiśniewski Łukasz"));
    // The table added later: the default privileges reached it.
    fdb.adSerwer.exec("insert into pozniej (nazwa) values ('dodana później')");
    QCOMPARE(m_server.psql(m_database, "select nazwa from pozniej"), QStringLiteral("dodana później"));
}

// On an empty database, a login that is not its owner cannot make the tables: it is told who can.
void TestServerLogin::firstStartWithoutOwnerRightsNamesTheOwner()
{
    const QString empty = m_database + QStringLiteral("_pusta");
    QString error;
    QVERIFY2(m_server.createDatabase(empty, &error), qPrintable(error));
    QStringList p = params("celina");
    p.replaceInStrings(QRegularExpression(QStringLiteral("^Database=.*")), QStringLiteral("Database=") + empty);
    const Told told = split(connectError(p));
    QVERIFY2(told.sentence.startsWith("Użytkownik „celina” nie może tworzyć ani zmieniać tabel programu w bazie „" +
                                      empty + "”"),
             qPrintable(told.sentence));
    QVERIFY2(told.sentence.contains("robi to tylko ich właściciel, „rendo”") &&
                 told.sentence.contains("„Rendo2 --przenies-na-serwer”) jako „rendo”"),
             qPrintable(told.sentence));
    QCOMPARE(statementsIn(told.sentence).size(), 5);
    QVERIFY2(told.details.startsWith("permission denied for schema public"), qPrintable(told.details));
    QCOMPARE(m_server.psql(empty, "select count(*) from pg_tables where schemaname = 'public'"), QStringLiteral("0"));
}

// A desk whose server cannot be reached answers whatever asks its registers with why they are not there, never
// with a dataset's name; the files are not read in their place.
void TestServerLogin::unreachableRegistersSayWhy()
{
    QTemporaryDir folder;
    QFile settings(folder.filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("DriverID=PG\nServer=127.0.0.1\nPort=1\nDatabase=firma\nUser_Name=rendo\n");
    settings.close();
    Tfdb fdb(folder.path());
    fdb.setUpConnection(fdb.adConnection1, "halvik.db");
    fdb.setUpConnection(fdb.adConnection2, "rendo.db");
    fdb.setUpConnection(fdb.aDConnection4, "auta.db");
    QVERIFY_THROWS_EXCEPTION(DbError, fdb.setUpServer());
    for (Dataset* d : {&fdb.adprac, &fdb.adid, &fdb.adauta, &fdb.adkontr}) {
        try {
            if (d == &fdb.adid)
                fdb.takeId();
            else
                d->open();
            QFAIL(qPrintable(d->name() + " did not refuse"));
        } catch (const DbError& e) {
            QVERIFY2(
                e.text().startsWith("Rejestry (pracownicy, akta osobowe, kontrahenci, pojazdy) nie są dostępne: są "
                                    "na serwerze baz danych, z którym program nie nawiązał połączenia."),
                qPrintable(e.text()));
            QVERIFY2(e.text().contains("\n\nPrzyczyna: Nie można połączyć się z serwerem baz danych 127.0.0.1:1/firma"),
                     qPrintable(e.text()));
            QVERIFY2(!e.text().contains(d->name()), qPrintable(e.text()));
        }
        QVERIFY(!d->isActive());
    }
    // The document database holds the catalogue and is opened; the files of registers alone are not made.
    QVERIFY(fdb.adConnection1.isConnected());
    QVERIFY(!QFile::exists(folder.filePath("rendo.db")));
    QVERIFY(!QFile::exists(folder.filePath("auta.db")));
}

QTEST_MAIN(TestServerLogin)
#include "tst_serverlogin.moc"
