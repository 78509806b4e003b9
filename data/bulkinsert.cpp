#include "bulkinsert.h"

#include "backend.h"
#include "connection.h"

void insertAll(Connection& connection, const QString& table, const QStringList& columns, const QList<QStringList>& rows)
{
    insertAll(connection, table, columns, rows.size(), [&rows](qsizetype row, int column) {
        return column < rows[row].size() ? QStringView(rows[row][column]) : QStringView();
    });
}

void insertAll(Connection& connection, const QString& table, const QStringList& columns, qsizetype rowCount,
               const std::function<QStringView(qsizetype row, int column)>& value)
{
    Backend& backend = connection.backend();
    // Its own transaction: a commit here must not store what someone else began.
    if (backend.inTransaction())
        throw BulkInsertError(QStringLiteral("trwa inny zapis do bazy danych"), -1);
    // A file takes its write lock at once rather than at the first row.
    if (const auto failed = backend.run(connection.isServer() ? "BEGIN" : "BEGIN IMMEDIATE"))
        throw BulkInsertError(*failed, -1);
    const auto rollBack = [&backend] {
        if (backend.inTransaction())
            backend.run("ROLLBACK");
    };
    try {
        backend.insertRows(table, columns, rowCount, value);
    } catch (const BulkInsertError&) {
        rollBack();
        throw;
    } catch (const DbError& e) {
        rollBack();
        throw BulkInsertError(e.text(), -1);
    } catch (...) { // the rows' source gave up: nothing of it stays
        rollBack();
        throw;
    }
    if (const auto failed = backend.run("COMMIT")) {
        rollBack();
        throw BulkInsertError(*failed, -1, backend.uncertainCommit());
    }
}
