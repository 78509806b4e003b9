/*
 * Checks how PgRows turns PostgreSQL's binary COPY stream, or a query result in binary or text
 * form, into rows, using replies built byte by byte so that no server is needed. Cells are encoded
 * big-endian with a length in front, joined into tuples and set between a header and a trailer;
 * the reader that comes back is drained into strings for comparison. Rows are expected in the
 * order of their keys, whatever order they were sent in. Each malformed case spoils one thing in
 * an otherwise good reply and must end in a DbError.
 */
#include "dberror.h"
#include "pgrows.h"

#include <QTest>
#include <cstring>
#include <map>

namespace
{

// The reply's fields as the backend asks for them: the key, the version, then the table's columns.
const std::vector<PgRows::Field> fields{{"_klucz", 20}, {"xmin", 28},   {"id", 23},      {"maly", 21},
                                        {"duzy", 20},   {"kwota", 701}, {"dzien", 1082}, {"nazwa", 25}};

// Takes the low bytes of the value, the most significant first: be(777, 4) gives 00 00 03 09.
QByteArray be(uint64_t value, int width)
{
    QByteArray out;
    for (int i = width - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// The length counts the value's bytes and not its own four, so cell("") is four zero bytes: an
// empty value, which is not NULL.
QByteArray cell(const QByteArray& bytes)
{
    return be(static_cast<uint32_t>(bytes.size()), 4) + bytes;
}

// A length of -1 with no bytes after it, which is how the stream tells NULL from an empty value.
const QByteArray null = be(0xffffffffu, 4);

QByteArray real(double d)
{
    // Copying the bits keeps the double exact and avoids reading it through a pointer of another
    // type.
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return be(u, 8);
}

// Dates travel as days counted from 2000-01-01, so day(-1) is 1999-12-31.
QByteArray day(int32_t days)
{
    return be(static_cast<uint32_t>(days), 4);
}

// A tuple of the eight fields, the given ones replacing the good ones by their place.
QByteArray tuple(int64_t key, std::map<int, QByteArray> replaced = {})
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a reader passing integers through
    // doubles would give ...992 and fail the comparison.
    const QByteArray good[] = {cell(be(static_cast<uint64_t>(key), 8)),
                               cell(be(777, 4)),
                               cell(be(static_cast<uint32_t>(-5), 4)),
                               cell(be(static_cast<uint16_t>(-2), 2)),
                               cell(be(9007199254740993, 8)),
                               cell(real(2.5)),
                               cell(day(-1)),
                               cell("Łódź")};
    // The count of fields comes first and stays 8 whatever is replaced; the "seven fields" case
    // overwrites these two bytes itself.
    QByteArray out = be(8, 2);
    for (int f = 0; f < 8; ++f)
        out += replaced.count(f) ? replaced[f] : good[f];
    return out;
}

// The length 11 is given because the signature ends in a zero byte, which would otherwise be
// dropped as the literal's end. The two zeros after it are the flags and the length of the
// header's extension.
const QByteArray header = QByteArray("PGCOPY\n\377\r\n\0", 11) + be(0, 4) + be(0, 4);
// Stands where a tuple would have its count of fields; as a 16-bit number it is -1, which ends the
// stream.
const QByteArray trailer = be(0xffff, 2);

// The rows as "key|version|cell|cell…", NULL as "∅".
QStringList rowsOf(PgRows::Reader& reader)
{
    RowStorage store;
    QStringList out;
    int64_t key = 0, version = 0;
    while (reader.next(key, version, store)) {
        QStringList row{QString::number(key), QString::number(version)};
        // The store is kept from one row to the next, so the row just read is looked for at the
        // end of its cells. The key and the version come through their own variables and are not
        // among the columns.
        const size_t first = store.cells.size() - reader.columns().size();
        for (size_t i = first; i < store.cells.size(); ++i) {
            const uint64_t c = store.cells[i];
            switch (store.tags[i]) {
            case RowStorage::TagInt:
                row << QString::number(static_cast<int64_t>(c));
                break;
            case RowStorage::TagReal: {
                double d;
                std::memcpy(&d, &c, sizeof d);
                row << QString::number(d);
                break;
            }
            case RowStorage::TagText:
                // A text cell packs two numbers: the offset into the arena in the upper 32 bits
                // and the length in bytes in the lower 32.
                row << QString::fromUtf8(store.arena.data() + (c >> 32), static_cast<qsizetype>(c & 0xffffffffu));
                break;
            default:
                row << QStringLiteral("∅");
            }
        }
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// A result's cells in the form the client library gives them: exactly their bytes, no terminating zero.
class Cells final : public PgRows::Cells
{
public:
    Cells(bool binary, std::vector<std::vector<std::optional<std::string>>> rows)
        : m_binary(binary), m_rows(std::move(rows))
    {
    }
    int rows() const override { return static_cast<int>(m_rows.size()); }
    bool binary() const override { return m_binary; }
    std::optional<std::string_view> value(int row, int field) const override
    {
        // The view returned below points into m_rows, so it is valid only while this object lives.
        const auto& v = m_rows[static_cast<size_t>(row)][static_cast<size_t>(field)];
        if (!v)
            return std::nullopt;
        return std::string_view(*v);
    }

private:
    bool m_binary;
    std::vector<std::vector<std::optional<std::string>>> m_rows;
};

using Rows = std::vector<std::vector<std::optional<std::string>>>;

std::string bytes(const QByteArray& b)
{
    return b.toStdString();
}

} // namespace

class TestPgRows : public QObject
{
    Q_OBJECT
private slots:
    void copyIsRead();
    void malformedCopyIsRefused_data();
    void malformedCopyIsRefused();
    void datesAsTheServerWritesThem_data();
    void datesAsTheServerWritesThem();
    void malformedResultIsRefused_data();
    void malformedResultIsRefused();
    void textResultIsRead();
};

void TestPgRows::copyIsRead()
{
    // Key 12 is sent before key 3, yet 3 is expected first. The second tuple has both a NULL and
    // an empty text, which must come out differently: "∅" and nothing.
    const QByteArray data = header + tuple(12) + tuple(3, {{2, null}, {7, cell("")}}) + trailer;
    const auto reader = PgRows::readCopy(fields, data.toStdString());
    QCOMPARE(reader->rows(), 2);
    QCOMPARE(rowsOf(*reader), (QStringList{"3|777|∅|-2|9007199254740993|2.5|1999-12-31|",
                                           "12|777|-5|-2|9007199254740993|2.5|1999-12-31|Łódź"}));
}

void TestPgRows::malformedCopyIsRefused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("int8 of no bytes before the trailer") << header + tuple(1, {{4, cell("")}}) + trailer;
    QTest::newRow("int2 of one byte") << header + tuple(1, {{3, cell("\x01")}}) + trailer;
    QTest::newRow("int4 of eight bytes") << header + tuple(1, {{2, cell(be(1, 8))}}) + trailer;
    QTest::newRow("float8 of four bytes") << header + tuple(1, {{5, cell(be(1, 4))}}) + trailer;
    QTest::newRow("date of two bytes") << header + tuple(1, {{6, cell(be(1, 2))}}) + trailer;
    // Beyond 2145031948, the last date that datesAsTheServerWritesThem expects to be read.
    QTest::newRow("date of 2145039797 days") << header + tuple(1, {{6, cell(day(2145039797))}}) + trailer;
    // One day before the earliest date accepted, -2451545.
    QTest::newRow("date before 4714 BC") << header + tuple(1, {{6, cell(day(-2451546))}}) + trailer;
    QTest::newRow("key of four bytes") << header + tuple(1, {{0, cell(be(1, 4))}}) + trailer;
    QTest::newRow("key NULL") << header + tuple(1, {{0, null}}) + trailer;
    QTest::newRow("version NULL") << header + tuple(1, {{1, null}}) + trailer;
    QTest::newRow("version of eight bytes") << header + tuple(1, {{1, cell(be(1, 8))}}) + trailer;
    // Of the negative lengths only -1 has a meaning, so -2 must not pass for NULL.
    QTest::newRow("length -2") << header + tuple(1, {{7, be(0xfffffffeu, 4)}}) + trailer;
    QTest::newRow("length beyond the message") << header + tuple(1, {{7, be(100, 4) + "abc"}}) + trailer;
    // Added to a position in signed 32-bit arithmetic, this length would overflow and could slip
    // past a check of the bounds.
    QTest::newRow("length 2^31-1") << header + tuple(1, {{7, be(0x7fffffffu, 4)}}) + trailer;
    QTest::newRow("seven fields") << header + tuple(1).replace(0, 2, be(7, 2)) + trailer;
    QTest::newRow("no trailer") << header + tuple(1);
    QTest::newRow("bytes after the trailer") << header + tuple(1) + trailer + "x";
    // Bit 16 of the flags announces an identifier in every tuple, which would shift the fields.
    QTest::newRow("row identifiers in the tuples")
        << QByteArray("PGCOPY\n\377\r\n\0", 11) + be(0x10000, 4) + be(0, 4) + tuple(1) + trailer;
    QTest::newRow("header cut short") << QByteArray("PGCOPY\n\377\r\n\0", 11) + be(0, 4);
    QTest::newRow("extension beyond the message")
        << QByteArray("PGCOPY\n\377\r\n\0", 11) + be(0, 4) + be(0xffffffffu, 4) + trailer;
    // Only the signature's last byte differs; be(0, 8) gives the flags and the extension's length
    // at once.
    QTest::newRow("another signature") << QByteArray("PGCOPY\n\377\r\n\1", 11) + be(0, 8) + trailer;
}

// Nothing of a malformed reply is given: the reader refuses before its first row.
void TestPgRows::malformedCopyIsRefused()
{
    QFETCH(QByteArray, data);
    try {
        const auto reader = PgRows::readCopy(fields, data.toStdString());
        // Reached only if readCopy threw nothing; no row is asked for, so a refusal delayed until
        // next() would fail here.
        QFAIL(qPrintable(QStringLiteral("read %1 rows").arg(reader->rows())));
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("Serwer przysłał wiersze w nieznanej postaci")),
                 qPrintable(e.text()));
        QVERIFY(e.text().endsWith(QStringLiteral("tabeli nie wczytano.")));
    }
}

void TestPgRows::datesAsTheServerWritesThem_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");
    QTest::newRow("2000-01-01") << 0 << "2000-01-01";
    // The 24 years from 2000 hold 8766 days, six of them leap days; 31 of January and 28 more lead
    // to 29 February.
    QTest::newRow("leap day") << 8825 << "2024-02-29";
    QTest::newRow("the first") << -2451545 << "4714-11-24 BC";
    QTest::newRow("the last") << 2145031948 << "5874897-12-31";
    // The two limits of int32 stand for the infinities, so they are read although they lie outside
    // the range of dates.
    QTest::newRow("infinity") << INT32_MAX << "infinity";
    QTest::newRow("-infinity") << INT32_MIN << "-infinity";
}

void TestPgRows::datesAsTheServerWritesThem()
{
    QFETCH(int, days);
    QFETCH(QString, text);
    const auto reader = PgRows::readCopy(fields, (header + tuple(1, {{6, cell(day(days))}}) + trailer).toStdString());
    QCOMPARE(rowsOf(*reader).value(0).section(QLatin1Char('|'), 6, 6), text);
}

void TestPgRows::malformedResultIsRefused_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("binary key of two bytes") << true << 0 << be(1, 2);
    QTest::newRow("binary version of no bytes") << true << 1 << QByteArray("");
    QTest::newRow("binary int4 of one byte") << true << 2 << QByteArray("\x01");
    QTest::newRow("binary int8 of no bytes") << true << 4 << QByteArray("");
    QTest::newRow("binary float8 of seven bytes") << true << 5 << be(1, 7);
    QTest::newRow("binary date of 2145039797 days") << true << 6 << day(2145039797);
    QTest::newRow("text key of letters") << false << 0 << QByteArray("12a");
    QTest::newRow("text key empty") << false << 0 << QByteArray("");
    // Twenty digits, above 2^64 - 1 (about 1.8e19): the number must be refused, not wrapped or cut
    // to a limit.
    QTest::newRow("text version beyond 64 bits") << false << 1 << QByteArray("99999999999999999999");
    QTest::newRow("text integer with a fraction") << false << 2 << QByteArray("1.5");
    // Parsers such as strtol skip leading spaces, so this needs a stricter check.
    QTest::newRow("text integer after a space") << false << 3 << QByteArray(" 1");
    QTest::newRow("text number of words") << false << 5 << QByteArray("dwa");
}

void TestPgRows::malformedResultIsRefused()
{
    QFETCH(bool, binary);
    QFETCH(int, field);
    QFETCH(QByteArray, value);
    // The same kind of row in both wire forms; one cell is then replaced in a copy, so the good
    // row can be read first as a control.
    std::vector<std::optional<std::string>> good =
        binary ? std::vector<std::optional<std::string>>{bytes(be(1, 8)), bytes(be(7, 4)),    bytes(be(5, 4)),
                                                         bytes(be(2, 2)), bytes(be(3, 8)),    bytes(real(1)),
                                                         bytes(day(0)),   std::string("Łódź")}
               : std::vector<std::optional<std::string>>{"1", "7", "5", "2", "3", "1", "2000-01-01", "Łódź"};
    auto bad = good;
    bad[static_cast<size_t>(field)] = bytes(value);
    // The good row alone is read, so the bad one is refused for its value.
    QCOMPARE(PgRows::readResult(fields, std::make_unique<Cells>(binary, Rows{good}), true)->rows(), 1);
    try {
        PgRows::readResult(fields, std::make_unique<Cells>(binary, Rows{good, bad}), true);
        QFAIL("a malformed row was read");
    } catch (const DbError& e) {
        // The message must name the spoiled column: field 0 gives „_klucz”.
        QCOMPARE(e.text(),
                 QStringLiteral("Serwer przysłał wiersze w nieznanej postaci (pole „%1”): tabeli nie wczytano.")
                     .arg(QString::fromStdString(fields[static_cast<size_t>(field)].name)));
    }
}

// Text as the server writes numbers, each cell exactly its bytes (no terminating zero to stop at).
void TestPgRows::textResultIsRead()
{
    // Type 1700 is numeric, which the reader is expected to give as a double.
    const std::vector<PgRows::Field> numeric{{"_klucz", 20}, {"xmin", 28}, {"ile", 23}, {"kwota", 1700}};
    const auto reader =
        PgRows::readResult(numeric,
                           std::make_unique<Cells>(false,
                                                   std::vector<std::vector<std::optional<std::string>>>{
                                                       {"2", "4294967295", "-2147483648", "NaN"},
                                                       {"1", "5", std::nullopt, "-Infinity"},
                                                       {"3", "5", "7", "1" + std::string(400, '0')},
                                                       {"4", "5", "7", "0." + std::string(400, '0') + "1"},
                                                       {"5", "5", "7", "123.4500"}}),
                           true);
    // Key 1 was sent second and comes first. 4294967295 is 2^32 - 1, so the version must not be
    // read as a signed 32-bit number. A 1 with 400 zeros is too large for a double and becomes
    // inf; a 1 after 400 decimal zeros is too small and becomes 0.
    QCOMPARE(rowsOf(*reader),
             (QStringList{"1|5|∅|-inf", "2|4294967295|-2147483648|nan", "3|5|7|inf", "4|5|7|0", "5|5|7|123.45"}));
}

QTEST_GUILESS_MAIN(TestPgRows)
#include "tst_pgrows.moc"
