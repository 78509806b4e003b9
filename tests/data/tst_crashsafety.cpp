// A writer killed at random moments never leaves a damaged file or half an apply behind.
#include "connection.h"
#include "dataset.h"
#include "filerows.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Rows start at five with generation 0. Apply k sets every row's generation to k, adds two rows and deletes
// the first: after it the file holds 5 + k rows, all of generation k.
int runWriter(const QString& file)
{
    Connection connection(QStringLiteral("writer"));
    connection.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
    connection.connect();
    Dataset rows(connection, QStringLiteral("rows"), QStringLiteral("select * from t"), true);
    rows.open();
    qint64 generation = 0;
    for (rows.first(); !rows.eof(); rows.next())
        generation = qMax(generation, rows.fieldValue(QStringLiteral("gen")).toLongLong());
    for (;;) {
        ++generation;
        for (rows.first(); !rows.eof(); rows.next()) {
            rows.edit();
            rows.setFieldValue(QStringLiteral("gen"), generation);
            rows.post();
        }
        for (int i = 0; i < 2; ++i) {
            rows.insert();
            rows.setFieldValue(QStringLiteral("gen"), generation);
            rows.setFieldValue(QStringLiteral("payload"), QString(200, QLatin1Char('x')));
            rows.post();
        }
        rows.first();
        rows.remove();
        if (rows.applyUpdates() != 0)
            return 2;
    }
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLeavesWholeApplies();
};

void TestCrashSafety::killedWriterLeavesWholeApplies()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("crash.db"));
    {
        Connection c(QStringLiteral("seed"));
        c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
        c.connect();
        c.exec(QStringLiteral("CREATE TABLE t (gen INTEGER, payload TEXT);"
                              "INSERT INTO t VALUES (0,'a'),(0,'b'),(0,'c'),(0,'d'),(0,'e');"));
    }
    const int kills =
        qEnvironmentVariableIntValue("RENDO_CRASH_KILLS") > 0 ? qEnvironmentVariableIntValue("RENDO_CRASH_KILLS") : 100;
    QRandomGenerator random(20261216);
    qint64 last = 0;
    for (int i = 0; i < kills; ++i) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0)
            _exit(runWriter(file));
        usleep(static_cast<useconds_t>(random.bounded(2000, 40000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY2(WIFSIGNALED(status), "the writer stopped by itself");

        Connection check(QStringLiteral("check"));
        check.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
        check.connect();
        QCOMPARE(fileRows(check, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        const QStringList state = fileRows(check, QStringLiteral("select count(*), min(gen), max(gen) from t"));
        const QStringList fields = state.value(0).split(QLatin1Char('|'));
        const qint64 generation = fields.value(2).toLongLong();
        QVERIFY2(fields.value(1) == fields.value(2),
                 qPrintable(QStringLiteral("half an apply: %1").arg(state.value(0))));
        QCOMPARE(fields.value(0).toLongLong(), 5 + generation);
        QVERIFY(generation >= last);
        last = generation;
    }
    QVERIFY2(last > 0, "no apply completed between the kills");
    qInfo("%d kills, %lld applies completed", kills, last);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
