// The history of every register: each change recorded once with its old and new values, in the change's own
// transaction; a change made with psql under its login; undo, the bin and a deleted record brought back; the history
// carried by a move to a server, a backup and a restore. On files and on a PostgreSQL server started by the test.
#include "backend.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "ffdb.h"
#include "history.h"
#include "registerbackends.h"
#include "registercopy.h"
#include "schema.h"
#include "storedrows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// An installation's data module over its files, or over a server when the case runs on one.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<Tfdb> fdb;
    QStringList params;

    explicit Store(const QStringList& serverParams = {}, const QString& folder = {}) : params(serverParams)
    {
        const QString at = folder.isEmpty() ? dir.path() : folder;
        if (!params.isEmpty()) {
            QFile settings(QDir(at).filePath(Tfdb::serverSettingsFile()));
            if (!settings.open(QIODevice::WriteOnly) || settings.write(params.join('\n').toUtf8()) < 0)
                qFatal("cannot write the setting file");
        }
        fdb = std::make_unique<Tfdb>(at);
        fdb->setUpConnection(fdb->adConnection1, QStringLiteral("halvik.db"));
        fdb->setUpConnection(fdb->adConnection2, QStringLiteral("rendo.db"));
        fdb->setUpConnection(fdb->aDConnection3, QStringLiteral("deklaracje.db"));
        fdb->setUpConnection(fdb->aDConnection4, QStringLiteral("auta.db"));
        fdb->setUpServer();
        fdb->openDatasets();
        fdb->seedIds();
    }
    Dataset& dataset(const QString& name) { return *fdb->findChild<Dataset*>(name); }
    QStringList rows(Dataset& d, const QString& sql) { return storedRows(d.connection(), sql); }
};

// Adds a row with these values and stores it.
void add(Dataset& d, const QVariantMap& values)
{
    d.insert();
    for (auto v = values.cbegin(); v != values.cend(); ++v)
        d.setFieldValue(v.key(), v.value());
    if (d.applyUpdates() != 0)
        qFatal("refused: %s", qPrintable(d.pendingErrors().join(';')));
}

void change(Dataset& d, int row, const QString& column, const QVariant& value)
{
    d.setCurrentRow(row);
    d.edit();
    d.setFieldValue(column, value);
    if (d.applyUpdates() != 0)
        qFatal("refused: %s", qPrintable(d.pendingErrors().join(';')));
}

void removeRow(Dataset& d, int row)
{
    d.setCurrentRow(row);
    d.remove();
    if (d.applyUpdates() != 0)
        qFatal("refused: %s", qPrintable(d.pendingErrors().join(';')));
}

int rowWith(Dataset& d, const QString& column, const QString& value)
{
    for (int r = 0; r < d.recordCount(); ++r)
        if (d.value(r, d.columnIndex(column)).toString() == value)
            return r;
    return -1;
}

// The history as the store holds it, "operation|key|changes" a row, the changes as compact JSON whichever engine
// wrote them.
QStringList historyOf(Store& s, Dataset& d)
{
    QStringList out;
    for (const QString& row : s.rows(d, QStringLiteral("select operacja, klucz, zmiany from historia where tabela = "
                                                       "'%1' order by _klucz")
                                            .arg(d.tableName()))) {
        const QStringList cells = row.split('|');
        const QByteArray json = QJsonDocument::fromJson(cells.mid(2).join('|').toUtf8()).toJson(QJsonDocument::Compact);
        out << cells.value(0) + '|' + cells.value(1) + '|' + QString::fromUtf8(json);
    }
    return out;
}

// Every row with its key, as the store holds it: what an undo must give back exactly.
QStringList dump(Store& s, Dataset& d)
{
    QStringList columns{QStringLiteral("rowid")};
    for (int c = 0; c < d.columnCount(); ++c)
        columns << d.columnName(c);
    return s.rows(d, QStringLiteral("select %1 from %2 order by rowid").arg(columns.join(','), d.tableName()));
}

const char* const staff = "insert into pracownicy (id, NAZWISKOIMIE, forma, DATAZAT, URLOP) values "
                          "(1, 'Adamska Anna', 'Księgowa', '2020-01-10', 26), (2, 'Borek Jan', 'Magazynier', "
                          "'2021-06-01', 20), (3, 'Cichy Piotr', 'Kierowca', '2019-03-04', 26);"
                          "insert into spoznienia (idprac, DATA, OPIS) values (2, '2026-03-02', 'korek'), (3, "
                          "'2026-03-03', 'autobus');"
                          "insert into urlopy (idprac, od, do) values (2, '2026-07-06', '2026-07-10');";

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void everyChangeRecordedOnce_data();
    void everyChangeRecordedOnce();
    void changeRecordsWhatWasTyped_data();
    void changeRecordsWhatWasTyped();
    void changeWithPsqlRecordedUnderItsLogin();
    void undoGivesBackExactlyWhatWasThere_data();
    void undoGivesBackExactlyWhatWasThere();
    void binBringsBackAnEmployeeWithHerAbsences();
    void undoRefusedAfterALaterChange();
    void changeAndHistoryBothOrNeitherWhenKilled();
    void moveAndBackupCarryTheHistory();

private:
    // A store seeded with SQL through the program's connection, on files or the server (where its triggers record the
    // seed; in a file nothing does, as with the sqlite3 shell).
    std::unique_ptr<Store> seeded(const QString& folder = {});
    RegisterBackends m_backends;
};

std::unique_ptr<Store> TestHistory::seeded(const QString& folder)
{
    QStringList params;
    if (RegisterBackends::caseOnServer())
        params = m_backends.freshDatabase();
    auto s = std::make_unique<Store>(params, folder);
    Connection& c = s->fdb->adprac.connection();
    for (const QString& statement : QString::fromUtf8(staff).split(';', Qt::SkipEmptyParts))
        c.exec(c.isServer() ? serverSql(statement) : statement);
    for (Dataset* d : {&s->fdb->adprac, &s->fdb->adspoz, &s->fdb->adurlopy}) {
        d->close();
        d->open();
    }
    return s;
}

void TestHistory::everyChangeRecordedOnce_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("column");
    QTest::newRow("employees") << "adprac"
                               << "NAZWISKOIMIE";
    QTest::newRow("lateness") << "adspoz"
                              << "OPIS";
    QTest::newRow("sick leave") << "adl4"
                                << "ILEDNI";
    QTest::newRow("leave") << "adurlopy"
                           << "od";
    QTest::newRow("personnel files") << "adakta"
                                     << "NAZWISKOIMIE";
    QTest::newRow("employment") << "adzatr"
                                << "PRACODAWCA";
    QTest::newRow("contractors") << "adkontr"
                                 << "NAZWA";
    QTest::newRow("vehicles") << "adauta"
                              << "MARKA";
    QTest::newRow("OC") << "adoc"
                        << "UBEZPIECZYCIEL";
    QTest::newRow("AC") << "adac"
                        << "UBEZP";
    QTest::newRow("NW") << "adnw"
                        << "UBEZP";
    QTest::newRow("vignettes") << "adwin"
                               << "UBEZP";
}

// Added, changed, deleted: three rows of the history under the record's key, each with what it changed, each its
// own event by the person at the desk.
void TestHistory::everyChangeRecordedOnce()
{
    QFETCH(QString, dataset);
    QFETCH(QString, column);
    auto s = seeded();
    Dataset& d = s->dataset(dataset);
    const bool date = d.columnType(d.columnIndex(column)) == FieldType::Date;
    const QVariant first = date ? QVariant(QDate(2026, 5, 4)) : QVariant(QStringLiteral("Pierwsza"));
    const QVariant second = date ? QVariant(QDate(2026, 5, 11)) : QVariant(QStringLiteral("Druga ‘ż’"));
    const QString firstJson = date ? QStringLiteral("\"2026-05-04\"") : QStringLiteral("\"Pierwsza\"");
    const QString secondJson = date ? QStringLiteral("\"2026-05-11\"") : QStringLiteral("\"Druga ‘ż’\"");
    const int before = d.recordCount();
    d.insert();
    d.setFieldValue(column, first);
    QCOMPARE(d.applyUpdates(), 0);
    const QString key = s->rows(d, QStringLiteral("select max(rowid) from %1").arg(d.tableName())).value(0);
    change(d, rowWith(d, column, first.toString()), column, second);
    removeRow(d, rowWith(d, column, second.toString()));
    QCOMPARE(d.recordCount(), before);

    const QStringList expected{
        QStringLiteral("I|%1|{\"%2\":%3}").arg(key, column, firstJson),
        QStringLiteral("U|%1|{\"%2\":[%3,%4]}").arg(key, column, firstJson, secondJson),
        QStringLiteral("D|%1|{\"%2\":%3}").arg(key, column, secondJson),
    };
    QCOMPARE(historyOf(*s, d).mid(historyOf(*s, d).size() - 3), expected);
    const QStringList events =
        s->rows(d, QStringLiteral("select count(distinct zdarzenie) from historia where tabela = '%1' and klucz = %2")
                       .arg(d.tableName(), key));
    QCOMPARE(events, QStringList{"3"});
    const QString who = s->params.isEmpty() ? History::currentLogin() : QStringLiteral("rendo");
    QCOMPARE(s->rows(d, QStringLiteral("select distinct z.kto from historia h join historia_zdarzenia z on z._klucz = "
                                       "h.zdarzenie where h.tabela = '%1' and h.klucz = %2")
                            .arg(d.tableName(), key)),
             QStringList{who});
    // What the program reads of it says the same.
    const QList<History::Change> read = History::ofRecord(d.connection(), d.tableName(), key.toLongLong());
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[0].operation, History::Operation::Deleted);
    QCOMPARE(read[1].operation, History::Operation::Changed);
    QCOMPARE(read[1].before(column).toString(), first.toString().left(10));
    QCOMPARE(read[1].after(column).toString(), second.toString().left(10));
    QCOMPARE(read[2].operation, History::Operation::Added);
    QVERIFY(qAbs(read[2].when.secsTo(QDateTime::currentDateTimeUtc())) < 600);
}

void TestHistory::changeRecordsWhatWasTyped_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QString>("recorded"); // the change as compact JSON; empty: nothing changed, nothing recorded
    QTest::newRow("quotes, a backslash, a line break, a tab")
        << "forma" << QVariant(QStringLiteral("Mag \"A\"\\B\nC\tD"))
        << R"({"forma":["Magazynier","Mag \"A\"\\B\nC\tD"]})";
    QTest::newRow("Polish letters and typographic quotes")
        << "forma" << QVariant(QStringLiteral("Kierownik „żółć” ‘x’"))
        << QStringLiteral(R"({"forma":["Magazynier","Kierownik „żółć” ‘x’"]})");
    QTest::newRow("emptied") << "forma" << QVariant() << R"({"forma":["Magazynier",null]})";
    QTest::newRow("the same text") << "forma" << QVariant(QStringLiteral("Magazynier")) << "";
    QTest::newRow("a number") << "URLOP" << QVariant(26) << R"({"URLOP":[20,26]})";
    QTest::newRow("the same number typed as a real") << "URLOP" << QVariant(20.0) << "";
}

// A change is recorded with the values as they were stored and as they were typed, whatever characters they hold;
// a value typed again as it was records nothing.
void TestHistory::changeRecordsWhatWasTyped()
{
    QFETCH(QString, column);
    QFETCH(QVariant, typed);
    QFETCH(QString, recorded);
    auto s = seeded();
    Dataset& d = s->fdb->adprac;
    const QStringList before = historyOf(*s, d);
    change(d, rowWith(d, "NAZWISKOIMIE", "Borek Jan"), column, typed);
    const QStringList after = historyOf(*s, d);
    if (recorded.isEmpty()) {
        QCOMPARE(after, before);
        return;
    }
    QCOMPARE(after.mid(0, before.size()), before);
    QCOMPARE(after.mid(before.size()), QStringList{"U|2|" + recorded});
    if (!d.connection().isServer()) // the file's own JSON reader takes it
        QCOMPARE(s->rows(d, "select json_valid(zmiany) from historia order by _klucz desc limit 1"), QStringList{"1"});
}

// A change made beside the program, with psql under another login, is in the history under that login; that login
// can read the history and neither change nor delete it.
void TestHistory::changeWithPsqlRecordedUnderItsLogin()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend != QLatin1String("server"))
        return; // a file has one user, the operating system's
    auto s = seeded();
    Dataset& d = s->fdb->adprac;
    QStringList owner = s->params;
    QCOMPARE(serverRows(owner, "create role ksiegowa login; grant select, insert, update, delete on pracownicy to "
                               "ksiegowa; grant select on historia, historia_zdarzenia to ksiegowa; select 'ok'"),
             QStringList{"ok"});
    QStringList ksiegowa = owner;
    for (QString& line : ksiegowa)
        if (line.startsWith("User_Name="))
            line = QStringLiteral("User_Name=ksiegowa");
    QCOMPARE(serverRows(ksiegowa, "update pracownicy set forma = 'Główna księgowa' where id = 1; select 'ok'"),
             QStringList{"ok"});
    const QString key = s->rows(d, "select rowid from pracownicy where id = 1").value(0);
    QCOMPARE(s->rows(d, QStringLiteral("select z.kto, h.operacja, h.zmiany->'forma'->>0, h.zmiany->'forma'->>1 from "
                                       "historia h join historia_zdarzenia z on z._klucz = h.zdarzenie where h.klucz = "
                                       "%1 and h.tabela = 'pracownicy' order by h._klucz desc limit 1")
                            .arg(key)),
             QStringList{"ksiegowa|U|Księgowa|Główna księgowa"});
    for (const char* tamper : {"delete from historia", "update historia set tabela = 'x'",
                               "update historia_zdarzenia set kto = 'ktos'", "delete from historia_zdarzenia",
                               "insert into historia (zdarzenie, tabela, klucz, operacja) values (1, 'x', 1, 'I')"})
        QVERIFY2(serverRows(ksiegowa, QString::fromLatin1(tamper)).value(0).contains("permission denied"), tamper);
}

void TestHistory::undoGivesBackExactlyWhatWasThere_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("add") << "add";
    QTest::newRow("edit") << "edit";
    QTest::newRow("delete the middle row") << "delete middle";
    QTest::newRow("delete the last row") << "delete last";
}

// One "Cofnij" gives back the register as it was, every row with its key, and the absences kept under a deleted
// employee's identifier are hers again; the undo is an event of its own.
void TestHistory::undoGivesBackExactlyWhatWasThere()
{
    QFETCH(QString, action);
    auto s = seeded();
    Dataset& d = s->fdb->adprac;
    const QStringList employees = dump(*s, d), absences = dump(*s, s->fdb->adspoz);
    qint64 event = 0;
    {
        History::Action a({&d.connection()});
        if (action == QLatin1String("add"))
            add(d, {{"id", 9}, {"NAZWISKOIMIE", "Dudek Ewa"}, {"DATAZAT", QDate(2027, 1, 4)}});
        else if (action == QLatin1String("edit"))
            change(d, rowWith(d, "NAZWISKOIMIE", "Borek Jan"), "forma", QStringLiteral("Kierownik magazynu"));
        else
            removeRow(d, rowWith(d, "NAZWISKOIMIE", action.endsWith("middle") ? "Borek Jan" : "Cichy Piotr"));
        event = a.finish(d.connection());
    }
    QVERIFY(event > 0);
    QVERIFY(dump(*s, d) != employees);
    const QStringList tables = History::undo(d.connection(), event);
    QCOMPARE(tables, QStringList{"pracownicy"});
    QCOMPARE(dump(*s, d), employees);
    QCOMPARE(dump(*s, s->fdb->adspoz), absences);
    QCOMPARE(s->rows(d, QStringLiteral("select rodzaj, cofa from historia_zdarzenia order by _klucz desc limit 1")),
             QStringList{QStringLiteral("cofniecie|%1").arg(event)});
    // Undone twice is refused: the record changed since (by the undo).
    QVERIFY_THROWS_EXCEPTION(DbError, History::undo(d.connection(), event));
    QCOMPARE(dump(*s, d), employees);
}

// A deleted employee is in the bin with who deleted her; "Przywróć" brings her back with her key, her lateness and
// leave are hers again, and she leaves the bin. Emptying the bin is recorded and offers nothing more.
void TestHistory::binBringsBackAnEmployeeWithHerAbsences()
{
    auto s = seeded();
    Dataset& d = s->fdb->adprac;
    Connection& c = d.connection();
    const QStringList borek = s->rows(d, "select rowid, NAZWISKOIMIE, forma from pracownicy where id = 2");
    removeRow(d, rowWith(d, "NAZWISKOIMIE", "Borek Jan"));
    removeRow(d, rowWith(d, "NAZWISKOIMIE", "Adamska Anna"));
    QList<History::Change> bin = History::bin(c);
    QCOMPARE(bin.size(), 2);
    QCOMPARE(bin[0].changes.value("NAZWISKOIMIE").toString(), QStringLiteral("Adamska Anna"));
    QCOMPARE(bin[1].changes.value("NAZWISKOIMIE").toString(), QStringLiteral("Borek Jan"));
    QCOMPARE(bin[1].who, s->params.isEmpty() ? History::currentLogin() : QStringLiteral("rendo"));

    QCOMPARE(History::restore(c, bin[1].id), QStringList{"pracownicy"});
    d.refresh();
    QVERIFY(rowWith(d, "NAZWISKOIMIE", "Borek Jan") >= 0);
    QCOMPARE(s->rows(d, "select rowid, NAZWISKOIMIE, forma from pracownicy where id = 2"), borek);
    // Her absences were kept under her identifier: the list of id 2 shows them again.
    s->fdb->adspoz.refilter(QStringLiteral("idprac=2"));
    QCOMPARE(s->fdb->adspoz.recordCount(), 1);
    s->fdb->adurlopy.refilter(QStringLiteral("idprac=2"));
    QCOMPARE(s->fdb->adurlopy.recordCount(), 1);
    bin = History::bin(c);
    QCOMPARE(bin.size(), 1);
    QCOMPARE(History::ofRecord(c, "pracownicy", borek.value(0).section('|', 0, 0).toLongLong()).first().operation,
             History::Operation::Restored);

    History::emptyBin(c);
    QVERIFY(History::bin(c).isEmpty());
    QCOMPARE(s->rows(d, "select opis, rodzaj from historia_zdarzenia order by _klucz desc limit 1"),
             QStringList{"Opróżniono kosz|kosz"});
}

// A record changed after the change being taken back: the undo is refused with who changed it, and nothing is
// written. On a server the later change is another desk's.
void TestHistory::undoRefusedAfterALaterChange()
{
    auto s = seeded();
    Dataset& d = s->fdb->adprac;
    qint64 event = 0;
    {
        History::Action a({&d.connection()});
        change(d, rowWith(d, "NAZWISKOIMIE", "Borek Jan"), "forma", QStringLiteral("Kierownik"));
        event = a.finish(d.connection());
    }
    std::unique_ptr<Store> other;
    if (!s->params.isEmpty()) {
        other = std::make_unique<Store>(s->params);
        Dataset& elsewhere = other->fdb->adprac;
        change(elsewhere, rowWith(elsewhere, "NAZWISKOIMIE", "Borek Jan"), "forma", QStringLiteral("Magazynier"));
    } else {
        change(d, rowWith(d, "NAZWISKOIMIE", "Borek Jan"), "forma", QStringLiteral("Magazynier"));
    }
    const QStringList now = dump(*s, d);
    try {
        History::undo(d.connection(), event);
        QFAIL("the undo was not refused");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains("zmieniono później"), qPrintable(e.text()));
        QVERIFY2(e.text().contains(s->params.isEmpty() ? History::currentLogin() : QStringLiteral("rendo")),
                 qPrintable(e.text()));
    }
    QCOMPARE(dump(*s, d), now);
}

namespace
{

// What the history says a record holds now: its adding with each change after it; nothing once deleted.
// The records as the history replays them over `records`, the rows as they were before it began.
QMap<qint64, QJsonObject> replayed(const QStringList& history, QMap<qint64, QJsonObject> records = {})
{
    for (const QString& line : history) {
        const QString op = line.section('|', 0, 0);
        const qint64 key = line.section('|', 1, 1).toLongLong();
        const QJsonObject changes = QJsonDocument::fromJson(line.section('|', 2).toUtf8()).object();
        if (op == QLatin1String("I") || op == QLatin1String("R")) {
            records[key] = changes;
        } else if (op == QLatin1String("D")) {
            records.remove(key);
        } else {
            QJsonObject& r = records[key];
            for (auto c = changes.constBegin(); c != changes.constEnd(); ++c) {
                const QJsonValue now = c.value().toArray().at(1);
                if (now.isNull())
                    r.remove(c.key());
                else
                    r.insert(c.key(), now);
            }
        }
    }
    return records;
}

// A desk that adds, changes and deletes employees as fast as it can, until it is killed.
[[noreturn]] void work(const QString& folder, const QStringList& params)
{
    Store s(params, folder);
    Dataset& d = s.fdb->adprac;
    for (int i = 0;; ++i) {
        switch (i % 3) {
        case 0:
            add(d, {{"id", 100 + i}, {"NAZWISKOIMIE", QStringLiteral("Nowy %1").arg(i)}, {"URLOP", i % 27}});
            break;
        case 1:
            if (d.recordCount() > 0)
                change(d, i % d.recordCount(), "forma", QStringLiteral("Stanowisko %1").arg(i));
            break;
        default:
            if (d.recordCount() > 2)
                removeRow(d, (i / 3) % d.recordCount());
        }
    }
}

} // namespace

// Killed at any moment of its work, a desk leaves each change with its history or neither: the rows the store
// holds are exactly what its history replays to.
void TestHistory::changeAndHistoryBothOrNeitherWhenKilled()
{
    QTemporaryDir place;
    const QString folder = place.path();
    auto s = seeded(folder);
    const QStringList params = s->params;
    // The seed, written as SQL: on a server its triggers record it, in a file nothing does (as with the sqlite3
    // shell). The history replays over it.
    QMap<qint64, QJsonObject> seed;
    for (const QString& row : s->rows(s->fdb->adprac, "select rowid, NAZWISKOIMIE, forma from pracownicy"))
        seed.insert(row.section('|', 0, 0).toLongLong(),
                    QJsonObject{{"NAZWISKOIMIE", row.section('|', 1, 1)}, {"forma", row.section('|', 2, 2)}});
    s.reset(); // the file is one process's at a time
    QRandomGenerator random(20270103);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0)
            work(folder, params);
        QTest::qSleep(40 + static_cast<int>(random.bounded(160)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        Store after(params, folder);
        Dataset& d = after.fdb->adprac;
        const QMap<qint64, QJsonObject> history = replayed(historyOf(after, d), seed);
        const QStringList rows = after.rows(d, "select rowid, NAZWISKOIMIE, forma from pracownicy order by rowid");
        QStringList replay;
        for (auto r = history.cbegin(); r != history.cend(); ++r)
            replay << QStringLiteral("%1|%2|%3")
                          .arg(r.key())
                          .arg(r.value().value("NAZWISKOIMIE").toString(), r.value().value("forma").toString());
        QCOMPARE(rows, replay);
        QVERIFY(!rows.isEmpty());
    }
}

// The files' history goes to the server with the registers, every record under its key, the move told as one
// event; a backup of the server's registers into files and their restore bring it back as it was, the restore told.
void TestHistory::moveAndBackupCarryTheHistory()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend != QLatin1String("server"))
        return; // on files a backup is the files themselves
    m_backends.chooseServer(false);
    auto files = seeded();
    Dataset& d = files->fdb->adprac;
    change(d, rowWith(d, "NAZWISKOIMIE", "Borek Jan"), "forma", QStringLiteral("Kierownik"));
    removeRow(d, rowWith(d, "NAZWISKOIMIE", "Cichy Piotr"));
    add(files->fdb->adauta, {{"id", 40}, {"MARKA", "Fiat"}, {"NRREJ", "WE 111"}});
    const QStringList fileHistory = historyOf(*files, d);
    const QStringList fleetHistory = historyOf(*files, files->fdb->adauta);
    const QStringList keys = dump(*files, d);
    files->fdb.reset();
    const QString folder = files->dir.path();

    m_backends.chooseServer(true);
    const QStringList params = m_backends.freshDatabase();
    {
        Connection server(QStringLiteral("przeniesienie"), Connection::Schema::Registers);
        server.setParams(params);
        server.connect();
        RegisterCopy::moveToServer({{QDir(folder).filePath("halvik.db"), Connection::Schema::Documents},
                                    {QDir(folder).filePath("auta.db"), Connection::Schema::Fleet}},
                                   server);
    }
    Store desk(params);
    Dataset& moved = desk.fdb->adprac;
    QCOMPARE(dump(desk, moved), keys);
    QCOMPARE(historyOf(desk, moved), fileHistory);
    QCOMPARE(historyOf(desk, desk.fdb->adauta), fleetHistory);
    QCOMPARE(desk.rows(moved, "select rodzaj from historia_zdarzenia order by _klucz desc limit 1"),
             QStringList{"przeniesienie"});
    QCOMPARE(History::bin(moved.connection()).size(), 1); // Cichy Piotr, deleted before the move

    // A change on the server, then its registers into files as a backup writes them, and back.
    change(moved, rowWith(moved, "NAZWISKOIMIE", "Adamska Anna"), "URLOP", 28);
    const QStringList serverHistory = historyOf(desk, moved);
    QTemporaryDir backup;
    std::vector<RegisterCopy::File> copies{{backup.filePath("halvik.db"), Connection::Schema::Documents},
                                           {backup.filePath("auta.db"), Connection::Schema::Fleet}};
    for (const RegisterCopy::File& copy : copies) {
        Connection target(QStringLiteral("kopia"), copy.schema);
        target.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + copy.path});
        target.connect();
        target.exec("BEGIN");
        RegisterCopy::copyTables(desk.fdb->adSerwer.backend(), target.backend(),
                                 RegisterCopy::registerTables(copy.schema));
        History::carry(desk.fdb->adSerwer.backend(), target.backend(), History::recordedTables(copy.schema),
                       copy.schema == Connection::Schema::Documents);
        target.exec("COMMIT");
    }
    change(moved, rowWith(moved, "NAZWISKOIMIE", "Adamska Anna"), "URLOP", 30); // after the backup: goes
    RegisterCopy::replaceOnServer(copies, desk.fdb->adSerwer, QString());
    QCOMPARE(historyOf(desk, moved), serverHistory);
    QCOMPARE(historyOf(desk, desk.fdb->adauta), fleetHistory);
    QCOMPARE(desk.rows(moved, "select rodzaj from historia_zdarzenia order by _klucz desc limit 1"),
             QStringList{"przywrocenie"});
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
