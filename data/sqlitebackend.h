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
    // The keys of these tables are never handed out twice, also after a delete of the last row (which SQLite's own
    // rowid would give to the next row): the history names rows by them.
    void keepKeysUnique(const QStringList& tables);
    void beginAction(const QString& token, const QString& description, const QString& kind, int64_t undoes) override;
    int64_t endAction(const QString& token) override;
    void markRestoring() override;
    // Makes the functions the history's triggers call (rendo_zdarzenie() and the others) on this connection: who
    // changes the file from this desk, and the event each change belongs to.
    void enableHistory(const QString& who, const QString& desk);
    bool recordsHistory() const { return m_history != nullptr; }

    // What the triggers ask, per connection.
    struct HistorySession {
        QString who, desk;
        int64_t lastEvent = -1; // the highest event id in the file; -1: not read yet
        int64_t current = 0;    // the event of the transaction (or the action) under way; 0: none yet
        QString action, description, kind;
        int64_t undoes = 0;
        bool restoring = false;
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

    sqlite3* m_db;
    QHash<QString, int64_t> m_nextKeys; // of the tables whose keys are kept unique: 0 until first asked
    std::unique_ptr<HistorySession> m_history;
};
