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
Q_DECLARE_METATYPE(LeaveRules::Absence)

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
    void workBeforeSchool_data();
    void workBeforeSchool();
    void schoolPeriodWritten_data();
    void schoolPeriodWritten();
    void remaindersCarried_data();
    void remaindersCarried();
    void registerKeptFrom_data();
    void registerKeptFrom();
    void unreadableFraction();
    void previousEmployer_data();
    void previousEmployer();
    void onDemandAtEveryEmployer();
    void absenceKinds_data();
    void absenceKinds();
    void absencesLowerTheAllowance_data();
    void absencesLowerTheAllowance();
    void programmeLength_data();
    void programmeLength();
    void dailyHours_data();
    void dailyHours();
    void leaveInHours_data();
    void leaveInHours();
    void givenBackByOtherAbsences_data();
    void givenBackByOtherAbsences();
    void payableAtTheEnd_data();
    void payableAtTheEnd();
    void ledgerByHand();
    void ledgerAddsUp_data();
    void ledgerAddsUp();
    void planDays();
    void restOfFourteenDays_data();
    void restOfFourteenDays();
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
    QTest::newRow("technikum uzupełniające") << "technikum uzupełniające"
                                             << "" << School::SecondaryVocationalAfterBasic;
    QTest::newRow("for those after a basic school")
        << "średnia szkoła zawodowa dla absolwentów zasadniczych szkół zawodowych"
        << "" << School::SecondaryVocationalAfterBasic;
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

// Art. 154¹ § 1: every earlier employment counts; art. 155 § 2 replaces only the work done *during* the school by
// the school's years (or keeps that work, whichever gives more); the work before the school and after it counts
// either way. The school's period is the one written in the personnel file ("2011-2016": from 1 September of the
// first year to 30 June of the last); with only its end written, it is taken as the years it counts before it.
void TestLeaveRules::workBeforeSchool_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("education");
    QTest::addColumn<QString>("school");
    QTest::addColumn<QDate>("joined");
    QTest::addColumn<QDate>("tenYears"); // the day the service reaches 10 years
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("higherFrom");

    // Worked 01.09.2002–31.08.2008 (6 years), studied 01.09.2011–30.06.2016, here from 01.07.2016. School: 6 years
    // before it + 8 for the university on 01.07.2016 = 14 years that day; so 26 days for all of 2017. (Counting
    // only the work after the school, as before, gave 10 years on 01.07.2018 and 20 days in 2017.)
    QTest::newRow("university, work before it")
        << "2002-09-01..2008-08-31"
        << "wyższe"
        << "Politechnika Łódzka, 2011-2016" << d("2016-07-01") << d("2016-07-01") << 2017 << 26 << QDate();
    // Worked 01.07.1990–30.06.1995 (5 years), a technikum 1995–2000 (5 years, art. 155 § 1 pkt 2): 5 + 5 on
    // 01.07.2000, so 26 in 2001.
    QTest::newRow("technikum, work before it") << "1990-07-01..1995-06-30"
                                               << "średnie zawodowe"
                                               << "Technikum Mechaniczne dla Pracujących, 1995-2000" << d("2000-07-01")
                                               << d("2000-07-01") << 2001 << 26 << QDate();
    // Worked 01.09.1996–31.08.2000 (4 years) before a general secondary school for adults (01.09.2000–30.06.2004)
    // and all through it. School: 4 before + 4 (pkt 4) on 01.07.2004 = 8, 2 more years of work here: 01.07.2006.
    // Work alone: from 01.09.1996 without a gap: 01.09.2006. School gives more: 26 from 01.07.2006, 20 before.
    QTest::newRow("secondary school, work before and during it")
        << "1996-09-01..2000-08-31;2000-09-01..2004-06-30"
        << "średnie ogólnokształcące"
        << "LO dla Dorosłych w Radomiu, 2000-2004" << d("2004-07-01") << d("2006-07-01") << 2006 << 26
        << d("2006-07-01");
    // Only the end written (30.06.2015): the university's 8 years are taken as the time before it, from
    // 01.07.2007; the work of 01.10.2000–30.09.2005 (5 years) lies before that. 5 + 8 = 13 years on 01.07.2015.
    QTest::newRow("university, only its year written")
        << "2000-10-01..2005-09-30"
        << "wyższe"
        << "Uniwersytet Gdański 2015" << d("2015-10-01") << d("2015-07-01") << 2016 << 26 << QDate();
    // Work only during a post-secondary school (01.09.2005–30.06.2007): the school's 6 years (pkt 5) on
    // 01.07.2007 and 4 years here: 01.07.2011. Work alone: 01.09.2015.
    QTest::newRow("post-secondary school, work during it")
        << "2005-09-01..2007-06-30"
        << "policealne"
        << "Studium Policealne Medyczne, 2005-2007" << d("2007-07-01") << d("2011-07-01") << 2011 << 26
        << d("2011-07-01");
    // Basic vocational school 01.09.1985–30.06.1988 (3 years, pkt 1), 2 years of work before it
    // (01.09.1983–31.08.1985) and 2½ during it (01.01.1986–30.06.1988). School: 2 + 3 on 01.07.1988, then 5 years
    // here: 01.07.1993. Work alone: 2 years, then from 01.01.1986 on: 01.01.1994. School gives more.
    QTest::newRow("basic vocational school, work before, during and after it")
        << "1983-09-01..1985-08-31;1986-01-01..1988-06-30"
        << "zasadnicze zawodowe"
        << "ZSZ nr 1 w Kielcach, 1985-1988" << d("1988-07-01") << d("1993-07-01") << 1993 << 26 << d("1993-07-01");
    // The school's period written with whole dates: it ends on 30.06.1994, the day written last. Technikum (5
    // years) and work during it from 01.09.1992: 5 years on 01.07.1994 and 5 more here: 01.07.1999, so 20 days in
    // 1998. (Taking the first date as the end gave 01.09.1997, two years early.)
    QTest::newRow("technikum written with whole dates") << "1992-09-01..1994-06-30"
                                                        << "technikum"
                                                        << "Technikum Elektryczne, 01.09.1990 - 30.06.1994"
                                                        << d("1994-07-01") << d("1999-07-01") << 1998 << 20 << QDate();
}

void TestLeaveRules::workBeforeSchool()
{
    QFETCH(QString, history);
    QFETCH(QString, education);
    QFETCH(QString, school);
    QFETCH(QDate, joined);
    QFETCH(QDate, tenYears);
    QFETCH(int, year);
    QFETCH(int, days);
    QFETCH(QDate, higherFrom);
    Employee e;
    e.history = spans(history);
    e.historyKnown = true;
    e.school = schoolOf(education);
    e.graduated = graduationOf(school);
    e.schoolStarted = schoolStartOf(school);
    e.joined = joined;
    const TenYears t = LeaveRules::tenYears(e, QDate(year, 12, 31));
    QCOMPARE(t.day, tenYears);
    QVERIFY2(t.schoolCounted, qPrintable(t.how));
    const Allowance a = allowance(e, year, QDate(year, 12, 31));
    QCOMPARE(a.days, days);
    QCOMPARE(a.higherFrom, higherFrom);
    if (higherFrom.isValid())
        QCOMPARE(a.daysBefore, 20);
}

void TestLeaveRules::schoolPeriodWritten_data()
{
    QTest::addColumn<QString>("text"); // "Nazwa szkoły i rok jej ukończenia"
    QTest::addColumn<QDate>("started");
    QTest::addColumn<QDate>("finished");
    QTest::newRow("whole dates") << "Technikum Elektryczne, 01.09.1990 - 30.06.1994" << d("1990-09-01")
                                 << d("1994-06-30");
    QTest::newRow("years") << "Technikum Elektryczne 1990-1994" << d("1990-09-01") << d("1994-06-30");
    QTest::newRow("ISO dates") << "LO nr 2, 2000-09-01 – 2004-06-26" << d("2000-09-01") << d("2004-06-26");
    QTest::newRow("one year") << "Politechnika Warszawska 2008" << QDate() << d("2008-06-30");
    QTest::newRow("one date") << "SP 3, 1995; LO nr 1, ukończone 28.06.2003" << QDate() << d("2003-06-28");
    QTest::newRow("nothing") << "Technikum" << QDate() << QDate();
}

void TestLeaveRules::schoolPeriodWritten()
{
    QFETCH(QString, text);
    QFETCH(QDate, started);
    QFETCH(QDate, finished);
    QCOMPARE(schoolStartOf(text), started);
    QCOMPARE(graduationOf(text), finished);
}

// The days left of a year are carried into the next ones (art. 168 sets when the employer must grant them; it does
// not take them away) and used from the oldest first; they lapse three years after 30 September of the year after
// their own (art. 291 § 1). Here since 01.01.2020 with no work before: 20 days a year from 2021 on.
void TestLeaveRules::remaindersCarried_data()
{
    QTest::addColumn<QString>("leave"); // "od..do;…"
    QTest::addColumn<QString>("sick");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("remainders"); // "year:days/used" carried in, older first
    QTest::addColumn<int>("carriedLeft");
    QTest::addColumn<int>("takenDays");
    QTest::addColumn<int>("givenBack");

    // 2023: 03.07–14.07 is 10 working days of 20, 10 left. 2024: 03.06–05.06, 3 days, from the 2023 days: 7 of
    // them and all 20 of 2024 go into 2025: 27 (not 17).
    const QString twoYears = QStringLiteral("2023-07-03..2023-07-14;2024-06-03..2024-06-05");
    QTest::newRow("a remainder from two years back")
        << twoYears << "" << 2025 << d("2025-03-03") << "2023:7/0;2024:20/0" << 27 << 0 << 0;
    QTest::newRow("the same in 2024") << twoYears << "" << 2024 << d("2024-12-31") << "2023:10/3" << 7 << 3 << 0;
    // Nothing taken after 2023: 10 + 20 + 20 + 20 carried into 2027; the 10 of 2023 may be used until 30.09.2027
    // and lapse the day after.
    const QString oneYear = QStringLiteral("2023-07-03..2023-07-14");
    QTest::newRow("on the last day before the limitation")
        << oneYear << "" << 2027 << d("2027-09-30") << "2023:10/0;2024:20/0;2025:20/0;2026:20/0" << 70 << 0 << 0;
    QTest::newRow("the day the 2023 days lapse")
        << oneYear << "" << 2027 << d("2027-10-01") << "2023:10/0;2024:20/0;2025:20/0;2026:20/0" << 60 << 0 << 0;
    QTest::newRow("a year later the lapsed days are not carried")
        << oneYear << "" << 2028 << d("2028-01-03") << "2024:20/0;2025:20/0;2026:20/0;2027:20/0" << 80 << 0 << 0;
    // 2026: 06.07–22.07 is 13 working days; 21.12.2026–08.01.2027 is wholly under a sick leave: its 7 December
    // days (21–23, 28–31; 24–26 are holidays or a Saturday) go back and stay in 2026's 7 days left, carried into
    // 2027; its 4 January days (4, 5, 7, 8; 1 and 6 are holidays) go back in 2027 (art. 165 pkt 1, 166 pkt 1).
    QTest::newRow("a sick leave over a leave across New Year")
        << "2026-07-06..2026-07-22;2026-12-21..2027-01-08"
        << "2026-12-21..2027-01-08" << 2027 << d("2027-01-11") << "2026:7/0" << 7 << 0 << 4;
}

void TestLeaveRules::remaindersCarried()
{
    QFETCH(QString, leave);
    QFETCH(QString, sick);
    QFETCH(int, year);
    QFETCH(QDate, today);
    QFETCH(QString, remainders);
    QFETCH(int, carriedLeft);
    QFETCH(int, takenDays);
    QFETCH(int, givenBack);
    Employee e;
    e.historyKnown = true;
    e.joined = d("2020-01-01");
    QList<Entry> entries;
    for (const Span& s : spans(leave))
        entries.append({s.first, s.last, false});
    const Year y = LeaveRules::year(e, entries, spans(sick), year, today);
    QStringList carried;
    for (const Remainder& r : y.remainders) {
        carried << QStringLiteral("%1:%2/%3")
                       .arg(r.fromYear)
                       .arg(r.minutes / minutesPerDay)
                       .arg(r.usedMinutes / minutesPerDay);
        QCOMPARE(r.lapses, QDate(r.fromYear + 4, 9, 30));
    }
    QCOMPARE(carried.join(';'), remainders);
    QCOMPARE(y.carriedLeft(), carriedLeft);
    QCOMPARE(y.taken.days, takenDays);
    QCOMPARE(y.taken.givenBack, givenBack);
    QCOMPARE(y.allowance.days, 20);
}

// The register cannot tell a year with no leave entered from a year with no leave taken: the year it is kept from
// ("Ewidencja urlopów od roku") says which. Here since 02.01.2018 after 04.01.2010–31.12.2017 elsewhere (7 years
// 11 months 28 days: 10 years on 04.01.2020, 26 days a year from 2021), and 02.03–06.03.2026 (5 days) is the only
// leave entered.
void TestLeaveRules::registerKeptFrom_data()
{
    QTest::addColumn<int>("registerFrom"); // 0: not given
    QTest::addColumn<QDate>("joined");
    QTest::addColumn<QString>("remainders");
    QTest::addColumn<int>("counted"); // the first year counted
    QTest::addColumn<bool>("assumed");
    QTest::addColumn<bool>("asked");
    // Not given: counted from 2026, the first year with an entry; the years here before it are unknown.
    QTest::newRow("not given") << 0 << d("2018-01-02") << "" << 2026 << true << true;
    // Kept from 2025: nothing entered in 2025 is nothing taken, 26 days carried.
    QTest::newRow("kept from last year") << 2025 << d("2018-01-02") << "2025:26/5" << 2025 << false << false;
    QTest::newRow("kept from 2024") << 2024 << d("2018-01-02") << "2024:26/5;2025:26/0" << 2024 << false << false;
    // Kept from 2020, but here only from 03.06.2024 (with 14 years elsewhere: 26): June–December 2024 are 7 months,
    // 26 × 7/12 = 15⅙, up to 16; 2025: 26.
    QTest::newRow("kept from before joining")
        << 2020 << d("2024-06-03") << "2024:16/5;2025:26/0" << 2024 << false << false;
    // Joined last year, nothing given: counted from the year of joining, nothing asked.
    QTest::newRow("joined last year") << 0 << d("2025-06-02") << "2025:16/5" << 2025 << true << false;
}

void TestLeaveRules::registerKeptFrom()
{
    QFETCH(int, registerFrom);
    QFETCH(QDate, joined);
    QFETCH(QString, remainders);
    QFETCH(int, counted);
    QFETCH(bool, assumed);
    QFETCH(bool, asked);
    Employee e;
    e.historyKnown = true;
    e.joined = joined;
    e.history = spans(joined.year() == 2018 ? "2010-01-04..2017-12-31" : "2010-01-04..2024-05-31");
    if (registerFrom)
        e.registerFrom = registerFrom;
    const Year y = year(e, {{d("2026-03-02"), d("2026-03-06"), false}}, {}, 2026, d("2026-12-16"));
    QStringList carried;
    for (const Remainder& r : y.remainders)
        carried << QStringLiteral("%1:%2/%3")
                       .arg(r.fromYear)
                       .arg(r.minutes / minutesPerDay)
                       .arg(r.usedMinutes / minutesPerDay);
    QCOMPARE(carried.join(';'), remainders);
    QCOMPARE(y.registerFrom, counted);
    QCOMPARE(y.registerAssumed, assumed);
    QCOMPARE(y.registerAsked, asked);
    QCOMPARE(y.taken.days, 5);
}

// A "Wymiar etatu" that is no part of a full time ("50%", typed before the check or by another program) is not read
// as a full time: no allowance is counted, and the reason says what is stored.
void TestLeaveRules::unreadableFraction()
{
    Employee e;
    e.historyKnown = true;
    e.joined = d("2015-01-01");
    e.unreadableFraction = QStringLiteral("50%");
    const Allowance a = allowance(e, 2026, d("2026-12-16"));
    QVERIFY(a.unknown);
    QCOMPARE(a.days, 0);
    QVERIFY2(a.how.join(' ').contains(QStringLiteral("„50%”")), qPrintable(a.how.join(' ')));
    const Year y = year(e, {{d("2026-03-02"), d("2026-03-06"), false}}, {}, 2026, d("2026-12-16"));
    QCOMPARE(y.taken.days, 5);
    QVERIFY(y.remainders.isEmpty());
}

// Art. 155¹ § 1 pkt 2: here, in the year of joining, the part of the year left (a month begun counted whole, art.
// 155² a § 1; the month a previous employment ended in is that employer's, § 2). § 2: leave used at the previous
// employer beyond its part of the year (§ 1 pkt 1) lowers the leave here as much; the year's leave at all the
// employers is never less than the months worked at all of them give.
void TestLeaveRules::previousEmployer_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<QDate>("joined");
    QTest::addColumn<int>("previousDays"); // from the previous "świadectwo pracy"; -1: not given
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("lowered");
    // 6 years of work (20 days). There January–March: 20 × 3/12 = 5; here April–December: 20 × 9/12 = 15. 12 used
    // there, 7 beyond its 5: 15 – 7 = 8 here (12 + 8 = 20 in the year).
    QTest::newRow("used beyond the previous part")
        << "2020-01-02..2026-03-31" << d("2026-04-01") << 12 << 2026 << 9 << 8 << 7;
    QTest::newRow("used within the previous part")
        << "2020-01-02..2026-03-31" << d("2026-04-01") << 4 << 2026 << 9 << 15 << 0;
    // There until 15.04, here from 16.04: April is the previous employer's (§ 2). Here May–December: 20 × 8/12 =
    // 13⅓, up to 14. There January–April: 20 × 4/12 = 6⅔, up to 7; 10 used, 3 beyond: 14 – 3 = 11.
    QTest::newRow("the month of the change is the previous employer's")
        << "2020-01-02..2026-04-15" << d("2026-04-16") << 10 << 2026 << 8 << 11 << 3;
    QTest::newRow("the same month, nothing used there")
        << "2020-01-02..2026-04-15" << d("2026-04-16") << -1 << 2026 << 8 << 14 << 0;
    // Since 2010 (26 days); the previous employment of this year is not in the file: January–June are taken as its
    // months, 26 × 6/12 = 13 there; 16 used, 3 beyond: here July–December 26 × 6/12 = 13, less 3 = 10.
    QTest::newRow("the previous employment not in the file")
        << "2010-01-04..2025-12-31" << d("2026-07-01") << 16 << 2026 << 6 << 10 << 3;
    // There only in January: 20 × 1/12 = 1⅔, up to 2; 10 used, 8 beyond; here July–December 20 × 6/12 = 10, less 8
    // = 2. All the year: 10 + 2 = 12, as January and July–December give: 20 × 7/12 = 11⅔, up to 12.
    QTest::newRow("a gap between the employers")
        << "2020-01-02..2026-01-31" << d("2026-07-01") << 10 << 2026 << 6 << 2 << 8;
    // The next year is a whole year here.
    QTest::newRow("the year after") << "2020-01-02..2026-03-31" << d("2026-04-01") << 12 << 2027 << 12 << 20 << 0;
    // A leave used before means work before, whatever the file's history: no first job (art. 153) but 20 × 9/12.
    QTest::newRow("not a first job") << "" << d("2026-04-01") << 5 << 2026 << 9 << 15 << 0;
}

void TestLeaveRules::previousEmployer()
{
    QFETCH(QString, history);
    QFETCH(QDate, joined);
    QFETCH(int, previousDays);
    QFETCH(int, year);
    QFETCH(int, months);
    QFETCH(int, days);
    QFETCH(int, lowered);
    Employee e;
    e.historyKnown = true;
    e.history = spans(history);
    e.joined = joined;
    if (previousDays >= 0)
        e.previousDays = previousDays;
    const Allowance a = allowance(e, year, QDate(year, 12, 31));
    QVERIFY(!a.firstJob);
    QCOMPARE(a.months, months);
    QCOMPARE(a.days, days);
    QCOMPARE(a.lowered, lowered);
    if (lowered > 0)
        QVERIFY2(a.how.join(' ').contains("art. 155¹ § 2"), qPrintable(a.how.join(' ')));
}

// Art. 167³: 4 days on demand a year, whatever the number of employers: 3 at the previous employer this year.
void TestLeaveRules::onDemandAtEveryEmployer()
{
    Employee e;
    e.historyKnown = true;
    e.history = spans("2020-01-02..2026-03-31");
    e.joined = d("2026-04-01");
    e.previousDays = 12;
    e.previousOnDemand = 3;
    const QList<Entry> leave{{d("2026-05-04"), d("2026-05-04"), true}};
    const Year y = year(e, leave, {}, 2026, d("2026-06-01"));
    QCOMPARE(y.taken.onDemand, 1);
    QCOMPARE(y.onDemandUsed(), 4);
    QCOMPARE(year(e, leave, {}, 2027, d("2027-06-01")).onDemandUsed(), 0);
}

// What "RODZAJ" may hold: the program's own words, in any case and spacing; anything else is counted as the yearly
// leave and told.
void TestLeaveRules::absenceKinds_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Absence>("kind");
    QTest::addColumn<bool>("known");
    QTest::newRow("empty") << "" << Absence::Leave << true;
    QTest::newRow("the yearly leave by name") << "urlop wypoczynkowy" << Absence::Leave << true;
    QTest::newRow("on demand") << "na żądanie" << Absence::OnDemand << true;
    QTest::newRow("on demand by name") << "Urlop na żądanie" << Absence::OnDemand << true;
    QTest::newRow("unpaid, another case and spacing") << " Urlop  bezpłatny" << Absence::Unpaid << true;
    QTest::newRow("childcare") << "urlop wychowawczy" << Absence::Childcare << true;
    QTest::newRow("unjustified") << "nieobecność nieusprawiedliwiona" << Absence::Unjustified << true;
    QTest::newRow("military service") << "służba wojskowa" << Absence::MilitaryService << true;
    QTest::newRow("of no kind") << "delegacja" << Absence::Leave << false;
}

void TestLeaveRules::absenceKinds()
{
    QFETCH(QString, stored);
    QFETCH(Absence, kind);
    QFETCH(bool, known);
    bool read = !known;
    QCOMPARE(absenceOf(stored, &read), kind);
    QCOMPARE(read, known);
    if (known)
        QCOMPARE(absenceOf(storedKind(kind)), kind);
}

// Art. 155² § 1: back at work after an unpaid or childcare leave, military service or an unjustified absence of a
// month or more, the leave is counted as for the rest of the year (art. 155¹ § 1 pkt 2); § 2: such an absence after
// the year's leave was acquired lowers it in proportion, unless that leave was used before the absence. Read here:
// the months wholly under the absence are not counted, a month with a day of work counts whole (art. 155² a § 1);
// an absence begun in the year and lasting past it lowers nothing in it, one lasting the whole year leaves none.
// Here since 2015 after 2010–2014 elsewhere: 26 days.
void TestLeaveRules::absencesLowerTheAllowance_data()
{
    QTest::addColumn<QString>("kind"); // as "RODZAJ" holds it
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("leave"); // leave taken besides, "od..do"
    QTest::addColumn<QString>("fraction");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("absent"); // months wholly under the absence
    QTest::addColumn<int>("days");
    // March and April: 26 × 10/12 = 21⅔, up to 22.
    QTest::newRow("two months unpaid") << "urlop bezpłatny" << d("2026-03-01") << d("2026-04-30") << ""
                                       << "" << 2026 << 2 << 22;
    // 16.02–15.04 is two months, but February and April have days of work: only March goes, 26 × 11/12 = 23⅚, 24.
    QTest::newRow("two months across three") << "urlop bezpłatny" << d("2026-02-16") << d("2026-04-15") << ""
                                             << "" << 2026 << 1 << 24;
    QTest::newRow("shorter than a month")
        << "nieobecność nieusprawiedliwiona" << d("2026-05-05") << d("2026-05-14") << ""
        << "" << 2026 << 0 << 26;
    // From last year, back on 01.06: June–December, 26 × 7/12 = 15⅙, up to 16.
    QTest::newRow("childcare leave from last year") << "urlop wychowawczy" << d("2025-06-01") << d("2026-05-31") << ""
                                                    << "" << 2026 << 5 << 16;
    QTest::newRow("childcare leave into next year") << "urlop wychowawczy" << d("2026-09-01") << d("2027-08-31") << ""
                                                    << "" << 2026 << 0 << 26;
    // Back on 01.09.2027: September–December, 26 × 4/12 = 8⅔, up to 9.
    QTest::newRow("back from it the next year") << "urlop wychowawczy" << d("2026-09-01") << d("2027-08-31") << ""
                                                << "" << 2027 << 8 << 9;
    QTest::newRow("the whole year away") << "urlop wychowawczy" << d("2025-06-01") << d("2027-06-30") << ""
                                         << "" << 2026 << 12 << 0;
    // 05.01–10.02 is 26 working days (6 January is a holiday): the whole leave used before (§ 2).
    QTest::newRow("the leave used before it")
        << "urlop bezpłatny" << d("2026-03-01") << d("2026-04-30") << "2026-01-05..2026-02-10"
        << "" << 2026 << 0 << 26;
    // February–May: 26 × 8/12 = 17⅓, up to 18.
    QTest::newRow("military service") << "służba wojskowa" << d("2026-02-01") << d("2026-05-31") << ""
                                      << "" << 2026 << 4 << 18;
    // Half time: 26 × 1/2 × 10/12 = 10⅚, up to 11.
    QTest::newRow("half time") << "urlop bezpłatny" << d("2026-03-01") << d("2026-04-30") << ""
                               << "1/2" << 2026 << 2 << 11;
    QTest::newRow("exactly a month") << "urlop bezpłatny" << d("2026-07-01") << d("2026-07-31") << ""
                                     << "" << 2026 << 1 << 24;
}

void TestLeaveRules::absencesLowerTheAllowance()
{
    QFETCH(QString, kind);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, leave);
    QFETCH(QString, fraction);
    QFETCH(int, year);
    QFETCH(int, absent);
    QFETCH(int, days);
    Employee e;
    e.historyKnown = true;
    e.history = spans("2010-01-04..2014-12-31");
    e.joined = d("2015-01-01");
    e.fraction = parseFraction(fraction).value();
    Entry away{first, last};
    away.absence = absenceOf(kind);
    QVERIFY(lowersAllowance(away.kind()));
    QList<Entry> entries{away};
    for (const Span& s : spans(leave))
        entries.append({s.first, s.last});
    const Allowance a = allowance(e, year, QDate(year, 12, 31), entries, {});
    QCOMPARE(a.absentMonths, absent);
    QCOMPARE(a.days, days);
    QVERIFY2(a.how.join(' ').contains("art. 155²"), qPrintable(a.how.join(' ')));
    // The absence is no leave taken, and the year counts it so.
    const Year y = LeaveRules::year(e, entries, {}, year, QDate(year, 12, 31));
    QCOMPARE(y.allowance.days, days);
    QCOMPARE(y.taken.days, leave.isEmpty() ? 0 : 26);
}

// Art. 155 § 1 pkt 1–2: a basic vocational school counts its programme's years, at most 3, a secondary vocational
// one at most 5; the other schools (pkt 3–6) their fixed years whatever their programme. A programme not written
// counts the most. With only the end of a school written, its programme is taken as its period.
void TestLeaveRules::programmeLength_data()
{
    QTest::addColumn<QString>("education");
    QTest::addColumn<QString>("school");
    QTest::addColumn<int>("programme"); // "Czas nauki według programu (lata)"; 0: not written
    QTest::addColumn<QString>("history");
    QTest::addColumn<QDate>("joined");
    QTest::addColumn<int>("credit");
    QTest::addColumn<QDate>("tenYears");
    // Finished 30.06.2010, here from 01.07.2010: 2 + 8 years of work on 01.07.2018; the cap would say 2017.
    QTest::newRow("a two-year basic vocational school")
        << "zasadnicze zawodowe"
        << "ZSZ nr 3, 2010" << 2 << "" << d("2010-07-01") << 2 << d("2018-07-01");
    QTest::newRow("basic vocational, programme not written")
        << "zasadnicze zawodowe"
        << "ZSZ nr 3, 2010" << 0 << "" << d("2010-07-01") << 3 << d("2017-07-01");
    // A four-year technikum: 4 + 6 on 01.07.2018.
    QTest::newRow("a four-year technikum")
        << "technikum"
        << "Technikum Budowlane 2012" << 4 << "" << d("2012-07-01") << 4 << d("2018-07-01");
    QTest::newRow("a programme beyond the cap")
        << "technikum"
        << "Technikum Budowlane 2012" << 6 << "" << d("2012-07-01") << 5 << d("2017-07-01");
    // A university counts 8 years whatever its programme (pkt 6); a five-year programme puts the studies at
    // 01.07.2010–30.06.2015, after the work of 01.07.2008–30.06.2010: 2 + 8 on 01.07.2015. Without it the 8 years
    // before the end would hold that work, and it would count only as the studies: 01.07.2017.
    QTest::newRow("a university's programme places the studies")
        << "wyższe"
        << "Uniwersytet Wrocławski 2015" << 5 << "2008-07-01..2010-06-30" << d("2015-07-01") << 8 << d("2015-07-01");
    QTest::newRow("a university without its programme")
        << "wyższe"
        << "Uniwersytet Wrocławski 2015" << 0 << "2008-07-01..2010-06-30" << d("2015-07-01") << 8 << d("2017-07-01");
    // Pkt 3: 5 years whatever the programme: 01.07.2016 + 5 = 01.07.2021.
    QTest::newRow("a technikum after a basic school")
        << "średnie zawodowe"
        << "Technikum Uzupełniające nr 1, 2016" << 3 << "" << d("2016-07-01") << 5 << d("2021-07-01");
}

void TestLeaveRules::programmeLength()
{
    QFETCH(QString, education);
    QFETCH(QString, school);
    QFETCH(int, programme);
    QFETCH(QString, history);
    QFETCH(QDate, joined);
    QFETCH(int, credit);
    QFETCH(QDate, tenYears);
    Employee e;
    e.historyKnown = true;
    e.history = spans(history);
    e.school = schoolOf(education, {}, {}, school);
    e.graduated = graduationOf(school);
    e.schoolStarted = schoolStartOf(school);
    e.programmeYears = programme;
    e.joined = joined;
    QCOMPARE(schoolYears(e.school, e.programmeYears), credit);
    const TenYears t = LeaveRules::tenYears(e, d("2030-01-01"));
    QCOMPARE(t.day, tenYears);
    QVERIFY2(t.schoolCounted, qPrintable(t.how));
}

void TestLeaveRules::dailyHours_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("minutes"); // -1: no time of a working day
    QTest::newRow("eight") << "8" << 480;
    QTest::newRow("a decimal comma") << "7,5" << 450;
    QTest::newRow("a decimal point") << "7.5" << 450;
    QTest::newRow("a quarter") << "7,25" << 435;
    QTest::newRow("hours and minutes") << "7:35" << 455;
    QTest::newRow("with the word") << "4 godz." << 240;
    QTest::newRow("h") << "6h" << 360;
    QTest::newRow("twelve") << "12" << 720;
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("more than a day") << "25" << -1;
    QTest::newRow("a word") << "pół" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestLeaveRules::dailyHours()
{
    QFETCH(QString, typed);
    QFETCH(int, minutes);
    QCOMPARE(parseDailyHours(typed).value_or(-1), minutes);
}

// Art. 154²: leave is granted in the hours of work of each day it takes (§ 1), a day of leave being 8 hours (§ 2),
// or the lower daily norm a full time has by other acts (§ 3: read here as a full time typed with fewer than 8
// hours a day). Here since 2015 (26 days); 02.03–06.03.2026 is 5 working days.
void TestLeaveRules::leaveInHours_data()
{
    QTest::addColumn<QString>("fraction");
    QTest::addColumn<QString>("hours");    // "Dobowy wymiar czasu pracy"
    QTest::addColumn<QString>("lastYear"); // leave in 2025, "od..do"
    QTest::addColumn<int>("unit");         // minutes of a day of leave
    QTest::addColumn<int>("allowance");    // in minutes
    QTest::addColumn<int>("carried");      // into 2026, in minutes
    QTest::addColumn<int>("used");         // the 5 days of 2026, in minutes
    QTest::addColumn<int>("left");         // at the end of 2026, in minutes
    QTest::addColumn<QString>("shown");    // what is left, in days and hours
    // Half time at 4 hours a day: 26 × 1/2 = 13 days of 8 hours, 104 hours; 5 days of 4 hours use 20; 84 left.
    QTest::newRow("half time, 4 hours a day") << "1/2"
                                              << "4"
                                              << "" << 480 << 104 * 60 << 0 << 20 * 60 << 84 * 60 << "10 dni 4 godz.";
    // A full time of 7 hours a day (a lower norm): a day of leave is 7 hours, 26 × 7 = 182; 5 × 7 = 35; 147 left.
    QTest::newRow("a lower daily norm") << ""
                                        << "7"
                                        << "" << 420 << 182 * 60 << 0 << 35 * 60 << 147 * 60 << "21 dni";
    // Twelve-hour days at a full time: 26 × 8 = 208 hours; 5 days of 12 use 60; 148 left.
    QTest::newRow("twelve-hour days") << ""
                                      << "12"
                                      << "" << 480 << 208 * 60 << 0 << 60 * 60 << 148 * 60 << "18 dni 4 godz.";
    // 7½ hours a day at a full time: 26 × 7½ = 195; 5 × 7½ = 37½; 157½ left, 21 days of 7½.
    QTest::newRow("seven and a half") << ""
                                      << "7,5"
                                      << "" << 450 << 195 * 60 << 0 << 2250 << 195 * 60 - 2250 << "21 dni";
    // Half time at 4 hours: 2025's 104 hours less 03.03–07.03.2025 (20 hours) carried, 84; the 20 hours of 2026 come
    // from them; 104 of 2026 and 64 of 2025 left.
    QTest::newRow("carried in hours") << "1/2"
                                      << "4"
                                      << "2025-03-03..2025-03-07" << 480 << 104 * 60 << 84 * 60 << 20 * 60
                                      << (104 + 64) * 60 << "21 dni";
}

void TestLeaveRules::leaveInHours()
{
    QFETCH(QString, fraction);
    QFETCH(QString, hours);
    QFETCH(QString, lastYear);
    QFETCH(int, unit);
    QFETCH(int, allowance);
    QFETCH(int, carried);
    QFETCH(int, used);
    QFETCH(int, left);
    QFETCH(QString, shown);
    Employee e;
    e.historyKnown = true;
    e.history = spans("2010-01-04..2014-12-31");
    e.joined = d("2015-01-01");
    e.fraction = parseFraction(fraction).value();
    e.dailyMinutes = parseDailyHours(hours);
    QList<Entry> entries{{d("2026-03-02"), d("2026-03-06")}};
    for (const Span& s : spans(lastYear))
        entries.append({s.first, s.last});
    const Year y = year(e, entries, {}, 2026, d("2026-12-16"));
    QVERIFY(y.inHours);
    QCOMPARE(y.unit, unit);
    QCOMPARE(y.allowanceMinutes(), allowance);
    QCOMPARE(y.carriedMinutes(), carried);
    QCOMPARE(y.carriedUsedMinutes + y.currentUsedMinutes, used);
    QCOMPARE(y.taken.days, 5);
    QCOMPARE(y.leftMinutes(), left);
    QCOMPARE(amount(y.leftMinutes(), y.unit), shown);
}

// Art. 166: the part of a leave not used because of a sick leave (pkt 1), an isolation for an infectious disease
// (pkt 2), military exercises or training of up to 3 months (pkt 3) or a maternity leave (pkt 4) is granted later;
// no other absence gives days back. A leave of 13.07–24.07.2026 is 10 working days.
void TestLeaveRules::givenBackByOtherAbsences_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("givenBack");
    QTest::newRow("quarantine") << "kwarantanna" << d("2026-07-15") << d("2026-07-17") << 7 << 3;
    // From 20.07 for 20 weeks: 20–24.07, 5 days.
    QTest::newRow("maternity leave") << "urlop macierzyński" << d("2026-07-20") << d("2026-12-06") << 5 << 5;
    QTest::newRow("military exercises") << "ćwiczenia wojskowe" << d("2026-07-20") << d("2026-07-22") << 7 << 3;
    // Longer than 3 months: not among art. 166's reasons.
    QTest::newRow("exercises of four months") << "ćwiczenia wojskowe" << d("2026-07-01") << d("2026-10-31") << 10 << 0;
    // An unpaid leave during a leave gives nothing back.
    QTest::newRow("not a reason of art. 166") << "urlop bezpłatny" << d("2026-07-20") << d("2026-07-22") << 10 << 0;
}

void TestLeaveRules::givenBackByOtherAbsences()
{
    QFETCH(QString, kind);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, used);
    QFETCH(int, givenBack);
    Entry away{first, last};
    away.absence = absenceOf(kind);
    const QList<Entry> entries{{d("2026-07-13"), d("2026-07-24")}, away};
    const Taken t = taken(entries, {}, 2026);
    QCOMPARE(t.days, used);
    QCOMPARE(t.givenBack, givenBack);
    QCOMPARE(t.givenBackSick, 0);
    // A sick leave over the same days counts as the sick leave's.
    const Taken both = taken(entries, {{first, last}}, 2026);
    QCOMPARE(both.givenBackSick, both.givenBack);
}

// Art. 171 § 1: the leave not used by the end of the employment is paid: this year's, proportional to the months
// until the end (art. 155¹ § 1 pkt 1), and the carried leave not lapsed by then. Here since 2015 (26 days);
// 02.03–05.03.2026 is 4 working days.
void TestLeaveRules::payableAtTheEnd_data()
{
    QTest::addColumn<QDate>("leaves"); // "Data końca umowy"
    QTest::addColumn<int>("registerFrom");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<int>("payable"); // days; -1: none this year
    // January–May: 26 × 5/12 = 10⅚, up to 11; 4 used: 7.
    QTest::newRow("ending in May") << d("2026-05-10") << 0 << "2026-03-02..2026-03-05" << 7;
    // 2025's 26 carried (the register kept from 2025, nothing taken then): the 4 come from them, 22 + 11 = 33.
    QTest::newRow("with last year's days") << d("2026-05-10") << 2025 << "2026-03-02..2026-03-05" << 33;
    // 02.03–20.03 is 15 days, beyond the 11: nothing to pay, and nothing taken back.
    QTest::newRow("used beyond the part") << d("2026-05-10") << 0 << "2026-03-02..2026-03-20" << 0;
    QTest::newRow("ending next year") << d("2027-01-31") << 0 << "2026-03-02..2026-03-05" << -1;
    QTest::newRow("no end") << QDate() << 0 << "2026-03-02..2026-03-05" << -1;
}

void TestLeaveRules::payableAtTheEnd()
{
    QFETCH(QDate, leaves);
    QFETCH(int, registerFrom);
    QFETCH(QString, leave);
    QFETCH(int, payable);
    Employee e;
    e.historyKnown = true;
    e.history = spans("2010-01-04..2014-12-31");
    e.joined = d("2015-01-01");
    e.leaves = leaves;
    if (registerFrom)
        e.registerFrom = registerFrom;
    QList<Entry> entries;
    for (const Span& s : spans(leave))
        entries.append({s.first, s.last});
    const Year y = year(e, entries, {}, 2026, d("2026-04-01"));
    QCOMPARE(y.payable.has_value(), payable >= 0);
    if (payable >= 0)
        QCOMPARE(*y.payable, payable * minutesPerDay);
}

// The explanation of the case of yearWithCarriedOverAndSickLeave, line by line: 26 days (since 2010), 17 carried
// from 2025 (26 less 04.08–15.08.2025, 9 days), 2 March on demand and 13–24 July with 20–22 July under a sick leave.
void TestLeaveRules::ledgerByHand()
{
    Employee e;
    e.historyKnown = true;
    e.joined = d("2010-01-04");
    const QList<Entry> leave{{d("2025-08-04"), d("2025-08-15"), false},
                             {d("2026-07-13"), d("2026-07-24"), false},
                             {d("2026-03-02"), d("2026-03-02"), true}};
    const Year y = year(e, leave, {{d("2026-07-20"), d("2026-07-22")}}, 2026, d("2026-12-16"));
    QStringList lines;
    for (const LedgerLine& line : y.ledger)
        if (line.section != LedgerLine::Section::Allowance)
            lines << sectionTitle(line.section) + ": " + line.text +
                         (line.minutes ? QStringLiteral(" [%1]").arg(*line.minutes / minutesPerDay) : QString());
    QCOMPARE(lines,
             QStringList({
                 "Urlop zaległy: z 2025 r.: 17 dni niewykorzystanych w 2025 r. i później, do udzielenia do "
                 "30.09.2026 (art. 168), przedawnia się 30.09.2029 (art. 291 § 1: 3 lata od tego terminu – tak liczy "
                 "program, nie od końca 2025 r.) [17]",
                 "Urlop zaległy: dni urlopu idą najpierw z najstarszego zaległego roku, potem z wymiaru 2026 r. "
                 "– tak liczy program, bo zaległy urlop trzeba udzielić wcześniej (art. 168)",
                 "Urlop zaległy: rok początku ewidencji urlopów nie jest podany, więc zaległy urlop liczy się "
                 "od 2025 r., pierwszego roku z wpisami – wcześniejsze lata nie są znane",
                 "Wykorzystany urlop: 02.03.2026 urlop na żądanie: 1 dzień roboczy (z zaległego z 2025 r.: 1 "
                 "dzień) [-1]",
                 "Wykorzystany urlop: 13.07–24.07.2026 urlop wypoczynkowy: 10 dni roboczych, wykorzystano 7 "
                 "dni roboczych (z zaległego z 2025 r.: 7 dni) [-7]",
                 "Dni, które wracają: 13.07–24.07.2026: 3 dni robocze wracają do wykorzystania w innym "
                 "terminie – zwolnienie L4 20.07–22.07.2026 (art. 166 pkt 1)",
                 "Zostało: zostało 35 dni = 26 dni wymiaru + 17 dni zaległego – 8 dni wykorzystanych",
             }));
    const LedgerLine& last = *std::find_if(y.ledger.begin(), y.ledger.end(), [](const LedgerLine& l) {
        return l.section == LedgerLine::Section::Allowance && l.minutes;
    });
    QCOMPARE(last.text, QStringLiteral("wymiar 2026 r.: 26 dni"));
    QCOMPARE(*last.minutes, 26 * minutesPerDay);
}

// In every case the amounts of the explanation add up to what is left: the allowance and the days carried, less the
// days used and lapsed.
void TestLeaveRules::ledgerAddsUp_data()
{
    QTest::addColumn<QString>("fraction");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("sick");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("today");
    QTest::newRow("carried, used, given back") << ""
                                               << ""
                                               << "2025-08-04..2025-08-15;2026-07-13..2026-07-24"
                                               << "2026-07-20..2026-07-22" << 2026 << d("2026-12-16");
    QTest::newRow("in hours") << "1/2"
                              << "4"
                              << "2025-03-03..2025-03-07;2026-03-02..2026-03-06"
                              << "" << 2026 << d("2026-12-16");
    QTest::newRow("a lapse within the year") << ""
                                             << ""
                                             << "2022-07-04..2022-07-15"
                                             << "" << 2026 << d("2026-10-01");
    QTest::newRow("overused") << ""
                              << ""
                              << "2026-01-05..2026-03-31"
                              << "" << 2026 << d("2026-12-16");
    QTest::newRow("across New Year") << ""
                                     << ""
                                     << "2025-12-22..2026-01-09"
                                     << "2026-01-05..2026-01-06" << 2026 << d("2026-02-01");
}

void TestLeaveRules::ledgerAddsUp()
{
    QFETCH(QString, fraction);
    QFETCH(QString, hours);
    QFETCH(QString, leave);
    QFETCH(QString, sick);
    QFETCH(int, year);
    QFETCH(QDate, today);
    Employee e;
    e.historyKnown = true;
    e.history = spans("2010-01-04..2014-12-31");
    e.joined = d("2015-01-01");
    e.fraction = parseFraction(fraction).value();
    e.dailyMinutes = parseDailyHours(hours);
    QList<Entry> entries;
    for (const Span& s : spans(leave))
        entries.append({s.first, s.last});
    const Year y = LeaveRules::year(e, entries, spans(sick), year, today);
    int sum = 0;
    QStringList items;
    for (const LedgerLine& line : y.ledger) {
        sum += line.minutes.value_or(0);
        items << line.text;
        QVERIFY2(!line.text.contains("; ") && !line.text.contains('\n'), qPrintable(line.text));
    }
    QCOMPARE(sum, y.leftMinutes());
    QVERIFY2(items.last().startsWith("zostało "), qPrintable(items.join(" | ")));
}

// What each day of the plan is: in the week of 27.04–03.05.2026 (1 May a Friday holiday, 3 May a Sunday holiday)
// a leave of 27.04–08.05 takes the working days; a sick leave of 05.05–06.05 covers two of them; an unpaid leave
// of 11.05–12.05 is another absence; a day on demand on 13.05.
void TestLeaveRules::planDays()
{
    Entry unpaid{d("2026-05-11"), d("2026-05-12")};
    unpaid.absence = Absence::Unpaid;
    const QList<Entry> entries{{d("2026-04-27"), d("2026-05-08")}, unpaid, {d("2026-05-13"), d("2026-05-13"), true}};
    const YearDays y = yearDays(entries, {{d("2026-05-05"), d("2026-05-06")}}, 2026);
    QString shown;
    for (QDate day = d("2026-04-26"); day <= d("2026-05-14"); day = day.addDays(1)) {
        static const char codes[] = "wsHLDSO"; // Work, Weekend, Holiday, Leave, on Demand, Sick, Other
        shown += QLatin1Char(codes[static_cast<int>(y.at(day))]);
    }
    // 26.04 Sun, 27–30 leave, 1 May holiday, 2 Sat, 3 Sun holiday, 4 leave, 5–6 sick, 7–8 leave, 9–10 weekend,
    // 11–12 unpaid, 13 on demand, 14 work.
    QCOMPARE(shown, QStringLiteral("sLLLLHsHLSSLLssOODw"));
    QCOMPARE(static_cast<Absence>(y.absence[static_cast<size_t>(d("2026-01-01").daysTo(d("2026-05-11")))]),
             Absence::Unpaid);
    QCOMPARE(static_cast<int>(y.days.size()), 365);
}

// Art. 162: "co najmniej jedna część wypoczynku powinna trwać nie mniej niż 14 kolejnych dni kalendarzowych", the
// free days between and around the days of leave counted in the rest.
void TestLeaveRules::restOfFourteenDays_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("sick");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // Two weeks, Monday 06.07 to Friday 17.07.2026, with the weekends before and after: 04.07–19.07, 16 days.
    QTest::newRow("two weeks with the weekends") << "2026-07-06..2026-07-17"
                                                 << "" << 2026 << d("2026-07-04") << d("2026-07-19");
    // From Tuesday: 07.07–19.07, 13 days.
    QTest::newRow("a day short") << "2026-07-07..2026-07-17"
                                 << "" << 2026 << d("2026-07-07") << d("2026-07-19");
    // 27.04–08.05.2026 with 1 and 3 May: 25.04–10.05, 16 days.
    QTest::newRow("over the May holidays") << "2026-04-27..2026-05-08"
                                           << "" << 2026 << d("2026-04-25") << d("2026-05-10");
    // A sick leave of 13.07–14.07 splits the two weeks: 04.07–12.07 is the longer part, 9 days.
    QTest::newRow("split by a sick leave") << "2026-07-06..2026-07-17"
                                           << "2026-07-13..2026-07-14" << 2026 << d("2026-07-04") << d("2026-07-12");
    QTest::newRow("two weeks apart") << "2026-07-06..2026-07-10;2026-07-20..2026-07-24"
                                     << "" << 2026 << d("2026-07-04") << d("2026-07-12");
    // 21.12.2026–08.01.2027: 19.12.2026–10.01.2027, 23 days, a part of both years.
    QTest::newRow("across New Year, the first year") << "2026-12-21..2027-01-08"
                                                     << "" << 2026 << d("2026-12-19") << d("2027-01-10");
    QTest::newRow("across New Year, the second year") << "2026-12-21..2027-01-08"
                                                      << "" << 2027 << d("2026-12-19") << d("2027-01-10");
    QTest::newRow("no leave") << ""
                              << "" << 2026 << QDate() << QDate();
}

void TestLeaveRules::restOfFourteenDays()
{
    QFETCH(QString, leave);
    QFETCH(QString, sick);
    QFETCH(int, year);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QList<Entry> entries;
    for (const Span& s : spans(leave))
        entries.append({s.first, s.last});
    const RestPart part = longestRest(entries, spans(sick), year);
    QCOMPARE(part.first, first);
    QCOMPARE(part.last, last);
    QCOMPARE(part.days() >= restPartDays, first.isValid() && first.daysTo(last) + 1 >= 14);
}

QTEST_MAIN(TestLeaveRules)
#include "tst_leaverules.moc"
