#pragma once

#include "connection.h"

#include <utility>
#include <vector>

class Backend;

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
// The documents attached to the records of the registers above: a row each, beside its record.
inline constexpr const char* attachments = "zalaczniki";
} // namespace Tables

// Columns the extended features add to the fleet's tables.
namespace FleetColumns
{
inline constexpr const char* vehicle = "IDAUTA";        // in the four policy tables: the vehicle's id
inline constexpr const char* inspection = "BADANIEDO";  // in auta: the technical inspection is valid until
inline constexpr const char* reading = "DATAPRZEBIEGU"; // in auta: the day the mileage was read
inline constexpr const char* mileage = "PRZEBIEG";      // in auta, there from the start
} // namespace FleetColumns

// Tables the extended fleet features keep in the fleet's file (and on the server beside the other registers). A
// file made before them gains them when it is opened; an older backup without them is restored all the same.
namespace FleetTables
{
inline constexpr const char* costs = "koszty";              // what a vehicle cost: fuel, service, repairs, fees
inline constexpr const char* services = "serwisy";          // a vehicle's service intervals, by kilometres or months
inline constexpr const char* logs = "ewidencje";            // a vehicle's mileage log: its start and its end
inline constexpr const char* trips = "przejazdy";           // the log's entries
inline constexpr const char* periods = "okresy";            // the log's closed settlement periods
inline constexpr const char* privateTrips = "kilometrowka"; // business trips in the employees' own vehicles
inline constexpr const char* attachments = "zalaczniki_pojazdow"; // documents attached to the fleet's records
} // namespace FleetTables

// The documents' content, known by its SHA-256: in a file of its own beside the registers ("zalaczniki.db"), or on
// the server beside them. Not registers: their rows are not in the history (the document rows are).
namespace ContentTables
{
inline constexpr const char* blocks = "zalaczniki_tresci"; // SHA256, NR (from 0), DANE: the content in blocks
inline constexpr const char* texts = "zalaczniki_teksty";  // SHA256, TEKST: the words of a content, read once
inline constexpr const char* pending = "zalaczniki_nowe";  // SHA256: in a file, content still waiting for its row
} // namespace ContentTables

// Columns the extended features add to the personnel tables.
namespace PersonnelColumns
{
inline constexpr const char* fraction = "WYMIARETATU"; // in pracownicy: "Wymiar etatu", as typed ("1/2")
inline constexpr const char* kind = "RODZAJ";          // in urlopy: "na żądanie", or empty for the yearly leave
inline constexpr const char* medical = "BADANIADO";    // in akta: the periodic medical examination is valid until
inline constexpr const char* safety = "BHPDO";         // in akta: the health-and-safety training is valid until
inline constexpr const char* licence = "PRAWOJAZDYDO"; // in akta: the driving licence is valid until
inline constexpr const char* qualification = "KWALIFIKACJADO"; // in akta: the driver's qualification card
inline constexpr const char* dailyHours = "GODZINYPRACY";      // in pracownicy: the daily working time, as typed ("4")
inline constexpr const char* programme = "CZASNAUKI";          // in akta: the school's programme in years
inline constexpr const char* registerFrom = "EWIDENCJAOD";    // in pracownicy: the year the leave register is kept from
inline constexpr const char* previousDays = "URLOPPOPRZEDNI"; // in pracownicy: leave used at the previous employer
inline constexpr const char* previousOnDemand = "NAZADANIEPOPRZEDNI"; // of it on demand (both in the year of joining)
inline constexpr const char* onDemand = "na żądanie";                 // the kind of a leave on demand
// In akta, for the keeping of the file: the employee it is of (by key; 0: asked, none), the first day of the first
// employment with this employer, the day the last one ended, the day ZUS's raport informacyjny was filed.
inline constexpr const char* employee = "IDPRAC";
inline constexpr const char* hired = "ZATRUDNIONY";
inline constexpr const char* ended = "USTANIE";
inline constexpr const char* zusReport = "RAPORTZUS";
} // namespace PersonnelColumns

// CREATE TABLE IF NOT EXISTS statements for the tables a file of this kind holds.
QStringList schemaStatements(Connection::Schema schema);

// The names of those tables: what a file of this kind must hold to be one.
QStringList schemaTables(Connection::Schema schema);

// The same tables on a server: names with their column definitions in the server's types. The catalogue of
// documents stays in its file and is not among them.
std::vector<std::pair<QString, QString>> serverTables(Connection::Schema schema);

// The indexes of those tables on a server (a file makes them with its tables).
QStringList serverIndexStatements(Connection::Schema schema);
// The tables of the documents' content on a server, made when missing.
QStringList serverContentStatements();

// A column a table may gain after it was made, for a feature not every installation uses; older files and
// servers go on without it.
struct OptionalColumn {
    const char* table;
    const char* column;
    const char* type; // as a file declares it: "INTEGER", "DATE"
};

// The optional columns of the tables of this kind (the extended features' columns of the fleet and of the
// personnel registers).
std::vector<OptionalColumn> optionalColumns(Connection::Schema schema);

// Those of `columns` whose table lacks them.
std::vector<OptionalColumn> missingColumns(Backend& backend, const std::vector<OptionalColumn>& columns);

// Adds those of `columns` that their tables lack; no row is written. A file gets ALTER TABLE … ADD COLUMN (a
// change of the table's definition only); a server gets ADD COLUMN IF NOT EXISTS in one transaction (or in the
// caller's, when one is open), so several desks starting at once add each column once. Returns what was added.
// Raises DbError with the engine's text; on a server whose user may not alter the tables, with a Polish text
// saying what the administrator should run.
std::vector<OptionalColumn> addMissingColumns(Backend& backend, const std::vector<OptionalColumn>& columns);
