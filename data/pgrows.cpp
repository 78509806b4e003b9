/*
 * Turns the rows a PostgreSQL server sends, as a query result or as a binary COPY stream, into
 * typed cells of a RowStorage. The first two fields are a row's key and version; the others,
 * except _klucz, become columns typed after the server's type identifiers. A reader's constructor
 * checks every row, throws DbError at the first unreadable one, and notes each row's key and
 * place, sorted when asked. next() then decodes row by row, relying on those checks. Text and
 * dates go to the storage's arena, their cells holding offset and length.
 */
#include "pgrows.h"

#include "dberror.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace PgRows
{
namespace
{

// Type identifiers of the server's built-in types that the registers use.
enum : uint32_t {
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    XidOid = 28,
    Float4Oid = 700,
    Float8Oid = 701,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    NumericOid = 1700
};

// The dates the server keeps, in days since 2000-01-01: from 4714-11-24 BC to 5874897-12-31, and the infinities.
constexpr int32_t firstDay = -2451545, lastDay = 2145031948;

// Reads through unsigned char, so that a byte above 127 isn't sign-extended into the higher ones,
// and byte by byte, so that p needs no alignment. The bytes 00 00 01 02 give 258. The caller makes
// sure that four bytes are there.
uint32_t bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}

uint64_t bigEndian64(const char* p)
{
    return (uint64_t{bigEndian32(p)} << 32) | bigEndian32(p + 4);
}

// Copies the bits unchanged, so that a double parsed from text fills a cell just as one read by
// bigEndian64 from the binary form does.
uint64_t doubleBits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

bool dateInRange(int32_t days)
{
    // The two infinities are the extremes of int32 and lie outside firstDay..lastDay, so they are
    // let through by name.
    return days == INT32_MAX || days == INT32_MIN || (days >= firstDay && days <= lastDay);
}

// A date as the server writes it in ISO style: days since 2000-01-01 to the civil date (the server's own
// Julian day arithmetic), "BC" before year 1, and its two infinities. The days are in the server's range.
void appendDate(std::string& out, int32_t days)
{
    if (days == INT32_MAX) {
        out += "infinity";
        return;
    }
    if (days == INT32_MIN) {
        out += "-infinity";
        return;
    }
    // Counting from firstDay makes the number non-negative before it turns unsigned; even lastDay
    // - firstDay still fits in an int32. Day 0 gives 2451545 + 32044 = 2483589.
    unsigned julian = static_cast<unsigned>(days - firstDay) + 32044;
    unsigned quad = julian / 146097;
    // Adds back the leap days that century years lack, so that plain four-year cycles of 1461 days
    // can follow. For day 0, quad is 16 and the remainder 146037, so 60 + 48 + 3 is added, giving
    // 2483700, which is exactly 1700 cycles.
    const unsigned extra = (julian - quad * 146097) * 4 + 3;
    julian += 60 + quad * 3 + extra / 146097;
    quad = julian / 1461;
    julian -= quad * 1461;
    int y = static_cast<int>(julian * 4 / 1461);
    // Moves the day within the year so that the month formula below, with its months of about 30.6
    // days, can split it. For day 0, y and the remainder are 0, so this gives 306 + 123 = 429, and
    // y becomes 6800, the year 2000.
    julian = ((y != 0) ? ((julian + 305) % 365) : ((julian + 306) % 366)) + 123;
    y += static_cast<int>(quad * 4);
    const int year = y - 4800;
    // With 429 from day 0, quad is 429 * 2141 / 65536 = 14, the day is 429 - 428 = 1 and the month
    // (14 + 10) % 12 + 1 = 1: 2000-01-01.
    quad = julian * 2141 / 65536;
    const unsigned day = julian - 7834 * quad / 256;
    const unsigned month = (quad + 10) % 12 + 1;
    // Written by hand: a table has a date in every row.
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    // Writes digits backwards from p, padded with zeros to at least `width`: 5 in width 2 gives
    // "05". A longer number keeps all its digits, as years above 9999 need. Because the buffer
    // fills from its end, the parts are put in reverse: BC, day, month, year.
    const auto put = [&p](unsigned value, int width) {
        do {
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
            --width;
        } while (value > 0 || width > 0);
    };
    if (year <= 0) {
        p -= 3;
        std::memcpy(p, " BC", 3);
    }
    put(day, 2);
    *--p = '-';
    put(month, 2);
    *--p = '-';
    // There is no year 0 in the written form: a computed 0 is 1 BC and -4713 is 4714 BC, hence 1 -
    // year.
    put(static_cast<unsigned>(year > 0 ? year : 1 - year), 4);
    out.append(p, static_cast<size_t>(end - p));
}

// Packs the text's offset in the arena into the cell's high 32 bits and its length into the low
// 32: "abc" added to an arena of 10 bytes gives 10 << 32 | 3. The limit keeps both halves within
// 32 bits, and is tested before appending, so a refused text leaves the arena as it was.
void appendText(RowStorage& into, std::string_view text, uint64_t& cell, uint8_t& tag)
{
    if (into.arena.size() + text.size() > UINT32_MAX)
        throw DbError(QStringLiteral("Tabela jest zbyt duża, by ją wczytać."));
    cell = (static_cast<uint64_t>(into.arena.size()) << 32) | text.size();
    tag = RowStorage::TagText;
    into.arena.append(text);
}

// The width of a type's binary form; -1 for any.
int binaryWidth(uint32_t type)
{
    switch (type) {
    case Int2Oid:
        return 2;
    case Int4Oid:
    case DateOid:
    case XidOid:
        return 4;
    case Int8Oid:
    case Float8Oid:
        return 8;
    default:
        return -1;
    }
}

// The width is compared first, because the date test reads four bytes. Types without a width here,
// such as text, pass with any length, also empty.
bool binaryFits(uint32_t type, std::string_view v)
{
    const int width = binaryWidth(type);
    if (width >= 0 && v.size() != static_cast<size_t>(width))
        return false;
    return type != DateOid || dateInRange(static_cast<int32_t>(bigEndian32(v.data())));
}

// An integer in binary form of an integer type whose width fits.
std::optional<int64_t> binaryInteger(uint32_t type, std::string_view v)
{
    if (!binaryFits(type, v))
        return std::nullopt;
    switch (type) {
    case Int2Oid:
        // The cast to int16_t restores the sign: the bytes FF FE make 65534, which becomes -2.
        return static_cast<int16_t>((static_cast<unsigned char>(v[0]) << 8) | static_cast<unsigned char>(v[1]));
    case Int4Oid:
        return static_cast<int32_t>(bigEndian32(v.data()));
    case XidOid:
        // A transaction identifier is unsigned, so it widens without a sign: FF FF FF FF is
        // 4294967295 here but -1 as an Int4Oid.
        return bigEndian32(v.data());
    case Int8Oid:
        return static_cast<int64_t>(bigEndian64(v.data()));
    default:
        return std::nullopt;
    }
}

// An integer in text form, the whole of it.
std::optional<int64_t> textInteger(std::string_view v)
{
    int64_t n = 0;
    const char* end = v.data() + v.size();
    const auto [stop, error] = std::from_chars(v.data(), end, n);
    // Refuses empty text, a number outside int64 and anything left over after the digits, as in
    // "12a". from_chars takes no leading space or plus sign either.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return n;
}

// A number in text form as the server writes float and numeric (digits, NaN, Infinity), the whole of it. A
// numeric beyond a double's range is its infinity, or zero when it is that small.
std::optional<double> textReal(std::string_view v)
{
    double d = 0;
    const char* end = v.data() + v.size();
    const auto [stop, error] = std::from_chars(v.data(), end, d);
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return std::nullopt;
    // from_chars reports overflow and underflow with the same error, so the text itself has to
    // tell them apart. With an exponent its sign decides: 1e400 becomes infinity, 1e-400 zero.
    if (error == std::errc::result_out_of_range) {
        const bool negative = v.front() == '-';
        const size_t exponent = v.find_first_of("eE");
        bool large;
        if (exponent != std::string_view::npos && exponent + 1 < v.size())
            large = v[exponent + 1] != '-';
        else {
            // Without an exponent, the first character after the sign and leading zeros decides: a
            // digit means a huge whole part, a point means a tiny fraction. So -0.000…1, too small
            // for a double, becomes -0.0.
            const size_t digit = v.find_first_not_of("-0");
            large = digit != std::string_view::npos && v[digit] != '.';
        }
        d = large ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
    }
    return d;
}

bool textFits(FieldType type, std::string_view v)
{
    switch (type) {
    case FieldType::Integer:
        return textInteger(v).has_value();
    case FieldType::Real:
        return textReal(v).has_value();
    // Text and dates are stored as they were sent, so there is nothing to parse that could fail.
    default:
        return true;
    }
}

// Types not listed are kept as text. Float4Oid and NumericOid count as real numbers although
// readableInBinary doesn't accept them, so their values are read from the text form only.
FieldType fieldTypeOf(uint32_t type)
{
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        return FieldType::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return FieldType::Real;
    case DateOid:
        return FieldType::Date;
    default:
        return FieldType::Text;
    }
}

// The same values as the text form gives: integers, doubles bit for bit, dates in ISO text, text as sent. The
// value fits its type.
void readBinaryCell(uint32_t type, std::string_view v, RowStorage& into, uint64_t& cell, uint8_t& tag)
{
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        // Dereferenced without a test: both readers have already put this value through binaryFits
        // in their constructors. A negative integer keeps its two's complement bits in the cell.
        cell = static_cast<uint64_t>(*binaryInteger(type, v));
        tag = RowStorage::TagInt;
        return;
    case Float8Oid:
        cell = bigEndian64(v.data());
        tag = RowStorage::TagReal;
        return;
    case DateOid: {
        // The length of the written date isn't known beforehand, so the arena's size is taken
        // before and after, and the limit is tested once the date is in.
        const size_t from = into.arena.size();
        appendDate(into.arena, static_cast<int32_t>(bigEndian32(v.data())));
        if (into.arena.size() > UINT32_MAX)
            throw DbError(QStringLiteral("Tabela jest zbyt duża, by ją wczytać."));
        cell = (static_cast<uint64_t>(from) << 32) | (into.arena.size() - from);
        tag = RowStorage::TagText;
        return;
    }
    // Only text types get here, as requireBinaryColumns refuses columns of other types before a
    // row is read.
    default:
        appendText(into, v, cell, tag);
    }
}

void readTextCell(FieldType type, std::string_view v, RowStorage& into, uint64_t& cell, uint8_t& tag)
{
    switch (type) {
    case FieldType::Integer:
        cell = static_cast<uint64_t>(*textInteger(v));
        tag = RowStorage::TagInt;
        return;
    case FieldType::Real:
        cell = doubleBits(*textReal(v));
        tag = RowStorage::TagReal;
        return;
    default:
        appendText(into, v, cell, tag);
    }
}

// A result's rows, each checked whole when the reader is made.
class ResultReader final : public Reader
{
public:
    // m_binary is initialized from m_cells, not from the parameter, which has been moved from by
    // then; this needs m_cells to be declared before m_binary.
    ResultReader(const std::vector<Field>& fields, std::unique_ptr<Cells> cells, bool ordered)
        : Reader(fields), m_cells(std::move(cells)), m_binary(m_cells->binary())
    {
        // The key and the version must both be there, since integer() looks up fields 0 and 1 in
        // m_shape.
        if (m_shape.size() < 2)
            refuse(-1);
        if (m_binary)
            requireBinaryColumns();
        const int rows = m_cells->rows();
        m_order.reserve(static_cast<size_t>(std::max(rows, 0)));
        for (int r = 0; r < rows; ++r) {
            // A NULL key or version is refused just as an unreadable one is, because integer()
            // returns nothing for both. A NULL in a column is allowed and skipped by the checks
            // below.
            const std::optional<int64_t> key = integer(r, 0);
            if (!key)
                refuse(0);
            if (!integer(r, 1))
                refuse(1);
            for (size_t c = 0; c < m_fields.size(); ++c) {
                const std::optional<std::string_view> v = m_cells->value(r, m_fields[c]);
                if (!v)
                    continue;
                if (m_binary ? !binaryFits(m_types[c], *v) : !textFits(m_columns[c].type, *v))
                    refuse(m_fields[c]);
                if (countsAsText(c, m_binary))
                    m_textBytes += static_cast<int64_t>(v->size());
            }
            m_order.push_back({*key, r});
        }
        order(ordered);
    }

    // Returns false after the last row and leaves the arguments untouched. Without `at` the row's
    // cells are appended to the storage; with it they overwrite those starting at that index,
    // while text is still added at the arena's end. An arena grown too large makes this throw even
    // though the rows passed their checks.
    bool next(int64_t& key, int64_t& version, RowStorage& into, std::optional<size_t> at) override
    {
        if (m_next >= m_order.size())
            return false;
        const auto [k, place] = m_order[m_next++];
        const int row = static_cast<int>(place);
        key = k;
        version = *integer(row, 1);
        for (size_t c = 0; c < m_fields.size(); ++c) {
            // An index rather than a reference, and taken before the cell is filled, because
            // slot() may grow the vectors and move their elements.
            const size_t i = slot(into, at, c);
            const std::optional<std::string_view> v = m_cells->value(row, m_fields[c]);
            if (!v) {
                // Only the tag marks a NULL: the integer 0, or an empty text at the arena's start,
                // has a cell of 0 too.
                into.cells[i] = 0;
                into.tags[i] = RowStorage::TagNull;
            } else if (m_binary) {
                readBinaryCell(m_types[c], *v, into, into.cells[i], into.tags[i]);
            } else {
                readTextCell(m_columns[c].type, *v, into, into.cells[i], into.tags[i]);
            }
        }
        return true;
    }

private:
    std::optional<int64_t> integer(int row, int field) const
    {
        const std::optional<std::string_view> v = m_cells->value(row, field);
        if (!v)
            return std::nullopt;
        return m_binary ? binaryInteger(m_shape[static_cast<size_t>(field)].type, *v) : textInteger(*v);
    }

    // Kept for the reader's whole life, since next() fetches the values from it again.
    std::unique_ptr<Cells> m_cells;
    bool m_binary;
};

// The rows of a binary COPY: one stream of tuples, each a count of fields and each field a length (-1: NULL)
// and its bytes. Checked whole when the reader is made.
class CopyReader final : public Reader
{
public:
    CopyReader(const std::vector<Field>& fields, std::string data) : Reader(fields), m_data(std::move(data))
    {
        // Ten characters are written out; the eleventh byte compared below is the literal's
        // terminating zero, which belongs to the signature.
        static const char signature[] = "PGCOPY\n\377\r\n";
        size_t pos = 0;
        // pos never passes the end of the data, as each step forward is checked first, so the
        // subtraction can't wrap. Comparing what is left, not pos + n, also avoids an overflow
        // with a large n.
        const auto need = [&](size_t n) {
            if (m_data.size() - pos < n)
                refuse(-1);
        };
        // The fixed header: 11 bytes of signature, 4 of flags and 4 with the length of an
        // extension, which is skipped unread.
        need(19);
        // Flags in the low 17 bits (the critical ones and the row identifiers) would change the tuples' form.
        if (std::memcmp(m_data.data(), signature, 11) != 0 || (bigEndian32(m_data.data() + 11) & 0x1ffff) != 0 ||
            m_shape.size() < 2)
            refuse(-1);
        requireBinaryColumns();
        pos = 15;
        const uint32_t extension = bigEndian32(m_data.data() + pos);
        pos += 4;
        need(extension);
        pos += extension;
        for (;;) {
            // The stream has to end with a count of -1. One cut off between two rows therefore
            // fails here instead of passing for a shorter table.
            need(2);
            const auto* u = reinterpret_cast<const unsigned char*>(m_data.data() + pos);
            const auto count = static_cast<int16_t>((u[0] << 8) | u[1]);
            pos += 2;
            if (count == -1)
                break;
            // Each tuple must have as many fields as m_shape, because next() walks that many
            // without reading the count again.
            if (count < 0 || static_cast<size_t>(count) != m_shape.size())
                refuse(-1);
            // The row's place is the offset just after its count, at the length of its first
            // field, where next() starts reading.
            const size_t row = pos;
            int64_t key = 0;
            size_t column = 0;
            for (int f = 0; f < count; ++f) {
                need(4);
                const auto length = static_cast<int32_t>(bigEndian32(m_data.data() + pos));
                pos += 4;
                // -1 is the only negative length with a meaning, and the key and version may not
                // be NULL.
                if (length < -1 || (length == -1 && f < 2))
                    refuse(f);
                if (length > 0)
                    need(static_cast<size_t>(length));
                const std::string_view v(m_data.data() + pos, length > 0 ? static_cast<size_t>(length) : 0);
                const uint32_t type = m_shape[static_cast<size_t>(f)].type;
                if (f < 2) {
                    const std::optional<int64_t> n = binaryInteger(type, v);
                    if (!n)
                        refuse(f);
                    if (f == 0)
                        key = *n;
                }
                // m_fields is in ascending order, so one pass over the tuple meets the columns in
                // turn. A field that isn't a column, such as _klucz, is stepped over by its length
                // alone.
                if (column < m_fields.size() && m_fields[column] == f) {
                    if (length >= 0 && !binaryFits(type, v))
                        refuse(f);
                    if (countsAsText(column, true))
                        m_textBytes += length > 0 ? length : 0;
                    ++column;
                }
                if (length > 0)
                    pos += static_cast<size_t>(length);
            }
            m_order.push_back({key, static_cast<int64_t>(row)});
        }
        // Bytes after the end mark mean that the stream wasn't understood, so the whole of it is
        // refused.
        if (pos != m_data.size())
            refuse(-1);
        order(true);
    }

    bool next(int64_t& key, int64_t& version, RowStorage& into, std::optional<size_t> at) override
    {
        if (m_next >= m_order.size())
            return false;
        const auto [k, place] = m_order[m_next++];
        key = k;
        const char* p = m_data.data() + place;
        size_t column = 0;
        for (int f = 0; f < static_cast<int>(m_shape.size()); ++f) {
            // Read without bounds checks: the constructor has walked these same bytes, and m_data
            // doesn't change afterwards.
            const auto length = static_cast<int32_t>(bigEndian32(p));
            p += 4;
            const std::string_view v(p, length > 0 ? static_cast<size_t>(length) : 0);
            if (f == 1)
                version = *binaryInteger(m_shape[1].type, v);
            if (column < m_fields.size() && m_fields[column] == f) {
                const size_t i = slot(into, at, column);
                // Only a negative length is NULL; a length of 0 is an empty text and gets a text
                // cell.
                if (length < 0) {
                    into.cells[i] = 0;
                    into.tags[i] = RowStorage::TagNull;
                } else {
                    readBinaryCell(m_types[column], v, into, into.cells[i], into.tags[i]);
                }
                ++column;
            }
            // v is empty for a NULL, so p then moves by nothing and stands at the next field's
            // length.
            p += v.size();
        }
        return true;
    }

private:
    std::string m_data;
};

} // namespace

// m_shape keeps all the fields, while m_columns, m_fields and m_types run in parallel, one entry
// per column. With five fields of which the third is _klucz, m_fields is {3, 4}: column 0 is read
// from field 3.
Reader::Reader(const std::vector<Field>& fields) : m_shape(fields)
{
    for (size_t c = 2; c < m_shape.size(); ++c) {
        if (m_shape[c].name == "_klucz")
            continue;
        m_columns.push_back({QString::fromUtf8(m_shape[c].name.data(), static_cast<qsizetype>(m_shape[c].name.size())),
                             fieldTypeOf(m_shape[c].type)});
        m_fields.push_back(static_cast<int>(c));
        m_types.push_back(m_shape[c].type);
    }
}

// Rows that arrive in order cost one pass and no sort. Without `ordered` they stay as the server
// sent them. Only the entries of m_order move, not the data they point to.
void Reader::order(bool ordered)
{
    if (ordered && !std::is_sorted(m_order.begin(), m_order.end()))
        std::sort(m_order.begin(), m_order.end());
}

// Where column c of the row goes in the storage.
size_t Reader::slot(RowStorage& into, std::optional<size_t> at, size_t c)
{
    if (at)
        return *at + c;
    into.cells.push_back(0);
    into.tags.push_back(RowStorage::TagNull);
    return into.cells.size() - 1;
}

// Stops at a column whose binary form isn't decoded here, such as numeric, and names it. It looks
// at types only, so it also refuses a result without rows.
void Reader::requireBinaryColumns() const
{
    for (size_t c = 0; c < m_fields.size(); ++c)
        if (!readableInBinary(m_types[c]))
            refuse(m_fields[c]);
}

// In text form every column counts towards m_textBytes; in binary form only text and dates do,
// since numbers there go straight into their cells.
bool Reader::countsAsText(size_t c, bool binary) const
{
    return m_columns[c].type == FieldType::Text || m_columns[c].type == FieldType::Date ||
           (!binary && m_columns[c].type != FieldType::Text);
}

// Always throws, and the callers count on it: they dereference an optional right after the test
// that calls this. A field of -1, or one outside m_shape, gives the message without a name.
void Reader::refuse(int field) const
{
    QString where;
    if (field >= 0 && static_cast<size_t>(field) < m_shape.size()) {
        QString name = QString::fromUtf8(m_shape[static_cast<size_t>(field)].name.data(),
                                         static_cast<qsizetype>(m_shape[static_cast<size_t>(field)].name.size()));
        // A long name is cut to 63 characters and an ellipsis, so at most 64 are shown.
        if (name.size() > 64)
            name = name.left(63) + QChar(0x2026);
        where = QStringLiteral(" (pole „%1”)").arg(name);
    }
    throw DbError(QStringLiteral("Serwer przysłał wiersze w nieznanej postaci%1: tabeli nie wczytano.").arg(where));
}

// XidOid isn't listed, yet it can serve as a key or version, which binaryInteger reads without
// asking here. A type added to this list also needs a branch in readBinaryCell, or its raw bytes
// are stored as text.
bool readableInBinary(uint32_t type)
{
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case Float8Oid:
    case DateOid:
    case TextOid:
    case VarcharOid:
    case BpcharOid:
        return true;
    default:
        return false;
    }
}

// Takes over the cells. The checks run during construction, so a DbError comes from this call and
// the caller gets no reader for a result with an unreadable row.
std::unique_ptr<Reader> readResult(const std::vector<Field>& fields, std::unique_ptr<Cells> cells, bool ordered)
{
    return std::make_unique<ResultReader>(fields, std::move(cells), ordered);
}

// Needs the complete stream, from signature to end mark, in `data`. Unlike readResult it has no
// choice of order: the rows always come out sorted.
std::unique_ptr<Reader> readCopy(const std::vector<Field>& fields, std::string data)
{
    return std::make_unique<CopyReader>(fields, std::move(data));
}

} // namespace PgRows
