#include "policytables.h"

#include "connection.h"
#include "dberror.h"

#include <QLocale>
#include <QRegularExpression>
#include <sqlite3.h>

const std::array<PolicyTable, 4>& policyTables()
{
    static const std::array<PolicyTable, 4> tables{{
        {"oc", "OC", "Polisa OC", "WAZNADO", "UBEZPIECZYCIEL", "NRPOLISY", "WART", "Wybierz polisę"},
        {"ac", "AC", "Polisa AC", "WAZNA", "UBEZP", "NR", "WART", "Wybierz polisę"},
        {"nw", "NW", "Polisa NW", "WAZNA", "UBEZP", "NRPOLISY", "WARTOSC", "Wybierz polisę"},
        {"wineta", "Wineta", "Winieta", "WAZNA", "UBEZP", "NRPOLISY", "WARTOSC", "Wybierz winietę"},
    }};
    return tables;
}

namespace
{

bool hasColumn(Connection& c, const char* table, const char* column)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QByteArray("select 1 from pragma_table_info('") + table + "') where upper(name) = '" +
                           QByteArray(column).toUpper() + "'";
    if (sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(c.handle())));
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

} // namespace

bool addExtendedColumns(Connection& fleet, QString* error)
{
    struct Added {
        const char* table;
        const char* column;
        const char* type;
    };
    std::vector<Added> wanted{{"auta", FleetColumns::inspection, "DATE"}, {"auta", FleetColumns::reading, "DATE"}};
    for (const PolicyTable& t : policyTables())
        wanted.push_back({t.table, FleetColumns::vehicle, "INTEGER"});
    try {
        for (const Added& a : wanted)
            if (!hasColumn(fleet, a.table, a.column))
                // A new column of SQLite is a change of the table's definition only: no row is written.
                fleet.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3")
                               .arg(QLatin1String(a.table), QLatin1String(a.column), QLatin1String(a.type)));
    } catch (const DbError& e) {
        if (error)
            *error = e.text();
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
    if (!ok)
        return value.toString(); // whatever an older file holds there, shown as it is
    return QLocale(QLocale::Polish, QLocale::Poland).toString(amount, 'f', 2) + QStringLiteral(" zł");
}

std::optional<QVariant> parseZloty(const QString& typed)
{
    QString text = typed;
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
