#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Polish public holidays and the working days between them: Monday to Friday, minus the holidays.
namespace WorkingDays
{

struct Holiday {
    QDate date;
    QString name;
};

// Easter Sunday of the Gregorian calendar, computed (the anonymous Gregorian algorithm).
QDate easterSunday(int year);

// The statutory public holidays of a year, in date order: 6 January from 2011 on, 24 December from 2025 on.
QList<Holiday> publicHolidays(int year);
bool isPublicHoliday(const QDate& date);
// Its name; empty when the day is not a holiday.
QString holidayName(const QDate& date);

bool isWorkingDay(const QDate& date);
// Working days from first to last, both counted; 0 when either is invalid or last precedes first.
int workingDays(const QDate& first, const QDate& last);
// Calendar days from first to last, both counted; 0 when either is invalid or last precedes first.
int calendarDays(const QDate& first, const QDate& last);

// A period of leave as recorded: either end may be missing (then it is the one day given).
struct Period {
    QDate first;
    QDate last;
};

struct LeaveCount {
    int days = 0;      // working days of the year that some period covers, each counted once
    int malformed = 0; // periods left out: no date at all, or an end before the start
};

// The leave taken in a year: each period cut to the year (a leave across New Year counts in both years for its
// own days), periods that overlap counted once.
LeaveCount leaveInYear(const QList<Period>& periods, int year);

} // namespace WorkingDays
