#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Reading the CSV files spreadsheets and older Polish programs write: the encoding and the separator found from
// the bytes, quoted fields (with separators, quotes and line breaks inside), any line ending.
namespace Csv
{

enum class Encoding { Utf8, Utf8Bom, Utf16, Windows1250, Iso88592 };

// "UTF-8 z BOM", "Windows-1250", … as the user is told.
QString encodingName(Encoding encoding);

struct Decoded {
    QString text;
    Encoding encoding = Encoding::Utf8;
};

// UTF-8 (with or without its byte-order mark) when the bytes are valid UTF-8, UTF-16 by its mark, otherwise
// the Polish single-byte code page whose reading gives more Polish letters (Windows-1250 unless ISO-8859-2 is
// plainly meant).
Decoded decode(const QByteArray& bytes);
// The bytes read in a given encoding, for a user who knows better.
QString decodeAs(const QByteArray& bytes, Encoding encoding);

// The separator of the text: ';', ',' or '\t', the one that splits the first records into the same number of
// fields, more than one; ';' when none does.
QChar detectSeparator(QStringView text);

// "średnik", "przecinek", "tabulator".
QString separatorName(QChar separator);

// The records of a text, kept as places in it: a long file costs little more than its text.
class Table
{
public:
    qsizetype recordCount() const { return static_cast<qsizetype>(m_recordStarts.size()); }
    qsizetype fieldCount(qsizetype record) const;
    // Empty beyond the record's last field.
    QStringView field(qsizetype record, qsizetype column) const;
    QStringList record(qsizetype record) const;
    // Nothing but blanks in any field.
    bool isBlank(qsizetype record) const;

    // Why the end of the file may be read wrongly; empty when it was read as written.
    QString problem;

private:
    friend Table parse(QString text, QChar separator);
    struct Place {
        uint32_t at; // the top bit: in m_unquoted
        uint32_t size;
    };
    QString m_text;
    QString m_unquoted; // fields with doubled quotes or text after their closing quote, as meant
    std::vector<Place> m_fields;
    std::vector<uint32_t> m_recordStarts; // the first field of each record
};

// Every record of the text. A blank line is a record of one empty field; the line break ending the file starts
// no record. A text of 2^31 characters or more is refused with a problem and no records.
Table parse(QString text, QChar separator);

// A field as written before our export guarded it against being read as a formula: "'=A1" → "=A1".
QString withoutFormulaGuard(const QString& field);
QStringView withoutFormulaGuard(QStringView field);

} // namespace Csv
