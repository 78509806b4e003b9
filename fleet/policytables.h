#pragma once

#include "schema.h"

#include <QString>
#include <QVariant>
#include <array>
#include <optional>

class Connection;
class Tfdb;

// The four policy and vignette tables of the fleet database; each names the same attributes its own way.
struct PolicyTable {
    const char* table;   // "oc"
    const char* caption; // the section of the vehicle card: "OC"
    const char* title;   // a policy of this table, for dialogs and deadlines: "Polisa OC"
    const char* until;   // "Ważna do"
    const char* insurer; // "Ubezpieczyciel"
    const char* number;  // "Nr polisy"
    const char* value;   // "Wartość"
    const char* choose;  // what an empty list answers "Edytuj" with
};

const std::array<PolicyTable, 4>& policyTables();

// The columns the extended vehicle card adds to the fleet's tables (FleetColumns) are the optional columns of
// the schema layer.

// Adds those columns to tables that lack them. The rows stay as they are (the new cells are empty): a policy of an
// older file is tied to no vehicle until the user ties it. Returns false, with the engine's text, when the file
// refuses (a read-only installation), or with what the administrator should do when the server's user may not
// alter the tables; the card then keeps to what the tables have.
bool addExtendedColumns(Connection& fleet, QString* error = nullptr);
// The same where the fleet's registers are kept: the installation's file, or the server that holds them.
bool addExtendedColumns(Tfdb& fdb, QString* error = nullptr);

// Money in złoty as a Polish reader writes it: "1 234,50 zł". Empty for a null value.
QString formatZloty(const QVariant& value);
// What a user may type for an amount: "1234,5", "1 234,50 zł", "1234.50"; at most two decimals, not negative.
// Empty text is no amount (a null QVariant); std::nullopt when the text is no amount of money.
std::optional<QVariant> parseZloty(const QString& text);
