#include "deadlines.h"

#include "clock.h"
#include "dataset.h"
#include "dberror.h"
#include "ffdb.h"
#include "fieldformat.h"
#include "policytables.h"
#include "schema.h"
#include "serviceplan.h"

#include <QCryptographicHash>
#include <QLocale>
#include "workingdays.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace
{

QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.isNull() ? QDate() : parseStoredDate(v.toString().trimmed()); // a date kept in a text column
}

// A table as the file or the server holds it now, read aside from the data module's datasets, whose rows a window may
// have narrowed. One the login may not read stays closed: it has no rows, so it gives no deadlines.
struct Table {
    Table(Tfdb& fdb, Connection& c, const QString& name)
        : rows(c, QStringLiteral("deadlines"), QStringLiteral("select * from \"%1\"").arg(name), false)
    {
        if (fdb.rights().mayRead(name))
            rows.open();
    }
    int column(const char* name) const { return rows.columnIndex(QLatin1String(name)); }
    Dataset rows;
};

constexpr Deadline::Kind policyKinds[] = {Deadline::Kind::Oc, Deadline::Kind::Ac, Deadline::Kind::Nw,
                                          Deadline::Kind::Vignette};

} // namespace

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

QString Deadline::uid() const
{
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
CarriedLeave& carriedLeave()
{
    static CarriedLeave count;
    return count;
}
} // namespace

void setCarriedLeave(CarriedLeave count)
{
    carriedLeave() = std::move(count);
}

namespace
{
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

QString vehicleName(const QString& make, const QString& type, const QString& plate, qint64 id)
{
    const QString model = QStringList{make.trimmed(), type.trimmed()}
                              .filter(QRegularExpression(QStringLiteral("\\S")))
                              .join(QLatin1Char(' '));
    if (!plate.trimmed().isEmpty())
        return model.isEmpty() ? plate.trimmed() : QStringLiteral("%1 (%2)").arg(model, plate.trimmed());
    return model.isEmpty() ? QStringLiteral("pojazd nr %1").arg(id) : model;
}

// Each service interval's next due point, whichever comes first of its kilometres (the day expected from the
// recent distance a day) and its date. The cost entries are read only where an interval is kept.
static void addServices(Tfdb& fdb, Connection& fleet, const QHash<qint64, QString>& vehicles,
                        const QHash<qint64, std::vector<VehicleCosts::Reading>>& cards, Found& found)
{
    std::vector<ServicePlan::Interval> intervals;
    QHash<qint64, std::vector<VehicleCosts::Entry>> entries;
    try {
        Table services(fdb, fleet, QLatin1String(FleetTables::services));
        intervals = ServicePlan::intervals(services.rows);
        if (intervals.empty())
            return;
        Table costs(fdb, fleet, QLatin1String(FleetTables::costs));
        for (VehicleCosts::Entry& e : VehicleCosts::entries(costs.rows))
            entries[e.vehicle].push_back(std::move(e));
    } catch (const DbError&) {
        return; // a store that has not the tables yet has no intervals either
    }
    const QDate today = Clock::today();
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    for (const ServicePlan::Interval& interval : intervals) {
        if (!vehicles.contains(interval.vehicle))
            continue; // a deleted vehicle's
        const std::vector<VehicleCosts::Entry> mine = entries.value(interval.vehicle);
        const ServicePlan::Due due = ServicePlan::next(interval, ServicePlan::doneOf(mine, interval.name));
        if (!due.known())
            continue;
        std::vector<VehicleCosts::Reading> readings = VehicleCosts::readingsOf(mine);
        const auto card = cards.constFind(interval.vehicle);
        if (card != cards.cend())
            readings.insert(readings.end(), card->begin(), card->end());
        if (interval.startKm >= 0 && interval.startDate.isValid())
            readings.push_back({interval.startDate, interval.startKm});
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
        QStringList until;
        if (due.km >= 0)
            until << QStringLiteral("%1 km").arg(polish.toString(due.km));
        if (due.date.isValid())
            until << due.date.toString(QStringLiteral("dd.MM.yyyy"));
        note << QStringLiteral("do %1").arg(until.join(QStringLiteral(" lub ")));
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

Found read(Tfdb& fdb)
{
    Found found;
    // Where the registers are kept: the files, or the server that holds them instead.
    Connection& fleet = fdb.adauta.connection();
    Connection& staffRegister = fdb.adprac.connection();
    if (fleet.isConnected()) {
        Table cars(fdb, fleet, QStringLiteral("auta"));
        const int id = cars.column("id"), make = cars.column("MARKA"), type = cars.column("TYP"),
                  plate = cars.column("NRREJ"), inspection = cars.column(FleetColumns::inspection);
        QHash<qint64, QString> vehicles;
        for (int r = 0; r < cars.rows.recordCount() && id >= 0; ++r) {
            const QVariant key = cars.rows.value(r, id);
            if (key.isNull())
                continue; // nothing can be tied to a vehicle without a number
            const auto text = [&](int column) {
                return column < 0 ? QString() : cars.rows.value(r, column).toString();
            };
            const QString name = vehicleName(text(make), text(type), text(plate), key.toLongLong());
            vehicles.insert(key.toLongLong(), name);
            if (inspection >= 0)
                if (const QDate until = dateOf(cars.rows.value(r, inspection)); until.isValid())
                    found.all.push_back({Deadline::Kind::Inspection, key.toLongLong(), name, until});
        }
        for (size_t k = 0; k < policyTables().size(); ++k) {
            const PolicyTable& t = policyTables()[k];
            Table policies(fdb, fleet, QLatin1String(t.table));
            const int vehicle = policies.column(FleetColumns::vehicle), until = policies.column(t.until);
            if (until < 0)
                continue;
            QHash<qint64, std::pair<QDate, qint64>> latest; // vehicle → the date and the key of its row
            for (int r = 0; r < policies.rows.recordCount(); ++r) {
                const QVariant owner = vehicle < 0 ? QVariant() : policies.rows.value(r, vehicle);
                if (owner.isNull()) {
                    ++found.untiedPolicies;
                    continue;
                }
                const QDate date = dateOf(policies.rows.value(r, until));
                if (!vehicles.contains(owner.toLongLong()) || !date.isValid())
                    continue; // a deleted vehicle's policy, or one without a date
                auto& known = latest[owner.toLongLong()];
                if (!known.first.isValid() || date > known.first)
                    known = {date, policies.rows.rowKey(r)}; // a renewed policy replaces the one before it
            }
            for (auto it = latest.cbegin(); it != latest.cend(); ++it)
                found.all.push_back(
                    {policyKinds[k], it.key(), vehicles.value(it.key()), it.value().first, it.value().second});
        }
        const int mileage = cars.column(FleetColumns::mileage), read = cars.column(FleetColumns::reading);
        QHash<qint64, std::vector<VehicleCosts::Reading>> cards;
        for (int r = 0; r < cars.rows.recordCount() && id >= 0 && mileage >= 0 && read >= 0; ++r) {
            const std::optional<qint64> km = parseKilometres(cars.rows.value(r, mileage).toString());
            const QDate day = dateOf(cars.rows.value(r, read));
            if (km && *km >= 0 && day.isValid() && !cars.rows.value(r, id).isNull())
                cards[cars.rows.value(r, id).toLongLong()].push_back({day, *km});
        }
        addServices(fdb, fleet, vehicles, cards, found);
    }
    if (staffRegister.isConnected()) {
        Table staff(fdb, staffRegister, QLatin1String(Tables::employees));
        const int id = staff.column("id"), name = staff.column("NAZWISKOIMIE"), end = staff.column("DATAKONCAUMOWY");
        for (int r = 0; r < staff.rows.recordCount() && id >= 0 && end >= 0; ++r) {
            const QDate date = dateOf(staff.rows.value(r, end));
            if (!date.isValid() || staff.rows.value(r, id).isNull())
                continue;
            const QString who = name < 0 ? QString() : staff.rows.value(r, name).toString().trimmed();
            const qint64 key = staff.rows.value(r, id).toLongLong();
            found.all.push_back({Deadline::Kind::ContractEnd, key,
                                 who.isEmpty() ? QStringLiteral("pracownik nr %1").arg(key) : who, date});
        }
        const QDate today = Clock::today();
        const QHash<qint64, int> carried = carriedLeave() ? carriedLeave()(fdb) : QHash<qint64, int>();
        for (int r = 0; r < staff.rows.recordCount() && id >= 0 && !carried.isEmpty(); ++r) {
            if (staff.rows.value(r, id).isNull())
                continue;
            const qint64 key = staff.rows.value(r, id).toLongLong();
            const int left = carried.value(key);
            if (left <= 0)
                continue;
            const QString who = name < 0 ? QString() : staff.rows.value(r, name).toString().trimmed();
            found.all.push_back({Deadline::Kind::CarriedLeave, key,
                                 QStringLiteral("%1 – %2 z %3 r.")
                                     .arg(who.isEmpty() ? QStringLiteral("pracownik nr %1").arg(key) : who,
                                          left == 1 ? QStringLiteral("1 dzień") : QStringLiteral("%1 dni").arg(left))
                                     .arg(today.year() - 1),
                                 QDate(today.year(), 9, 30)});
        }
        // A holiday on a Saturday lowers the working time by 8 hours: the staff is owed another day off, which
        // the employer sets; a reminder from 60 days ahead, while there is staff.
        if (staff.rows.recordCount() > 0)
            for (const Deadline& d : saturdayHolidays(today))
                found.all.push_back(d);
        Table files(fdb, staffRegister, QLatin1String(Tables::personnelFiles));
        const int fileId = files.column("id"), fileName = files.column("NAZWISKOIMIE");
        const std::pair<Deadline::Kind, const char*> dated[] = {
            {Deadline::Kind::Medical, PersonnelColumns::medical},
            {Deadline::Kind::Safety, PersonnelColumns::safety},
            {Deadline::Kind::Licence, PersonnelColumns::licence},
            {Deadline::Kind::Qualification, PersonnelColumns::qualification}};
        for (const auto& [kind, columnName] : dated) {
            const int column = files.column(columnName);
            for (int r = 0; r < files.rows.recordCount() && fileId >= 0 && column >= 0; ++r) {
                const QDate date = dateOf(files.rows.value(r, column));
                if (!date.isValid() || files.rows.value(r, fileId).isNull())
                    continue;
                const qint64 key = files.rows.value(r, fileId).toLongLong();
                const QString who = fileName < 0 ? QString() : files.rows.value(r, fileName).toString().trimmed();
                found.all.push_back({kind, key, who.isEmpty() ? QStringLiteral("akta nr %1").arg(key) : who, date});
            }
        }
    }
    if (fileKeeping() && fdb.adakta.connection().isConnected() &&
        fdb.rights().mayRead(QLatin1String(Tables::personnelFiles))) {
        std::vector<Deadline> keeping = fileKeeping()(fdb);
        found.all.insert(found.all.end(), keeping.begin(), keeping.end());
    }
    // The registers of other desks give none: the list says whose deadlines it leaves out.
    const Rights& rights = fdb.rights();
    QStringList unread;
    if (!rights.mayRead(QStringLiteral("auta")))
        unread << QStringLiteral("pojazdów (rola %1)").arg(QLatin1String(RegisterRoles::flota));
    if (!rights.mayRead(QLatin1String(Tables::employees)) || !rights.mayRead(QLatin1String(Tables::personnelFiles)))
        unread << QStringLiteral("pracowników i akt osobowych (rola %1)").arg(QLatin1String(RegisterRoles::kadry));
    QStringList said;
    if (!unread.isEmpty())
        said << QStringLiteral("Bez terminów %1: użytkownik „%2” nie ma prawa ich odczytu.")
                    .arg(unread.join(QStringLiteral(" ani ")), rights.login());
    if (rights.mayRead(QLatin1String(Tables::employees)) && !rights.mayRead(QLatin1String(Tables::sickLeave)))
        said << QStringLiteral("Urlop zaległy policzono bez zwolnień lekarskich (L4): użytkownik „%1” nie ma prawa "
                               "ich odczytu (rola %2).")
                    .arg(rights.login(), QLatin1String(RegisterRoles::zdrowie));
    found.unread = said.join(QLatin1Char(' '));
    return found;
}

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

std::vector<Deadline> due(const std::vector<Deadline>& all, const QDate& today, int days)
{
    std::vector<Deadline> chosen;
    std::copy_if(all.begin(), all.end(), std::back_inserter(chosen),
                 [&](const Deadline& d) { return d.daysLeft(today) <= days; });
    return sorted(std::move(chosen));
}

bool anyUrgent(const std::vector<Deadline>& deadlines, const QDate& today)
{
    return std::any_of(deadlines.begin(), deadlines.end(),
                       [&](const Deadline& d) { return d.daysLeft(today) <= urgentDays; });
}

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
    return deadline.kmLeft >= 0 ? QStringLiteral("%1, ok. %2 km").arg(days, polish.toString(deadline.kmLeft))
                                : QStringLiteral("%1, %2 km po terminie").arg(days, polish.toString(-deadline.kmLeft));
}

} // namespace Deadlines
