/*
 * Picks the noun by the number's last digits: 22 takes the few form, 112 the many form.
 */
#include "polishwords.h"

QString polishCount(qint64 n, QStringView one, QStringView few, QStringView many)
{
    const qint64 tens = n % 100, ones = n % 10;
    QString text = QString::number(n);
    text += QLatin1Char(' ');
    text += n == 1 ? one : (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) ? few : many;
    return text;
}
