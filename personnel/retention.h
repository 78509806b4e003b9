#pragma once

#include <QDate>
#include <QList>
#include <QString>

// How long a personnel file is kept once its employment ended, and how long a sobriety check's record stays in part E:
// the rules of the Labour Code and of the act that shortened the keeping of personnel files, in one place. Each
// function names its article; a table of cases worked out by hand from the articles' text tests them.
namespace Retention
{

// One employment of the person with this employer.
struct Employment {
    QDate hired;
    QDate ended; // invalid: still employed
};

struct File {
    QList<Employment> employments;
    QDate zusReport; // the day the employer filed ZUS's "raport informacyjny" for the person (ZUS RIA), if it did
};

// The regime an employment falls under, by the day it began.
enum class Regime {
    Before1999,     // hired before 1 January 1999: 50 years from the end of the employment
    From1999To2018, // hired 1999–2018: 50 years, or 10 years from the end of the year of the ZUS report
    From2019,       // hired after 31 December 2018: 10 years from the end of the year the employment ended
};
Regime regimeOf(const QDate& hired);

// The last day the file must be kept; invalid while any employment lasts (the file is kept throughout it) or no
// employment has an end.
QDate keptUntil(const File& file);
// The same for one employment.
QDate keptUntil(const Employment& employment, const QDate& zusReport);
// The last day a part E record (a sobriety check, a check for substances acting like alcohol) may be kept.
QDate partEUntil(const QDate& documentDate);

// The last day the person may take the documentation back: the end of the calendar month after the month the keeping
// ended (art. 94⁶ pkt 2 k.p.); afterwards it is destroyed (art. 94⁶ pkt 3, art. 94⁷ § 1 k.p.).
QDate pickUpUntil(const QDate& keptUntil);

// The rule as the information of art. 94⁶ k.p. says it to the person.
QString ruleInWords(const File& file);

} // namespace Retention
