/*
 * Drives a help window with three pages, each chosen by its own button, and checks the page and
 * button state after clicks, the way back to the first page and which link targets get opened. The
 * window tests queue their clicks and checks with a zero timer and then call showHelp, since that
 * call keeps control until the window is closed. The queued lambda ends with a click on
 * AdvGlowButton2, which lets showHelp return. Links are judged by what the recording shell has in
 * its calls list.
 */
#include "finstr.h"
#include "recordingshell.h"

#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

class TestInstructions : public QObject
{
    Q_OBJECT
private slots:
    void pages_data();
    void pages();
    void escapeReturnsToTheApplicationPage();
    void links_data();
    void links();
};

void TestInstructions::pages_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pressed");
    QTest::newRow("start") << QStringList{} << "HTMLaplik"
                           << "AdvGlowButton3";
    QTest::newRow("forms") << QStringList{"AdvGlowButton1"} << "HTMlform"
                           << "AdvGlowButton1";
    QTest::newRow("plug-in") << QStringList{"AdvGlowButton1", "AdvGlowButton4"} << "HTMLwtyczka"
                             << "AdvGlowButton4";
    // The second click on AdvGlowButton4 unchecks it but leaves its page up. The empty name equals
    // no button's object name, so all three buttons are expected unchecked.
    QTest::newRow("the same button again keeps the page")
        << QStringList{"AdvGlowButton4", "AdvGlowButton4"} << "HTMLwtyczka"
        << "";
}

void TestInstructions::pages()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, page);
    QFETCH(QString, pressed);
    RecordingShell shell;
    Tinstr instr(shell);
    QCOMPARE(instr.AdvGlowButton3->text(),
             QStringLiteral("Aplikacja e-Deklaracje Desktop umożliwiająca złożenie formularzy elektronicznych bez "
                            "podpisu kwalifikowanego "));
    // Shown through "Pomoc", after which a second "Pomoc" starts again on the application page.
    for (int round = 0; round < 2; ++round) {
        // Has to be queued before showHelp, whose event loop then runs it. The captures by
        // reference hold because showHelp returns within the same round.
        QTimer::singleShot(0, &instr, [&] {
            QTRY_VERIFY(instr.isVisible());
            QVERIFY(instr.isMaximized() || instr.windowState() & Qt::WindowMaximized);
            if (round == 0) {
                for (const QString& name : clicks)
                    instr.findChild<QPushButton*>(name)->click();
                QVERIFY(instr.findChild<QTextBrowser*>(page)->isVisibleTo(&instr));
                // One comparison covers both states: for "AdvGlowButton4" it wants that button
                // checked and the other two unchecked.
                for (auto* b : {instr.AdvGlowButton3, instr.AdvGlowButton1, instr.AdvGlowButton4})
                    QCOMPARE(b->isChecked(), b->objectName() == pressed);
                for (auto* p : {instr.HTMLaplik, instr.HTMlform, instr.HTMLwtyczka})
                    QCOMPARE(p->isVisibleTo(&instr), p->objectName() == page);
            } else {
                QVERIFY(instr.HTMLaplik->isVisibleTo(&instr));
                QVERIFY(instr.AdvGlowButton3->isChecked());
                QVERIFY(!instr.AdvGlowButton1->isChecked() && !instr.AdvGlowButton4->isChecked());
            }
            instr.AdvGlowButton2->click();
        });
        instr.showHelp();
        QVERIFY(!instr.isVisible());
    }
}

void TestInstructions::escapeReturnsToTheApplicationPage()
{
    RecordingShell shell;
    Tinstr instr(shell);
    QTimer::singleShot(0, &instr, [&] {
        QTRY_VERIFY(instr.isVisible());
        instr.AdvGlowButton4->click();
        // Escape must not close the window here: it stays visible and goes back from HTMLwtyczka
        // to the application page, so a separate click is still needed to end showHelp.
        QTest::keyClick(&instr, Qt::Key_Escape);
        QVERIFY(instr.isVisible());
        QVERIFY(instr.HTMLaplik->isVisibleTo(&instr));
        instr.AdvGlowButton2->click();
    });
    instr.showHelp();
}

void TestInstructions::links_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://www.podatki.gov.pl/e-deklaracje/" << true;
    QTest::newRow("http") << "http://get.adobe.com/reader/" << true;
    QTest::newRow("mail") << "mailto:info@example.com" << true;
    // Parsed as a relative URL, this target has an empty scheme, so it is refused along with the
    // file and javascript schemes.
    QTest::newRow("no scheme") << "strona.html" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript://alert(1)" << false;
}

void TestInstructions::links()
{
    QFETCH(QString, target);
    QFETCH(bool, opened);
    RecordingShell shell;
    Tinstr instr(shell);
    // Emitting the signal directly reaches the link handler without having to find and click a
    // link in the page.
    emit instr.HTMLaplik->anchorClicked(QUrl(target));
    // A failed size check leaves the test at once, so calls[0] below is read only when the entry
    // exists.
    QCOMPARE(shell.calls.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(shell.calls[0].target, target);
    // Every page's links lead to web addresses.
    for (auto* page : {instr.HTMLaplik, instr.HTMlform, instr.HTMLwtyczka})
        QVERIFY(page->toHtml().contains(QStringLiteral("href=\"https://")));
}

QTEST_MAIN(TestInstructions)
#include "tst_instructions.moc"
