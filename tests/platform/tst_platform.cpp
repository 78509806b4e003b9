#include "appearance.h"
#include "downloaddialog.h"
#include "instanceguard.h"
#include "shell.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include <QTemporaryDir>
#include <QTest>

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void oneCopyPerFolder();
    void sizesAndTimes_data();
    void sizesAndTimes();
    void openingNeverRuns_data();
    void openingNeverRuns();
    void polishInterface();
};

void TestPlatform::oneCopyPerFolder()
{
    QTemporaryDir a, b;
    InstanceGuard first(a.path());
    QCOMPARE(first.acquire(), InstanceGuard::Result::Acquired);
    InstanceGuard second(a.path());
    QCOMPARE(second.acquire(), InstanceGuard::Result::Running); // the same folder is taken
    QCOMPARE(second.refusal(InstanceGuard::Result::Running), QStringLiteral("Program jest już uruchomiony."));
    InstanceGuard other(b.path());
    QCOMPARE(other.acquire(), InstanceGuard::Result::Acquired); // another installation runs beside it

    // A lock folder that cannot hold the lock is not "already running".
    QFile file(b.filePath("plik"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    InstanceGuard blocked(a.path(), b.filePath("plik/tmp"));
    const InstanceGuard::Result result = blocked.acquire();
    QCOMPARE(result, InstanceGuard::Result::Failed);
    QVERIFY(blocked.refusal(result).contains(QDir::toNativeSeparators(b.filePath("plik/tmp"))));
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

void TestPlatform::openingNeverRuns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable");
    QTest::newRow("document") << "Umowa.doc" << QByteArray("dokument") << false;
    QTest::newRow("document marked executable") << "Umowa.doc" << QByteArray("dokument") << true;
    QTest::newRow("script marked executable") << "Pismo.rtf" << QByteArray("#!/bin/sh\ntouch ran\n") << true;
    QTest::newRow("program") << "vestrio.exe"
                             << QByteArray("\x7f"
                                           "ELF")
                             << true;
}

// Opening a file hands it to the desktop's handler for its type, whatever its mode bits; only run() starts.
void TestPlatform::openingNeverRuns()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));

    QList<QUrl> handed;
    QStringList started;
    DesktopShell shell({[&](const QUrl& url) {
                            handed << url;
                            return true;
                        },
                        [&](const QString& program, const QString&) {
                            started << program;
                            return true;
                        }});
    QVERIFY(shell.open(path));
    QCOMPARE(handed, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(started, QStringList{});
    QVERIFY(shell.open(dir.path())); // a folder goes to the file manager
    QCOMPARE(started, QStringList{});

    QCOMPARE(shell.run(path), executable);
    QCOMPARE(started, executable ? QStringList{path} : QStringList{});
    QVERIFY(!QFile::exists(dir.filePath("ran")));
}

// Qt's own texts and the calendar speak Polish like the rest of the program.
void TestPlatform::polishInterface()
{
    QVERIFY(usePolishInterface(*qApp));
    QCOMPARE(QLocale().standaloneMonthName(12), QStringLiteral("grudzień"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList actions;
    for (QAction* a : menu->actions())
        actions << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(actions.contains(QStringLiteral("Wklej")), qPrintable(actions.join(',')));
    QVERIFY2(actions.contains(QStringLiteral("Zaznacz wszystko")), qPrintable(actions.join(',')));
}

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
