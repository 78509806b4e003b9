// A writer killed at random moments never leaves a damaged file or half an apply behind; an employee added and
// killed at any write never shares an identifier with the next one.
#include "connection.h"
#include "dataset.h"
#include "ffdb.h"
#include "filerows.h"
#include "killingvfs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sqlite3.h>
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

void startUp(Tfdb& fdb)
{
    fdb.replaceDeclarations();
    fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
    fdb.setUpConnection(fdb.adConnection2, QStringLiteral("rendo.db"));
    fdb.setUpConnection(fdb.aDConnection3, QStringLiteral("deklaracje.db"));
    fdb.setUpConnection(fdb.aDConnection4, QStringLiteral("auta.db"));
    fdb.openDatasets();
    fdb.seedIds();
}

// What "Dodaj" and the employee dialog's Ok do: take the identifier, store the employee, advance the counter.
qint64 addEmployee(Tfdb& fdb, const QString& name)
{
    const qint64 id = fdb.takeId();
    fdb.adprac.insert();
    fdb.adprac.setFieldValue(QStringLiteral("id"), id);
    fdb.adprac.setFieldValue(QStringLiteral("NAZWISKOIMIE"), name);
    if (fdb.adprac.applyUpdates() != 0)
        return -1;
    fdb.adprac.close();
    fdb.adprac.open();
    fdb.advanceId();
    return id;
}

// Copies every file of one folder into another, replacing what is there.
void copyFolder(const QString& from, const QString& to)
{
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile::remove(QDir(to).filePath(name));
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
    }
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLeavesWholeApplies();
    void killedAddNeverRepeatsAnIdentifier();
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

// The add path killed before each of its writes in turn (the employee into halvik.db, the counter into
// rendo.db): the program started again over what is left gives the next employee an identifier of its own.
void TestCrashSafety::killedAddNeverRepeatsAnIdentifier()
{
    QTemporaryDir seed, dir;
    {
        Tfdb fdb(seed.path());
        startUp(fdb);
        for (const char* name : {"Nowak Anna", "Wiśniewski Łukasz", "Zając Żaneta"})
            QVERIFY(addEmployee(fdb, QString::fromUtf8(name)) > 0);
        fdb.adurlopy.insert();
        fdb.adurlopy.setFieldValue(QStringLiteral("idprac"), 3);
        QCOMPARE(fdb.adurlopy.applyUpdates(), 0);
    }
    int behind = 0; // kills that left the employee stored and the counter not yet advanced
    bool finished = false;
    int killAt = 1;
    for (; !finished && killAt < 1000; ++killAt) {
        copyFolder(seed.path(), dir.path());
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            killing::install(killAt);
            Tfdb fdb(dir.path());
            startUp(fdb);
            _exit(addEmployee(fdb, QStringLiteral("Kowalczyk Jan")) == 4 ? 0 : 3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        finished = WIFEXITED(status);
        if (finished)
            QCOMPARE(WEXITSTATUS(status), 0);
        else
            QCOMPARE(WTERMSIG(status), SIGKILL);

        // What the files hold as the killed program left them (a journal left behind is rolled back first).
        const auto left = [&](const char* file, const char* sql) {
            Connection c(QStringLiteral("left"));
            c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath(file)});
            c.connect();
            return fileRows(c, QString::fromUtf8(sql)).value(0).toLongLong();
        };
        if (left("halvik.db", "select count(*) from pracownicy where id = 4") == 1 &&
            left("rendo.db", "select id from id") == 4)
            ++behind;

        Tfdb fdb(dir.path());
        startUp(fdb);
        const qint64 next = addEmployee(fdb, QStringLiteral("Pawlak Ewa"));
        QVERIFY(next >= 4);
        QCOMPARE(fileRows(fdb.adConnection1, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(fileRows(fdb.adConnection2, "PRAGMA integrity_check"), QStringList{"ok"});
        const QStringList ids =
            fileRows(fdb.adConnection1, "select count(*), count(distinct id), max(id) from pracownicy");
        const QStringList fields = ids.value(0).split('|');
        QVERIFY2(
            fields.value(0) == fields.value(1),
            qPrintable(
                QStringLiteral("killed before write %1: two employees share an identifier (%2)")
                    .arg(killAt)
                    .arg(fileRows(fdb.adConnection1, "select id || ' ' || NAZWISKOIMIE from pracownicy").join(", "))));
        QCOMPARE(fileRows(fdb.adConnection1, "select id from pracownicy where NAZWISKOIMIE = 'Pawlak Ewa'"),
                 QStringList{QString::number(next)});
        QVERIFY(fileRows(fdb.adConnection2, "select id from id").value(0).toLongLong() > fields.value(2).toLongLong());
    }
    QVERIFY2(finished, "the add never ran to its end");
    QVERIFY2(behind > 0, "no kill fell between storing the employee and advancing the counter");
    qInfo("%d writes killed in turn, %d of them left the counter behind the stored employee", killAt - 1, behind);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
