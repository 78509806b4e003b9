#pragma once

#include "dberror.h"

#include <QList>
#include <QStringList>
#include <functional>

class Connection;

// Refused by the engine: its text, and which of the rows it refused. Uncertain: the server's answer to the
// commit was lost, and the rows may be stored after all; the token asks the server later (Backend::commitStored).
class BulkInsertError : public DbError
{
public:
    BulkInsertError(QString text, qsizetype row, QString uncertainToken = {})
        : DbError(std::move(text)), m_row(row), m_token(std::move(uncertainToken))
    {
    }
    qsizetype row() const { return m_row; }
    bool uncertain() const { return !m_token.isEmpty(); }
    const QString& uncertainToken() const { return m_token; }

private:
    qsizetype m_row;
    QString m_token;
};

// Adds rows to a table in one transaction, in a file or on a server: all of them, or — when the engine refuses
// one — none, the register as it was. Empty texts are stored as NULL, as an input nobody typed into leaves its
// column. Raises BulkInsertError (row -1 when the transaction itself failed).
void insertAll(Connection& connection, const QString& table, const QStringList& columns,
               const QList<QStringList>& rows);
// The same for rows read one value at a time, so that a long file is never copied whole. Whatever `value` raises
// rolls the rows back and goes on to the caller.
void insertAll(Connection& connection, const QString& table, const QStringList& columns, qsizetype rowCount,
               const std::function<QStringView(qsizetype row, int column)>& value);
