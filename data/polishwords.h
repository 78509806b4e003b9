#pragma once

#include <QString>
#include <QStringView>

// The number and the noun in the form Polish puts after it: "1 wiersz", "3 wiersze", "12 wierszy". The few form goes
// after numbers ending in 2–4 except 12–14; every other number but 1 takes the many form.
QString polishCount(qint64 n, QStringView one, QStringView few, QStringView many);
