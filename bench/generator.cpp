/*
 * Makes the benchmarks' input: SQLite files of invented Polish office records and a tab-indented
 * category text. Numbers come from generators with fixed seeds, so the sequence of draws repeats
 * from run to run, while the registers' dates are counted from today. The registers are built by
 * opening a new file with its schema, filling tables through one prepared insert each, and
 * committing once at the end. The documents catalogue is written on its own first and then copied
 * into the staff's file, which takes its place. Insert statements must be finalized before their
 * database is closed, which the scopes in writeRegisters see to.
 */
#include "generator.h"

#include "connection.h"
#include "schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <sqlite3.h>

// Writes a new file with the single table dokumenty, a name and a folder path per row. Rows are
// drawn one after another from one generator, so a smaller catalogue holds the same rows as the
// start of a larger one.
void writeCatalogue(const QString& file, int rows)
{
    // With an old file in place CREATE TABLE would fail, and sqlite3_exec stops at the first
    // error, so BEGIN would not run either.
    QFile::remove(file);
    const QStringList top{"Umowy",     "Pisma",          "Kadry i płace",        "Księgowość",
                          "Podatki",   "Ochrona danych", "Zamówienia publiczne", "Nieruchomości",
                          "Transport", "Spółki",         "Windykacja",           "BHP"};
    const QStringList middle{"Wzory umów",       "Najem",     "Sprzedaż",   "Zlecenia",
                             "Pełnomocnictwa",   "Wezwania",  "Regulaminy", "Oświadczenia",
                             "Wnioski",          "Protokoły", "Aneksy",     "Umowy o dzieło",
                             "Świadectwa pracy", "Faktury",   "Reklamacje", "Ugody"};
    const QStringList leaf{"2023", "2024", "2025", "Łódź", "Gdańsk", "Kraków", "archiwum", "bieżące"};
    const QStringList words{"umowa",          "najmu",    "lokalu",       "użytkowego", "wezwanie",  "do",
                            "zapłaty",        "aneks",    "wniosek",      "o",          "urlop",     "wypowiedzenie",
                            "pełnomocnictwo", "ogólne",   "oświadczenie", "protokół",   "odbioru",   "regulamin",
                            "pracy",          "zlecenia", "dzieło",       "sprzedaży",  "samochodu", "darowizny",
                            "pożyczki",       "ugoda",    "reklamacja",   "towaru"};
    const QStringList extensions{".doc", ".docx", ".rtf", ".xls", ".pdf"};

    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // The file can be made again at will, so it does without a rollback journal and without
    // waiting for the disk. The open BEGIN puts the inserts into one transaction; otherwise each
    // would commit by itself.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE dokumenty (nazwa TEXT, patch TEXT);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO dokumenty VALUES (?, ?)", -1, &stmt, nullptr);
    QRandomGenerator random(2015);
    for (int i = 0; i < rows; ++i) {
        QStringList name;
        // bounded(4) gives 0 to 3, so a name has two to five words. It is never empty, which the
        // change of its first letter below relies on.
        const int n = 2 + static_cast<int>(random.bounded(4));
        for (int w = 0; w < n; ++w)
            name << words[random.bounded(words.size())];
        name.first()[0] = name.first()[0].toUpper();
        // The row number makes each name different even when the words repeat: words „Umowa”,
        // „najmu” with i = 17 and „.doc” give „Umowa najmu 17.doc”.
        const QString nazwa =
            name.join(QLatin1Char(' ')) + QStringLiteral(" %1").arg(i) + extensions[random.bounded(extensions.size())];
        // Two folder levels, and about one row in three a third. The path ends with a backslash
        // either way, as in „Umowy\Najem\” or „Umowy\Najem\2024\”.
        QString patch = top[random.bounded(top.size())] + QLatin1Char('\\') + middle[random.bounded(middle.size())] +
                        QLatin1Char('\\');
        if (random.bounded(3) == 0)
            patch += leaf[random.bounded(leaf.size())] + QLatin1Char('\\');
        const QByteArray a = nazwa.toUtf8(), b = patch.toUtf8();
        sqlite3_bind_text(stmt, 1, a.constData(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        // The reset makes the statement ready for the next row; without it the next binds would be
        // refused.
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    // The statement has to be finalized before the close, since sqlite3_close refuses a connection
    // that still has one.
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The depth runs 0, 1, 2 and starts again, so each top category has one child and one grandchild,
// except perhaps the last: with 7 lines, „Kategoria 6” stands alone at the top. A line is never
// more than one level deeper than the one above it.
void writeCategoryTree(const QString& file, int lines)
{
    // The text begins with UTF-8's byte order mark.
    QByteArray text("\xEF\xBB\xBF");
    for (int i = 0; i < lines; ++i) {
        const int depth = i % 3;
        // The literal is split before the d because d is also a hex digit: in one piece, the
        // escape before it would take it in.
        text += QByteArray(depth, '\t') + "Kategoria " + QByteArray::number(i) +
                " \xC5\x82\xC3\xB3"
                "d\xC5\xBA\r\n";
    }
    QFile f(file);
    // Opened without the Text flag, so the line ends written above reach the file unchanged on any
    // platform.
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

namespace
{

// Rows into one table of an open file, each a list of texts (an empty text is NULL), bound as text: the columns'
// affinities store numbers and dates as a program would.
class TableWriter
{
public:
    // Builds the insert with one placeholder per column: three columns give VALUES (?,?,?). No
    // column names are listed, so SQLite takes the values by position and the count must equal the
    // table's, optional columns included; callers get it from columnsOf. The connection is
    // borrowed and must outlive the writer.
    TableWriter(sqlite3* db, const char* table, int columns) : m_columns(columns)
    {
        QByteArray sql = QByteArray("INSERT INTO \"") + table + "\" VALUES (";
        for (int c = 0; c < columns; ++c)
            sql += c ? ",?" : "?";
        sql += ")";
        sqlite3_prepare_v2(db, sql.constData(), -1, &m_stmt, nullptr);
    }
    // A writer has to be gone before its connection is closed.
    ~TableWriter() { sqlite3_finalize(m_stmt); }
    void row(const QStringList& values)
    {
        // value() gives an empty string past the end of the list, so a short list leaves the
        // remaining columns NULL. Texts beyond the column count are ignored.
        for (int c = 0; c < m_columns; ++c) {
            const QString v = values.value(c);
            if (v.isEmpty()) {
                // The null must be bound expressly: bindings survive sqlite3_reset, so a skipped
                // parameter would repeat the previous row's value. Parameters count from 1,
                // columns here from 0.
                sqlite3_bind_null(m_stmt, c + 1);
                continue;
            }
            const QByteArray bytes = v.toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because bytes is gone before
            // the step below runs.
            sqlite3_bind_text(m_stmt, c + 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
    }

private:
    // Owned by the writer: prepared in the constructor, finalized in the destructor.
    sqlite3_stmt* m_stmt = nullptr;
    int m_columns;
};

// Replaces the file with an empty database of the given schema and returns it with a transaction
// open. The caller owns the connection and must both COMMIT and close it, or the rows are not
// kept.
sqlite3* openFresh(const QString& file, Connection::Schema schema)
{
    QFile::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    for (const QString& statement : schemaStatements(schema))
        sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr);
    // ADD COLUMN puts a column at the end of its table, so the positions of the schema's own
    // columns, which the row lists depend on, stay as they were.
    for (const OptionalColumn& c : optionalColumns(schema))
        sqlite3_exec(db,
                     QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3")
                         .arg(QLatin1String(c.table), QLatin1String(c.column), QLatin1String(c.type))
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    return db;
}

// Preparing the query is enough to learn its column count; no row is read. It has to be asked
// after openFresh has added the optional columns, as they count too.
int columnsOf(sqlite3* db, const char* table)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("select * from \"") + table + "\"").constData(), -1, &stmt, nullptr);
    const int n = sqlite3_column_count(stmt);
    sqlite3_finalize(stmt);
    return n;
}

} // namespace

// Makes two files in the folder: halvik.db with staff, personnel events, contractors and
// documents, and auta.db with the fleet. sizes.staff sets the employees and their personnel files,
// sizes.others the rows of each other table filled here. The order of the draws is part of the
// result: one more draw changes the values after it.
void writeRegisters(const QString& folder, RegisterSizes sizes)
{
    QRandomGenerator random(44);
    const QDate today = QDate::currentDate();
    // Both ends can come up: day(-30, 400) draws 0 to 430 and adds it to -30. Negative numbers are
    // days before today.
    const auto day = [&](int from, int to) {
        return today.addDays(from + static_cast<int>(random.bounded(to - from + 1))).toString(Qt::ISODate);
    };
    const auto pick = [&](const QStringList& list) { return list[random.bounded(list.size())]; };
    // Both ends are included here as well, so number(10, 99) has always two digits.
    const auto number = [&](int from, int to) { return QString::number(from + random.bounded(to - from + 1)); };
    // Names that do not repeat for the first 8000 × 40 people: three syllables of a surname and a first name.
    const QStringList syllables{"Now", "Kow", "Wiś", "Woj", "Kam", "Lew", "Zie", "Szy", "Dąb", "Koz",
                                "Jan", "Maz", "Kwi", "Kra", "Pio", "Gra", "Paw", "Mic", "Zaj", "Kró"};
    const QStringList middles{"ak", "al", "ew", "icz", "ow", "ień", "ar", "os", "ył", "ąt",
                              "em", "ur", "ik", "ol",  "uś", "eń",  "at", "ód", "ys", "ań"};
    const QStringList endings{"ski", "ska", "czyk", "owicz", "ak", "ek",  "iak", "ńska", "ecki", "ewska",
                              "ała", "ór",  "ik",   "iec",   "ko", "asz", "uk",  "yk",   "ąb",   "ól"};
    const QStringList firstNames{"Anna",     "Piotr",     "Maria",   "Krzysztof", "Katarzyna", "Andrzej", "Małgorzata",
                                 "Tomasz",   "Agnieszka", "Paweł",   "Barbara",   "Michał",    "Ewa",     "Marcin",
                                 "Elżbieta", "Łukasz",    "Zofia",   "Grzegorz",  "Joanna",    "Jerzy",   "Magdalena",
                                 "Józef",    "Dorota",    "Adam",    "Jadwiga",   "Zbigniew",  "Teresa",  "Ryszard",
                                 "Danuta",   "Jakub",     "Irena",   "Mateusz",   "Halina",    "Dariusz", "Helena",
                                 "Wojciech", "Beata",     "Mariusz", "Alicja",    "Stanisław"};
    // Takes nothing from the generator, so an index gives the same name wherever it is used. Forty
    // neighbours share a surname; i = 841 gives s = 21, hence the second syllable, second middle,
    // first ending and second first name. The remainders are the lists' lengths and must change
    // with them.
    const auto person = [&](int i) {
        const int s = (i / 40) % 8000;
        return syllables[s % 20] + middles[(s / 20) % 20] + endings[(s / 400) % 20] + QLatin1Char(' ') +
               firstNames[i % 40];
    };
    const QStringList towns{"Radom",    "Siedlce", "Łódź",    "Gdańsk",    "Kraków",
                            "Warszawa", "Poznań",  "Wrocław", "Białystok", "Zielona Góra"};
    const QStringList streets{"ul. Kwiatowa", "ul. Polna",         "ul. Leśna",  "ul. Słoneczna", "ul. Krótka",
                              "ul. Długa",    "al. Jana Pawła II", "ul. Piękna", "ul. Łódzka",    "ul. Żeromskiego"};
    const QStringList jobs{"księgowa", "kierowca", "magazynier", "spedytor", "mechanik", "sekretarka", "handlowiec"};
    const QStringList schools{"Liceum Ogólnokształcące nr 2 w Radomiu, 2001", "Technikum Samochodowe w Siedlcach, 1996",
                              "Politechnika Łódzka, 2008", "Zasadnicza Szkoła Zawodowa w Gdańsku, 1990",
                              "Uniwersytet Warszawski, 2012"};
    const QStringList education{"średnie", "wyższe", "zawodowe", "podstawowe"};
    const QStringList makes{"Volkswagen", "Škoda", "Ford", "Fiat", "Renault", "Iveco", "Mercedes-Benz", "Opel"};
    const QStringList types{"Crafter", "Octavia", "Transit", "Ducato", "Master", "Daily", "Sprinter", "Vivaro"};
    const QStringList insurers{"PZU SA", "Warta SA", "Allianz", "Ergo Hestia", "Generali", "Uniqa"};
    const QStringList firms{
        "Biuro Rachunkowe „Bilans”", "Przedsiębiorstwo Transportowe Żuraw", "Hurtownia Świt",
        "Zakład Usług Różnych",      "Spółdzielnia Mleczarska Łąka",        "Kancelaria Prawna Ład"};

    const QString catalogue = QDir(folder).filePath(QStringLiteral("halvik.db"));
    writeCatalogue(catalogue, sizes.others);
    // The staff's database gets a working name, because the catalogue just written must stay in
    // place until its rows have been copied.
    sqlite3* db = openFresh(catalogue + QStringLiteral(".staff"), Connection::Schema::Documents);
    {
        TableWriter staff(db, Tables::employees, columnsOf(db, Tables::employees));
        TableWriter files(db, Tables::personnelFiles, columnsOf(db, Tables::personnelFiles));
        for (int i = 0; i < sizes.staff; ++i) {
            // Ids run from 1, and the same id and name go to both tables, so that each employee
            // has exactly one personnel file.
            const QString id = QString::number(i + 1), name = person(i);
            // id NAZWISKOIMIE forma DATAZAT DATAKONCAUMOWY URLOP URLOPUZAOST WYMIARETATU EWIDENCJAOD URLOPPOPRZEDNI
            // NAZADANIEPOPRZEDNI GODZINYPRACY
            staff.row({id, name, QStringLiteral("umowa o pracę – ") + pick(jobs), day(-9000, -30),
                       random.bounded(5) == 0 ? day(-30, 400) : QString(), random.bounded(3) ? "26" : "20",
                       number(0, 12), random.bounded(6) ? "1" : "1/2", QString(), QString(), QString(),
                       random.bounded(8) ? QString() : QStringLiteral("4")});
            // id NAZWISKOIMIE NAZWISKOROD IMIONARODZ NAZWISKORODMATKI DATAURODZ MIEJSCEURODZ OBYWATELSTWO NIP PESEL
            // MIEJSCEZAMELD TELEFON FAX EMAIL SERIADOW NRDOW WYKSZTAUCENIE NAZWASZKOLY ZAWOD SPECJALNOSC STOPIEN
            // TYTUL WYKSZTUZUP KURSY STUDIAPOD STOSUNEKDOWOJSKA STOPIENWOJ NUMSPECWOJ WKU NRKSWOJ PRZYDZIALMOB
            // OSOBADOWYP BADANIADO BHPDO PRAWOJAZDYDO KWALIFIKACJADO CZASNAUKI
            QStringList file{id, name};
            // Positions 2 to 31 start as null strings and stay NULL in the table unless set below.
            // The five values appended later then land at 32 to 36.
            file.resize(32);
            file[5] = day(-22000, -7000);
            file[6] = pick(towns);
            file[7] = QStringLiteral("polskie");
            // Eleven digits, joined from eight and three because a number that long does not fit
            // an int.
            file[9] = number(40000000, 99999999) + number(100, 999);
            file[10] = pick(streets) + QLatin1Char(' ') + number(1, 120) + QStringLiteral(", ") + pick(towns);
            file[11] = number(500, 799) + QLatin1Char(' ') + number(100, 999) + QLatin1Char(' ') + number(100, 999);
            file[16] = pick(education);
            file[17] = pick(schools);
            file[18] = pick(jobs);
            // The ranges begin before today, so some of these dates have already passed. The third
            // is filled for about one person in three, the fourth for about one in four.
            file << day(-60, 700) << day(-60, 700) << (random.bounded(3) ? QString() : day(-30, 3000))
                 << (random.bounded(4) ? QString() : day(-30, 1500)) << number(3, 5);
            files.row(file);
        }
        TableWriter leave(db, Tables::vacations, columnsOf(db, Tables::vacations));
        TableWriter sick(db, Tables::sickLeave, columnsOf(db, Tables::sickLeave));
        TableWriter late(db, Tables::lateness, columnsOf(db, Tables::lateness));
        TableWriter employment(db, Tables::employment, columnsOf(db, Tables::employment));
        TableWriter contractors(db, Tables::contractors, columnsOf(db, Tables::contractors));
        // At least one, so that the draw below has a range even with no staff. With staff, the ids
        // drawn are those given above, 1 to sizes.staff.
        const int staffCount = std::max(sizes.staff, 1);
        for (int i = 0; i < sizes.others; ++i) {
            const QString who = QString::number(1 + random.bounded(staffCount));
            // Leave starts between 500 days ago and 199 days ahead and ends up to nine days later,
            // so past and future leave both occur.
            const QDate from = today.addDays(-500 + static_cast<int>(random.bounded(700)));
            leave.row({who, from.toString(Qt::ISODate), from.addDays(random.bounded(10)).toString(Qt::ISODate),
                       random.bounded(10) ? QString() : QString::fromUtf8(PersonnelColumns::onDemand)});
            const QDate ill = today.addDays(-500 + static_cast<int>(random.bounded(500)));
            const int days = 1 + static_cast<int>(random.bounded(20));
            // The last day counts as ill, hence days - 1: five days from the 1st end on the 5th,
            // and the number stored agrees with the two dates.
            sick.row(
                {who, ill.toString(Qt::ISODate), ill.addDays(days - 1).toString(Qt::ISODate), QString::number(days)});
            late.row({who, day(-400, 0), number(5, 60) + QStringLiteral(" minut – korek")});
            // Earlier jobs begin at least 4001 days ago and last at most 2199, so they all ended
            // well before today.
            const QDate start = today.addDays(-12000 + static_cast<int>(random.bounded(8000)));
            employment.row({who, pick(firms), pick(jobs), start.toString(Qt::ISODate),
                            start.addDays(200 + random.bounded(2000)).toString(Qt::ISODate)});
            // The row number keeps the names apart, as there are only a few firms to pick from.
            contractors.row({pick(firms) + QStringLiteral(" nr ") + QString::number(i),
                             pick(streets) + QLatin1Char(' ') + number(1, 200), number(10, 99) + "-" + number(100, 999),
                             pick(towns),
                             number(100, 999) + "-" + number(100, 999) + "-" + number(10, 99) + "-" + number(10, 99),
                             number(100000000, 999999999), QStringLiteral("PKO Bank Polski"),
                             number(10, 99) + " " + number(1000, 9999) + " " + number(1000, 9999) + " " +
                                 number(1000, 9999) + " " + number(1000, 9999),
                             number(12, 99) + " " + number(100, 999) + " " + number(10, 99) + " " + number(10, 99),
                             QString(), random.bounded(4) ? QString() : QStringLiteral("Stały kontrahent")});
        }
    }
    // The catalogue's own file is written apart: one file, the staff's tables beside the catalogue.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, ("ATTACH '" + catalogue.toUtf8() + "' AS catalogue").constData(), nullptr, nullptr, nullptr);
    // SELECT * hands the columns over by position, so dokumenty must have the same columns in the
    // same order in both files.
    sqlite3_exec(db, "INSERT INTO main.dokumenty SELECT * FROM catalogue.dokumenty; DETACH catalogue", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    // QFile::rename does not replace an existing file, so the catalogue has to go first. Both
    // databases are closed by now: one was detached, the other closed just above.
    QFile::remove(catalogue);
    QFile::rename(catalogue + QStringLiteral(".staff"), catalogue);

    db = openFresh(QDir(folder).filePath(QStringLiteral("auta.db")), Connection::Schema::Fleet);
    {
        TableWriter cars(db, "auta", columnsOf(db, "auta"));
        // Cars have the ids 1001 to 1000 + sizes.others; the tables below draw their car from that
        // range.
        const int carCount = std::max(sizes.others, 1);
        for (int i = 0; i < sizes.others; ++i) {
            // id NRREJ NRREJWEW MARKA TYP PRZEZNACZENIE NRSIL NRNAD NRINW NRDOW NRKARTY ROKPR DATAREJ KOLOR DOPMASA
            // MASAWL LADOWNOSC UDZWIG RODZAJOPP RODZOPT POJEMNOSC LICZPAS RODZPAL SPALANIE PRZEBIEG BADANIEDO
            // DATAPRZEBIEGU
            QStringList car{QString::number(1001 + i),
                            QStringLiteral("WE %1").arg(10000 + i),
                            QString(),
                            pick(makes),
                            pick(types),
                            QStringLiteral("służbowy"),
                            QStringLiteral("CKU %1").arg(100000 + i),
                            QStringLiteral("WV1ZZZ2EZJ6%1").arg(100000 + i)};
            car.resize(26);
            car[11] = number(2005, 2025);
            car[12] = day(-7000, -100);
            car[13] = QStringLiteral("biały");
            car[20] = number(1200, 2999);
            car[22] = QStringLiteral("ON");
            car[23] = QStringLiteral("9,8");
            car[24] = number(10000, 400000);
            car << day(-30, 400) << day(-60, 0);
            cars.row(car);
        }
        // The four tables take the same five values. The car is drawn for each policy, so one car
        // may have several and another none.
        for (const char* table : {"oc", "ac", "nw", "wineta"}) {
            TableWriter policies(db, table, columnsOf(db, table));
            for (int i = 0; i < sizes.others; ++i)
                policies.row({day(-200, 365), pick(insurers), QStringLiteral("POL/%1").arg(i), number(300, 4000),
                              QString::number(1001 + random.bounded(carCount))});
        }
        // These writers share the connection and its open transaction, and are finalized at the
        // end of this block, before the commit and the close.
        TableWriter costs(db, FleetTables::costs, columnsOf(db, FleetTables::costs));
        TableWriter services(db, FleetTables::services, columnsOf(db, FleetTables::services));
        TableWriter logs(db, FleetTables::logs, columnsOf(db, FleetTables::logs));
        TableWriter trips(db, FleetTables::trips, columnsOf(db, FleetTables::trips));
        TableWriter periods(db, FleetTables::periods, columnsOf(db, FleetTables::periods));
        TableWriter privateTrips(db, FleetTables::privateTrips, columnsOf(db, FleetTables::privateTrips));
        for (int i = 0; i < sizes.others; ++i) {
            const QString car = QString::number(1001 + random.bounded(carCount));
            // The fixed amounts agree with each other: 390.24 + 89.76 = 480.00, and 75.00 × 6.40 =
            // 480.00.
            costs.row({car, day(-700, 0), number(10000, 400000), QStringLiteral("paliwo"), QString(), "390.24", "89.76",
                       "480.00", QStringLiteral("Orlen SA"), QStringLiteral("7740001454"), QString(), "75.00", "6.40",
                       "1", "0"});
            services.row(
                {car, pick({QStringLiteral("Olej"), QStringLiteral("Przegląd okresowy"), QStringLiteral("Rozrząd")}),
                 number(10000, 60000), number(6, 24), "0", day(-700, -10), number(10000, 300000)});
            logs.row({car, QStringLiteral("WE %1").arg(10000 + i % carCount), day(-700, -300), number(1000, 100000),
                      QString(), QString()});
            // The id and the name belong together: both come from i % staff, and the employee at
            // index k was stored with id k + 1 and person(k). The floor of 1 avoids a division by
            // zero when there is no staff.
            trips.row({car, QString::number(i + 1), day(-300, 0), QStringLiteral("dostawa towaru"), pick(towns),
                       pick(towns), number(5, 600), person(i % std::max(sizes.staff, 1)),
                       QString::number(1 + i % std::max(sizes.staff, 1)), "0", QString(), QString(), QString(),
                       QString()});
            // A year and a two-digit month: i = 13 gives 2021-02. The pairs repeat after twelve
            // rows.
            periods.row({car, QStringLiteral("%1-%2").arg(2020 + i % 6).arg(1 + i % 12, 2, 10, QLatin1Char('0')),
                         number(1000, 300000), number(100, 5000), day(-700, -1), QStringLiteral("Nowak Anna")});
            privateTrips.row({QString::number(1 + i % std::max(sizes.staff, 1)), person(i % std::max(sizes.staff, 1)),
                              QStringLiteral("WE %1").arg(90000 + i), QStringLiteral("Opel Astra"), "1598",
                              day(-300, 0), pick(towns), pick(towns), QStringLiteral("spotkanie z klientem"),
                              number(5, 400)});
        }
    }
    // The inserts since openFresh become permanent here; closing with the transaction still open
    // would lose them.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
