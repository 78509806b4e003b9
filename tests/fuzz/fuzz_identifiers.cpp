// The identifier checks against a plain reading of the official rules: a number is accepted exactly when its
// digits (spaces, hyphens, no-break spaces and tabs between them) are as many as the rule says and the check
// digits computed with the published weights match. The first byte picks the check; the rest is the text.
#include "clock.h"
#include "identifiers.h"

#include <QDate>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace
{

// Separators are skipped wherever they stand, and any other character gives nullopt. Empty text
// gives an empty vector, not nullopt, so callers check the size before they index.
std::optional<std::vector<int>> digits(QStringView text)
{
    std::vector<int> out;
    for (const QChar c : text) {
        // Only ASCII digits pass; QChar::isDigit would also let in the digits of other scripts.
        if (c.unicode() >= '0' && c.unicode() <= '9')
            out.push_back(c.unicode() - '0');
        else if (c != u' ' && c != u'-' && c != QChar(0xA0) && c != u'\t')
            return std::nullopt;
    }
    return out;
}

// The caller must have checked that there are at least as many digits as weights. Digits beyond
// the weights, such as the check digit, are left out of the sum.
int weighted(const std::vector<int>& d, std::vector<int> weights)
{
    int sum = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        sum += weights[i] * d[i];
    return sum;
}

// Trimming comes first so that leading blanks do not hide the prefix. A space after "PL" may stay,
// since digits() skips it.
QStringView withoutPl(QStringView t)
{
    t = t.trimmed();
    if (t.size() >= 2 && (t[0] == u'P' || t[0] == u'p') && (t[1] == u'L' || t[1] == u'l'))
        return t.sliced(2);
    return t;
}

bool peselValid(QStringView t)
{
    const auto d = digits(t);
    if (!d || d->size() != 11)
        return false;
    // The outer % 10 turns a difference of 10 into 0: a sum of 100 needs the check digit 0.
    if ((10 - weighted(*d, {1, 3, 7, 9, 1, 3, 7, 9, 1, 3}) % 10) % 10 != (*d)[10])
        return false;
    const int mm = (*d)[2] * 10 + (*d)[3];
    // The month also carries the century in steps of twenty: 23 is March with index 1, so 2000,
    // and 81 is January with index 4, so 1800. Two digits reach 99 at most, which keeps the index
    // within the table.
    const int month = mm % 20;
    const int century[] = {1900, 2000, 2100, 2200, 1800};
    if (month < 1 || month > 12)
        return false;
    const QDate born(century[mm / 20] + (*d)[0] * 10 + (*d)[1], month, (*d)[4] * 10 + (*d)[5]);
    return born.isValid() && born <= Clock::today();
}

bool nipValid(QStringView t)
{
    const auto d = digits(withoutPl(t));
    if (!d || d->size() != 10)
        return false;
    const int r = weighted(*d, {6, 5, 7, 2, 3, 4, 5, 6, 7}) % 11;
    // A remainder of 10 fits no single digit, so the number is refused; regonValid counts it as 0
    // instead.
    return r != 10 && r == (*d)[9];
}

bool regonValid(QStringView t)
{
    const auto d = digits(t);
    if (!d || (d->size() != 9 && d->size() != 14))
        return false;
    const auto check = [](int r) { return r == 10 ? 0 : r; };
    const bool nine = check(weighted(*d, {8, 9, 2, 3, 4, 5, 6, 7}) % 11) == (*d)[8];
    if (d->size() == 9)
        return nine;
    // A 14-digit number must also pass the check on its first nine digits. That check covers the
    // fifth digit, which has weight 0 here.
    return nine && check(weighted(*d, {2, 4, 8, 5, 0, 9, 7, 3, 6, 1, 2, 4, 8}) % 11) == (*d)[13];
}

bool accountValid(QStringView t)
{
    const auto d = digits(withoutPl(t));
    if (!d || d->size() != 26)
        return false;
    // IBAN: the 24 digits, P = 25, L = 21, the two check digits; the whole mod 97 is 1.
    std::vector<int> n(d->begin() + 2, d->end());
    for (const int x : {2, 5, 2, 1, (*d)[0], (*d)[1]})
        n.push_back(x);
    // Thirty digits overflow the built-in integers, so the remainder is carried digit by digit; r
    // stays below 97 and the step below 970.
    int r = 0;
    for (const int x : n)
        r = (r * 10 + x) % 97;
    return r == 1;
}

// Both parts without problems: three Latin letters and six digits whose first is the check digit.
bool idCardValid(const QString& series, const QString& number)
{
    QString s = series.trimmed(), n = number.trimmed();
    s.remove(u' ');
    n.remove(u' ').remove(u'-');
    const auto up = [](QString t) {
        for (QChar& c : t)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
        return t;
    };
    s = up(s);
    n = up(n);
    const auto letters = [](QStringView t) {
        for (const QChar c : t)
            if (c < u'A' || c > u'Z')
                return false;
        return true;
    };
    const auto numeric = [](QStringView t) {
        for (const QChar c : t)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    // A whole number typed into the second field is split, so "ABC412345" becomes ABC and 412345.
    // The size is tested before first() and sliced(), which need that many characters.
    if (s.isEmpty() && n.size() == 9 && letters(QStringView(n).first(3)) && numeric(QStringView(n).sliced(3))) {
        s = n.left(3);
        n = n.mid(3);
    }
    const bool seriesOk = s.isEmpty() || (s.size() == 3 && letters(s));
    const bool numberOk = n.isEmpty() || (n.size() == 6 && numeric(n));
    if (!seriesOk || !numberOk)
        return false;
    // With one part missing the check digit cannot be computed, so a well-formed part alone, or
    // two blanks, is accepted.
    if (s.isEmpty() || n.isEmpty())
        return true;
    // Letters count from A = 10, and the check digit n[0] is left out of the sum. For ABC 412345
    // the letters give 70 + 33 + 12 = 115 and the digits 7 + 6 + 3 + 28 + 15 = 59; 174 % 10 is 4,
    // the first digit.
    int sum = 0;
    const int w[] = {7, 3, 1, 7, 3, 1, 7, 3};
    for (int i = 0; i < 3; ++i)
        sum += w[i] * (s[i].unicode() - 'A' + 10);
    for (int i = 1; i < 6; ++i)
        sum += w[i + 2] * (n[i].unicode() - '0');
    return sum % 10 == n[0].unicode() - '0';
}

[[noreturn]] void disagree(const char* check, const QString& text, bool expected)
{
    std::fprintf(stderr, "%s of \"%s\": expected %s\n", check, text.toUtf8().constData(),
                 expected ? "accepted" : "refused");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // A fixed today keeps the verdict on a birth date the same on every run, so a failing input
    // can be replayed.
    Clock::setToday(QDate(2026, 3, 10));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    // Blank text counts as no problem in the first four checks, though the functions above refuse
    // it for its length.
    const bool blank = text.trimmed().isEmpty();
    switch (data[0] % 5) {
    case 0:
        if (Identifiers::peselProblem(text).isEmpty() != (blank || peselValid(text)))
            disagree("PESEL", text, !blank && peselValid(text));
        break;
    case 1:
        if (Identifiers::nipProblem(text).isEmpty() != (blank || nipValid(text)))
            disagree("NIP", text, nipValid(text));
        break;
    case 2:
        if (Identifiers::regonProblem(text).isEmpty() != (blank || regonValid(text)))
            disagree("REGON", text, regonValid(text));
        break;
    case 3:
        if (Identifiers::bankAccountProblem(text).isEmpty() != (blank || accountValid(text)))
            disagree("NRB", text, accountValid(text));
        break;
    default: {
        // U+0001 parts the series from the number; without it the whole text is the series and the
        // number is empty.
        const qsizetype cut = text.indexOf(QChar(1));
        const QString series = cut < 0 ? text : text.left(cut), number = cut < 0 ? QString() : text.mid(cut + 1);
        const Identifiers::IdCardProblems p = Identifiers::idCardProblems(series, number);
        // The two problems are judged together because idCardValid gives one verdict for the pair.
        if ((p.series.isEmpty() && p.number.isEmpty()) != idCardValid(series, number))
            disagree("dowód osobisty", series + QStringLiteral(" | ") + number, idCardValid(series, number));
    }
    }
    return 0;
}
