#include "retention.h"

namespace Retention
{

Regime regimeOf(const QDate& hired)
{
    if (hired < QDate(1999, 1, 1))
        return Regime::Before1999;
    if (hired < QDate(2019, 1, 1))
        return Regime::From1999To2018;
    return Regime::From2019;
}

namespace
{

// Art. 94⁴ § 1 k.p. (in force since 1 January 2019): the documentation is kept "przez okres zatrudnienia, a także przez
// okres 10 lat, licząc od końca roku kalendarzowego, w którym stosunek pracy uległ rozwiązaniu lub wygasł". Counted
// from 31 December of that year, ten years end on 31 December ten years later (art. 112 k.c.).
QDate tenYearsFromTheEndOfTheYearOf(const QDate& day)
{
    return QDate(day.year() + 10, 12, 31);
}

// Art. 94 pkt 9a k.p. as in force until 31 December 2018, kept for employments begun before 2019 by art. 7 ust. 2 of
// the act of 10 January 2018 (Dz.U. 2018 poz. 357): "przez okres 50 lat od dnia zakończenia pracy u danego
// pracodawcy". A period in years ends on the day whose date corresponds to its first day, or on the last day of the
// month when that month has no such day (art. 112 k.c.): 29 February 2012 → 28 February 2062.
QDate fiftyYearsFrom(const QDate& ended)
{
    return ended.addYears(50); // QDate keeps the month and takes its last day for a 29 February, as art. 112 k.c.
}

} // namespace

QDate keptUntil(const Employment& e, const QDate& zusReport)
{
    if (!e.hired.isValid() || !e.ended.isValid() || e.ended < e.hired)
        return {};
    switch (regimeOf(e.hired)) {
    case Regime::Before1999:
        return fiftyYearsFrom(e.ended);
    case Regime::From1999To2018:
        // The act of 10 January 2018 (Dz.U. 2018 poz. 357) lets the employer of 1999–2018 hires keep their files 10
        // years from the end of the calendar year in which it filed ZUS's raport informacyjny for them. The report is
        // filed once the employment ended; one dated earlier does not cut the keeping short: the ten years run from
        // the end of the later of the two years (the documentation is kept throughout the employment, art. 94⁴ § 1).
        if (zusReport.isValid())
            return tenYearsFromTheEndOfTheYearOf(std::max(zusReport, e.ended));
        return fiftyYearsFrom(e.ended);
    case Regime::From2019:
        return tenYearsFromTheEndOfTheYearOf(e.ended);
    }
    return {};
}

QDate keptUntil(const File& file)
{
    // A re-hire continues the same file: it is kept as long as the longest of its employments requires.
    QDate until;
    for (const Employment& e : file.employments) {
        if (e.hired.isValid() && !e.ended.isValid())
            return {}; // still employed
        const QDate d = keptUntil(e, file.zusReport);
        if (d.isValid() && (!until.isValid() || d > until))
            until = d;
    }
    return until;
}

QDate partEUntil(const QDate& documentDate)
{
    // Art. 22¹ᶜ § 6 k.p. (in force since 21 February 2023): the employer "przechowuje te informacje w aktach osobowych
    // pracownika przez okres nieprzekraczający roku od dnia ich zebrania"; art. 22¹ᵈ applies the same to the checks
    // for substances acting like alcohol, and the regulation of 10 December 2018 (§ 3 ust. 1 pkt 5) keeps them in
    // part E. A year from the day ends on the day of the same date a year later (art. 112 k.c.). The longer keeping
    // where the record was used for a penalty (art. 22¹ᶜ § 7) is not known here and is the clerk's to decide.
    return documentDate.isValid() ? documentDate.addYears(1) : QDate();
}

QDate pickUpUntil(const QDate& keptUntil)
{
    // Art. 94⁶ pkt 2 k.p.: "możliwości odbioru dokumentacji pracowniczej do końca miesiąca kalendarzowego
    // następującego po upływie okresu" of keeping: the month after the one in which the last day of keeping falls.
    if (!keptUntil.isValid())
        return {};
    const QDate next = QDate(keptUntil.year(), keptUntil.month(), 1).addMonths(1);
    return QDate(next.year(), next.month(), next.daysInMonth());
}

QString ruleInWords(const File& file)
{
    QDate hired;
    for (const Employment& e : file.employments)
        if (e.hired.isValid() && (!hired.isValid() || e.hired < hired))
            hired = e.hired;
    if (!hired.isValid())
        return {};
    switch (regimeOf(hired)) {
    case Regime::Before1999:
        return QStringLiteral("50 lat od dnia zakończenia pracy (zatrudnienie przed 1 stycznia 1999 r.)");
    case Regime::From1999To2018:
        return file.zusReport.isValid()
                   ? QStringLiteral("10 lat od końca roku kalendarzowego, w którym pracodawca złożył raport "
                                    "informacyjny ZUS (zatrudnienie w latach 1999–2018)")
                   : QStringLiteral("50 lat od dnia zakończenia pracy (zatrudnienie w latach 1999–2018, bez raportu "
                                    "informacyjnego ZUS)");
    case Regime::From2019:
        return QStringLiteral("10 lat od końca roku kalendarzowego, w którym stosunek pracy uległ rozwiązaniu lub "
                              "wygasł (art. 94⁴ § 1 Kodeksu pracy)");
    }
    return {};
}

} // namespace Retention
