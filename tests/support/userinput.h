#pragma once

#include "dateinput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// What a user does with the keyboard and the mouse, for tests that drive real widgets.

// Clicks a row of a grid, as a user selects it.
inline void clickRow(QAbstractItemView* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Rows as a grid shows them, read through its model, "a|b" per row.
inline QStringList gridRows(const QAbstractItemView* grid)
{
    QStringList rows;
    const QAbstractItemModel* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The first row whose first column shows the text; -1 when none does.
inline int rowOf(const QAbstractItemView* grid, const QString& text)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 0).data().toString() == text)
            return r;
    return -1;
}

// Types text key by key; letters beyond ASCII ("ą", "Ń") arrive as a Polish keyboard sends them, as text.
inline void typeText(QWidget* input, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(input, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces what an input holds: focus it, select all, type.
inline void retype(QWidget* input, const QString& text)
{
    input->setFocus(Qt::TabFocusReason);
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    typeText(input, text);
}

// Chooses an item of a closed combo box with the keyboard: the first with Home, then down to the item.
inline void chooseByKeys(QComboBox* box, int index)
{
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// Opens a date input's calendar with a click on its button, moves the selection by whole days with the arrow keys
// and takes it with Enter, as a user picks a date.
inline void pickDate(DateInput* picker, int days)
{
    auto* button = picker->findChild<QToolButton*>("calendarButton");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCalendarWidget* calendar = picker->calendarWidget();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    auto* view = calendar->findChild<QTableView*>();
    QVERIFY(view);
    for (int i = 0; i < qAbs(days); ++i)
        QTest::keyClick(view, days > 0 ? Qt::Key_Right : Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!calendar->isVisible());
}

// Where a click on the left or the right half of the Nth character of a line edit lands: a point of that half.
inline QPoint characterHalf(QLineEdit* input, int n, bool right)
{
    const int y = input->height() / 2;
    int middle = 0; // the first point that is nearer the character's end than its start
    while (middle < input->width() && input->cursorPositionAt(QPoint(middle, y)) < n + 1)
        ++middle;
    return {right ? middle + 1 : middle - 2, y};
}

// Keys a user gives a date input, step by step: "tab" (reached with Tab), "ctrl+a", "home", "end", "click:N" (a click
// on the Nth character), "char:N:left" and "char:N:right" (a click on that half of the Nth character, which also
// gives an input without the focus its focus, as the mouse does), "bs", "del", "paste:TEXT", "out" (Tab to the next
// input); anything else is typed key by key.
inline void dateSteps(DateInput* input, const QStringList& steps)
{
    for (const QString& step : steps) {
        if (step == QLatin1String("tab")) {
            input->clearFocus();
            input->setFocus(Qt::TabFocusReason);
        } else if (step == QLatin1String("ctrl+a")) {
            input->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        } else if (step == QLatin1String("home")) {
            QTest::keyClick(input, Qt::Key_Home);
        } else if (step == QLatin1String("end")) {
            QTest::keyClick(input, Qt::Key_End);
        } else if (step.startsWith(QLatin1String("click:"))) {
            // Where a mouse pointing at that character puts the cursor.
            const int at = step.mid(6).toInt();
            const int y = input->height() / 2;
            int x = 0;
            while (x < input->width() && input->cursorPositionAt(QPoint(x, y)) < at)
                ++x;
            input->setFocus(Qt::MouseFocusReason);
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(x + 1, y));
        } else if (step.startsWith(QLatin1String("char:"))) {
            const QStringList parts = step.split(QLatin1Char(':'));
            const int n = parts.value(1).toInt();
            const bool right = parts.value(2) == QLatin1String("right");
            const QPoint at = characterHalf(input, n, right);
            QCOMPARE(input->cursorPositionAt(at), right ? n + 1 : n); // the half it means
            QTest::mouseClick(input, Qt::LeftButton, {}, at);
        } else if (step == QLatin1String("bs")) {
            QTest::keyClick(input, Qt::Key_Backspace);
        } else if (step == QLatin1String("del")) {
            QTest::keyClick(input, Qt::Key_Delete);
        } else if (step.startsWith(QLatin1String("paste:"))) {
            QApplication::clipboard()->setText(step.mid(6));
            QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        } else if (step == QLatin1String("out")) {
            QTest::keyClick(input, Qt::Key_Tab);
        } else {
            QTest::keyClicks(input, step);
        }
    }
}

// The rows in order, for comparing what a grid shows with what a file holds in another order.
inline QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

// True when no value of the list repeats.
inline bool unique(const QStringList& values)
{
    return QSet<QString>(values.begin(), values.end()).size() == values.size();
}
