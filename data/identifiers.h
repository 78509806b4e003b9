#pragma once

#include <QDate>
#include <QString>

// Polish identifiers checked by their check digits. Each check answers with the reason in Polish, ready to show
// beside the input, or an empty string when the number is correct; an empty input is no error. Spaces and
// hyphens between the digits are allowed, as people group them.
namespace Identifiers
{

// PESEL: 11 digits, the check digit, the birth date it encodes (its month carries the century) and, when one
// is given, that date against the recorded birth date.
QString peselProblem(QStringView text, const QDate& birthDate = {});
// The birth date a PESEL encodes; invalid when the text is no PESEL with a real date.
QDate peselBirthDate(QStringView text);

// NIP: 10 digits with a check digit (mod 11); a "PL" prefix (the EU VAT number) is allowed.
QString nipProblem(QStringView text);
// The ten digits of a NIP as typed in any grouping, for comparing; empty when the text has not ten digits.
QString nipDigits(QStringView text);

// REGON: 9 digits, or 14 for a local unit (whose first nine are the REGON of the whole), each with a check digit.
QString regonProblem(QStringView text);

// A bank account number (NRB): 26 digits, checked as the IBAN "PL" followed by them (mod 97); spaces and a "PL"
// prefix are allowed.
QString bankAccountProblem(QStringView text);

// The identity card: a series of three letters and a number of six digits, the first of which is the check
// digit of the whole. The two parts are typed apart; the whole may also be typed into the number alone. A check
// digit that does not fit is the same reason for both.
struct IdCardProblems {
    QString series;
    QString number;
};
IdCardProblems idCardProblems(const QString& series, const QString& number);

} // namespace Identifiers
