#include "leaveregister.h"

#include "dataset.h"
#include "datasetmodel.h"
#include "ffdb.h"
#include "schema.h"

#include <optional>

namespace LeaveRegister
{

namespace
{

// A name as two registers may write it: case, spaces and Polish marks aside.
QString sameName(const QString& name)
{
    return DatasetModel::fold(name.simplified());
}

// A table read apart from the data module's datasets, whose rows a window may have narrowed. One the login may not
// read stays closed and counts as empty: whoever shows the count says what it leaves out.
std::unique_ptr<Dataset> wholeTable(Tfdb& fdb, Connection& connection, const char* table)
{
    auto rows = std::make_unique<Dataset>(connection, QStringLiteral("urlopy-licz"),
                                          QStringLiteral("select * from %1").arg(QLatin1String(table)), false);
    if (fdb.rights().mayRead(QLatin1String(table)))
        rows->open();
    return rows;
}

// The personnel files by the name they are known under, made in one pass over the files and kept until their rows
// change: an employee is then found in one step, not by comparing with every file.
// An index of the files' rows by what one column holds, made again after their rows change: the leave of every
// employee looks up a file, and a look through every file for each would grow with the square of the staff.
template <typename Key, typename KeyOf>
const QMultiHash<Key, int>& filesBy(const Dataset& files, int column, KeyOf keyOf)
{
    struct Index {
        QMultiHash<Key, int> rows;
        int column = -1;
        bool valid = false;
    };
    static QHash<const Dataset*, Index> indexes;
    const bool known = indexes.contains(&files);
    Index& index = indexes[&files];
    if (!known) {
        auto* watched = const_cast<Dataset*>(&files);
        const auto drop = [&files] { indexes[&files].valid = false; };
        QObject::connect(watched, &QObject::destroyed, [&files] { indexes.remove(&files); });
        QObject::connect(watched, &Dataset::aboutToReset, drop);
        QObject::connect(watched, &Dataset::reset, drop);
        QObject::connect(watched, &Dataset::rowsAboutToBeInserted, drop);
        QObject::connect(watched, &Dataset::rowsInserted, drop);
        QObject::connect(watched, &Dataset::rowsAboutToBeRemoved, drop);
        QObject::connect(watched, &Dataset::rowsRemoved, drop);
        QObject::connect(watched, &Dataset::rowChanged, drop);
    }
    if (!index.valid || index.column != column) {
        index.rows.clear();
        for (int r = 0; r < files.recordCount(); ++r)
            if (const std::optional<Key> key = keyOf(files.value(r, column)))
                index.rows.insert(*key, r);
        index.column = column;
        index.valid = true;
    }
    return index.rows;
}

// The files by the folded name.
const QMultiHash<QString, int>& filesNamed(const Dataset& files, int nameColumn)
{
    return filesBy<QString>(files, nameColumn, [](const QVariant& v) -> std::optional<QString> {
        QString name = sameName(v.toString());
        return name.isEmpty() ? std::nullopt : std::optional(std::move(name));
    });
}

// The files by the employee they are tied to.
const QMultiHash<qint64, int>& filesTied(const Dataset& files, int employeeColumn)
{
    return filesBy<qint64>(files, employeeColumn, [](const QVariant& v) -> std::optional<qint64> {
        return v.isNull() ? std::nullopt : std::optional(v.toLongLong());
    });
}

} // namespace

QDate dateOf(const QVariant& value)
{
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
    e.absence = LeaveRules::absenceOf(kind.toString(), &known);
    if (!known)
        e.unknownKind = kind.toString().simplified();
    e.onDemand = e.absence == LeaveRules::Absence::OnDemand;
    if (e.onDemand)
        e.absence = LeaveRules::Absence::Leave;
    return e;
}

QHash<qint64, QList<LeaveRules::Span>> readHistory(Tfdb& fdb)
{
    Connection& connection = fdb.adzatr.connection();
    QHash<qint64, QList<LeaveRules::Span>> history;
    const auto rows = wholeTable(fdb, connection, Tables::employment);
    const int id = rows->columnIndex(QStringLiteral("id")), from = rows->columnIndex(QStringLiteral("OD")),
              to = rows->columnIndex(QStringLiteral("DOZAT"));
    for (int r = 0; id >= 0 && from >= 0 && to >= 0 && r < rows->recordCount(); ++r)
        history[rows->value(r, id).toLongLong()].append({dateOf(rows->value(r, from)), dateOf(rows->value(r, to))});
    return history;
}

LeaveRules::Employee employee(const Dataset& staff, int row, const Dataset& files,
                              const QHash<qint64, QList<LeaveRules::Span>>& history, QString* note)
{
    LeaveRules::Employee e;
    const auto cell = [&](const Dataset& d, int r, const QString& column) {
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
    const auto number = [&](const char* column) -> std::optional<int> {
        const QVariant v = cell(staff, row, QLatin1String(column));
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        return !v.isNull() && ok ? std::optional(n) : std::nullopt;
    };
    if (const auto year = number(PersonnelColumns::registerFrom); year && *year > 1900 && *year < 3000)
        e.registerFrom = year;
    if (const auto used = number(PersonnelColumns::previousDays); used && *used >= 0)
        e.previousDays = used;
    if (const auto used = number(PersonnelColumns::previousOnDemand); used && *used >= 0)
        e.previousOnDemand = used;
    const QString hours = cell(staff, row, QLatin1String(PersonnelColumns::dailyHours)).toString().trimmed();
    if (const auto minutes = LeaveRules::parseDailyHours(hours))
        e.dailyMinutes = minutes;
    else if (!hours.isEmpty())
        e.unreadableHours = hours; // days of 8 hours, and the reason told
    // The personnel file is a record of its own: the one of the same name is the employee's.
    const QString name = cell(staff, row, QStringLiteral("NAZWISKOIMIE")).toString();
    const int nameColumn = files.isActive() ? files.columnIndex(QStringLiteral("NAZWISKOIMIE")) : -1;
    QList<int> found;
    // A file tied to the employee by key is the employee's; the name decides only for files tied to no one yet.
    // While the files' rows change (a view asking in the middle of it), they are compared one by one.
    const int tied = files.isActive() ? files.columnIndex(QLatin1String(PersonnelColumns::employee)) : -1;
    const QVariant key = cell(staff, row, QStringLiteral("id"));
    const bool changing = files.isChanging();
    if (tied >= 0 && !key.isNull()) {
        if (changing) {
            for (int r = 0; r < files.recordCount(); ++r)
                if (!files.value(r, tied).isNull() && files.value(r, tied).toLongLong() == key.toLongLong())
                    found << r;
        } else {
            found = filesTied(files, tied).values(key.toLongLong());
            std::sort(found.begin(), found.end());
        }
    }
    if (const QString wanted = sameName(name); found.isEmpty() && nameColumn >= 0 && !wanted.isEmpty()) {
        const auto untied = [&](int r) { return tied < 0 || files.value(r, tied).isNull(); };
        if (changing) {
            for (int r = 0; r < files.recordCount(); ++r)
                if (untied(r) && sameName(files.value(r, nameColumn).toString()) == wanted)
                    found << r;
        } else {
            for (int r : filesNamed(files, nameColumn).values(wanted))
                if (untied(r))
                    found << r;
            std::sort(found.begin(), found.end());
        }
    }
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
    const int programme = text(PersonnelColumns::programme).trimmed().toInt(&ok);
    e.programmeYears = ok && programme > 0 && programme < 20 ? programme : 0;
    e.graduated = LeaveRules::graduationOf(text("NAZWASZKOLY"));
    e.schoolStarted = LeaveRules::schoolStartOf(text("NAZWASZKOLY"));
    e.history = history.value(cell(files, file, QStringLiteral("id")).toLongLong());
    return e;
}

std::vector<Staff> readStaff(Tfdb& fdb)
{
    std::vector<Staff> out;
    const auto staff = wholeTable(fdb, fdb.adprac.connection(), Tables::employees);
    const auto files = wholeTable(fdb, fdb.adakta.connection(), Tables::personnelFiles);
    const auto leave = wholeTable(fdb, fdb.adurlopy.connection(), Tables::vacations);
    const auto sick = wholeTable(fdb, fdb.adl4.connection(), Tables::sickLeave);
    const auto history = readHistory(fdb);
    QHash<qint64, QList<LeaveRules::Entry>> entries;
    const int who = leave->columnIndex(QStringLiteral("idprac")), from = leave->columnIndex(QStringLiteral("od")),
              to = leave->columnIndex(QStringLiteral("do")),
              kind = leave->columnIndex(QLatin1String(PersonnelColumns::kind));
    for (int r = 0; who >= 0 && from >= 0 && to >= 0 && r < leave->recordCount(); ++r)
        entries[leave->value(r, who).toLongLong()].append(
            entryOf(leave->value(r, from), leave->value(r, to), kind >= 0 ? leave->value(r, kind) : QVariant()));
    QHash<qint64, QList<LeaveRules::Span>> ill;
    const int sickWho = sick->columnIndex(QStringLiteral("id")),
              sickFrom = sick->columnIndex(QStringLiteral("DATAROZ")),
              sickTo = sick->columnIndex(QStringLiteral("DATAZAK"));
    for (int r = 0; sickWho >= 0 && sickFrom >= 0 && sickTo >= 0 && r < sick->recordCount(); ++r)
        ill[sick->value(r, sickWho).toLongLong()].append(
            {dateOf(sick->value(r, sickFrom)), dateOf(sick->value(r, sickTo))});
    const int id = staff->columnIndex(QStringLiteral("id")), name = staff->columnIndex(QStringLiteral("NAZWISKOIMIE"));
    for (int r = 0; id >= 0 && r < staff->recordCount(); ++r) {
        if (staff->value(r, id).isNull())
            continue;
        Staff person;
        person.id = staff->value(r, id).toLongLong();
        person.name = name < 0 ? QString() : staff->value(r, name).toString().simplified();
        person.employee = employee(*staff, r, *files, history, nullptr);
        person.entries = entries.value(person.id);
        person.sick = ill.value(person.id);
        out.push_back(std::move(person));
    }
    return out;
}

QHash<qint64, int> carriedLeft(Tfdb& fdb, const QDate& today)
{
    QHash<qint64, int> left;
    for (const Staff& person : readStaff(fdb)) {
        if (!person.employee.joined.isValid())
            continue;
        const LeaveRules::Year y = LeaveRules::year(person.employee, person.entries, person.sick, today.year(), today);
        // Last year's days, due by 30 September (art. 168); older ones were due before and are in the summary.
        int days = 0;
        for (const LeaveRules::Remainder& r : y.remainders)
            if (r.fromYear == today.year() - 1)
                days += std::max(0, r.leftMinutes()) / y.unit;
        if (days > 0)
            left.insert(person.id, days);
    }
    return left;
}

} // namespace LeaveRegister
