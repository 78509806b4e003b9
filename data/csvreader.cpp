#include "csvreader.h"

#include <QStringDecoder>
#include <algorithm>
#include <map>

namespace Csv
{

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf8Bom:
        return QStringLiteral("UTF-8 z BOM");
    case Encoding::Utf16:
        return QStringLiteral("UTF-16");
    case Encoding::Windows1250:
        return QStringLiteral("Windows-1250");
    case Encoding::Iso88592:
        return QStringLiteral("ISO-8859-2");
    }
    return {};
}

namespace
{

QString decodeWith(const char* name, QByteArrayView bytes, bool* failed = nullptr)
{
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) { // no such code page in this Qt
        if (failed)
            *failed = true;
        return QString::fromLatin1(bytes);
    }
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

int polishLetters(const QString& text)
{
    static const QString letters = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    int n = 0;
    for (const QChar c : text)
        if (c.unicode() >= 0x80 && letters.contains(c))
            ++n;
    return n;
}

} // namespace

QString decodeAs(const QByteArray& bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        return decodeWith("UTF-8",
                          bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes));
    case Encoding::Utf16: {
        QStringDecoder decoder(QStringConverter::Utf16); // follows the byte-order mark, little-endian without
        return decoder.decode(bytes);
    }
    case Encoding::Windows1250:
        return decodeWith("windows-1250", bytes);
    case Encoding::Iso88592:
        return decodeWith("ISO-8859-2", bytes);
    }
    return {};
}

Decoded decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {decodeAs(bytes, Encoding::Utf8Bom), Encoding::Utf8Bom};
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return {decodeAs(bytes, Encoding::Utf16), Encoding::Utf16};
    bool failed = false;
    QString text = decodeWith("UTF-8", bytes, &failed);
    if (!failed)
        return {std::move(text), Encoding::Utf8};
    // Both code pages read every byte; they differ in ą, ś, ź and their capitals, which the wrong one shows as
    // signs (±, ¶, ¼ …) that Polish text hardly has.
    QString windows = decodeAs(bytes, Encoding::Windows1250);
    QString iso = decodeAs(bytes, Encoding::Iso88592);
    if (polishLetters(iso) > polishLetters(windows))
        return {std::move(iso), Encoding::Iso88592};
    return {std::move(windows), Encoding::Windows1250};
}

QString separatorName(QChar separator)
{
    if (separator == QLatin1Char(';'))
        return QStringLiteral("średnik");
    if (separator == QLatin1Char(','))
        return QStringLiteral("przecinek");
    if (separator == QLatin1Char('\t'))
        return QStringLiteral("tabulator");
    return QString(separator);
}

namespace
{

// Reads the fields of a text one at a time, as places: where a field lies in the text, or its unescaped copy when
// it had doubled quotes or text after its closing quote.
class Reader
{
public:
    Reader(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    bool atEnd() const { return m_at >= m_text.size(); }

    struct Field {
        qsizetype at = 0, size = 0;
        bool copied = false; // the field is in `copy`, not in the text
        bool lastInRecord = false;
    };
    // Call only when not at the end.
    Field next(QString& copy)
    {
        Field f;
        const qsizetype n = m_text.size();
        if (m_at < n && m_text[m_at] == QLatin1Char('"')) {
            ++m_at;
            const qsizetype opened = m_at;
            qsizetype from = m_at;
            for (;;) {
                const qsizetype quote = m_text.indexOf(QLatin1Char('"'), m_at);
                if (quote < 0) {
                    if (m_problem.isEmpty())
                        m_problem = QStringLiteral("Cudzysłów otwarty w wierszu %1 nie został zamknięty: reszta "
                                                   "pliku jest jednym polem.")
                                        .arg(m_record + 1);
                    m_at = n;
                    f = place(opened, from, n, copy, f.copied);
                    f.lastInRecord = true;
                    ++m_record;
                    return f;
                }
                m_at = quote + 1;
                if (m_at < n && m_text[m_at] == QLatin1Char('"')) { // a doubled quote: one quote meant
                    startCopy(f, opened, from, quote + 1, copy);
                    from = ++m_at;
                    continue;
                }
                f = place(opened, from, quote, copy, f.copied);
                break;
            }
            // Whatever follows the closing quote up to the separator belongs to the field, as spreadsheets read it.
            const qsizetype rest = m_at;
            const bool ended = skipToEnd();
            const qsizetype restEnd = ended ? m_lineEnd : m_at - 1;
            if (restEnd > rest) {
                if (!f.copied) {
                    copy.append(m_text.sliced(f.at, f.size));
                    f.at = copy.size() - f.size;
                    f.copied = true;
                }
                copy.append(m_text.sliced(rest, restEnd - rest));
                f.size += restEnd - rest;
            }
            f.lastInRecord = ended;
            if (ended)
                ++m_record;
            return f;
        }
        const qsizetype start = m_at;
        const bool ended = skipToEnd();
        f.at = start;
        f.size = (ended ? m_lineEnd : m_at - 1) - start;
        f.lastInRecord = ended;
        if (ended)
            ++m_record;
        return f;
    }

    const QString& problem() const { return m_problem; }

private:
    // Moves past the separator or the line break that ends the field; true for a line break or the end.
    bool skipToEnd()
    {
        const qsizetype n = m_text.size();
        while (m_at < n) {
            const QChar c = m_text[m_at];
            if (c == m_separator) {
                ++m_at;
                return false;
            }
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                m_lineEnd = m_at;
                ++m_at;
                if (c == QLatin1Char('\r') && m_at < n && m_text[m_at] == QLatin1Char('\n'))
                    ++m_at;
                return true;
            }
            ++m_at;
        }
        m_lineEnd = n;
        return true;
    }
    // The quoted field from `from` to `to`, after what `copy` already holds of it.
    Field place(qsizetype opened, qsizetype from, qsizetype to, QString& copy, bool copied = false)
    {
        Field f;
        if (!copied) {
            f.at = opened;
            f.size = to - opened;
            return f;
        }
        copy.append(m_text.sliced(from, to - from));
        f.copied = true;
        f.at = m_copyStart;
        f.size = copy.size() - m_copyStart;
        return f;
    }
    void startCopy(Field& f, qsizetype opened, qsizetype from, qsizetype to, QString& copy)
    {
        if (!f.copied) {
            m_copyStart = copy.size();
            f.copied = true;
            copy.append(m_text.sliced(opened, to - opened));
        } else {
            copy.append(m_text.sliced(from, to - from));
        }
    }

    QStringView m_text;
    QChar m_separator;
    qsizetype m_at = 0;
    qsizetype m_lineEnd = 0; // where the last record's line break stood
    qsizetype m_copyStart = 0;
    int m_record = 0;
    QString m_problem;
};

} // namespace

QChar detectSeparator(QStringView text)
{
    // Enough records to see the pattern, not the whole file.
    constexpr int sample = 50;
    QChar best = QLatin1Char(';');
    double bestScore = 0;
    QString scratch;
    for (const QChar candidate : {QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char(',')}) {
        Reader reader(text, candidate);
        std::map<qsizetype, int> counts;
        int records = 0;
        qsizetype fields = 0, firstSize = 0;
        while (records < sample && !reader.atEnd()) {
            scratch.clear();
            const Reader::Field f = reader.next(scratch);
            if (fields++ == 0)
                firstSize = f.size;
            if (!f.lastInRecord)
                continue;
            if (!(fields == 1 && firstSize == 0)) { // a blank line says nothing
                ++counts[fields];
                ++records;
            }
            fields = 0;
        }
        if (records == 0)
            continue;
        const auto mode = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (mode->first < 2)
            continue;
        // The share of records with the usual field count, then the count itself.
        const double score = double(mode->second) / records * 1000 + double(std::min<qsizetype>(mode->first, 999));
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

Table parse(QString text, QChar separator)
{
    Table table;
    if (text.size() >= (qsizetype(1) << 31)) {
        table.problem = QStringLiteral("Plik jest zbyt duży, by go odczytać.");
        return table;
    }
    table.m_text = std::move(text);
    Reader reader(table.m_text, separator);
    bool starting = true;
    while (!reader.atEnd()) {
        if (starting)
            table.m_recordStarts.push_back(static_cast<uint32_t>(table.m_fields.size()));
        const Reader::Field f = reader.next(table.m_unquoted);
        table.m_fields.push_back(
            {static_cast<uint32_t>(f.at) | (f.copied ? 0x80000000u : 0u), static_cast<uint32_t>(f.size)});
        starting = f.lastInRecord;
    }
    table.problem = reader.problem();
    return table;
}

qsizetype Table::fieldCount(qsizetype record) const
{
    const size_t r = static_cast<size_t>(record);
    const size_t end = r + 1 < m_recordStarts.size() ? m_recordStarts[r + 1] : m_fields.size();
    return static_cast<qsizetype>(end - m_recordStarts[r]);
}

QStringView Table::field(qsizetype record, qsizetype column) const
{
    if (column < 0 || column >= fieldCount(record))
        return {};
    const Place& p = m_fields[m_recordStarts[static_cast<size_t>(record)] + static_cast<size_t>(column)];
    const QString& in = (p.at & 0x80000000u) ? m_unquoted : m_text;
    return QStringView(in).sliced(p.at & 0x7fffffffu, p.size);
}

QStringList Table::record(qsizetype record) const
{
    QStringList fields;
    for (qsizetype c = 0; c < fieldCount(record); ++c)
        fields << field(record, c).toString();
    return fields;
}

bool Table::isBlank(qsizetype record) const
{
    for (qsizetype c = 0; c < fieldCount(record); ++c)
        if (!field(record, c).trimmed().isEmpty())
            return false;
    return true;
}

// One apostrophe less before apostrophes and a formula's sign: the export adds one to a value that had them.
QStringView withoutFormulaGuard(QStringView field)
{
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    qsizetype apostrophes = 0;
    while (apostrophes < field.size() && field.at(apostrophes) == QLatin1Char('\''))
        ++apostrophes;
    if (apostrophes > 0 && apostrophes < field.size() && formulaStart.contains(field.at(apostrophes)))
        return field.sliced(1);
    return field;
}

QString withoutFormulaGuard(const QString& field)
{
    const QStringView without = withoutFormulaGuard(QStringView(field));
    return without.size() == field.size() ? field : without.toString();
}

} // namespace Csv
