#pragma once

#include "backend.h"

#include <QHash>

struct sqlite3;

// A database file, held by one process.
class SqliteBackend final : public Backend
{
public:
    explicit SqliteBackend(sqlite3* db) : m_db(db) {}
    ~SqliteBackend() override;

    void exec(const QString& sql) override;
    std::optional<QString> run(const char* sql) override;
    bool inTransaction() const override;
    std::unique_ptr<TableReader> readTable(const QString& table) override;
    std::unique_ptr<TableReader> readRow(const QString& table, int64_t key) override;
    std::pair<int64_t, int64_t> sizeOf(const QString& table) override;
    bool hasRows(const QString& table) override;
    Written insertRow(const QString& table, const QStringList& columns, const std::vector<Value>& values) override;
    Written insertKeyed(const QString& table, int64_t key, const QStringList& columns,
                        const std::vector<Value>& values) override;
    QList<QStringList> select(const QString& sql, const QStringList& params = {}) override;
    std::vector<int64_t> selectIntegers(const QString& sql, const QStringList& params = {}) override;
    QList<QList<QByteArray>> selectBytes(const QString& sql, const std::vector<Bytes>& params) override;
    void beginAction(const QString& token, const QString& description, const QString& kind, int64_t undoes) override;
    int64_t endAction(const QString& token) override;
    void markRestoring() override;
    // Records from now on every row this connection adds, changes or deletes in these tables, in the transaction of
    // the change: who (the login) at which desk, and the event it belongs to. Their keys are never handed out twice,
    // also after a delete of the last row (which SQLite's own rowid would give to the next row), as the history
    // names rows by them. Called again after a table gained a column.
    void recordHistory(const QString& who, const QString& desk, const QStringList& tables);
    bool recordsHistory() const { return m_history != nullptr; }
    // Writes the event under way now, changed records or not (an import's counts, the bin emptied); its id.
    int64_t writeEvent();

    // The history's state of the connection.
    struct HistorySession {
        QString who, desk;
        int64_t lastEvent = 0; // the highest event id in the file
        int64_t current = 0;   // the event of the transaction (or the action) under way; 0: none yet
        bool written = false;  // its row is in the transaction under way
        QString action, description, kind;
        int64_t undoes = 0;
        bool restoring = false;
        QHash<QString, QStringList> columns; // of each table recorded
    };
    Written updateRow(const QString& table, int64_t key, int64_t version, const QStringList& columns,
                      const std::vector<Value>& values) override;
    bool deleteRow(const QString& table, int64_t key, int64_t version) override;
    void insertRows(const QString& table, const QStringList& columns, qsizetype rowCount,
                    const std::function<QStringView(qsizetype row, int column)>& value) override;

private:
    // The key the next row of the table takes when its keys are kept unique; 0: SQLite's own.
    int64_t nextKey(const QString& table);
    Written insert(const QString& table, int64_t key, const QStringList& columns, const std::vector<Value>& values);
    std::optional<QString> runWhole(const char* sql);
    // The statement reading the columns of the row of that key, bound and not yet stepped.
    struct sqlite3_stmt* storedRow(const QString& table, const QStringList& columns, int64_t key);
    void writeHistoryJson(const QString& table, int64_t key, const char* operation, const QByteArray& json);
    // A statement prepared once per connection and reset for each use; raises DbError.
    struct sqlite3_stmt* cached(const QString& sql);
    bool recorded(const QString& table) const { return m_history && m_history->columns.contains(table); }
    // The row's values in these columns, as JSON would hold them (no key for NULL); nothing when there is no row.
    std::optional<class QJsonObject> stored(const QString& table, int64_t key, const QStringList& columns);
    void writeHistory(const QString& table, int64_t key, const char* operation, const class QJsonObject& changes);

    QHash<QString, struct sqlite3_stmt*> m_statements;
    QHash<QByteArray, struct sqlite3_stmt*> m_runStatements;
    QHash<QString, std::pair<QStringList, QString>> m_storedRowSql; // of each table: the columns last read, the text
    sqlite3* m_db;
    QHash<QString, int64_t> m_nextKeys; // of the tables whose keys are kept unique: 0 until first asked
    std::unique_ptr<HistorySession> m_history;
};
