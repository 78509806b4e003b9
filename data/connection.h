#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "backend.h"

struct sqlite3;

// A connection to one SQLite file, configured by a parameter list ("DriverID=sqlite", "Database=<file>").
// Changing the parameters of an open connection closes it. Connecting creates a missing file and the
// tables of its schema that the file lacks; it never alters a table that exists.
class Connection : public QObject
{
    Q_OBJECT
public:
    // Attachments: the documents' content, beside the registers in a file of its own.
    enum class Schema { None, Documents, Ids, Declarations, Fleet, Registers, Attachments };

    explicit Connection(const QString& name, Schema schema = Schema::None, QObject* parent = nullptr);
    Schema schema() const { return m_schema; }
    ~Connection() override;

    const QStringList& params() const { return m_params; }
    void clearParams();
    void addParam(const QString& line);
    void setParams(const QStringList& lines);

    // Raises DbError with the engine's text.
    void connect();
    void disconnect();
    bool isConnected() const { return m_backend != nullptr; }
    // Whether the parameters name a server ("DriverID=PG") rather than a file.
    bool isServer() const;

    // Asked for a password when a server wants one that neither ~/.pgpass nor the service file gives, and again
    // (`refused`) when the server refused the one given; the answer is kept in memory for the run only. Nothing:
    // the user declined.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& where, bool refused)>;
    static void setPasswordPrompt(PasswordPrompt prompt);

    QString databasePath() const;
    // What the datasets read and write through; raises DbError when not connected.
    Backend& backend() const;
    // The SQLite file's own handle (for its online backup); raises DbError when not connected to a file.
    sqlite3* handle() const;

    // Runs statements that return no rows; raises DbError with the engine's text.
    void exec(const QString& sql);

signals:
    void aboutToDisconnect();
    // Another desk changed a table of this server connection.
    void tableChanged(const QString& table);
    // And which of its rows, or what to read instead (a change of no table: what every table changed since).
    void rowsChanged(const TableChange& change);

private:
    void announced(const TableChange& change);
    QString param(const QString& key) const;
    void connectServer();
    static PasswordPrompt& passwordPrompt();

    QString m_name;
    QString m_qtName;
    Schema m_schema;
    QStringList m_params;
    sqlite3* m_handle = nullptr;
    std::unique_ptr<Backend> m_backend;
};
