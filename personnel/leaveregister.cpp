/*
 * Joins the rows of the staff, personnel file, leave, sick leave and employment registers into one
 * record per employee, in the form the leave rules count with. A single staff row is looked up
 * against the live datasets through indexes kept between calls, while the whole staff is built
 * from row snapshots grouped beforehand. Both ways end in the same function for matching a
 * personnel file and reading its fields, so an employee comes out alike in either. The count of
 * last year's remaining days starts from the whole staff and runs the yearly rules for each person
 * in parallel.
 */
#include "leaveregister.h"

#include "dataset.h"
#include "datasetmodel.h"
#include "ffdb.h"
#include "inparts.h"
#include "schema.h"

#include <algorithm>
#include <optional>

namespace LeaveRegister
{

namespace
{

// A name as two registers may write it: case, spaces and Polish marks aside.
QString sameName(const QString& name)
{
    // Index keys and the name looked up both pass through here, so a change to the folding moves
    // both sides of the match together.
    return DatasetModel::fold(name.simplified());
}

// The personnel files by the name they are known under, in one pass over the files.
template <typename Rows> QMultiHash<QString, int> namesOf(const Rows& files, int nameColumn)
{
    // A multi-hash keeps files of the same name side by side, which lets employeeOf see that a
    // name is ambiguous. A missing column gives an empty index, and files without a name are left
    // out.
    QMultiHash<QString, int> rows;
    rows.reserve(files.recordCount());
    for (int r = 0; nameColumn >= 0 && r < files.recordCount(); ++r)
        if (const QString name = sameName(files.value(r, nameColumn).toString()); !name.isEmpty())
            rows.insert(name, r);
    return rows;
}

// An index of a dataset's personnel files by what one column holds, made in one pass over the files and kept until
// their rows change: the leave of every employee looks up a file, and a look through every file for each would grow
// with the square of the staff.
template <typename Key, typename KeyOf>
const QMultiHash<Key, int>& filesBy(const Dataset& files, int column, KeyOf keyOf)
{
    struct Index {
        QMultiHash<Key, int> rows;
        int column = -1;
        bool valid = false;
    };
    // Each instantiation has its own map, so the name index and the key index of one dataset do
    // not displace each other. Nothing locks the map, so calls belong on one thread; the parallel
    // work in carriedLeft does not come here.
    static QHash<const Dataset*, Index> indexes;
    // Asked before operator[] creates the entry; afterwards the dataset would always look known
    // and its signals would never be connected.
    const bool known = indexes.contains(&files);
    Index& index = indexes[&files];
    if (!known) {
        auto* watched = const_cast<Dataset*>(&files);
        // Only marks the index stale: the entry stays, so the connections are made once, and the
        // rebuilding waits for the next lookup however many rows change before it.
        const auto drop = [&files] { indexes[&files].valid = false; };
        // The map is keyed by address. Removing the entry lets a later dataset at the same address
        // start afresh, with connections of its own.
        QObject::connect(watched, &QObject::destroyed, [&files] { indexes.remove(&files); });
        // Both the signal before a change and the one after it drop the index: one built between
        // the two would hold row numbers that the finished change makes wrong.
        QObject::connect(watched, &Dataset::aboutToReset, drop);
        QObject::connect(watched, &Dataset::reset, drop);
        QObject::connect(watched, &Dataset::rowsAboutToBeInserted, drop);
        QObject::connect(watched, &Dataset::rowsInserted, drop);
        QObject::connect(watched, &Dataset::rowsAboutToBeRemoved, drop);
        QObject::connect(watched, &Dataset::rowsRemoved, drop);
        QObject::connect(watched, &Dataset::rowChanged, drop);
    }
    // One column is held per dataset, so asking for column 3 and then for column 5 rebuilds the
    // index.
    if (!index.valid || index.column != column) {
        index.rows = keyOf(files, column);
        index.column = column;
        index.valid = true;
    }
    // The reference is good until the files next change or another column is asked for; callers
    // copy the values out at once.
    return index.rows;
}

// The personnel files by the employee they are tied to, in one pass over the files.
template <typename Rows> QMultiHash<qint64, int> tiesOf(const Rows& files, int employeeColumn)
{
    // Files with a null key are left out. Converted to a number, null would become 0 and pass for
    // a tie to employee 0.
    QMultiHash<qint64, int> rows;
    for (int r = 0; employeeColumn >= 0 && r < files.recordCount(); ++r)
        if (const QVariant key = files.value(r, employeeColumn); !key.isNull())
            rows.insert(key.toLongLong(), r);
    return rows;
}

const QMultiHash<QString, int>& filesNamed(const Dataset& files, int nameColumn)
{
    return filesBy<QString>(files, nameColumn, [](const Dataset& d, int c) { return namesOf(d, c); });
}

const QMultiHash<qint64, int>& filesTied(const Dataset& files, int employeeColumn)
{
    return filesBy<qint64>(files, employeeColumn, [](const Dataset& d, int c) { return tiesOf(d, c); });
}

// The employee of a staff row with their one personnel file, which `filesOf` finds (the files' rows, in their order,
// tied to the employee's key, or else of the employee's folded name and tied to nobody).
template <typename Rows, typename FilesOf>
LeaveRules::Employee employeeOf(const Rows& staff, int row, const Rows& files, const FilesOf& filesOf,
                                const QHash<qint64, QList<LeaveRules::Span>>& history, QString* note)
{
    LeaveRules::Employee e;
    // A column the table does not have reads as a null value, so the fields below fall back as
    // they do for an empty cell.
    const auto cell = [&](const Rows& d, int r, const QString& column) {
        const int c = d.columnIndex(column);
        return c < 0 ? QVariant() : d.value(r, c);
    };
    e.joined = dateOf(cell(staff, row, QStringLiteral("DATAZAT")));
    e.leaves = dateOf(cell(staff, row, QStringLiteral("DATAKONCAUMOWY")));
    const QString fraction = cell(staff, row, QLatin1String(PersonnelColumns::fraction)).toString();
    if (const auto f = LeaveRules::parseFraction(fraction))
        e.fraction = *f;
    else
        e.unreadableFraction = fraction.trimmed(); // never a full time by default
    // Reads through text, so a number and its written form count alike: "12 " gives 12, while
    // null, "" and "1.5" give nothing.
    const auto number = [&](const char* column) -> std::optional<int> {
        const QVariant v = cell(staff, row, QLatin1String(column));
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        return !v.isNull() && ok ? std::optional(n) : std::nullopt;
    };
    // The bounds are exclusive: 1901 to 2999 are taken, and any other number leaves the field
    // unset.
    if (const auto year = number(PersonnelColumns::registerFrom); year && *year > 1900 && *year < 3000)
        e.registerFrom = year;
    // Zero is accepted as a statement that no days were used, which differs from an empty cell
    // that leaves the field unset.
    if (const auto used = number(PersonnelColumns::previousDays); used && *used >= 0)
        e.previousDays = used;
    if (const auto used = number(PersonnelColumns::previousOnDemand); used && *used >= 0)
        e.previousOnDemand = used;
    const QString hours = cell(staff, row, QLatin1String(PersonnelColumns::dailyHours)).toString().trimmed();
    if (const auto minutes = LeaveRules::parseDailyHours(hours))
        e.dailyMinutes = minutes;
    else if (!hours.isEmpty())
        e.unreadableHours = hours; // days of 8 hours, and the reason told
    // The personnel file is a record of its own: the one tied to the employee's key is theirs, and where none is,
    // the one of the same name that is tied to nobody.
    const QString name = cell(staff, row, QStringLiteral("NAZWISKOIMIE")).toString();
    // With the files closed both columns are -1, so neither lookup can match and the employee goes
    // on without a file.
    const int nameColumn = files.isActive() ? files.columnIndex(QStringLiteral("NAZWISKOIMIE")) : -1;
    const int tied = files.isActive() ? files.columnIndex(QLatin1String(PersonnelColumns::employee)) : -1;
    // A null key is passed on as no key, so the search goes straight to the name instead of
    // looking for files tied to 0.
    const QVariant key = cell(staff, row, QStringLiteral("id"));
    const QList<int> found = filesOf(key.isNull() ? std::nullopt : std::optional<qint64>(key.toLongLong()),
                                     nameColumn >= 0 ? sameName(name) : QString(), nameColumn, tied);
    // Anything but exactly one file stops here: with two namesakes no file is picked, and the
    // fields set so far stand. The note is written only in this branch, so a caller reusing a
    // string has to clear it first.
    if (found.size() != 1) {
        if (note)
            *note = found.isEmpty() ? QStringLiteral("brak akt osobowych o nazwisku „%1”, więc staż liczy się od daty "
                                                     "zatrudnienia")
                                          .arg(name.simplified())
                                    : QStringLiteral("akt osobowych o nazwisku „%1” jest %2, więc staż liczy się od "
                                                     "daty zatrudnienia")
                                          .arg(name.simplified())
                                          .arg(found.size());
        return e;
    }
    const int file = found.first();
    const auto text = [&](const char* column) { return cell(files, file, QLatin1String(column)).toString(); };
    e.historyKnown = true;
    e.school = LeaveRules::schoolOf(text("WYKSZTAUCENIE"), text("TYTUL"), text("STOPIEN"), text("NAZWASZKOLY"));
    bool ok = false;
    // Whole numbers from 1 to 19 are taken; "20", "0" or a text such as "3 lata" give 0.
    const int programme = text(PersonnelColumns::programme).trimmed().toInt(&ok);
    e.programmeYears = ok && programme > 0 && programme < 20 ? programme : 0;
    // The school's name is free text read for three things: the level of schooling above, and here
    // the years of graduation and of starting.
    e.graduated = LeaveRules::graduationOf(text("NAZWASZKOLY"));
    e.schoolStarted = LeaveRules::schoolStartOf(text("NAZWASZKOLY"));
    // Employment periods hang on the personnel file's own id, not on the employee's, so they can
    // only be found once the file is known.
    e.history = history.value(cell(files, file, QStringLiteral("id")).toLongLong());
    return e;
}

} // namespace

QDate dateOf(const QVariant& value)
{
    // Anything but a plain date goes through text. "2027-03-12 08:00" is read by its first ten
    // characters, "12.03.2027" by the dotted form, which must match the whole text. Empty or other
    // text gives an invalid date, which callers have to expect.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    const QString text = value.toString().trimmed();
    const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
    return iso.isValid() ? iso : QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
}

bool isOnDemand(const QVariant& kind)
{
    return kind.toString().trimmed().compare(QString::fromUtf8(PersonnelColumns::onDemand), Qt::CaseInsensitive) == 0;
}

LeaveRules::Entry entryOf(const QVariant& first, const QVariant& last, const QVariant& kind)
{
    LeaveRules::Entry e{dateOf(first), dateOf(last)};
    bool known = true;
    // An unknown kind keeps the absence that absenceOf chose for it, and its wording is stored so
    // that it can be told to the user.
    e.absence = LeaveRules::absenceOf(kind.toString(), &known);
    if (!known)
        e.unknownKind = kind.toString().simplified();
    // The flag has to be taken before the absence is overwritten: a day on demand becomes ordinary
    // leave with the flag set, so it counts as leave and can still be counted apart.
    e.onDemand = e.absence == LeaveRules::Absence::OnDemand;
    if (e.onDemand)
        e.absence = LeaveRules::Absence::Leave;
    return e;
}

QHash<qint64, QList<LeaveRules::Span>> historyOf(const TableRows& rows)
{
    QHash<qint64, QList<LeaveRules::Span>> history;
    // All three columns are needed; without one of them the history is empty. Periods keep the
    // order of the rows, and a date that cannot be read stays in its period as invalid.
    const int id = rows.columnIndex(QStringLiteral("id")), from = rows.columnIndex(QStringLiteral("OD")),
              to = rows.columnIndex(QStringLiteral("DOZAT"));
    for (int r = 0; id >= 0 && from >= 0 && to >= 0 && r < rows.recordCount(); ++r)
        history[rows.value(r, id).toLongLong()].append({dateOf(rows.value(r, from)), dateOf(rows.value(r, to))});
    return history;
}

LeaveRules::Employee employee(const Dataset& staff, int row, const Dataset& files,
                              const QHash<qint64, QList<LeaveRules::Span>>& history, QString* note)
{
    // Finds files by the same rule as the lambda in staffOf; the two have to change together, or
    // one employee would get different files in a single view and in the whole staff.
    const auto filesOf = [&files](std::optional<qint64> key, const QString& wanted, int nameColumn, int tied) {
        QList<int> found;
        // While the files' rows change (a view asking in the middle of it), they are compared one by one.
        const bool changing = files.isChanging();
        if (tied >= 0 && key) {
            if (changing) {
                for (int r = 0; r < files.recordCount(); ++r)
                    if (!files.value(r, tied).isNull() && files.value(r, tied).toLongLong() == *key)
                        found << r;
            } else {
                found = filesTied(files, tied).values(*key);
            }
        }
        // The name counts only when no file is tied to the key. With one file tied to employee 7
        // and an untied one of the same name, employee 7 gets the first and a namesake 8 the
        // second. A wanted name that is not empty also means nameColumn is valid.
        if (found.isEmpty() && !wanted.isEmpty()) {
            // Without a tie column every file counts as untied, so matching rests on the name
            // alone.
            const auto untied = [&](int r) { return tied < 0 || files.value(r, tied).isNull(); };
            if (changing) {
                for (int r = 0; r < files.recordCount(); ++r)
                    if (untied(r) && sameName(files.value(r, nameColumn).toString()) == wanted)
                        found << r;
            } else {
                for (int r : filesNamed(files, nameColumn).values(wanted))
                    if (untied(r))
                        found << r;
            }
        }
        // The hash gives no row order of its own, so sorting makes the indexed and the row-by-row
        // search return the same list.
        std::sort(found.begin(), found.end());
        return found;
    };
    return employeeOf(staff, row, files, filesOf, history, note);
}

std::vector<Staff> staffOf(const Registers& registers)
{
    std::vector<Staff> out;
    const TableRows &staff = registers.staff, &files = registers.files, &leave = registers.leave,
                    &sick = registers.sick;
    const auto history = historyOf(registers.employment);
    // Snapshots send no change signals, so the indexes are built here for this one call instead of
    // being kept by filesBy.
    const QMultiHash<QString, int> byName = namesOf(files, files.columnIndex(QStringLiteral("NAZWISKOIMIE")));
    const QMultiHash<qint64, int> byKey = tiesOf(files, files.columnIndex(QLatin1String(PersonnelColumns::employee)));
    // The name column goes unused because byName is already built on it; the tie column is still
    // needed to pass over files belonging to someone else.
    const auto filesOf = [&](std::optional<qint64> key, const QString& wanted, int, int tied) {
        QList<int> found;
        if (tied >= 0 && key)
            found = byKey.values(*key);
        if (found.isEmpty() && !wanted.isEmpty())
            for (int r : byName.values(wanted))
                if (tied < 0 || files.value(r, tied).isNull())
                    found << r;
        std::sort(found.begin(), found.end());
        return found;
    };
    QHash<qint64, QList<LeaveRules::Entry>> entries;
    const int who = leave.columnIndex(QStringLiteral("idprac")), from = leave.columnIndex(QStringLiteral("od")),
              to = leave.columnIndex(QStringLiteral("do")),
              kind = leave.columnIndex(QLatin1String(PersonnelColumns::kind));
    // Entries are grouped in one pass, so each employee below needs one lookup. A table without
    // the kind column still gives its entries, with a null kind for entryOf to interpret.
    for (int r = 0; who >= 0 && from >= 0 && to >= 0 && r < leave.recordCount(); ++r)
        entries[leave.value(r, who).toLongLong()].append(
            entryOf(leave.value(r, from), leave.value(r, to), kind >= 0 ? leave.value(r, kind) : QVariant()));
    QHash<qint64, QList<LeaveRules::Span>> ill;
    // In the sick leave register the column "id" holds the employee's key, unlike "idprac" in the
    // leave register.
    const int sickWho = sick.columnIndex(QStringLiteral("id")), sickFrom = sick.columnIndex(QStringLiteral("DATAROZ")),
              sickTo = sick.columnIndex(QStringLiteral("DATAZAK"));
    for (int r = 0; sickWho >= 0 && sickFrom >= 0 && sickTo >= 0 && r < sick.recordCount(); ++r)
        ill[sick.value(r, sickWho).toLongLong()].append(
            {dateOf(sick.value(r, sickFrom)), dateOf(sick.value(r, sickTo))});
    const int id = staff.columnIndex(QStringLiteral("id")), name = staff.columnIndex(QStringLiteral("NAZWISKOIMIE"));
    out.reserve(static_cast<size_t>(staff.recordCount()));
    for (int r = 0; id >= 0 && r < staff.recordCount(); ++r) {
        // A row without a key is passed over: read as 0, it would collect the leave and sick leave
        // of rows that name no employee.
        if (staff.value(r, id).isNull())
            continue;
        Staff person;
        person.id = staff.value(r, id).toLongLong();
        person.name = name < 0 ? QString() : staff.value(r, name).toString().simplified();
        // No note is asked for here; an employee without a single matching file is still listed,
        // with the fields of the staff row alone.
        person.employee = employeeOf(staff, r, files, filesOf, history, nullptr);
        person.entries = entries.value(person.id);
        person.sick = ill.value(person.id);
        out.push_back(std::move(person));
    }
    return out;
}

namespace
{
// Calls with the registers of the data module as its datasets hold them.
template <typename Work> auto withRegisters(Tfdb& fdb, const Work& work)
{
    // A register the login may not read (the sick leave without rendo_zdrowie) counts as empty: whoever shows the
    // count says what it leaves out.
    const auto rows = [&fdb](Dataset& d) {
        return fdb.rights().mayRead(d.tableName()) ? d.heldOrStoredRows() : TableRows();
    };
    const TableRows staff = rows(fdb.adprac), files = rows(fdb.adakta), leave = rows(fdb.adurlopy),
                    sick = rows(fdb.adl4), employment = rows(fdb.adzatr);
    // The five arguments share one type, so a swapped order would still compile; it has to follow
    // the members of Registers.
    return work(Registers{staff, files, leave, sick, employment});
}
} // namespace

std::vector<Staff> readStaff(Tfdb& fdb)
{
    return withRegisters(fdb, [](const Registers& r) { return staffOf(r); });
}

QHash<qint64, int> carriedLeft(const Registers& registers, const QDate& today)
{
    const std::vector<Staff> staff = staffOf(registers);
    // Each employee's year is counted on its own: a share of the staff for each core.
    const size_t parts = partsFor(staff.size(), 2000);
    // Each part appends only to its own list, so the threads need no lock.
    std::vector<std::vector<std::pair<qint64, int>>> found(parts);
    const auto work = [&](size_t part) {
        // The bounds of neighbouring parts meet: 10 people in 3 parts give 0–3, 3–6 and 6–10, the
        // end excluded, so each person is counted once.
        for (size_t i = staff.size() * part / parts; i < staff.size() * (part + 1) / parts; ++i) {
            const Staff& person = staff[i];
            // Without a readable date of employment the year is not counted, and the employee is
            // absent from the result.
            if (!person.employee.joined.isValid())
                continue;
            const LeaveRules::Year y =
                LeaveRules::year(person.employee, person.entries, person.sick, today.year(), today);
            // Last year's days, due by 30 September (art. 168); older ones were due before and are in the summary.
            int days = 0;
            // Each remainder is rounded down to whole days by itself: with a unit of 480, 1200
            // minutes left give 2 days. One overdrawn counts as 0 and takes nothing from the
            // others.
            for (const LeaveRules::Remainder& r : y.remainders)
                if (r.fromYear == today.year() - 1)
                    days += std::max(0, r.leftMinutes()) / y.unit;
            if (days > 0)
                found[part].emplace_back(person.id, days);
        }
    };
    inParts(parts, work);
    // Merged on the calling thread once the parts are done. An employee missing from the result
    // has no whole day left from last year.
    QHash<qint64, int> left;
    for (const auto& part : found)
        for (const auto& [id, days] : part)
            left.insert(id, days);
    return left;
}

QHash<qint64, int> carriedLeft(Tfdb& fdb, const QDate& today)
{
    return withRegisters(fdb, [&today](const Registers& r) { return carriedLeft(r, today); });
}

} // namespace LeaveRegister
