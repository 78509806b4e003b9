#include "downloaddialog.h"
#include "instanceguard.h"

#include <QTemporaryDir>
#include <QTest>

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void oneCopyPerFolder();
    void sizesAndTimes_data();
    void sizesAndTimes();
};

void TestPlatform::oneCopyPerFolder()
{
    QTemporaryDir a, b;
    InstanceGuard first(a.path());
    QVERIFY(first.acquire());
    InstanceGuard second(a.path());
    QVERIFY(!second.acquire()); // the same folder is taken
    InstanceGuard other(b.path());
    QVERIFY(other.acquire()); // another installation runs beside it
}

void TestPlatform::sizesAndTimes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("size");
    QTest::newRow("bytes") << qint64(512) << "512 B";
    QTest::newRow("kilobytes") << qint64(1536) << "1,5 KB";
    QTest::newRow("megabytes") << qint64(5 * 1048576 + 524288) << "5,5 MB";
}

void TestPlatform::sizesAndTimes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    QCOMPARE(DownloadDialog::sizeText(bytes), size);
    QCOMPARE(DownloadDialog::timeText(42), QStringLiteral("42 sek"));
    QCOMPARE(DownloadDialog::timeText(125), QStringLiteral("2 min 5 sek"));
}

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
