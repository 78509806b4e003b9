// The history of the registers: what recording every change costs an apply (against the same apply of the same
// rows into tables that record nothing, side by side), how soon a record's history of a million-row history shows,
// a register's history narrowed by a person against the engine's own indexed query of the same rows, and the bytes a
// change's history row takes against the values it records. On files, and on a PostgreSQL server of its own.
#include "backend.h"
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "history.h"
#include "historywindow.h"
#include "pgserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>

namespace
{

// The apply benchmark changes this many rows a round, and benchStorage divides by the same number
// to get bytes per change, so fill has to put exactly this many rows into each table.
constexpr int rows = 10000;
// The other sizes follow by division: 100,000 events of ten changes each, and 1,000 changes for
// each of 1,000 records. A new value should stay a multiple of 1,000, or the line count checked in
// benchLongHistory no longer fits.
constexpr int historyRows = 1000000;

// Inserts the keys 1 to n inside one transaction, 500 rows to a statement, so 10,000 rows take 20
// statements. The test for the last i sends out a final batch that is smaller than 500.
void fill(Connection& c, int n)
{
    c.exec(QStringLiteral("BEGIN"));
    QStringList values;
    for (int i = 1; i <= n; ++i) {
        values << QStringLiteral("(%1, 'Nazwisko%1 Imię', 'Stanowisko %2', '2020-01-10', 26)").arg(i).arg(i % 50);
        if (values.size() == 500 || i == n) {
            c.exec(
                QStringLiteral("insert into pracownicy (id, \"NAZWISKOIMIE\", forma, \"DATAZAT\", \"URLOP\") values ") +
                values.join(','));
            // Without this the next statement would insert the same keys again.
            values.clear();
        }
    }
    c.exec(QStringLiteral("COMMIT"));
}

// Changes one column of every row and applies them in one go; the apply alone is timed.
double applyAll(Connection& c, int round)
{
    // Opened anew on each call, so the edits start from the values the previous round left in the
    // table.
    Dataset d(c, QStringLiteral("adprac"), QStringLiteral("select * from pracownicy"), true);
    d.open();
    const int forma = d.columnIndex(QStringLiteral("forma"));
    for (int r = 0; r < d.recordCount(); ++r) {
        d.setCurrentRow(r);
        d.edit();
        // The round is part of the text, so every round really changes the value: the row at index
        // 7 goes from "Stanowisko 7/0" to "Stanowisko 7/1". Posting the same text twice would
        // leave no real change to record.
        d.setFieldValue(QStringLiteral("forma"), QStringLiteral("Stanowisko %1/%2").arg(r).arg(round));
        d.post();
    }
    Q_UNUSED(forma);
    // Loading the rows and editing them stay outside the time, because the clock starts after the
    // last post.
    QElapsedTimer t;
    t.start();
    // A refused row means less work done and a time that cannot be compared, so anything but 0
    // ends the program with the first pending error.
    if (d.applyUpdates() != 0)
        qFatal("the apply was refused: %s", qPrintable(d.pendingErrors().value(0)));
    return t.nsecsElapsed() / 1e6;
}

void benchApply(QTextStream& out, const QString& what, Connection& recorded, Connection& plain)
{
    std::vector<double> a, b;
    // The two connections take turns within a round, so a drift in the machine's load falls on
    // both. They also get the same round number and therefore write the same texts.
    for (int round = 0; round < 5; ++round) {
        a.push_back(applyAll(recorded, round));
        b.push_back(applyAll(plain, round));
    }
    // Of the five sorted times the one at index 5 / 2 = 2 is the median, which a single slow round
    // does not move.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    printRatio(out,
               QStringLiteral("%1: an apply of %2 changed rows with their history, against the same apply "
                              "without it")
                   .arg(what)
                   .arg(rows),
               a[a.size() / 2], b[b.size() / 2], 1.3);
}

// A history of a million rows: 1,000 records changed a thousand times each, by ten people.
void fillHistory(Connection& c, bool server)
{
    c.exec(QStringLiteral("BEGIN"));
    if (server) {
        c.exec(QStringLiteral("insert into historia_zdarzenia (_klucz, czas, kto, stanowisko) select g, now() - g * "
                              "interval '1 second', 'osoba' || (g % 10), 'biuro' from generate_series(1, %1) g")
                   .arg(historyRows / 10));
        // Changes 1 to 10 get event (g + 9) / 10 = 1, changes 11 to 20 get event 2, and change
        // 1,000,000 gets event 100,000, so each change finds its event in the join. The key g %
        // 1000 + 1 runs through 1 to 1000.
        c.exec(QStringLiteral("insert into historia (_klucz, zdarzenie, tabela, klucz, operacja, zmiany) select g, "
                              "(g + 9) / 10, 'pracownicy', g % 1000 + 1, 'U', jsonb_build_object('forma', "
                              "jsonb_build_array('Stanowisko ' || g, 'Stanowisko ' || (g + 1))) from "
                              "generate_series(1, %1) g")
                   .arg(historyRows));
        // Rows inserted with explicit keys do not move the sequences. Without these two calls the
        // next recorded change would be given a number that is already taken.
        c.exec(QStringLiteral("select setval(pg_get_serial_sequence('historia', '_klucz'), %1)").arg(historyRows));
        c.exec(QStringLiteral("select setval(pg_get_serial_sequence('historia_zdarzenia', '_klucz'), %1)")
                   .arg(historyRows / 10));
        // Gives the planner statistics for the rows just loaded; without them it could choose a
        // poor plan and distort both sides of the comparison.
        c.exec(QStringLiteral("analyze historia"));
        c.exec(QStringLiteral("analyze historia_zdarzenia"));
    } else {
        // The recursive query counts from 1 to the limit in place of generate_series. QString::arg
        // replaces only a percent sign followed by a digit, so the strftime marks such as %Y and
        // %f pass through untouched.
        c.exec(QStringLiteral("with recursive g(n) as (select 1 union all select n + 1 from g where n < %1) insert "
                              "into historia_zdarzenia (_klucz, czas, kto, stanowisko) select n, strftime('%Y-%m-%dT%H:"
                              "%M:%fZ', 'now', '-' || n || ' seconds'), 'osoba' || (n % 10), 'biuro' from g")
                   .arg(historyRows / 10));
        // SQLite also drops the fraction when it divides integers, so the changes fall to the same
        // events and keys as on the server.
        c.exec(QStringLiteral("with recursive g(n) as (select 1 union all select n + 1 from g where n < %1) insert "
                              "into historia (_klucz, zdarzenie, tabela, klucz, operacja, zmiany) select n, (n + 9) / "
                              "10, 'pracownicy', n % 1000 + 1, 'U', json_object('forma', json_array('Stanowisko ' || "
                              "n, 'Stanowisko ' || (n + 1))) from g")
                   .arg(historyRows));
    }
    c.exec(QStringLiteral("COMMIT"));
}

double filteredQueryOnServer(Connection& c, const QString& who)
{
    // The server's own time for the same indexed query, as EXPLAIN ANALYZE reports it.
    const QList<QStringList> plan = c.backend().select(
        QStringLiteral("explain (analyze, format json) select h._klucz, z._klucz, z.czas, z.kto, z.stanowisko, "
                       "z.opis, z.rodzaj, z.cofa, h.tabela, h.klucz, h.operacja, h.zmiany::text from historia h join "
                       "historia_zdarzenia z on z._klucz = h.zdarzenie where h.tabela in ('pracownicy') and z.kto = "
                       "$1 order by h._klucz desc limit 10000"),
        {who});
    // The plan is read as one JSON text from the first field of the first row. If there is no such
    // row the text is empty, the label is not found and the result is 0.
    const QString json = plan.value(0).value(0);
    const qsizetype at = json.indexOf(QLatin1String("\"Execution Time\": "));
    // The label with its quotes, colon and space is 18 characters long, so the number starts right
    // after it and ends with the line. It is already in milliseconds.
    return at < 0 ? 0 : json.mid(at + 18).section(QLatin1Char('\n'), 0, 0).toDouble();
}

double filteredQueryInFile(Connection& c, const QString& who)
{
    // The clock covers preparing, binding and stepping. The statement goes to SQLite through the
    // connection's handle, past the program's own query layer, with the same columns, order and
    // limit as the server's query.
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c.handle(),
                       "select h._klucz, z._klucz, z.czas, z.kto, z.stanowisko, z.opis, z.rodzaj, z.cofa, h.tabela, "
                       "h.klucz, h.operacja, h.zmiany from historia h join historia_zdarzenia z on z._klucz = "
                       "h.zdarzenie where h.tabela in ('pracownicy') and z.kto = ? order by h._klucz desc limit 10000",
                       -1, &s, nullptr);
    const QByteArray name = who.toUtf8();
    sqlite3_bind_text(s, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    // Asking the size of all twelve columns makes SQLite produce each value instead of merely
    // stepping over the rows. The sum also shows whether anything came: with 0 bytes the function
    // returns 0, which the caller takes as a failure.
    qint64 bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int col = 0; col < 12; ++col)
            bytes += sqlite3_column_bytes(s, col);
    sqlite3_finalize(s);
    return bytes > 0 ? t.nsecsElapsed() / 1e6 : 0;
}

void benchLongHistory(QTextStream& out, const QString& what, Connection& c, bool server)
{
    fillHistory(c, server);
    // A record's history, as "Historia zmian" of its dialog shows it.
    const double shown = medianMs([&] {
        // Key 500 belongs to the changes whose number leaves 499 when divided by 1,000: 499, 1,499
        // and so on up to 999,499, which makes 1,000 lines. The count is read straight after
        // construction, with no event loop in between, so the constructor itself has to load them
        // all.
        HistoryWindow window(c, QStringLiteral("pracownicy"), 500, QStringLiteral("Nazwisko500 Imię"), nullptr);
        if (window.list()->model()->rowCount() != historyRows / 1000)
            qFatal("the record's history has %d lines", window.list()->model()->rowCount());
    });
    out << QStringLiteral("%1: a record's history out of %2 history rows shown in its window: %3 ms (target ≤ 50 "
                          "ms)%4\n")
               .arg(what)
               .arg(historyRows)
               .arg(shown, 0, 'f', 2)
               .arg(verdict(shown <= 50));
    // The register's history narrowed to a person.
    History::Filter f;
    f.tables = {QStringLiteral("pracownicy")};
    f.who = QStringLiteral("osoba3");
    // osoba3 has the events 3, 13, 23 and so on, 10,000 of them with 100,000 changes. The result
    // must still be exactly 10,000 long, the limit in the engine's queries, so that both sides
    // handle equally many rows.
    const auto ours = [&] {
        if (History::ofRegister(c, f).size() != 10000)
            qFatal("the person's changes were not found");
    };
    double mine = 0, engineTime = 0;
    // The server's figure comes out of the plan and not from a clock around the call, so the two
    // sides are measured one after the other and the median of the engine's five runs is picked
    // here.
    if (server) {
        mine = medianMs(ours);
        std::vector<double> v;
        for (int i = 0; i < 5; ++i)
            v.push_back(filteredQueryOnServer(c, f.who));
        std::sort(v.begin(), v.end());
        engineTime = v[2];
    } else {
        // In a file both sides can be timed by the same clock, so sideBySide runs them together
        // and gives back both times, ours first.
        std::tie(mine, engineTime) = sideBySide(ours, [&] {
            if (filteredQueryInFile(c, f.who) <= 0)
                qFatal("the engine's query found nothing");
        });
    }
    printRatio(out,
               QStringLiteral("%1: a register's history narrowed to a person (10,000 of %2 rows), against the "
                              "engine's own indexed query%3")
                   .arg(what)
                   .arg(historyRows)
                   .arg(server ? QStringLiteral(" (its execution time as EXPLAIN ANALYZE gives it)") : QString()),
               mine, engineTime, 2);
}

qint64 fileBytes(Connection& c)
{
    const QList<QStringList> size =
        c.backend().select(QStringLiteral("select page_count * page_size from pragma_page_count, pragma_page_size"));
    return size.value(0).value(0).toLongLong();
}

// What the history of a change takes on the disk (its rows, its event, their indexes), as the files grow by the same
// apply with and without it, against the bytes of the values the change records.
void benchStorage(QTextStream& out, Connection& recorded, Connection& plain)
{
    // Both sizes are taken before the apply, since only the growth counts and the earlier rounds
    // have already enlarged the files.
    const qint64 a = fileBytes(recorded), b = fileBytes(plain);
    // Round 100 was not used by benchApply, which runs 0 to 4, so again each row gets a new text.
    applyAll(recorded, 100);
    applyAll(plain, 100);
    // What the table itself grows by cancels out, as both files get the same apply. If the
    // recorded file grew by 1,500,000 bytes more, that is 150 bytes for each of the 10,000
    // changes.
    const double history = double((fileBytes(recorded) - a) - (fileBytes(plain) - b)) / rows;
    // Old and new text together: "Stanowisko 5/4" and "Stanowisko 5/100" count 14 + 16 = 30.
    // length() counts characters, which equals bytes here because these texts are plain ASCII. The
    // average takes in the updates of the earlier rounds too.
    const QList<QStringList> values = recorded.backend().select(QStringLiteral(
        "select avg(length(json_extract(zmiany, '$.forma[0]')) + length(json_extract(zmiany, '$.forma[1]'))) from "
        "historia where operacja = 'U' and tabela = 'pracownicy'"));
    const double perValues = values.value(0).value(0).toDouble();
    if (perValues <= 0)
        qFatal("no changes to measure");
    out << QStringLiteral("files: a change's history on the disk (its row, its share of the event, the indexes) %1 "
                          "bytes against the %2 bytes of the values it records → ratio %3 (target ≤ 2)%4\n")
               .arg(history, 0, 'f', 1)
               .arg(perValues, 0, 'f', 1)
               .arg(history / perValues, 0, 'f', 2)
               .arg(verdict(history / perValues <= 2));
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin. A platform given from outside is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // Declared outside the blocks that hold the connections, so the folder is removed only after
    // they have been destroyed.
    QTemporaryDir folder;
    const bool serverApplyOnly = app.arguments().contains(QStringLiteral("--server-apply"));
    // For a profiler: the files' apply alone.
    const bool filesApplyOnly = app.arguments().contains(QStringLiteral("--files-apply"));

    if (!serverApplyOnly) {
        // Files: the program's own connection records; the other is the same file's kind with nothing recording.
        Connection recorded(QStringLiteral("recorded"), Connection::Schema::Documents);
        recorded.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + folder.filePath("a.db")});
        recorded.connect();
        // Called before fill and only for this connection; this call is the whole difference
        // between the two files.
        History::recordChanges(recorded);
        Connection plain(QStringLiteral("plain"), Connection::Schema::Documents);
        plain.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + folder.filePath("b.db")});
        plain.connect();
        fill(recorded, rows);
        fill(plain, rows);
        benchApply(out, QStringLiteral("files"), recorded, plain);
        if (filesApplyOnly)
            return 0;
        benchStorage(out, recorded, plain);
    }
    if (!serverApplyOnly) {
        Connection c(QStringLiteral("long"), Connection::Schema::Documents);
        c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + folder.filePath("c.db")});
        c.connect();
        History::recordChanges(c);
        benchLongHistory(out, QStringLiteral("files"), c, false);
    }

    PgServer server;
    QString error;
    // The chain stops at the first step that fails, so error holds the message of that step.
    if (!server.start(&error) || !server.createDatabase(QStringLiteral("recorded"), &error) ||
        !server.createDatabase(QStringLiteral("plain"), &error) ||
        !server.createDatabase(QStringLiteral("long"), &error)) {
        out << "server: the PostgreSQL server did not start: " << error << "\n";
        return 1;
    }
    {
        // Nothing calls recordChanges on the server: there the triggers in the database record the
        // changes, and the plain database gets its difference by dropping them before it is
        // filled.
        Connection recorded(QStringLiteral("recorded"), Connection::Schema::Registers);
        recorded.setParams(server.params(QStringLiteral("recorded")));
        recorded.connect();
        Connection plain(QStringLiteral("plain"), Connection::Schema::Registers);
        plain.setParams(server.params(QStringLiteral("plain")));
        plain.connect();
        // Like for like: the same tables, their history's triggers dropped.
        for (const char* suffix : {"_historia_w", "_historia_z", "_historia_u", "_historia_o"})
            plain.exec(QStringLiteral("drop trigger \"pracownicy%1\" on pracownicy").arg(QLatin1String(suffix)));
        fill(recorded, rows);
        fill(plain, rows);
        benchApply(out, QStringLiteral("server"), recorded, plain);
    }
    if (!serverApplyOnly) {
        Connection c(QStringLiteral("long"), Connection::Schema::Registers);
        c.setParams(server.params(QStringLiteral("long")));
        c.connect();
        benchLongHistory(out, QStringLiteral("server"), c, true);
    }
    return 0;
}
