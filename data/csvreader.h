#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class QIODevice;

// Reading the CSV files spreadsheets and older Polish programs write: the encoding and the separator found from
// the bytes, quoted fields (with separators, quotes and line breaks inside), any line ending. Only text is read: a
// file with bytes no offered encoding reads as text, or with control characters, is refused, and so are records
// past the bounds of a table.
namespace Csv
{

enum class Encoding { Utf8, Utf8Bom, Utf16, Windows1250, Iso88592 };

// "UTF-8 z BOM", "Windows-1250", … as the user is told.
QString encodingName(Encoding encoding);

// Past these a file is not a table a person keeps: the reading stops with a message naming the record.
struct Limits {
    int columns = 256;      // the columns of the older spreadsheets
    int fieldChars = 32767; // what a spreadsheet's cell holds
};

// What the bytes of a whole file say, fed a piece at a time: the encoding that reads them as text, or why none
// does. However the file is cut into pieces, the answer is the one the whole file gives.
class Sniffer
{
public:
    void feed(QByteArrayView bytes);
    // Both after the last piece. UTF-8 with its mark whenever the file begins with the mark; UTF-8 when the bytes
    // are valid UTF-8, unless every character beyond the Latin letters in that reading is two Polish letters of a
    // code page ("SPÓŁKA" written in Windows-1250 is valid UTF-8 with a Cyrillic letter); UTF-16 by its mark or by
    // the zero bytes of its Latin letters; otherwise the Polish code page whose reading gives more Polish letters.
    Encoding encoding();
    // Why the file is no text in any offered encoding, naming it; empty when it is text. A control character is
    // text inside quotes (the export writes it so), and a sign of another kind of file outside them.
    QString refusal(const QString& fileName);

    // The first bytes that decide between UTF-16 and the byte-wise readings.
    static constexpr qsizetype headSize = 4096;

private:
    struct SingleByte {
        const std::array<char16_t, 256>* table;
        qint64 polish = 0;
        qint64 badLine = 0; // the line of the first byte that is no character; 0: none
    };
    // Once the head is whole (or at the end): UTF-16 or not, and the head read.
    void decide();
    void scan(QByteArrayView bytes);
    void feedUtf16(QByteArrayView bytes);
    SingleByte singleByteChoice() const;
    bool hasMark() const { return m_head.startsWith("\xEF\xBB\xBF"); }

    qint64 m_size = 0;
    QByteArray m_head; // the first bytes, for the marks of other kinds of file
    bool m_decided = false;
    bool m_quoted = false; // inside a quoted field, as far as the quotes tell
    int m_utf16 = 0;       // 0: not UTF-16; 1: little-endian; 2: big-endian
    QStringDecoder m_utf16Decoder;
    qint64 m_line = 1;
    bool m_afterCr = false;
    qint64 m_nulLine = 0;
    qint64 m_controlLine = 0;
    uint m_control = 0;
    // UTF-8
    int m_need = 0;
    uint32_t m_codePoint = 0;
    uint32_t m_least = 0;
    qint64 m_utf8BadLine = 0;
    qint64 m_foreign = 0; // characters beyond Latin (U+0180–U+04FF) in the UTF-8 reading
    SingleByte m_windows{nullptr}, m_iso{nullptr};
};

// Reads the records of a file one at a time, decoding on the way: a file of any size costs a piece of its text and
// the record being read.
class Reader
{
public:
    // From a device already open; a UTF-8 or UTF-16 byte-order mark is skipped.
    Reader(QIODevice& device, Encoding encoding, QChar separator, Limits limits = {});
    // From a text in memory.
    Reader(QStringView text, QChar separator, Limits limits = {});

    // The next record; false at the end, or where the reading stopped (error()).
    bool next();
    qsizetype fieldCount() const { return static_cast<qsizetype>(m_ends.size()); }
    // Empty beyond the record's last field.
    QStringView field(qsizetype column) const;
    QStringList record() const;
    // Nothing but blanks in any field.
    bool isBlank() const;
    // The record just read, counted from 1 as a spreadsheet numbers its rows.
    qint64 recordNumber() const { return m_records; }
    qint64 bytesRead() const { return m_bytesRead; }

    // Why the reading stopped before the end: a limit passed, a byte the encoding does not read, a control
    // character; empty when it did not.
    const QString& error() const { return m_error; }
    // Why the end of the file may be read wrongly (a quote never closed); the rest was read as one field.
    const QString& warning() const { return m_warning; }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteSeen };
    bool fill();
    void decode(QByteArrayView bytes);
    bool append(const QChar* from, qsizetype n);
    bool endField();
    void fail(const QString& text);

    QIODevice* m_device = nullptr;
    Encoding m_encoding = Encoding::Utf8;
    QChar m_separator;
    Limits m_limits;
    QStringDecoder m_decoder;
    const std::array<char16_t, 256>* m_table = nullptr;
    bool m_started = false;
    QByteArray m_bytes;
    QString m_chunk;
    qsizetype m_at = 0;
    qsizetype m_chunkEnd = 0; // where the decoded text stops being text
    QString m_chunkError;     // why, once the reading reaches it
    bool m_inMemory = false;
    qint64 m_bytesRead = 0;
    State m_state = State::FieldStart;
    bool m_skipLf = false;
    QString m_record;
    std::vector<qsizetype> m_ends;
    qsizetype m_fieldStart = 0;
    bool m_quoted = false;
    qint64 m_records = 0;
    QString m_error, m_warning;
};

struct Decoded {
    QString text;
    Encoding encoding = Encoding::Utf8;
};

// The whole of a small text: its encoding chosen as the Sniffer chooses it.
Decoded decode(const QByteArray& bytes);
// The bytes read in a given encoding, for a user who knows better.
QString decodeAs(const QByteArray& bytes, Encoding encoding);

// The separator of the text: ';', ',' or '\t', the one that splits the first records into the same number of
// fields, more than one; ';' when none does.
QChar detectSeparator(QStringView text);

// "średnik", "przecinek", "tabulator".
QString separatorName(QChar separator);

// Every record of a small text: a blank line is a record of one empty field; the line break ending the text
// starts no record.
struct Table {
    QList<QStringList> records;
    QString problem; // the reader's error, or its warning
};
Table parse(QStringView text, QChar separator, Limits limits = {});

// A field as written before our export guarded it against being read as a formula: "'=A1" → "=A1".
QString withoutFormulaGuard(const QString& field);
QStringView withoutFormulaGuard(QStringView field);

} // namespace Csv
