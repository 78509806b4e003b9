#pragma once

#include <QDate>
#include <QString>

// Dates are stored as ISO text (YYYY-MM-DD) and shown in the system's short date format.
QString shortDateFormat();
QString formatStoredDate(const QDate& date);
QDate parseStoredDate(const QString& text);
// What a user may type for a date: ISO or the short format; an impossible date gives an invalid QDate.
QDate parseTypedDate(const QString& text);
