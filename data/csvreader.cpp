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

// Reads records one at a time; fields go into `fields`, reused from record to record.
class Reader
{
public:
    Reader(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    bool atEnd() const { return m_at >= m_text.size(); }

    // False at the end of the text.
    bool next(QStringList& fields)
    {
        fields.clear();
        if (atEnd())
            return false;
        ++m_line;
        QString field;
        for (;;) {
            field.clear();
            const bool ended = readField(field);
            fields.append(field);
            if (ended)
                return true;
        }
    }

    const QString& problem() const { return m_problem; }

private:
    // Reads one field; true when it ends its record.
    bool readField(QString& field)
    {
        const qsizetype n = m_text.size();
        if (m_at < n && m_text[m_at] == QLatin1Char('"')) {
            const int opened = m_line;
            ++m_at;
            for (;;) {
                const qsizetype quote = m_text.indexOf(QLatin1Char('"'), m_at);
                if (quote < 0) {
                    field += m_text.sliced(m_at);
                    m_at = n;
                    if (m_problem.isEmpty())
                        m_problem = QStringLiteral("Cudzysłów otwarty w wierszu %1 nie został zamknięty: reszta "
                                                   "pliku jest jednym polem.")
                                        .arg(opened);
                    return true;
                }
                const QStringView part = m_text.sliced(m_at, quote - m_at);
                m_line += static_cast<int>(part.count(QLatin1Char('\n')));
                field += part;
                m_at = quote + 1;
                if (m_at < n && m_text[m_at] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++m_at;
                    continue;
                }
                break;
            }
            // Whatever follows the closing quote up to the separator belongs to the field, as spreadsheets read it.
        }
        const qsizetype start = m_at;
        while (m_at < n) {
            const QChar c = m_text[m_at];
            if (c == m_separator) {
                field += m_text.sliced(start, m_at - start);
                ++m_at;
                return false;
            }
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                field += m_text.sliced(start, m_at - start);
                ++m_at;
                if (c == QLatin1Char('\r') && m_at < n && m_text[m_at] == QLatin1Char('\n'))
                    ++m_at;
                return true;
            }
            ++m_at;
        }
        field += m_text.sliced(start, m_at - start);
        return true;
    }

    QStringView m_text;
    QChar m_separator;
    qsizetype m_at = 0;
    int m_line = 0;
    QString m_problem;
};

} // namespace

QChar detectSeparator(QStringView text)
{
    // Enough records to see the pattern, not the whole file.
    constexpr int sample = 50;
    QChar best = QLatin1Char(';');
    double bestScore = 0;
    for (const QChar candidate : {QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char(',')}) {
        Reader reader(text, candidate);
        QStringList fields;
        std::map<qsizetype, int> counts;
        int records = 0;
        while (records < sample && reader.next(fields)) {
            if (fields.size() == 1 && fields[0].isEmpty())
                continue; // a blank line says nothing
            ++counts[fields.size()];
            ++records;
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

Table parse(QStringView text, QChar separator)
{
    Table table;
    Reader reader(text, separator);
    QStringList fields;
    while (reader.next(fields))
        table.records.append(fields);
    table.problem = reader.problem();
    return table;
}

QString withoutFormulaGuard(const QString& field)
{
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    if (field.size() >= 2 && field.front() == QLatin1Char('\'') && formulaStart.contains(field.at(1)))
        return field.mid(1);
    return field;
}

} // namespace Csv
