#pragma once

#include <QDate>

// Today's date, which tests can fix.
namespace Clock
{
QDate today();
void setToday(const QDate& date); // an invalid date returns to the real clock
} // namespace Clock
