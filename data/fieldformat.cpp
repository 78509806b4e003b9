/*
 * Converts dates to and from stored ISO text and tries three patterns for typed ones.
 */
#include "fieldformat.h"

QString shortDateFormat()
{
    return QStringLiteral("dd.MM.yyyy");
}

QString formatStoredDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

QDate parseStoredDate(const QString& text)
{
    // Only the first ten characters count, so a time after the date is ignored.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QDate parseTypedDate(const QString& text)
{
    for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}
