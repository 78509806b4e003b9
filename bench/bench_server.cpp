// The registers on a PostgreSQL server: opening 10,000 employees against psql's \copy of the same table (and
// against Qt's own PostgreSQL driver, which decided the choice of libpq), and how soon a change stored on one
// desk shows on another. A server of its own on 127.0.0.1; ratios measured side by side in one run.
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "pgserver.h"

#include <QCoreApplication>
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

// Shared by both sides: main() inserts this many rows, and the measured processes compare what
// they read with it.
const int employees = 10000;

// Sorts its own copy. Five times give the third smallest; the hundred changes below give index 50,
// the upper of the two middle ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A fresh process for each way of reading, so that each pays for its own start and connection.
double timeProcess(const QString& program, const QStringList& arguments)
{
    // Started before the process, so launching, loading the libraries, connecting and reading all
    // count, for each of the programs alike.
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    // With the variable set, the child's error output goes straight to this process's own, which
    // is how the split of times printed by measureOpen() becomes visible.
    if (qEnvironmentVariableIsSet("RENDO_BENCH_DETAIL"))
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    p.waitForFinished(120000);
    // The measuring modes return non-zero when they read the wrong number of rows, so a short read
    // is reported here and does not pass for a fast one.
    if (p.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return clock.nsecsElapsed() / 1e6;
}

// Runs in the child process. Its result is the exit code alone; the time that counts is taken
// outside by timeProcess(), and the clock here serves only the detailed output.
int measureOpen(const QString& port)
{
    Connection c(QStringLiteral("bench"), Connection::Schema::Registers);
    // The child is given only the port, so the database and the user are spelled out here and must
    // match what main() creates and what it passes to psql.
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

// The same read through Qt's driver, also in a child process: 2 means no connection, 1 a wrong
// number of rows, 0 success.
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
    // Forward only, so the query need not support going back to earlier rows.
    q.setForwardOnly(true);
    // xmin is PostgreSQL's system column with the transaction that wrote the row version. Its type
    // has no direct cast to bigint, so it goes through text.
    q.exec(QStringLiteral("select _klucz, xmin::text::bigint, * from pracownicy"));
    int rows = 0;
    // Adding up the lengths makes each fetched value pass through a conversion to text, and
    // testing the sum at the end keeps that work in use.
    qint64 sum = 0;
    while (q.next()) {
        for (int c = 0; c < 9; ++c)
            sum += q.value(c).toString().size();
        ++rows;
    }
    return rows == employees && sum > 0 ? 0 : 1;
}

} // namespace

// The program is also its own child: with a measuring flag and a port it takes one of the first
// two branches and returns before a server is started. Without them it runs the whole benchmark.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--measure-open"))
        return measureOpen(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("--measure-qt"))
        return measureQtDriver(args[2]);

    QTextStream out(stdout);
    // Lives until main() returns, so the server is there for the child processes and for both
    // desks below.
    PgServer server;
    QString error;
    if (!server.start(&error) || !server.createDatabase(QStringLiteral("bench"), &error)) {
        out << "the PostgreSQL server did not start: " << error << '\n';
        return 1;
    }
    const QString port = QString::number(server.port());
    {
        // In a block of its own, so this connection is gone before the measuring starts. The hire
        // dates repeat every 1000 rows and the leave left runs from 0 to 25.
        Connection c(QStringLiteral("setup"), Connection::Schema::Registers);
        c.setParams(server.params(QStringLiteral("bench")));
        c.connect();
        c.exec(QStringLiteral("insert into pracownicy (id, \"NAZWISKOIMIE\", forma, \"DATAZAT\", \"URLOP\", "
                              "\"URLOPUZAOST\") select g, 'Pracownik numer ' || g || ' Żółćń', 'umowa o pracę', "
                              "date '2020-01-01' + (g % 1000), 26, g % 26 from generate_series(1, %1) g")
                   .arg(employees));
    }
    out << "Registers on a PostgreSQL server (" << employees << " employees, 127.0.0.1)\n";
    std::vector<double> ours, copy, qt;
    const QString psql = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    for (int i = 0; i < 5; ++i) {
        ours.push_back(timeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-open"), port}));
        // \copy brings the whole table over the connection to the client, and /dev/null throws it
        // away, so this is the cost of the transfer with hardly any work on the rows. -X keeps a
        // user's start-up file for psql out of the time.
        copy.push_back(timeProcess(psql, {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), port,
                                          QStringLiteral("-U"), QStringLiteral("rendo"), QStringLiteral("-d"),
                                          QStringLiteral("bench"), QStringLiteral("-X"), QStringLiteral("-q"),
                                          QStringLiteral("-c"), QStringLiteral("\\copy pracownicy to /dev/null")}));
        qt.push_back(timeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-qt"), port}));
    }
    // Medians of 90 ms and 50 ms would print as ratio 1.80, within the target.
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

    // A change on desk A until desk B's grid has read it again.
    Connection a(QStringLiteral("a"), Connection::Schema::Registers), b(QStringLiteral("b"), Connection::Schema::Registers);
    a.setParams(server.params(QStringLiteral("bench")));
    b.setParams(server.params(QStringLiteral("bench")));
    a.connect();
    b.connect();
    Dataset onA(a, QStringLiteral("adprac"), QStringLiteral("select * from pracownicy"), true);
    Dataset onB(b, QStringLiteral("adprac"), QStringLiteral("select * from pracownicy"), true);
    // Refreshes on a change to any table, as the name passed is ignored; only pracownicy is
    // changed here.
    QObject::connect(&b, &Connection::tableChanged, &onB, [&onB](const QString&) { onB.refresh(); });
    onA.open();
    onB.open();
    std::vector<double> seen;
    for (int i = 0; i < 100; ++i) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Connected before the change is made, so the reset it causes on desk B cannot come before
        // anyone listens. quit() has no effect on a loop that is not running, so the reset has to
        // arrive within exec().
        const auto done = QObject::connect(&onB, &Dataset::reset, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        // Each round changes another row, from 0 to 99. The clock is already running, so the edit
        // and its storing on desk A are part of the time.
        onA.setCurrentRow(i);
        onA.edit();
        onA.setFieldValue(QStringLiteral("URLOPUZAOST"), i);
        onA.applyUpdates();
        // Started only after the change is stored. If no reset comes, the loop ends after 10
        // seconds and the round counts with more than 10000 ms, which shows as a missed worst
        // case.
        limit.start(10000);
        loop.exec();
        seen.push_back(clock.nsecsElapsed() / 1e6);
        // Each round has its own loop, so the link made for this one is dropped before the next.
        QObject::disconnect(done);
    }
    // A single slow change is enough to miss this target, while the median hides it.
    const double worst = *std::max_element(seen.begin(), seen.end());
    out << QStringLiteral("  a change seen on a second desk (100 changes): median %1 ms (target <= 500)%2, worst %3 ms "
                          "(target <= 2000)%4\n")
               .arg(median(seen), 0, 'f', 1)
               .arg(verdict(median(seen) <= 500))
               .arg(worst, 0, 'f', 1)
               .arg(verdict(worst <= 2000));
    return 0;
}
