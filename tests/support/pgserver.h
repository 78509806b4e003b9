#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A PostgreSQL 15 server of the test's own, in a temporary folder, on 127.0.0.1 and a free port, with trust
// authentication for the user "rendo"; stopped when it goes. Started under the "postgres" account when the
// tests run as root, since the server refuses to run as root.
class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // False with the reason in `error` when the server cannot be started; tests fail then, never skip.
    bool start(QString* error);
    // Stops it (as a crash or a lost network would) and starts it again over the same data and port.
    void stop();
    bool resume(QString* error);

    // Puts these lines before the server's own in its pg_hba.conf (which trusts every local connection) and
    // restarts it over the same data and port; false with the reason.
    bool authenticateFirst(const QStringList& hbaLines, QString* error);

    int port() const { return m_port; }
    // Connection parameters of a database on it, as the setting file gives them.
    QStringList params(const QString& database) const;
    // Creates an empty database; false with the reason.
    bool createDatabase(const QString& database, QString* error = nullptr);
    // What psql prints for a query, one row a line, fields joined by '|'.
    QString psql(const QString& database, const QString& sql, QString* error = nullptr) const;

private:
    bool run(const QStringList& command, QString* output) const;
    bool launch(QString* output);
    void watchForTheEnd() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_port = 0;
    bool m_running = false;
};
