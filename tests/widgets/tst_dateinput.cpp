// The date input: what it shows is the date it gives, whatever keys reach it.
#include "clock.h"
#include "dateinput.h"
#include "userinput.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// A window with the input and a second input to take the focus away, as in a dialog.
struct Window {
    // The layout is given the window as its parent, so it becomes the window's layout, and both
    // inputs belong to the window too.
    Window()
    {
        auto* column = new QVBoxLayout(&window);
        input = new DateInput(&window);
        input->setAccessibleName(QStringLiteral("Data"));
        other = new QLineEdit(&window);
        column->addWidget(input);
        column->addWidget(other);
        window.show();
        window.activateWindow();
        // Keys and focus need an active window. A failure here only warns and lets the test go on,
        // so that a later check such as hasFocus() is where it would show.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
    }
    // Held by value: its destruction at the end of a test deletes both inputs, so the two pointers
    // below must not be used after the Window is gone.
    QWidget window;
    DateInput* input;
    QLineEdit* other;
};

// Runs the steps in list order on the date input. A test may call it several times on one window
// to check the state between steps, as clickInASection() does after its click.
void play(Window& w, const QStringList& steps)
{
    dateSteps(w.input, steps);
}

} // namespace

// A slot whose name has a twin ending in _data runs once for each row of that twin, with a new
// Window each time, so no row depends on the one before it.
class TestDateInput : public QObject
{
    Q_OBJECT
private slots:
    // Today is fixed so that the calendar opened on an empty input has a known day to select;
    // pickedInTheCalendar() expects this very date.
    void initTestCase() { Clock::setToday(QDate(2026, 12, 16)); }
    void cleanupTestCase() { Clock::setToday({}); }
    void typed_data();
    void typed();
    void clickInASection_data();
    void clickInASection();
    void focusLeavingAnEmptyInput();
    void setDateIsNotTheUsersEdit();
    void pickedInTheCalendar();
    void parsesWhatPeopleType_data();
    void parsesWhatPeopleType();
};

// Each row gives a start, the steps to play and the state expected after them. A row with no date
// and an empty problem is an emptied input, which is acceptable; no date with a problem is an
// unfinished or impossible one.
void TestDateInput::typed_data()
{
    QTest::addColumn<QString>("start"); // what the input shows before
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("date");      // invalid: none
    QTest::addColumn<QString>("problem"); // the start of the reason shown; empty: none

    const QString filled = QStringLiteral("16.12.2026");
    const QDate none;
    QTest::newRow("whole date into an empty input")
        << "" << QStringList{"tab", "21.12.2026"} << "21.12.2026" << QDate(2026, 12, 21) << "";
    QTest::newRow("without dots") << "" << QStringList{"tab", "21122026"} << "21.12.2026" << QDate(2026, 12, 21) << "";
    QTest::newRow("one-digit day and month")
        << "" << QStringList{"tab", "1.2.2026"} << "01.02.2026" << QDate(2026, 2, 1) << "";
    QTest::newRow("one-digit day and month over a date")
        << filled << QStringList{"ctrl+a", "1.2.2027"} << "01.02.2027" << QDate(2027, 2, 1) << "";
    // Two digits replace the day alone: 16.12.2026 keeps its month and year and becomes
    // 21.12.2026.
    QTest::newRow("the day over a date") << filled << QStringList{"tab", "21"} << "21.12.2026" << QDate(2026, 12, 21)
                                         << "";
    QTest::newRow("a date over a date") << filled << QStringList{"tab", "26.12.2026"} << "26.12.2026"
                                        << QDate(2026, 12, 26) << "";
    QTest::newRow("another month and year over a date")
        << filled << QStringList{"tab", "16.03.2027"} << "16.03.2027" << QDate(2027, 3, 16) << "";
    QTest::newRow("Ctrl+A, a date with dots")
        << filled << QStringList{"ctrl+a", "21.12.2026"} << "21.12.2026" << QDate(2026, 12, 21) << "";
    QTest::newRow("Ctrl+A, a date without dots")
        << filled << QStringList{"ctrl+a", "08012027"} << "08.01.2027" << QDate(2027, 1, 8) << "";
    QTest::newRow("click in the day, type it")
        << filled << QStringList{"click:1", "21"} << "21.12.2026" << QDate(2026, 12, 21) << "";
    QTest::newRow("click in the month, type it")
        << filled << QStringList{"click:4", "03"} << "16.03.2026" << QDate(2026, 3, 16) << "";
    QTest::newRow("click in the year, type it")
        << filled << QStringList{"click:8", "2027"} << "16.12.2027" << QDate(2027, 12, 16) << "";
    // The eight places are full after 21.12.2026, so the ninth digit, 5, is dropped and does not
    // shift or replace the others.
    QTest::newRow("typed past the end") << filled << QStringList{"tab", "21.12.20265"} << "21.12.2026"
                                        << QDate(2026, 12, 21) << "";
    QTest::newRow("Ctrl+A, Delete empties") << filled << QStringList{"ctrl+a", "del"} << "" << none << "";
    QTest::newRow("Ctrl+A, Backspace empties") << filled << QStringList{"ctrl+a", "bs"} << "" << none << "";
    // Seven digits are left and the place of the eighth shows an underscore. The input then gives
    // no date at all, not the one it held before.
    QTest::newRow("Backspace at the end leaves a year short")
        << filled << QStringList{"end", "bs"} << "16.12.202_" << none << "Data niepełna";
    QTest::newRow("half a date") << "" << QStringList{"tab", "5"} << "5_.__.____" << none << "Data niepełna";
    QTest::newRow("31 February") << "" << QStringList{"tab", "31.02.2026"} << "31.02.2026" << none
                                 << "Nie ma dnia 31.02.2026: luty 2026 ma 28 dni.";
    // The digits run on from the day into the month without a dot: 31 and 02 replace 16 and 12,
    // and the old year 2026 stays. The result is complete, yet no such day exists.
    QTest::newRow("31 February over a date")
        << filled << QStringList{"tab", "3102"} << "31.02.2026" << none << "Nie ma dnia 31.02.2026";
    QTest::newRow("29 February of a leap year")
        << "" << QStringList{"tab", "29.02.2028"} << "29.02.2028" << QDate(2028, 2, 29) << "";
    QTest::newRow("month 13") << "" << QStringList{"tab", "15.13.2026"} << "15.13.2026" << none << "Nie ma miesiąca 13";
    // A short year is not completed to 2026: its digits take the first two of the four places, and
    // the other two stay open.
    QTest::newRow("a two-digit year") << "" << QStringList{"tab", "15.01.26"} << "15.01.26__" << none
                                      << "Data niepełna";
    // All eight places are filled here, so the reason is the range of the year, not a missing
    // digit.
    QTest::newRow("year 0026") << "" << QStringList{"tab", "15.01.0026"} << "15.01.0026" << none
                               << "Rok 0026 jest poza zakresem";
    // The ISO order is turned round on pasting, and the whole date is replaced: the year 2027
    // comes first in the text but lands in the last section.
    QTest::newRow("an ISO date pasted") << filled << QStringList{"tab", "paste:2027-01-08"} << "08.01.2027"
                                        << QDate(2027, 1, 8) << "";
    QTest::newRow("a date pasted with its dots")
        << "" << QStringList{"tab", "paste: 8.1.2027 "} << "08.01.2027" << QDate(2027, 1, 8) << "";
    QTest::newRow("letters are not taken")
        << filled << QStringList{"tab", "ab"} << "16.12.2026" << QDate(2026, 12, 16) << "";
    QTest::newRow("typed into an empty input that has no focus")
        << "" << QStringList{"out", "21122026"} << "21.12.2026" << QDate(2026, 12, 21) << "";
    QTest::newRow("the focus leaves a typed date")
        << "" << QStringList{"tab", "21122026", "out"} << "21.12.2026" << QDate(2026, 12, 21) << "";
}

// Checks one row of typed_data() from every side the input offers: text, date, acceptability,
// reason, accessible description, style sheet and signals. They must agree with one another,
// whatever the steps were.
void TestDateInput::typed()
{
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QDate, date);
    QFETCH(QString, problem);
    Window w;
    // An empty start parses to a null date, which leaves the input empty. The spies are made after
    // this call, so the signal it gives is not counted as a result of the steps.
    w.input->setDate(DateInput::parse(start));
    QSignalSpy changed(w.input, &DateInput::dateChanged);
    QSignalSpy edited(w.input, &DateInput::userEdited);
    play(w, steps);

    const QString text = w.input->displayText();
    // An empty input that has the focus shows "__.__.____", so its text cannot be compared with an
    // empty string; isEmpty() answers with or without the focus.
    if (shown.isEmpty())
        QVERIFY2(w.input->isEmpty(), qPrintable(text));
    else
        QCOMPARE(text, shown);
    QCOMPARE(w.input->date(), date);
    // What is shown is what is given: a date is shown as itself, and nothing else gives one.
    if (date.isValid())
        QCOMPARE(text, DateInput::format(date));
    QCOMPARE(w.input->isAcceptable(), problem.isEmpty());
    // Only the beginning is compared, so a row may give part of the reason: "Nie ma dnia
    // 31.02.2026" also matches the longer text that goes on about the length of February. An empty
    // problem needs its own test, as every text starts with an empty string.
    QVERIFY2(problem.isEmpty() ? w.input->problem().isEmpty() : w.input->problem().startsWith(problem),
             qPrintable(w.input->problem()));
    QCOMPARE(w.input->accessibleDescription(), w.input->problem());
    QCOMPARE(w.input->styleSheet().isEmpty(), problem.isEmpty()); // the red frame
    // The last date announced is the one shown; every change came from the user.
    if (date != DateInput::parse(start)) {
        // Typing may announce dates on the way, so the last signal is compared and the number of
        // them is left open. Rows that end on the date they began with skip this check.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toDate(), date);
    }
    if (text != start)
        QVERIFY(!edited.isEmpty());
}

// Builds the rows by crossing eight digit positions with two halves of a digit and three starting
// states: 8 × 2 × 3 = 48, plus one written out at the end.
void TestDateInput::clickInASection_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("focused"); // the input had the focus before the click
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // "first" is the index of the section's first digit in dd.mm.rrrr, where the dots stand at 2
    // and 5. The last two fields are the text expected when the typing falls on 16.12.2026 and on
    // an empty input.
    const struct {
        const char* name;
        int first;
        const char* typed;
        const char* overDate;
        const char* overEmpty;
    } sections[] = {
        {"day", 0, "21", "21.12.2026", "21.__.____"},
        {"month", 3, "03", "16.03.2026", "__.03.____"},
        {"year", 6, "2027", "16.12.2027", "__.__.2027"},
    };
    for (const auto& section : sections) {
        // The year, which starts at 6, has four digits and the other sections two, so n takes 0–1,
        // 3–4 and 6–9 and passes over the dots.
        const int digits = section.first == 6 ? 4 : 2;
        for (int n = section.first; n < section.first + digits; ++n) {
            for (const char* half : {"left", "right"}) {
                // For example "char:4:right" is the right half of the month's second digit, where
                // a caret placed by the mouse alone would stand after the month.
                const QString click = QStringLiteral("char:%1:%2").arg(n).arg(half);
                QTest::addRow("%s, digit %d, %s half, into a date from another input", section.name,
                              n - section.first + 1, half)
                    << "16.12.2026" << false << click << section.typed << section.overDate;
                QTest::addRow("%s, digit %d, %s half, into a date with the focus", section.name, n - section.first + 1,
                              half)
                    << "16.12.2026" << true << click << section.typed << section.overDate;
                QTest::addRow("%s, digit %d, %s half, into an empty input with the focus", section.name,
                              n - section.first + 1, half)
                    << "" << true << click << section.typed << section.overEmpty;
            }
        }
    }
    // As it was found: typing went on into the month and the year.
    QTest::newRow("3102 after a click on the right half of the day's second digit")
        << "01.06.2024" << false << "char:1:right"
        << "3102"
        << "31.02.2024";
}

// A click anywhere in the day, the month or the year starts typing at that section's first digit.
void TestDateInput::clickInASection()
{
    QFETCH(QString, start);
    QFETCH(bool, focused);
    QFETCH(QString, click);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Window w;
    w.input->setDate(DateInput::parse(start));
    // The focus is put in a known place first, since a click that brings the focus and a click
    // into an input that already has it are separate cases.
    if (focused)
        play(w, {"tab"});
    else
        w.other->setFocus(Qt::TabFocusReason);
    play(w, {click});
    QVERIFY(w.input->hasFocus());
    play(w, {typed});
    QCOMPARE(w.input->displayText(), shown);
    // The expected date is derived from the expected text, so 31.02.2024 asks for a null date and
    // 21.12.2026 for that day.
    const QDate date = DateInput::parse(shown);
    QCOMPARE(w.input->date(), date);
}

void TestDateInput::focusLeavingAnEmptyInput()
{
    Window w;
    play(w, {"tab"});
    QCOMPARE(w.input->displayText(), QStringLiteral("__.__.____")); // the places of the digits while typing
    play(w, {"out"});
    QCOMPARE(w.input->displayText(), QString()); // and the placeholder once it is left
    QCOMPARE(w.input->placeholderText(), QStringLiteral("dd.mm.rrrr"));
    QVERIFY(w.input->isEmpty() && w.input->isAcceptable());
}

// dateChanged tells of a change by code as well as by the user; userEdited tells of the user's
// alone. Both setDate() calls below count for the first and neither for the second.
void TestDateInput::setDateIsNotTheUsersEdit()
{
    Window w;
    QSignalSpy changed(w.input, &DateInput::dateChanged);
    QSignalSpy edited(w.input, &DateInput::userEdited);
    w.input->setDate(QDate(2026, 1, 5));
    QCOMPARE(w.input->displayText(), QStringLiteral("05.01.2026"));
    w.input->setDate({});
    QVERIFY(w.input->isEmpty());
    QCOMPARE(changed.size(), 2);
    QCOMPARE(edited.size(), 0);
    // Text put in by an assistive technology counts as typed, into an input that has the focus or not.
    w.other->setFocus();
    w.input->setText(QStringLiteral("7.3.2026"));
    QCOMPARE(w.input->displayText(), QStringLiteral("07.03.2026"));
    QCOMPARE(w.input->date(), QDate(2026, 3, 7));
    // One setText() call counts as one edit, however many digits it brings; the second call, made
    // with the focus, raises the count to two.
    QCOMPARE(edited.size(), 1);
    w.input->setFocus();
    w.input->setText(QStringLiteral("21.12.2026"));
    QCOMPARE(w.input->date(), QDate(2026, 12, 21));
    QCOMPARE(edited.size(), 2);
}

void TestDateInput::pickedInTheCalendar()
{
    Window w;
    w.input->setDate(QDate(2026, 12, 16));
    QSignalSpy edited(w.input, &DateInput::userEdited);
    auto* button = w.input->findChild<QToolButton*>(QStringLiteral("calendarButton"));
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), QStringLiteral("Kalendarz"));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The popup may appear only after some events have run, so this is tried again until it holds.
    // The pointer is tested first because it may still be null.
    QTRY_VERIFY(w.input->calendarWidget() && w.input->calendarWidget()->isVisible());
    QCOMPARE(w.input->calendarWidget()->selectedDate(), QDate(2026, 12, 16)); // opens on the date shown
    // The keys go to the view inside the calendar, the widget that handles moving between days.
    auto* view = w.input->calendarWidget()->findChild<QAbstractItemView*>();
    QVERIFY(view);
    // Five steps to the right from the 16th reach the 21st, and Return picks it.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!w.input->calendarPopup()->isVisible());
    QCOMPARE(w.input->displayText(), QStringLiteral("21.12.2026"));
    QCOMPARE(w.input->date(), QDate(2026, 12, 21));
    // Moving through the days is not an edit: the whole visit to the calendar gives one signal.
    QCOMPARE(edited.size(), 1);

    // F4 opens it from the keyboard, on today when the input is empty; Escape leaves the input as it was.
    w.input->setDate({});
    w.input->setFocus();
    QTest::keyClick(w.input, Qt::Key_F4);
    QTRY_VERIFY(w.input->calendarPopup()->isVisible());
    // The last day picked was the 21st and the input has been emptied since, so the 16th here can
    // come only from the fixed today.
    QCOMPARE(w.input->calendarWidget()->selectedDate(), QDate(2026, 12, 16));
    QTest::keyClick(w.input->calendarWidget()->findChild<QAbstractItemView*>(), Qt::Key_Escape);
    QTRY_VERIFY(!w.input->calendarPopup()->isVisible());
    QVERIFY(w.input->isEmpty());
}

// DateInput::parse() is tried without a widget. A row with QDate() expects refusal, so 21.12.26 is
// not given a century and 31.02.2026 is not moved into March.
void TestDateInput::parsesWhatPeopleType_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("dd.mm.rrrr") << "21.12.2026" << QDate(2026, 12, 21);
    QTest::newRow("d.m.rrrr") << "1.2.2026" << QDate(2026, 2, 1);
    QTest::newRow("dashes") << "21-12-2026" << QDate(2026, 12, 21);
    QTest::newRow("slashes") << "21/12/2026" << QDate(2026, 12, 21);
    QTest::newRow("eight digits") << "21122026" << QDate(2026, 12, 21);
    QTest::newRow("ISO") << "2026-12-21" << QDate(2026, 12, 21);
    QTest::newRow("spaces around") << "  21.12.2026 " << QDate(2026, 12, 21);
    QTest::newRow("31 February") << "31.02.2026" << QDate();
    QTest::newRow("two-digit year") << "21.12.26" << QDate();
    QTest::newRow("letters") << "21 grudnia 2026" << QDate();
    QTest::newRow("too many parts") << "1.2.3.2026" << QDate();
    // Unicode counts these as decimal digits, and QChar::isDigit() accepts them, so a parser has
    // to ask for 0–9 expressly to refuse them.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("٢١.١٢.٢٠٢٦") << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestDateInput::parsesWhatPeopleType()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(DateInput::parse(text), date);
}

// Makes the application object and runs the slots. The moc output is included below because the
// class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestDateInput)
#include "tst_dateinput.moc"
