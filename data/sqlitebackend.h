/*
 * Declares the SQLite form of Backend, in which every operation goes through the one connection
 * given at construction. The class neither opens nor closes that connection.
 */
#pragma once

#include "backend.h"

struct sqlite3;

// A database file, held by one process.
class SqliteBackend final : public Backend
{
public:
    // The connection has to be open already and must outlive this object and the readers it hands
    // out.
    explicit SqliteBackend(sqlite3* db) : m_db(db) {}

    void exec(const QString& sql) override;
    std::optional<QString> run(const char* sql) override;
    bool inTransaction() const override;
    std::unique_ptr<TableReader> readTable(const QString& table) override;
    std::unique_ptr<TableReader> readRow(const QString& table, int64_t key) override;
    std::pair<int64_t, int64_t> sizeOf(const QString& table) override;
    bool hasRows(const QString& table) override;
    Written insertRow(const QString& table, const QStringList& columns, const std::vector<Value>& values) override;
    // The version only fits the interface: the row is matched by its key alone.
    Written updateRow(const QString& table, int64_t key, int64_t version, const QStringList& columns,
                      const std::vector<Value>& values) override;
    bool deleteRow(const QString& table, int64_t key, int64_t version) override;
    void insertRows(const QString& table, const QStringList& columns, qsizetype rowCount,
                    const std::function<QStringView(qsizetype row, int column)>& value) override;

private:
    sqlite3* m_db;
};
