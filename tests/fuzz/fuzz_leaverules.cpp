// The leave rules' text fields as typed in the personnel file and the employee dialog: "Wykształcenie", "Tytuł
// zawodowy - naukowy" and "Stopień" (the school), "Nazwa szkoły i rok jej ukończenia" (the graduation) and "Wymiar
// etatu", cut from the bytes at U+0001. A graduation is no date or a date of 1900–2099 whose year the text names; a
// part of a full time is above zero and at most one, in lowest terms, and its own text reads back as it; the year's
// allowance counted from them stays within the Labour Code's 0–26 days.
#include "leaverules.h"

#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace
{
[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList fields =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(QChar(1));
    const QString education = fields.value(0), title = fields.value(1), degree = fields.value(2),
                  school = fields.value(3), fraction = fields.value(4);

    const LeaveRules::School kind = LeaveRules::schoolOf(education, title, degree);
    if (LeaveRules::schoolYears(kind) < 0 || LeaveRules::schoolYears(kind) > 8)
        fail("school years", LeaveRules::schoolName(kind));

    const QDate graduated = LeaveRules::graduationOf(school);
    if (graduated.isValid() &&
        (graduated.year() < 1900 || graduated.year() > 2099 || !school.contains(QString::number(graduated.year()))))
        fail("a graduation not written", school + QStringLiteral(" → ") + graduated.toString(Qt::ISODate));

    const std::optional<LeaveRules::Fraction> part = LeaveRules::parseFraction(fraction);
    if (part) {
        if (part->numerator <= 0 || part->numerator > part->denominator ||
            std::gcd(part->numerator, part->denominator) != 1)
            fail("a part of a full time", fraction + QStringLiteral(" → ") + part->text());
        const std::optional<LeaveRules::Fraction> again = LeaveRules::parseFraction(part->text());
        if (!again || again->numerator != part->numerator || again->denominator != part->denominator)
            fail("a part does not read back", part->text());
    }

    LeaveRules::Employee employee;
    employee.school = kind;
    employee.graduated = graduated;
    employee.joined = QDate(2019, 3, 1);
    employee.historyKnown = true;
    employee.history = {{QDate(2001, 9, 1), QDate(2009, 12, 31)}};
    if (part)
        employee.fraction = *part;
    const LeaveRules::Allowance allowance = LeaveRules::allowance(employee, 2026, QDate(2026, 6, 15));
    if (allowance.days < 0 || allowance.days > LeaveRules::higherAllowance || allowance.daysBefore < 0 ||
        allowance.daysBefore > LeaveRules::higherAllowance)
        fail("an allowance",
             QString::number(allowance.days) + QLatin1Char('/') + QString::number(allowance.daysBefore));
    return 0;
}
