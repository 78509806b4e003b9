/*
 * Turns table names, column names and stored values into Polish text for the screen. A fixed list
 * holds each known table's plural, accusative and captioned columns; find() looks a table up there
 * for table(), column(), columnOrder() and done(). record() does not take its columns from that
 * list: it has branches by table name and reads fields through text(), which leaves the formatting
 * to value(). currentRecord() first puts a dataset's row into the same JSON form, so both sources
 * are named by the same rules. An unknown name gives the raw name, a general word or an empty
 * text.
 */
#include "registerwords.h"

#include "dataset.h"
#include "fieldformat.h"

#include <QDate>
#include <QHash>
#include <QJsonValue>
#include <QLocale>

namespace RegisterWords
{
namespace
{

// One register's entry. The strings are literals, so the pointers stay valid for the whole run.
// Table and column names are compared as Latin-1 and have to stay plain ASCII, while the plural,
// the accusative and the captions are UTF-8 and must go through QString::fromUtf8, or letters such
// as "ą" would come out as two wrong characters.
struct Words {
    const char* table;
    const char* plural;     // the register
    // Follows "Dodano" and "Usunięto" in done(), and both verbs take the accusative, so the plain
    // noun would read wrongly there.
    const char* accusative; // "pracownika", "kontrahenta": what was added or deleted
    // Pairs of column name and caption. Their position counts: columnOrder() returns it, so a pair
    // moved here changes the column's place. Were a name listed twice, ignoring case, the first
    // pair would win in both lookups.
    std::vector<std::pair<const char*, const char*>> columns;
};

// Shared by the two attachment registers, so a caption or an order changed here changes both.
std::vector<std::pair<const char*, const char*>> attachmentColumns()
{
    return {{"NAZWA", "Nazwa"},     {"RODZAJ", "Rodzaj"},   {"CZESC", "Część akt"},    {"DATADOK", "Data dokumentu"},
            {"TYP", "Typ treści"},  {"ROZMIAR", "Rozmiar"}, {"DODANO", "Dodano"},      {"KTO", "Dodał(a)"},
            {"REJESTR", "Rejestr"}, {"KLUCZ", "Rekord"},    {"SHA256", "Suma SHA-256"}};
}

// The list is a local static: built at the first call, once even if threads meet there, and const
// afterwards. The pointers that find() hands out therefore stay good until the program ends.
const std::vector<Words>& all()
{
    // An entry here gives a new register its name and captions only. Its records also need a
    // branch in record(); without one that returns an empty text, and done() then speaks of
    // "pojazd" or the like without saying which.
    static const std::vector<Words> words{
        {"pracownicy",
         "Pracownicy",
         "pracownika",
         {{"id", "Identyfikator"},
          {"NAZWISKOIMIE", "Nazwisko i imię"},
          {"forma", "Stanowisko"},
          {"DATAZAT", "Data zatrudnienia"},
          {"DATAKONCAUMOWY", "Data końca umowy"},
          {"URLOP", "Liczba dni urlopu"},
          {"URLOPUZAOST", "Pozostała liczba dni urlopu"},
          {"WYMIARETATU", "Wymiar etatu"},
          {"GODZINYPRACY", "Dobowy wymiar czasu pracy (godz.)"},
          {"EWIDENCJAOD", "Ewidencja urlopów od roku"},
          {"URLOPPOPRZEDNI", "Urlop wykorzystany u poprzedniego pracodawcy"},
          {"NAZADANIEPOPRZEDNI", "Urlop na żądanie u poprzedniego pracodawcy"}}},
        {"spoznienia", "Spóźnienia", "spóźnienie", {{"idprac", "Pracownik"}, {"DATA", "Data"}, {"OPIS", "Opis"}}},
        {"zwolnienia",
         "Zwolnienia lekarskie (L4)",
         "zwolnienie lekarskie",
         {{"id", "Pracownik"},
          {"DATAROZ", "Data rozpoczęcia"},
          {"DATAZAK", "Data zakończenia"},
          {"ILEDNI", "Ile dni"}}},
        {"urlopy", "Urlopy", "urlop", {{"idprac", "Pracownik"}, {"od", "Od"}, {"do", "Do"}, {"RODZAJ", "Rodzaj"}}},
        {"akta",
         "Akta osobowe",
         "akta osobowe",
         {{"id", "Identyfikator"},
          {"NAZWISKOIMIE", "Nazwisko, imię (imiona)"},
          {"NAZWISKOROD", "Nazwisko rodowe"},
          {"IMIONARODZ", "Imiona rodziców"},
          {"NAZWISKORODMATKI", "Nazwisko rodowe matki"},
          {"DATAURODZ", "Data urodzenia"},
          {"MIEJSCEURODZ", "Miejsce urodzenia"},
          {"OBYWATELSTWO", "Obywatelstwo"},
          {"NIP", "NIP"},
          {"PESEL", "PESEL"},
          {"MIEJSCEZAMELD", "Miejsce zameldowania"},
          {"TELEFON", "Telefon"},
          {"FAX", "Fax"},
          {"EMAIL", "Email"},
          {"SERIADOW", "Seria dowodu osobistego"},
          {"NRDOW", "Nr dowodu osobistego"},
          {"WYKSZTAUCENIE", "Wykształcenie"},
          {"NAZWASZKOLY", "Nazwa szkoły i rok jej ukończenia"},
          {"ZAWOD", "Zawód"},
          {"SPECJALNOSC", "Specjalność"},
          {"STOPIEN", "Stopień"},
          {"TYTUL", "Tytuł zawodowy - naukowy"},
          {"WYKSZTUZUP", "Wykształcenie uzupełniające"},
          {"KURSY", "Kursy"},
          {"STUDIAPOD", "Studia podyplomowe"},
          {"STOSUNEKDOWOJSKA", "Stosunek do powszechnego obowiązku obrony"},
          {"STOPIENWOJ", "Stopień wojskowy"},
          {"NUMSPECWOJ", "Numer specjalności wojskowej"},
          {"WKU", "Przynależność ewidencyjna do WKU"},
          {"NRKSWOJ", "Numer książeczki wojskowej"},
          {"PRZYDZIALMOB", "Przydział mobilizacyjny do sił zbrojnych RP"},
          {"OSOBADOWYP", "Osoba, którą należy zawiadomić w razie wypadku"},
          {"BADANIADO", "Badania lekarskie ważne do"},
          {"BHPDO", "Szkolenie BHP ważne do"},
          {"PRAWOJAZDYDO", "Prawo jazdy ważne do"},
          {"KWALIFIKACJADO", "Karta kwalifikacji kierowcy ważna do"},
          {"CZASNAUKI", "Czas nauki według programu (lata)"},
          {"IDPRAC", "Pracownik"},
          {"ZATRUDNIONY", "Zatrudniony od"},
          {"USTANIE", "Ustanie zatrudnienia"},
          {"RAPORTZUS", "Raport informacyjny ZUS złożono"}}},
        {"zatrudnienie",
         "Zatrudnienie",
         "wpis o zatrudnieniu",
         {{"id", "Akta osobowe"},
          {"PRACODAWCA", "Pracodawca"},
          {"STANOWISKO", "Stanowisko"},
          {"OD", "Od"},
          {"DOZAT", "Do"}}},
        {"kontrahenci",
         "Kontrahenci",
         "kontrahenta",
         {{"NAZWA", "Nazwa firmy"},
          {"ULICA", "Ulica"},
          {"KOD", "Kod"},
          {"MIASTO", "Miejscowość"},
          {"NUP", "NIP"},
          {"REGON", "Regon"},
          {"BANK", "Bank"},
          {"NRRACH", "Nr rachunku"},
          {"TELEFON", "Telefon"},
          {"FAX", "Fax"},
          {"NOTATKI", "Notatki"}}},
        {"auta",
         "Pojazdy",
         "pojazd",
         {{"id", "Identyfikator"},
          {"NRREJ", "Nr rejestracyjny"},
          {"NRREJWEW", "Nr rej. wewn."},
          {"MARKA", "Marka"},
          {"TYP", "Typ"},
          {"PRZEZNACZENIE", "Przeznaczenie"},
          {"NRSIL", "Nr silnika"},
          {"NRNAD", "Nr fabr. nadwozia"},
          {"NRINW", "Nr inwentarzowy"},
          {"NRDOW", "Nr dow. rejestr."},
          {"NRKARTY", "Nr karty pojazdu"},
          {"ROKPR", "Rok produkcji"},
          {"DATAREJ", "Data rejestracji"},
          {"KOLOR", "Kolor nadwozia"},
          {"DOPMASA", "Dop. masa całk."},
          {"MASAWL", "Masa własna"},
          {"LADOWNOSC", "Ładowność"},
          {"UDZWIG", "Udźwig"},
          {"RODZAJOPP", "Rodzaj opon przód"},
          {"RODZOPT", "Rodzaj opon tył"},
          {"POJEMNOSC", "Pojemność silnika"},
          {"LICZPAS", "Liczba pasażerów"},
          {"RODZPAL", "Rodzaj paliwa"},
          {"SPALANIE", "Spalanie"},
          {"PRZEBIEG", "Przebieg (km)"},
          {"UWAGI", "Uwagi"},
          {"BADANIEDO", "Badanie techniczne ważne do"},
          {"DATAPRZEBIEGU", "Data odczytu licznika"}}},
        {"oc",
         "Polisy OC",
         "polisę OC",
         {{"IDAUTA", "Pojazd"},
          {"WAZNADO", "Ważna do"},
          {"UBEZPIECZYCIEL", "Ubezpieczyciel"},
          {"NRPOLISY", "Nr polisy"},
          {"WART", "Wartość"}}},
        {"ac",
         "Polisy AC",
         "polisę AC",
         {{"IDAUTA", "Pojazd"},
          {"WAZNA", "Ważna do"},
          {"UBEZP", "Ubezpieczyciel"},
          {"NR", "Nr polisy"},
          {"WART", "Wartość"}}},
        {"nw",
         "Polisy NW",
         "polisę NW",
         {{"IDAUTA", "Pojazd"},
          {"WAZNA", "Ważna do"},
          {"UBEZP", "Ubezpieczyciel"},
          {"NRPOLISY", "Nr polisy"},
          {"WARTOSC", "Wartość"}}},
        {"koszty",
         "Koszty pojazdów",
         "koszt",
         {{"IDAUTA", "Pojazd"},       {"DATA", "Data"},         {"PRZEBIEG", "Stan licznika"}, {"RODZAJ", "Rodzaj"},
          {"ZAKRES", "Zakres"},       {"NETTO", "Netto"},       {"VAT", "VAT"},                {"BRUTTO", "Brutto"},
          {"DOSTAWCA", "Dostawca"},   {"NIPDOSTAWCY", "NIP dostawcy"}, {"OPIS", "Opis"},       {"LITRY", "Litry"},
          {"CENALITRA", "Cena za litr"}, {"PELNYBAK", "Pełny bak"}, {"POMINIETE", "Pominięte tankowanie"}}},
        {"serwisy",
         "Serwis pojazdów",
         "przegląd okresowy",
         {{"IDAUTA", "Pojazd"}, {"NAZWA", "Nazwa"}, {"COKM", "Co ile km"}, {"COMIES", "Co ile miesięcy"},
          {"STALY", "Stały plan"}, {"ODDATA", "Od dnia"}, {"ODKM", "Od km"}}},
        {"ewidencje",
         "Ewidencje przebiegu",
         "ewidencję przebiegu",
         {{"IDAUTA", "Pojazd"}, {"NRREJ", "Nr rejestracyjny"}, {"DATAOD", "Data rozpoczęcia"},
          {"LICZNIKOD", "Stan licznika na początek"}, {"DATADO", "Data zakończenia"},
          {"LICZNIKDO", "Stan licznika na koniec"}}},
        {"przejazdy",
         "Przejazdy",
         "przejazd",
         {{"IDAUTA", "Pojazd"}, {"LP", "Nr kolejny"}, {"DATA", "Data"}, {"CEL", "Cel"}, {"SKAD", "Skąd"},
          {"DOKAD", "Dokąd"}, {"KM", "Liczba km"}, {"KIEROWCA", "Kierowca"}, {"IDPRAC", "Pracownik"},
          {"UDOSTEPNIENIE", "Udostępnienie"}, {"LICZNIKWYD", "Licznik przy wydaniu"},
          {"LICZNIKZWR", "Licznik przy zwrocie"}, {"KORYGUJE", "Koryguje wpis"}, {"UWAGI", "Uwagi"}}},
        {"okresy",
         "Okresy rozliczeniowe",
         "okres rozliczeniowy",
         {{"IDAUTA", "Pojazd"}, {"OKRES", "Okres"}, {"LICZNIK", "Stan licznika"}, {"KM", "Liczba km"},
          {"ZAMKNIETO", "Zamknięto"}, {"ZATWIERDZIL", "Zatwierdził"}}},
        {"kilometrowka",
         "Kilometrówka",
         "przejazd prywatnym pojazdem",
         {{"IDPRAC", "Pracownik"}, {"PRACOWNIK", "Pracownik"}, {"NRREJ", "Nr rejestracyjny"}, {"POJAZD", "Pojazd"},
          {"POJEMNOSC", "Pojemność silnika"}, {"DATA", "Data"}, {"SKAD", "Skąd"}, {"DOKAD", "Dokąd"},
          {"CEL", "Cel"}, {"KM", "Liczba km"}}},
        {"wineta",
         "Winiety",
         "winietę",
         {{"IDAUTA", "Pojazd"},
          {"WAZNA", "Ważna do"},
          {"UBEZP", "Wystawca"},
          {"NRPOLISY", "Nr winiety"},
          {"WARTOSC", "Wartość"}}},
        {"zalaczniki", "Załączniki", "załącznik", attachmentColumns()},
        {"zalaczniki_pojazdow", "Załączniki (pojazdy)", "załącznik", attachmentColumns()},
    };
    return words;
}

// The name must match in case too: "Pracownicy" is not found where "pracownicy" is. The result is
// null for an unknown table, so each caller tests it before use.
const Words* find(const QString& table)
{
    for (const Words& w : all())
        if (table == QLatin1String(w.table))
            return &w;
    return nullptr;
}

// One field as display text. A missing key reads as an undefined value, which value() turns into
// an empty string, so record() needs no checks of its own. Keys of a JSON object differ by case,
// so the column must be spelled exactly as the values have it, unlike in column().
QString text(const QJsonObject& values, const char* column)
{
    return value(values.value(QLatin1String(column))).trimmed();
}

// Leaves empty parts out before joining, so a missing field makes no doubled or trailing space:
// "WA 12345", "" and "Ducato" give "WA 12345 Ducato".
QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QLatin1Char(' '));
}

// A period from two date fields, such as "06.07.2026–10.07.2026".
QString span(const QJsonObject& values, const char* from, const char* to)
{
    const QString a = text(values, from), b = text(values, to);
    // With one end missing the sum is simply the other end, with no dangling dash; with both
    // missing it is empty, and joined() can drop it.
    if (a.isEmpty() || b.isEmpty())
        return a + b;
    return a + QStringLiteral("–") + b;
}

} // namespace

QString table(const QString& table)
{
    const Words* w = find(table);
    // The fallback is the parameter itself, which hides the function of the same name in this
    // body.
    return w ? QString::fromUtf8(w->plural) : table;
}

// The table is needed as well as the column, since one name can have several captions: "UBEZP" is
// "Ubezpieczyciel" for "ac" but "Wystawca" for "wineta". Case is ignored for the column, though
// not for the table.
QString column(const QString& table, const QString& column)
{
    if (const Words* w = find(table))
        for (const auto& [name, caption] : w->columns)
            if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(caption);
    // Reached for an unknown table as well as for an unknown column.
    return column;
}

// The index of the column in its register's list, with case ignored: for "pracownicy", "id" gives
// 0 and "NAZWISKOIMIE" gives 1.
int columnOrder(const QString& table, const QString& column)
{
    if (const Words* w = find(table))
        for (size_t i = 0; i < w->columns.size(); ++i)
            if (column.compare(QLatin1String(w->columns[i].first), Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
    // 1048576, far above the length of the lists, so unknown columns sort last. They all get this
    // same number, so their order among themselves depends on the sort that uses it.
    return 1 << 20;
}

// Builds the name from the few fields that tell one record from another. The text is empty when
// the table has no branch or when the fields it asks for are missing, and callers must expect
// that.
QString record(const QString& table, const QJsonObject& values)
{
    if (table == QLatin1String("pracownicy") || table == QLatin1String("akta"))
        return text(values, "NAZWISKOIMIE");
    if (table == QLatin1String("kontrahenci"))
        return text(values, "NAZWA");
    // A vehicle without a type still reads well: "WA 12345" and "Fiat" give "WA 12345 Fiat".
    if (table == QLatin1String("auta"))
        return joined({text(values, "NRREJ"), text(values, "MARKA"), text(values, "TYP")});
    if (table == QLatin1String("spoznienia"))
        return joined({text(values, "DATA"), text(values, "OPIS")});
    if (table == QLatin1String("zwolnienia"))
        return span(values, "DATAROZ", "DATAZAK");
    // These keys are lower case, as in this table's column list; "OD" and "DO" would find nothing.
    if (table == QLatin1String("urlopy"))
        return span(values, "od", "do");
    // The period counts as one part: if both dates are missing, span() is empty and the employer's
    // name stands alone.
    if (table == QLatin1String("zatrudnienie"))
        return joined({text(values, "PRACODAWCA"), span(values, "OD", "DOZAT")});
    if (table == QLatin1String("oc"))
        return joined({text(values, "NRPOLISY"), text(values, "UBEZPIECZYCIEL"), text(values, "WAZNADO")});
    // The same three facts as for "oc", but under this table's own column names, so the two cannot
    // share a branch.
    if (table == QLatin1String("ac"))
        return joined({text(values, "NR"), text(values, "UBEZP"), text(values, "WAZNA")});
    // The amount passes through value() like the dates, so 12.5 appears as "12,5".
    if (table == QLatin1String("koszty"))
        return joined({text(values, "DATA"), text(values, "RODZAJ"), text(values, "BRUTTO")});
    if (table == QLatin1String("serwisy"))
        return text(values, "NAZWA");
    if (table == QLatin1String("przejazdy") || table == QLatin1String("kilometrowka"))
        return joined({text(values, "DATA"), text(values, "SKAD"), text(values, "DOKAD")});
    if (table == QLatin1String("okresy"))
        return text(values, "OKRES");
    if (table == QLatin1String("ewidencje"))
        return joined({text(values, "NRREJ"), text(values, "DATAOD")});
    if (table == QLatin1String("nw") || table == QLatin1String("wineta"))
        return joined({text(values, "NRPOLISY"), text(values, "UBEZP"), text(values, "WAZNA")});
    if (table == QLatin1String("zalaczniki") || table == QLatin1String("zalaczniki_pojazdow")) {
        // The document, and whose it is: "umowa.pdf (Pracownicy)".
        const QString of = text(values, "REJESTR");
        // The call is qualified because the parameter `table` hides the function. The brackets are
        // made only when a register is given; otherwise the name would end in "()".
        return joined(
            {text(values, "NAZWA"), of.isEmpty() ? QString() : QStringLiteral("(%1)").arg(RegisterWords::table(of))});
    }
    return {};
}

// Reads the row into a JSON object keyed by column name and lets record() name it. The dataset's
// column names must therefore be spelled, case included, as record() asks for them.
QString currentRecord(const Dataset& dataset)
{
    // Without an open dataset and a current row there is nothing to name, and a row of -1 must not
    // reach dataset.value().
    if (!dataset.isActive() || dataset.isEmpty() || dataset.currentRow() < 0)
        return {};
    QJsonObject values;
    for (int c = 0; c < dataset.columnCount(); ++c) {
        const QVariant v = dataset.value(dataset.currentRow(), c);
        // A null is left out, since a missing key already reads as empty text.
        if (v.isNull())
            continue;
        // A date goes in as yyyy-mm-dd text, the one form that value() recognises and shows as a
        // date.
        values.insert(dataset.columnName(c), v.typeId() == QMetaType::QDate
                                                 ? QJsonValue(v.toDate().toString(Qt::ISODate))
                                                 : QJsonValue::fromVariant(v));
    }
    // The table's name picks the branch, so a dataset whose table is not known there gives an
    // empty text.
    return record(dataset.tableName(), values);
}

// Puts the sentence together from the verb, the register's accusative and the record's name. An
// unknown table gives "rekord", and an empty name leaves the quotes out: "Usunięto pracownika".
QString done(Done what, const QString& table, const QString& record)
{
    const Words* w = find(table);
    const QString thing = w ? QString::fromUtf8(w->accusative) : QStringLiteral("rekord");
    // Both places are filled in one call, so a "%1" within a record's own name stays as text.
    const QString named = record.isEmpty() ? thing : QStringLiteral("%1 „%2”").arg(thing, record);
    // There is no default case, so a compiler can warn when a new Done value has no sentence. The
    // empty return after the switch serves only a value outside the enumeration.
    switch (what) {
    case Done::Added:
        return QStringLiteral("Dodano %1").arg(named);
    case Done::Saved:
        return QStringLiteral("Zapisano zmiany: %1").arg(named);
    case Done::Deleted:
        return QStringLiteral("Usunięto %1").arg(named);
    }
    return {};
}

// Goes by the JSON type alone and knows nothing of the column: text in any field that has the
// shape of a valid date is shown as a date.
QString value(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: {
        const QString text = value.toString();
        // A date as the history keeps it (yyyy-mm-dd) is shown as every date input shows it.
        if (text.size() == 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) {
            // The length and the two dashes are checked first, so ordinary text is not parsed.
            // "2026-07-06" becomes 06.07.2026, while "2026-02-30" has the shape but is no date and
            // is returned unchanged.
            const QDate date = QDate::fromString(text, Qt::ISODate);
            if (date.isValid())
                return date.toString(shortDateFormat());
        }
        return text;
    }
    case QJsonValue::Double: {
        // Tells whole numbers from fractions. Whole ones are written digit by digit, without
        // separators; the 'g' format below would turn one of more than fifteen digits into an
        // exponent.
        const QVariant n = value.toVariant();
        if (n.typeId() == QMetaType::LongLong || n.typeId() == QMetaType::Int)
            return QString::number(n.toLongLong());
        // Fifteen significant digits hide the rounding noise of binary fractions: 0.1 + 0.2 shows
        // as "0,3", not as 0,30000000000000004.
        return QLocale(QLocale::Polish).toString(value.toDouble(), 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("tak") : QStringLiteral("nie");
    // Null, undefined, arrays and objects. text() relies on the empty result for missing fields.
    default:
        return {};
    }
}

} // namespace RegisterWords
