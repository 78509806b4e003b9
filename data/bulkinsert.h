#pragma once

#include "dberror.h"

#include <QList>
#include <QStringList>
#include <functional>

class Connection;

// Refused by the engine: its text, and which of the rows it refused. Uncertain: the server's answer to the
// commit was lost, and the rows may be stored after all.
class BulkInsertError : public DbError
{
public:
    BulkInsertError(QString text, qsizetype row, bool uncertain = false)
        : DbError(std::move(text)), m_row(row), m_uncertain(uncertain)
    {
    }
    qsizetype row() const { return m_row; }
    bool uncertain() const { return m_uncertain; }

private:
    qsizetype m_row;
    bool m_uncertain;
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
