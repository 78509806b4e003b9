#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class Backend;
struct sqlite3;

// A connection to one SQLite file, configured by a parameter list ("DriverID=sqlite", "Database=<file>").
// Changing the parameters of an open connection closes it. Connecting creates a missing file and the
// tables of its schema that the file lacks; it never alters a table that exists.
class Connection : public QObject
{
    Q_OBJECT
public:
    enum class Schema { None, Documents, Ids, Declarations, Fleet };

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
    bool isConnected() const { return m_handle != nullptr; }

    QString databasePath() const;
    // What the datasets read and write through; raises DbError when not connected.
    Backend& backend() const;
    // The SQLite file's own handle (for its online backup); raises DbError when not connected to a file.
    sqlite3* handle() const;

    // Runs statements that return no rows; raises DbError with the engine's text.
    void exec(const QString& sql);

signals:
    void aboutToDisconnect();

private:
    QString param(const QString& key) const;

    QString m_name;
    QString m_qtName;
    Schema m_schema;
    QStringList m_params;
    sqlite3* m_handle = nullptr;
    std::unique_ptr<Backend> m_backend;
};
