#include "bulkinsert.h"

#include "connection.h"

#include <sqlite3.h>

namespace
{

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString engineText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

void insertAll(Connection& connection, const QString& table, const QStringList& columns, const QList<QStringList>& rows)
{
    insertAll(connection, table, columns, rows.size(), [&rows](qsizetype row, int column) {
        return column < rows[row].size() ? QStringView(rows[row][column]) : QStringView();
    });
}

void insertAll(Connection& connection, const QString& table, const QStringList& columns, qsizetype rowCount,
               const std::function<QStringView(qsizetype row, int column)>& value)
{
    sqlite3* db = connection.handle();
    QStringList names, marks;
    for (const QString& c : columns) {
        names << quoted(c);
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw BulkInsertError(engineText(db), -1);
    sqlite3_stmt* stmt = nullptr;
    const auto fail = [&](qsizetype row) {
        const QString text = engineText(db);
        sqlite3_finalize(stmt);
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw BulkInsertError(text, row);
    };
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(-1);
    QByteArray utf8;
    for (qsizetype r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QStringView text = value(r, c);
            if (text.isEmpty()) {
                sqlite3_bind_null(stmt, c + 1);
            } else {
                utf8 = text.toUtf8();
                sqlite3_bind_text(stmt, c + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            fail(r);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(-1);
}
