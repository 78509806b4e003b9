/*
 * Checks Polish personal, tax, business and bank account numbers and names the first thing found
 * wrong. A number check lets blank input pass, strips the separators, then tests the count of
 * digits and only then the check digits. That order matters, because the helpers index into the
 * string without testing its length. The identity card goes its own way, with letters, two inputs
 * and an answer for each. No state is kept between calls.
 */
#include "identifiers.h"

#include "clock.h"
#include "polishwords.h"

#include <array>
#include <optional>

namespace Identifiers
{
namespace
{

// "11 cyfr", "3 cyfry", "1 cyfrę": as Polish counts them after "wpisano".
QString digitsCount(qsizetype n)
{
    return polishCount(n, u"cyfrę", u"cyfry", u"cyfr");
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QChar(0x00A0) || c == QLatin1Char('\t');
}

// The text without the separators; nullopt when anything but digits and separators is left.
std::optional<QString> digitsOnly(QStringView text)
{
    // Separators alone give an empty string, not nullopt, so "- -" is reported as having the wrong
    // count of digits. Only 0–9 pass, which digit() relies on.
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (!isSeparator(c))
            return std::nullopt;
    }
    return digits;
}

int digit(const QString& s, qsizetype i)
{
    return s.at(i).unicode() - '0';
}

int weighted(const QString& digits, std::initializer_list<int> weights)
{
    // Covers as many leading digits as there are weights, which keeps the check digit out of the
    // sum. The string must be at least that long.
    int sum = 0;
    qsizetype i = 0;
    for (const int w : weights)
        sum += w * digit(digits, i++);
    return sum;
}

QStringView withoutPrefix(QStringView text)
{
    // The space left after the prefix in "PL 123" is dropped later by digitsOnly(). The result is
    // a view into the caller's text.
    text = text.trimmed();
    if (text.size() >= 2 && text.first(2).compare(u"PL", Qt::CaseInsensitive) == 0)
        return text.sliced(2);
    return text;
}

QString wrongCheck(const char* what)
{
    return QStringLiteral("Cyfra kontrolna %1 się nie zgadza: literówka lub zamienione cyfry.")
        .arg(QString::fromUtf8(what));
}

bool regon9Valid(const QString& d)
{
    // Reads only the first nine digits, so a 14-digit number may be passed too. For 123456785 the
    // sum is 192, and 192 % 11 = 5 is the last digit; a remainder of 10 counts as 0.
    const int r = weighted(d, {8, 9, 2, 3, 4, 5, 6, 7}) % 11;
    return (r == 10 ? 0 : r) == digit(d, 8);
}

// The PESEL's date, or why there is none; the digits are eleven.
QDate peselDate(const QString& d, QString* problem)
{
    const int yy = digit(d, 0) * 10 + digit(d, 1);
    const int mm = digit(d, 2) * 10 + digit(d, 3);
    const int dd = digit(d, 4) * 10 + digit(d, 5);
    static constexpr std::array<int, 5> centuries{1900, 2000, 2100, 2200, 1800};
    // Each century shifts the month by 20: 25 gives index 1 and month 5, so with the year 03 it is
    // May 2003. Two digits reach 99 at most, so the index never passes 4.
    const int century = mm / 20;
    const int month = mm % 20;
    if (month < 1 || month > 12) {
        if (problem)
            *problem = QStringLiteral("Miesiąc w numerze PESEL (%1) nie wskazuje stulecia: dozwolone są 01–12, "
                                      "21–32, 41–52, 61–72 i 81–92.")
                           .arg(d.mid(2, 2));
        return {};
    }
    const int year = centuries[static_cast<size_t>(century)] + yy;
    const QDate date(year, month, dd);
    // An invalid date comes with a reason whenever problem is given; peselProblem() takes an empty
    // reason to mean a real date.
    if (!date.isValid() && problem)
        *problem = QStringLiteral("PESEL zapisuje nieistniejącą datę urodzenia: %1.%2.%3.")
                       .arg(d.mid(4, 2))
                       .arg(month, 2, 10, QLatin1Char('0'))
                       .arg(year);
    return date;
}

} // namespace

QString peselProblem(QStringView text, const QDate& birthDate)
{
    if (text.trimmed().isEmpty())
        return {};
    const auto d = digitsOnly(text);
    if (!d)
        return QStringLiteral("PESEL składa się z samych cyfr.");
    if (d->size() != 11)
        return QStringLiteral("PESEL ma 11 cyfr, a wpisano %1.").arg(digitsCount(d->size()));
    // A sum of 101 asks for the digit 10 - 1 = 9; a sum of 120 gives 10, which the outer % 10
    // turns into 0.
    const int sum = weighted(*d, {1, 3, 7, 9, 1, 3, 7, 9, 1, 3});
    if ((10 - sum % 10) % 10 != digit(*d, 10))
        return wrongCheck("numeru PESEL");
    QString problem;
    const QDate encoded = peselDate(*d, &problem);
    if (!problem.isEmpty())
        return problem;
    // A swap of two digits five apart escapes the check digit; it often makes a date nobody is born on yet.
    if (encoded > Clock::today())
        return QStringLiteral("PESEL zapisuje datę urodzenia z przyszłości (%1).")
            .arg(encoded.toString(QStringLiteral("dd.MM.yyyy")));
    if (birthDate.isValid() && birthDate != encoded)
        return QStringLiteral("PESEL zapisuje datę urodzenia %1, a w polu „Data urodzenia” jest %2.")
            .arg(encoded.toString(QStringLiteral("dd.MM.yyyy")), birthDate.toString(QStringLiteral("dd.MM.yyyy")));
    return {};
}

QDate peselBirthDate(QStringView text)
{
    // Only the length and the date are tested; the check digit is left to peselProblem().
    const auto d = digitsOnly(text);
    if (!d || d->size() != 11)
        return {};
    return peselDate(*d, nullptr);
}

QString nipDigits(QStringView text)
{
    // "PL 123-456-32-18" gives "1234563218"; the check digit is left to nipProblem().
    const auto d = digitsOnly(withoutPrefix(text));
    return d && d->size() == 10 ? *d : QString();
}

QString nipProblem(QStringView text)
{
    if (text.trimmed().isEmpty())
        return {};
    const auto d = digitsOnly(withoutPrefix(text));
    if (!d)
        return QStringLiteral("NIP składa się z cyfr (spacje i myślniki między nimi są dozwolone).");
    if (d->size() != 10)
        return QStringLiteral("NIP ma 10 cyfr, a wpisano %1.").arg(digitsCount(d->size()));
    // For 1234563218 the sum is 118, and 118 % 11 = 8 is the last digit. Unlike in REGON, a
    // remainder of 10 makes the number wrong.
    const int r = weighted(*d, {6, 5, 7, 2, 3, 4, 5, 6, 7}) % 11;
    if (r == 10 || r != digit(*d, 9))
        return wrongCheck("numeru NIP");
    return {};
}

QString regonProblem(QStringView text)
{
    if (text.trimmed().isEmpty())
        return {};
    const auto d = digitsOnly(text);
    if (!d)
        return QStringLiteral("REGON składa się z cyfr (spacje i myślniki między nimi są dozwolone).");
    if (d->size() != 9 && d->size() != 14)
        return QStringLiteral("REGON ma 9 albo 14 cyfr, a wpisano %1.").arg(digitsCount(d->size()));
    if (d->size() == 14) {
        // The weight 0 skips the fifth digit, which only the nine-digit check below covers. For
        // 12345678512347 the sum is 260, and 260 % 11 = 7 is the last digit.
        const int r = weighted(*d, {2, 4, 8, 5, 0, 9, 7, 3, 6, 1, 2, 4, 8}) % 11;
        if ((r == 10 ? 0 : r) != digit(*d, 13))
            return wrongCheck("numeru REGON");
        if (!regon9Valid(*d))
            return QStringLiteral("Pierwsze 9 cyfr numeru REGON (numer całej jednostki) ma błędną cyfrę kontrolną.");
        return {};
    }
    if (!regon9Valid(*d))
        return wrongCheck("numeru REGON");
    return {};
}

QString bankAccountProblem(QStringView text)
{
    if (text.trimmed().isEmpty())
        return {};
    const auto d = digitsOnly(withoutPrefix(text));
    if (!d)
        return QStringLiteral("Numer rachunku składa się z cyfr (dozwolone są spacje i przedrostek PL).");
    if (d->size() != 26)
        return QStringLiteral("Numer rachunku (NRB) ma 26 cyfr, a wpisano %1.").arg(digitsCount(d->size()));
    // IBAN: the number after its two check digits, then "PL" as 25 21, then the check digits; mod 97 is 1.
    const QString iban = d->mid(2) + QStringLiteral("2521") + d->left(2);
    // Thirty digits do not fit a 64-bit integer, so the remainder is carried from digit to digit;
    // it stays below 97, and the step never exceeds 969.
    int r = 0;
    for (const QChar c : iban)
        r = (r * 10 + (c.unicode() - '0')) % 97;
    if (r != 1)
        return QStringLiteral("Cyfry kontrolne numeru rachunku się nie zgadzają: literówka lub zamienione cyfry.");
    return {};
}

IdCardProblems idCardProblems(const QString& series, const QString& number)
{
    IdCardProblems problems;
    // Latin letters only: Unicode's upper case would turn "ß" into "SS" and let other scripts through.
    const auto latinUpper = [](QString t) {
        for (QChar& c : t)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 'a' + 'A');
        return t;
    };
    QString s = latinUpper(series.trimmed());
    QString n = latinUpper(number.trimmed());
    s.remove(QLatin1Char(' '));
    n.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    const auto letters = [](const QString& t) {
        for (const QChar c : t)
            if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
                return false;
        return true;
    };
    // An empty string passes here and in letters, so the size is tested beside them.
    const auto digits = [](const QString& t) {
        for (const QChar c : t)
            if (!c.isDigit() || c.unicode() > '9')
                return false;
        return true;
    };
    // The whole typed into the number: "ABA300000".
    if (s.isEmpty() && n.size() == 9 && letters(n.left(3)) && digits(n.mid(3))) {
        s = n.left(3);
        n = n.mid(3);
    }
    if (!s.isEmpty() && (s.size() != 3 || !letters(s)))
        problems.series = QStringLiteral("Seria dowodu osobistego to trzy litery alfabetu łacińskiego, np. ABA.");
    // A wrong count is told in digits; a text with other characters is quoted as it was typed.
    if (!n.isEmpty() && (n.size() != 6 || !digits(n)))
        problems.number = QStringLiteral("Numer dowodu osobistego to 6 cyfr, a wpisano %1.")
                              .arg(digits(n) ? digitsCount(n.size()) : QStringLiteral("„%1”").arg(number.trimmed()));
    // With one part empty the check digit cannot be worked out, so a well-formed half passes.
    if (!problems.series.isEmpty() || !problems.number.isEmpty() || s.isEmpty() || n.isEmpty())
        return problems;
    // Letters count from A = 10; weights 7 3 1 over the series, then 7 3 1 7 3 over the digits after the first,
    // which is the sum modulo 10.
    int sum = 0;
    // For ABA300000 the letters give 7 * 10 + 3 * 11 + 1 * 10 = 113, the zeros add nothing, and
    // 113 % 10 = 3 is the number's first digit.
    static constexpr std::array<int, 3> letterWeights{7, 3, 1};
    for (int i = 0; i < 3; ++i)
        sum += letterWeights[static_cast<size_t>(i)] * (s.at(i).unicode() - 'A' + 10);
    static constexpr std::array<int, 5> digitWeights{7, 3, 1, 7, 3};
    for (int i = 0; i < 5; ++i)
        sum += digitWeights[static_cast<size_t>(i)] * (n.at(i + 1).unicode() - '0');
    if (sum % 10 != n.at(0).unicode() - '0') {
        const QString wrong =
            QStringLiteral("Seria i numer nie zgadzają się z cyfrą kontrolną: któryś znak jest błędny.");
        problems.series = wrong;
        problems.number = wrong;
    }
    return problems;
}

} // namespace Identifiers
