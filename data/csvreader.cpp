/*
 * Finds out which encoding and separator a CSV file uses and parses its records. Sniffer takes the
 * raw bytes in pieces and follows the UTF-8 and single-byte readings side by side, so that
 * encoding() and refusal() answer from its counters and first bad lines. Reader parses one record
 * per next() and calls fill() for another decoded piece whenever the current one runs out. An
 * error stays in the reader and ends it, so a caller loops on next() and looks at error() and
 * warning() afterwards.
 */
#include "csvreader.h"

#include <QIODevice>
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

constexpr char16_t noCharacter = 0xFFFF;
constexpr qint64 pieceSize = qint64(1) << 16;

// Each byte of a code page as a character; noCharacter where the code page has none.
std::array<char16_t, 256> codePage(const char* name)
{
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        // A new decoder for each byte, because an error stays set in a decoder: with a shared one,
        // the first undefined byte would mark those after it as undefined too.
        QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
        const QString c = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1)) : QString();
        // The C1 controls stand in for the bytes a code page leaves undefined (ICU maps Windows-1250's 0x98 so).
        const bool character = decoder.isValid() && !decoder.hasError() && c.size() == 1 &&
                               c.at(0) != QChar::ReplacementCharacter &&
                               !(c.at(0).unicode() >= 0x80 && c.at(0).unicode() < 0xA0);
        table[b] = character ? c.at(0).unicode() : (b < 0x80 ? char16_t(b) : noCharacter);
    }
    return table;
}

const std::array<char16_t, 256>& windows1250()
{
    static const std::array<char16_t, 256> table = codePage("windows-1250");
    return table;
}

const std::array<char16_t, 256>& iso88592()
{
    static const std::array<char16_t, 256> table = codePage("ISO-8859-2");
    return table;
}

bool isPolishLetter(char32_t c)
{
    switch (c) {
    case 0x104:
    case 0x105:
    case 0x106:
    case 0x107:
    case 0x118:
    case 0x119:
    case 0x141:
    case 0x142:
    case 0x143:
    case 0x144:
    case 0xD3:
    case 0xF3:
    case 0x15A:
    case 0x15B:
    case 0x179:
    case 0x17A:
    case 0x17B:
    case 0x17C:
        return true;
    default:
        return false;
    }
}

// Characters no text has: the C0 controls but the tab and the line breaks, DEL and the C1 controls.
bool isControl(char32_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c < 0xA0);
}

// 1: UTF-16 little-endian, 2: big-endian, by the byte-order mark or by the zero bytes of Latin letters; 0: neither.
int utf16Order(QByteArrayView head)
{
    if (head.startsWith("\xFF\xFE"))
        return 1;
    if (head.startsWith("\xFE\xFF"))
        return 2;
    const qsizetype pairs = std::min<qsizetype>(head.size(), 4096) / 2;
    qsizetype low = 0, high = 0; // pairs whose second, or first, byte alone is zero
    for (qsizetype i = 0; i < pairs; ++i) {
        const bool first = head[2 * i] == 0, second = head[2 * i + 1] == 0;
        low += second && !first;
        high += first && !second;
    }
    // At least half of the pairs must have their zero on the same side and none on the other. The
    // text A; in little-endian is 41 00 3B 00: two pairs, low 2, high 0, so the answer is 1. Pairs
    // that are zero in both bytes count for neither side, so a run of zeros is not taken for text.
    if (pairs >= 2 && low * 2 >= pairs && high == 0)
        return 1;
    if (pairs >= 2 && high * 2 >= pairs && low == 0)
        return 2;
    return 0;
}

QStringDecoder utf16Decoder(int order)
{
    // With its mark the decoder follows it and skips it.
    return QStringDecoder(order == 2   ? QStringConverter::Utf16BE
                          : order == 1 ? QStringConverter::Utf16LE
                                       : QStringConverter::Utf16);
}

// 32767 → "32 767".
QString grouped(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

QString hexByte(uint b)
{
    return QStringLiteral("0x") + QString::number(b, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

} // namespace

// ---- Sniffer ----

void Sniffer::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    m_size += bytes.size();
    if (!m_decided) {
        // The first headSize bytes are held back, since the choice between UTF-16 and the
        // byte-wise readings has to be made before anything is counted. Once the head is full
        // decide() scans it, and only what follows it in this piece goes on to scan().
        const qsizetype taken = std::min(bytes.size(), headSize - m_head.size());
        m_head += bytes.first(taken);
        if (m_head.size() < headSize)
            return;
        decide();
        bytes = bytes.sliced(taken);
    }
    scan(bytes);
}

void Sniffer::decide()
{
    if (m_decided)
        return;
    // Set before the scan and checked on entry, so the head is counted once, whether feed() filled
    // it or encoding() or refusal() asks about a file shorter than the head.
    m_decided = true;
    m_windows.table = &windows1250();
    m_iso.table = &iso88592();
    m_utf16 = hasMark() ? 0 : utf16Order(m_head); // UTF-8's mark says what the zero bytes are not
    if (m_utf16)
        m_utf16Decoder = utf16Decoder(m_utf16);
    scan(m_head);
}

void Sniffer::scan(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_utf16) {
        feedUtf16(bytes);
        return;
    }
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (m_need == 0 && p[i] >= 0x20 && p[i] < 0x7F) { // most of a file: printable ASCII, the same in every reading
            m_quoted = m_quoted != (p[i] == '"');
            while (i + 1 < n && p[i + 1] >= 0x20 && p[i + 1] < 0x7F)
                m_quoted = m_quoted != (p[++i] == '"');
            m_afterCr = false;
            continue;
        }
        const uchar b = p[i];
        if (b < 0x80) {
            // An ASCII byte while continuation bytes are still due means the UTF-8 sequence was
            // cut short. The fast path above requires m_need to be 0 so that such a byte arrives
            // here. Only the first bad line is kept, for the message.
            if (m_need > 0 && !m_utf8BadLine)
                m_utf8BadLine = m_line;
            m_need = 0;
            if (b == '"')
                m_quoted = !m_quoted;
            if (b == '\n') {
                // CR has already counted the line, so the LF of a CRLF pair adds nothing. The flag
                // is a member because the pair may be split between two pieces.
                if (!m_afterCr)
                    ++m_line;
                m_afterCr = false;
                continue;
            }
            if (b == '\r') {
                ++m_line;
                m_afterCr = true;
                continue;
            }
            m_afterCr = false;
            if (m_quoted) // the export's own text
                continue;
            if (b == 0) {
                if (!m_nulLine)
                    m_nulLine = m_line;
            } else if (isControl(b) && !m_controlLine) {
                m_controlLine = m_line;
                m_control = b;
            }
            continue;
        }
        m_afterCr = false;
        // Both code pages are judged even after UTF-8 has failed, so this has to stay ahead of the
        // check that skips the rest.
        for (SingleByte* single : {&m_windows, &m_iso}) {
            const char16_t c = (*single->table)[b];
            if (c == noCharacter || isControl(c)) {
                if (!single->badLine)
                    single->badLine = m_line;
            } else if (isPolishLetter(c)) {
                ++single->polish;
            }
        }
        if (m_utf8BadLine)
            continue;
        const auto bad = [&] {
            m_utf8BadLine = m_line;
            m_need = 0;
        };
        if (m_need == 0) {
            // The lead byte gives the number of continuation bytes, its own payload bits and the
            // smallest code point that needs this length. For ą, C4 85: 0xC4 leaves 4 with one
            // byte due, 0x85 adds 5, and 4 << 6 | 5 is 0x105, above the least 0x80. C0, C1 and F5
            // to FF begin no valid sequence.
            if (b >= 0xC2 && b <= 0xDF) {
                m_need = 1;
                m_codePoint = b & 0x1F;
                m_least = 0x80;
            } else if (b >= 0xE0 && b <= 0xEF) {
                m_need = 2;
                m_codePoint = b & 0x0F;
                m_least = 0x800;
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_need = 3;
                m_codePoint = b & 0x07;
                m_least = 0x10000;
            } else {
                bad();
            }
            continue;
        }
        if ((b & 0xC0) != 0x80) {
            bad();
            continue;
        }
        m_codePoint = (m_codePoint << 6) | (b & 0x3F);
        if (--m_need > 0)
            continue;
        // A completed code point is still refused when a shorter sequence would have held it, when
        // it lies beyond Unicode, when it is a surrogate half, or when it is a control outside
        // quotes. Those from 0x180 to 0x4FF are valid but unlikely in Polish text, and encoding()
        // weighs their number.
        if (m_codePoint < m_least || m_codePoint > 0x10FFFF || (m_codePoint >= 0xD800 && m_codePoint <= 0xDFFF) ||
            (isControl(m_codePoint) && !m_quoted))
            bad();
        else if (m_codePoint >= 0x180 && m_codePoint <= 0x4FF)
            ++m_foreign;
    }
}

void Sniffer::feedUtf16(QByteArrayView bytes)
{
    const QString text = m_utf16Decoder.decode(bytes);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n') {
            if (!m_afterCr)
                ++m_line;
            m_afterCr = false;
            continue;
        }
        m_afterCr = u == u'\r';
        if (u == u'"')
            m_quoted = !m_quoted;
        if (m_afterCr) {
            ++m_line;
        } else if ((u == 0 || isControl(u)) && !m_quoted) {
            if (!m_controlLine) {
                m_controlLine = m_line;
                m_control = u;
            }
        } else if (u == QChar::ReplacementCharacter && m_utf16Decoder.hasError() && !m_utf8BadLine) {
            // Despite its name this holds the first unreadable line of a UTF-16 file too. A U+FFFD
            // counts only if the decoder has met an error, as a file may contain that character
            // itself.
            m_utf8BadLine = m_line;
        }
    }
}

Sniffer::SingleByte Sniffer::singleByteChoice() const
{
    if (!m_windows.badLine && !m_iso.badLine)
        // Both read every byte; they differ in ą, ś, ź and their capitals, which the wrong one shows as signs
        // (±, ¶, ¼ …) that Polish text hardly has.
        return m_iso.polish > m_windows.polish ? m_iso : m_windows;
    if (!m_iso.badLine)
        return m_iso;
    // When both pages have a bad line the result carries one, and encoding() sees from it that no
    // single-byte reading works.
    return m_windows;
}

Encoding Sniffer::encoding()
{
    decide();
    if (m_utf16)
        return Encoding::Utf16;
    // The mark is the writer's word for its encoding: no guess from the letters overrides it.
    if (hasMark())
        return Encoding::Utf8Bom;
    const Encoding utf8 = Encoding::Utf8;
    if (m_size == 0)
        return utf8;
    const bool utf8Reads = !m_utf8BadLine && m_need == 0;
    const SingleByte single = singleByteChoice();
    // Valid UTF-8 yields to a code page only if that page reads every byte and gives at least two
    // Polish letters for each foreign character. The bytes D3 A3 make one foreign character
    // (0x4E3) but two Polish letters in either page, and 2 >= 2 * 1, so the code pages win, and
    // Windows-1250 by the tie between them.
    const bool singleReads = !single.badLine;
    // Characters beyond Latin from a code page's capitals: Ó and Ł (D3 A3) form a valid UTF-8 Cyrillic ӣ.
    if (utf8Reads && !(m_foreign > 0 && singleReads && single.polish >= 2 * m_foreign))
        return utf8;
    if (singleReads)
        return single.table == &iso88592() ? Encoding::Iso88592 : Encoding::Windows1250;
    // No reading fits; UTF-8 is a nominal answer here, and refusal() gives the reason for the same
    // content.
    return utf8;
}

QString Sniffer::refusal(const QString& fileName)
{
    decide();
    if (m_size == 0)
        return {};
    QString why;
    if (m_utf16) {
        if (m_controlLine)
            why = QStringLiteral("Plik %1 nie jest plikiem tekstowym: w wierszu %2 ma znak sterujący (kod %3).")
                      .arg(fileName)
                      .arg(m_controlLine)
                      .arg(hexByte(m_control));
        else if (m_utf8BadLine)
            why = QStringLiteral("Pliku %1 nie da się odczytać jako tekstu UTF-16: wiersz %2 ma bajty, które nie są "
                                 "znakami.")
                      .arg(fileName)
                      .arg(m_utf8BadLine);
    } else if (m_nulLine) {
        why = QStringLiteral("Plik %1 nie jest plikiem tekstowym: w wierszu %2 ma bajty zerowe, jakich tekst nie "
                             "zawiera.")
                  .arg(fileName)
                  .arg(m_nulLine);
    } else if (m_controlLine) {
        why = QStringLiteral("Plik %1 nie jest plikiem tekstowym: w wierszu %2 ma znak sterujący (kod %3).")
                  .arg(fileName)
                  .arg(m_controlLine)
                  .arg(hexByte(m_control));
    } else if (hasMark() && (m_utf8BadLine || m_need > 0)) {
        why = QStringLiteral("Pliku %1 nie da się odczytać jako tekstu UTF-8, choć zaczyna się znacznikiem tego "
                             "kodowania (BOM): wiersz %2 ma bajty, które w nim nie są znakami.")
                  .arg(fileName)
                  .arg(m_utf8BadLine ? m_utf8BadLine : m_line);
    } else if ((m_utf8BadLine || m_need > 0) && m_windows.badLine && m_iso.badLine) {
        const SingleByte& further = m_windows.badLine >= m_iso.badLine ? m_windows : m_iso;
        why = QStringLiteral("Pliku %1 nie da się odczytać jako tekstu w żadnym z kodowań UTF-8, UTF-16, "
                             "Windows-1250 i ISO-8859-2 (wiersz %2).")
                  .arg(fileName)
                  .arg(further.badLine);
    }
    if (why.isEmpty())
        return {};
    // The kinds of file people pick by mistake, named.
    static const std::pair<const char*, const char*> kinds[] = {
        {"\x89PNG\r\n\x1A\n", "obrazem PNG"},
        {"\xFF\xD8\xFF", "obrazem JPEG"},
        {"GIF8", "obrazem GIF"},
        {"%PDF-", "dokumentem PDF"},
        {"PK\x03\x04", "archiwum ZIP (może skoroszytem .xlsx lub .ods)"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "skoroszytem lub dokumentem pakietu Office 97–2003 (.xls, .doc)"},
    };
    // Signatures are compared only after a reason to refuse was found, so a readable text that
    // happens to begin with GIF8 still passes. A match replaces the reason with the kind of file.
    for (const auto& [mark, kind] : kinds)
        if (m_head.startsWith(mark)) {
            why =
                QStringLiteral("Plik %1 jest %2, a nie plikiem CSV z tekstem.").arg(fileName, QString::fromUtf8(kind));
            break;
        }
    return why + QStringLiteral(" Nic nie zaimportowano. Zapisz dane w arkuszu jako plik CSV i wybierz ten plik.");
}

// ---- Reader ----

Reader::Reader(QIODevice& device, Encoding encoding, QChar separator, Limits limits)
    : m_device(&device), m_encoding(encoding), m_separator(separator), m_limits(limits)
{
    // UTF-16 gets no decoder here, because fill() takes its byte order from the first piece.
    if (encoding == Encoding::Windows1250)
        m_table = &windows1250();
    else if (encoding == Encoding::Iso88592)
        m_table = &iso88592();
    else if (encoding != Encoding::Utf16)
        m_decoder = QStringDecoder(QStringConverter::Utf8); // skips the mark
}

Reader::Reader(QStringView text, QChar separator, Limits limits)
    : m_separator(separator), m_limits(limits), m_chunk(text.toString()), m_chunkEnd(text.size()), m_inMemory(true)
{
}

void Reader::decode(QByteArrayView bytes)
{
    m_chunk.clear();
    m_at = 0;
    if (m_table) {
        m_chunk.resize(bytes.size());
        char16_t* out = reinterpret_cast<char16_t*>(m_chunk.data());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar b = static_cast<uchar>(bytes[i]);
            const char16_t c = (*m_table)[b];
            // Characters before the bad byte stay readable: the chunk is cut there and the error
            // waits in m_chunkError until fill() is called for more. So the complete records ahead
            // of it still come out, and the error names the right one.
            if (c == noCharacter) {
                m_chunkEnd = i;
                // The record number is not known yet, so %1 is put in for %2 and fill() replaces
                // it later. One arg() call with all three values leaves that inserted %1 alone.
                m_chunkError = QStringLiteral("W wierszu %2 pliku jest bajt %1, który w kodowaniu %3 nie jest "
                                              "znakiem. Wybierz inne kodowanie.")
                                   .arg(hexByte(b), QStringLiteral("%1"), encodingName(m_encoding));
                m_chunk.truncate(i);
                return;
            }
            out[i] = c;
        }
        m_chunkEnd = m_chunk.size();
        return;
    }
    const bool erred = m_decoder.hasError();
    m_chunk = m_decoder.decode(bytes);
    m_chunkEnd = m_chunk.size();
    if (!erred && m_decoder.hasError()) {
        m_chunkEnd = std::max<qsizetype>(0, m_chunk.indexOf(QChar::ReplacementCharacter));
        m_chunkError = QStringLiteral("W wierszu %1 pliku są bajty, których kodowanie %2 nie czyta jako tekstu. "
                                      "Wybierz inne kodowanie.")
                           .arg(QStringLiteral("%1"), encodingName(m_encoding));
    }
}

bool Reader::fill()
{
    if (!m_chunkError.isEmpty()) {
        fail(m_chunkError.arg(m_records + 1));
        return false;
    }
    if (m_inMemory || !m_device)
        return false;
    for (;;) {
        m_bytes.resize(pieceSize);
        const qint64 n = m_device->read(m_bytes.data(), pieceSize);
        if (n <= 0)
            return false;
        m_bytesRead += n;
        const QByteArrayView bytes(m_bytes.constData(), n);
        if (!m_started) {
            m_started = true;
            if (m_encoding == Encoding::Utf16)
                m_decoder = utf16Decoder(utf16Order(bytes));
        }
        decode(bytes);
        // A piece may decode to nothing, as when it holds only a byte-order mark, and then the
        // loop reads on. If nothing is left because its first byte is bad, the inner fill()
        // reports the error and returns false.
        if (m_chunkEnd > 0 || !m_chunkError.isEmpty())
            return m_chunkEnd > 0 || fill();
    }
}

void Reader::fail(const QString& text)
{
    if (m_error.isEmpty())
        m_error = text;
}

bool Reader::append(const QChar* from, qsizetype n)
{
    if (n == 0)
        return true;
    // All fields of a record lie end to end in m_record, so the field's length is counted from
    // m_fieldStart. A field of exactly fieldChars is allowed, and checking before appending keeps
    // an unclosed quote from pulling the rest of a large file into memory.
    if (m_record.size() - m_fieldStart + n > m_limits.fieldChars) {
        fail(
            QStringLiteral("Pole w wierszu %1 pliku ma więcej niż %2 znaków — więcej, niż mieści komórka arkusza. "
                           "Sprawdź, czy to właściwy plik.")
                .arg(m_records + 1)
                .arg(grouped(m_limits.fieldChars)) +
            (m_quoted ? QStringLiteral(" Być może cudzysłów otwarty w tym wierszu nie został zamknięty.") : QString()));
        return false;
    }
    m_record.append(from, n);
    return true;
}

bool Reader::endField()
{
    if (fieldCount() >= m_limits.columns) {
        fail(QStringLiteral("Wiersz %1 pliku ma więcej niż %2 kolumn. Zostaw w arkuszu tylko kolumny z danymi i "
                            "zapisz plik ponownie.")
                 .arg(m_records + 1)
                 .arg(grouped(m_limits.columns)));
        return false;
    }
    m_ends.push_back(m_record.size());
    m_fieldStart = m_record.size();
    return true;
}

// Runs a state machine over the chunk. The state, the quote flag and the partial record are
// members, so a field may run across several chunks; the loop is left only at the end of a record,
// the end of the input or an error. m_record is reused, so views from field() hold only until the
// next call.
bool Reader::next()
{
    if (!m_error.isEmpty())
        return false;
    m_record.clear();
    m_ends.clear();
    m_fieldStart = 0;
    m_quoted = false;
    m_state = State::FieldStart;
    // Tells a last line without a line break from the end after one: a, LF, b gives two records,
    // while a, LF gives one.
    bool begun = false;
    const char16_t separator = m_separator.unicode();
    const auto control = [this](char16_t c) {
        fail(QStringLiteral("W wierszu %1 pliku jest znak sterujący (kod %2), jakiego nie ma w tekście: to nie jest "
                            "plik CSV z tekstem.")
                 .arg(m_records + 1)
                 .arg(hexByte(c)));
        return false;
    };
    for (;;) {
        if (m_at >= m_chunkEnd) {
            if (fill())
                continue;
            if (!m_error.isEmpty() || !begun)
                return false;
            if (m_state == State::Quoted && m_warning.isEmpty())
                m_warning = QStringLiteral("Cudzysłów otwarty w wierszu %1 nie został zamknięty: reszta pliku jest "
                                           "jednym polem.")
                                .arg(m_records + 1);
            if (!endField())
                return false;
            ++m_records;
            return true;
        }
        const QChar* text = m_chunk.constData();
        // The LF of a CRLF pair is dropped on the call after the one that CR ended, since it may
        // be in a chunk not read yet. This comes before begun is set, so a final CRLF does not
        // start an empty record.
        if (m_skipLf) {
            m_skipLf = false;
            if (text[m_at] == QLatin1Char('\n')) {
                ++m_at;
                continue;
            }
        }
        begun = true;
        switch (m_state) {
        case State::FieldStart:
            m_quoted = text[m_at] == QLatin1Char('"');
            if (m_quoted) {
                m_state = State::Quoted;
                ++m_at;
                break;
            }
            // The character is not consumed: the unquoted state looks at it again, so a separator
            // right here ends an empty field.
            m_state = State::Unquoted;
            [[fallthrough]];
        case State::Unquoted: {
            qsizetype i = m_at;
            char16_t c = 0;
            for (; i < m_chunkEnd; ++i) {
                c = text[i].unicode();
                if (c == separator || c < 0x20 || (c >= 0x7F && c < 0xA0))
                    break;
            }
            if (!append(text + m_at, i - m_at))
                return false;
            m_at = i;
            if (i == m_chunkEnd)
                break;
            ++m_at;
            // The separator is compared before the tab, so with a tab as separator it ends the
            // field, and otherwise a tab is ordinary text.
            if (c == separator) {
                if (!endField())
                    return false;
                m_state = State::FieldStart;
            } else if (c == u'\r' || c == u'\n') {
                m_skipLf = c == u'\r';
                if (!endField())
                    return false;
                ++m_records;
                return true;
            } else if (c == u'\t') {
                if (!append(text + i, 1))
                    return false;
            } else {
                return control(c);
            }
            break;
        }
        case State::Quoted: {
            qsizetype i = m_at;
            char16_t c = 0;
            for (; i < m_chunkEnd; ++i) {
                c = text[i].unicode();
                if (c == u'"') // inside quotes every other character is the field's, controls too
                    break;
            }
            if (!append(text + m_at, i - m_at))
                return false;
            m_at = i;
            if (i == m_chunkEnd)
                break;
            ++m_at;
            m_state = State::QuoteSeen;
            break;
        }
        // Whether a quote closes the field shows only in the next character, which may be in the
        // next chunk, hence a state of its own. From "a""b" the field is a"b; from "a"b it is ab,
        // because the b is left for the unquoted state.
        case State::QuoteSeen:
            if (text[m_at] == QLatin1Char('"')) { // a doubled quote: one quote meant
                if (!append(text + m_at, 1))
                    return false;
                ++m_at;
                m_state = State::Quoted;
            } else {
                // Whatever follows the closing quote up to the separator belongs to the field, as spreadsheets
                // read it.
                m_state = State::Unquoted;
            }
            break;
        }
    }
}

QStringView Reader::field(qsizetype column) const
{
    // A column the record lacks gives an empty view, so short rows need no check by the caller.
    // For ab;c the record is abc with ends 2 and 3, so column 1 starts at 2 and has length 1.
    if (column < 0 || column >= fieldCount())
        return {};
    const qsizetype start = column == 0 ? 0 : m_ends[static_cast<size_t>(column - 1)];
    return QStringView(m_record).sliced(start, m_ends[static_cast<size_t>(column)] - start);
}

QStringList Reader::record() const
{
    QStringList fields;
    fields.reserve(fieldCount());
    for (qsizetype c = 0; c < fieldCount(); ++c)
        fields << field(c).toString();
    return fields;
}

bool Reader::isBlank() const
{
    for (qsizetype c = 0; c < fieldCount(); ++c)
        if (!field(c).trimmed().isEmpty())
            return false;
    return true;
}

// ---- whole texts ----

QString decodeAs(const QByteArray& bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom: {
        QStringDecoder decoder(QStringConverter::Utf8); // skips the mark
        return decoder.decode(bytes);
    }
    case Encoding::Utf16: {
        QStringDecoder decoder = utf16Decoder(utf16Order(bytes));
        return decoder.decode(bytes);
    }
    case Encoding::Windows1250:
    case Encoding::Iso88592: {
        const auto& table = encoding == Encoding::Windows1250 ? windows1250() : iso88592();
        QString text(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // Unlike Reader, which stops at an undefined byte, this puts U+FFFD in its place and
            // goes on, so the text keeps one character for each byte.
            const char16_t c = table[static_cast<uchar>(bytes[i])];
            text[i] = c == noCharacter ? QChar(QChar::ReplacementCharacter) : QChar(c);
        }
        return text;
    }
    }
    return {};
}

Decoded decode(const QByteArray& bytes)
{
    // refusal() is not consulted here, so content that no encoding reads comes back as UTF-8 text
    // with replacement characters.
    Sniffer sniffer;
    sniffer.feed(bytes);
    const Encoding encoding = sniffer.encoding();
    return {decodeAs(bytes, encoding), encoding};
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

QChar detectSeparator(QStringView text)
{
    // Enough records to see the pattern, not the whole file.
    constexpr int sample = 50;
    // Stays the answer when no candidate splits the usual record into two fields or more, as with
    // a file of one column.
    QChar best = QLatin1Char(';');
    double bestScore = 0;
    for (const QChar candidate : {QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char(',')}) {
        Reader reader(text, candidate);
        std::map<qsizetype, int> counts;
        int records = 0;
        while (records < sample && reader.next())
            if (!(reader.fieldCount() == 1 && reader.field(0).isEmpty())) { // a blank line says nothing
                ++counts[reader.fieldCount()];
                ++records;
            }
        if (records == 0)
            continue;
        // The map is in ascending order and the first maximum is taken, so a tie goes to the
        // smaller field count.
        const auto mode = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (mode->first < 2)
            continue;
        // The share of records with the usual field count, then the count itself.
        const double score = double(mode->second) / records * 1000 + double(std::min<qsizetype>(mode->first, 999));
        // The share weighs up to 1000 and the count at most 999, so regularity mostly decides: 9
        // of 10 records with 3 fields score 903, and 10 of 10 with 2 fields score 1002. On equal
        // scores the earlier candidate stays, in the order semicolon, tab, comma.
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

Table parse(QStringView text, QChar separator, Limits limits)
{
    Table table;
    Reader reader(text, separator, limits);
    while (reader.next())
        table.records << reader.record();
    // Records read before an error stay in the table beside the problem, so a caller has to look
    // at both. An error takes precedence over a warning.
    table.problem = reader.error().isEmpty() ? reader.warning() : reader.error();
    return table;
}

// One apostrophe less before apostrophes and a formula's sign: the export adds one to a value that had them.
QStringView withoutFormulaGuard(QStringView field)
{
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    qsizetype apostrophes = 0;
    while (apostrophes < field.size() && field.at(apostrophes) == QLatin1Char('\''))
        ++apostrophes;
    // '=1 becomes =1 and ''-5 becomes '-5, while 'abc stays as it is, since no formula sign
    // follows. The size check covers a field of apostrophes alone.
    if (apostrophes > 0 && apostrophes < field.size() && formulaStart.contains(field.at(apostrophes)))
        return field.sliced(1);
    return field;
}

QString withoutFormulaGuard(const QString& field)
{
    // At most one apostrophe is taken off, so equal sizes mean an unchanged field, and that
    // QString is returned shared instead of copied.
    const QStringView without = withoutFormulaGuard(QStringView(field));
    return without.size() == field.size() ? field : without.toString();
}

} // namespace Csv
