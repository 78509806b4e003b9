// Ten desks write to one server at once and are killed at random moments: no update is lost, no identifier
// is given twice, and the server holds exactly what the desks were told was stored.
#include "connection.h"
#include "dataset.h"
#include "ffdb.h"
#include "pgserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A line to the writer's log, on the disk before the writer goes on: a kill loses no reported outcome.
void note(int fd, const QByteArray& line)
{
    const QByteArray text = line + '\n';
    // A short or failed write ends the writer with code 4, so a log that can't be trusted never
    // goes on growing.
    if (::write(fd, text.constData(), static_cast<size_t>(text.size())) != text.size())
        _exit(4);
    fsync(fd);
}

// One desk: adds its own employees, deletes some of them again, and adds one to the shared counter row
// (URLOP of the employee with id 1) over and over. Each try is noted before the apply and its outcome after.
[[noreturn]] void runWriter(const QString& folder, const QString& log, int writer, int start, quint32 seed)
{
    // O_APPEND lets a restarted writer go on in the same log, so one file tells the story of all
    // the lives of that writer.
    const int fd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    QRandomGenerator random(seed);
    try {
        Tfdb fdb(folder);
        fdb.setUpServer();
        Dataset& adprac = fdb.adprac;
        adprac.open();
        for (int step = 0;; ++step) {
            const int what = random.bounded(3);
            if (what == 0) {
                const qint64 id = fdb.takeId();
                // Writer 3, start 12, step 5 gives "w3-12-5". The step begins at 0 again after a
                // restart, and the start number keeps the names apart. The name holds no space,
                // because the log is later split on spaces.
                const QByteArray name = QByteArray("w") + QByteArray::number(writer) + '-' +
                                        QByteArray::number(start) + '-' + QByteArray::number(step);
                adprac.insert();
                adprac.setFieldValue("id", id);
                adprac.setFieldValue("NAZWISKOIMIE", QString::fromLatin1(name));
                // Noted before the apply: a kill between the two notes leaves a try without an
                // outcome, which the parent counts as uncertain.
                note(fd, "try insert " + name + ' ' + QByteArray::number(id));
                note(fd, adprac.applyUpdates() == 0 ? "ok" : "refused");
            } else if (what == 1) {
                // One of its own rows, if it has one.
                int row = -1;
                // The start number is left out, so rows from earlier lives of this writer match
                // too, but never the rows of another desk.
                const QString mine = QStringLiteral("w%1-").arg(writer);
                for (int r = 0; r < adprac.recordCount() && row < 0; ++r)
                    if (adprac.value(r, adprac.columnIndex("NAZWISKOIMIE")).toString().startsWith(mine))
                        row = r;
                if (row < 0)
                    continue;
                adprac.setCurrentRow(row);
                // The name is read while the row is still the current one, before remove().
                note(fd, "try delete " + adprac.fieldValue("NAZWISKOIMIE").toString().toLatin1());
                adprac.remove();
                note(fd, adprac.applyUpdates() == 0 ? "ok" : "refused");
            } else {
                for (int r = 0; r < adprac.recordCount(); ++r)
                    if (adprac.value(r, adprac.columnIndex("id")).toLongLong() == 1)
                        adprac.setCurrentRow(r);
                adprac.edit();
                // The sum is made from the value in this desk's own dataset. If two desks both
                // hold 5 and both were told that their 6 was stored, one addition would be lost,
                // and the counter check at the end would find it.
                adprac.setFieldValue("URLOP", adprac.fieldValue("URLOP").toLongLong() + 1);
                note(fd, "try add");
                note(fd, adprac.applyUpdates() == 0 ? "ok" : "refused");
            }
        }
    } catch (const std::exception& e) {
        // The parent fails the test on a line that starts with "error". _exit then leaves without
        // running the exit handlers that the child took over from the parent in the fork.
        note(fd, QByteArray("error ") + e.what());
        _exit(3);
    }
}

} // namespace

class TestServerSoak : public QObject
{
    Q_OBJECT
private slots:
    void killedDesksLoseNothing();
};

// Prepares a server, kills and restarts writers for a set time, then replays their logs into sure
// and uncertain outcomes and compares these with what psql reads from the server.
void TestServerSoak::killedDesksLoseNothing()
{
    PgServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable("the PostgreSQL server of the test did not start: " + error));
    QVERIFY2(server.createDatabase("soak", &error), qPrintable(error));
    QTemporaryDir folder;
    QFile settings(folder.filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(server.params("soak").join('\n').toUtf8());
    settings.close();
    {
        // This Tfdb ends with the block, before the first fork, so no writer starts with a copy of
        // it.
        Tfdb fdb(folder.path());
        fdb.setUpServer();
        fdb.adSerwer.exec("INSERT INTO pracownicy (id, \"NAZWISKOIMIE\", \"URLOP\") VALUES (1, 'Licznik', 0)");
        fdb.adSerwer.exec("UPDATE id SET id = 100");
    }

    // An unset, unreadable, zero or negative value gives the default of 6 seconds.
    const int seconds = qEnvironmentVariableIntValue("RENDO_SOAK_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("RENDO_SOAK_SECONDS")
                            : 6;
    const int writers = 10;
    // The fixed seed repeats the same pauses, victims and writer seeds in each run; how the
    // processes interleave still varies.
    QRandomGenerator random(20261216);
    std::vector<pid_t> pids(writers, 0);
    int kills = 0, starts = 0;
    // The slot in pids is overwritten, so the former process of this writer has to be waited for
    // first. The start number counts over all the writers together.
    const auto startWriter = [&](int w) {
        const quint32 seed = random.generate();
        const pid_t child = fork();
        // runWriter never returns, so the child can't fall through into the parent's bookkeeping
        // and loops.
        if (child == 0)
            runWriter(folder.path(), folder.filePath(QStringLiteral("w%1.log").arg(w)), w, starts, seed);
        pids[w] = child;
        ++starts;
    };
    for (int w = 0; w < writers; ++w)
        startWriter(w);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        usleep(static_cast<useconds_t>(random.bounded(20000, 200000)));
        const int w = random.bounded(writers);
        // SIGKILL can't be caught, so the writer gets no chance to finish or undo anything.
        // Waiting for its end before the restart keeps two lives from writing to one log.
        kill(pids[w], SIGKILL);
        int status = 0;
        waitpid(pids[w], &status, 0);
        // A writer that had already left through _exit shows a normal exit here instead of a
        // signal.
        QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("writer %1 stopped by itself (%2)").arg(w).arg(status)));
        ++kills;
        startWriter(w);
    }
    for (int w = 0; w < writers; ++w) {
        kill(pids[w], SIGKILL);
        waitpid(pids[w], nullptr, 0);
    }

    // Each writer's log: what it was told. The last try may have been cut off before its outcome was noted: it
    // may or may not be stored, and either is right.
    qint64 addsSure = 0, addsMaybe = 0, tries = 0, refused = 0;
    QSet<QString> inserted, maybeInserted, deleted, maybeDeleted;
    for (int w = 0; w < writers; ++w) {
        QFile log(folder.filePath(QStringLiteral("w%1.log").arg(w)));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        QByteArray pending;
        // Books the pending try and clears it; with none pending it does nothing. The lines "try
        // add", "ok", "try add", "try add", "refused" give one sure addition, one uncertain and
        // one refused, so the counter may hold 1 or 2.
        const auto settle = [&](bool ok, bool known) {
            if (pending.isEmpty())
                return;
            const QList<QByteArray> words = pending.split(' ');
            if (words[1] == "add")
                (known ? addsSure : addsMaybe) += ok ? 1 : 0;
            else if (words[1] == "insert" && ok)
                (known ? inserted : maybeInserted).insert(QString::fromLatin1(words[2]));
            else if (words[1] == "delete" && ok)
                (known ? deleted : maybeDeleted).insert(QString::fromLatin1(words[2]));
            pending.clear();
        };
        for (const QByteArray& line : lines) {
            if (line.startsWith("error"))
                QFAIL(qPrintable(QStringLiteral("writer %1: %2").arg(w).arg(QString::fromUtf8(line))));
            if (line.startsWith("try ")) {
                settle(true, false); // a try without an outcome: the writer was killed in its apply
                pending = line;
                ++tries;
            } else if (line == "ok" || line == "refused") {
                refused += line == "refused";
                settle(line == "ok", true);
            }
        }
        // The last try of the log has no later "try" line to settle it.
        settle(true, false);
    }

    const qint64 counter = server.psql("soak", "select \"URLOP\" from pracownicy where id = 1").toLongLong();
    // With 40 sure and 3 uncertain additions, 40 to 43 is right. Less means a lost update, more an
    // addition stored against the answer given to the desk.
    QVERIFY2(counter >= addsSure && counter <= addsSure + addsMaybe,
             qPrintable(QStringLiteral("the counter holds %1, the desks were told of %2 additions (%3 more uncertain)")
                            .arg(counter)
                            .arg(addsSure)
                            .arg(addsMaybe)));
    QCOMPARE(server.psql("soak", "select count(*) = count(distinct id) from pracownicy"), QStringLiteral("t"));
    // The counter row is left out, since no desk inserted it.
    const QStringList onServer =
        server.psql("soak", "select \"NAZWISKOIMIE\" from pracownicy where id <> 1 order by 1").split('\n', Qt::SkipEmptyParts);
    for (const QString& name : onServer)
        QVERIFY2((inserted.contains(name) || maybeInserted.contains(name)) &&
                     (!deleted.contains(name) || maybeDeleted.contains(name)),
                 qPrintable(name + " is on the server but no desk was told it was stored"));
    // Only confirmed inserts must be there; uncertain ones may be missing, and a confirmed or
    // uncertain delete explains an absence.
    for (const QString& name : inserted)
        QVERIFY2(onServer.contains(name) || deleted.contains(name) || maybeDeleted.contains(name),
                 qPrintable(name + " was reported stored but is not on the server"));
    // Without this, a run in which nothing was stored would pass the checks above with nothing to
    // compare.
    QVERIFY2(addsSure > 0 && !inserted.isEmpty(), "no write completed between the kills");
    qInfo("%d writers, %d starts, %d kills, %lld tries, %lld refused as changed by another desk, counter %lld",
          writers, starts, kills, tries, refused, counter);
}

// The class is defined in this .cpp, so the moc output is included below, after the definition it
// needs.
QTEST_GUILESS_MAIN(TestServerSoak)
#include "tst_serversoak.moc"
