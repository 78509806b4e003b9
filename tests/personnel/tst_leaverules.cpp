// The yearly allowance, worked out by hand from the Labour Code for each employee below: art. 154 § 1 (20 days
// below 10 years of service, 26 from 10), § 2 (part time in proportion, a part of a day up to a whole day), art.
// 155 (school as service: basic vocational 3 years, secondary vocational 5, general secondary 4, post-secondary 6,
// university 8; not added together; work during school counted as school or as work, whichever gives more),
// art. 155¹ (a part year: 1/12 for each month begun), art. 153 (the first job: 1/12 after each month worked),
// art. 158 (10 years reached within the year: the higher allowance from that day).
#include "leaverules.h"

#include <QTest>

using namespace LeaveRules;

Q_DECLARE_METATYPE(LeaveRules::School)

namespace
{

QDate d(const char* iso)
{
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}

// "2010-03-01..2016-02-29;2018-01-01.." — an empty end goes on.
QList<Span> spans(const QString& text)
{
    QList<Span> out;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QStringLiteral(".."));
        out.append({QDate::fromString(ends.value(0), Qt::ISODate), QDate::fromString(ends.value(1), Qt::ISODate)});
    }
    return out;
}

} // namespace

class TestLeaveRules : public QObject
{
    Q_OBJECT
private slots:
    void allowanceByHand_data();
    void allowanceByHand();
    void serviceLength_data();
    void serviceLength();
    void readsThePersonnelFile_data();
    void readsThePersonnelFile();
    void fractions_data();
    void fractions();
    void yearWithCarriedOverAndSickLeave();
};

void TestLeaveRules::allowanceByHand_data()
{
    QTest::addColumn<QString>("history"); // the personnel file's employment history
    QTest::addColumn<bool>("fileFound");
    QTest::addColumn<QString>("education"); // "Wykształcenie" as typed
    QTest::addColumn<QString>("school");    // "Nazwa szkoły i rok jej ukończenia"
    QTest::addColumn<QDate>("joined");
    QTest::addColumn<QDate>("leaves");
    QTest::addColumn<QString>("fraction");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");         // the year's allowance
    QTest::addColumn<QDate>("higherFrom"); // within the year, from this day 26
    QTest::addColumn<int>("daysBefore");   // before it
    QTest::addColumn<bool>("firstJob");
    QTest::addColumn<QDate>("on");   // a day of the year…
    QTest::addColumn<int>("usable"); // …and what may be used by its end

    // 6 years before (01.03.2010–29.02.2016) and 4 here from 01.03.2022: 10 years on 01.03.2026, so 20 days
    // until 28.02.2026 and 26 from then on (art. 154, 158).
    QTest::newRow("10 years by work within the year") << "2010-03-01..2016-02-29" << true << ""
                                                      << "" << d("2022-03-01") << QDate() << "" << 2026 << 26
                                                      << d("2026-03-01") << 20 << false << d("2026-02-15") << 20;
    // University counts 8 years, from its end (30.06.2024); the June 2024 worked during school goes with the
    // school. 8 years + 01.07.2024–30.06.2026 = 10 years on 01.07.2026. Work alone would take until 2034.
    QTest::newRow("university 8 years, 10 reached in July")
        << "" << true << "wyższe"
        << "Uniwersytet Warszawski, 2024" << d("2024-06-01") << QDate() << "" << 2026 << 26 << d("2026-07-01") << 20
        << false << d("2026-07-01") << 26;
    // Since 2015: 11 years by 2026, 26 days; half time: 26 × 1/2 = 13.
    QTest::newRow("half time, over 10 years")
        << "" << true << ""
        << "" << d("2015-01-01") << QDate() << "1/2" << 2026 << 13 << QDate() << 0 << false << d("2026-01-02") << 13;
    // 6 years since 2020: 20 × 3/4 = 15.
    QTest::newRow("three quarters, under 10 years")
        << "" << true << ""
        << "" << d("2020-01-01") << QDate() << "3/4" << 2026 << 15 << QDate() << 0 << false << d("2026-06-01") << 15;
    // 20 × 1/3 = 6⅔, a part of a day up to a whole one: 7.
    QTest::newRow("one third, rounded up")
        << "" << true << ""
        << "" << d("2020-01-01") << QDate() << "1/3" << 2026 << 7 << QDate() << 0 << false << d("2026-06-01") << 7;
    // 01.01.2015–28.02.2026 elsewhere: 11 years 2 months, so 26. Here from 15.04.2026: April to December are 9
    // months begun, 26 × 9/12 = 19.5, up to 20 (art. 155¹).
    QTest::newRow("joining in April from another employer")
        << "2015-01-01..2026-02-28" << true << ""
        << "" << d("2026-04-15") << QDate() << "" << 2026 << 20 << QDate() << 0 << false << d("2026-04-15") << 20;
    // 8 years since 2018, the contract ends 10.05.2026: January to May, 5 months, 20 × 5/12 = 8⅓, up to 9.
    QTest::newRow("leaving in May") << "" << true << ""
                                    << "" << d("2018-01-01") << d("2026-05-10") << "" << 2026 << 9 << QDate() << 0
                                    << false << d("2026-03-01") << 9;
    // No work before 15.03.2026 (a file with an empty history): 1/12 of 20 after each month worked. Months end on
    // 14.04, 14.05, …, 14.12: 9 by the year's end, 20 × 9/12 = 15; by 14.06 three of them, 20 × 3/12 = 5.
    QTest::newRow("first job from 15 March")
        << "" << true << ""
        << "" << d("2026-03-15") << QDate() << "" << 2026 << 15 << QDate() << 0 << true << d("2026-06-14") << 5;
    // The same by 13.06: two months, 20 × 2/12 = 3⅓, up to 4.
    QTest::newRow("first job, a day before the third month")
        << "" << true << ""
        << "" << d("2026-03-15") << QDate() << "" << 2026 << 15 << QDate() << 0 << true << d("2026-06-13") << 4;
    // First job from 01.02.2026 at half time: 11 months worked by 31.12, 20 × 1/2 × 11/12 = 9 1/6, up to 10.
    QTest::newRow("first job at half time")
        << "" << true << ""
        << "" << d("2026-02-01") << QDate() << "1/2" << 2026 << 10 << QDate() << 0 << true << d("2026-12-31") << 10;
    // The year after the first job: the whole allowance (art. 153 § 2).
    QTest::newRow("the year after the first job")
        << "" << true << ""
        << "" << d("2026-03-15") << QDate() << "" << 2027 << 20 << QDate() << 0 << false << d("2027-01-04") << 20;
    // No personnel file: nothing is known of earlier work, so no first job either; 9 months begun, 20 × 9/12 = 15.
    QTest::newRow("no personnel file, joining in April")
        << "" << false << ""
        << "" << d("2026-04-01") << QDate() << "" << 2026 << 15 << QDate() << 0 << false << d("2026-04-01") << 15;
    // Basic vocational school, 3 years, finished 30.06.2005; worked 01.09.2003–30.06.2005 during it and from
    // 01.07.2005 on. As school: 3 years + work from 01.07.2005 → 10 years on 01.07.2012. As work: from 01.09.2003
    // → 01.09.2013. School gives more: 26 for the whole of 2013.
    QTest::newRow("basic vocational school, work during school dropped")
        << "2003-09-01..2005-06-30;2005-07-01..2012-12-31" << true << "zasadnicze zawodowe"
        << "ZSZ nr 2 w Płocku 2005" << d("2013-01-01") << QDate() << "" << 2013 << 26 << QDate() << 0 << false
        << d("2013-01-02") << 26;
    // General secondary school, 4 years, finished 30.06.2010, with work from 01.01.2004 during it. As school:
    // 4 years + from 01.07.2010 → 01.07.2016. As work: from 01.01.2004 → 01.01.2014. Work gives more: 26 in 2014.
    QTest::newRow("secondary school, work during school counted as work")
        << "2004-01-01..2010-06-30" << true << "średnie ogólnokształcące"
        << "LO im. Kopernika, 2010" << d("2010-07-01") << QDate() << "" << 2014 << 26 << QDate() << 0 << false
        << d("2014-01-02") << 26;
    // Two employments at once count once: 01.01.2016–31.12.2021 (6 years, with 2018–2019 inside it elsewhere)
    // and here from 01.01.2022 give 10 years on 01.01.2026, so 2025 is still 20.
    QTest::newRow("parallel employments count once")
        << "2016-01-01..2021-12-31;2018-01-01..2019-12-31" << true << ""
        << "" << d("2022-01-01") << QDate() << "" << 2025 << 20 << QDate() << 0 << false << d("2025-06-02") << 20;
    // Post-secondary school, 6 years, finished in 2019 (30.06); here from 01.07.2019: 6 + 4 = 10 on 01.07.2023,
    // so 26 in 2026 from its first day.
    QTest::newRow("post-secondary school") << "" << true << "policealne"
                                           << "Studium Medyczne 2019" << d("2019-07-01") << QDate() << "" << 2026 << 26
                                           << QDate() << 0 << false << d("2026-01-02") << 26;
    // Half time, 10 years on 01.09.2026: 26 × 1/2 = 13 from then, 20 × 1/2 = 10 before.
    QTest::newRow("half time, 10 years reached in September")
        << "" << true << ""
        << "" << d("2016-09-01") << QDate() << "1/2" << 2026 << 13 << d("2026-09-01") << 10 << false << d("2026-08-31")
        << 10;
    QTest::newRow("not yet employed") << "" << true << ""
                                      << "" << d("2027-01-01") << QDate() << "" << 2026 << 0 << QDate() << 0 << false
                                      << d("2026-06-01") << 0;
}

void TestLeaveRules::allowanceByHand()
{
    QFETCH(QString, history);
    QFETCH(bool, fileFound);
    QFETCH(QString, education);
    QFETCH(QString, school);
    QFETCH(QDate, joined);
    QFETCH(QDate, leaves);
    QFETCH(QString, fraction);
    QFETCH(int, year);
    QFETCH(int, days);
    QFETCH(QDate, higherFrom);
    QFETCH(int, daysBefore);
    QFETCH(bool, firstJob);
    QFETCH(QDate, on);
    QFETCH(int, usable);
    Employee e;
    e.history = spans(history);
    e.historyKnown = fileFound;
    e.school = schoolOf(education);
    e.graduated = graduationOf(school);
    e.joined = joined;
    e.leaves = leaves;
    e.fraction = parseFraction(fraction).value();
    const Allowance a = allowance(e, year, on);
    QCOMPARE(a.days, days);
    QCOMPARE(a.higherFrom, higherFrom);
    if (higherFrom.isValid())
        QCOMPARE(a.daysBefore, daysBefore);
    QCOMPARE(a.firstJob, firstJob);
    QCOMPARE(a.availableOn(on), usable);
    QVERIFY(!a.how.isEmpty());
}

void TestLeaveRules::serviceLength_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("text");
    QTest::newRow("a year and two months") << d("2007-07-01") << d("2008-08-31") << "1 rok 2 mies.";
    QTest::newRow("ten years five months") << d("2008-09-01") << d("2019-01-31") << "10 lat 5 mies.";
    QTest::newRow("days") << d("2026-03-02") << d("2026-03-13") << "12 dni";
    QTest::newRow("one day") << d("2026-03-02") << d("2026-03-02") << "1 dzień";
    QTest::newRow("22 years") << d("1988-09-01") << d("2010-08-31") << "22 lata";
}

void TestLeaveRules::serviceLength()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, text);
    QCOMPARE(length(first, last).text(), text);
}

void TestLeaveRules::readsThePersonnelFile_data()
{
    QTest::addColumn<QString>("education");
    QTest::addColumn<QString>("title");
    QTest::addColumn<School>("school");
    QTest::newRow("wyższe") << "wyższe"
                            << "" << School::University;
    QTest::newRow("a master's title alone") << ""
                                            << "mgr inż." << School::University;
    QTest::newRow("technikum") << "średnie – technikum mechaniczne"
                               << "" << School::SecondaryVocational;
    QTest::newRow("średnie zawodowe") << "Średnie zawodowe"
                                      << "" << School::SecondaryVocational;
    QTest::newRow("plain średnie") << "średnie"
                                   << "" << School::SecondaryGeneral;
    QTest::newRow("liceum") << "liceum ogólnokształcące"
                            << "" << School::SecondaryGeneral;
    QTest::newRow("policealne") << "policealne"
                                << "" << School::PostSecondary;
    QTest::newRow("zawodowe") << "zawodowe"
                              << "" << School::BasicVocational;
    QTest::newRow("podstawowe") << "podstawowe"
                                << "" << School::None;
}

void TestLeaveRules::readsThePersonnelFile()
{
    QFETCH(QString, education);
    QFETCH(QString, title);
    QFETCH(School, school);
    QCOMPARE(schoolOf(education, title), school);
    QCOMPARE(graduationOf("Politechnika Warszawska 2008"), d("2008-06-30"));
    QCOMPARE(graduationOf("SP 3, 1995; LO nr 1, ukończone 28.06.2003"), d("2003-06-28"));
    QCOMPARE(graduationOf("Technikum"), QDate());
}

void TestLeaveRules::fractions_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fraction"); // empty: refused
    QTest::newRow("empty is full time") << ""
                                        << "1/1";
    QTest::newRow("half") << "1/2"
                          << "1/2";
    QTest::newRow("spaces and a word") << " 3 / 4 etatu"
                                       << "3/4";
    QTest::newRow("decimal comma") << "0,5"
                                   << "1/2";
    QTest::newRow("decimal point") << "0.75"
                                   << "3/4";
    QTest::newRow("reduced") << "2/4"
                             << "1/2";
    QTest::newRow("one") << "1"
                         << "1/1";
    QTest::newRow("more than one") << "5/4"
                                   << "";
    QTest::newRow("zero") << "0"
                          << "";
    QTest::newRow("text") << "pół"
                          << "";
    // Four decimal places make a denominator of five digits, which its text must keep.
    QTest::newRow("four decimal places") << "0,7767"
                                         << "7767/10000";
}

// What a part of a full time shows reads back as the same part.
void TestLeaveRules::fractions()
{
    QFETCH(QString, typed);
    QFETCH(QString, fraction);
    const auto f = parseFraction(typed);
    QCOMPARE(f ? f->text() : QString(), fraction);
    if (f) {
        const auto again = parseFraction(f->text());
        QVERIFY2(again, qPrintable(f->text()));
        QCOMPARE(again->text(), f->text());
    }
}

// 2025: 26 days (since 2010), a leave of 04.08–15.08.2025 is 9 working days (15 August is a holiday), so 17
// carried over. 2026: 13–24 July is 10 working days, of them 20–22 July under a sick leave and given back: 7, and
// one day on demand on Monday 2 March: 8 used, all from the carried-over days (older first): 9 of them left
// and the whole 26 of 2026.
void TestLeaveRules::yearWithCarriedOverAndSickLeave()
{
    Employee e;
    e.historyKnown = true;
    e.joined = d("2010-01-04");
    const QList<Entry> leave{{d("2025-08-04"), d("2025-08-15"), false},
                             {d("2026-07-13"), d("2026-07-24"), false},
                             {d("2026-03-02"), d("2026-03-02"), true}};
    const QList<Span> sick{{d("2026-07-20"), d("2026-07-22")}};
    const Year y = year(e, leave, sick, 2026, d("2026-12-16"));
    QCOMPARE(y.allowance.days, 26);
    QCOMPARE(y.carried, 17);
    QCOMPARE(y.taken.days, 8);
    QCOMPARE(y.taken.onDemand, 1);
    QCOMPARE(y.taken.givenBack, 3);
    QCOMPARE(y.carriedUsed, 8);
    QCOMPARE(y.carriedLeft(), 9);
    QCOMPARE(y.leftAtYearEnd(), 26);
    QCOMPARE(overlappingWorkingDays({d("2026-07-13"), d("2026-07-24")}, sick), 3);
    // A year mistyped in a leave: the same three days, and the other way round.
    QCOMPARE(overlappingWorkingDays({d("2026-07-13"), d("2206-07-24")}, sick), 3);
    QCOMPARE(overlappingWorkingDays({d("2026-07-21"), d("2026-07-21")}, {{d("1926-07-20"), d("2026-07-22")}}), 1);
    // No leave recorded in 2024 and not joined then: nothing is carried into 2025.
    QCOMPARE(year(e, leave, sick, 2025, d("2025-12-01")).carried, 0);
}

QTEST_MAIN(TestLeaveRules)
#include "tst_leaverules.moc"
