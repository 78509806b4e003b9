#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The yearly leave as the Labour Code counts it (Kodeks pracy art. 153–155¹, 158, 165–168, 291): the allowance
// from the years of service, proportional leave, the leave carried over and its limitation, leave on demand and a
// sick leave during a leave. Pure arithmetic over what the registers hold.
namespace LeaveRules
{

inline constexpr int lowerAllowance = 20;  // below 10 years of service
inline constexpr int higherAllowance = 26; // from 10 years on
inline constexpr int yearsForHigher = 10;
inline constexpr int onDemandDays = 4; // a year, within the allowance
inline constexpr int carriedUntilMonth = 9, carriedUntilDay = 30;
inline constexpr int limitationYears = 3;    // art. 291 § 1
inline constexpr int minutesPerDay = 8 * 60; // art. 154² § 2: a day of leave is 8 hours of work
inline constexpr int restPartDays = 14;      // art. 162: one part of the rest at least 14 calendar days

// The schools art. 155 counts, each for a fixed number of years at most.
enum class School {
    None,
    BasicVocational,
    SecondaryVocational,
    SecondaryGeneral,
    PostSecondary,
    University,
    SecondaryVocationalAfterBasic // pkt 3: a secondary vocational school for those who finished a basic one
};
// What the school counts (art. 155 § 1): for a basic or secondary vocational school (pkt 1–2) the length of its
// programme up to 3 or 5 years, the cap when the programme is not known (0); for the others their fixed years.
int schoolYears(School school, int programmeYears = 0);
int schoolCap(School school);
bool programmeCounts(School school); // pkt 1–2
QString schoolName(School school);   // "szkoła wyższa"
// From the personnel file's "Wykształcenie", "Tytuł zawodowy - naukowy" and "Stopień", as typed, and the school's
// name for the kind of pkt 3 ("Technikum Uzupełniające").
School schoolOf(const QString& education, const QString& title = {}, const QString& degree = {},
                const QString& name = {});
// The day the school was finished, from "Nazwa szkoły i rok jej ukończenia": a date written in it, or else the
// last year written in it (then 30 June, the end of a school year). Invalid when none is written.
QDate graduationOf(const QString& schoolAndYear);
// The day the school began, when the text gives its whole period ("01.09.1990 - 30.06.1994", "1990-1994": then
// 1 September of the first year). Invalid when only one date or year is written.
QDate schoolStartOf(const QString& schoolAndYear);

// A part of a full time: "1/2", "3/4", "0,5", "1"; empty is a full time.
struct Fraction {
    int numerator = 1;
    int denominator = 1;
    bool isFull() const { return numerator == denominator; }
    QString text() const; // "1/2"
};
// std::nullopt when the text is no part of a full time (zero, more than one, not a number).
std::optional<Fraction> parseFraction(const QString& text);
// The daily working time in minutes, from "8", "7,5", "4 godz.", "7:35"; std::nullopt when it is none (empty, zero,
// more than 24 hours, not a number).
std::optional<int> parseDailyHours(const QString& text);
// "7 godz. 30 min", "4 godz.", "0 godz."
QString hoursText(int minutes);

// Years, months and days as service is counted: a month of 30 days, a year of 12 months.
struct Service {
    int years = 0;
    int months = 0;
    int days = 0;
    Service& operator+=(const Service& other);
    auto operator<=>(const Service&) const = default;
    QString text() const; // "12 lat 3 mies. 5 dni", "0 dni"
};
// From first to last, both counted: 01.07.2007–31.08.2008 is 1 year 2 months.
Service length(const QDate& first, const QDate& last);

// A period of employment; without its last day it goes on.
struct Span {
    QDate first;
    QDate last;
};

struct Employee {
    QList<Span> history;       // the personnel file's employment history
    bool historyKnown = false; // a personnel file was found: its history may be empty
    School school = School::None;
    QDate graduated;                 // invalid: not known
    QDate schoolStarted;             // invalid: not written
    int programmeYears = 0;          // the school's programme, "Czas nauki wg programu (lata)"; 0: not written
    QDate joined;                    // "Data zatrudnienia"
    QDate leaves;                    // "Data końca umowy"; invalid: no end
    Fraction fraction;               // "Wymiar etatu"
    QString unreadableFraction;      // "Wymiar etatu" as stored when it is no part of a full time: nothing is counted
    std::optional<int> registerFrom; // the year the leave register is kept from ("Ewidencja urlopów od roku")
    std::optional<int> previousDays; // leave used at a previous employer in the year of joining (art. 155¹ § 2)
    std::optional<int> previousOnDemand; // of which on demand (art. 167³)
    std::optional<int> dailyMinutes;     // "Dobowy wymiar czasu pracy": leave is counted in hours (art. 154²)
    QString unreadableHours;             // that field as stored when it is no time of day
};

// The day the service reaches 10 years (invalid when it does not before the current employment ends), and how
// it was counted.
struct TenYears {
    QDate day;
    Service at; // the service on the day asked for
    bool schoolCounted = false;
    QString how;
};
TenYears tenYears(const Employee& employee, const QDate& on);

// What the vacation list records in its column "RODZAJ": the yearly leave, leave on demand, and absences that are no
// leave but change it: those that lower the allowance (art. 155² § 1) and those during which the days of a leave
// go back to the employee (art. 166; the sick leave has its own list).
enum class Absence {
    Leave,
    OnDemand,
    Unpaid,
    Childcare,
    Unjustified,
    MilitaryService,
    Maternity,
    Quarantine,
    MilitaryExercises
};
QList<Absence> absences();        // every kind, in the order the vacation dialog offers them
QString storedKind(Absence kind); // what "RODZAJ" holds: "" for the yearly leave, "na żądanie", "urlop bezpłatny", …
QString absenceName(Absence kind); // "urlop wypoczynkowy", "urlop na żądanie", "urlop bezpłatny", …
// The kind a stored "RODZAJ" names; `known` is false for a text of no kind, counted then as the yearly leave.
Absence absenceOf(const QString& stored, bool* known = nullptr);
bool isLeave(Absence kind);
bool lowersAllowance(Absence kind);
// Art. 166: the part of a leave not used because of it is granted later (military exercises of up to 3 months).
bool givesBack(Absence kind);
bool givesBack(const struct Entry& entry);
QString articleOf(Absence kind); // "art. 155² § 1", …

// A leave entry or another absence as recorded; a missing end is the one day given.
struct Entry {
    QDate first;
    QDate last;
    bool onDemand = false;
    Absence absence = Absence::Leave; // the kind, unless `onDemand`
    QString unknownKind{};            // "RODZAJ" as stored when it names no kind
    Absence kind() const { return onDemand ? Absence::OnDemand : absence; }
};

struct Allowance {
    int year = 0;
    bool employed = false; // at some day of the year
    int days = 0;          // the year's allowance
    QDate higherFrom;      // within the year: from that day the allowance is `days`, before it `daysBefore`
    int daysBefore = 0;
    bool firstJob = false; // art. 153: `days` is what the year's months of work give, accrued month by month
    QDate joined;          // first job: the months are counted from it
    QDate until;           // the last day of employment in the year
    Fraction fraction;
    int base = lowerAllowance; // 20 or 26 before the proportions
    int months = 12;           // the months of the year counted (art. 155¹, 155² a)
    int lowered = 0;           // days less for leave used at a previous employer beyond its part (art. 155¹ § 2)
    int absentMonths = 0;      // months of the year wholly under an absence that lowers the allowance (art. 155²)
    bool unknown = false;      // "Wymiar etatu" cannot be read: no allowance is counted
    QStringList how;           // how it was reached, step by step, in words
    // What may be used by the end of that day: the part accrued (first job), the lower allowance before 10 years.
    int availableOn(const QDate& day) const;
};
Allowance allowance(const Employee& employee, int year, const QDate& today);
// The same with the absences that lower it (art. 155²) and the leave before them, which may keep it whole (§ 2).
Allowance allowance(const Employee& employee, int year, const QDate& today, const QList<Entry>& entries,
                    const QList<Span>& sick);

struct Taken {
    int days = 0;          // working days of leave in the year, each once, without the days under a sick leave
    int onDemand = 0;      // of which on demand
    int givenBack = 0;     // working days of leave under a sick leave or another absence of art. 166: not used
    int givenBackSick = 0; // of which under a sick leave
    int malformed = 0;     // entries left out: no date, or the end before the start
};
Taken taken(const QList<Entry>& leave, const QList<Span>& sick, int year);

// What a day of a year is for one employee, as the leave plan shows it. A sick leave or another absence covers the
// calendar days it lasts; leave is taken on working days only, so a free day within it stays a free day.
enum class Day : unsigned char { Work, Weekend, Holiday, Leave, OnDemand, Sick, Other };
struct YearDays {
    int year = 0;
    std::vector<Day> days;              // one a day from 1 January
    std::vector<unsigned char> absence; // for Day::Other: the Absence it is, as a number
    Day at(const QDate& day) const { return days[static_cast<size_t>(QDate(year, 1, 1).daysTo(day))]; }
};
YearDays yearDays(const QList<Entry>& entries, const QList<Span>& sick, int year);

// Art. 162: when the leave is divided, one part of the rest should last at least 14 calendar days. A part here is
// a run of days of leave with the free days (Saturdays, Sundays, public holidays) between and around them, read
// as the Code's "14 kolejnych dni kalendarzowych" of rest; a sick leave, another absence or a working day ends it.
// The longest part that holds a day of the year's leave, also across New Year.
struct RestPart {
    QDate first;
    QDate last;
    int days() const { return first.isValid() ? static_cast<int>(first.daysTo(last)) + 1 : 0; }
};
RestPart longestRest(const QList<Entry>& entries, const QList<Span>& sick, int year);

// Working days of `period` that some of `others` cover (each day once).
int overlappingWorkingDays(const Span& period, const QList<Span>& others);

// Leave of a year carried into the next ones, used from the oldest first. It may be used until it lapses: art. 291
// § 1 gives three years from the day the claim is due, read as 30 September of the year after it, the last day
// art. 168 allows for granting it (not the end of the year it is for).
struct Remainder {
    int fromYear = 0;
    int minutes = 0;     // carried into the year, in minutes of work (a day of leave is `Year::unit` of them)
    int usedMinutes = 0; // of it, used in the year
    QDate lapses;        // the last day it may be used
    int leftMinutes() const { return minutes - usedMinutes; }
};
QDate lapseOf(int fromYear);

// One line of how a number of the summary was reached, in its part of the explanation.
struct LedgerLine {
    enum class Section { Allowance, Carried, Taken, GivenBack, End, Left, Notes };
    Section section = Section::Notes;
    QString text;
    std::optional<int> minutes; // the amount it adds (positive) or takes (negative), when it is one
};
QString sectionTitle(LedgerLine::Section section); // "Jak policzono wymiar", "Urlop zaległy", …

// Leave carried over into a year and used first.
struct Year {
    Allowance allowance;
    Taken taken;
    // Art. 154²: a day of leave is 8 hours of work (§ 2), or the lower daily norm of a full time set by other acts
    // (§ 3: read here as a full time of fewer hours a day typed in "Dobowy wymiar czasu pracy"); a working day of
    // leave uses the hours of work of that day. Without the hours typed, both are 8 hours: whole days.
    bool inHours = false;
    int unit = minutesPerDay;    // a day of leave
    int daily = minutesPerDay;   // a working day of leave uses this much
    QList<Remainder> remainders; // carried in, older first, with what of each was used this year
    int carriedUsedMinutes = 0;
    int lapsedMinutes = 0;      // of the carried, lapsed unused by the day asked for (art. 291 § 1)
    int currentUsedMinutes = 0; // of this year's allowance
    int carriedMinutes() const;
    int carriedLeftMinutes() const { return carriedMinutes() - carriedUsedMinutes - lapsedMinutes; }
    int allowanceMinutes() const { return allowance.days * unit; }
    int leftAtYearEndMinutes() const { return allowanceMinutes() - currentUsedMinutes; }
    // What is left of this year's allowance at the end of that day (negative: used beyond it).
    int leftOnMinutes(const QDate& day) const { return allowance.availableOn(day) * unit - currentUsedMinutes; }
    int leftMinutes() const { return carriedLeftMinutes() + leftAtYearEndMinutes(); }
    // The same in days, whole when the leave is not counted in hours.
    int carried = 0;     // left from the years before (lapsed before this year not counted)
    int carriedUsed = 0; // of it, used this year (the older days go first)
    int lapsed = 0;      // of it, lapsed unused by the day asked for
    int used() const { return taken.days; }
    int currentUsed() const { return currentUsedMinutes / unit; }
    int carriedLeft() const { return carriedLeftMinutes() / unit; }
    int leftOn(const QDate& day) const { return leftOnMinutes(day) / unit; }
    int leftAtYearEnd() const { return leftAtYearEndMinutes() / unit; }
    int previousOnDemand = 0; // on demand at a previous employer this year: 4 a year at every employer (art. 167³)
    int onDemandUsed() const { return taken.onDemand + previousOnDemand; }
    int registerFrom = 0;         // the first year the register is counted from
    bool registerAssumed = false; // not given: the first year with entries (or of joining, last year)
    bool registerAsked = false;   // not given, and the employee worked here before it: the year should be given
    // Art. 171 § 1: the employment ends within the year; what is left on its last day of this year's leave and of
    // the carried leave not lapsed by then is paid, in minutes.
    std::optional<int> payable;
    int payableCarried = 0;   // of it, carried from the years before
    QList<LedgerLine> ledger; // every number above explained, in the order the summary shows them
};
// The year as the register holds it. The years before count from the year the register is kept from: given, or
// else the first year with some entry (the year before this one when the employee joined in it); each year's days
// left are carried, the older used first, until they lapse.
Year year(const Employee& employee, const QList<Entry>& leave, const QList<Span>& sick, int year, const QDate& today);

// "1 dzień", "2 dni", "5 dni".
QString days(int n);
// "1 dzień roboczy", "3 dni robocze", "5 dni roboczych".
QString workingDaysText(int n);
// "wraca", "wracają": the verb after that many days.
QString comesBack(int n);
// An amount of leave in days of `unit` minutes: "5 dni", "12 dni 4 godz.", "3 godz. 30 min".
QString amount(int minutes, int unit = minutesPerDay);

} // namespace LeaveRules
