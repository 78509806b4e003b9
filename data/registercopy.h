#pragma once

#include "connection.h"

#include <QString>
#include <QStringList>

class Backend;

// Copies registers between a server and database files, table by table, by the columns both sides have.
namespace RegisterCopy
{

// The register tables of a file of this kind: what a server keeps of it.
QStringList registerTables(Connection::Schema schema);

// Replaces the rows of each table in `to` with the rows of `from`. The caller holds the transaction. The optional
// columns (schema.h) that `from` has and `to` lacks are added to `to` first, so that their values come along.
void copyTables(Backend& from, Backend& to, const QStringList& tables);

// Whether any of the tables holds a row.
bool holdsRows(Backend& backend, const QStringList& tables);

// Puts the registers of database files on an empty server, all or nothing: refused, with a message, when the
// server already holds rows in any of them. `files`: each file with its kind (the documents' content file among
// them, when there is one).
struct File {
    QString path;
    Connection::Schema schema;
};
void moveToServer(const std::vector<File>& files, Connection& server);

// Replaces every register on the server with those of database files, in one transaction; a marker, when given,
// is recorded in the same transaction, so that holdsMarker() tells afterwards whether it went through.
void replaceOnServer(const std::vector<File>& files, Connection& server, const QString& marker = {});
bool holdsMarker(Connection& server, const QString& marker);

} // namespace RegisterCopy
