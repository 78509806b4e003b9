#pragma once

#include "deadlines.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

// The deadlines as an iCalendar file (RFC 5545) that Thunderbird, Outlook and Google Calendar import: one
// all-day event per deadline, with an alarm a week before. Each event's UID is its deadline's, so importing a
// later export again moves the events instead of adding new ones.
namespace CalendarExport
{

inline constexpr int alarmDaysBefore = 7;

// The calendar's text; the stamp (UTC) is the moment of the export.
QByteArray calendar(const std::vector<Deadline>& deadlines, const QDateTime& stamp);
// Writes the file whole or not at all, its owner's alone; raises Error with the reason.
void write(const QString& path, const std::vector<Deadline>& deadlines, const QDateTime& stamp);

} // namespace CalendarExport
