// CSV files: the raw bytes through the reader (encoding, separator, records); then the bytes taken as a grid of
// cells (U+0001 between cells, the first byte the number of columns), written as the program exports a grid and
// read back: every cell must come back as it was, control characters too.
#include "csvreader.h"
#include "csvwriter.h"

#include <cstdio>
#include <cstdlib>

namespace
{

void fail(const char* what, const QString& expected, const QString& found)
{
    std::fprintf(stderr, "%s\nexpected: %s\nfound:    %s\n", what, expected.toUtf8().constData(),
                 found.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        const Csv::Decoded decoded = Csv::decode(bytes);
        const QChar separator = Csv::detectSeparator(decoded.text);
        const Csv::Table table = Csv::parse(decoded.text, separator);
        for (const QStringList& record : table.records)
            for (const QString& field : record)
                Csv::withoutFormulaGuard(QStringView(field));
    }
    if (size < 1)
        return 0;
    const int columns = data[0] % 4 + 1;
    const QStringList cells = QString::fromUtf8(bytes.sliced(1)).split(QChar(1));
    std::vector<QStringList> rows;
    for (qsizetype i = 0; i < cells.size(); i += columns) {
        QStringList row = cells.mid(i, columns);
        while (row.size() < columns)
            row << QString();
        rows.push_back(row);
    }
    QString written;
    for (const QStringList& row : rows) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                written += QLatin1Char(';');
            written += Csv::writtenField(row[c]);
        }
        written += QLatin1String("\r\n");
    }
    const Csv::Decoded decoded = Csv::decode("\xEF\xBB\xBF" + written.toUtf8());
    const Csv::Table table = Csv::parse(decoded.text, QLatin1Char(';'));
    if (!table.problem.isEmpty())
        fail("a problem", QString(), table.problem);
    if (table.records.size() != static_cast<qsizetype>(rows.size()))
        fail("records", QString::number(rows.size()), QString::number(table.records.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const QStringList& record = table.records[static_cast<qsizetype>(r)];
        if (record.size() != columns)
            fail("fields", QString::number(columns), QString::number(record.size()));
        for (int c = 0; c < columns; ++c) {
            const QString back = Csv::withoutFormulaGuard(record[c]);
            if (back != rows[r][c])
                fail("a cell", rows[r][c], back);
        }
    }
    return 0;
}
