#pragma once

#include <QByteArray>
#include <QString>

// Ten digits with a correct NIP check digit, from a running number.
inline QString validNip(int n)
{
    for (int base = 100000000 + n * 10;; ++base) {
        const QString d = QString::number(base);
        static const int w[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
        int sum = 0;
        for (int i = 0; i < 9; ++i)
            sum += w[i] * d.at(i).digitValue();
        if (sum % 11 != 10)
            return d + QString::number(sum % 11);
    }
}

// A large contractors' file as "Eksportuj CSV…" writes a register: UTF-8 with its mark, semicolons, CRLF. `row` is
// the pattern of the i-th row: %1 becomes i, %2 a postcode's last three digits, %3 validNip(i), %4 a phone's last
// seven digits. Shared by the import's test and its benchmark so that both read the same kind of file.
inline QByteArray contractorsCsv(int rows, const char* heading, const QString& row)
{
    QByteArray bytes = QByteArray("\xEF\xBB\xBF") + heading + "\r\n";
    for (int i = 0; i < rows; ++i)
        bytes += row.arg(i).arg(100 + i % 900).arg(validNip(i)).arg(6000000 + i).toUtf8() + "\r\n";
    return bytes;
}
