/*
 * Runs a private PostgreSQL server by calling its command line tools as child processes. start()
 * makes the temporary folder, sets the watcher going, runs initdb and then tries ports until
 * launch() succeeds; stop() and resume() afterwards work on that same folder and port. The tools
 * are called through run(), which changes the account when the tests are root, and m_running tells
 * stop() and resume() whether there is anything to do. start() has to come first, as the other
 * steps use the folder and port it sets.
 */
#include "pgserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <pwd.h>
#include <unistd.h>

namespace
{

const QString bin = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool asRoot()
{
    return geteuid() == 0;
}

} // namespace

PgServer::PgServer() = default;

PgServer::~PgServer()
{
    // Has to happen here: the members are destroyed after this body, and m_dir then removes the
    // folder the server works in.
    stop();
}

// The first item of the command is the program, so the list must not be empty. `output` may be
// null; otherwise it gets standard output followed by standard error, on success as well as on
// failure.
bool PgServer::run(const QStringList& command, QString* output) const
{
    QProcess process;
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    if (asRoot()) {
        // As root, "pg_ctl -D x" becomes "runuser -u postgres -- pg_ctl -D x"; the "--" keeps
        // runuser from reading the tool's options as its own.
        arguments =
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments;
        program = QStringLiteral("/usr/sbin/runuser");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // libpq would offer a password found here to a server that asks for one, and so change the
    // outcome of a login.
    environment.remove(QStringLiteral("PGPASSWORD"));
    process.setProcessEnvironment(environment);
    // The caller's current folder may be closed to the postgres account, while the server's own
    // folder has been handed to it.
    process.setWorkingDirectory(m_dir ? m_dir->path() : QDir::tempPath());
    process.start(program, arguments);
    // Two minutes is longer than the 60 seconds launch() gives pg_ctl, so pg_ctl can report its
    // own timeout first. The wait also fails when the program could not be started at all.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        if (output)
            *output = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    if (output)
        *output =
            QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PgServer::start(QString* error)
{
    if (!QFile::exists(bin + QStringLiteral("initdb"))) {
        *error = QStringLiteral("PostgreSQL 15 is not installed (%1initdb is missing; scripts/install-deps installs "
                                "postgresql)")
                     .arg(bin);
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("rendo-pg-XXXXXX")));
    if (!m_dir->isValid()) {
        *error = m_dir->errorString();
        return false;
    }
    // QTemporaryDir makes its folder for the owner alone, so initdb running as postgres could not
    // write there until the folder changes hands.
    if (asRoot()) {
        const passwd* account = getpwnam("postgres");
        if (!account) {
            *error = QStringLiteral("the account \"postgres\" is missing (it comes with the postgresql package)");
            return false;
        }
        if (chown(QFile::encodeName(m_dir->path()).constData(), account->pw_uid, account->pw_gid) != 0) {
            *error = QStringLiteral("cannot hand %1 to postgres").arg(m_dir->path());
            return false;
        }
    }
    const QString data = m_dir->filePath(QStringLiteral("data"));
    // Set going before initdb, so that a test killed from here on does not leave its data behind.
    watchForTheEnd();
    QString output;
    // The -U name becomes the superuser that params(), createDatabase() and psql() log in as.
    if (!run({bin + QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("rendo"),
              QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--no-sync"), QStringLiteral("--locale=C.UTF-8")},
             &output)) {
        *error = QStringLiteral("initdb failed: ") + output;
        return false;
    }
    // Another process may take the port between the probe's closing and the server's start, so
    // each attempt asks for a new one. The inner block ends the probe's life, freeing the port
    // before launch(). A probe that cannot listen uses up an attempt too.
    for (int attempt = 0; attempt < 20 && !m_running; ++attempt) {
        {
            QTcpServer probe; // a port free now; the server takes it a moment later
            if (!probe.listen(QHostAddress::LocalHost, 0))
                continue;
            m_port = probe.serverPort();
        }
        m_running = launch(&output);
    }
    if (!m_running) {
        // The server's own reason for not starting is in this log, which launch() names with -l.
        QFile log(m_dir->filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("pg_ctl start failed: ") + output + QString::fromUtf8(log.readAll());
    }
    return m_running;
}

// A test killed, or ended by a failed check's abort, does not stop its server, and pg_ctl detaches the server from
// it: a watcher of its own (its output nowhere, so that nothing waits for it) stops the server and takes its folder
// away once the test's process is gone.
void PgServer::watchForTheEnd() const
{
    const QString data = m_dir->filePath(QStringLiteral("data"));
    const QString stop = (asRoot() ? QStringLiteral("/usr/sbin/runuser -u postgres -- ") : QString()) + bin +
                         QStringLiteral("pg_ctl -D \"$1\" -m immediate -w stop");
    QProcess watcher;
    watcher.setProgram(QStringLiteral("/bin/sh"));
    // The script's $0 is "rendo-pg-watcher", $1 the data folder and $2 the whole temporary folder;
    // passed as arguments, the paths need no quoting inside the script. "kill -0" sends no signal,
    // it only tells whether the process exists. After an ordinary end the folder is already gone,
    // and the -d test leaves nothing to do.
    watcher.setArguments({QStringLiteral("-c"),
                          QStringLiteral("exec </dev/null >/dev/null 2>&1; while kill -0 %1; do sleep 2; done; "
                                         "if [ -d \"$1\" ]; then %2; rm -rf \"$2\"; fi")
                              .arg(getpid())
                              .arg(stop),
                          QStringLiteral("rendo-pg-watcher"), data, m_dir->path()});
    watcher.setStandardInputFile(QProcess::nullDevice());
    watcher.setStandardOutputFile(QProcess::nullDevice());
    watcher.setStandardErrorFile(QProcess::nullDevice());
    watcher.startDetached();
}

bool PgServer::launch(QString* output)
{
    // -k puts the Unix socket in the temporary folder instead of the system's socket folder.
    // fsync=off trades durability for speed, which suits data thrown away after the tests.
    const QString options = QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 -c fsync=off "
                                           "-c max_connections=60")
                                .arg(m_port)
                                .arg(m_dir->path());
    // With -w pg_ctl returns once the server accepts connections, so callers can connect straight
    // away.
    return run({bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")),
                QStringLiteral("-o"), options, QStringLiteral("-l"), m_dir->filePath(QStringLiteral("server.log")),
                QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
               output);
}

bool PgServer::resume(QString* error)
{
    if (m_running)
        return true;
    // launch() writes pg_ctl's output into `error` on success too, so only the result tells
    // whether it worked.
    m_running = launch(error);
    return m_running;
}

bool PgServer::authenticateFirst(const QStringList& hbaLines, QString* error)
{
    QFile hba(m_dir->filePath(QStringLiteral("data/pg_hba.conf")));
    if (!hba.open(QIODevice::ReadOnly)) {
        *error = hba.errorString();
        return false;
    }
    // PostgreSQL takes the first line that matches a connection, so the new lines must stand
    // before the trusting ones. On a second call the later lines come first and the earlier ones
    // stay below them.
    const QByteArray own = hba.readAll();
    hba.close();
    // Written in place, so the file keeps its owner when the tests run as root.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write(hbaLines.join('\n').toUtf8() + '\n' + own) < 0) {
        *error = hba.errorString();
        return false;
    }
    // Closing flushes the text to disk before the restarted server reads it.
    hba.close();
    stop();
    return resume(error);
}

void PgServer::stop()
{
    if (!m_running)
        return;
    // Immediate mode skips the orderly shutdown, so the next start recovers from the write-ahead
    // log, as after a crash.
    run({bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")),
         QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
        nullptr);
    m_running = false;
}

QStringList PgServer::params(const QString& database) const
{
    return {QStringLiteral("DriverID=PG"), QStringLiteral("Server=127.0.0.1"), QStringLiteral("Port=%1").arg(m_port),
            QStringLiteral("Database=") + database, QStringLiteral("User_Name=rendo")};
}

bool PgServer::createDatabase(const QString& database, QString* error)
{
    QString output;
    const bool ok =
        run({bin + QStringLiteral("createdb"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
             QString::number(m_port), QStringLiteral("-U"), QStringLiteral("rendo"), database},
            &output);
    if (!ok && error)
        *error = output;
    return ok;
}

QString PgServer::psql(const QString& database, const QString& sql, QString* error) const
{
    QString output;
    // -X keeps a user's psqlrc from changing the output, and ON_ERROR_STOP turns a failed
    // statement into a failing exit code. What psql writes to standard error is part of the
    // returned text as well.
    const bool ok =
        run({bin + QStringLiteral("psql"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
             QString::number(m_port), QStringLiteral("-U"), QStringLiteral("rendo"), QStringLiteral("-d"), database,
             QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-q"),
             QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql},
            &output);
    if (!ok && error)
        *error = output;
    return output.trimmed();
}
