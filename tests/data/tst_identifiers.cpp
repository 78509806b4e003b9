/*
 * Checks the validators of Polish identifiers: PESEL, NIP, REGON, bank account and identity card.
 * A validator takes the text as typed and returns an explanation, empty when there is nothing to
 * object to, and the test slots look for an expected fragment in it. Blank input counts as no
 * problem. Many of the wrong numbers are built to break one rule while meeting the others, so a
 * row shows which rule caught it. The current day is fixed around every row, because a PESEL may
 * not carry a future date.
 */
#include "clock.h"
#include "identifiers.h"

#include <QTest>

using namespace Identifiers;

// Each row: what is typed and a piece of the explanation expected, or nothing when the number is correct.
class TestIdentifiers : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row. With today fixed at 16 December 2026, the verdict
    // on a date in the future does not depend on the day the tests run.
    void init() { Clock::setToday(QDate(2026, 12, 16)); }
    void cleanup() { Clock::setToday({}); }
    void pesel_data();
    void pesel();
    void nip_data();
    void nip();
    void nipDigitsCompareAnyGrouping();
    void regon_data();
    void regon();
    void bankAccount_data();
    void bankAccount();
    void idCard_data();
    void idCard();
};

// The third column is a fragment of the expected message, empty for none. An invalid birth date
// means the form's date field is not filled in, so there is nothing to compare with.
void TestIdentifiers::pesel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("birthDate");
    QTest::addColumn<QString>("problem");
    const QDate none;
    // The first ten digits, weighted 1, 3, 7, 9 in turn, add up to 101; the check digit 9 brings
    // that to 110, a multiple of 10.
    QTest::newRow("valid, 1944") << "44051401359" << none << "";
    QTest::newRow("valid, matching birth date") << "44051401359" << QDate(1944, 5, 14) << "";
    // The month carries the century: 22 is February with 20 added, so the year 02 means 2002. In
    // the next row 81 is January with 80 added, so 01 means 1801.
    QTest::newRow("valid, 2002 (month + 20)") << "02220803629" << QDate(2002, 2, 8) << "";
    QTest::newRow("valid, 1801 (month + 80)") << "01810100009" << QDate(1801, 1, 1) << "";
    // 2000 was a leap year, unlike 1900 further down; the two rows together catch a wrong century
    // as well as a wrong leap-year rule.
    QTest::newRow("valid, 29 February 2000") << "00222900009" << QDate(2000, 2, 29) << "";
    QTest::newRow("empty") << "" << none << "";
    QTest::newRow("blanks only") << "   " << none << "";
    QTest::newRow("spaces between digits") << "440514 01359" << none << "";
    QTest::newRow("a digit changed") << "44052401359" << none << "Cyfra kontrolna";
    QTest::newRow("the check digit changed") << "44051401358" << none << "Cyfra kontrolna";
    // The swapped 0 and 1 have weights 7 and 9, so the sum falls from 101 to 99 and calls for 1,
    // not 9. In the next row 0 and 5 trade places under the same weights: 45 becomes 35, a
    // difference of 10 that the check digit cannot notice. Only the date gives it away.
    QTest::newRow("neighbours swapped") << "44051410359" << none << "Cyfra kontrolna";
    // 0 and 5 swapped keep the check digit; the month then says 2144.
    QTest::newRow("a swap the check digit misses") << "44501401359" << none << "z przyszłości";
    // A wrong length is reported as such, before any talk of a check digit.
    QTest::newRow("a digit missing") << "4405140135" << none << "wpisano 10 cyfr";
    QTest::newRow("a digit doubled") << "440514401359" << none << "wpisano 12 cyfr";
    // Polish needs "cyfry" after 3 but "cyfr" after 10 and 12, so this row guards the plural form.
    QTest::newRow("three digits") << "440" << none << "wpisano 3 cyfry";
    QTest::newRow("a letter") << "44051401A59" << none << "samych cyfr";
    // The check digit is right here (sum 37, digit 3), which leaves the month as the only fault:
    // 13 lies in none of the century ranges. The two rows below also have correct check digits, so
    // it is the calendar that must refuse them.
    QTest::newRow("month 13: no century") << "00130100003" << none << "stulecia";
    QTest::newRow("30 February") << "85023000006" << none << "nieistniejącą datę";
    QTest::newRow("29 February 1900") << "00022900003" << none << "nieistniejącą datę";
    QTest::newRow("another birth date") << "44051401359" << QDate(1944, 5, 15)
                                        << "PESEL zapisuje datę urodzenia 14.05.1944, a w polu „Data urodzenia” "
                                           "jest 15.05.1944.";
    // Month 07 has nothing added and means 1902; a birth in July 2002 would be written with 27.
    QTest::newRow("the century wrong for the birth date") << "02070803628" << QDate(2002, 7, 8) << "08.07.1902";
}

// An empty expectation demands complete silence, not merely the absence of some phrase.
void TestIdentifiers::pesel()
{
    QFETCH(QString, text);
    QFETCH(QDate, birthDate);
    QFETCH(QString, problem);
    const QString said = peselProblem(text, birthDate);
    if (problem.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(problem), qPrintable(said));
    // The decoded date is compared only where the row is valid and gives a date; rows without one
    // have nothing to compare it with.
    if (problem.isEmpty() && !text.trimmed().isEmpty() && birthDate.isValid())
        QCOMPARE(peselBirthDate(text), birthDate);
}

// The first nine digits are weighted 6, 5, 7, 2, 3, 4, 5, 6, 7 and the sum modulo 11 must equal
// the tenth. For 5252248481 the sum is 221, which leaves 1.
void TestIdentifiers::nip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    QTest::newRow("valid") << "5252248481"
                           << "";
    QTest::newRow("valid, another") << "1234563218"
                                    << "";
    // Hyphens and spaces carry no meaning, so both customary groupings and stray blanks at the
    // ends are accepted.
    QTest::newRow("grouped with hyphens") << "525-224-84-81"
                                          << "";
    QTest::newRow("grouped as 3-2-2-3") << "525-22-48-481"
                                        << "";
    QTest::newRow("grouped with spaces") << " 525 224 84 81 "
                                         << "";
    QTest::newRow("with PL in front") << "PL5252248481"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("a digit changed") << "5253248481"
                                     << "Cyfra kontrolna";
    QTest::newRow("the check digit changed") << "5252248480"
                                             << "Cyfra kontrolna";
    QTest::newRow("neighbours swapped") << "5252428481"
                                        << "Cyfra kontrolna";
    // The check digit itself takes part in the swap: the sum becomes 172, which leaves 7, while
    // the last digit is now 8.
    QTest::newRow("the last two swapped") << "5252248418"
                                          << "Cyfra kontrolna";
    // The sum is 6 + 6 + 42 = 54, which leaves 10. No single digit can equal that, and reducing it
    // to 0 would wrongly accept this number.
    QTest::newRow("a remainder of 10 is never valid") << "1000000160"
                                                      << "Cyfra kontrolna";
    QTest::newRow("a digit missing") << "525224848"
                                     << "wpisano 9 cyfr";
    QTest::newRow("a digit doubled") << "52522448481"
                                     << "wpisano 11 cyfr";
    QTest::newRow("a letter") << "52522484B1"
                              << "z cyfr";
    // Only the prefix PL is dropped; other letters remain and are refused as not being digits.
    QTest::newRow("another country's prefix") << "DE5252248481"
                                              << "z cyfr";
}

void TestIdentifiers::nip()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const QString said = nipProblem(text);
    if (problem.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(problem), qPrintable(said));
}

// Different spellings of one number must reduce to the same ten digits, so that they can be
// compared as text. Input that does not hold ten digits, such as the seven in "525-22-48" or a
// plain word, gives an empty string.
void TestIdentifiers::nipDigitsCompareAnyGrouping()
{
    QCOMPARE(nipDigits(u"525-22-48-481"), QStringLiteral("5252248481"));
    QCOMPARE(nipDigits(u"PL 525 224 84 81"), QStringLiteral("5252248481"));
    QCOMPARE(nipDigits(u"525-22-48"), QString());
    QCOMPARE(nipDigits(u"brak"), QString());
}

void TestIdentifiers::regon_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    // Weights 8, 9, 2, 3, 4, 5, 6, 7 give 192 for the first eight digits; 192 modulo 11 is 5, the
    // ninth digit.
    QTest::newRow("9 digits") << "123456785"
                              << "";
    QTest::newRow("9 digits, another") << "169880004"
                                       << "";
    // A 14-digit number holds a 9-digit one at its front and has a check digit of its own. Here
    // the longer sum is 260, which leaves 7.
    QTest::newRow("14 digits") << "12345678512347"
                               << "";
    QTest::newRow("grouped") << "123-456-785"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("a digit changed") << "223456785"
                                     << "Cyfra kontrolna";
    QTest::newRow("neighbours swapped") << "124356785"
                                        << "Cyfra kontrolna";
    // The first nine digits are untouched and still valid, so only the second check digit can
    // catch this row and the next.
    QTest::newRow("14: a digit changed") << "12345678519347"
                                         << "Cyfra kontrolna";
    QTest::newRow("14: neighbours swapped") << "12345678512437"
                                            << "Cyfra kontrolna";
    // The last digit is correct for the altered number (254 leaves 1), but the first nine now end
    // in 4 where 5 is needed. Testing the long sum alone would let it through.
    QTest::newRow("14: the whole unit's number wrong") << "12345678412341"
                                                       << "Pierwsze 9 cyfr";
    QTest::newRow("a digit missing") << "12345678"
                                     << "wpisano 8 cyfr";
    // Ten digits is neither length, so the message names both permitted ones instead of only
    // counting.
    QTest::newRow("10 digits") << "1234567855"
                               << "9 albo 14 cyfr";
    QTest::newRow("a letter") << "12345678O"
                              << "z cyfr";
}

void TestIdentifiers::regon()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const QString said = regonProblem(text);
    if (problem.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(problem), qPrintable(said));
}

void TestIdentifiers::bankAccount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    // The check is modulo 97: with the country code PL and the two check digits moved to the end
    // and letters written as numbers, the remainder must be 1. The country code enters the sum
    // even when it was not typed.
    QTest::newRow("26 digits") << "61109010140000071219812874"
                               << "";
    QTest::newRow("grouped by four") << "61 1090 1014 0000 0712 1981 2874"
                                     << "";
    QTest::newRow("as an IBAN") << "PL61 1090 1014 0000 0712 1981 2874"
                                << "";
    QTest::newRow("as an IBAN, lower case") << "pl61109010140000071219812874"
                                            << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("a digit changed") << "61 1090 1014 2000 0712 1981 2874"
                                     << "Cyfry kontrolne";
    // After the move the check digits stand last, so raising 61 to 62 makes the remainder 2
    // instead of 1.
    QTest::newRow("a check digit changed") << "62 1090 1014 0000 0712 1981 2874"
                                           << "Cyfry kontrolne";
    QTest::newRow("neighbours swapped") << "61 1090 1014 0000 0172 1981 2874"
                                        << "Cyfry kontrolne";
    QTest::newRow("a digit missing") << "61 1090 1014 0000 0712 1981 287"
                                     << "wpisano 25 cyfr";
    QTest::newRow("a digit doubled") << "61 1090 1014 0000 07712 1981 2874"
                                     << "wpisano 27 cyfr";
    QTest::newRow("a letter") << "61 1090 1014 OOOO 0712 1981 2874"
                              << "z cyfr";
    // A foreign IBAN is refused for its letters, not measured against the Polish length.
    QTest::newRow("another country's IBAN") << "DE89 3704 0044 0532 0130 00"
                                            << "z cyfr";
}

void TestIdentifiers::bankAccount()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const QString said = bankAccountProblem(text);
    if (problem.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(problem), qPrintable(said));
}

// The card's series and number are typed in two fields, and each field has its own expected
// message.
void TestIdentifiers::idCard_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("seriesProblem");
    QTest::addColumn<QString>("numberProblem");
    // Letters count from A = 10 and the first digit is the check digit. ABA gives 70 + 33 + 10 =
    // 113 and the five zeros add nothing, so the digit must be 3.
    QTest::newRow("valid") << "ABA"
                           << "300000"
                           << ""
                           << "";
    QTest::newRow("valid, another") << "ABS"
                                    << "123456"
                                    << ""
                                    << "";
    QTest::newRow("lower case") << "aba"
                                << "300000"
                                << ""
                                << "";
    // With the series left empty, the number field may hold the whole identifier, with or without
    // a space.
    QTest::newRow("the whole in the number") << ""
                                             << "ABA300000"
                                             << ""
                                             << "";
    QTest::newRow("the whole with a space") << ""
                                            << "ABA 300000"
                                            << ""
                                            << "";
    QTest::newRow("both empty") << ""
                                << ""
                                << ""
                                << "";
    // One half alone cannot be tested against the check digit, so a well-formed half raises no
    // objection.
    QTest::newRow("series only") << "ABA"
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("number only") << ""
                                 << "300000"
                                 << ""
                                 << "";
    // The check digit covers letters and digits together and cannot tell which half is wrong, so
    // both fields get the message.
    QTest::newRow("a digit changed") << "ABA"
                                     << "300001"
                                     << "cyfrą kontrolną"
                                     << "cyfrą kontrolną";
    QTest::newRow("the check digit changed") << "ABA"
                                             << "400000"
                                             << "cyfrą kontrolną"
                                             << "cyfrą kontrolną";
    QTest::newRow("a letter changed") << "ABB"
                                      << "300000"
                                      << "cyfrą kontrolną"
                                      << "cyfrą kontrolną";
    QTest::newRow("letters swapped") << "BAA"
                                     << "300000"
                                     << "cyfrą kontrolną"
                                     << "cyfrą kontrolną";
    // The check digit is now 0, while the 3 moved behind it adds 21: 134 calls for 4.
    QTest::newRow("digits swapped") << "ABA"
                                    << "030000"
                                    << "cyfrą kontrolną"
                                    << "cyfrą kontrolną";
    // A fault of form belongs to one field only, so the other stays silent and no check digit is
    // mentioned.
    QTest::newRow("a digit missing") << "ABA"
                                     << "30000"
                                     << ""
                                     << "wpisano 5 cyfr";
    QTest::newRow("a digit doubled") << "ABA"
                                     << "3000000"
                                     << ""
                                     << "wpisano 7 cyfr";
    QTest::newRow("a digit in the series") << "AB1"
                                           << "300000"
                                           << "trzy litery"
                                           << "";
    QTest::newRow("a Polish letter in the series") << "ĄBA"
                                                   << "300000"
                                                   << "trzy litery"
                                                   << "";
    // Letters whose Unicode capitals are Latin: "SSA 000000", "IBA 900000" and "SSA 000000" would fit.
    QTest::newRow("ß in the series") << "ßA"
                                     << "000000"
                                     << "trzy litery"
                                     << "";
    // Capitalising first would turn "ı" into a plain "I", and IBA gives 126 + 33 + 10 = 169, which
    // agrees with the 9. The letters must therefore be judged as typed, while plain "aba" is still
    // accepted.
    QTest::newRow("dotless ı in the series") << "ıBA"
                                             << "900000"
                                             << "trzy litery"
                                             << "";
    QTest::newRow("long ſ in the series") << "ſSA"
                                          << "000000"
                                          << "trzy litery"
                                          << "";
    // The message quotes the text as typed; a quote containing "SSA" would show that it had been
    // capitalised beforehand.
    QTest::newRow("ß in the whole in the number") << ""
                                                  << "ßA000000"
                                                  << ""
                                                  << "„ßA000000”";
    QTest::newRow("a letter in the number") << "ABA"
                                            << "30O000"
                                            << ""
                                            << "„30O000”";
}

void TestIdentifiers::idCard()
{
    QFETCH(QString, series);
    QFETCH(QString, number);
    QFETCH(QString, seriesProblem);
    QFETCH(QString, numberProblem);
    // One call judges both fields together; the two results are then checked separately, so a
    // message in the wrong field fails the row.
    const IdCardProblems said = idCardProblems(series, number);
    if (seriesProblem.isEmpty())
        QVERIFY2(said.series.isEmpty(), qPrintable(said.series));
    else
        QVERIFY2(said.series.contains(seriesProblem), qPrintable(said.series));
    if (numberProblem.isEmpty())
        QVERIFY2(said.number.isEmpty(), qPrintable(said.number));
    else
        QVERIFY2(said.number.contains(numberProblem), qPrintable(said.number));
}

QTEST_GUILESS_MAIN(TestIdentifiers)
#include "tst_identifiers.moc"
