// The registers on a PostgreSQL server: opening 10,000 employees against psql's \copy of the same table (and
// against Qt's own PostgreSQL driver, which decided the choice of libpq), and how soon a change stored on one
// desk shows on another. A server of its own on 127.0.0.1; ratios measured side by side in one run.
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "pgserver.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QSqlDriver>
#include <QTableView>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

namespace
{

// Starts a PostgreSQL server, fills a table of employees and measures two things: how long a fresh
// process takes to open it, and how long a stored change takes to appear on other desks. The same
// executable plays each part, chosen by its first argument: without one it is the bench, with a
// switch it is a reader or a desk started by the bench. Readers answer by exit code, desks by
// lines on standard output. Opening is measured first, because the readers expect exactly this
// number of rows and benchChangeSeen adds more.
const int employees = 10000;

// Sorts its own copy, so the caller's order stays. The vector must not be empty; with an even
// count the upper of the two middle values is taken.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A fresh process for each way of reading, so that each pays for its own start and connection.
double timeProcess(const QString& program, const QStringList& arguments)
{
    // Started before the process, so loading the program counts as well as its connection and its
    // reading.
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    // Lets the child's own split into connecting and reading, printed by measureOpen under the
    // same variable, through to the terminal.
    if (qEnvironmentVariableIsSet("RENDO_BENCH_DETAIL"))
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    p.waitForFinished(120000);
    // The exit code is how a reader says that it got the wrong rows. The time is returned all the
    // same; the warning is what marks it.
    if (p.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return clock.nsecsElapsed() / 1e6;
}

// Runs in the child: connects, reads the whole table into a dataset and exits with 0 only when all
// the employees came. The time that gets reported is taken outside by timeProcess; the clock in
// here serves the detail line alone.
int measureOpen(const QString& port)
{
    Connection c(QStringLiteral("bench"), Connection::Schema::Registers);
    c.setParams({QStringLiteral("DriverID=PG"), QStringLiteral("Server=127.0.0.1"), QStringLiteral("Port=") + port,
                 QStringLiteral("Database=bench"), QStringLiteral("User_Name=rendo")});
    QElapsedTimer clock;
    clock.start();
    c.connect();
    const qint64 connected = clock.nsecsElapsed();
    Dataset d(c, QStringLiteral("adprac"), QStringLiteral("select * from pracownicy"), true);
    d.open();
    if (qEnvironmentVariableIsSet("RENDO_BENCH_DETAIL"))
        fprintf(stderr, "connect %.1f ms, read %.1f ms\n", connected / 1e6, (clock.nsecsElapsed() - connected) / 1e6);
    return d.recordCount() == employees ? 0 : 1;
}

// The yardstick for measureOpen: the same table through QSqlQuery, with the key and the row
// version selected beside the columns. Exits with 2 when the connection fails and with 1 when the
// row count is wrong or no text was read.
int measureQtDriver(const QString& port)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port.toInt());
    db.setDatabaseName(QStringLiteral("bench"));
    db.setUserName(QStringLiteral("rendo"));
    if (!db.open())
        return 2;
    QSqlQuery q(db);
    // Has to be set before exec to take effect; the rows are read once from first to last, so no
    // way back is needed.
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select _klucz, xmin::text::bigint, * from pracownicy"));
    int rows = 0;
    qint64 sum = 0;
    while (q.next()) {
        // Turning the values into strings makes the driver decode them, and the sum, checked at
        // the end, keeps that work in use.
        for (int c = 0; c < 9; ++c)
            sum += q.value(c).toString().size();
        ++rows;
    }
    return rows == employees && sum > 0 ? 0 : 1;
}

// The monotonic clock is shared by all processes of one machine, so a time stamped by a desk can
// be subtracted from one taken in the bench. 12 s and 345 ns become 12000000345.
qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QStringList deskParams(const QString& port)
{
    return {QStringLiteral("DriverID=PG"), QStringLiteral("Server=127.0.0.1"), QStringLiteral("Port=") + port,
            QStringLiteral("Database=bench"), QStringLiteral("User_Name=rendo")};
}

// Another desk, in a process of its own (rendo_bench_server --desk PORT): the employees in a grid, refreshed as the
// program refreshes them. Says "ready" once it shows them, then for each row it shows anew the row's leave left
// ("URLOPUZAOST") and the monotonic clock once the grid has painted it; ends when its standard input closes.
int runDesk(const QString& port)
{
    Connection c(QStringLiteral("desk"), Connection::Schema::Registers);
    c.setParams(deskParams(port));
    c.connect();
    Dataset d(c, QStringLiteral("adprac"), QStringLiteral("select * from pracownicy"), true);
    // Connected before the dataset opens, so that a change announced after the rows were read
    // finds a listener. An announcement that names no table is passed on too.
    QObject::connect(&c, &Connection::rowsChanged, &d, [&d](const TableChange& change) {
        if (change.table.isEmpty() || change.table == d.tableName())
            d.refreshChanges(change);
    });
    d.open();
    DatasetModel model(d);
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 600);
    view.show();
    // Lets the window lay itself out and paint before "ready" is printed, so that the first change
    // is not charged with the first painting.
    QApplication::processEvents();
    const int column = d.columnIndex(QStringLiteral("URLOPUZAOST"));
    // The dataset's row goes through modelRow first, as the grid works with the model's numbering.
    QObject::connect(&d, &Dataset::rowChanged, &view, [&](int row) {
        // The changed row painted where the grid shows it (a row out of sight has nothing to paint).
        const QRect shown = view.visualRect(model.index(model.modelRow(row), 0));
        // repaint draws at once, whereas update would only queue the painting, and the time below
        // would then be taken too early. The strip is one row high and as wide as the viewport.
        if (shown.isValid() && shown.intersects(view.viewport()->rect()))
            view.viewport()->repaint(QRect(0, shown.top(), view.viewport()->width(), shown.height()));
        // The stored number first, then the time, as in "1001 8123456789": the bench finds its
        // change by the first and computes with the second.
        std::printf("%lld %lld\n", static_cast<long long>(d.value(row, column).toLongLong()),
                    static_cast<long long>(monotonicNs()));
        // Standard output is a pipe here and buffered in blocks; without the flush the line would
        // sit in the buffer while the bench waits for it.
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&input] {
        char c = 0;
        // read gives 0 once the bench has closed its end and a negative value on an error; both
        // end the desk, while bytes that arrive are dropped. A closed pipe stays readable, so the
        // notifier is switched off to keep it from firing again.
        if (::read(STDIN_FILENO, &c, 1) <= 0) {
            input.setEnabled(false);
            QApplication::quit();
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}

// One change on desk A (the bench) until every other desk shows it, the median of 21 changes; beside it, the least
// any desk could do: Qt's own PostgreSQL driver hearing the same announcement and reading the one row it names.
void benchChangeSeen(QTextStream& out, PgServer& server, const QString& port, int rows)
{
    {
        Connection c(QStringLiteral("fill"), Connection::Schema::Registers);
        c.setParams(server.params(QStringLiteral("bench")));
        c.connect();
        // Adds only the missing rows, so the sizes must come in rising order. With 10000 rows
        // present, a size of 10000 gives an empty series and 100000 adds the numbers 10001 to
        // 100000.
        c.exec(
            QStringLiteral("insert into pracownicy (id, \"NAZWISKOIMIE\", forma, \"DATAZAT\", \"URLOP\", "
                           "\"URLOPUZAOST\") select g, 'Pracownik numer ' || g || ' Żółćń', 'umowa o pracę', "
                           "date '2020-01-01' + (g % 1000)::int, 26, g % 26 from generate_series((select count(*) from "
                           "pracownicy) + 1, %1) g")
                .arg(rows));
        // Brings the planner's statistics up to date after the bulk insert. It is sent alone
        // because PostgreSQL refuses vacuum inside a transaction block.
        c.exec(QStringLiteral("vacuum analyze pracownicy"));
    }
    Connection a(QStringLiteral("a"), Connection::Schema::Registers);
    a.setParams(server.params(QStringLiteral("bench")));
    a.connect();
    Dataset onA(a, QStringLiteral("adprac"), QStringLiteral("select * from pracownicy"), true);
    onA.open();
    // The name carries the size, as addDatabase replaces an earlier connection of the same name.
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare%1").arg(rows));
    bare.setHostName(QStringLiteral("127.0.0.1"));
    bare.setPort(port.toInt());
    bare.setDatabaseName(QStringLiteral("bench"));
    bare.setUserName(QStringLiteral("rendo"));
    bare.open();
    qint64 bareSeen = 0;
    QObject::connect(
        bare.driver(), &QSqlDriver::notification,
        [&](const QString&, QSqlDriver::NotificationSource, const QVariant& payload) {
            // Takes the key of the first row named: from "word 38:912,39:913" the part after the
            // space, then "38:912" up to the comma, then 38 before the colon.
            const QString item = payload.toString().section(QLatin1Char(' '), 1).section(QLatin1Char(','), 0, 0);
            QSqlQuery q(bare);
            q.prepare(QStringLiteral("select _klucz, xmin::text::bigint, * from pracownicy where _klucz = ?"));
            q.addBindValue(item.section(QLatin1Char(':'), 0, 0).toLongLong());
            q.exec();
            // Stamped after the row has been fetched, so the time covers the announcement and the
            // reading. 0 means nothing has been seen yet.
            if (q.next())
                bareSeen = monotonicNs();
        });
    bare.driver()->subscribeToNotification(QStringLiteral("rendo_wiersze"));
    // Runs on through both loops below, so each change in this call stores a number of its own,
    // from 1001 up, and a desk's line can be matched to its change.
    int value = 1000;
    const auto change = [&](int row) {
        onA.setCurrentRow(row);
        onA.edit();
        onA.setFieldValue(QStringLiteral("URLOPUZAOST"), ++value);
        onA.applyUpdates();
    };
    std::vector<double> bareTimes;
    for (int i = 0; i < 21; ++i) {
        bareSeen = 0;
        const qint64 start = monotonicNs();
        change(i * 37 % rows);
        QElapsedTimer limit;
        limit.start();
        // The driver delivers notifications through this thread's event loop, so the wait has to
        // keep processing events. A change not heard within ten seconds is left out of the median.
        while (bareSeen == 0 && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (bareSeen > 0)
            bareTimes.push_back(double(bareSeen - start) / 1e6);
    }
    // Keeps the bare driver's query from running while the desks are timed.
    bare.driver()->unsubscribeFromNotification(QStringLiteral("rendo_wiersze"));
    for (const int desks : {2, 20}) {
        std::vector<std::unique_ptr<QProcess>> others;
        // Desk A is the bench itself and counts as one, so 2 desks start one process and 20 start
        // nineteen.
        for (int d = 1; d < desks; ++d) {
            others.push_back(std::make_unique<QProcess>());
            others.back()->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--desk"), port});
        }
        bool ready = true;
        // The desks load side by side and are waited for in turn, up to ten minutes for each
        // silence. After one fails, the rest are not waited for.
        for (auto& p : others) {
            while (ready && !p->canReadLine())
                ready = p->waitForReadyRead(600000);
            ready = ready && p->readLine().trimmed() == "ready";
        }
        std::vector<double> seen;
        for (int i = 0; ready && i < 21; ++i) {
            const qint64 start = monotonicNs();
            change(i % 20); // rows the grids show
            qint64 last = 0;
            // Reading the desks one after another does not distort the result, since each stamped
            // its time itself. The latest stamp counts: a start at 100 ms and stamps at 108 and
            // 113 ms give 13 ms.
            for (auto& p : others) {
                qint64 at = 0;
                while (at == 0) {
                    // Waits for a whole line, giving up after 30 s of silence; at then stays 0 and
                    // the round ends.
                    while (!p->canReadLine())
                        if (!p->waitForReadyRead(30000))
                            break;
                    if (!p->canReadLine())
                        break;
                    const QList<QByteArray> line = p->readLine().trimmed().split(' ');
                    // Lines with another number belong to other changes and are read past.
                    if (line.value(0).toInt() == value)
                        at = line.value(1).toLongLong();
                }
                last = at == 0 ? 0 : std::max(last, at);
                if (at == 0)
                    break;
            }
            if (last == 0) {
                ready = false;
                break;
            }
            seen.push_back(double(last - start) / 1e6);
        }
        for (auto& p : others) {
            // Closing the desk's standard input is its signal to quit; one still running after 30
            // s is killed. This is done after a failed round too.
            p->closeWriteChannel();
            if (!p->waitForFinished(30000))
                p->kill();
        }
        if (!ready || seen.empty()) {
            out << QStringLiteral("  a change seen on every other desk, %1 rows, %2 desks: a desk did not answer "
                                  "(target ≤ 20 ms) MISSED\n")
                       .arg(rows)
                       .arg(desks);
            continue;
        }
        // A floor of 0 stands for no announcement heard; the report then prints words in its place
        // and leaves out the division.
        const double ms = median(seen), floor = bareTimes.empty() ? 0 : median(bareTimes);
        out << QStringLiteral("  a change seen on every other desk (its grid painted), %1 rows, %2 desks: median %3 "
                              "ms of 21 changes, worst %4 ms; Qt's QPSQL hearing the announcement and reading its "
                              "row: %5 ms → ratio %6 (target ≤ 20 ms)%7\n")
                   .arg(rows)
                   .arg(desks)
                   .arg(ms, 0, 'f', 1)
                   .arg(*std::max_element(seen.begin(), seen.end()), 0, 'f', 1)
                   .arg(floor > 0 ? QString::number(floor, 'f', 1) : QStringLiteral("(no announcement heard)"))
                   .arg(floor > 0 ? QString::number(ms / floor, 'f', 2) : QStringLiteral("—"))
                   .arg(verdict(ms <= 20));
        out.flush();
    }
}
} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, which is when the platform plugin is chosen; without
    // it the desks would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The switches are handled before the server is started, so a child uses the bench's server by
    // its port and starts none of its own.
    if (args.size() == 3 && args[1] == QLatin1String("--desk"))
        return runDesk(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("--measure-open"))
        return measureOpen(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("--measure-qt"))
        return measureQtDriver(args[2]);

    QTextStream out(stdout);
    PgServer server;
    QString error;
    // The database is created only once the server runs, and error holds the message of whichever
    // step failed.
    if (!server.start(&error) || !server.createDatabase(QStringLiteral("bench"), &error)) {
        out << "the PostgreSQL server did not start: " << error << '\n';
        return 1;
    }
    const QString port = QString::number(server.port());
    {
        Connection c(QStringLiteral("setup"), Connection::Schema::Registers);
        c.setParams(server.params(QStringLiteral("bench")));
        c.connect();
        // Employee 27, for example, is hired on 2020-01-28 and has 1 day of 26 left. The days left
        // stay within 0 to 25, below the numbers benchChangeSeen writes.
        c.exec(QStringLiteral("insert into pracownicy (id, \"NAZWISKOIMIE\", forma, \"DATAZAT\", \"URLOP\", "
                              "\"URLOPUZAOST\") select g, 'Pracownik numer ' || g || ' Żółćń', 'umowa o pracę', "
                              "date '2020-01-01' + (g % 1000), 26, g % 26 from generate_series(1, %1) g")
                   .arg(employees));
    }
    out << "Registers on a PostgreSQL server (" << employees << " employees, 127.0.0.1)\n";
    std::vector<double> ours, copy, qt;
    const QString psql = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    // The three ways take turns within each round, so a slow spell of the machine falls on all of
    // them; the median of five is the third value.
    for (int i = 0; i < 5; ++i) {
        ours.push_back(timeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-open"), port}));
        // \copy sends the whole table to the client, which throws it away: a full transfer with no
        // dataset to build. -X skips the user's psqlrc, whose settings could alter the timing.
        copy.push_back(timeProcess(psql, {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), port,
                                          QStringLiteral("-U"), QStringLiteral("rendo"), QStringLiteral("-d"),
                                          QStringLiteral("bench"), QStringLiteral("-X"), QStringLiteral("-q"),
                                          QStringLiteral("-c"), QStringLiteral("\\copy pracownicy to /dev/null")}));
        qt.push_back(timeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-qt"), port}));
    }
    out << QStringLiteral(
               "  open (fresh process, connect + read): %1 ms; psql \\copy: %2 ms; ratio %3 (target <= 2)%4\n")
               .arg(median(ours), 0, 'f', 1)
               .arg(median(copy), 0, 'f', 1)
               .arg(median(ours) / median(copy), 0, 'f', 2)
               .arg(verdict(median(ours) / median(copy) <= 2));
    out << QStringLiteral("  Qt's QPSQL driver reading the same rows: %1 ms; libpq straight into the dataset: "
                          "%2 ms (ratio %3)\n")
               .arg(median(qt), 0, 'f', 1)
               .arg(median(ours), 0, 'f', 1)
               .arg(median(ours) / median(qt), 0, 'f', 2);
    out.flush();

    // A change on desk A until every other desk shows it, at three sizes and with 2 and 20 desks.
    for (const int rows : {10000, 100000, 1000000})
        benchChangeSeen(out, server, port, rows);
    return 0;
}
