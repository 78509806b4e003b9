/*
 * Checks which of three Polish noun forms polishCount() sets after a number. The first is for
 * exactly 1, the second for numbers ending in 2, 3 or 4 except those ending in 12 to 14, and the
 * third for the rest, 0 included. Each row of the table runs the rule on two nouns.
 */
#include "polishwords.h"

#include <QTest>

class TestPolishWords : public QObject
{
    Q_OBJECT
private slots:
    void countWords_data();
    void countWords();
};

void TestPolishWords::countWords_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("digits");
    QTest::newRow("0") << qint64(0) << "0 wierszy"
                       << "0 cyfr";
    QTest::newRow("1") << qint64(1) << "1 wiersz"
                       << "1 cyfrę";
    QTest::newRow("2") << qint64(2) << "2 wiersze"
                       << "2 cyfry";
    QTest::newRow("4") << qint64(4) << "4 wiersze"
                       << "4 cyfry";
    QTest::newRow("5") << qint64(5) << "5 wierszy"
                       << "5 cyfr";
    QTest::newRow("11") << qint64(11) << "11 wierszy"
                        << "11 cyfr";
    QTest::newRow("12") << qint64(12) << "12 wierszy"
                        << "12 cyfr";
    QTest::newRow("14") << qint64(14) << "14 wierszy"
                        << "14 cyfr";
    // The last digit alone does not decide: 21 ends in 1 but takes the third form, unlike 22
    // below.
    QTest::newRow("21: not one") << qint64(21) << "21 wierszy"
                                 << "21 cyfr";
    QTest::newRow("22") << qint64(22) << "22 wiersze"
                        << "22 cyfry";
    QTest::newRow("25") << qint64(25) << "25 wierszy"
                        << "25 cyfr";
    QTest::newRow("101: not one") << qint64(101) << "101 wierszy"
                                  << "101 cyfr";
    // The last two digits are 12, so the third form is due; 122 ends in 22 and takes the second.
    QTest::newRow("112: the teens by hundreds") << qint64(112) << "112 wierszy"
                                                << "112 cyfr";
    QTest::newRow("122") << qint64(122) << "122 wiersze"
                         << "122 cyfry";
    QTest::newRow("1000") << qint64(1000) << "1000 wierszy"
                          << "1000 cyfr";
}

// The same rule for the nouns of the import report and of the identifiers' reasons.
void TestPolishWords::countWords()
{
    QFETCH(qint64, n);
    QFETCH(QString, rows);
    QFETCH(QString, digits);
    // The forms are passed in the order for 1, 2 and 5.
    QCOMPARE(polishCount(n, u"wiersz", u"wiersze", u"wierszy"), rows);
    QCOMPARE(polishCount(n, u"cyfrę", u"cyfry", u"cyfr"), digits);
}

QTEST_APPLESS_MAIN(TestPolishWords)
#include "tst_polishwords.moc"
