/*
 * Holds the rules of a vehicle's mileage log: numbered entries, corrections, and monthly periods
 * closed against the odometer. headerOf(), entriesOf() and periodsOf() turn dataset rows into
 * plain values, and the other functions work on those without changing them or storing anything.
 * The checks return the first problem as a text for the user, empty when there is none;
 * closedProblems() lists one for each period that does not add up. A period's distance comes from
 * effective(), where corrections have replaced their entries, and its starting odometer is the end
 * of the latest period closed before it.
 */
#include "mileagelog.h"

#include "dataset.h"
#include "fieldformat.h"

#include <QLocale>
#include <QMap>
#include <algorithm>

namespace MileageLog
{

namespace
{

// A null or an unreadable text is meant to end as an invalid date, which the checks below test
// with isValid().
QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.isNull() ? QDate() : parseStoredDate(v.toString().trimmed());
}

// Expects the form of monthOf(): "2030-03" is shown as "03.2030".
QString shownMonth(const QString& month)
{
    return month.mid(5, 2) + QLatin1Char('.') + month.left(4);
}

QString nextMonth(const QString& month)
{
    // Going through a real date carries the year over: "2030-12" gives "2031-01".
    return monthOf(QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate).addMonths(1));
}

} // namespace

QString km(qint64 km)
{
    return QLocale(QLocale::Polish, QLocale::Poland).toString(km) + QStringLiteral(" km");
}

// Year first and two digits for the month make the texts sort in time order; the comparisons of
// months below rely on this.
QString monthOf(const QDate& day)
{
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM")) : QString();
}

QDate lastDay(const QString& month)
{
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
    // For a text that is no month the result is an invalid date.
    return first.isValid() ? first.addDays(first.daysInMonth() - 1) : QDate();
}

// The entries as they count now, in order of number, each correction standing in for the entry it
// corrects. With entry 1 of 100 km, entry 2 of 50 km and entry 3 correcting 2 to 70 km, the result
// is 1 with 100 and 2 with 70.
std::vector<Entry> effective(const std::vector<Entry>& entries)
{
    std::vector<Entry> sorted = entries;
    // In order of number an entry comes before its later corrections, and of two corrections to
    // the same entry the one with the higher number wins.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    QMap<int, Entry> byNumber;
    for (const Entry& e : sorted) {
        // A correction is not filed under its own number, so one that names another correction, or
        // an entry that is not there, finds no place and does not count.
        if (e.corrects > 0 && byNumber.contains(e.corrects)) {
            Entry replaced = e;
            replaced.number = e.corrects; // in the place of the one it corrects
            byNumber[e.corrects] = replaced;
        } else if (e.corrects <= 0) {
            byNumber.insert(e.number, e);
        }
    }
    return {byNumber.begin(), byNumber.end()};
}

// One above the highest number in use, corrections included, and not the count of entries; an
// empty log starts at 1.
int nextNumber(const std::vector<Entry>& entries)
{
    int highest = 0;
    for (const Entry& e : entries)
        highest = std::max(highest, e.number);
    return highest + 1;
}

bool isClosed(const std::vector<Period>& periods, const QString& month)
{
    return std::any_of(periods.begin(), periods.end(), [&](const Period& p) { return p.month == month; });
}

QString entryProblem(const Header& header, const std::vector<Entry>& entries, const std::vector<Period>& periods,
                     const Entry& e)
{
    // The order of the checks matters: the dates compared further down have been found valid by
    // then, and the first problem met is the one reported.
    if (!header.start.isValid() || header.startKm < 0)
        return QStringLiteral("Najpierw wpisz dzień rozpoczęcia ewidencji i stan licznika na ten dzień.");
    if (!e.date.isValid())
        return e.lent ? QStringLiteral("Wpisz datę udostępnienia pojazdu.") : QStringLiteral("Wpisz datę wyjazdu.");
    if (e.date < header.start)
        return QStringLiteral("Data %1 jest wcześniejsza niż dzień rozpoczęcia ewidencji (%2).")
            .arg(e.date.toString(QStringLiteral("dd.MM.yyyy")), header.start.toString(QStringLiteral("dd.MM.yyyy")));
    // The last day itself still belongs to the log.
    if (header.end.isValid() && e.date > header.end)
        return QStringLiteral("Data %1 jest późniejsza niż dzień zakończenia ewidencji (%2).")
            .arg(e.date.toString(QStringLiteral("dd.MM.yyyy")), header.end.toString(QStringLiteral("dd.MM.yyyy")));
    if (e.purpose.trimmed().isEmpty())
        return e.lent ? QStringLiteral("Wpisz cel udostępnienia pojazdu.") : QStringLiteral("Wpisz cel wyjazdu.");
    if (e.lent) {
        // -1 stands for an odometer reading that was not filled in, as entriesOf() sets it.
        if (e.out < 0 || e.back < 0)
            return QStringLiteral("Wpisz stan licznika w dniu udostępnienia i w dniu zwrotu pojazdu.");
        if (e.back < e.out)
            return QStringLiteral("Stan licznika przy zwrocie (%1) jest mniejszy niż przy udostępnieniu (%2).")
                .arg(km(e.back), km(e.out));
        // For a lent vehicle the distance has to match the readings: out at 12 000 and back at 12
        // 350 allow 350 km and nothing else. Equal readings with 0 km pass, unlike on a trip.
        if (e.km != e.back - e.out)
            return QStringLiteral("Liczba kilometrów (%1) różni się od różnicy stanów licznika (%2).")
                .arg(km(e.km), km(e.back - e.out));
        if (e.driver.trimmed().isEmpty())
            return QStringLiteral("Wpisz imię i nazwisko osoby, której udostępniono pojazd.");
    } else {
        if (e.from.trimmed().isEmpty() || e.to.trimmed().isEmpty())
            return QStringLiteral("Wpisz trasę: skąd i dokąd.");
        if (e.km <= 0)
            return QStringLiteral("Wpisz liczbę przejechanych kilometrów.");
        if (e.driver.trimmed().isEmpty())
            return QStringLiteral("Wpisz imię i nazwisko osoby kierującej pojazdem.");
    }
    const QString month = monthOf(e.date);
    // A correction does not go through the test for a closed period, since it is the way to mend
    // an entry there. It must name an original entry, because effective() keeps entries under the
    // originals' numbers.
    if (e.corrects > 0) {
        const auto corrected = std::find_if(entries.begin(), entries.end(), [&](const Entry& other) {
            return other.number == e.corrects && other.corrects == 0;
        });
        if (corrected == entries.end())
            return QStringLiteral("Nie ma wpisu nr %1 do skorygowania.").arg(e.corrects);
        // monthKm() counts a correction by its own date, so one dated in another month would carry
        // the kilometres out of the period of the entry it replaces.
        if (monthOf(corrected->date) != month)
            return QStringLiteral("Korekta wpisu nr %1 należy do okresu %2 tak jak ten wpis: data korekty musi być z "
                                  "tego okresu.")
                .arg(e.corrects)
                .arg(shownMonth(monthOf(corrected->date)));
    } else if (isClosed(periods, month)) {
        return QStringLiteral("Okres %1 jest zamknięty: jego wpisów nie można już dodawać ani zmieniać. Błąd w "
                              "zamkniętym okresie popraw korektą wpisu.")
            .arg(shownMonth(month));
    }
    return {};
}

QString changeProblem(const std::vector<Entry>& entries, const std::vector<Period>& periods, const Entry& e,
                      bool deleting)
{
    const QString month = monthOf(e.date);
    // This goes for editing and deleting alike: a closed period has been matched with the odometer
    // by its entries.
    if (isClosed(periods, month))
        return QStringLiteral("Wpis nr %1 należy do zamkniętego okresu %2: nie można go zmienić ani usunąć. Popraw go "
                              "korektą wpisu (przycisk „Korekta”), która zostanie zapisana jako nowy wpis.")
            .arg(e.number)
            .arg(shownMonth(month));
    // nextNumber() less one is the highest number in use. With entries 1 to 5 just the 5th may be
    // deleted, as taking out the 3rd would leave a gap; editing is not bound by this.
    if (deleting && e.number != nextNumber(entries) - 1)
        return QStringLiteral("Usunąć można tylko ostatni wpis (nr %1), aby numeracja wpisów została ciągła. Wpis nr "
                              "%2 popraw przyciskiem „Edytuj”.")
            .arg(nextNumber(entries) - 1)
            .arg(e.number);
    return {};
}

// Periods are closed one after another: the month after the latest closed one, or the month the
// log starts in when none is closed. The order of the vector does not matter.
QString nextToClose(const Header& header, const std::vector<Period>& periods)
{
    QString last;
    for (const Period& p : periods)
        last = std::max(last, p.month);
    return last.isEmpty() ? monthOf(header.start) : nextMonth(last);
}

qint64 monthKm(const std::vector<Entry>& entries, const QString& month)
{
    qint64 sum = 0;
    // Summing the raw entries would count a corrected trip twice, once as first written and once
    // as corrected.
    for (const Entry& e : effective(entries))
        if (monthOf(e.date) == month)
            sum += e.km;
    return sum;
}

// The odometer at the start of a month: the end of the latest period closed before it, else the
// log's own start. With a start of 1000 and periods ending at 1500 and 2100, the second period
// starts from 1500 and a third from 2100.
qint64 startKmOf(const Header& header, const std::vector<Period>& periods, const QString& month)
{
    qint64 at = header.startKm;
    QString latest;
    for (const Period& p : periods)
        if (p.month < month && p.month > latest) {
            latest = p.month;
            at = p.endKm;
        }
    return at;
}

namespace
{
// Why a period's entries do not add up to its odometer's difference; empty when they do.
QString mismatch(const QString& month, qint64 trips, qint64 from, qint64 to)
{
    const qint64 odometer = to - from;
    if (trips == odometer)
        return {};
    // From 1000 to 1500 the odometer rose by 500: entries of 450 km are reported as 50 km missing,
    // entries of 520 km as 20 km too many.
    return QStringLiteral("Wpisy okresu %1 dają %2, a stan licznika wzrósł o %3 (z %4 do %5): %6 %7. Dopisz "
                          "brakujące przejazdy albo popraw wpisy lub stan licznika.")
        .arg(shownMonth(month), km(trips), km(odometer), km(from), km(to),
             trips < odometer ? QStringLiteral("brakuje") : QStringLiteral("wpisano o"),
             trips < odometer ? km(odometer - trips) : km(trips - odometer) + QStringLiteral(" za dużo"));
}
} // namespace

// Tries to close the next period in turn; the caller does not choose the month. The period is
// filled in just when problem stays empty, and storing it is left to the caller.
Closing close(const Header& header, const std::vector<Entry>& entries, const std::vector<Period>& periods, qint64 endKm,
              const QDate& today, const QString& confirmedBy)
{
    Closing c;
    if (!header.start.isValid() || header.startKm < 0) {
        c.problem = QStringLiteral("Najpierw wpisz dzień rozpoczęcia ewidencji i stan licznika na ten dzień.");
        return c;
    }
    const QString month = nextToClose(header, periods);
    // Once the month of the log's last day is closed, the next in turn lies beyond it and there is
    // nothing left to close.
    if (header.end.isValid() && month > monthOf(header.end)) {
        c.problem = QStringLiteral("Wszystkie okresy ewidencji są już zamknięte.");
        return c;
    }
    // A month can be closed from its last day on. If the log ends within it, say on the 12th, it
    // can be closed from the 12th, since no later entry is allowed.
    if (lastDay(month) > today && !(header.end.isValid() && monthOf(header.end) == month && header.end <= today)) {
        c.problem = QStringLiteral("Okres %1 jeszcze trwa: zamknij go po jego ostatnim dniu (%2).")
                        .arg(shownMonth(month), lastDay(month).toString(QStringLiteral("dd.MM.yyyy")));
        return c;
    }
    if (confirmedBy.trimmed().isEmpty()) {
        c.problem = QStringLiteral("Wpisz, kto w imieniu podatnika potwierdza wpisy okresu %1.").arg(shownMonth(month));
        return c;
    }
    const qint64 from = startKmOf(header, periods, month);
    // An unchanged odometer is accepted: the vehicle may have stood the whole month, and then the
    // entries must come to 0 km.
    if (endKm < from) {
        c.problem = QStringLiteral("Stan licznika na koniec okresu %1 (%2) jest mniejszy niż na jego początku (%3).")
                        .arg(shownMonth(month), km(endKm), km(from));
        return c;
    }
    const qint64 trips = monthKm(entries, month);
    c.problem = mismatch(month, trips, from, endKm);
    // The third value is the odometer's rise, which at this point equals the sum of the entries.
    if (c.problem.isEmpty())
        c.period = Period{month, endKm, endKm - from, today, confirmedBy.trimmed()};
    return c;
}

// Repeats the comparison made at closing for the periods already closed, in order of month. A
// correction may be added to a closed period later and change its sum, and this is where the
// difference shows.
QStringList closedProblems(const Header& header, const std::vector<Entry>& entries, const std::vector<Period>& periods)
{
    QStringList problems;
    std::vector<Period> sorted = periods;
    std::sort(sorted.begin(), sorted.end(), [](const Period& a, const Period& b) { return a.month < b.month; });
    for (const Period& p : sorted) {
        const QString problem =
            mismatch(p.month, monthKm(entries, p.month), startKmOf(header, periods, p.month), p.endKm);
        if (!problem.isEmpty())
            problems << problem;
    }
    return problems;
}

// Checks whether the log can end on the day in its header; a log without such a day has nothing to
// check.
QString endProblem(const Header& header, const std::vector<Entry>& entries, const std::vector<Period>& periods)
{
    if (!header.end.isValid())
        return {};
    if (header.endKm < 0)
        return QStringLiteral("Wpisz stan licznika na dzień zakończenia ewidencji.");
    if (header.end < header.start)
        return QStringLiteral("Dzień zakończenia ewidencji jest wcześniejszy niż dzień jej rozpoczęcia.");
    // The entries are looked at as written, so a late date counts even on one that a correction
    // has since replaced.
    for (const Entry& e : entries)
        if (e.date > header.end)
            return QStringLiteral("Wpis nr %1 (%2) jest późniejszy niż dzień zakończenia ewidencji.")
                .arg(e.number)
                .arg(e.date.toString(QStringLiteral("dd.MM.yyyy")));
    const QString month = monthOf(header.end);
    // The closing of the last month has to come first, as its odometer is compared with the
    // header's below.
    if (!isClosed(periods, month))
        return QStringLiteral("Przed zakończeniem ewidencji zamknij jej ostatni okres (%1) ze stanem licznika na "
                              "dzień zakończenia.")
            .arg(shownMonth(month));
    for (const Period& p : periods)
        if (p.month == month && p.endKm != header.endKm)
            return QStringLiteral("Stan licznika na dzień zakończenia (%1) różni się od stanu na koniec ostatniego "
                                  "okresu (%2).")
                .arg(km(header.endKm), km(p.endKm));
    return {};
}

Header headerOf(const Dataset& logs, qint64 vehicle)
{
    // A vehicle without a row gets this header back as it is.
    Header h;
    const auto column = [&](const char* name) { return logs.columnIndex(QLatin1String(name)); };
    const int owner = column("IDAUTA");
    for (int r = 0; r < logs.recordCount() && owner >= 0; ++r) {
        // A null owner would read as 0, so it is tested before the number is compared.
        if (logs.value(r, owner).isNull() || logs.value(r, owner).toLongLong() != vehicle)
            continue;
        h.plate = logs.value(r, column("NRREJ")).toString();
        h.start = dateOf(logs.value(r, column("DATAOD")));
        const QVariant startKm = logs.value(r, column("LICZNIKOD")), endKm = logs.value(r, column("LICZNIKDO"));
        // 0 is a possible odometer reading, so a missing one becomes -1, which entryProblem() and
        // close() refuse as not filled in.
        h.startKm = startKm.isNull() ? -1 : startKm.toLongLong();
        h.end = dateOf(logs.value(r, column("DATADO")));
        h.endKm = endKm.isNull() ? -1 : endKm.toLongLong();
        // The first row of the vehicle is the one used.
        break;
    }
    return h;
}

std::vector<Entry> entriesOf(const Dataset& trips, qint64 vehicle)
{
    std::vector<Entry> all;
    const auto column = [&](const char* name) { return trips.columnIndex(QLatin1String(name)); };
    const int owner = column("IDAUTA"), number = column("LP"), date = column("DATA"), purpose = column("CEL"),
              from = column("SKAD"), to = column("DOKAD"), km = column("KM"), driver = column("KIEROWCA"),
              lent = column("UDOSTEPNIENIE"), out = column("LICZNIKWYD"), back = column("LICZNIKZWR"),
              corrects = column("KORYGUJE");
    for (int r = 0; r < trips.recordCount() && owner >= 0; ++r) {
        if (trips.value(r, owner).isNull() || trips.value(r, owner).toLongLong() != vehicle)
            continue;
        const auto kmAt = [&](int c) {
            const QVariant v = trips.value(r, c);
            return v.isNull() ? qint64(-1) : v.toLongLong();
        };
        Entry e;
        e.number = trips.value(r, number).toInt();
        e.date = dateOf(trips.value(r, date));
        e.purpose = trips.value(r, purpose).toString();
        e.from = trips.value(r, from).toString();
        e.to = trips.value(r, to).toString();
        // A missing distance becomes 0, which entryProblem() refuses for a trip, while the
        // odometer readings below keep -1 for missing.
        e.km = std::max<qint64>(0, kmAt(km));
        e.driver = trips.value(r, driver).toString();
        e.lent = trips.value(r, lent).toInt() != 0;
        e.out = kmAt(out);
        e.back = kmAt(back);
        // A null reads as 0, which marks an original entry and not a correction.
        e.corrects = trips.value(r, corrects).toInt();
        all.push_back(std::move(e));
    }
    // The dataset's rows may come in another order; the callers get the entries by number.
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return all;
}

std::vector<Period> periodsOf(const Dataset& periods, qint64 vehicle)
{
    std::vector<Period> all;
    const auto column = [&](const char* name) { return periods.columnIndex(QLatin1String(name)); };
    const int owner = column("IDAUTA"), month = column("OKRES"), odometer = column("LICZNIK"), km = column("KM"),
              closed = column("ZAMKNIETO"), by = column("ZATWIERDZIL");
    for (int r = 0; r < periods.recordCount() && owner >= 0; ++r) {
        if (periods.value(r, owner).isNull() || periods.value(r, owner).toLongLong() != vehicle)
            continue;
        // The distance is taken as stored; closedProblems() does not use it but reckons from the
        // entries and the odometer.
        all.push_back({periods.value(r, month).toString(), periods.value(r, odometer).toLongLong(),
                       periods.value(r, km).toLongLong(), dateOf(periods.value(r, closed)),
                       periods.value(r, by).toString()});
    }
    std::sort(all.begin(), all.end(), [](const Period& a, const Period& b) { return a.month < b.month; });
    return all;
}

} // namespace MileageLog
