#pragma once

#include "connection.h"

#include <utility>
#include <vector>

// Table names of the registers kept in the document database.
namespace Tables
{
inline constexpr const char* documents = "dokumenty";
inline constexpr const char* employees = "pracownicy";
inline constexpr const char* lateness = "spoznienia";
inline constexpr const char* sickLeave = "zwolnienia";
inline constexpr const char* vacations = "urlopy";
inline constexpr const char* personnelFiles = "akta";
inline constexpr const char* employment = "zatrudnienie";
inline constexpr const char* contractors = "kontrahenci";
} // namespace Tables

// CREATE TABLE IF NOT EXISTS statements for the tables a file of this kind holds.
QStringList schemaStatements(Connection::Schema schema);

// The names of those tables: what a file of this kind must hold to be one.
QStringList schemaTables(Connection::Schema schema);

// The same tables on a server: names with their column definitions in the server's types. The catalogue of
// documents stays in its file and is not among them.
std::vector<std::pair<QString, QString>> serverTables(Connection::Schema schema);
