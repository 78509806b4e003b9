// The registers on a PostgreSQL server shared by several desks, read back with psql.
#include "backend.h"
#include "boundedcall.h"
#include "commitproxy.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "ffdb.h"
#include "history.h"
#include "pgserver.h"
#include "registercopy.h"
#include "schema.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// One desk: its own connection to the server's registers.
struct Desk {
    Connection connection;
    explicit Desk(const QStringList& params, const QString& name = QStringLiteral("desk"))
        : connection(name, Connection::Schema::Registers)
    {
        connection.setParams(params);
        connection.connect();
    }
};

// The rows as "id|name", in the order of their identifiers.
QString employees(Dataset& d)
{
    QStringList rows;
    for (int r = 0; r < d.recordCount(); ++r)
        rows << d.value(r, d.columnIndex("id")).toString() + '|' + d.value(r, d.columnIndex("NAZWISKOIMIE")).toString();
    rows.sort();
    return rows.join('\n');
}

// Every row as its key and each cell's value, in the order of the keys: what a desk shows, cell by cell.
QStringList cellsByKey(Dataset& d)
{
    QMap<qint64, QString> rows;
    for (int r = 0; r < d.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < d.columnCount(); ++c) {
            const QVariant v = d.value(r, c);
            cells << (v.isNull() ? QStringLiteral("∅") : v.toString());
        }
        rows.insert(d.rowKey(r), cells.join(QLatin1Char('|')));
    }
    QStringList shown;
    for (auto i = rows.cbegin(); i != rows.cend(); ++i)
        shown << QString::number(i.key()) + QLatin1Char(':') + i.value();
    return shown;
}

int rowOfId(Dataset& d, int id)
{
    for (int r = 0; r < d.recordCount(); ++r)
        if (d.value(r, d.columnIndex("id")).toInt() == id)
            return r;
    return -1;
}

int rowOf(Dataset& d, const QString& name)
{
    for (int r = 0; r < d.recordCount(); ++r)
        if (d.value(r, d.columnIndex("NAZWISKOIMIE")).toString() == name)
            return r;
    return -1;
}

} // namespace

class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void registerWorkReachesTheServer();
    void changedElsewhereIsRefusedAndShown_data();
    void changedElsewhereIsRefusedAndShown();
    void otherDesksSeeTheChange();
    void partialRefreshEqualsAFullRead_data();
    void partialRefreshEqualsAFullRead();
    void heldRowStaysAsShown_data();
    void heldRowStaysAsShown();
    void desksAddingAtOnceGetDistinctIds();
    void dataModuleUsesTheServerFromItsSettingFile();
    void unreachableServerIsToldAndNothingFallsBack();
    void settingFileAsAPersonWritesIt_data();
    void settingFileAsAPersonWritesIt();
    void settingFileProblemIsSaid_data();
    void settingFileProblemIsSaid();
    void settingFileThatIsNoFileIsRefusedAtOnce();
    void filesMoveToAnEmptyServerOnly();
    void registersComeBackFromFiles();
    void changesWaitForALostServer();
    void failedRefreshKeepsTheRows();
    void lostAnswerToCommitIsAskedAbout_data();
    void lostAnswerToCommitIsAskedAbout();
    void failedTransactionIsNeverReportedCommitted_data();
    void failedTransactionIsNeverReportedCommitted();
    void valuesArriveAsTheServerWritesThem_data();
    void valuesArriveAsTheServerWritesThem();

private:
    PgServer m_server;
    QString m_database;
    int m_serial = 0;
};

void TestServer::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable("the PostgreSQL server of the tests did not start: " + error));
}

// A fresh database per test, with three employees in it.
void TestServer::init()
{
    m_database = QStringLiteral("rejestry%1").arg(++m_serial);
    QString error;
    QVERIFY2(m_server.createDatabase(m_database, &error), qPrintable(error));
    Desk seed(m_server.params(m_database), "seed");
    seed.connection.exec("INSERT INTO pracownicy (id, \"NAZWISKOIMIE\", forma, \"DATAZAT\") VALUES "
                         "(1, 'Nowak Anna', 'Księgowa', '2019-02-01'), (2, 'Wiśniewski Łukasz', 'Kierowca', NULL), "
                         "(3, 'Zając Żaneta', 'Kadrowa', '2021-09-30')");
}

// Add, abandon, edit and delete the middle row: the server holds what the dataset shows.
void TestServer::registerWorkReachesTheServer()
{
    Desk desk(m_server.params(m_database));
    Dataset adprac(desk.connection, "adprac", "select * from pracownicy", true);
    adprac.open();
    QCOMPARE(adprac.recordCount(), 3);
    QCOMPARE(adprac.fieldValue("DATAZAT").toDate(), QDate(2019, 2, 1));

    adprac.insert();
    adprac.setFieldValue("id", 4);
    adprac.setFieldValue("NAZWISKOIMIE", "Kowalczyk Jan");
    adprac.setFieldValue("DATAZAT", QDate(2026, 12, 1));
    adprac.post();
    adprac.insert();
    adprac.cancel();
    adprac.setCurrentRow(rowOf(adprac, "Wiśniewski Łukasz"));
    adprac.edit();
    adprac.setFieldValue("NAZWISKOIMIE", "Wiśniewski Łukasz Piotr");
    adprac.post();
    adprac.setCurrentRow(rowOf(adprac, "Zając Żaneta"));
    adprac.remove();
    QCOMPARE(adprac.applyUpdates(), 0);

    const QString server = m_server.psql(m_database, "select id, \"NAZWISKOIMIE\" from pracownicy order by id");
    QCOMPARE(server, QStringLiteral("1|Nowak Anna\n2|Wiśniewski Łukasz Piotr\n4|Kowalczyk Jan"));
    QCOMPARE(employees(adprac), server);
    QCOMPARE(m_server.psql(m_database, "select \"DATAZAT\" from pracownicy where id = 4"),
             QStringLiteral("2026-12-01"));

    // Read again, by another desk: the same rows, and a further edit of the new row works (its version is known).
    Desk other(m_server.params(m_database), "other");
    Dataset again(other.connection, "adprac", "select * from pracownicy", true);
    again.open();
    QCOMPARE(employees(again), server);
    adprac.setCurrentRow(rowOf(adprac, "Kowalczyk Jan"));
    adprac.edit();
    adprac.setFieldValue("forma", "Kierowca");
    QCOMPARE(adprac.applyUpdates(), 0);
    QCOMPARE(m_server.psql(m_database, "select forma from pracownicy where id = 4"), QStringLiteral("Kierowca"));
}

void TestServer::changedElsewhereIsRefusedAndShown_data()
{
    QTest::addColumn<QString>("first");  // what desk A does to Wiśniewski and stores
    QTest::addColumn<QString>("second"); // what desk B, which read him before, does then
    QTest::newRow("both edit") << "edit"
                               << "edit";
    QTest::newRow("edit after a delete") << "delete"
                                         << "edit";
    QTest::newRow("delete after an edit") << "edit"
                                          << "delete";
    QTest::newRow("both delete") << "delete"
                                 << "delete";
}

// Never a silent overwrite: the second desk is told and sees what the server holds.
void TestServer::changedElsewhereIsRefusedAndShown()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    Desk a(m_server.params(m_database), "a"), b(m_server.params(m_database), "b");
    Dataset onA(a.connection, "adprac", "select * from pracownicy", true);
    Dataset onB(b.connection, "adprac", "select * from pracownicy", true);
    onA.open();
    onB.open();

    onA.setCurrentRow(1);
    if (first == "edit") {
        onA.edit();
        onA.setFieldValue("NAZWISKOIMIE", "Wiśniewski Łukasz (A)");
    } else {
        onA.remove();
    }
    QCOMPARE(onA.applyUpdates(), 0);

    onB.setCurrentRow(1);
    if (second == "edit") {
        onB.edit();
        onB.setFieldValue("NAZWISKOIMIE", "Wiśniewski Łukasz (B)");
    } else {
        onB.remove();
    }
    onB.setCurrentRow(0);
    onB.edit();
    onB.setFieldValue("forma", "Główna księgowa"); // another row of the same apply goes through
    QCOMPARE(onB.applyUpdates(), 1);
    QVERIFY2(onB.pendingErrors().value(0).startsWith("Inny użytkownik zmienił lub usunął ten rekord"),
             qPrintable(onB.pendingErrors().value(0)));
    QCOMPARE(onB.pendingCount(), 0); // nothing waits to overwrite the other desk's work

    const QString server = m_server.psql(m_database, "select id, \"NAZWISKOIMIE\" from pracownicy order by id");
    QCOMPARE(employees(onB), server);
    QVERIFY(!server.contains("(B)"));
    QCOMPARE(m_server.psql(m_database, "select forma from pracownicy where id = 1"), QStringLiteral("Główna księgowa"));
}

// A change stored on one desk reaches the other's dataset without a restart, keeping its current row.
void TestServer::otherDesksSeeTheChange()
{
    Desk a(m_server.params(m_database), "a"), b(m_server.params(m_database), "b");
    Dataset onA(a.connection, "adprac", "select * from pracownicy", true);
    Dataset onB(b.connection, "adprac", "select * from pracownicy", true);
    QObject::connect(&b.connection, &Connection::tableChanged, &onB, [&onB](const QString& table) {
        if (table == onB.tableName())
            onB.refresh();
    });
    onA.open();
    onB.open();
    onB.setCurrentRow(2); // Zając
    QSignalSpy refreshed(&onB, &Dataset::reset);

    onA.insert();
    onA.setFieldValue("id", 5);
    onA.setFieldValue("NAZWISKOIMIE", "Adamczyk Ewa");
    QCOMPARE(onA.applyUpdates(), 0);
    QVERIFY(refreshed.wait(5000));
    QCOMPARE(onB.recordCount(), 4);
    QCOMPARE(onB.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Zając Żaneta"));

    // While B edits, A's change waits; B's edit is kept and stored, then B sees both.
    onB.setCurrentRow(0);
    onB.edit();
    onB.setFieldValue("forma", "Księgowa na pół etatu");
    onA.setCurrentRow(2);
    onA.remove();
    QCOMPARE(onA.applyUpdates(), 0);
    QTest::qWait(300); // lets the notification arrive while B is editing; nothing is asserted on time
    QCOMPARE(onB.state(), Dataset::State::Edit);
    QCOMPARE(onB.fieldValue("forma").toString(), QStringLiteral("Księgowa na pół etatu"));
    QCOMPARE(onB.applyUpdates(), 0);
    QCOMPARE(onB.recordCount(), 3);
    QCOMPARE(employees(onB), m_server.psql(m_database, "select id, \"NAZWISKOIMIE\" from pracownicy order by id"));
}

void TestServer::partialRefreshEqualsAFullRead_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change : {"insert", "update", "delete", "key given again after a delete", "burst of 1000 changes",
                               "one statement of 500 rows", "one statement of 3500 rows", "reconnect"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Desk B reads only what desk A changed, as the announcements name it (or, after a statement of more rows than an
// announcement names and after B's connection was lost, what the history says changed since B's last read): B's
// rows are then cell by cell what a complete read on B finds, and B never read the table whole.
void TestServer::partialRefreshEqualsAFullRead()
{
    QFETCH(QString, change);
    m_server.psql(m_database, "insert into pracownicy (id, \"NAZWISKOIMIE\", forma, \"DATAZAT\", \"URLOP\") select g, "
                              "'Pracownik ' || g, 'Magazynier', date '2020-01-01' + g % 900, 26 from "
                              "generate_series(10, 20009) g");
    Desk a(m_server.params(m_database), "a"), b(m_server.params(m_database), "b");
    Dataset onA(a.connection, "adprac", "select * from pracownicy", true);
    Dataset onB(b.connection, "adprac", "select * from pracownicy", true);
    QObject::connect(&b.connection, &Connection::rowsChanged, &onB, [&onB](const TableChange& c) {
        if (c.table.isEmpty() || c.table == onB.tableName())
            onB.refreshChanges(c);
    });
    onA.open();
    onB.open();
    onB.setCurrentRow(rowOfId(onB, 2));
    QSignalSpy readWhole(&onB, &Dataset::reset);
    const auto edit = [&](int id, const QString& forma) {
        onA.setCurrentRow(rowOfId(onA, id));
        onA.edit();
        onA.setFieldValue("forma", forma);
        onA.post();
    };
    const auto add = [&](int id) {
        onA.insert();
        onA.setFieldValue("id", id);
        onA.setFieldValue("NAZWISKOIMIE", QStringLiteral("Nowy Żegota %1").arg(id));
        onA.setFieldValue("DATAZAT", QDate(2024, 5, 6));
        onA.post();
    };
    const auto drop = [&](int id) {
        onA.setCurrentRow(rowOfId(onA, id));
        onA.remove();
    };
    if (change == "insert") {
        add(30001);
    } else if (change == "update") {
        edit(3, "Kadrowa główna");
    } else if (change == "delete") {
        drop(2);
    } else if (change == "key given again after a delete") {
        drop(3);
        QCOMPARE(onA.applyUpdates(), 0);
        const QList<History::Change> deleted = History::bin(a.connection);
        QCOMPARE(deleted.size(), 1);
        History::restore(a.connection, deleted.first().id);
        onA.refresh();
        QCOMPARE(rowOfId(onA, 3) >= 0, true);
        edit(3, "Kadrowa przywrócona"); // and changed again under the same key
    } else if (change == "burst of 1000 changes") {
        for (int i = 0; i < 400; ++i)
            add(40000 + i);
        for (int i = 0; i < 400; ++i)
            edit(100 + i, QStringLiteral("Zmiana %1").arg(i));
        for (int i = 0; i < 200; ++i)
            drop(1000 + i);
    } else if (change == "one statement of 500 rows") {
        m_server.psql(m_database, "update pracownicy set forma = 'Zmiana ' || id where id % 40 = 0");
    } else if (change == "one statement of 3500 rows") {
        m_server.psql(m_database, "update pracownicy set \"URLOPUZAOST\" = id % 26 where id <= 3500");
    } else if (change == "reconnect") {
        // Every connection of both desks goes; A's next statement connects again, B hears nothing of what A does.
        m_server.psql(m_database, "select pg_terminate_backend(pid) from pg_stat_activity where datname = "
                                  "current_database() and pid <> pg_backend_pid()");
        add(30002);
        edit(5000, "Po przerwie");
        drop(6000);
    }
    QCOMPARE(onA.applyUpdates(), 0);
    if (change == "reconnect") {
        QTest::qWait(200); // whatever would be heard on the lost connection; nothing is asserted on time
        b.connection.backend().select("select 1"); // B's next statement, which connects again
    }
    Dataset full(b.connection, "full", "select * from pracownicy", true);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            full.close();
            full.open();
            return cellsByKey(onB) == cellsByKey(full);
        }(),
        20000);
    QCOMPARE(cellsByKey(onB), cellsByKey(full));
    QCOMPARE(onB.recordCount(), full.recordCount());
    QCOMPARE(readWhole.count(), 0);
    // The row B stood on is still the current one, unless it is gone.
    if (change != "delete")
        QCOMPARE(onB.fieldValue("id").toInt(), 2);
    // And B writes against the versions it read: a change of a row A changed is stored, not refused.
    onB.setCurrentRow(rowOfId(onB, change == "update" || change.startsWith("key") ? 3 : 1));
    onB.edit();
    onB.setFieldValue("forma", "Zmienione na B");
    QCOMPARE(onB.applyUpdates(), 0);
}

void TestServer::heldRowStaysAsShown_data()
{
    QTest::addColumn<QString>("onA");
    QTest::addColumn<QString>("onB");
    QTest::addColumn<QString>("reason"); // the start of what B is told; empty: B's change is done
    const QString changed = "Inny użytkownik zmienił lub usunął ten rekord, zanim zapisano zmiany. Okno pokazuje";
    const QString deleted = "Rekord usunięto na innym stanowisku, zanim zapisano zmiany: wybierz „Anuluj”";
    const QString restored = "Inny użytkownik zmienił lub usunął ten rekord, zanim zapisano zmiany. Rekord pokazuje";
    const QString edit = "edit", remove = "delete";
    QTest::newRow("edit after an edit") << edit << edit << changed;
    QTest::newRow("edit after a delete") << remove << edit << deleted;
    QTest::newRow("delete after an edit") << edit << remove << restored;
    QTest::newRow("both delete") << remove << remove << QString();
}

// A dialog on B holds the middle row while A changes or deletes it: B's rows stay as they were read, the held row
// in its place, until B releases them. B's change is refused for as long as B keeps it, with what B typed kept
// and the reason told; a delete of a row already gone is done.
void TestServer::heldRowStaysAsShown()
{
    QFETCH(QString, onA);
    QFETCH(QString, onB);
    QFETCH(QString, reason);
    Desk a(m_server.params(m_database), "a"), b(m_server.params(m_database), "b");
    Dataset adprac(a.connection, "adprac", "select * from pracownicy", true);
    Dataset held(b.connection, "adprac", "select * from pracownicy", true);
    QObject::connect(&b.connection, &Connection::tableChanged, &held, [&held](const QString& table) {
        if (table == held.tableName())
            held.refresh();
    });
    adprac.open();
    held.open();
    held.setCurrentRow(1);
    held.hold();
    QSignalSpy heard(&b.connection, &Connection::tableChanged);

    adprac.setCurrentRow(1);
    if (onA == "edit") {
        adprac.edit();
        adprac.setFieldValue("forma", "Kierownik (A)");
    } else {
        adprac.remove();
    }
    QCOMPARE(adprac.applyUpdates(), 0);
    QVERIFY(heard.wait(5000));
    QCOMPARE(held.recordCount(), 3);
    QCOMPARE(held.currentRow(), 1);
    QCOMPARE(held.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Wiśniewski Łukasz"));
    QCOMPARE(held.fieldValue("forma").toString(), QStringLiteral("Kierowca"));

    if (onB == "edit") {
        held.edit();
        held.setFieldValue("forma", "Kierowca (B)");
    } else {
        held.remove();
    }
    const QString server = m_server.psql(m_database, "select id, \"NAZWISKOIMIE\", forma from pracownicy order by id");
    for (int attempt = 0; attempt < 2; ++attempt) { // the same again: the version written against stays the one read
        QCOMPARE(held.applyUpdates(), reason.isEmpty() ? 0 : 1);
        QVERIFY2(held.pendingErrors().value(0).startsWith(reason), qPrintable(held.pendingErrors().value(0)));
        QCOMPARE(m_server.psql(m_database, "select id, \"NAZWISKOIMIE\", forma from pracownicy order by id"), server);
        if (onB == "delete")
            break;
        QCOMPARE(held.pendingCount(), 1);
        QCOMPARE(held.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Wiśniewski Łukasz"));
        QCOMPARE(held.fieldValue("forma").toString(), QStringLiteral("Kierowca (B)"));
    }

    held.cancelUpdates();
    held.release();
    QCOMPARE(employees(held), m_server.psql(m_database, "select id, \"NAZWISKOIMIE\" from pracownicy order by id"));
    QCOMPARE(held.pendingCount(), 0);
}

// Two processes add vehicles at the same moment, 200 each: every identifier is taken once.
void TestServer::desksAddingAtOnceGetDistinctIds()
{
    const QStringList params = m_server.params(m_database);
    std::vector<pid_t> children;
    for (int desk = 0; desk < 2; ++desk) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int code = 0;
            try {
                QTemporaryDir folder;
                QFile settings(folder.filePath(Tfdb::serverSettingsFile()));
                settings.open(QIODevice::WriteOnly);
                settings.write(params.join('\n').toUtf8());
                settings.close();
                Tfdb fdb(folder.path());
                fdb.setUpServer();
                fdb.adauta.open();
                for (int i = 0; i < 200; ++i) {
                    const qint64 id = fdb.takeId();
                    fdb.adauta.insert();
                    fdb.adauta.setFieldValue("id", id);
                    fdb.adauta.setFieldValue("NRREJ", QStringLiteral("WX %1%2").arg(desk).arg(i));
                    if (fdb.adauta.applyUpdates() != 0)
                        code = 2;
                    fdb.advanceId();
                }
            } catch (...) {
                code = 3;
            }
            _exit(code);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    QCOMPARE(m_server.psql(m_database, "select count(*), count(distinct id) from auta"), QStringLiteral("400|400"));
}

// The installation's setting file sends the registers to the server; the catalogue stays in its file.
void TestServer::dataModuleUsesTheServerFromItsSettingFile()
{
    QTemporaryDir folder;
    QFile settings(folder.filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("# rejestry na serwerze\n" + m_server.params(m_database).join('\n').toUtf8() + '\n');
    settings.close();
    Tfdb fdb(folder.path());
    fdb.setUpConnection(fdb.adConnection1, "halvik.db");
    fdb.setUpConnection(fdb.adConnection2, "rendo.db");
    fdb.setUpConnection(fdb.aDConnection3, "deklaracje.db");
    fdb.setUpConnection(fdb.aDConnection4, "auta.db");
    fdb.setUpServer();
    QVERIFY(fdb.usesServer());
    fdb.openDatasets();
    fdb.seedIds();
    QCOMPARE(fdb.adprac.recordCount(), 3);
    QCOMPARE(&fdb.addok.connection(), &fdb.adConnection1);
    const qint64 first = fdb.takeId(), second = fdb.takeId();
    QCOMPARE(second, first + 1);
    QCOMPARE(m_server.psql(m_database, "select id from id"), QString::number(second + 1));
}

void TestServer::unreachableServerIsToldAndNothingFallsBack()
{
    QTemporaryDir folder;
    QFile settings(folder.filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("DriverID=PG\nServer=127.0.0.1\nPort=1\nDatabase=rendo\nUser_Name=rendo\n");
    settings.close();
    Tfdb fdb(folder.path());
    try {
        fdb.setUpServer();
        QFAIL("no server answered, yet nothing was said");
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith("Nie można połączyć się z serwerem baz danych 127.0.0.1:1/rendo"),
                 qPrintable(e.text()));
        QVERIFY(e.text().contains("Sprawdź, czy serwer jest uruchomiony"));
    }
    QVERIFY(!fdb.usesServer());
    QCOMPARE(&fdb.adprac.connection(), &fdb.adConnection1); // the files are not used in its place either
    QVERIFY(!fdb.adprac.isActive());
}

void TestServer::settingFileAsAPersonWritesIt_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("spaces around =, CRLF, a section, comments") << "spaces";
    QTest::newRow("UTF-16 with its mark") << "utf16";
    QTest::newRow("UTF-16 without a mark") << "utf16-bare";
    QTest::newRow("UTF-16 big-endian with its mark") << "utf16be";
    QTest::newRow("UTF-8 with its mark, values in quotes") << "utf8bom";
}

// The setting file as text editors write it: the registers come from the server.
void TestServer::settingFileAsAPersonWritesIt()
{
    QFETCH(QString, form);
    QString text;
    for (const QString& line : m_server.params(m_database)) {
        const QString name = line.section('=', 0, 0), value = line.section('=', 1);
        if (form == "spaces")
            text += "  " + name + " = " + value + " \r\n";
        else if (form == "utf8bom")
            text += name + "=\"" + value + "\"\n";
        else
            text += line + "\r\n";
    }
    if (form == "spaces")
        text = "[Rendo2]\r\n; serwer biura\r\n" + text + "# koniec\r\n";
    QByteArray bytes;
    if (form == "utf16" || form == "utf16-bare") {
        bytes = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        if (form == "utf16")
            bytes.prepend("\xFF\xFE");
    } else if (form == "utf16be") {
        bytes = "\xFE\xFF";
        for (const QChar c : text)
            bytes += static_cast<char>(c.unicode() >> 8) + QByteArray(1, static_cast<char>(c.unicode() & 0xff));
    } else {
        bytes = (form == "utf8bom" ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    }
    QTemporaryDir folder;
    QFile settings(folder.filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(bytes);
    settings.close();
    Tfdb fdb(folder.path());
    fdb.setUpServer();
    QVERIFY(fdb.usesServer());
    fdb.adprac.open();
    QCOMPARE(employees(fdb.adprac),
             m_server.psql(m_database, "select id, \"NAZWISKOIMIE\" from pracownicy order by id"));
}

void TestServer::settingFileProblemIsSaid_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said");
    QTest::newRow("a Server line of 2 MB") << "DriverID=PG\nServer=" + QByteArray(2 << 20, 'a') + '\n'
                                           << "jest większy niż 64 KiB, a zwykle ma kilkaset bajtów";
    QTest::newRow("a line without =") << QByteArray("DriverID=PG\nServer 127.0.0.1\n")
                                      << "wiersz 2 („Server 127.0.0.1”) nie ma postaci Nazwa=wartość.";
    QTest::newRow("a NUL in a value") << QByteArray("DriverID=PG\r\nServer=127.0.0.1") + '\0' + "x\r\n"
                                      << "wiersz 2 („Server=127.0.0.1\\u0000x”) zawiera znak";
    QTest::newRow("another driver") << QByteArray("DriverID = MSSQL\n")
                                    << "wskazuje sterownik „MSSQL”, a program łączy się z serwerem PostgreSQL";
    QTest::newRow("no driver") << QByteArray("Server=127.0.0.1\n") << "brak wiersza „DriverID=PG”";
    // Written out, half a pair would become "?": another server's name, silently.
    const QString halfAPair = QStringLiteral("DriverID=PG\r\nServer=serwer") + QChar(0xD800) + QStringLiteral("x\r\n");
    QTest::newRow("UTF-16, half of a pair in a value")
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(halfAPair.utf16()), halfAPair.size() * 2)
        << "wiersz 2 („Server=serwer\\ud800x”) zawiera znak, którego nie ma w żadnym ustawieniu (\\ud800).";
    const QString secondHalf = QStringLiteral("DriverID=PG\nUser_Name=") + QChar(0xDC00) + QStringLiteral("anna\n");
    QTest::newRow("UTF-16 without a mark, the second half alone")
        << QByteArray(reinterpret_cast<const char*>(secondHalf.utf16()), secondHalf.size() * 2)
        << "wiersz 2 („User_Name=\\udc00anna”) zawiera znak";
    QTest::newRow("a database name of 60,000 letters")
        << "DriverID=PG\nServer=127.0.0.1\nPort=1\nUser_Name=rendo\nDatabase=" + QByteArray(60000, 'b') + '\n'
        << "Nie można połączyć się z serwerem baz danych 127.0.0.1:1/" + QString(59, 'b') + "…";
}

// What is wrong with a setting file is said, in a message of a few lines, and nothing is connected.
void TestServer::settingFileProblemIsSaid()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    QTemporaryDir folder;
    QFile settings(folder.filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(bytes);
    settings.close();
    Tfdb fdb(folder.path());
    try {
        fdb.setUpServer();
        QFAIL("the setting file was taken");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(said), qPrintable(e.text()));
        QVERIFY2(e.text().size() < 700, qPrintable(QString::number(e.text().size())));
    }
    QVERIFY(!fdb.usesServer());
}

// A FIFO where the setting file belongs is refused at once, named, rather than waited on for ever.
void TestServer::settingFileThatIsNoFileIsRefusedAtOnce()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(Tfdb::serverSettingsFile());
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    Tfdb fdb(folder.path());
    QString said;
    QVERIFY2(endsWithin(60,
                        [&] {
                            try {
                                fdb.setUpServer();
                            } catch (const DbError& e) {
                                said = e.text();
                            }
                        },
                        {path}),
             "the setting file blocked the start");
    QCOMPARE(said,
             "Nie można odczytać pliku ustawień „" + path + "”: plik nie jest zwykłym plikiem. Popraw go lub usuń.");
    QVERIFY(!fdb.usesServer());
}

namespace
{
// An installation's three register files with rows in each.
std::vector<RegisterCopy::File> registerFiles(const QTemporaryDir& folder)
{
    const std::vector<RegisterCopy::File> files{{folder.filePath("halvik.db"), Connection::Schema::Documents},
                                                {folder.filePath("rendo.db"), Connection::Schema::Ids},
                                                {folder.filePath("auta.db"), Connection::Schema::Fleet}};
    const char* const rows[] = {
        "INSERT INTO dokumenty VALUES ('Umowa.rtf', 'Umowy\\'); "
        "INSERT INTO pracownicy (id, NAZWISKOIMIE, URLOP) VALUES (7, 'Kowalska Żaneta', 26), (8, 'Łuczak Piotr', 20); "
        "INSERT INTO urlopy VALUES (7, '2026-07-01', '2026-07-14'); "
        "INSERT INTO kontrahenci (NAZWA, NUP, NRRACH) VALUES ('Biuro „Bilans”', '649-565-45-43', "
        "'21 1240 1037 9152 5168 2685 6560')",
        "INSERT INTO id VALUES (2000)",
        "INSERT INTO auta (id, NRREJ, MARKA) VALUES (1001, 'WE 4K217', 'Volkswagen'); "
        "INSERT INTO oc VALUES ('2027-01-31', 'PZU', 'OC/1', 1234.56)"};
    for (size_t i = 0; i < files.size(); ++i) {
        Connection c("plik", files[i].schema);
        c.setParams({"DriverID=sqlite", "Database=" + files[i].path});
        c.connect();
        c.exec(QString::fromUtf8(rows[i]));
    }
    return files;
}
} // namespace

// Moving an installation's registers onto a server: every row, all or nothing, never into a server that holds
// registers already.
void TestServer::filesMoveToAnEmptyServerOnly()
{
    QTemporaryDir folder;
    const std::vector<RegisterCopy::File> files = registerFiles(folder);
    QString error;
    QVERIFY2(m_server.createDatabase(m_database + "pusta", &error), qPrintable(error));
    Desk empty(m_server.params(m_database + "pusta"), "empty");
    RegisterCopy::moveToServer(files, empty.connection);
    const QString moved =
        m_server.psql(m_database + "pusta", "select string_agg(id || ' ' || \"NAZWISKOIMIE\" || ' ' || \"URLOP\", ', ' "
                                            "order by id) from pracownicy");
    QCOMPARE(moved, QStringLiteral("7 Kowalska Żaneta 26, 8 Łuczak Piotr 20"));
    QCOMPARE(m_server.psql(m_database + "pusta", "select \"NRRACH\" from kontrahenci"),
             QStringLiteral("21 1240 1037 9152 5168 2685 6560"));
    QCOMPARE(m_server.psql(m_database + "pusta", "select \"WART\", \"WAZNADO\" from oc"),
             QStringLiteral("1234.56|2027-01-31"));
    QCOMPARE(m_server.psql(m_database + "pusta", "select id from id"), QStringLiteral("2000"));
    QCOMPARE(m_server.psql(m_database + "pusta",
                           "select count(*) from information_schema.tables where table_name = 'dokumenty'"),
             QStringLiteral("0")); // the catalogue stays in its file

    // The database of init() holds employees: nothing is merged into it, nothing of it changes.
    Desk holding(m_server.params(m_database), "holding");
    const QString before = m_server.psql(m_database, "select * from pracownicy order by _klucz");
    try {
        RegisterCopy::moveToServer(files, holding.connection);
        QFAIL("registers were merged into a server that holds some");
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith("Baza danych na serwerze zawiera już rejestry."), qPrintable(e.text()));
    }
    QCOMPARE(m_server.psql(m_database, "select * from pracownicy order by _klucz"), before);
    QCOMPARE(m_server.psql(m_database, "select count(*) from auta"), QStringLiteral("0"));
}

// A restore onto the server replaces every register in one transaction, or none when a row is refused.
void TestServer::registersComeBackFromFiles()
{
    QTemporaryDir folder;
    std::vector<RegisterCopy::File> files = registerFiles(folder);
    Desk desk(m_server.params(m_database));
    RegisterCopy::replaceOnServer(files, desk.connection);
    QCOMPARE(m_server.psql(m_database, "select string_agg(\"NAZWISKOIMIE\", ', ' order by id) from pracownicy"),
             QStringLiteral("Kowalska Żaneta, Łuczak Piotr"));
    QCOMPARE(m_server.psql(m_database, "select count(*) from urlopy"), QStringLiteral("1"));

    // A file whose vehicle cannot go to the server (its year is not a number) leaves the server as it was.
    {
        Connection c("plik", Connection::Schema::Fleet);
        c.setParams({"DriverID=sqlite", "Database=" + files[2].path});
        c.connect();
        c.exec("INSERT INTO auta (id, ROKPR) VALUES (1002, 'dwa tysiące')");
        Connection d("plik2", Connection::Schema::Documents);
        d.setParams({"DriverID=sqlite", "Database=" + files[0].path});
        d.connect();
        d.exec("DELETE FROM pracownicy");
    }
    const QString before = m_server.psql(m_database, "select * from pracownicy order by _klucz");
    try {
        RegisterCopy::replaceOnServer(files, desk.connection);
        QFAIL("a refused row was let through");
    } catch (const DbError&) {
    }
    QCOMPARE(m_server.psql(m_database, "select * from pracownicy order by _klucz"), before);
    QCOMPARE(m_server.psql(m_database, "select count(*) from auta"), QStringLiteral("1"));
}

// The server goes away in the middle of the work: the changes stay pending, said so, and are stored when the
// user tries again with the server back.
void TestServer::changesWaitForALostServer()
{
    Desk desk(m_server.params(m_database));
    Dataset adprac(desk.connection, "adprac", "select * from pracownicy", true);
    adprac.open();
    adprac.setCurrentRow(rowOf(adprac, "Zając Żaneta"));
    adprac.edit();
    adprac.setFieldValue("forma", "Kierowniczka kadr");
    adprac.insert();
    adprac.setFieldValue("id", 9);
    adprac.setFieldValue("NAZWISKOIMIE", "Pawlak Ewa");
    adprac.post();

    m_server.stop();
    QCOMPARE(adprac.applyUpdates(), 2);
    QVERIFY2(adprac.pendingErrors().value(0).contains("serwer"), qPrintable(adprac.pendingErrors().value(0)));
    QCOMPARE(adprac.pendingCount(), 2);
    QCOMPARE(adprac.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Pawlak Ewa"));

    QString error;
    QVERIFY2(m_server.resume(&error), qPrintable(error));
    QCOMPARE(adprac.applyUpdates(), 0);
    QCOMPARE(adprac.pendingCount(), 0);
    QCOMPARE(
        m_server.psql(m_database, "select id, \"NAZWISKOIMIE\", forma from pracownicy where id in (3, 9) order by id"),
        QStringLiteral("3|Zając Żaneta|Kierowniczka kadr\n9|Pawlak Ewa|"));
    // And the row stored after the loss is known by its version: a further edit goes through.
    adprac.edit();
    adprac.setFieldValue("forma", "Sekretarka");
    QCOMPARE(adprac.applyUpdates(), 0);
}

// Another desk's change is read while the server cannot answer: the rows stay as they were, and the next
// refresh, once the server is back, brings the change.
void TestServer::failedRefreshKeepsTheRows()
{
    Desk desk(m_server.params(m_database));
    Dataset adprac(desk.connection, "adprac", "select * from pracownicy", true);
    adprac.open();
    adprac.setCurrentRow(rowOf(adprac, "Wiśniewski Łukasz"));
    const QString before = employees(adprac);
    m_server.psql(m_database, "update pracownicy set \"NAZWISKOIMIE\" = 'Nowak-Kowalska Anna' where id = 1");
    m_server.stop();
    try {
        adprac.refresh();
        QFAIL("the rows were read from a stopped server");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains("serwer"), qPrintable(e.text()));
    }
    QVERIFY(adprac.isActive());
    QCOMPARE(employees(adprac), before);
    QCOMPARE(adprac.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Wiśniewski Łukasz"));

    QString error;
    QVERIFY2(m_server.resume(&error), qPrintable(error));
    adprac.refresh();
    QCOMPARE(employees(adprac), m_server.psql(m_database, "select id, \"NAZWISKOIMIE\" from pracownicy order by id"));
    QCOMPARE(adprac.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Wiśniewski Łukasz"));
}

void TestServer::failedTransactionIsNeverReportedCommitted_data()
{
    QTest::addColumn<QString>("failure"); // what happens inside the transaction after its first row
    QTest::addColumn<QString>("commit");  // how COMMIT is sent: exec (raises) or run (returns the reason)
    QTest::addColumn<QString>("told");
    const QString refused = "nie zapisał zmian: wcześniejsze polecenie tej samej transakcji nie powiodło się, więc "
                            "serwer wycofał całą transakcję. Spróbuj ponownie.";
    const QString lost = "serwer nie zapisał zmian";
    QTest::newRow("a statement refused, COMMIT by exec") << "refused"
                                                         << "exec" << refused;
    QTest::newRow("a statement refused, COMMIT by run") << "refused"
                                                        << "run" << refused;
    QTest::newRow("the connection lost, COMMIT by exec") << "lost"
                                                         << "exec" << lost;
    QTest::newRow("the connection lost, COMMIT by run") << "lost"
                                                        << "run" << lost;
}

// A COMMIT of a transaction the server already failed (it answers ROLLBACK), or of one whose connection is gone
// (never sent over a new one, where it would find no transaction and answer COMMIT), is a failure: said so, nothing
// stored, and the connection takes the next statement.
void TestServer::failedTransactionIsNeverReportedCommitted()
{
    QFETCH(QString, failure);
    QFETCH(QString, commit);
    QFETCH(QString, told);
    Desk desk(m_server.params(m_database));
    Backend& backend = desk.connection.backend();
    backend.exec("begin");
    backend.exec("INSERT INTO kontrahenci (\"NAZWA\") VALUES ('Piekarnia Żurek')");
    try {
        if (failure == "refused") {
            backend.exec("INSERT INTO kontrahenci (\"NIEMA\") VALUES (1)");
        } else {
            m_server.psql(m_database, "select pg_terminate_backend(pid) from pg_stat_activity where datname = "
                                      "current_database() and pid <> pg_backend_pid()");
            backend.exec("INSERT INTO kontrahenci (\"NAZWA\") VALUES ('Hurtownia Bąk')");
        }
        QFAIL("the statement went through");
    } catch (const DbError&) {
    }
    QString said;
    if (commit == "exec") {
        try {
            backend.exec("COMMIT");
        } catch (const DbError& e) {
            said = e.text();
        }
    } else {
        said = backend.run("COMMIT").value_or(QString());
    }
    QVERIFY2(!said.isEmpty(), "the COMMIT was reported as stored");
    QVERIFY2(said.startsWith("Serwer baz danych 127.0.0.1:") || said.startsWith("Utracono połączenie"),
             qPrintable(said));
    QVERIFY2(said.contains(told), qPrintable(said));
    QVERIFY(!backend.inTransaction());
    QCOMPARE(m_server.psql(m_database, "select count(*) from kontrahenci"), QStringLiteral("0"));
    backend.exec("INSERT INTO kontrahenci (\"NAZWA\") VALUES ('Zakład Ślusarski')");
    QCOMPARE(m_server.psql(m_database, "select \"NAZWA\" from kontrahenci"), QStringLiteral("Zakład Ślusarski"));
}

void TestServer::lostAnswerToCommitIsAskedAbout_data()
{
    QTest::addColumn<int>("loss");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("cut"); // the network stays down after the loss, until the retry
    const int answer = static_cast<int>(CommitProxy::Loss::Answer),
              commit = static_cast<int>(CommitProxy::Loss::Commit);
    QTest::newRow("the server committed, its answer lost") << answer << true << false;
    QTest::newRow("the COMMIT lost on its way") << commit << false << false;
    QTest::newRow("the answer lost, the network down") << answer << true << true;
    QTest::newRow("the COMMIT lost, the network down") << commit << false << true;
}

// A desk reaches the server through a forwarder that loses one COMMIT or its answer: the desk learns what the
// server did, says so, and a retry never stores a row twice.
void TestServer::lostAnswerToCommitIsAskedAbout()
{
    QFETCH(int, loss);
    QFETCH(bool, stored);
    QFETCH(bool, cut);
    Desk seed(m_server.params(m_database), "seed");
    seed.connection.exec("INSERT INTO kontrahenci (\"NAZWA\", \"MIASTO\") VALUES ('Apteka Pod Lwem', 'Kraków'), "
                         "('Hurtownia Bąk', 'Łódź'), ('Zakład Ślusarski', 'Radom')");
    CommitProxy proxy(m_server.port());
    QString error;
    QVERIFY2(proxy.start(&error), qPrintable(error));
    QStringList params = m_server.params(m_database);
    params.replaceInStrings(QRegularExpression("^Port=.*"), "Port=" + QString::number(proxy.port()));
    Desk desk(params);
    Dataset adkontr(desk.connection, "adkontr", "select * from kontrahenci", true);
    adkontr.open();
    QCOMPARE(adkontr.recordCount(), 3);
    adkontr.insert();
    adkontr.setFieldValue("NAZWA", "Piekarnia Żurek");
    adkontr.setFieldValue("MIASTO", "Gdańsk");
    adkontr.post();
    const auto goTo = [&adkontr](const QString& name) {
        for (int r = 0; r < adkontr.recordCount(); ++r)
            if (adkontr.value(r, adkontr.columnIndex("NAZWA")).toString() == name)
                adkontr.setCurrentRow(r);
        QCOMPARE(adkontr.fieldValue("NAZWA").toString(), name);
    };
    goTo("Hurtownia Bąk");
    adkontr.edit();
    adkontr.setFieldValue("MIASTO", "Łódź-Bałuty");
    adkontr.post();

    proxy.loseNextCommit(static_cast<CommitProxy::Loss>(loss));
    proxy.setCut(cut);
    const int refused = adkontr.applyUpdates();
    QVERIFY(proxy.lost());
    const auto onServer = [&] {
        return m_server.psql(m_database, "select \"NAZWA\" || '|' || \"MIASTO\" from kontrahenci order by 1");
    };
    const QString before = "Apteka Pod Lwem|Kraków\nHurtownia Bąk|Łódź\nZakład Ślusarski|Radom";
    const QString after = "Apteka Pod Lwem|Kraków\nHurtownia Bąk|Łódź-Bałuty\nPiekarnia Żurek|Gdańsk\nZakład "
                          "Ślusarski|Radom";
    if (cut) {
        // Nobody can tell yet: the desk says so, keeps the changes, and a retry while the network is down writes
        // nothing.
        QCOMPARE(refused, 2);
        QVERIFY2(adkontr.pendingErrors().value(0).contains("nie wiadomo, czy serwer je zapisał"),
                 qPrintable(adkontr.pendingErrors().value(0)));
        QCOMPARE(adkontr.pendingCount(), 2);
        QCOMPARE(onServer(), stored ? after : before);
        QCOMPARE(adkontr.applyUpdates(), 2);
        QVERIFY2(adkontr.pendingErrors().value(0).contains("Nadal nie wiadomo"),
                 qPrintable(adkontr.pendingErrors().value(0)));
        QCOMPARE(onServer(), stored ? after : before);
        proxy.setCut(false);
        QCOMPARE(adkontr.applyUpdates(), 0);
    } else if (stored) {
        QCOMPARE(refused, 0); // stored: nothing to tell, nothing to try again
        QCOMPARE(adkontr.pendingErrors(), QStringList());
    } else {
        QCOMPARE(refused, 2);
        const QString message = adkontr.pendingErrors().value(0);
        QVERIFY2(message.contains("serwer nie zapisał zmian") && message.contains("spróbuj ponownie"),
                 qPrintable(message));
        QCOMPARE(adkontr.pendingCount(), 2);
        QCOMPARE(onServer(), before);
        QCOMPARE(adkontr.applyUpdates(), 0);
    }
    QCOMPARE(onServer(), after);
    QCOMPARE(adkontr.pendingCount(), 0);
    const auto shown = [](Dataset& d) {
        QStringList rows;
        for (int r = 0; r < d.recordCount(); ++r)
            rows << d.value(r, d.columnIndex("NAZWA")).toString() + '|' +
                        d.value(r, d.columnIndex("MIASTO")).toString();
        rows.sort();
        return rows.join('\n');
    };
    QCOMPARE(shown(adkontr), after);
    // Its versions are the server's: a further edit of both rows goes through, and a fresh read shows the same.
    goTo("Piekarnia Żurek");
    adkontr.edit();
    adkontr.setFieldValue("ULICA", "Długa 1");
    adkontr.post();
    goTo("Hurtownia Bąk");
    adkontr.edit();
    adkontr.setFieldValue("ULICA", "Piotrkowska 2");
    QCOMPARE(adkontr.applyUpdates(), 0);
    QCOMPARE(m_server.psql(m_database, "select count(*), count(\"ULICA\") from kontrahenci where \"NAZWA\" in "
                                       "('Piekarnia Żurek', 'Hurtownia Bąk')"),
             QStringLiteral("2|2"));
    Dataset again(seed.connection, "adkontr", "select * from kontrahenci", true);
    again.open();
    QCOMPARE(shown(again), after);
}

namespace
{
// A double as the text form reads it.
QString realText(const QString& text)
{
    return QStringLiteral("real:") + QString::number(std::strtod(text.toUtf8().constData(), nullptr), 'g', 17);
}

// A cell as psql shows the server's text of it; doubles as the text parsed back, to compare their bits.
QString cellText(const RowStorage& store, size_t i, bool real)
{
    switch (store.tags[i]) {
    case RowStorage::TagNull:
        return QStringLiteral("<NULL>");
    case RowStorage::TagInt:
        return QString::number(static_cast<qint64>(store.cells[i]));
    case RowStorage::TagReal: {
        double d;
        std::memcpy(&d, &store.cells[i], sizeof d);
        return QStringLiteral("real:") + QString::number(d, 'g', 17);
    }
    default: {
        QString text = QString::fromUtf8(store.arena.substr(store.cells[i] >> 32, store.cells[i] & 0xffffffffu));
        text.replace('\n', "\\n").replace('\t', "\\t");
        return real ? realText(text) : text;
    }
    }
}
} // namespace

void TestServer::valuesArriveAsTheServerWritesThem_data()
{
    QTest::addColumn<QString>("extra"); // a further column, whose type the fast reading may not know
    QTest::newRow("the registers' types") << QString();
    QTest::newRow("with a numeric column") << QStringLiteral(", x numeric(12,4)");
    QTest::newRow("with a boolean column") << QStringLiteral(", x boolean");
}

// However the rows travel, every cell holds what the server's own text of it says: integers at their limits,
// doubles bit for bit, dates in ISO form before Christ and at infinity, NULLs, Polish text with tabs and line
// breaks; in the order of the key even when the table's pages hold them otherwise.
void TestServer::valuesArriveAsTheServerWritesThem()
{
    QFETCH(QString, extra);
    Desk desk(m_server.params(m_database));
    desk.connection.exec("create table wartosci (_klucz bigserial primary key, m smallint, n integer, b bigint, "
                         "d double precision, dt date, t text, v varchar(20), c char(4)" +
                         extra + ")");
    desk.connection.exec(
        "insert into wartosci (m, n, b, d, dt, t, v, c) values "
        "(-32768, -2147483648, -9223372036854775808, 0.1, '2024-02-29', 'Zażółć gęślą jaźń', 'ąę', 'ab'), "
        "(32767, 2147483647, 9223372036854775807, -0.0, '0044-03-15 BC', '', 'x', NULL), "
        "(NULL, NULL, NULL, 1e308, 'infinity', E'tab\\there\\nnowa linia \\\\ ukośnik', NULL, 'abcd'), "
        "(0, 0, 0, 'NaN', '-infinity', NULL, '', ''), "
        "(1, 2, 3, 5e-324, '10000-01-01', 'Łódź', 'Ż', 'ż'), "
        "(4, 5, 6, '-Infinity', '1999-12-31', '€', NULL, NULL), "
        "(7, 8, 9, 2.718281828459045, '2000-01-01', NULL, NULL, NULL), "
        "(10, 11, 12, 1.5e-310, '0001-01-01', 'ostatni', NULL, NULL)");
    if (!extra.isEmpty())
        desk.connection.exec("update wartosci set x = " +
                             QString(extra.contains("numeric") ? "_klucz * 1.25" : "_klucz % 2 = 0"));
    desk.connection.exec("update wartosci set n = n where _klucz in (1, 3)"); // their new versions go to the end
    QCOMPARE(m_server.psql(m_database, "select string_agg(_klucz::text, ',' order by ctid) from wartosci"),
             QStringLiteral("2,4,5,6,7,8,1,3"));

    const QString columns = "m, n, b, d, dt, t, v, c" + QString(extra.isEmpty() ? "" : ", x");
    QStringList shown{"_klucz", "xmin"};
    for (const QString& column : columns.split(", "))
        shown << QString("case when %1 is null then '<NULL>' else replace(replace(format('%s', %1), E'\\n', '\\n'), "
                         "E'\\t', '\\t') end")
                     .arg(column); // the type's own output, a char(4)'s padding kept
    QStringList expected;
    for (const QString& line :
         m_server.psql(m_database, "select concat_ws('|', " + shown.join(", ") + ") from wartosci order by _klucz")
             .split('\n')) {
        QStringList fields = line.split('|');
        fields[5] = realText(fields[5]);
        if (extra.contains("numeric"))
            fields[10] = realText(fields[10]);
        expected << fields.join('|');
    }

    Backend& backend = desk.connection.backend();
    const std::unique_ptr<TableReader> table = backend.readTable("wartosci");
    QStringList names;
    for (const TableColumn& column : table->columns())
        names << column.name;
    QCOMPARE(names.join(", "), columns);
    QCOMPARE(table->columns()[4].type, FieldType::Date);
    RowStorage store;
    QStringList got;
    int64_t key = 0, version = 0;
    while (table->next(key, version, store)) {
        const size_t base = store.cells.size() - static_cast<size_t>(names.size());
        QStringList fields{QString::number(key), QString::number(version)};
        for (qsizetype c = 0; c < names.size(); ++c)
            fields << cellText(store, base + static_cast<size_t>(c), table->columns()[c].type == FieldType::Real);
        got << fields.join('|');
    }
    QCOMPARE(got.join('\n'), expected.join('\n'));
    QCOMPARE(backend.sizeOf("wartosci").first, 8);

    // One row read again on its own comes the same.
    const std::unique_ptr<TableReader> row = backend.readRow("wartosci", 3);
    RowStorage one;
    QVERIFY(row->next(key, version, one));
    QStringList fields{QString::number(key), QString::number(version)};
    for (qsizetype c = 0; c < names.size(); ++c)
        fields << cellText(one, static_cast<size_t>(c), row->columns()[c].type == FieldType::Real);
    QCOMPARE(fields.join('|'), expected[2]);
    QVERIFY(!row->next(key, version, one));
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
