#include "schema.h"

#include <vector>

namespace
{

struct Table {
    const char* name;
    const char* columns;
};

Table table(const char* name, const char* columns)
{
    return {name, columns};
}

std::vector<Table> tablesOf(Connection::Schema schema)
{
    switch (schema) {
    case Connection::Schema::None:
        return {};
    case Connection::Schema::Registers: {
        // Every register of an installation, as a server keeps them for several desks.
        std::vector<Table> all;
        for (Connection::Schema part :
             {Connection::Schema::Documents, Connection::Schema::Ids, Connection::Schema::Fleet})
            for (const Table& t : tablesOf(part))
                if (qstrcmp(t.name, Tables::documents) != 0)
                    all.push_back(t);
        return all;
    }
    case Connection::Schema::Ids:
        return {table("id", "\"id\" INTEGER")};
    case Connection::Schema::Declarations:
        return {table(Tables::documents, "\"nazwa\" TEXT, \"patch\" TEXT")};
    case Connection::Schema::Documents:
        return {
            table(Tables::documents, "\"nazwa\" TEXT, \"patch\" TEXT"),
            table(Tables::employees, "\"id\" INTEGER, \"NAZWISKOIMIE\" TEXT, \"forma\" TEXT, \"DATAZAT\" DATE, "
                                     "\"DATAKONCAUMOWY\" DATE, \"URLOP\" INTEGER, \"URLOPUZAOST\" INTEGER"),
            table(Tables::lateness, "\"idprac\" INTEGER, \"DATA\" DATE, \"OPIS\" VARCHAR(255)"),
            table(Tables::sickLeave, "\"id\" INTEGER, \"DATAROZ\" DATE, \"DATAZAK\" DATE, \"ILEDNI\" VARCHAR(255)"),
            table(Tables::vacations, "\"idprac\" INTEGER, \"od\" DATE, \"do\" DATE"),
            table(Tables::personnelFiles,
                  "\"id\" INTEGER, \"NAZWISKOIMIE\" TEXT, \"NAZWISKOROD\" TEXT, \"IMIONARODZ\" TEXT, "
                  "\"NAZWISKORODMATKI\" TEXT, \"DATAURODZ\" DATE, \"MIEJSCEURODZ\" TEXT, \"OBYWATELSTWO\" TEXT, "
                  "\"NIP\" TEXT, \"PESEL\" TEXT, \"MIEJSCEZAMELD\" TEXT, \"TELEFON\" TEXT, \"FAX\" TEXT, "
                  "\"EMAIL\" TEXT, \"SERIADOW\" TEXT, \"NRDOW\" TEXT, \"WYKSZTAUCENIE\" TEXT, \"NAZWASZKOLY\" TEXT, "
                  "\"ZAWOD\" TEXT, \"SPECJALNOSC\" TEXT, \"STOPIEN\" TEXT, \"TYTUL\" TEXT, \"WYKSZTUZUP\" TEXT, "
                  "\"KURSY\" TEXT, \"STUDIAPOD\" TEXT, \"STOSUNEKDOWOJSKA\" TEXT, \"STOPIENWOJ\" TEXT, "
                  "\"NUMSPECWOJ\" TEXT, \"WKU\" TEXT, \"NRKSWOJ\" TEXT, \"PRZYDZIALMOB\" TEXT, \"OSOBADOWYP\" TEXT"),
            table(Tables::employment,
                  "\"id\" INTEGER, \"PRACODAWCA\" TEXT, \"STANOWISKO\" TEXT, \"OD\" DATE, \"DOZAT\" DATE"),
            table(Tables::contractors, "\"NAZWA\" TEXT, \"ULICA\" TEXT, \"KOD\" TEXT, \"MIASTO\" TEXT, \"NUP\" TEXT, "
                                       "\"REGON\" TEXT, \"BANK\" TEXT, \"NRRACH\" TEXT, \"TELEFON\" TEXT, "
                                       "\"FAX\" TEXT, \"NOTATKI\" TEXT"),
        };
    case Connection::Schema::Fleet:
        return {
            table("auta", "\"id\" INTEGER, \"NRREJ\" TEXT, \"NRREJWEW\" TEXT, \"MARKA\" TEXT, \"TYP\" TEXT, "
                          "\"PRZEZNACZENIE\" TEXT, \"NRSIL\" TEXT, \"NRNAD\" TEXT, \"NRINW\" TEXT, \"NRDOW\" TEXT, "
                          "\"NRKARTY\" TEXT, \"ROKPR\" INTEGER, \"DATAREJ\" DATE, \"KOLOR\" TEXT, \"DOPMASA\" TEXT, "
                          "\"MASAWL\" TEXT, \"LADOWNOSC\" TEXT, \"UDZWIG\" TEXT, \"RODZAJOPP\" TEXT, "
                          "\"RODZOPT\" TEXT, \"POJEMNOSC\" TEXT, \"LICZPAS\" INTEGER, \"RODZPAL\" TEXT, "
                          "\"SPALANIE\" TEXT, \"PRZEBIEG\" TEXT, \"UWAGI\" TEXT"),
            table("oc", "\"WAZNADO\" DATE, \"UBEZPIECZYCIEL\" TEXT, \"NRPOLISY\" TEXT, \"WART\" REAL"),
            table("ac", "\"WAZNA\" DATE, \"UBEZP\" TEXT, \"NR\" TEXT, \"WART\" REAL"),
            table("nw", "\"WAZNA\" DATE, \"UBEZP\" TEXT, \"NRPOLISY\" TEXT, \"WARTOSC\" REAL"),
            table("wineta", "\"WAZNA\" DATE, \"UBEZP\" TEXT, \"NRPOLISY\" TEXT, \"WARTOSC\" REAL"),
        };
    }
    return {};
}

} // namespace

QStringList schemaStatements(Connection::Schema schema)
{
    QStringList statements;
    for (const Table& t : tablesOf(schema))
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)")
                          .arg(QLatin1String(t.name), QLatin1String(t.columns));
    return statements;
}

QStringList schemaTables(Connection::Schema schema)
{
    QStringList names;
    for (const Table& t : tablesOf(schema))
        names << QLatin1String(t.name);
    return names;
}

std::vector<std::pair<QString, QString>> serverTables(Connection::Schema schema)
{
    std::vector<std::pair<QString, QString>> tables;
    for (const Table& t : tablesOf(schema)) {
        if (qstrcmp(t.name, Tables::documents) == 0)
            continue;
        // A file's INTEGER holds 64 bits and its REAL a double: the server's bigint and double precision.
        QString columns = QLatin1String(t.columns);
        columns.replace(QLatin1String(" INTEGER"), QLatin1String(" bigint"));
        columns.replace(QLatin1String(" REAL"), QLatin1String(" double precision"));
        tables.emplace_back(QLatin1String(t.name), columns);
    }
    return tables;
}
