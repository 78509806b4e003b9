/*
 * Gathers the dates that vehicles, policies, service intervals, employees and personnel files must
 * meet into one list of deadlines. sources() fetches the rows the user may read, compute() turns
 * them into deadlines for a given day, and read() chains the two for today. The result is
 * unsorted; sorted() and due() put it in order, and remaining() words the time left. Carried leave
 * and file keeping come from callbacks held for the whole program, which have to be set before
 * sources() runs or their deadlines are absent.
 */
#include "deadlines.h"

#include "clock.h"
#include "dataset.h"
#include "dberror.h"
#include "ffdb.h"
#include "fieldformat.h"
#include "policytables.h"
#include "registerroles.h"
#include "rights.h"
#include "schema.h"
#include "serviceplan.h"

#include "workingdays.h"
#include <QCryptographicHash>
#include <QLocale>

#include <QHash>
#include <algorithm>

namespace
{

// Gives an invalid date for a null, so callers test isValid() instead of looking for nulls
// themselves.
QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.isNull() ? QDate() : parseStoredDate(v.toString().trimmed()); // a date kept in a text column
}

// Indexed in step with policyTables() in compute(), so the order here must be the order of the
// tables there.
constexpr Deadline::Kind policyKinds[] = {Deadline::Kind::Oc, Deadline::Kind::Ac, Deadline::Kind::Nw,
                                          Deadline::Kind::Vignette};

} // namespace

// The policy kinds take their title from policyTables() by enum value, so these four must keep the
// values 0 to 3 in the order of the tables.
QString Deadline::what() const
{
    switch (kind) {
    case Kind::Oc:
    case Kind::Ac:
    case Kind::Nw:
    case Kind::Vignette:
        return QString::fromUtf8(policyTables()[static_cast<size_t>(kind)].title);
    case Kind::Inspection:
        return QStringLiteral("Badanie techniczne");
    case Kind::ContractEnd:
        return QStringLiteral("Koniec umowy");
    case Kind::CarriedLeave:
        return QStringLiteral("Urlop zaległy");
    case Kind::Medical:
        return QStringLiteral("Badania lekarskie");
    case Kind::Safety:
        return QStringLiteral("Szkolenie BHP");
    case Kind::Licence:
        return QStringLiteral("Prawo jazdy");
    case Kind::Qualification:
        return QStringLiteral("Karta kwalifikacji");
    case Kind::Service:
        return QStringLiteral("Serwis: %1").arg(service);
    case Kind::Retention:
        return QStringLiteral("Koniec przechowywania akt");
    case Kind::PartE:
        return QStringLiteral("Usunięcie dokumentu z części E akt");
    case Kind::SaturdayHoliday:
        return QStringLiteral("Święto w sobotę");
    }
    return {};
}

// Builds an identifier from the kind, the owner and the owner's number, such as
// oc-pojazd-7@rendo2. The deadline's date isn't part of it, so a renewed policy of the same
// vehicle keeps the identifier.
QString Deadline::uid() const
{
    // Indexed by the enum value of the kind. A new kind needs its name at the matching place, or
    // the later ones shift and the last reads past the end.
    static const char* const names[] = {"oc",
                                        "ac",
                                        "nw",
                                        "winieta",
                                        "badanie",
                                        "umowa",
                                        "urlop-zalegly",
                                        "badania-lekarskie",
                                        "bhp",
                                        "prawo-jazdy",
                                        "kwalifikacja",
                                        "serwis",
                                        "przechowywanie-akt",
                                        "czesc-e",
                                        "swieto-w-sobote"};
    const QString whose = isEmployee()        ? QStringLiteral("pracownik")
                          : isPersonnelFile() ? QStringLiteral("akta")
                          : isHoliday()       ? QStringLiteral("firma")
                                              : QStringLiteral("pojazd");
    if (kind == Kind::PartE) // one per record: the document's key
        return QStringLiteral("czesc-e-%1-akta-%2@rendo2").arg(policy).arg(id);
    // The name is stripped of extra spaces and lowered before hashing, so "Olej  silnikowy" and
    // "olej silnikowy" share an identifier, while a renamed interval gets another. The first 12
    // hex digits keep it short.
    if (kind == Kind::Service) // one per interval: its name, whatever characters it holds, as a short digest
        return QStringLiteral("serwis-%1-pojazd-%2@rendo2")
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(service.simplified().toLower().toUtf8(), QCryptographicHash::Sha1)
                    .toHex()
                    .left(12)))
            .arg(id);
    return QStringLiteral("%1-%2-%3@rendo2").arg(QLatin1String(names[static_cast<int>(kind)]), whose).arg(id);
}

namespace Deadlines
{

namespace
{
// A static inside a function is built on the first call, so the setter works whatever order other
// static objects are built in.
CarriedLeave& carriedLeave()
{
    static CarriedLeave count;
    return count;
}
} // namespace

// Takes effect with the next sources() call, which puts the callback into the rows handed to
// compute().
void setCarriedLeave(CarriedLeave count)
{
    carriedLeave() = std::move(count);
}

namespace
{
// While this is empty, sources() skips file keeping and the list simply has no such deadlines.
FileKeeping& fileKeeping()
{
    static FileKeeping keeping;
    return keeping;
}
} // namespace

void setFileKeeping(FileKeeping keeping)
{
    fileKeeping() = std::move(keeping);
}

// Never returns an empty text. "Fiat", "Ducato" and plate "WX 1" give "Fiat Ducato (WX 1)"; a
// plate alone stands by itself, make and type alone go without brackets, and with none of them
// vehicle 7 becomes "pojazd nr 7".
QString vehicleName(const QString& make, const QString& type, const QString& plate, qint64 id)
{
    QStringList words;
    for (const QString& word : {make.trimmed(), type.trimmed()})
        if (!word.isEmpty())
            words << word;
    const QString model = words.join(QLatin1Char(' '));
    if (!plate.trimmed().isEmpty())
        return model.isEmpty() ? plate.trimmed() : QStringLiteral("%1 (%2)").arg(model, plate.trimmed());
    return model.isEmpty() ? QStringLiteral("pojazd nr %1").arg(id) : model;
}

// Each service interval's next due point, whichever comes first of its kilometres (the day expected from the
// recent distance a day) and its date. The cost entries are read only where an interval is kept.
static void addServices(const Sources& sources, const QHash<qint64, QString>& vehicles,
                        const QHash<qint64, std::vector<VehicleCosts::Reading>>& cards, const QDate& today,
                        Found& found)
{
    const std::vector<ServicePlan::Interval> intervals = ServicePlan::intervals(sources.services);
    if (intervals.empty())
        return;
    // Grouped by vehicle once, so the costs aren't scanned again for each interval.
    QHash<qint64, std::vector<VehicleCosts::Entry>> entries;
    for (VehicleCosts::Entry& e : VehicleCosts::entries(sources.costs))
        entries[e.vehicle].push_back(std::move(e));
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    for (const ServicePlan::Interval& interval : intervals) {
        if (!vehicles.contains(interval.vehicle))
            continue; // a deleted vehicle's
        const std::vector<VehicleCosts::Entry> mine = entries.value(interval.vehicle);
        // The last time the service was done is looked up in this vehicle's costs by the
        // interval's name, so the two are tied together by that name.
        const ServicePlan::Due due = ServicePlan::next(interval, ServicePlan::doneOf(mine, interval.name));
        if (!due.known())
            continue;
        // The distance a day is worked out from three places: the cost entries, the vehicle card
        // and the interval's own starting point.
        std::vector<VehicleCosts::Reading> readings = VehicleCosts::readingsOf(mine);
        const auto card = cards.constFind(interval.vehicle);
        if (card != cards.cend())
            readings.insert(readings.end(), card->begin(), card->end());
        // The starting point counts as a reading only when both its kilometres and its day are
        // given; a negative startKm means there are none.
        if (interval.startKm >= 0 && interval.startDate.isValid())
            readings.push_back({interval.startDate, interval.startKm});
        // An odometer only climbs, so the highest reading is taken as the current one, whatever
        // its date. It stays -1 when there are no readings.
        qint64 current = -1;
        for (const VehicleCosts::Reading& r : readings)
            current = std::max(current, r.km);
        const std::optional<double> perDay = ServicePlan::kmPerDay(readings, today);
        const ServicePlan::Estimate e = ServicePlan::estimate(due, current, perDay, today);
        if (!e.date.isValid())
            continue; // by kilometres alone, with no distance a day to tell when
        Deadline d{Deadline::Kind::Service, interval.vehicle, vehicles.value(interval.vehicle), e.date};
        d.service = interval.name;
        d.kmLeft = e.kmLeft;
        QStringList note{ServicePlan::describe(interval)};
        // Both limits are named when both are known, for example "do 500 km lub 01.05.2026", since
        // whichever comes first counts.
        QStringList until;
        if (due.km >= 0)
            until << QStringLiteral("%1 km").arg(polish.toString(due.km));
        if (due.date.isValid())
            until << due.date.toString(QStringLiteral("dd.MM.yyyy"));
        note << QStringLiteral("do %1").arg(until.join(QStringLiteral(" lub ")));
        // A negative kmLeft is an overrun only if the due kilometres and a current reading are
        // both known; otherwise nothing is said. With -250 the note reads "przekroczono o 250 km".
        if (e.kmLeft >= 0)
            note << QStringLiteral("pozostało ok. %1 km").arg(polish.toString(e.kmLeft));
        else if (due.km >= 0 && current >= 0)
            note << QStringLiteral("przekroczono o %1 km").arg(polish.toString(-e.kmLeft));
        if (perDay && due.km >= 0)
            note << QStringLiteral("średnio %1 km dziennie").arg(polish.toString(*perDay, 'f', 0));
        d.note = note.join(QStringLiteral("; "));
        found.all.push_back(std::move(d));
    }
}

// Does the reading from the datasets, so that compute() can work on plain rows. The fleet and
// staff flags need both a connection and the right to read; when one is false, compute() passes
// over that whole part.
Sources sources(Tfdb& fdb)
{
    Sources s;
    s.carriedLeave = carriedLeave();
    // Where the registers are kept: the files, or the server that holds them instead. The registers of other desks
    // give none, and the list says whose deadlines it leaves out.
    const Rights& rights = fdb.rights();
    // A register the user may not read gives empty rows instead of an error, and compute() then
    // finds no deadlines in it.
    const auto rows = [&rights](Dataset& d) {
        return rights.mayRead(d.tableName()) ? d.heldOrStoredRows() : TableRows();
    };
    s.fleet = fdb.adauta.connection().isConnected() && rights.mayRead(QStringLiteral("auta"));
    s.staff = fdb.adprac.connection().isConnected() && rights.mayRead(QLatin1String(Tables::employees));
    if (s.fleet) {
        s.cars = fdb.adauta.heldOrStoredRows();
        Dataset* policies[] = {&fdb.adoc, &fdb.adac, &fdb.adnw, &fdb.adwin};
        // The assertion keeps this list as long as the array it fills. The one in the loop checks
        // in debug builds that the datasets stand in the order of policyTables().
        static_assert(std::size(policies) == std::tuple_size_v<decltype(s.policies)>);
        for (size_t k = 0; k < s.policies.size(); ++k) {
            Q_ASSERT(policies[k]->tableName() == QLatin1String(policyTables()[k].table));
            s.policies[k] = rows(*policies[k]);
        }
        // One handler covers both reads: if the costs fail after the services were read, the
        // services are dropped as well, so no interval is judged without its history.
        try {
            s.services = rows(fdb.adserwisy);
            if (s.services.recordCount() > 0) // the costs count only where an interval is kept
                s.costs = rows(fdb.adkoszty);
        } catch (const DbError&) {
            s.services = {}; // a store that has not the tables yet has no intervals either
        }
    }
    if (s.staff) {
        s.employees = fdb.adprac.heldOrStoredRows();
        s.files = rows(fdb.adakta);
        // These three registers serve only the carried leave callback, so they aren't read without
        // it.
        if (s.carriedLeave) {
            s.leave = rows(fdb.adurlopy);
            s.sick = rows(fdb.adl4);
            s.employment = rows(fdb.adzatr);
        }
    }
    // Has its own checks, apart from the staff flag, because it depends on the personnel files and
    // not on the employee register. The callback needs the database object, so it runs here and
    // hands over finished deadlines.
    if (fileKeeping() && fdb.adakta.connection().isConnected() && rights.mayRead(QLatin1String(Tables::personnelFiles)))
        s.keeping = fileKeeping()(fdb);
    QStringList unread;
    if (!rights.mayRead(QStringLiteral("auta")))
        unread << QStringLiteral("pojazdów (rola %1)").arg(QLatin1String(RegisterRoles::flota));
    // Either right missing is enough to name both registers, as they share one role in the
    // message.
    if (!rights.mayRead(QLatin1String(Tables::employees)) || !rights.mayRead(QLatin1String(Tables::personnelFiles)))
        unread << QStringLiteral("pracowników i akt osobowych (rola %1)").arg(QLatin1String(RegisterRoles::kadry));
    QStringList said;
    if (!unread.isEmpty())
        said << QStringLiteral("Bez terminów %1: użytkownik „%2” nie ma prawa ich odczytu.")
                    .arg(unread.join(QStringLiteral(" ani ")), rights.login());
    // Sick leave gets its own sentence, because the carried leave is still counted, only without
    // it.
    if (rights.mayRead(QLatin1String(Tables::employees)) && !rights.mayRead(QLatin1String(Tables::sickLeave)))
        said << QStringLiteral("Urlop zaległy policzono bez zwolnień lekarskich (L4): użytkownik „%1” nie ma prawa "
                               "ich odczytu (rola %2).")
                    .arg(rights.login(), QLatin1String(RegisterRoles::zdrowie));
    s.unread = said.join(QLatin1Char(' '));
    return s;
}

Found read(Tfdb& fdb)
{
    return compute(sources(fdb), Clock::today());
}

// Goes through the vehicles, then the staff, then adds the finished file keeping deadlines. A
// column that isn't there has a negative index and its deadlines are left out, so older or partial
// tables still give the rest.
Found compute(const Sources& s, const QDate& today)
{
    Found found;
    if (s.fleet) {
        const TableRows& cars = s.cars;
        const int id = cars.columnIndex(QStringLiteral("id")), make = cars.columnIndex(QStringLiteral("MARKA")),
                  type = cars.columnIndex(QStringLiteral("TYP")), plate = cars.columnIndex(QStringLiteral("NRREJ")),
                  inspection = cars.columnIndex(QLatin1String(FleetColumns::inspection)),
                  mileage = cars.columnIndex(QLatin1String(FleetColumns::mileage)),
                  read = cars.columnIndex(QLatin1String(FleetColumns::reading));
        // Besides the names, this tells which vehicles still exist: policies and service intervals
        // whose vehicle isn't in it are dropped. It must therefore be complete before either of
        // them is handled.
        QHash<qint64, QString> vehicles;
        QHash<qint64, std::vector<VehicleCosts::Reading>> cards;
        vehicles.reserve(cars.recordCount());
        for (int r = 0; r < cars.recordCount() && id >= 0; ++r) {
            const QVariant key = cars.value(r, id);
            if (key.isNull())
                continue; // nothing can be tied to a vehicle without a number
            const auto text = [&](int column) { return column < 0 ? QString() : cars.value(r, column).toString(); };
            const QString name = vehicleName(text(make), text(type), text(plate), key.toLongLong());
            vehicles.insert(key.toLongLong(), name);
            if (inspection >= 0)
                if (const QDate until = dateOf(cars.value(r, inspection)); until.isValid())
                    found.all.push_back({Deadline::Kind::Inspection, key.toLongLong(), name, until});
            // A reading is of use only with its day, so both columns must exist and both values
            // must be valid. It goes to addServices() to help estimate the distance a day.
            if (mileage >= 0 && read >= 0) {
                const std::optional<qint64> km = parseKilometres(cars.value(r, mileage).toString());
                const QDate day = dateOf(cars.value(r, read));
                if (km && *km >= 0 && day.isValid())
                    cards[key.toLongLong()].push_back({day, *km});
            }
        }
        for (size_t k = 0; k < policyTables().size(); ++k) {
            const PolicyTable& t = policyTables()[k];
            const TableRows& policies = s.policies[k];
            const int vehicle = policies.columnIndex(QLatin1String(FleetColumns::vehicle)),
                      until = policies.columnIndex(QLatin1String(t.until));
            if (until < 0)
                continue;
            // Holds one row per vehicle within the current policy table. With dates 01.03.2025 and
            // 01.03.2026 only the second becomes a deadline, even if the first comes later in the
            // table.
            QHash<qint64, std::pair<QDate, qint64>> latest; // vehicle → the date and the key of its row
            for (int r = 0; r < policies.recordCount(); ++r) {
                const QVariant owner = vehicle < 0 ? QVariant() : policies.value(r, vehicle);
                // Policies without a vehicle are counted over the four tables, not listed. If a
                // table has no vehicle column, its rows all count here.
                if (owner.isNull()) {
                    ++found.untiedPolicies;
                    continue;
                }
                const QDate date = dateOf(policies.value(r, until));
                if (!vehicles.contains(owner.toLongLong()) || !date.isValid())
                    continue; // a deleted vehicle's policy, or one without a date
                auto& known = latest[owner.toLongLong()];
                // The first valid date replaces the empty entry; on equal dates the row met first
                // stays.
                if (!known.first.isValid() || date > known.first)
                    known = {date, policies.rowKey(r)}; // a renewed policy replaces the one before it
            }
            for (auto it = latest.cbegin(); it != latest.cend(); ++it)
                found.all.push_back(
                    {policyKinds[k], it.key(), vehicles.value(it.key()), it.value().first, it.value().second});
        }
        addServices(s, vehicles, cards, today, found);
    }
    if (s.staff) {
        const TableRows& staff = s.employees;
        // Worked out once for the whole staff and keyed by employee number. An employee missing
        // from it reads as 0 days below.
        const QHash<qint64, int> carried = s.carriedLeave ? s.carriedLeave(s, today) : QHash<qint64, int>();
        const int id = staff.columnIndex(QStringLiteral("id")),
                  name = staff.columnIndex(QStringLiteral("NAZWISKOIMIE")),
                  end = staff.columnIndex(QStringLiteral("DATAKONCAUMOWY"));
        for (int r = 0; r < staff.recordCount() && id >= 0; ++r) {
            if (staff.value(r, id).isNull())
                continue;
            const qint64 key = staff.value(r, id).toLongLong();
            const QDate date = end < 0 ? QDate() : dateOf(staff.value(r, end));
            const int left = carried.value(key);
            // Neither a contract end nor leave carried over, so the name needn't be put together.
            if (!date.isValid() && left <= 0)
                continue;
            QString who = name < 0 ? QString() : staff.value(r, name).toString().trimmed();
            if (who.isEmpty())
                who = QStringLiteral("pracownik nr %1").arg(key);
            if (date.isValid())
                found.all.push_back({Deadline::Kind::ContractEnd, key, who, date});
            // The days are last year's and fall due on 30 September of the current year. In 2026,
            // 3 days left give "… – 3 dni z 2025 r." with the date 30.09.2026.
            if (left > 0)
                found.all.push_back(
                    {Deadline::Kind::CarriedLeave, key,
                     QStringLiteral("%1 – %2 z %3 r.")
                         .arg(who, left == 1 ? QStringLiteral("1 dzień") : QStringLiteral("%1 dni").arg(left))
                         .arg(today.year() - 1),
                     QDate(today.year(), 9, 30)});
        }
        // A holiday on a Saturday lowers the working time by 8 hours: the staff is owed another day off, which
        // the employer sets; a reminder from 60 days ahead, while there is staff.
        if (staff.recordCount() > 0)
            for (const Deadline& d : saturdayHolidays(today))
                found.all.push_back(d);
        const TableRows& files = s.files;
        const int fileId = files.columnIndex(QStringLiteral("id")),
                  fileName = files.columnIndex(QStringLiteral("NAZWISKOIMIE"));
        // The columns are looked up once, before the rows, and those missing from the table are
        // left out; if none is found, the rows aren't walked at all.
        std::vector<std::pair<Deadline::Kind, int>> dated;
        for (const auto& [kind, column] : {std::pair{Deadline::Kind::Medical, PersonnelColumns::medical},
                                           {Deadline::Kind::Safety, PersonnelColumns::safety},
                                           {Deadline::Kind::Licence, PersonnelColumns::licence},
                                           {Deadline::Kind::Qualification, PersonnelColumns::qualification}})
            if (const int c = files.columnIndex(QLatin1String(column)); c >= 0)
                dated.emplace_back(kind, c);
        for (int r = 0; r < files.recordCount() && fileId >= 0 && !dated.empty(); ++r) {
            if (files.value(r, fileId).isNull())
                continue;
            const qint64 key = files.value(r, fileId).toLongLong();
            // Filled at the first valid date and reused for the other dates of the same file, so
            // files without dates cost no lookup of the name.
            QString who;
            for (const auto& [kind, column] : dated) {
                const QDate date = dateOf(files.value(r, column));
                if (!date.isValid())
                    continue;
                if (who.isEmpty()) {
                    who = fileName < 0 ? QString() : files.value(r, fileName).toString().trimmed();
                    if (who.isEmpty())
                        who = QStringLiteral("akta nr %1").arg(key);
                }
                // The key is the number of the personnel file, not of the employee, and it is the
                // number uid() puts in the identifier.
                found.all.push_back({kind, key, who, date});
            }
        }
    }
    // Stands outside the fleet and staff blocks, so these deadlines appear even when both
    // registers are unreadable.
    found.all.insert(found.all.end(), s.keeping.begin(), s.keeping.end());
    found.unread = s.unread;
    return found;
}

// Both ends of the span count. It may cross into a new year: 60 days from 10 December end in
// February, which is why the holidays are fetched year by year.
std::vector<Deadline> saturdayHolidays(const QDate& today, int days)
{
    std::vector<Deadline> found;
    const QDate until = today.addDays(days);
    for (int year = today.year(); year <= until.year(); ++year)
        for (const WorkingDays::Holiday& h : WorkingDays::publicHolidays(year))
            if (h.date.dayOfWeek() == 6 && h.date >= today && h.date <= until)
                found.push_back({Deadline::Kind::SaturdayHoliday,
                                 h.date.year() * 10000LL + h.date.month() * 100 + h.date.day(),
                                 QStringLiteral("%1 (%2): wyznacz pracownikom inny dzień wolny w okresie "
                                                "rozliczeniowym (art. 130 § 2)")
                                     .arg(h.name, h.date.toString(QStringLiteral("dd.MM.yyyy"))),
                                 h.date});
    return found;
}

// Earliest date first, then the order of the kinds in the enum, then the subject in the order of
// the user's language. Being stable, it leaves full ties in the order they came.
std::vector<Deadline> sorted(std::vector<Deadline> all)
{
    std::stable_sort(all.begin(), all.end(), [](const Deadline& a, const Deadline& b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return QString::localeAwareCompare(a.subject, b.subject) < 0;
    });
    return all;
}

// There is no lower limit, so overdue deadlines are chosen too: with 30 days, those at 30 and at
// -5 are in and one at 31 is out.
std::vector<Deadline> due(const std::vector<Deadline>& all, const QDate& today, int days)
{
    std::vector<Deadline> chosen;
    std::copy_if(all.begin(), all.end(), std::back_inserter(chosen),
                 [&](const Deadline& d) { return d.daysLeft(today) <= days; });
    return sorted(std::move(chosen));
}

// Overdue deadlines count as urgent as well, because their days left are below zero. An empty list
// gives false.
bool anyUrgent(const std::vector<Deadline>& deadlines, const QDate& today)
{
    return std::any_of(deadlines.begin(), deadlines.end(),
                       [&](const Deadline& d) { return d.daysLeft(today) <= urgentDays; });
}

// One day has its own wording because Polish changes the noun: 1 gives "za 1 dzień", 5 gives "za 5
// dni" and -3 gives "od 3 dni po terminie".
QString remaining(int daysLeft)
{
    if (daysLeft == 0)
        return QStringLiteral("dziś");
    if (daysLeft == 1)
        return QStringLiteral("za 1 dzień");
    if (daysLeft > 0)
        return QStringLiteral("za %1 dni").arg(daysLeft);
    if (daysLeft == -1)
        return QStringLiteral("od 1 dnia po terminie");
    return QStringLiteral("od %1 dni po terminie").arg(-daysLeft);
}

QString remaining(const Deadline& deadline, const QDate& today)
{
    const QString days = remaining(deadline.daysLeft(today));
    if (deadline.kind != Deadline::Kind::Service || deadline.kmLeft == -1)
        return days;
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    // Days and kilometres are worded side by side because either may run out first: 12 days and
    // 800 km left give "za 12 dni, ok. 800 km", and a kmLeft of -250 ends in "250 km po terminie".
    return deadline.kmLeft >= 0 ? QStringLiteral("%1, ok. %2 km").arg(days, polish.toString(deadline.kmLeft))
                                : QStringLiteral("%1, %2 km po terminie").arg(days, polish.toString(-deadline.kmLeft));
}

} // namespace Deadlines
