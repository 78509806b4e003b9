/*
 * Builds a folder with a filled demo installation from tab-separated source files, and serves
 * placeholder documents for it over HTTP on the local machine. buildDemoInstallation() makes each
 * SQLite file anew through makeDatabase(), whose callback passes the rows read by readDemoTable()
 * to insertRows(), where relative dates become real ones. The attachments come last, because they
 * are tied to rows looked up in the finished databases. DemoServer does not open the databases: it
 * makes its paths from the same document lists, so both sides must be given the same source
 * folder. It answers from start() until stop(), which its destructor calls too.
 */
#include "demoinstallation.h"

#include "attachments.h"
#include "dberror.h"
#include "ffdb.h"

#include "dataset.h"

#include "history.h"

#include "clock.h"
#include "connection.h"
#include "policytables.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <httplib.h>
#include <sqlite3.h>
#include <thread>

namespace
{

// The columns of a table declared as dates.
QSet<QString> dateColumns(Connection& c, const QString& table)
{
    // Names are kept in upper case, and insertRows() asks in upper case, so a header may spell a
    // column in another case than the schema. A table SQLite does not know gives no rows and an
    // empty set, which leaves its values as written.
    QSet<QString> dates;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = "select name from pragma_table_info('" + table.toUtf8() + "') where upper(type) = 'DATE'";
    sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &stmt, nullptr);
    // The text SQLite returns is valid only until the next step, so it is copied into a QString at
    // once.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        dates.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))).toUpper());
    sqlite3_finalize(stmt);
    return dates;
}

// A date of the demo relative to the day it is built: "+7" and "-3" are days from then, "eom" the last day of
// that month, "soy" the first day of that year, and each may be followed by steps of days or years ("eom-3y",
// "-1y+4", "soy+186"); anything else is a date as written.
QString demoDate(const QString& written)
{
    // The first group is the starting point and the second all the steps together. Both may be
    // missing, so the pattern also matches an empty string, which the test below sorts out.
    static const QRegularExpression relative(QStringLiteral("^(eom|soy)?((?:[+-]\\d+y?)*)$"));
    static const QRegularExpression step(QStringLiteral("([+-]\\d+)(y?)"));
    const QDate today = Clock::today();
    const QRegularExpressionMatch m = relative.match(written);
    // A date such as 2024-05-01 begins with a digit, does not match and is returned unchanged, as
    // is an empty value, which insertRows() then stores as NULL.
    if (written.isEmpty() || !m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return written;
    // With today 2026-12-16 the start is 2026-12-16 without a word, 2026-01-01 for "soy" and
    // 2026-12-31 for "eom".
    QDate day = m.captured(1).isEmpty()                 ? today
                : m.captured(1) == QLatin1String("soy") ? QDate(today.year(), 1, 1)
                                                        : QDate(today.year(), today.month(), today.daysInMonth());
    // Steps are applied from left to right. With today 2026-12-16, "eom-3y" gives 2023-12-31,
    // "soy+186" gives 2026-07-06, and "-1y+4" goes to 2025-12-16 and then to 2025-12-20.
    for (auto it = step.globalMatch(m.captured(2)); it.hasNext();) {
        const QRegularExpressionMatch s = it.next();
        // A step of years from 29 February into a common year gives 28 February, so the order of
        // steps can change the result.
        day = s.captured(2).isEmpty() ? day.addDays(s.captured(1).toInt()) : day.addYears(s.captured(1).toInt());
    }
    return day.toString(Qt::ISODate);
}

// Columns and fields are paired by position, so the list of columns must be in the order of the
// fields in each row. One prepared statement serves all the rows, inside one transaction.
void insertRows(Connection& c, const QString& table, const QStringList& columns, const QList<QStringList>& rows)
{
    const QSet<QString> dates = dateColumns(c, table);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // The names are quoted as identifiers, so a column named like an SQL keyword still works. Two
    // columns A and B give ("A","B") VALUES (?,?).
    QStringList quoted;
    for (const QString& column : columns)
        quoted << QLatin1Char('"') + column + QLatin1Char('"');
    const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(table, quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    // Without a transaction SQLite would commit, and wait for the disk, after each row.
    c.exec(QStringLiteral("BEGIN"));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &stmt, nullptr);
    for (const QStringList& row : rows) {
        for (int i = 0; i < columns.size(); ++i) {
            // A row shorter than the header gives an empty value for the fields it lacks; fields
            // beyond the header are ignored. The bytes live for this one turn of the loop, which
            // is why SQLite is told to copy them (SQLITE_TRANSIENT).
            const QByteArray value =
                (dates.contains(columns[i].toUpper()) ? demoDate(row.value(i)) : row.value(i)).toUtf8();
            // An empty field means NULL, except in "patch", where an empty string is kept as text.
            // SQLite numbers its parameters from 1, hence i + 1.
            if (value.isEmpty() && columns[i] != QLatin1String("patch"))
                sqlite3_bind_null(stmt, i + 1);
            else
                sqlite3_bind_text(stmt, i + 1, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(stmt);
        // A statement must be reset before it can be bound again. The old values outlast the
        // reset, but each parameter is bound anew for the next row.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    c.exec(QStringLiteral("COMMIT"));
}

void makeDatabase(const QString& file, Connection::Schema schema, const std::function<void(Connection&)>& fill)
{
    // An earlier build's file is removed first, so its rows are not mixed with the new ones.
    QFile::remove(file);
    // The connection lives for this call, so the file is closed before the next one is made. The
    // schema is given here and the parameters before connect(); fill() creates no tables, so it
    // needs them in place once connect() returns.
    Connection c(QStringLiteral("demo"), schema);
    c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
    c.connect();
    fill(c);
}

QString rtfText(const QString& text)
{
    QString out;
    for (const QChar ch : text) {
        if (ch.unicode() < 128 && ch != QLatin1Char('\\') && ch != QLatin1Char('{') && ch != QLatin1Char('}'))
            out += ch;
        else
            out += QStringLiteral("\\u%1?").arg(static_cast<short>(ch.unicode()));
    }
    return out;
}

// A file to try the contractor import on, as an older Polish program writes it: Windows-1250, semicolons,
// CRLF, quotes where a field needs them. One NIP is mistyped and one is the register's own.
void writeImportSample(const QString& source, const QString& target)
{
    // A source that cannot be opened leaves the target as it is, with no file written.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QString text;
    for (QString line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The comment line with the column names is kept here, without its sign, as the heading of
        // the CSV; readDemoTable() would skip it.
        if (line.startsWith(QLatin1String("# ")))
            line = line.mid(2);
        QStringList fields;
        for (QString field : line.split(QLatin1Char('\t'))) {
            // A field with a semicolon or a quote is put in quotes and its own quotes are doubled:
            // A "B"; C becomes "A ""B""; C".
            if (field.contains(QLatin1Char(';')) || field.contains(QLatin1Char('"')))
                field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            fields << field;
        }
        text += fields.join(QLatin1Char(';')) + QLatin1String("\r\n");
    }
    QFile out(target);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Each Polish letter takes one byte in this encoding, where UTF-8 would take two, so the
        // text must not be written as UTF-8.
        QStringEncoder encoder("windows-1250");
        out.write(encoder.encode(text));
    }
}

} // namespace

// Gives the fields of each data line. A file that cannot be opened gives an empty list, just as a
// file of comments does, so the caller sees no difference.
QList<QStringList> readDemoTable(const QString& file)
{
    QFile f(file);
    QList<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // A line of nothing but tabs counts as blank too.
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        // The line itself is not trimmed: tabs at its end are empty last fields, and trimming
        // would lose them. Only the carriage return of a CRLF file goes.
        rows << QString::fromUtf8(line).remove(QLatin1Char('\r')).split(QLatin1Char('\t'));
    }
    return rows;
}

// The column names a source file gives in its first comment line ("# id NAZWISKOIMIE …").
QStringList demoColumns(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString first = QString::fromUtf8(f.readLine()).trimmed();
    if (!first.startsWith(QLatin1Char('#')))
        return {};
    // The names are parted by spaces although the data below them is parted by tabs, so a name
    // cannot hold a space. Their order must be that of the fields, as insertRows() pairs the two
    // by position.
    return first.mid(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A few changes made as a user makes them, so that "Historia zmian" and "Kosz" have something to show: an
// employee's position changed, and a contractor added and deleted again (it waits in the bin).
void recordDemoChanges(Connection& c)
{
    // Recording is switched on before the changes, as it is these that the history should show.
    History::recordChanges(c);
    Dataset staff(c, QStringLiteral("demoprac"), QStringLiteral("select * from pracownicy"), true);
    staff.open();
    if (!staff.isEmpty()) {
        staff.first();
        staff.edit();
        // A position with "księgowa" in it has that word replaced and keeps the rest; any other is
        // replaced whole by a fixed text. Either way the row has a change to record.
        QString position = staff.fieldValue(QStringLiteral("forma")).toString();
        position = position.contains(QStringLiteral("księgowa"))
                       ? position.replace(QStringLiteral("księgowa"), QStringLiteral("główna księgowa"))
                       : QStringLiteral("umowa o pracę – specjalista");
        staff.setFieldValue(QStringLiteral("forma"), position);
        // Anything but 0 means that rows were not saved. The first reason is thrown, which ends
        // the whole build instead of leaving a demo without its history.
        if (staff.applyUpdates() != 0)
            throw DbError(staff.pendingErrors().value(0));
    }
    Dataset firms(c, QStringLiteral("demokontr"), QStringLiteral("select * from kontrahenci"), true);
    firms.open();
    firms.insert();
    firms.setFieldValue(QStringLiteral("NAZWA"), QStringLiteral("Hurtownia „Dawna” sp. z o.o."));
    firms.setFieldValue(QStringLiteral("MIASTO"), QStringLiteral("Kielce"));
    // The new row is saved before it is removed, so the database sees an addition and then a
    // deletion, two changes and not none.
    if (firms.applyUpdates() != 0)
        throw DbError(firms.pendingErrors().value(0));
    firms.remove();
    if (firms.applyUpdates() != 0)
        throw DbError(firms.pendingErrors().value(0));
}

// A one-page PDF with these lines, in the plain Latin letters its standard font has: what the preview shows and
// pdftotext reads.
QByteArray demoPdf(const QStringList& lines)
{
    // The text starts at 72, 770 and each line moves it down by 24, so the second stands at 746
    // and the third at 722. The first line is set in 16 points; the switch to 11 after it holds
    // for the rest.
    QByteArray text = "BT /F1 16 Tf 72 770 Td";
    for (const QString& line : lines) {
        // Letters outside Latin-1 would turn into question marks, which is why the callers write
        // "prace" and not "pracę".
        QByteArray l = line.toLatin1();
        // The backslash goes first: done later, it would double the backslashes just put before
        // the parentheses.
        l.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        text += " (" + l + ") Tj 0 -24 Td /F1 11 Tf";
    }
    text += " ET";
    // An object's number is its place in the list plus one, and the references (2 0 R to 5 0 R)
    // rely on it, so a new object belongs at the end. The length covers the text alone, without
    // the line breaks round it, and can be taken only now that the text is complete.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
        ">> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is noted before the object is added, so it points at the first digit of its
        // number; a reader finds objects by these offsets.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the head of the free list, so five objects make six entries. Each entry must be
    // exactly 20 bytes: ten digits, a space, five digits, a space, the letter, a space and the
    // line feed.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Documents kept with a few records, so that "Załączniki", the paper clip and the search by a document's words have
// something to show: a personnel file's contract in its part B, a sick leave's printout, a vehicle's registration
// certificate, a contractor's contract. The personnel files are tied to their employees by key, with the first day
// of their employment, as the page of their keeping shows them.
void addDemoDocuments(const QString& target)
{
    // Works on the finished databases of the target folder, each set up under the connection that
    // the records below are looked up through.
    Tfdb fdb(target);
    fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
    fdb.setUpConnection(fdb.adConnection2, QStringLiteral("rendo.db"));
    fdb.setUpConnection(fdb.aDConnection3, QStringLiteral("deklaracje.db"));
    fdb.setUpConnection(fdb.aDConnection4, QStringLiteral("auta.db"));
    fdb.setUpConnection(fdb.adZalaczniki, Tfdb::attachmentsFile());
    Connection& staff = fdb.adConnection1;
    // The tie is made by name. A file whose name matches no employee gets NULL in both columns,
    // since a subquery without rows gives NULL.
    staff.exec(QStringLiteral(
        "UPDATE akta SET IDPRAC = (SELECT p.id FROM pracownicy p WHERE p.NAZWISKOIMIE = akta.NAZWISKOIMIE), "
        "ZATRUDNIONY = (SELECT p.DATAZAT FROM pracownicy p WHERE p.NAZWISKOIMIE = akta.NAZWISKOIMIE)"));
    // A query without rows falls through both value(0) calls to 0, which the loop below takes as
    // "no such record".
    const auto first = [](Connection& c, const QString& sql) {
        return c.backend().select(sql).value(0).value(0).toLongLong();
    };
    // "rows" points at a connection inside fdb, so a Paper must not outlive it. "recordSql" finds
    // the record the document is kept with, and "part" is empty for papers outside the personnel
    // files.
    struct Paper {
        Connection* rows;
        const char* table;
        QString recordSql, name, kind, part;
        QStringList lines;
    };
    const QList<Paper> papers{
        {&staff,
         "akta",
         QStringLiteral("SELECT rowid FROM akta WHERE NAZWISKOIMIE = 'Nowak Anna'"),
         QStringLiteral("Umowa o pracę – Nowak Anna.pdf"),
         QStringLiteral("Umowa o pracę"),
         QStringLiteral("B"),
         {QStringLiteral("Umowa o prace"), QStringLiteral("Pracodawca: Biuro Rachunkowe Demo sp. z o.o."),
          QStringLiteral("Pracownik: Nowak Anna, stanowisko: ksiegowa"),
          QStringLiteral("Wymiar czasu pracy: pelny etat, od 01.02.2019")}},
        {&staff,
         "zwolnienia",
         QStringLiteral("SELECT rowid FROM zwolnienia ORDER BY rowid LIMIT 1"),
         QStringLiteral("e-ZLA.pdf"),
         QStringLiteral("Wydruk zaświadczenia e-ZLA"),
         QString(),
         {QStringLiteral("Zaswiadczenie lekarskie e-ZLA (wydruk)"), QStringLiteral("Niezdolnosc do pracy")}},
        {&fdb.aDConnection4,
         "auta",
         QStringLiteral("SELECT rowid FROM auta ORDER BY rowid LIMIT 1"),
         QStringLiteral("Dowód rejestracyjny.pdf"),
         QStringLiteral("Dowód rejestracyjny"),
         QString(),
         {QStringLiteral("Dowod rejestracyjny (skan)"), QStringLiteral("Wlasciciel: Biuro Rachunkowe Demo")}},
        {&staff,
         "kontrahenci",
         QStringLiteral("SELECT rowid FROM kontrahenci ORDER BY rowid LIMIT 1"),
         QStringLiteral("Umowa serwisowa.pdf"),
         QStringLiteral("Umowa"),
         QString(),
         {QStringLiteral("Umowa serwisowa"), QStringLiteral("Przeglady i naprawy sprzetu biurowego")}},
    };
    for (const Paper& p : papers) {
        const qint64 record = first(*p.rows, p.recordSql);
        // A demo without this record goes without its document, and the others are still added.
        if (record <= 0)
            continue;
        Attachments::Incoming in = Attachments::fromBytes(demoPdf(p.lines), p.name);
        in.kind = p.kind;
        in.part = p.part;
        // The day is the one written in the contract's own lines, 01.02.2019; papers without a
        // part get no date here.
        if (!p.part.isEmpty())
            in.date = QDate(2019, 2, 1);
        Attachments::Store store = fdb.attachments(QLatin1String(p.table));
        const Attachments::Document added = store.add(QLatin1String(p.table), record, in);
        // The words come straight from the lines the PDF was made of, so nothing has to read the
        // PDF back. They are filed under the hash of the content that add() returned, so add()
        // must come first.
        store.setText(added.sha256, p.lines.join(QLatin1Char(' ')));
    }
}

void buildDemoInstallation(const QString& source, const QString& target)
{
    const QDir from(source), to(target);
    // Makes the parent folders too, and succeeds when the folder is already there.
    QDir().mkpath(target);
    const auto documents = readDemoTable(from.filePath(QStringLiteral("dokumenty.tsv")));
    // The registers are in every edition's document database, so each edition shows them filled.
    const char* const registers[] = {"pracownicy", "spoznienia",   "zwolnienia", "urlopy",
                                     "akta",       "zatrudnienie", "kontrahenci"};
    for (const char* name : {"halvik.db", "przetargi.db", "rolnik.db"})
        makeDatabase(to.filePath(QLatin1String(name)), Connection::Schema::Documents, [&](Connection& c) {
            // The demo shows the extended registers: part time, leave on demand, the people's deadlines.
            addMissingColumns(c.backend(), optionalColumns(Connection::Schema::Documents));
            // The names of these two columns are given here, so the first field of a line must be
            // the name and the second the folder.
            insertRows(c, QStringLiteral("dokumenty"), {QStringLiteral("nazwa"), QStringLiteral("patch")}, documents);
            for (const char* table : registers) {
                const QString file = from.filePath(QLatin1String(table) + QStringLiteral(".tsv"));
                insertRows(c, QLatin1String(table), demoColumns(file), readDemoTable(file));
            }
            // Comes after the rows, because it changes the first employee found, and the filling
            // itself is done before recording is switched on.
            recordDemoChanges(c);
        });
    makeDatabase(to.filePath(QStringLiteral("deklaracje.db")), Connection::Schema::Declarations, [&](Connection& c) {
        insertRows(c, QStringLiteral("dokumenty"), {QStringLiteral("nazwa"), QStringLiteral("patch")},
                   readDemoTable(from.filePath(QStringLiteral("deklaracje.tsv"))));
    });
    makeDatabase(to.filePath(QStringLiteral("auta.db")), Connection::Schema::Fleet, [&](Connection& c) {
        // Done before any rows, as an INSERT can name only columns that exist.
        addExtendedColumns(c); // the demo shows the extended card: policies tied to vehicles, inspections
        const QString carsFile = from.filePath(QStringLiteral("auta.tsv"));
        QList<QStringList> cars = readDemoTable(carsFile);
        int id = 1;
        // The source has no id, so one is put in front of each row: 1001 for the first vehicle,
        // 1002 for the second. The number follows the place in the file, so a line added in the
        // middle shifts those after it.
        for (QStringList& car : cars)
            car.prepend(QString::number(1000 + id++));
        // "id" is put in front of the header's names to match the field just put in front of each
        // row.
        insertRows(c, QStringLiteral("auta"), QStringList{QStringLiteral("id")} + demoColumns(carsFile), cars);
        for (const PolicyTable& t : policyTables()) {
            const QString file = from.filePath(QLatin1String(t.table) + QStringLiteral(".tsv"));
            insertRows(c, QLatin1String(t.table), demoColumns(file), readDemoTable(file));
        }
        // The vehicles' costs, service intervals, a mileage log and the employees' trips in their own cars.
        for (const char* table : {FleetTables::costs, FleetTables::services, FleetTables::logs, FleetTables::trips,
                                  FleetTables::periods, FleetTables::privateTrips}) {
            const QString file = from.filePath(QLatin1String(table) + QStringLiteral(".tsv"));
            // These files are optional. Without one there would be no column names to build an
            // INSERT from, so its table is left as it is.
            if (QFile::exists(file))
                insertRows(c, QLatin1String(table), demoColumns(file), readDemoTable(file));
        }
    });
    makeDatabase(to.filePath(QStringLiteral("rendo.db")), Connection::Schema::Ids,
                 [](Connection& c) { c.exec(QStringLiteral("INSERT INTO id VALUES (2000)")); });
    for (const char* tree : {"tree.txt", "tree2.txt"}) {
        // QFile::copy() does not overwrite, so a file from an earlier build would stay if it were
        // not removed first.
        QFile::remove(to.filePath(QLatin1String(tree)));
        QFile::copy(from.filePath(QLatin1String(tree)), to.filePath(QLatin1String(tree)));
    }
    writeImportSample(from.filePath(QStringLiteral("kontrahenci-import.tsv")),
                      to.filePath(QStringLiteral("kontrahenci-do-importu.csv")));
    // makeDatabase() does not touch the attachments file, so it is removed here; otherwise a
    // second build would find the first one's documents still in it.
    QFile::remove(to.filePath(Tfdb::attachmentsFile()));
    addDemoDocuments(target);
}

// The documents are filled in before the thread exists and are only read after that, so the
// handler looks them up without a lock.
struct DemoServer::Impl {
    httplib::Server server;
    std::thread thread;
    QHash<QString, QByteArray> documents; // "folder/patch/nazwa" with slashes → body
};

DemoServer::DemoServer(const QString& source) : d(std::make_unique<Impl>())
{
    const QDir from(source);
    // One list is served under three folders, so each of its documents gets three paths with the
    // same content.
    for (const auto& [file, folders] : {std::pair{"dokumenty.tsv", QStringList{"halvik/", "przetargi/", "rendo/"}},
                                        std::pair{"deklaracje.tsv", QStringList{"deklaracje/"}}}) {
        for (const QStringList& row : readDemoTable(from.filePath(QLatin1String(file)))) {
            // Nothing is put between folder and name, so the folder must bring its own last
            // separator: "Umowy\" and "a.rtf" give "/halvik/Umowy/a.rtf". The placeholder's text
            // keeps the backslashes.
            const QString nazwa = row.value(0), patch = row.value(1);
            QString path = patch;
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            for (const QString& folder : folders)
                d->documents.insert(QLatin1Char('/') + folder + path + nazwa, placeholder(nazwa, patch));
        }
    }
    // The pattern takes any path; whether a document exists is decided by the lookup, which needs
    // the whole path to match, upper and lower case included.
    d->server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        const auto found = d->documents.constFind(QString::fromStdString(req.path));
        if (found == d->documents.constEnd()) {
            res.status = 404;
            res.set_content("Nie ma takiego dokumentu.", "text/plain; charset=utf-8");
            return;
        }
        res.set_content(found->constData(), static_cast<size_t>(found->size()), "application/octet-stream");
    });
}

// Destroying a std::thread that is still joinable ends the program, so the server is stopped
// before its members go.
DemoServer::~DemoServer()
{
    stop();
}

// Returns the port in use, or 0 when none could be bound; then no thread is started and there is
// nothing to stop. Port 0 asks the system for a free one, so a caller must use the number
// returned.
int DemoServer::start(int port)
{
    d->server.set_keep_alive_timeout(1); // so stopping does not wait on an idle connection
    const int bound =
        port == 0 ? d->server.bind_to_any_port("127.0.0.1") : (d->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return 0;
    // The binding is done before the thread starts, so a failure is known to the caller. Listening
    // blocks until the server is stopped, hence a thread of its own.
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // Waits until the server really runs: a stop() that came before that would have nothing to
    // stop, and its join() would wait for a thread that goes on listening.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void DemoServer::stop()
{
    // False before a start and after a stop, so calling this twice, or without a start, does
    // nothing. The server is stopped first, since the thread ends only when listening does.
    if (d->thread.joinable()) {
        d->server.stop();
        d->thread.join();
    }
}

// Chooses the kind by the end of the name, in any case: plain text, a one-page PDF, and RTF for
// all other names. The server makes every body once, in its constructor.
QByteArray DemoServer::placeholder(const QString& nazwa, const QString& patch)
{
    const QString lower = nazwa.toLower();
    const QString about = QStringLiteral("Dokument demonstracyjny „%1” z folderu „%2”. W prawdziwej instalacji w tym "
                                         "miejscu jest gotowy wzór dokumentu wydawcy.")
                              .arg(nazwa, patch);
    if (lower.endsWith(QLatin1String(".txt")))
        return about.toUtf8() + '\n';
    if (lower.endsWith(QLatin1String(".pdf"))) {
        // A one-page PDF; the text is plain ASCII so every reader shows it.
        QString ascii = QStringLiteral("Formularz demonstracyjny: ") + nazwa;
        // Decomposition splits "ę" into "e" and a mark, and the next line removes the mark, so
        // "pracę" becomes "prace". A letter that does not decompose, such as "ł", is dropped
        // whole.
        ascii = ascii.normalized(QString::NormalizationForm_D);
        ascii.remove(QRegularExpression(QStringLiteral("[^\\x20-\\x7E]")));
        ascii.replace(QLatin1Char('('), QLatin1String("\\(")).replace(QLatin1Char(')'), QLatin1String("\\)"));
        const QByteArray stream = "BT /F1 14 Tf 60 760 Td (" + ascii.toLatin1() + ") Tj ET";
        QByteArray pdf = "%PDF-1.4\n";
        QList<qsizetype> offsets;
        // As in demoPdf(), the references rely on the order of this list.
        const QList<QByteArray> objects{
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
            ">> >>",
            "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
        for (int i = 0; i < objects.size(); ++i) {
            offsets << pdf.size();
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype xref = pdf.size();
        // The 6 here and in the trailer is the five objects plus entry 0, written out by hand, so
        // a change to the list of objects must change both.
        pdf += "xref\n0 6\n0000000000 65535 f \n";
        for (qsizetype o : offsets)
            pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return pdf;
    }
    // Sizes are in half-points, so the name is set in 14 points and the text in 11. rtfText()
    // leaves nothing but ASCII, so the conversion to Latin-1 loses no letters.
    return ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 " + rtfText(nazwa) + "\\par\\fs22 " +
            rtfText(about) + "\\par}\n")
        .toLatin1();
}
