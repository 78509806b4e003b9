/*
 * Describes the policy tables, adds the optional columns that older databases lack, and turns
 * złoty amounts into text and back. The two addExtendedColumns() overloads turn a database refusal
 * into a false result and a message for the user: one works on a given connection, the other on
 * the connections behind a Tfdb, where fleet and staff may share one. formatZloty() and
 * parseZloty() are counterparts: the parser drops the spacing and the currency suffix that the
 * formatter puts in.
 */
#include "policytables.h"

#include "connection.h"
#include "dberror.h"
#include "ffdb.h"
#include "history.h"

#include <QLocale>
#include <QRegularExpression>

const std::array<PolicyTable, 4>& policyTables()
{
    // The order of the values is that of PolicyTable's fields. The same attribute has different
    // column names (the end date is WAZNADO in oc but WAZNA in the others, the number is NR in
    // ac), so queries should take the names from here. The array is built on the first call and
    // the reference stays valid afterwards.
    static const std::array<PolicyTable, 4> tables{{
        {"oc", "OC", "Polisa OC", "WAZNADO", "UBEZPIECZYCIEL", "NRPOLISY", "WART", "Wybierz polisę"},
        {"ac", "AC", "Polisa AC", "WAZNA", "UBEZP", "NR", "WART", "Wybierz polisę"},
        {"nw", "NW", "Polisa NW", "WAZNA", "UBEZP", "NRPOLISY", "WARTOSC", "Wybierz polisę"},
        {"wineta", "Wineta", "Winieta", "WAZNA", "UBEZP", "NRPOLISY", "WARTOSC", "Wybierz winietę"},
    }};
    return tables;
}

bool addExtendedColumns(Connection& fleet, QString* error)
{
    try {
        // Only DbError is turned into a result; other exceptions pass on to the caller.
        addMissingColumns(fleet.backend(), optionalColumns(Connection::Schema::Fleet));
    } catch (const DbError& e) {
        if (error)
            *error = fleet.isServer() ? e.text() + QStringLiteral("\n\nDo tego czasu karta pojazdu nie wiąże polis z "
                                                                  "pojazdami i nie zapisuje przeglądu ani daty "
                                                                  "odczytu licznika.")
                                      : e.text();
        return false;
    }
    return true;
}

bool addExtendedColumns(Tfdb& fdb, QString* error)
{
    Connection& fleet = fdb.adauta.connection();
    Connection& staff = fdb.adprac.connection();
    // A server keeps every register: one list, one transaction. Of the tables a login may not read it neither uses
    // nor may alter the columns: their owner adds them.
    const bool together = &fleet == &staff;
    // Takes the list by value, so erasing the unreadable tables' columns leaves the source list
    // alone.
    const auto readable = [&fdb](std::vector<OptionalColumn> columns) {
        std::erase_if(columns,
                      [&fdb](const OptionalColumn& c) { return !fdb.rights().mayRead(QLatin1String(c.table)); });
        return columns;
    };
    try {
        // With one shared connection its own schema decides the columns and the second step is
        // skipped. With two, each register is extended only if it is connected, so a closed one is
        // no error.
        if (together || fleet.isConnected())
            addMissingColumns(fleet.backend(),
                              readable(optionalColumns(together ? fleet.schema() : Connection::Schema::Fleet)));
        if (!together && staff.isConnected())
            addMissingColumns(staff.backend(), readable(optionalColumns(Connection::Schema::Documents)));
        // A file's history records the columns its tables have now.
        for (Connection* c : {&fleet, &staff})
            if (c->isConnected())
                History::recordChanges(*c);
    } catch (const DbError& e) {
        if (error)
            *error = fleet.isServer() ? e.text() + QStringLiteral("\n\nDo tego czasu karta pojazdu nie wiąże polis z "
                                                                  "pojazdami i nie zapisuje przeglądu ani daty "
                                                                  "odczytu licznika, a kadry nie zapisują wymiaru "
                                                                  "etatu, rodzaju urlopu, roku początku ewidencji "
                                                                  "urlopów, urlopu u poprzedniego pracodawcy, "
                                                                  "czasu nauki, dobowego czasu pracy ani terminów "
                                                                  "badań i uprawnień, ani nie wiążą akt osobowych z "
                                                                  "pracownikami i nie liczą okresu ich "
                                                                  "przechowywania.")
                                      : e.text();
        return false;
    }
    return true;
}

QString formatZloty(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    const double amount = value.toDouble(&ok);
    // Text that is no number is returned unchanged instead of becoming 0,00 zł.
    if (!ok)
        return value.toString(); // whatever an older file holds there, shown as it is
    return QLocale(QLocale::Polish, QLocale::Poland).toString(amount, 'f', 2) + QStringLiteral(" zł");
}

std::optional<QVariant> parseZloty(const QString& typed)
{
    QString text = typed;
    // The no-break spaces are named separately because \s covers only ASCII spaces here, and a
    // locale may group thousands with them.
    text.remove(QRegularExpression(QStringLiteral("\\s|\\x{00A0}|\\x{202F}")));
    if (text.endsWith(QStringLiteral("zł"), Qt::CaseInsensitive))
        text.chop(2);
    if (text.isEmpty())
        return QVariant();
    // "1.234,50": the dot groups thousands when a comma follows it.
    if (text.contains(QLatin1Char(',')) && text.indexOf(QLatin1Char('.')) < text.lastIndexOf(QLatin1Char(',')))
        text.remove(QLatin1Char('.'));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression amount(QStringLiteral("^\\d+(\\.\\d{0,2})?$"));
    if (!amount.match(text).hasMatch())
        return std::nullopt;
    return QVariant(text.toDouble());
}
