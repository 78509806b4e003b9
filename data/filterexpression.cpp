/*
 * Turns filter text into a tree of nodes and evaluates that tree against one row at a time with
 * three-valued logic. parse() runs a recursive descent parser that throws DbError at the first
 * fault; bind() then gives the column nodes their indices, which matches() and foldedSubstring()
 * rely on. Evaluation passes values up the tree, and a row passes only when the root comes out
 * true. Nodes keep mutable buffers that evaluation overwrites, so one expression must not be
 * evaluated by two threads at once.
 */
#include "filterexpression.h"

#include "dberror.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// UTF-8 continuation bytes have the form 10xxxxxx; ASCII and lead bytes fail this test.
bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Advances one code point in UTF-8 text.
size_t nextCodePoint(std::string_view s, size_t p)
{
    // The first byte is stepped over unconditionally, so p must be below s.size(). At the first
    // byte of the two-byte "ż" the result is p + 2.
    ++p;
    while (p < s.size() && isContinuation(static_cast<unsigned char>(s[p])))
        ++p;
    return p;
}

// Case mappings of the first 0x800 code points whose result is one code point of the same UTF-8 length,
// taken from Qt's Unicode tables; 0 marks a code point that needs the general path.
struct CaseTable {
    char16_t lower[0x800];
    char16_t upper[0x800];
    CaseTable()
    {
        for (char16_t cp = 0; cp < 0x800; ++cp) {
            const QString one(QChar{cp});
            const QString l = one.toLower(), u = one.toUpper();
            // A mapping fits only when it can overwrite the character in place: one UTF-16 unit,
            // below 0x800 and on the same side of 0x80. "ß" upper-cases to "SS" and "ı" to the
            // ASCII "I", so both get 0 in upper.
            const auto fits = [cp](const QString& r) {
                return r.size() == 1 && (cp < 0x80) == (r.at(0).unicode() < 0x80) && r.at(0).unicode() < 0x800;
            };
            lower[cp] = fits(l) ? l.at(0).unicode() : 0;
            upper[cp] = fits(u) ? u.at(0).unicode() : 0;
        }
    }
};

const CaseTable& caseTable()
{
    // Built on the first call and shared from then on; the language runs this initialisation once
    // even when several threads arrive together.
    static const CaseTable table;
    return table;
}

// Folds UTF-8 text made of one- and two-byte characters in place; false when a character needs the
// general path (longer sequences or mappings that change length).
bool foldShort(std::string& s, bool lower)
{
    const char16_t* map = lower ? caseTable().lower : caseTable().upper;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // No test for 0 is needed here: ASCII maps to ASCII, and only NUL gives 0, which is
            // NUL itself.
            s[i] = static_cast<char>(map[c]);
            continue;
        }
        // Only well-formed two-byte sequences; anything else (overlong, a missing continuation byte) is left
        // to the full decoder.
        if ((c & 0xE0) != 0xC0 || c < 0xC2 || i + 1 >= s.size() ||
            !isContinuation(static_cast<unsigned char>(s[i + 1])))
            return false;
        const char16_t cp = static_cast<char16_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
        const char16_t m = map[cp];
        if (m == 0)
            return false;
        // Writes the mapped code point back as two bytes: "Ł" is U+0141, bytes C5 81, and its
        // lower case U+0142 becomes C5 82.
        s[i] = static_cast<char>(0xC0 | (m >> 6));
        s[i + 1] = static_cast<char>(0x80 | (m & 0x3F));
        ++i;
    }
    return true;
}

// A LIKE pattern split at its % signs. '_' inside a segment stands for one character.
struct LikePattern {
    std::vector<std::string> segments;
    std::vector<bool> hasUnderscore;

    // A pattern with n percent signs gives n + 1 segments, so there is at least one: 'a%b' gives
    // "a" and "b", '%kow%' gives "", "kow" and "". No character escapes % or _.
    void compile(std::string_view pattern)
    {
        segments.clear();
        hasUnderscore.clear();
        std::string current;
        for (char c : pattern) {
            if (c == '%') {
                segments.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // segment is collected.
                current.clear();
            } else {
                current.push_back(c);
            }
        }
        segments.push_back(std::move(current));
        for (const auto& s : segments)
            hasUnderscore.push_back(s.find('_') != std::string::npos);
    }

    // End of a match of segment k starting at p, or npos.
    size_t matchAt(std::string_view text, size_t p, size_t k) const
    {
        const std::string& seg = segments[k];
        if (!hasUnderscore[k]) {
            if (p + seg.size() > text.size())
                return std::string_view::npos;
            return text.compare(p, seg.size(), seg) == 0 ? p + seg.size() : std::string_view::npos;
        }
        for (char c : seg) {
            if (p >= text.size())
                return std::string_view::npos;
            // '_' takes a whole character however many bytes it has, while everything else is
            // compared byte by byte.
            if (c == '_')
                p = nextCodePoint(text, p);
            else if (text[p] == c)
                ++p;
            else
                return std::string_view::npos;
        }
        return p;
    }

    // Leftmost match of segment k at or after p: returns its end, or npos.
    size_t find(std::string_view text, size_t p, size_t k) const
    {
        if (!hasUnderscore[k]) {
            const size_t at = text.find(segments[k], p);
            return at == std::string_view::npos ? at : at + segments[k].size();
        }
        for (; p <= text.size(); ++p) {
            // A match may begin only at a character boundary; otherwise '_' could take the
            // trailing bytes of a character for a character of their own.
            if (p < text.size() && isContinuation(static_cast<unsigned char>(text[p])))
                continue;
            const size_t end = matchAt(text, p, k);
            if (end != std::string_view::npos)
                return end;
        }
        return std::string_view::npos;
    }

    // The first segment is tied to the start of the text and the last to its end. Those between
    // are taken at their leftmost match, which leaves the most text for the segments after them,
    // so no backtracking is needed.
    bool matches(std::string_view text) const
    {
        const size_t n = segments.size();
        // Without a % the segment must cover the whole text: 'ab' on "abc" ends at 2, not 3, and
        // fails.
        if (n == 1)
            return matchAt(text, 0, 0) == text.size();
        size_t pos = 0;
        if (!segments[0].empty()) {
            pos = matchAt(text, 0, 0);
            if (pos == std::string_view::npos)
                return false;
        }
        for (size_t k = 1; k + 1 < n; ++k) {
            if (segments[k].empty())
                continue;
            pos = find(text, pos, k);
            if (pos == std::string_view::npos)
                return false;
        }
        const size_t last = n - 1;
        if (segments[last].empty())
            return true;
        // The length test keeps the last segment from overlapping text already matched: 'ab%bc' on
        // "abc" has pos 2 and would need 4 bytes, so it fails.
        if (!hasUnderscore[last])
            return text.size() >= pos + segments[last].size() &&
                   text.compare(text.size() - segments[last].size(), segments[last].size(), segments[last]) == 0;
        // With '_' the byte length of the last segment is not known from the pattern, so each
        // character boundary from pos on is tried until a match ends exactly at the end of the
        // text.
        for (size_t s = pos; s <= text.size(); ++s) {
            if (s < text.size() && isContinuation(static_cast<unsigned char>(text[s])))
                continue;
            if (matchAt(text, s, last) == text.size())
                return true;
        }
        return false;
    }
};

// A number as compared: whole numbers stay 64-bit integers, so that large ones are not rounded.
struct Number {
    // Tells which of the other two fields counts. When it is false, i may still hold a partly read
    // number and must be ignored.
    bool whole = false;
    int64_t i = 0;
    double d = 0;
};

// Returns false for what cannot be compared as a number: NULL, NaN and text that is not a decimal
// number from end to end, spaces around it aside. out is meaningless then.
bool toNumber(const Value& v, Number& out)
{
    switch (v.kind) {
    case Value::Kind::Int:
        out = {true, v.i, 0};
        return true;
    case Value::Kind::Real:
        out = {false, 0, v.d};
        return v.d == v.d;
    case Value::Kind::Bool:
        out = {true, v.b ? 1 : 0, 0};
        return true;
    case Value::Kind::Text: {
        std::string_view s = v.s;
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        // Only decimal notation: "nan", "inf" and the like are text, not numbers.
        if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' ||
                           s.front() == '+' || s.front() == '.'))
            return false;
        // from_chars accepts a leading minus but not a plus.
        if (s.front() == '+')
            s.remove_prefix(1);
        const char* end = s.data() + s.size();
        // The integer reading comes first so that "9007199254740993" keeps its last digit. "1.5"
        // stops at the point and "9223372036854775808" overflows, so both go on to the double
        // below.
        const auto whole = std::from_chars(s.data(), end, out.i);
        if (whole.ec == std::errc() && whole.ptr == end) {
            out.whole = true;
            return true;
        }
        const auto r = std::from_chars(s.data(), end, out.d);
        out.whole = false;
        // "-inf" gets past the first-character test and from_chars would read it, so the result
        // must also be finite.
        return r.ec == std::errc() && r.ptr == end && std::isfinite(out.d);
    }
    case Value::Kind::Null:
        return false;
    }
    return false;
}

// -1, 0 or 1, exact also where a double cannot hold the integer.
int compareNumbers(const Number& x, const Number& y)
{
    if (x.whole && y.whole)
        return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
    if (!x.whole && !y.whole)
        return x.d < y.d ? -1 : (x.d > y.d ? 1 : 0);
    // From here one side is an integer and the other a double. c is worked out as integer against
    // double, and its sign is turned at the end if the double stood on the left.
    const bool flip = !x.whole;
    const int64_t i = flip ? y.i : x.i;
    const double d = flip ? x.d : y.d;
    int c;
    // 2^63 is the first double above the int64_t range. Settling both ends here keeps the cast
    // below defined; NaN does not arrive, since toNumber() refuses it.
    if (d >= 9223372036854775808.0)
        c = -1;
    else if (d < -9223372036854775808.0)
        c = 1;
    else {
        const auto t = static_cast<int64_t>(d); // toward zero, exact in this range
        const double fraction = d - static_cast<double>(t);
        // With equal whole parts the fraction decides: 2 against 2.5 has t = 2 and fraction 0.5,
        // giving -1, while -2 against -2.5 has fraction -0.5, giving 1.
        c = i < t ? -1 : (i > t ? 1 : (fraction > 0 ? -1 : (fraction < 0 ? 1 : 0)));
    }
    return flip ? -c : c;
}

// Text of a number as SQLite prints it: integers plainly, reals in their shortest round-trip form with
// ".0" when whole.
std::string_view numberText(const Value& v, std::string& buffer)
{
    // The view returned points into buffer, not into this array, so buffer must outlive it. 32
    // characters are enough for an int64_t or the shortest form of a double.
    char digits[32];
    if (v.kind == Value::Kind::Int || v.kind == Value::Kind::Bool) {
        const auto r = std::to_chars(digits, digits + sizeof digits, v.kind == Value::Kind::Int ? v.i : int64_t(v.b));
        buffer.assign(digits, r.ptr);
        return buffer;
    }
    const auto r = std::to_chars(digits, digits + sizeof digits, v.d);
    buffer.assign(digits, r.ptr);
    // 3.0 leaves to_chars as "3" and becomes "3.0"; "1e+20" already shows that it is a real, and
    // infinity takes no decimals.
    if (std::isfinite(v.d) && buffer.find_first_of(".e") == std::string::npos)
        buffer += ".0";
    return buffer;
}

enum class Tri { False, True, Unknown };

// Text is true only when it reads as a number other than zero: '2' is true, '0.0' and 'abc' are
// false. NULL alone among the kinds is unknown.
Tri truth(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Null:
        return Tri::Unknown;
    case Value::Kind::Bool:
        return v.b ? Tri::True : Tri::False;
    case Value::Kind::Int:
        return v.i != 0 ? Tri::True : Tri::False;
    case Value::Kind::Real:
        return v.d != 0 ? Tri::True : Tri::False;
    case Value::Kind::Text: {
        Number n;
        return toNumber(v, n) && (n.whole ? n.i != 0 : n.d != 0) ? Tri::True : Tri::False;
    }
    }
    return Tri::Unknown;
}

Value fromTri(Tri t)
{
    return t == Tri::Unknown ? Value::null() : Value::boolean(t == Tri::True);
}

} // namespace

// One type serves all kinds, and kind decides which fields count: a is the single operand or the
// left side, b the right side of Compare and Like, op belongs to Compare, and negate to Like and
// IsNull.
struct FilterExpression::Node {
    enum class Kind { Literal, Column, Lower, Upper, Compare, Like, IsNull, And, Or, Not };
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

    Kind kind;
    Op op = Op::Eq;
    bool negate = false;
    std::unique_ptr<Node> a, b;
    std::vector<std::unique_ptr<Node>> items; // the operands of AND and OR, however many: a chain is a loop
    Value literal;
    std::string literalText; // owns the text of a text literal
    QString columnName;
    // Stays -1 until bind() resolves columnName.
    int columnIndex = -1;
    LikePattern pattern; // compiled once when the pattern is a literal
    bool patternCompiled = false;
    // Keeps the folded text beyond the call that made it, until this node is evaluated again. Each
    // node has its own, so the two sides of LOWER(x) = LOWER(y) do not overwrite each other.
    mutable std::string scratch;
    mutable LikePattern dynamicPattern;

    explicit Node(Kind k) : kind(k) {}

    Value eval(const RowValues& row) const
    {
        switch (kind) {
        case Kind::Literal:
            return literal;
        case Kind::Column:
            return row.column(columnIndex);
        case Kind::Lower:
        case Kind::Upper:
            // Only a direct column can use text the reader has already folded; when the reader has
            // none, the value is folded here.
            if (a->kind == Kind::Column)
                if (const auto folded = row.foldedColumn(a->columnIndex, kind == Kind::Lower))
                    return Value::text(*folded);
            return caseFold(a->eval(row));
        case Kind::Compare:
            return compare(a->eval(row), b->eval(row));
        case Kind::Like:
            return like(row);
        case Kind::IsNull: {
            const bool isNull = a->eval(row).kind == Value::Kind::Null;
            // The answer is true or false even for NULL, which is what sets IS NULL apart from a
            // comparison with NULL.
            return Value::boolean(isNull != negate);
        }
        case Kind::And:
        case Kind::Or: {
            // AND: false wins, else unknown wins; OR: true wins, else unknown wins.
            const Tri decisive = kind == Kind::And ? Tri::False : Tri::True;
            bool unknown = false;
            // The first decisive operand ends the loop, even after an unknown one: NULL AND false
            // is false, while NULL AND true is unknown. When neither turns up, the result is the
            // opposite of the decisive value.
            for (const auto& item : items) {
                const Tri t = truth(item->eval(row));
                if (t == decisive)
                    return Value::boolean(decisive == Tri::True);
                unknown = unknown || t == Tri::Unknown;
            }
            return unknown ? Value::null() : Value::boolean(decisive != Tri::True);
        }
        case Kind::Not: {
            const Tri t = truth(a->eval(row));
            // Unknown stays unknown, so a row held back by a NULL does not pass under NOT either.
            return fromTri(t == Tri::Unknown ? t : (t == Tri::True ? Tri::False : Tri::True));
        }
        }
        return Value::null();
    }

    Value caseFold(const Value& v) const
    {
        if (v.kind == Value::Kind::Null)
            return v;
        std::string number;
        // A number is folded as its text, so the result is text and is compared as text from then
        // on.
        const std::string_view s = v.kind == Value::Kind::Text ? v.s : numberText(v, number);
        const bool lower = kind == Kind::Lower;
        scratch.assign(s);
        if (!foldShort(scratch, lower)) {
            // Starts again from s, because foldShort() may have rewritten part of scratch before
            // it gave up.
            const QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
            const QByteArray folded = (lower ? q.toLower() : q.toUpper()).toUtf8();
            scratch.assign(folded.constData(), static_cast<size_t>(folded.size()));
        }
        return Value::text(scratch);
    }

    Value compare(const Value& l, const Value& r) const
    {
        if (l.kind == Value::Kind::Null || r.kind == Value::Kind::Null)
            return Value::null();
        int c = 0;
        // Two texts are compared byte by byte and with regard to case, so '10' is less than '9'.
        // With a number on either side both are read as numbers, and 10 is greater than '9'.
        if (l.kind == Value::Kind::Text && r.kind == Value::Kind::Text) {
            c = l.s.compare(r.s);
        } else {
            Number x, y;
            // A side that is no number, as in 'abc' against 5, is unequal and has no order: <>
            // gives true and the other operators false.
            if (!toNumber(l, x) || !toNumber(r, y))
                return Value::boolean(op == Op::Ne);
            c = compareNumbers(x, y);
        }
        switch (op) {
        case Op::Eq:
            return Value::boolean(c == 0);
        case Op::Ne:
            return Value::boolean(c != 0);
        case Op::Lt:
            return Value::boolean(c < 0);
        case Op::Le:
            return Value::boolean(c <= 0);
        case Op::Gt:
            return Value::boolean(c > 0);
        case Op::Ge:
            return Value::boolean(c >= 0);
        }
        return Value::null();
    }

    // A number's text is written to buffer, which must therefore outlive the view. like() deals
    // with NULL before calling, so the empty default does not stand in for it there.
    static std::string_view textOf(const Value& v, std::string& buffer)
    {
        switch (v.kind) {
        case Value::Kind::Text:
            return v.s;
        case Value::Kind::Int:
        case Value::Kind::Real:
        case Value::Kind::Bool:
            return numberText(v, buffer);
        default:
            return {};
        }
    }

    Value like(const RowValues& row) const
    {
        const Value text = a->eval(row);
        // Returning before negate is applied keeps NULL NOT LIKE 'x%' unknown instead of true.
        if (text.kind == Value::Kind::Null)
            return Value::null();
        std::string textBuffer;
        const std::string_view subject = textOf(text, textBuffer);
        bool result = false;
        if (patternCompiled) {
            result = pattern.matches(subject);
        } else {
            // This pattern is no text literal and may differ from row to row, so it is compiled at
            // each evaluation.
            const Value p = b->eval(row);
            if (p.kind == Value::Kind::Null)
                return Value::null();
            std::string patternBuffer;
            dynamicPattern.compile(textOf(p, patternBuffer));
            result = dynamicPattern.matches(subject);
        }
        return Value::boolean(result != negate);
    }
};

namespace
{

using Node = FilterExpression::Node;

// Has one method per level of precedence: OR binds loosest, then AND, NOT, the predicates and the
// primaries. Each starts at m_pos and leaves it behind what it consumed. The text is held by
// reference and must outlive the parser.
class Parser
{
public:
    explicit Parser(const QString& text) : m_text(text) {}

    std::unique_ptr<Node> parseAll()
    {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("wyrażenie jest puste"));
        auto node = parseOr();
        // Text left after a complete expression is an error. "a = b = c" ends here too, since a
        // predicate takes one comparison.
        skipSpace();
        if (!atEnd())
            fail(QStringLiteral("nieoczekiwany tekst „%1”").arg(m_text.mid(m_pos, 12)));
        return node;
    }

private:
    const QString& m_text;
    qsizetype m_pos = 0;

    // The position reported is m_pos + 1, so a caller that has read past the token at fault first
    // puts m_pos back to its start.
    [[noreturn]] void fail(const QString& what) const
    {
        // One pass of arg(): the expression may itself hold "%1".
        throw DbError(QStringLiteral("Błędne wyrażenie filtru „%1”: %2 (znak %3).")
                          .arg(m_text, what, QString::number(m_pos + 1)));
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // At the end this gives a null QChar, which equals none of the characters the parser looks
    // for.
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }

    void skipSpace()
    {
        while (!atEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // Consumes a keyword when it stands next as a whole word.
    bool keyword(QLatin1StringView word)
    {
        skipSpace();
        const qsizetype end = m_pos + word.size();
        if (end > m_text.size())
            return false;
        if (QStringView(m_text).mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // Keeps a name such as "order" from being read as OR followed by "der".
        if (end < m_text.size() && isWordChar(m_text.at(end)))
            return false;
        m_pos = end;
        return true;
    }

    bool symbol(QLatin1StringView s)
    {
        skipSpace();
        if (QStringView(m_text).mid(m_pos).startsWith(s)) {
            m_pos += s.size();
            return true;
        }
        return false;
    }

    // Deeper than any real filter; deeper input would only serve to exhaust the stack.
    static constexpr int maxDepth = 256;
    int m_depth = 0;

    struct Level {
        Parser& parser;
        explicit Level(Parser& p) : parser(p)
        {
            // NOT, a parenthesis and a function call each hold one Level while their operand is
            // parsed; the 257th nested one fails. The destructor does not run after that throw,
            // but the error ends the parse anyway.
            if (++parser.m_depth > maxDepth)
                parser.fail(
                    QStringLiteral("wyrażenie jest zagnieżdżone zbyt głęboko (ponad %1 poziomów)").arg(maxDepth));
        }
        ~Level() { --parser.m_depth; }
    };

    std::unique_ptr<Node> chain(Node::Kind kind, std::unique_ptr<Node> first, QLatin1StringView word,
                                std::unique_ptr<Node> (Parser::*operand)())
    {
        // Without the word the operand comes back unwrapped, so a lone LIKE becomes the root, as
        // foldedSubstring() expects. "a AND b AND c" makes one node with three items.
        if (!keyword(word))
            return first;
        auto n = std::make_unique<Node>(kind);
        n->items.push_back(std::move(first));
        do
            n->items.push_back((this->*operand)());
        while (keyword(word));
        return n;
    }

    std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        auto n = std::make_unique<Node>(kind);
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    std::unique_ptr<Node> parseOr()
    {
        return chain(Node::Kind::Or, parseAnd(), QLatin1StringView("or"), &Parser::parseAnd);
    }

    std::unique_ptr<Node> parseAnd()
    {
        return chain(Node::Kind::And, parseNot(), QLatin1StringView("and"), &Parser::parseNot);
    }

    // NOT reaches as far as the next AND or OR: in NOT a = 1 AND b = 2 it negates only a = 1. It
    // calls itself, so NOT NOT x is accepted.
    std::unique_ptr<Node> parseNot()
    {
        if (keyword(QLatin1StringView("not"))) {
            const Level level(*this);
            auto n = std::make_unique<Node>(Node::Kind::Not);
            n->a = parseNot();
            return n;
        }
        return parsePredicate();
    }

    std::unique_ptr<Node> parsePredicate()
    {
        auto left = parsePrimary();
        skipSpace();
        // Remembered so that the error for a NOT without LIKE points at the NOT.
        const qsizetype save = m_pos;
        const bool negated = keyword(QLatin1StringView("not"));
        if (keyword(QLatin1StringView("like"))) {
            auto n = binary(Node::Kind::Like, std::move(left), parsePrimary());
            n->negate = negated;
            if (n->b->kind == Node::Kind::Literal && n->b->literal.kind == Value::Kind::Text) {
                n->pattern.compile(n->b->literalText);
                n->patternCompiled = true;
            }
            return n;
        }
        if (negated) {
            m_pos = save;
            fail(QStringLiteral("po NOT oczekiwano LIKE"));
        }
        if (keyword(QLatin1StringView("is"))) {
            auto n = std::make_unique<Node>(Node::Kind::IsNull);
            n->negate = keyword(QLatin1StringView("not"));
            if (!keyword(QLatin1StringView("null")))
                fail(QStringLiteral("po IS oczekiwano NULL"));
            n->a = std::move(left);
            return n;
        }
        // Tried in this order, so the longer operators must come first: with "<" ahead of it, "<="
        // would be taken as "<" and fail on the "=".
        static const std::pair<QLatin1StringView, Node::Op> ops[] = {
            {QLatin1StringView("<>"), Node::Op::Ne}, {QLatin1StringView("!="), Node::Op::Ne},
            {QLatin1StringView("<="), Node::Op::Le}, {QLatin1StringView(">="), Node::Op::Ge},
            {QLatin1StringView("<"), Node::Op::Lt},  {QLatin1StringView(">"), Node::Op::Gt},
            {QLatin1StringView("="), Node::Op::Eq},
        };
        for (const auto& [text, op] : ops) {
            if (symbol(text)) {
                auto n = binary(Node::Kind::Compare, std::move(left), parsePrimary());
                n->op = op;
                return n;
            }
        }
        // A value on its own is a predicate too; truth() decides at evaluation whether it counts
        // as true.
        return left;
    }

    std::unique_ptr<Node> parsePrimary()
    {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("nieoczekiwany koniec wyrażenia"));
        const QChar c = peek();
        if (c == QLatin1Char('(')) {
            const Level level(*this);
            ++m_pos;
            auto inner = parseOr();
            if (!symbol(QLatin1StringView(")")))
                fail(QStringLiteral("oczekiwano „)”"));
            return inner;
        }
        if (c == QLatin1Char('\''))
            return parseString();
        // A minus belongs to a number only: there is no negation of columns, and "-x" fails in
        // parseNumber().
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.'))
            return parseNumber();
        if (c.isLetter() || c == QLatin1Char('_'))
            return parseName();
        fail(QStringLiteral("nieoczekiwany znak „%1”").arg(c));
    }

    std::unique_ptr<Node> parseString()
    {
        ++m_pos; // opening quote
        QString value;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("niezakończony napis"));
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('\'')) {
                // A doubled quote stands for one, so 'it''s' yields it's; a quote followed by
                // anything else, or by the end, closes the text.
                if (peek() == QLatin1Char('\'')) {
                    value += c;
                    ++m_pos;
                    continue;
                }
                break;
            }
            value += c;
        }
        auto n = std::make_unique<Node>(Node::Kind::Literal);
        // Set before literal, which is made from it, and kept in the node for as long as the
        // literal is used.
        n->literalText = value.toStdString();
        n->literal = Value::text(n->literalText);
        return n;
    }

    std::unique_ptr<Node> parseNumber()
    {
        const qsizetype start = m_pos;
        if (peek() == QLatin1Char('-'))
            ++m_pos;
        bool real = false;
        while (!atEnd() && (peek().isDigit() || peek() == QLatin1Char('.'))) {
            real = real || peek() == QLatin1Char('.');
            ++m_pos;
        }
        const QString text = m_text.mid(start, m_pos - start);
        auto n = std::make_unique<Node>(Node::Kind::Literal);
        bool ok = false;
        if (real) {
            n->literal = Value::real(text.toDouble(&ok));
        } else {
            n->literal = Value::integer(text.toLongLong(&ok));
        }
        // Refuses "1.2.3", a lone "-", an integer beyond 64 bits and digits that run into letters,
        // such as "12abc" or "1e5".
        if (!ok || (!atEnd() && isWordChar(peek()))) {
            m_pos = start;
            fail(QStringLiteral("błędna liczba"));
        }
        return n;
    }

    std::unique_ptr<Node> parseName()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && isWordChar(peek()))
            ++m_pos;
        const QString name = m_text.mid(start, m_pos - start);
        // NULL becomes a literal node whose value is left at its default.
        if (name.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return std::make_unique<Node>(Node::Kind::Literal);
        skipSpace();
        // lower and upper are functions only before a parenthesis; without one they are ordinary
        // column names.
        if (peek() == QLatin1Char('(')) {
            Node::Kind kind;
            if (name.compare(QLatin1String("lower"), Qt::CaseInsensitive) == 0) {
                kind = Node::Kind::Lower;
            } else if (name.compare(QLatin1String("upper"), Qt::CaseInsensitive) == 0) {
                kind = Node::Kind::Upper;
            } else {
                m_pos = start;
                fail(QStringLiteral("nieznana funkcja „%1”").arg(name));
            }
            const Level level(*this);
            ++m_pos;
            auto n = std::make_unique<Node>(kind);
            n->a = parseOr();
            if (!symbol(QLatin1StringView(")")))
                fail(QStringLiteral("oczekiwano „)”"));
            return n;
        }
        // Catches a missing operand, as in "a = and b", where "and" would otherwise pass for a
        // column name.
        static const char* const reserved[] = {"and", "or", "not", "like", "is"};
        for (const char* word : reserved) {
            if (name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
                m_pos = start;
                fail(QStringLiteral("oczekiwano wartości, a jest „%1”").arg(name));
            }
        }
        auto n = std::make_unique<Node>(Node::Kind::Column);
        n->columnName = name;
        return n;
    }
};

// Walks the whole tree, and a missing a or b ends its branch. An unknown name throws at once and
// leaves the columns visited before it bound. The parser's depth limit also bounds this recursion.
void bindNode(Node* node, const std::function<int(const QString&)>& columnIndex, const QString& text)
{
    if (!node)
        return;
    if (node->kind == Node::Kind::Column) {
        node->columnIndex = columnIndex(node->columnName);
        if (node->columnIndex < 0)
            throw DbError(
                QStringLiteral("Błędne wyrażenie filtru „%1”: nieznane pole „%2”.").arg(text, node->columnName));
    }
    bindNode(node->a.get(), columnIndex, text);
    bindNode(node->b.get(), columnIndex, text);
    for (const auto& item : node->items)
        bindNode(item.get(), columnIndex, text);
}

} // namespace

// These are defined here because unique_ptr needs the complete Node to destroy it, and the header
// only declares that type.
FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

FilterExpression FilterExpression::parse(const QString& text)
{
    FilterExpression e;
    e.m_text = text;
    // The parser refers to the caller's text and is gone when this statement ends; the nodes hold
    // their own strings.
    e.m_root = Parser(text).parseAll();
    return e;
}

// Must run before matches() if the expression names columns, and again if their order changes,
// since the nodes keep indices.
void FilterExpression::bind(const std::function<int(const QString&)>& columnIndex)
{
    bindNode(m_root.get(), columnIndex, m_text);
}

bool FilterExpression::matches(const RowValues& row) const
{
    // Without a root, as after default construction or a move, no row passes.
    return m_root && truth(m_root->eval(row)) == Tri::True;
}

std::optional<FilterExpression::FoldedSubstring> FilterExpression::foldedSubstring() const
{
    const Node* n = m_root.get();
    if (!n || n->kind != Node::Kind::Like || n->negate || !n->patternCompiled)
        return std::nullopt;
    const Node* fold = n->a.get();
    if ((fold->kind != Node::Kind::Lower && fold->kind != Node::Kind::Upper) || fold->a->kind != Node::Kind::Column ||
        fold->a->columnIndex < 0)
        return std::nullopt;
    const LikePattern& p = n->pattern;
    // Accepts only one plain text between two % signs: '%kow%' splits into "", "kow" and "", while
    // '%a%b%' gives four segments and '%%' has an empty middle.
    if (p.segments.size() != 3 || !p.segments[0].empty() || !p.segments[2].empty() || p.segments[1].empty() ||
        p.hasUnderscore[1])
        return std::nullopt;
    // The needle is a view into the node's segment, so it must not be used after the expression is
    // destroyed or assigned over.
    return FoldedSubstring{fold->a->columnIndex, fold->kind == Node::Kind::Lower, p.segments[1]};
}

const QString& FilterExpression::text() const
{
    return m_text;
}
