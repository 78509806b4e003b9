/*
 * Runs filter expressions against a single in-memory row and checks either the verdict or the
 * error text. A filter passes through three steps in a fixed order: parse() turns the text into an
 * expression, bind() maps its column names to indexes through columnOf(), and matches() asks the
 * row for values by those indexes. Syntax errors come out of parse() and unknown columns out of
 * bind(), both as DbError. The type held in a row's id decides whether idprac appears as NULL,
 * text, real or integer, so the tables probe conversions as well as syntax.
 */
#include "dberror.h"
#include "filterexpression.h"

#include <QTest>

namespace
{

// One row of a catalogue-like table: nazwa, patch, idprac (NULL when the variant is invalid).
class Row final : public RowValues
{
public:
    // toStdString() encodes as UTF-8, so a letter such as "ł" takes two bytes in the stored text;
    // the folding and underscore rows depend on that.
    Row(const QString& nazwa, const QString& patch, const QVariant& id)
        : m_nazwa(nazwa.toStdString()), m_patch(patch.toStdString()), m_id(id)
    {
    }
    Value column(int index) const override
    {
        // The indexes are those columnOf() hands out; the default branch serves idprac, index 2.
        switch (index) {
        case 0:
            return Value::text(m_nazwa);
        case 1:
            return Value::text(m_patch);
        default:
            // An invalid variant has to be caught before the conversions, because toLongLong()
            // would turn it into 0 and the row would hold a number instead of NULL.
            if (!m_id.isValid())
                return Value::null();
            if (m_id.typeId() == QMetaType::QString) {
                // The text is kept in a member because a local string would be gone on return, too
                // early for a Value that merely refers to it. The next call overwrites it.
                m_idText = m_id.toString().toStdString();
                return Value::text(m_idText);
            }
            if (m_id.typeId() == QMetaType::Double)
                return Value::real(m_id.toDouble());
            // Whole numbers stay 64-bit. Going through a double would round 9223372036854775806 up
            // to 2^63 and spoil the row near the largest integer.
            return Value::integer(m_id.toLongLong());
        }
    }

private:
    std::string m_nazwa, m_patch;
    QVariant m_id;
    // Mutable because column() is const and still has to fill it.
    mutable std::string m_idText;
};

// Resolves a name, in any case, to the index Row::column() understands; the order of the list must
// stay in step with the switch there. "id" is a second name for idprac. Any other name gives -1,
// the answer on which bind() must raise the error that unknownColumn() expects.
int columnOf(const QString& name)
{
    const QStringList names{QStringLiteral("nazwa"), QStringLiteral("patch"), QStringLiteral("idprac")};
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
        return 2;
    return -1;
}

// Takes one expression through all three steps from scratch. A DbError is not caught here, so an
// unexpected syntax error breaks the test instead of passing for "no match".
bool evaluate(const QString& expression, const Row& row)
{
    FilterExpression e = FilterExpression::parse(expression);
    e.bind(columnOf);
    return e.matches(row);
}

} // namespace

// Qt Test runs the private slots by itself and repeats a slot that has a _data partner for each
// row the partner adds, so a new slot needs no registration.
class TestFilterExpression : public QObject
{
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void malformed_data();
    void malformed();
    void unknownColumn();
    void invalidUtf8FoldsSafely();
};

void TestFilterExpression::matches_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("nazwa");
    QTest::addColumn<QString>("patch");
    QTest::addColumn<QVariant>("id");
    QTest::addColumn<bool>("expected");

    // A default-constructed QVariant is invalid, which Row reports as NULL.
    const QVariant none;
    const QVariant seven(7);
    // Category filter
    QTest::newRow("whole segment") << "LOWER(patch) like '%umowy%'"
                                   << "a.doc"
                                   << "Umowy\\Najem\\" << none << true;
    QTest::newRow("inside a segment") << "LOWER(patch) like '%umowy%'"
                                      << "a.doc"
                                      << "Wzory umowy\\" << none << true;
    // "umow" is followed by a backslash here, so the text comes one letter short of the pattern.
    QTest::newRow("absent") << "LOWER(patch) like '%umowy%'"
                            << "a.doc"
                            << "Pisma\\Umow\\" << none << false;
    // Function name, column name and keyword are all written in unusual case; only the text inside
    // the quotes keeps its case.
    QTest::newRow("function names in any case") << "lOwEr(PATCH) LIKE '%najem%'"
                                                << "a"
                                                << "Umowy\\NAJEM\\" << none << true;
    // These capitals lie outside ASCII, so folding byte by byte with an ASCII table would leave
    // them unchanged and the row would fail.
    QTest::newRow("polish capitals fold") << "LOWER(patch) like '%ąćęłńóśźż%'"
                                          << "a"
                                          << "ĄĆĘŁŃÓŚŹŻ\\" << none << true;
    QTest::newRow("polish capital at start") << "LOWER(patch) like '%łódź%'"
                                             << "a"
                                             << "Urzędy\\Łódź\\" << none << true;
    // Without LOWER the capital "U" stays and must not match "u"; the rows above match because
    // they fold the column first.
    QTest::newRow("like is case-sensitive") << "patch like '%umowy%'"
                                            << "a"
                                            << "Umowy\\" << none << false;
    // Two apostrophes inside a literal stand for one, so the pattern is %o'brien% and the literal
    // does not end in the middle.
    QTest::newRow("apostrophe doubled") << "LOWER(nazwa) like '%o''brien%'"
                                        << "List O'Brien.doc"
                                        << "" << none << true;
    QTest::newRow("apostrophe not present") << "LOWER(nazwa) like '%o''brien%'"
                                            << "List OBrien.doc"
                                            << "" << none << false;
    // Numbers
    const QVariant nan(QStringLiteral("nan"));
    // Common number parsers accept "nan" and "inf", and a NaN can slip through comparisons built
    // on "neither less nor greater". Such text must count as not numeric: unequal to 7 and to 8,
    // yet, unlike NULL, a definite "true" for <>.
    QTest::newRow("text nan is not 7") << "idprac = 7"
                                       << ""
                                       << "" << nan << false;
    QTest::newRow("text nan is not 8") << "idprac = 8"
                                       << ""
                                       << "" << nan << false;
    QTest::newRow("text nan differs from 7") << "idprac <> 7"
                                             << ""
                                             << "" << nan << true;
    QTest::newRow("text inf is not a number") << "idprac > 0"
                                              << ""
                                              << "" << QVariant(QStringLiteral("inf")) << false;
    // 2^53+1 has no exact double and rounds to 2^53, so comparing as doubles would call these two
    // equal. Integers must be compared as integers.
    QTest::newRow("2^53 is not 2^53+1") << "idprac = 9007199254740993"
                                        << ""
                                        << "" << QVariant(qlonglong(9007199254740992)) << false;
    QTest::newRow("2^53 is 2^53") << "idprac = 9007199254740992"
                                  << ""
                                  << "" << QVariant(qlonglong(9007199254740992)) << true;
    // Both numbers round to 2^63 as doubles, where "less than" would be false.
    QTest::newRow("near the largest integer") << "idprac < 9223372036854775807"
                                              << ""
                                              << "" << QVariant(qlonglong(9223372036854775806)) << true;
    // Text holding a whole number must also keep its full 64 bits; converting it to a double would
    // make it equal to the literal.
    QTest::newRow("text integer compared exactly") << "idprac = 9007199254740993"
                                                   << ""
                                                   << "" << QVariant(QStringLiteral("9007199254740992")) << false;
    // An integer and a real are still compared by value, so 7 equals 7.0 here and is below 7.5 in
    // the next row.
    QTest::newRow("integer equals whole real") << "idprac = 7.0"
                                               << ""
                                               << "" << seven << true;
    QTest::newRow("integer below a fraction") << "idprac < 7.5"
                                              << ""
                                              << "" << seven << true;
    QTest::newRow("real as text") << "idprac like '2.5'"
                                  << ""
                                  << "" << QVariant(2.5) << true;
    // A real keeps its decimal part when turned into text: 3.0 reads "3.0", not "3".
    QTest::newRow("whole real as text") << "idprac like '3.0'"
                                        << ""
                                        << "" << QVariant(3.0) << true;
    // A comparison can stand as a function argument; true becomes the text "1".
    QTest::newRow("lower of a truth value") << "LOWER(idprac = 7) = '1'"
                                            << ""
                                            << "" << seven << true;
    // Long chains are evaluated without recursion.
    QTest::newRow("40000 ands") << QStringList(40000, QStringLiteral("idprac=7")).join(QStringLiteral(" and ")) << ""
                                << "" << seven << true;
    // The first 40000 terms are false, so only the very last one can make the result true;
    // stopping early would show up here.
    QTest::newRow("40000 ors, last true")
        << QStringList(40000, QStringLiteral("idprac=8")).join(QStringLiteral(" or ")) + QStringLiteral(" or idprac=7")
        << ""
        << "" << seven << true;
    // 255 open parentheses still parse. The partner row in malformed_data() shows the refusal at
    // the 257th, and chains of AND or OR do not count towards this depth.
    QTest::newRow("nesting at the limit")
        << QString(255, QLatin1Char('(')) + "idprac=7" + QString(255, QLatin1Char(')')) << ""
        << "" << seven << true;
    // Declaration families
    QTest::newRow("family small letters") << "upper(patch) like 'CIT%'"
                                          << "a"
                                          << "cit-8\\2024\\" << none << true;
    // A pattern without a leading % is anchored at the start: "ZEZNANIA\CIT\" contains CIT but
    // does not begin with it.
    QTest::newRow("family only later") << "upper(patch) like 'CIT%'"
                                       << "a"
                                       << "Zeznania\\CIT\\" << none << false;
    QTest::newRow("family empty patch") << "upper(patch) like 'CIT%'"
                                        << "a"
                                        << "" << none << false;
    // Wildcards
    QTest::newRow("underscore one char") << "nazwa like 'a_c'"
                                         << "abc"
                                         << "" << none << true;
    // The underscore takes one character, not one byte: "ł" is two bytes in UTF-8 and must be
    // consumed whole.
    QTest::newRow("underscore polish char") << "nazwa like 'a_c'"
                                            << "ałc"
                                            << "" << none << true;
    QTest::newRow("underscore needs a char") << "nazwa like 'a_c'"
                                             << "ac"
                                             << "" << none << false;
    QTest::newRow("underscore one only") << "nazwa like 'a_c'"
                                         << "abbc"
                                         << "" << none << false;
    QTest::newRow("suffix") << "nazwa like '%.doc'"
                            << "umowa.doc"
                            << "" << none << true;
    QTest::newRow("suffix mismatch") << "nazwa like '%.doc'"
                                     << "umowa.docx"
                                     << "" << none << false;
    // The prefix "ab" and the suffix "ba" may not share the middle "b". The shortest text that
    // fits is "abba", so checking both ends without comparing lengths would wrongly accept "aba".
    QTest::newRow("prefix and suffix overlap") << "nazwa like 'ab%ba'"
                                               << "aba"
                                               << "" << none << false;
    QTest::newRow("middle segments in order") << "nazwa like '%a%b%c%'"
                                              << "xaybzc"
                                              << "" << none << true;
    // Each piece is searched for after the end of the one before: "c" is found last in "abc", and
    // no "b" follows it.
    QTest::newRow("middle segments out of order") << "nazwa like '%c%b%'"
                                                  << "abc"
                                                  << "" << none << false;
    // The first "doc" fits d_c but is not at the end. The last piece has to be matched against the
    // end of the text, not at its first occurrence.
    QTest::newRow("underscore in last segment") << "nazwa like '%d_c'"
                                                << "adocxdoc"
                                                << "" << none << true;
    QTest::newRow("empty pattern") << "nazwa like ''"
                                   << ""
                                   << "" << none << true;
    QTest::newRow("double percent") << "nazwa like '%%'"
                                    << "x"
                                    << "" << none << true;
    QTest::newRow("not like") << "nazwa not like 'x%'"
                              << "abc"
                              << "" << none << true;
    // Comparisons
    QTest::newRow("idprac=7") << "idprac=7"
                              << ""
                              << "" << seven << true;
    QTest::newRow("idprac=7 on 17") << "idprac=7"
                                    << ""
                                    << "" << QVariant(17) << false;
    // Text "7" equals the number 7, and the column is reached through its second name.
    QTest::newRow("id=7 on text 7") << "id=7"
                                    << ""
                                    << "" << QVariant(QStringLiteral("7")) << true;
    // A comparison with NULL is neither true nor false, and matches() reports that unknown as
    // false. Hence both = and <> fail on NULL, and NOT leaves the unknown as it is instead of
    // turning it into true.
    QTest::newRow("null never equal") << "idprac=7"
                                      << ""
                                      << "" << none << false;
    QTest::newRow("null not unequal") << "idprac<>7"
                                      << ""
                                      << "" << none << false;
    QTest::newRow("not of null") << "not idprac=7"
                                 << ""
                                 << "" << none << false;
    QTest::newRow("is null") << "idprac is null"
                             << ""
                             << "" << none << true;
    QTest::newRow("is not null") << "idprac is not null"
                                 << ""
                                 << "" << seven << true;
    QTest::newRow("<>") << "idprac<>8"
                        << ""
                        << "" << seven << true;
    QTest::newRow("<") << "idprac<8"
                       << ""
                       << "" << seven << true;
    QTest::newRow("<=") << "idprac<=7"
                        << ""
                        << "" << seven << true;
    QTest::newRow(">") << "idprac>7"
                       << ""
                       << "" << seven << false;
    QTest::newRow(">=") << "idprac >= 7"
                        << ""
                        << "" << seven << true;
    QTest::newRow("negative") << "idprac > -1"
                              << ""
                              << "" << seven << true;
    QTest::newRow("text equality") << "nazwa='ab'"
                                   << "ab"
                                   << "" << none << true;
    // The parentheses give true through idprac=7. NOT covers the whole LIKE: "abc" like 'x%' is
    // false, so its negation is true and so is the AND.
    QTest::newRow("and/or/not with parentheses") << "(idprac=1 or idprac=7) and not LOWER(nazwa) like 'x%'"
                                                 << "Abc"
                                                 << "" << seven << true;
    // The right side holds but the left does not, so one false side must settle the AND.
    QTest::newRow("and short-circuits false") << "idprac=1 and nazwa='ab'"
                                              << "ab"
                                              << "" << seven << false;
    // Unknown OR false stays unknown, which counts as no match.
    QTest::newRow("or with unknown") << "idprac=7 or nazwa='zz'"
                                     << "ab"
                                     << "" << none << false;
}

void TestFilterExpression::matches()
{
    QFETCH(QString, expression);
    QFETCH(QString, nazwa);
    QFETCH(QString, patch);
    QFETCH(QVariant, id);
    QFETCH(bool, expected);
    // QVERIFY-style macros report the failing row by its name, so the names in the table are what
    // a maintainer sees first.
    QCOMPARE(evaluate(expression, Row(nazwa, patch, id)), expected);
}

// Pairs a faulty expression with a piece of the message it must produce. Positions ("znak") count
// from 1, and an error at the end of the input points one past the last character.
void TestFilterExpression::malformed_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");

    QTest::newRow("unclosed parenthesis") << "LOWER(patch like '%a%'"
                                          << "oczekiwano „)”";
    // The text has 15 characters, so the missing quote is reported at 16.
    QTest::newRow("unterminated string") << "patch like 'abc"
                                         << "niezakończony napis (znak 16)";
    QTest::newRow("missing operand") << "idprac="
                                     << "nieoczekiwany koniec wyrażenia (znak 8)";
    QTest::newRow("stray character") << "idprac # 7"
                                     << "nieoczekiwany tekst";
    QTest::newRow("unknown function") << "FOO(patch) like 'a'"
                                      << "nieznana funkcja „FOO” (znak 1)";
    QTest::newRow("empty") << "   "
                           << "wyrażenie jest puste";
    // A complete comparison is followed by a leftover value; parsing must consume the whole text,
    // not stop at the first valid part.
    QTest::newRow("trailing value") << "idprac = 7 7"
                                    << "nieoczekiwany tekst „7”";
    QTest::newRow("keyword as value") << "and"
                                      << "oczekiwano wartości";
    QTest::newRow("not without like") << "patch not = 'a'"
                                      << "po NOT oczekiwano LIKE";
    QTest::newRow("bad number") << "idprac = 7x"
                                << "błędna liczba";
    QTest::newRow("is without null") << "idprac is 7"
                                     << "po IS oczekiwano NULL";
    QTest::newRow("only a quote") << "'"
                                  << "niezakończony napis";
    // "%1" and "%L2" are placeholders to QString::arg(). If the message were filled in step by
    // step, a later argument could land inside the quoted expression; malformed() would then no
    // longer find the expression in it.
    QTest::newRow("%1 in the expression") << "patch like '%1' and"
                                          << "nieoczekiwany koniec wyrażenia (znak 20)";
    QTest::newRow("%L2 in the expression") << "patch like '%L2' or ("
                                           << "nieoczekiwany koniec wyrażenia";
    // The error must come at the 257th parenthesis, long before the input ends, so the depth of
    // the recursion does not grow with the input.
    QTest::newRow("parentheses too deep")
        << QString(14147, QLatin1Char('(')) + "idprac=7" + QString(14147, QLatin1Char(')'))
        << "zagnieżdżone zbyt głęboko (ponad 256 poziomów) (znak 257)";
    // NOT and function calls count as nesting just like parentheses, hence a row for each.
    QTest::newRow("nots too deep") << QStringList(32724, QStringLiteral("not")).join(' ') + " idprac=7"
                                   << "zagnieżdżone zbyt głęboko";
    QTest::newRow("functions too deep") << QStringList(300, QStringLiteral("LOWER(")).join("") + "patch" +
                                               QString(300, QLatin1Char(')'))
                                        << "zagnieżdżone zbyt głęboko";
}

// Parsing alone must fail, so nothing is bound or matched. The message has to contain both the
// explanation and the expression exactly as typed.
void TestFilterExpression::malformed()
{
    QFETCH(QString, expression);
    QFETCH(QString, message);
    try {
        FilterExpression::parse(expression);
        QFAIL("no error raised");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        QVERIFY2(e.text().contains(expression), qPrintable(e.text()));
    }
}

void TestFilterExpression::unknownColumn()
{
    // An unknown name is still valid syntax. Parsing stands outside the try block, so an error
    // raised there is not mistaken for the one expected from bind().
    FilterExpression e = FilterExpression::parse(QStringLiteral("LOWER(sciezka) like '%a%'"));
    try {
        e.bind(columnOf);
        QFAIL("no error raised");
    } catch (const DbError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("nieznane pole „sciezka”")), qPrintable(error.text()));
    }
}

// C3 41 is no letter: the fast path must not take it for "á" and swallow the "A".
void TestFilterExpression::invalidUtf8FoldsSafely()
{
    class Bytes final : public RowValues
    {
    public:
        // The explicit length passes exactly five bytes. C0 80 is an overlong form that UTF-8
        // forbids, and the final "x" shows whether the text after it survives.
        Value column(int) const override { return Value::text(std::string_view("\xC3\x41\xC0\x80x", 5)); }
    } row;
    // The first pattern needs the 41 after C3 folded to "a" as a character of its own; the other
    // two need the last byte kept, folded down and up.
    for (const char* expression : {"LOWER(nazwa) like '%a%'", "LOWER(nazwa) like '%x'", "UPPER(nazwa) like '%X'"}) {
        FilterExpression e = FilterExpression::parse(QString::fromUtf8(expression));
        e.bind(columnOf);
        QVERIFY2(e.matches(row), expression);
    }
}

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFilterExpression)
#include "tst_filterexpression.moc"
