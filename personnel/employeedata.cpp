/*
 * Gathers what the registers, their history, the attached documents and the access log hold about
 * one employee, and turns it into a PDF and a ZIP archive. Control runs through exportTo():
 * refusal() checks the rights, recordsOf() works out which rows belong to the person, pdf() lays
 * those rows out as HTML and prints them, and the documents are then added under the names the PDF
 * gave them. The Records object carries the result of the search between these steps as row keys
 * per table, so each later step reads the tables again and picks rows by key. recordsOfFile() runs
 * the search from the other end, starting at a personnel file. The order in tables() and the
 * distinct connections behind connectionOf() shape several loops, so a new table has to fit both.
 */
#include "employeedata.h"

#include "accesslog.h"
#include "attachments.h"
#include "backup.h"
#include "dataset.h"
#include "error.h"
#include "ffdb.h"
#include "history.h"
#include "leaveregister.h"
#include "registerroles.h"
#include "registerwords.h"
#include "schema.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QTextOption>
#include <QTimeZone>
#include <memory>

namespace EmployeeData
{

namespace
{

// The tables that name the employee by their identifier, and the column they name them in.
struct Link {
    const char* table;
    const char* column;
};
// In the sick leave table "id" holds the employee's identifier, not a number of the row itself.
// Personnel files and employment are absent because recordsOf() finds them differently: the file
// by name, the employment rows by the file's id.
const Link links[] = {
    {Tables::lateness, "idprac"},          {Tables::sickLeave, "id"},
    {Tables::vacations, "idprac"},         {FleetTables::trips, "IDPRAC"},
    {FleetTables::privateTrips, "IDPRAC"},
};

// The parts of a personnel file, as its dialog shows them.
struct Part {
    const char* title;
    // Order here is the order of lines in the PDF. A column the table lacks is skipped by
    // fieldsTable().
    std::vector<const char*> columns;
};
// Built once, on the first call. "Inne" has to stay last and keep its exact title: pdf() compares
// against that title and adds to the part every column that no earlier part has placed. With
// "Inne" moved up, columns of the parts after it would be printed twice.
const std::vector<Part>& fileParts()
{
    static const std::vector<Part> parts{
        {"Dane podstawowe",
         {"NAZWISKOIMIE", "NAZWISKOROD", "IMIONARODZ", "NAZWISKORODMATKI", "DATAURODZ", "MIEJSCEURODZ", "OBYWATELSTWO",
          "NIP", "PESEL", "MIEJSCEZAMELD", "TELEFON", "FAX", "EMAIL", "SERIADOW", "NRDOW"}},
        {"Edukacja",
         {"WYKSZTAUCENIE", "NAZWASZKOLY", "ZAWOD", "SPECJALNOSC", "STOPIEN", "TYTUL", PersonnelColumns::programme,
          "WYKSZTUZUP", "KURSY", "STUDIAPOD"}},
        {"Wojsko", {"STOSUNEKDOWOJSKA", "STOPIENWOJ", "NUMSPECWOJ", "WKU", "NRKSWOJ", "PRZYDZIALMOB"}},
        {"Badania i uprawnienia",
         {PersonnelColumns::medical, PersonnelColumns::safety, PersonnelColumns::licence,
          PersonnelColumns::qualification}},
        {"Inne", {"OSOBADOWYP"}},
    };
    return parts;
}

// Tables outside the two trip registers fall through to the connection of adprac. Callers compare
// the addresses of the returned references to find out which tables share a store, so this must
// return the connection object itself and not a copy.
Connection& connectionOf(Tfdb& fdb, const QString& table)
{
    if (table == QLatin1String(FleetTables::trips))
        return fdb.adprzejazdy.connection();
    if (table == QLatin1String(FleetTables::privateTrips))
        return fdb.adkilom.connection();
    return fdb.adprac.connection();
}

// A register read whole from its store, apart from the data module's datasets that a window may have narrowed.
std::unique_ptr<Dataset> whole(Tfdb& fdb, const QString& table)
{
    // A table name cannot be bound as an SQL parameter, so it is quoted into the statement. Each
    // call reads the table afresh: row indexes from one result must not be used with another, and
    // row keys are what carries over.
    auto rows = std::make_unique<Dataset>(connectionOf(fdb, table), QStringLiteral("dane-pracownika"),
                                          QStringLiteral("select * from %1").arg(quotedIdentifier(table)), false);
    rows->open();
    return rows;
}

// Trims, collapses inner whitespace and folds case, so " Nowak  Anna" equals "NOWAK ANNA", while
// letters with and without diacritics stay different. Two blank names compare equal, which is why
// callers rule out an empty name first.
QString sameName(const QString& name)
{
    return name.simplified().toCaseFolded();
}

// History values arrive as JSON and may hold the identifier as a number or as text. The text " 17
// " matches 17, "17a" fails the conversion and matches nothing, and null or a value of another
// type gives false.
bool sameNumber(const QJsonValue& v, qint64 id)
{
    if (v.isDouble())
        return static_cast<qint64>(v.toDouble()) == id;
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok && n == id;
    }
    return false;
}

// Whether a change of the history names the value in the column, before or after it.
bool names(const History::Change& c, const QString& column, const std::function<bool(const QJsonValue&)>& is)
{
    for (auto it = c.changes.constBegin(); it != c.changes.constEnd(); ++it) {
        // The history may spell a column in another case than the caller does, as with "idprac"
        // and "IDPRAC".
        if (it.key().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (c.operation == History::Operation::Changed) {
            // A changed column is stored as a pair, old value first: [3, 5] is matched by 3 as
            // well as by 5. The other operations store a single value. If an element is absent,
            // at() gives an undefined value, which is neither number nor text.
            const QJsonArray was = it.value().toArray();
            return is(was.at(0)) || is(was.at(1));
        }
        return is(it.value());
    }
    return false;
}

QString html(const QString& text)
{
    // Escaping has to come first; done after the replacement it would turn the inserted <br> tags
    // into visible text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

QString localTime(const QDateTime& when)
{
    return when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// A table of a register's rows: a column each, the link to the employee left out.
QString rowsTable(const Dataset& rows, const QList<int64_t>& keys, const QStringList& leftOut,
                  const QHash<QString, QHash<QString, QString>>& named = {})
{
    // The columns the person's rows hold something in: a register of many columns fits the page's width.
    QList<int> shown;
    for (int c = 0; c < rows.columnCount(); ++c) {
        // Compared without regard to case, so leaving out "id" also covers a column named "ID".
        if (leftOut.contains(rows.columnName(c), Qt::CaseInsensitive))
            continue;
        // One non-blank cell among the person's own rows is enough to keep the column, and the
        // scan stops there. Other people's rows do not count, so the same register can show
        // different columns for different employees.
        for (int r = 0; r < rows.recordCount(); ++r)
            if (keys.contains(rows.rowKey(r)) && !rows.displayText(r, c).trimmed().isEmpty()) {
                shown << c;
                break;
            }
    }
    // Sorts the column indexes and leaves the dataset alone. Header and cells both walk this list,
    // which keeps them aligned.
    std::sort(shown.begin(), shown.end(), [&](int a, int b) {
        return RegisterWords::columnOrder(rows.tableName(), rows.columnName(a)) <
               RegisterWords::columnOrder(rows.tableName(), rows.columnName(b));
    });
    QString out;
    int count = 0;
    for (int r = 0; r < rows.recordCount(); ++r) {
        if (!keys.contains(rows.rowKey(r)))
            continue;
        // The table is opened at the first matching row, so with no match `out` stays empty and
        // the function returns the "no entries" paragraph instead of a bare header.
        if (count++ == 0) {
            out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
            for (int c : shown)
                out += QStringLiteral("<th align=\"left\">%1</th>")
                           .arg(html(RegisterWords::column(rows.tableName(), rows.columnName(c))));
            out += QStringLiteral("</tr>");
        }
        out += QStringLiteral("<tr>");
        for (int c : shown) {
            QString text = rows.displayText(r, c);
            // `named` goes from column name to a map of displayed text to its replacement. The
            // column name must match exactly, case included, and a text without a replacement is
            // printed as it stands.
            const auto byName = named.constFind(rows.columnName(c));
            if (byName != named.cend() && byName->contains(text))
                text = byName->value(text);
            // A date or a number is never broken over two lines.
            out += (rows.columnType(c) != FieldType::Text ? QStringLiteral("<td nowrap>%1</td>")
                                                          : QStringLiteral("<td>%1</td>"))
                       .arg(html(text));
        }
        out += QStringLiteral("</tr>");
    }
    if (count == 0)
        return QStringLiteral("<p>Brak wpisów.</p>");
    return out + QStringLiteral("</table>");
}

// One record's fields, a line each: the caption and the value.
QString fieldsTable(const Dataset& rows, int row, const QStringList& columns)
{
    QString out = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
    for (const QString& column : columns) {
        // Part lists may name columns this table does not have; those are passed over. A column
        // that exists but is blank still gets its line, unlike in rowsTable().
        const int c = rows.columnIndex(column);
        if (c < 0)
            continue;
        // The two-argument arg() fills both places in one pass, so a "%2" that happens to occur in
        // a caption or value is not taken for a placeholder.
        out +=
            QStringLiteral("<tr><td width=\"40%\">%1</td><td>%2</td></tr>")
                .arg(html(RegisterWords::column(rows.tableName(), rows.columnName(c))), html(rows.displayText(row, c)));
    }
    return out + QStringLiteral("</table>");
}

// The index is valid for this dataset only; -1 means that the row is no longer in the table, which
// is normal for keys recovered from the history.
int rowOf(const Dataset& rows, int64_t key)
{
    for (int r = 0; r < rows.recordCount(); ++r)
        if (rows.rowKey(r) == key)
            return r;
    return -1;
}

QString operationWords(History::Operation operation)
{
    // There is no default branch, so a compiler that checks enum switches can point out a newly
    // added operation. A value outside the four gives an empty string.
    switch (operation) {
    case History::Operation::Added:
        return QStringLiteral("dodano");
    case History::Operation::Changed:
        return QStringLiteral("zmieniono");
    case History::Operation::Deleted:
        return QStringLiteral("usunięto");
    case History::Operation::Restored:
        return QStringLiteral("przywrócono");
    }
    return {};
}

// The documents kept with the person's records, register by register, as the store lists them. Without the file
// of documents (an installation that never kept any) there are none.
std::vector<Attachments::Document> documentsOf(Tfdb& fdb, const Records& records)
{
    // pdf() and exportTo() each call this for the same records and number repeated names in the
    // order returned, so the order has to be repeatable: tables as in tables(), then keys as in
    // Records, then the store's own order.
    std::vector<Attachments::Document> all;
    for (const QString& table : tables()) {
        // recordsOf() drops tables without keys, so contains() here means that the person has at
        // least one record in the table.
        if (!Attachments::attachable(table) || !records.keys.contains(table))
            continue;
        Attachments::Store store = fdb.attachments(table);
        for (int64_t key : records.keys.value(table))
            for (const Attachments::Document& d : store.documents(table, key))
                all.push_back(d);
    }
    return all;
}

// Where a document lies in the archive: in the folder of its register, under its cleaned name, a second of the
// same name numbered.
QString archivedName(const Attachments::Document& d, QSet<QString>& taken)
{
    QString folder = RegisterWords::table(d.table);
    // Characters other than letters, digits, spaces and dashes become spaces, so a slash in a
    // register's title cannot open another folder level. simplified() then collapses the runs this
    // leaves.
    folder.replace(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N} -]")), QStringLiteral(" "));
    const QString base = QStringLiteral("dokumenty/%1/").arg(folder.simplified());
    // A dot in first place does not start a suffix: ".dane" is all stem. Otherwise the last dot
    // decides, so "a.tar.gz" splits into "a.tar" and ".gz".
    const qsizetype dot = d.name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? d.name.left(dot) : d.name, suffix = dot > 0 ? d.name.mid(dot) : QString();
    QString name = base + d.name;
    // The first document keeps its plain name and counting starts at 2: a second "umowa.pdf" of
    // the same register becomes "umowa (2).pdf", a third "umowa (3).pdf". The folder is part of
    // the compared name, so equal names in differently titled folders do not collide.
    for (int n = 2; taken.contains(name); ++n)
        name = base + QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
    taken.insert(name);
    return name;
}

} // namespace

// A table added here is at once required by refusal() and searched for history and documents. Its
// live rows are found only if recordsOf() can reach them, through an entry in `links` or a search
// of its own, and they are printed only if pdf() has a section for them. If it lives in another
// store, connectionOf() needs a branch too.
QStringList tables()
{
    return {QLatin1String(Tables::employees),      QLatin1String(Tables::lateness),
            QLatin1String(Tables::sickLeave),      QLatin1String(Tables::vacations),
            QLatin1String(Tables::personnelFiles), QLatin1String(Tables::employment),
            QLatin1String(FleetTables::trips),     QLatin1String(FleetTables::privateTrips)};
}

QString refusal(const Tfdb& fdb)
{
    const Rights& rights = fdb.rights();
    const QStringList missing = rights.unreadable(tables());
    const bool log = rights.readsAccessLog();
    // The empty string is the "allowed" answer that exportTo() tests for. A missing right to the
    // access log refuses the export even when all registers are readable, since the PDF lists who
    // opened the data.
    if (missing.isEmpty() && log)
        return {};
    QStringList what, roles;
    for (const QString& table : missing) {
        what << RegisterRoles::registerWords(table);
        const QString role = RegisterRoles::roleOf(table);
        // One role can cover several registers, so it is listed once. A register without a role is
        // still named among the unreadable ones but gets no GRANT line.
        if (!role.isEmpty() && !roles.contains(role))
            roles << role;
    }
    if (!log)
        what << QStringLiteral("dziennika dostępów do danych osobowych (tabela %1)")
                    .arg(QLatin1String(AccessLog::table));
    QStringList lines;
    for (const QString& role : std::as_const(roles))
        lines << QStringLiteral("GRANT %1 TO %2;").arg(role, RegisterRoles::sqlName(rights.login()));
    // The access log is granted as a plain SELECT on its table, not through a role like the
    // registers.
    if (!log)
        lines << QStringLiteral("GRANT SELECT ON %1 TO %2;")
                     .arg(QLatin1String(AccessLog::table), RegisterRoles::sqlName(rights.login()));
    return QStringLiteral(
               "„Dane pracownika (RODO)” zbierają wszystko, co rejestry przechowują o pracowniku, a "
               "użytkownik „%1” nie może odczytać: %2. Administrator serwera nadaje te prawa poleceniami:\n%3")
        .arg(rights.login(), what.join(QStringLiteral(", ")), lines.join(QLatin1Char('\n')));
}

QList<std::pair<QString, qint64>> Records::all() const
{
    // The keys come from a QHash, so the order of the tables is arbitrary; within one table the
    // keys keep their order.
    QList<std::pair<QString, qint64>> out;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        for (int64_t key : it.value())
            out.append({it.key(), key});
    return out;
}

Records recordsOf(Tfdb& fdb, int64_t employeeKey)
{
    // The search goes in stages, each needing the one before: the employee's row gives identifier
    // and name, the identifier finds absences and trips, the name finds the personnel file, the
    // file's id finds the employment rows, and the history then adds rows deleted since. Live rows
    // are therefore listed before deleted ones, which pdf() relies on.
    Records r;
    r.employeeKey = employeeKey;
    const auto staff = whole(fdb, QLatin1String(Tables::employees));
    const int row = rowOf(*staff, employeeKey);
    if (row < 0)
        throw Error(QStringLiteral("Tego pracownika nie ma już w rejestrze."));
    r.keys[QLatin1String(Tables::employees)] << employeeKey;
    const int id = staff->columnIndex(QStringLiteral("id")), name = staff->columnIndex(QStringLiteral("NAZWISKOIMIE"));
    // A missing column or a null value gives 0, and 0 stands for "no identifier" in the rest of
    // the function.
    r.id = id >= 0 ? staff->value(row, id).toLongLong() : 0;
    r.name = name >= 0 ? staff->value(row, name).toString().simplified() : QString();
    for (const Link& link : links) {
        // Without an identifier nothing can be matched. Searching for 0 would pick up rows that
        // hold 0 for quite other reasons.
        if (r.id <= 0)
            break;
        const auto rows = whole(fdb, QLatin1String(link.table));
        // If the table lacks the column, the index is negative and the loop below ends before its
        // first row.
        const int c = rows->columnIndex(QLatin1String(link.column));
        for (int i = 0; c >= 0 && i < rows->recordCount(); ++i)
            if (!rows->value(i, c).isNull() && rows->value(i, c).toLongLong() == r.id)
                r.keys[QLatin1String(link.table)] << rows->rowKey(i);
    }
    // The personnel file is the one of the same name, as the leave is counted with it.
    qint64 fileId = 0;
    {
        const auto files = whole(fdb, QLatin1String(Tables::personnelFiles));
        const int fileName = files->columnIndex(QStringLiteral("NAZWISKOIMIE")),
                  fileKey = files->columnIndex(QStringLiteral("id"));
        QList<int> same;
        // An empty name must not be searched for, as it would equal every file with a blank name.
        for (int i = 0; fileName >= 0 && !r.name.isEmpty() && i < files->recordCount(); ++i)
            if (sameName(files->value(i, fileName).toString()) == sameName(r.name))
                same << i;
        // No matching file is acceptable and simply leaves the file section empty; two or more
        // stop the whole search, because choosing one could disclose another person's data.
        if (same.size() > 1)
            throw Error(QStringLiteral("W aktach osobowych jest %1 teczek o nazwisku i imieniu „%2”: program nie wie, "
                                       "która jest tego pracownika, a kopia nie może objąć danych innej osoby. Nadaj "
                                       "teczkom nazwiska, które je odróżniają (np. z drugim imieniem), tak jak w "
                                       "rejestrze pracowników, i spróbuj ponownie.")
                            .arg(same.size())
                            .arg(r.name));
        if (!same.isEmpty()) {
            // Two different numbers are taken here: the row key, by which Records names the row,
            // and the value of the file's "id" column, by which employment rows refer to the file.
            r.keys[QLatin1String(Tables::personnelFiles)] << files->rowKey(same.first());
            fileId = fileKey >= 0 ? files->value(same.first(), fileKey).toLongLong() : 0;
        }
    }
    if (fileId > 0) {
        const auto history = whole(fdb, QLatin1String(Tables::employment));
        // In this table "id" is the number of the personnel file, so several employment rows can
        // carry the same value.
        const int c = history->columnIndex(QStringLiteral("id"));
        for (int i = 0; c >= 0 && i < history->recordCount(); ++i)
            if (history->value(i, c).toLongLong() == fileId)
                r.keys[QLatin1String(Tables::employment)] << history->rowKey(i);
    }
    // Records of theirs deleted since, which the history holds: named by their identifier, or the file by the name.
    std::vector<Connection*> stores;
    // Collects each distinct connection once, by address. Tables that share a connection are then
    // asked for in a single history query and their changes are not read twice.
    for (const QString& table : tables())
        if (Connection* c = &connectionOf(fdb, table); std::find(stores.begin(), stores.end(), c) == stores.end())
            stores.push_back(c);
    for (Connection* store : stores) {
        History::Filter filter;
        for (const QString& table : tables())
            if (&connectionOf(fdb, table) == store)
                filter.tables << table;
        // 1 << 30 is 1,073,741,824, in effect no limit: a smaller one could cut off the change
        // that ties a deleted row to the person.
        filter.limit = 1 << 30;
        QList<History::Change> changes = History::ofRegister(*store, filter);
        std::reverse(changes.begin(), changes.end()); // oldest first
        for (const History::Change& c : std::as_const(changes)) {
            // operator[] creates an empty list for a table that has none yet; the loop at the end
            // of the function removes those left empty. Nothing may be inserted into r.keys while
            // this reference is in use, as the hash could move its contents.
            QList<int64_t>& known = r.keys[c.table];
            // Live rows found above and rows matched by an earlier change are already listed; this
            // keeps each key single.
            if (known.contains(c.key))
                continue;
            bool theirs = false;
            // `theirs` is assigned, not accumulated, which works because each table has a single
            // entry in `links`.
            for (const Link& link : links)
                if (c.table == QLatin1String(link.table) && r.id > 0)
                    theirs =
                        names(c, QLatin1String(link.column), [&](const QJsonValue& v) { return sameNumber(v, r.id); });
            if (c.table == QLatin1String(Tables::personnelFiles))
                theirs = names(c, QStringLiteral("NAZWISKOIMIE"), [&](const QJsonValue& v) {
                    return !r.name.isEmpty() && sameName(v.toString()) == sameName(r.name);
                });
            if (c.table == QLatin1String(Tables::employment) && fileId > 0)
                theirs = names(c, QStringLiteral("id"), [&](const QJsonValue& v) { return sameNumber(v, fileId); });
            if (theirs)
                known << c.key;
        }
    }
    // documentsOf() and pdf() ask keys.contains(table) to learn whether the person has records
    // there, so empty lists must go. erase() returns the next position, hence the iterator
    // advances only when nothing was erased.
    for (auto it = r.keys.begin(); it != r.keys.end();)
        it = it->isEmpty() ? r.keys.erase(it) : std::next(it);
    return r;
}

QList<std::pair<QString, qint64>> recordsOfFile(Tfdb& fdb, int64_t fileKey)
{
    const auto files = whole(fdb, QLatin1String(Tables::personnelFiles));
    const int row = rowOf(*files, fileKey);
    // The file itself comes first and is in the result on every path, even if its row has since
    // been deleted. What is added depends on how surely the person is known: all the employee's
    // records, or the employment rows of this file alone.
    QList<std::pair<QString, qint64>> out{{QLatin1String(Tables::personnelFiles), fileKey}};
    if (row < 0)
        return out;
    const int nameColumn = files->columnIndex(QStringLiteral("NAZWISKOIMIE"));
    const QString name = nameColumn >= 0 ? files->value(row, nameColumn).toString() : QString();
    // Rights are tested before each further table is read, so a login limited to personnel files
    // gets a shorter list and not an error.
    if (fdb.rights().mayRead(QLatin1String(Tables::employees)) && !name.trimmed().isEmpty()) {
        const auto staff = whole(fdb, QLatin1String(Tables::employees));
        const int staffName = staff->columnIndex(QStringLiteral("NAZWISKOIMIE"));
        QList<int64_t> same;
        for (int r = 0; staffName >= 0 && r < staff->recordCount(); ++r)
            if (sameName(staff->value(r, staffName).toString()) == sameName(name))
                same << staff->rowKey(r);
        // Two employees of the same name leave it open whose file this is, so the full list is
        // used only for exactly one match. recordsOf() reads every table in tables(), hence the
        // wider check of rights.
        if (same.size() == 1 && fdb.rights().mayReadAll(tables())) {
            try {
                const QList<std::pair<QString, qint64>> theirs = recordsOf(fdb, same.first()).all();
                // The employee's list is accepted only if the search from their side arrives at
                // this very file.
                if (theirs.contains(out.first()))
                    return theirs;
            } catch (const Error&) {
                // several files of that name: this file's own accesses only
            }
        }
    }
    const int id = files->columnIndex(QStringLiteral("id"));
    const qint64 fileId = id >= 0 ? files->value(row, id).toLongLong() : 0;
    // The narrower answer: employment rows tied to the file by its id. An id of 0 means that there
    // is none to match by.
    if (fileId > 0 && fdb.rights().mayRead(QLatin1String(Tables::employment))) {
        const auto history = whole(fdb, QLatin1String(Tables::employment));
        const int c = history->columnIndex(QStringLiteral("id"));
        for (int i = 0; c >= 0 && i < history->recordCount(); ++i)
            if (history->value(i, c).toLongLong() == fileId)
                out.append({QLatin1String(Tables::employment), history->rowKey(i)});
    }
    return out;
}

QByteArray pdf(Tfdb& fdb, const Records& records, const QString& madeBy, const QDateTime& when)
{
    // The whole document is collected here as HTML and converted once at the end. Text from the
    // registers has to pass through html() on its way in, or its markup characters would be read
    // as tags.
    QString body;
    // arg() replaces every occurrence of the lowest-numbered place, so the level fills the opening
    // and closing tag together: level 2 gives <h2>…</h2>.
    const auto heading = [&body](int level, const QString& text) {
        body += QStringLiteral("<h%1>%2</h%1>").arg(level).arg(html(text));
    };
    const auto keysOf = [&records](const char* table) { return records.keys.value(QLatin1String(table)); };
    heading(1, QStringLiteral("Dane pracownika: %1").arg(records.name));
    body += QStringLiteral("<p>Kopia danych osobowych, które rejestry programu przechowują o tej osobie (art. 15 "
                           "RODO). Sporządzono %1, sporządził: %2.</p>")
                .arg(html(localTime(when)), html(madeBy));

    const auto staff = whole(fdb, QLatin1String(Tables::employees));
    heading(2, QStringLiteral("1. Pracownik"));
    // The row is looked up again by key because this is a fresh read of the table. If it has
    // vanished since recordsOf(), the section keeps its heading and nothing more.
    if (const int row = rowOf(*staff, records.employeeKey); row >= 0) {
        QStringList columns;
        for (int c = 0; c < staff->columnCount(); ++c)
            columns << staff->columnName(c);
        std::sort(columns.begin(), columns.end(), [](const QString& a, const QString& b) {
            return RegisterWords::columnOrder(QLatin1String(Tables::employees), a) <
                   RegisterWords::columnOrder(QLatin1String(Tables::employees), b);
        });
        body += fieldsTable(*staff, row, columns);
    }
    const std::pair<const char*, const char*> absences[] = {{Tables::lateness, "2. Spóźnienia"},
                                                            {Tables::sickLeave, "3. Zwolnienia lekarskie (L4)"},
                                                            {Tables::vacations, "4. Urlopy"}};
    for (const auto& [table, title] : absences) {
        heading(2, QString::fromUtf8(title));
        const auto rows = whole(fdb, QLatin1String(table));
        // Both names are left out because the link to the employee is "id" in sick leave and
        // "idprac" in the other two tables.
        body += rowsTable(*rows, keysOf(table), {QStringLiteral("id"), QStringLiteral("idprac")});
    }

    heading(2, QStringLiteral("5. Akta osobowe"));
    const auto files = whole(fdb, QLatin1String(Tables::personnelFiles));
    const QList<int64_t> fileKeys = keysOf(Tables::personnelFiles);
    // recordsOf() puts the live file ahead of those known from the history alone, so first() is
    // the live one if there is one. If only deleted files are known, rowOf() gives -1 and the
    // section says that there is no file.
    const int fileRow = fileKeys.isEmpty() ? -1 : rowOf(*files, fileKeys.first());
    if (fileRow < 0) {
        body += QStringLiteral("<p>Brak akt osobowych o tym nazwisku i imieniu.</p>");
    } else {
        // Holds, in upper case, the columns already printed, so that "Inne" can pick up the
        // remainder. Starting with "ID" keeps that column out of the remainder.
        QSet<QString> placed{QStringLiteral("ID")}; // the file's own number, which means nothing to its person
        for (const Part& part : fileParts()) {
            QStringList columns;
            for (const char* column : part.columns)
                columns << QLatin1String(column);
            // The second test below keeps a column that "Inne" itself lists, such as OSOBADOWYP,
            // from being added again: it enters `placed` only after this step.
            if (QLatin1String(part.title) == QLatin1String("Inne"))
                for (int c = 0; c < files->columnCount(); ++c)
                    if (!placed.contains(files->columnName(c).toUpper()) && !columns.contains(files->columnName(c)))
                        columns << files->columnName(c); // whatever a later version adds, in "Inne"
            for (const QString& c : std::as_const(columns))
                placed.insert(c.toUpper());
            heading(3, QString::fromUtf8(part.title));
            body += fieldsTable(*files, fileRow, columns);
        }
        heading(3, QStringLiteral("Zatrudnienie"));
        const auto employment = whole(fdb, QLatin1String(Tables::employment));
        body += rowsTable(*employment, keysOf(Tables::employment), {QStringLiteral("id")});
    }

    // The vehicles by name rather than by number.
    QHash<QString, QHash<QString, QString>> vehicles;
    // The vehicle register is not among tables(), so refusal() does not demand it. Without the
    // right to read it the map stays empty and the trips show the vehicle's number.
    if (fdb.rights().mayRead(QStringLiteral("auta"))) {
        Dataset cars(fdb.adauta.connection(), QStringLiteral("dane-pracownika"), QStringLiteral("select * from auta"),
                     false);
        cars.open();
        const int id = cars.columnIndex(QStringLiteral("id"));
        for (int r = 0; id >= 0 && r < cars.recordCount(); ++r) {
            QJsonObject values;
            for (int c = 0; c < cars.columnCount(); ++c)
                values.insert(cars.columnName(c), cars.value(r, c).toString());
            // Keyed by the displayed text of the id because rowsTable() looks up the displayed
            // text of the cell. If the vehicle is shown as "12" in a trip, the key must be "12" as
            // well.
            vehicles[QStringLiteral("IDAUTA")].insert(cars.displayText(r, id),
                                                      RegisterWords::record(QStringLiteral("auta"), values));
        }
    }
    // The person named in each row is the one the copy is of.
    heading(2, QStringLiteral("6. Przejazdy pojazdami firmy (jako kierowca)"));
    {
        const auto trips = whole(fdb, QLatin1String(FleetTables::trips));
        body += rowsTable(*trips, keysOf(FleetTables::trips), {QStringLiteral("IDPRAC"), QStringLiteral("KIEROWCA")},
                          vehicles);
    }
    heading(2, QStringLiteral("7. Kilometrówka (przejazdy samochodem prywatnym)"));
    {
        const auto own = whole(fdb, QLatin1String(FleetTables::privateTrips));
        body +=
            rowsTable(*own, keysOf(FleetTables::privateTrips), {QStringLiteral("IDPRAC"), QStringLiteral("PRACOWNIK")});
    }

    heading(2, QStringLiteral("8. Historia zmian tych danych"));
    {
        std::vector<Connection*> stores;
        for (const QString& table : tables())
            if (Connection* c = &connectionOf(fdb, table); std::find(stores.begin(), stores.end(), c) == stores.end())
                stores.push_back(c);
        QList<History::Change> changes;
        for (Connection* store : stores) {
            History::Filter filter;
            // Narrowed to tables in which the person has records; a store left with no such table
            // is not queried.
            for (const QString& table : tables())
                if (&connectionOf(fdb, table) == store && records.keys.contains(table))
                    filter.tables << table;
            if (filter.tables.isEmpty())
                continue;
            filter.limit = 1 << 30;
            // The filter selects whole tables, so other people's changes come back too. The
            // comparison by key is what keeps them out of the copy.
            for (const History::Change& c : History::ofRegister(*store, filter))
                if (records.keys.value(c.table).contains(c.key))
                    changes << c;
        }
        // The lists come store by store; sorting by time merges them into one sequence, oldest
        // first.
        std::sort(changes.begin(), changes.end(),
                  [](const History::Change& a, const History::Change& b) { return a.when < b.when; });
        if (changes.isEmpty()) {
            body += QStringLiteral("<p>Brak zapisanych zmian.</p>");
        } else {
            body += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr><th "
                                   "align=\"left\">Kiedy</th><th align=\"left\">Kto</th><th "
                                   "align=\"left\">Stanowisko</th><th align=\"left\">Rejestr</th><th "
                                   "align=\"left\">Czynność</th><th align=\"left\">Dane</th></tr>");
            for (const History::Change& c : std::as_const(changes)) {
                QStringList columns = c.columns();
                std::sort(columns.begin(), columns.end(), [&c](const QString& a, const QString& b) {
                    return RegisterWords::columnOrder(c.table, a) < RegisterWords::columnOrder(c.table, b);
                });
                QStringList lines;
                for (const QString& column : std::as_const(columns)) {
                    const QString caption = RegisterWords::column(c.table, column);
                    // A change shows both values, a deletion the value from before it, and an
                    // added or restored row the value from after it.
                    lines << (c.operation == History::Operation::Changed
                                  ? QStringLiteral("%1: %2 → %3")
                                        .arg(caption, RegisterWords::value(c.before(column)),
                                             RegisterWords::value(c.after(column)))
                                  : QStringLiteral("%1: %2").arg(
                                        caption, RegisterWords::value(c.operation == History::Operation::Deleted
                                                                          ? c.before(column)
                                                                          : c.after(column))));
                }
                // The lines are joined with newlines before html() runs, which turns each newline
                // into a <br> inside the cell.
                body +=
                    QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
                        .arg(html(localTime(c.when)), html(c.who), html(c.desk), html(RegisterWords::table(c.table)),
                             html(operationWords(c.operation)), html(lines.join(QLatin1Char('\n'))));
            }
            body += QStringLiteral("</table>");
        }
    }

    heading(2, QStringLiteral("9. Dokumenty przechowywane przy tych danych"));
    {
        const std::vector<Attachments::Document> documents = documentsOf(fdb, records);
        if (documents.empty()) {
            body += QStringLiteral("<p>Brak dokumentów.</p>");
        } else {
            body += QStringLiteral("<p>Kopie dokumentów są w tym samym archiwum, w folderze „dokumenty”.</p><table "
                                   "border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr><th "
                                   "align=\"left\">Rejestr</th><th align=\"left\">Nazwa</th><th "
                                   "align=\"left\">Rodzaj</th><th align=\"left\">Część akt</th><th "
                                   "align=\"left\">Data dokumentu</th><th align=\"left\">Dodano</th></tr>");
            // Starts empty, as the set in exportTo() does. Both walk documentsOf() in the same
            // order, so the names printed here are the ones the files get in the archive.
            QSet<QString> taken;
            for (const Attachments::Document& d : documents)
                body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
                            .arg(html(RegisterWords::table(d.table)), html(archivedName(d, taken)), html(d.kind),
                                 html(d.part), html(d.date.toString(QStringLiteral("dd.MM.yyyy"))),
                                 html(localTime(d.added) + QStringLiteral(", ") + d.who));
            body += QStringLiteral("</table>");
        }
    }

    heading(2, QStringLiteral("10. Kto przeglądał te dane"));
    {
        // Asks for all the person's records, deleted ones included, so accesses to rows that no
        // longer exist can still be listed.
        const QList<AccessLog::Entry> seen = AccessLog::of(fdb.adprac.connection(), records.all(), true);
        if (seen.isEmpty()) {
            body += QStringLiteral("<p>Brak zapisanych dostępów.</p>");
        } else {
            body += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr><th "
                                   "align=\"left\">Kiedy</th><th align=\"left\">Kto</th><th "
                                   "align=\"left\">Stanowisko</th><th align=\"left\">Co otwarto</th></tr>");
            for (const AccessLog::Entry& e : seen)
                body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                            .arg(html(localTime(e.when)), html(e.who), html(e.desk), html(e.what));
            body += QStringLiteral("</table>");
        }
    }

    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8.5);
    document.setDefaultFont(font);
    // Words whole, never broken inside: a table's columns take the width of their longest word.
    QTextOption words;
    words.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(words);
    document.setHtml(QStringLiteral("<html><body>%1</body></html>").arg(body));
    // The writer sends its output through the buffer into `bytes`. The inner block destroys the
    // writer first and the buffer second, so both are finished before `bytes` is returned.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Dane pracownika: %1").arg(records.name));
        writer.setCreator(QStringLiteral("Rendo2"));
        writer.setResolution(300);
        // Margins of 15 mm leave 180 by 267 mm of the A4 page.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        document.print(&writer);
    }
    return bytes;
}

QString suggestedName(const QString& name, const QDate& day)
{
    // Only what a file name holds anywhere: letters, digits, spaces and dashes.
    QString safe = name.simplified();
    // \p{L} and \p{N} cover letters and digits of any script, so Polish letters survive.
    // "Anna/Maria" becomes "Anna Maria"; the second simplified() collapses double spaces left by
    // the replacement.
    safe.replace(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N} -]")), QStringLiteral(" "));
    return QStringLiteral("Dane pracownika %1 %2.zip").arg(safe.simplified(), day.toString(Qt::ISODate));
}

void exportTo(Tfdb& fdb, int64_t employeeKey, const QString& zipPath)
{
    // The rights are settled before the first read, so a refused login leaves neither an access
    // entry nor a file.
    if (const QString why = refusal(fdb); !why.isEmpty())
        throw Error(why);
    // Has to precede the log entry, which needs the name. If the employee is gone or the personnel
    // file is ambiguous, the exception ends the export before it is recorded.
    const Records records = recordsOf(fdb, employeeKey);
    // The export is an access to the person's data: recorded before anything is written.
    AccessLog::opened(fdb.adprac.connection(), QLatin1String(Tables::employees), employeeKey, records.name,
                      QStringLiteral("dane pracownika (RODO): eksport do pliku %1").arg(QFileInfo(zipPath).fileName()));
    const QString madeBy = fdb.usesServer() ? fdb.rights().login() : History::currentLogin();
    // PDF and documents are held in memory until the last line. An exception on the way therefore
    // leaves no partial archive at zipPath, though the entry in the access log has been made by
    // then.
    std::vector<std::pair<QString, QByteArray>> files{
        {QStringLiteral("dane-pracownika.pdf"), pdf(fdb, records, madeBy, QDateTime::currentDateTimeUtc())}};
    // The documents themselves, whole (their hash checked): a copy without one of them is no copy.
    QSet<QString> taken;
    for (const Attachments::Document& d : documentsOf(fdb, records)) {
        QString why;
        QByteArray bytes = fdb.attachments(d.table).bytes(d, Attachments::maxBytes, &why);
        // Empty content alone is no failure: a document whose recorded size is 0 goes in as an
        // empty file. With a recorded size of 2048 and nothing returned, reading has failed and
        // the export stops with the reason given in `why`.
        if (bytes.isEmpty() && d.size > 0)
            throw Error(QStringLiteral("Nie zapisano danych pracownika: dokumentu „%1” nie można odczytać w całości "
                                       "(%2).")
                            .arg(d.name, why));
        files.emplace_back(archivedName(d, taken), std::move(bytes));
    }
    Backup::writeFiles(zipPath, files);
}

} // namespace EmployeeData
