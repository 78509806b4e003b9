// How long a personnel file is kept once its employment ended, and a part E record: cases worked out by hand from
// the articles' text (art. 94⁴ § 1 k.p.; art. 94 pkt 9a k.p. as in force until 2018 with art. 7 ust. 2 of the act of
// 10 January 2018; the ZUS report of that act; art. 22¹ᶜ § 6 k.p.; periods in years by art. 112 k.c.).
#include "retention.h"

#include <QTest>

using Retention::Employment;

Q_DECLARE_METATYPE(QList<Employment>)

class TestRetention : public QObject
{
    Q_OBJECT
private slots:
    void keptUntil_data();
    void keptUntil();
    void partE_data();
    void partE();
    void pickUp_data();
    void pickUp();
};

void TestRetention::keptUntil_data()
{
    QTest::addColumn<QList<Employment>>("employments");
    QTest::addColumn<QDate>("report");
    QTest::addColumn<QDate>("until");
    const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
    // Hired after 31.12.2018: ten years counted from 31 December of the year the employment ended.
    QTest::newRow("2019 hire, ended 15.05.2020")
        << QList<Employment>{{d(2019, 1, 1), d(2020, 5, 15)}} << QDate() << d(2030, 12, 31);
    QTest::newRow("2019 hire, ended on 31.12.2019")
        << QList<Employment>{{d(2019, 3, 1), d(2019, 12, 31)}} << QDate() << d(2029, 12, 31);
    QTest::newRow("2019 hire, a report changes nothing")
        << QList<Employment>{{d(2020, 2, 1), d(2021, 1, 10)}} << d(2021, 3, 1) << d(2031, 12, 31);
    // Hired 1999–2018: 50 years from the day the work ended, unless the ZUS report was filed.
    QTest::newRow("hired 31.12.2018, no report")
        << QList<Employment>{{d(2018, 12, 31), d(2020, 2, 10)}} << QDate() << d(2070, 2, 10);
    QTest::newRow("hired 1.01.1999, no report")
        << QList<Employment>{{d(1999, 1, 1), d(2004, 9, 30)}} << QDate() << d(2054, 9, 30);
    QTest::newRow("hired 2005, report 20.04.2021 after the end")
        << QList<Employment>{{d(2005, 6, 1), d(2010, 3, 31)}} << d(2021, 4, 20) << d(2031, 12, 31);
    // The report filed before the end: counted from the end of the later year (the reading chosen).
    QTest::newRow("hired 2005, report before the end")
        << QList<Employment>{{d(2005, 6, 1), d(2022, 8, 31)}} << d(2021, 4, 20) << d(2032, 12, 31);
    // Hired before 1.01.1999: 50 years from the end, whatever was reported.
    QTest::newRow("hired 31.12.1998") << QList<Employment>{{d(1998, 12, 31), d(2003, 6, 30)}} << QDate()
                                      << d(2053, 6, 30);
    QTest::newRow("hired 1998, a report changes nothing")
        << QList<Employment>{{d(1998, 5, 4), d(2003, 6, 30)}} << d(2020, 1, 15) << d(2053, 6, 30);
    QTest::newRow("ended on 29 February")
        << QList<Employment>{{d(1990, 1, 1), d(2012, 2, 29)}} << QDate() << d(2062, 2, 28);
    // Still employed: kept throughout, no date yet.
    QTest::newRow("still employed") << QList<Employment>{{d(2019, 1, 1), QDate()}} << QDate() << QDate();
    QTest::newRow("ended before hired") << QList<Employment>{{d(2020, 5, 1), d(2020, 4, 30)}} << QDate() << QDate();
    // A re-hire continues the same file: as long as its longest-kept employment requires.
    QTest::newRow("re-hire, first before 1999")
        << QList<Employment>{{d(1997, 1, 1), d(1998, 12, 31)}, {d(2020, 1, 1), d(2024, 6, 30)}} << QDate()
        << d(2048, 12, 31);
    QTest::newRow("re-hire, both after 2018")
        << QList<Employment>{{d(2019, 2, 1), d(2019, 10, 31)}, {d(2021, 1, 1), d(2023, 3, 31)}} << QDate()
        << d(2033, 12, 31);
    QTest::newRow("re-hire, the second lasting")
        << QList<Employment>{{d(2010, 1, 1), d(2012, 1, 31)}, {d(2024, 1, 1), QDate()}} << QDate() << QDate();
}

void TestRetention::keptUntil()
{
    QFETCH(QList<Employment>, employments);
    QFETCH(QDate, report);
    QFETCH(QDate, until);
    QCOMPARE(Retention::keptUntil(Retention::File{employments, report}), until);
}

void TestRetention::partE_data()
{
    QTest::addColumn<QDate>("taken");
    QTest::addColumn<QDate>("until");
    QTest::newRow("15.03.2024") << QDate(2024, 3, 15) << QDate(2025, 3, 15);
    QTest::newRow("29.02.2024") << QDate(2024, 2, 29) << QDate(2025, 2, 28);
    QTest::newRow("31.12.2023") << QDate(2023, 12, 31) << QDate(2024, 12, 31);
    QTest::newRow("no date") << QDate() << QDate();
}

// A sobriety check's record at most a year from the day it was taken.
void TestRetention::partE()
{
    QFETCH(QDate, taken);
    QFETCH(QDate, until);
    QCOMPARE(Retention::partEUntil(taken), until);
}

void TestRetention::pickUp_data()
{
    QTest::addColumn<QDate>("kept");
    QTest::addColumn<QDate>("pickUp");
    QTest::newRow("kept to 31.12.2034") << QDate(2034, 12, 31) << QDate(2035, 1, 31);
    QTest::newRow("kept to 10.02.2070") << QDate(2070, 2, 10) << QDate(2070, 3, 31);
    QTest::newRow("kept to 31.01.2032, February of a leap year") << QDate(2032, 1, 31) << QDate(2032, 2, 29);
    QTest::newRow("kept to 30.11.2040") << QDate(2040, 11, 30) << QDate(2040, 12, 31);
}

// The person may take the documentation back to the end of the month after the keeping ended (art. 94⁶ pkt 2 k.p.).
void TestRetention::pickUp()
{
    QFETCH(QDate, kept);
    QFETCH(QDate, pickUp);
    QCOMPARE(Retention::pickUpUntil(kept), pickUp);
}

QTEST_APPLESS_MAIN(TestRetention)

#include "tst_retention.moc"
