/*
 * Keeps one date for the whole process that overrides the system's.
 */
#include "clock.h"

namespace
{
// Invalid until set, so the system date applies at first.
QDate g_fixed;
}

QDate Clock::today()
{
    return g_fixed.isValid() ? g_fixed : QDate::currentDate();
}
void Clock::setToday(const QDate& date)
{
    g_fixed = date;
}
