#pragma once

#include <QJsonObject>
#include <QString>

class Dataset;

// The registers in the words their users read: a table's name, a column's caption as its dialog shows it, and a
// record named as a person would name it ("Pawlak Ewa", "WA 12345 Fiat Ducato", "urlop 06.07.2026–10.07.2026").
namespace RegisterWords
{

// "Pracownicy", "Kontrahenci", "Polisy OC", …; the table's own name for one not known here.
QString table(const QString& table);
// The caption of the column's input ("Nazwisko i imię", "Data zatrudnienia"); the column's own name otherwise.
QString column(const QString& table, const QString& column);
// Where the column stands among its register's, as its dialog shows them; unknown columns after the others.
int columnOrder(const QString& table, const QString& column);
// A record from its values (as the history keeps them, or a dataset's current row).
QString record(const QString& table, const QJsonObject& values);
QString currentRecord(const Dataset& dataset);
// What was done to a record, for the bar that offers to take it back: "Usunięto pracownika „Pawlak Ewa”".
enum class Done { Added, Saved, Deleted };
QString done(Done what, const QString& table, const QString& record);
// A stored value as the history's list shows it: a date dd.mm.rrrr, a number as Polish writes it, text as it is.
QString value(const QJsonValue& value);

} // namespace RegisterWords
