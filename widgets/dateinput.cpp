/*
 * Keeps a line edit's text in the shape of a date by switching an input mask on and off, and
 * reports what the text amounts to. Typing reaches textWasChanged through textChanged, while
 * setDate, whole pasted dates and calendar picks go through replaceText. Both ways end in
 * announce, which refreshes the error display and then emits the signals. m_internal is set while
 * the class rewrites its own text, so that textWasChanged ignores those changes and one
 * replacement is announced once. The mask is on while the input has the focus or holds digits, and
 * comes off an empty input so that the placeholder can show.
 */
#include "dateinput.h"

#include "checkedinput.h"
#include "clock.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Two digits of the day, two of the month, four of the year; "_" marks a place not typed yet.
const QString dateTemplate = QStringLiteral("99.99.9999;_");
// Offsets into the ten characters of the mask, dots included: in 05.11.2024 the dots stand at 2
// and 5, the month starts at 3 and the year at 6.
constexpr int monthStart = 3, yearStart = 6, fullLength = 10;

bool isSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('/') ||
           c == QLatin1Char(' ');
}

// The mask's own dots and blanks are no content: "__.__.____" has no digit and so counts as empty.
bool hasDigit(const QString& text)
{
    for (const QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

// Takes digits only: digitValue gives -1 for anything else and would spoil the sum. There is no
// overflow check, since the callers pass four digits at most.
int number(QStringView digits)
{
    int n = 0;
    for (const QChar c : digits)
        n = n * 10 + c.digitValue();
    return n;
}

// A small calendar page: where the theme has no icon, the button still shows what it does.
QIcon calendarIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("x-office-calendar"));
    if (!themed.isNull())
        return themed;
    QPixmap page(16, 16);
    page.fill(Qt::transparent);
    QPainter g(&page);
    g.setPen(QColor(0x55, 0x55, 0x55));
    g.setBrush(Qt::white);
    g.drawRect(1, 2, 13, 12);
    g.fillRect(2, 3, 12, 3, QColor(0xc0, 0x39, 0x2b));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            g.fillRect(x, y, 2, 1, QColor(0x55, 0x55, 0x55));
    return QIcon(page);
}

} // namespace

DateInput::DateInput(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("dd.mm.rrrr"));
    QAction* pick = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("Kalendarz"));
    pick->setToolTip(QStringLiteral("Wybierz datę z kalendarza (F4)"));
    connect(pick, &QAction::triggered, this, &DateInput::openCalendar);
    // The line edit makes a tool button for the action; it is named here so that a screen reader
    // can say what it opens.
    if (auto* button = findChildren<QToolButton*>().value(0)) {
        button->setObjectName(QStringLiteral("calendarButton"));
        button->setAccessibleName(QStringLiteral("Kalendarz"));
    }
    connect(this, &QLineEdit::textChanged, this, &DateInput::textWasChanged);
}

// An invalid date becomes an empty text, which is how setDate empties the input.
QString DateInput::format(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Cuts the text into groups of digits and tells the order by their lengths: "1.2.2026" gives 1, 2,
// 2026 and "2026-02-01" gives 2026, 02, 01, both the first of February. A year needs four digits,
// so "1.2.26" is refused. The minimum date is not looked at, and a day such as 31.02.2026 comes
// back as an invalid QDate, so callers test isValid.
QDate DateInput::parse(const QString& text)
{
    QList<QStringView> groups;
    const QString t = text.trimmed();
    qsizetype start = -1;
    // Runs one step past the last character, so that a group ending with the text is closed like
    // one ending at a separator.
    for (qsizetype i = 0; i <= t.size(); ++i) {
        const bool end = i == t.size();
        // isDigit also accepts digits of other scripts; those are kept out here and then refused
        // as unknown characters.
        if (!end && t.at(i).isDigit() && t.at(i).unicode() < 128) {
            if (start < 0)
                start = i;
            continue;
        }
        if (!end && !isSeparator(t.at(i)))
            return {};
        // Several separators in a row close only one group, so "1. 2. 2026" still has three.
        if (start >= 0)
            groups << QStringView(t).mid(start, i - start);
        start = -1;
    }
    // Eight digits without separators are read as day, month, year: 01022026 is 01.02.2026.
    if (groups.size() == 1 && groups[0].size() == 8)
        return QDate(number(groups[0].mid(4, 4)), number(groups[0].mid(2, 2)), number(groups[0].mid(0, 2)));
    if (groups.size() != 3)
        return {};
    if (groups[0].size() == 4 && groups[1].size() <= 2 && groups[2].size() <= 2)
        return QDate(number(groups[0]), number(groups[1]), number(groups[2]));
    if (groups[0].size() <= 2 && groups[1].size() <= 2 && groups[2].size() == 4)
        return QDate(number(groups[2]), number(groups[1]), number(groups[0]));
    return {};
}

// Reads displayText and not text, because text leaves out the untyped places and the fixed offsets
// would no longer fit. A date before m_minimum counts as no date.
QDate DateInput::date() const
{
    const QString shown = displayText();
    if (shown.size() != fullLength || shown.at(2) != QLatin1Char('.') || shown.at(5) != QLatin1Char('.'))
        return {};
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!shown.at(i).isDigit())
            return {};
    const QDate d(number(QStringView(shown).mid(yearStart, 4)), number(QStringView(shown).mid(monthStart, 2)),
                  number(QStringView(shown).mid(0, 2)));
    return d.isValid() && d >= m_minimum ? d : QDate();
}

bool DateInput::isEmpty() const
{
    return !hasDigit(displayText());
}

// The checks go from the coarse to the fine, and the first that fails gives the reason. For
// 31.04.2024 the length, year and month pass, and the last message says that April 2024 has 30
// days.
QString DateInput::problem() const
{
    if (isEmpty() || isDate())
        return {};
    const QString shown = displayText();
    if (shown.size() != fullLength || shown.contains(QLatin1Char('_')))
        return QStringLiteral("Data niepełna: wpisz dzień, miesiąc i rok (dd.mm.rrrr).");
    const int month = number(QStringView(shown).mid(monthStart, 2)),
              year = number(QStringView(shown).mid(yearStart, 4));
    if (year < m_minimum.year())
        return QStringLiteral("Rok %1 jest poza zakresem: wpisz rok czterema cyframi, od %2.")
            .arg(shown.mid(yearStart, 4))
            .arg(m_minimum.year());
    if (month < 1 || month > 12)
        return QStringLiteral("Nie ma miesiąca %1: miesiąc to liczba od 01 do 12.").arg(shown.mid(monthStart, 2));
    // The month is known to be 1 to 12 here, which this date needs to be valid and to give the
    // days of the month.
    const QDate first(year, month, 1);
    return QStringLiteral("Nie ma dnia %1: %2 %3 ma %4 dni.")
        .arg(shown, QLocale(QLocale::Polish).standaloneMonthName(month, QLocale::LongFormat))
        .arg(year)
        .arg(first.daysInMonth());
}

// Emits no userEdited, but dateChanged still follows when the date differs from the one last
// announced.
void DateInput::setDate(const QDate& date)
{
    replaceText(format(date), false);
}

// Turns the mask on or off and keeps what was typed. When the mask is already as asked nothing
// happens, so the cursor stays where it is.
void DateInput::applyTemplate(bool on)
{
    if (on == !inputMask().isEmpty())
        return;
    // Saved and put back rather than cleared, because replaceText calls this with the flag already
    // set and changes the text afterwards.
    const bool was = m_internal;
    m_internal = true;
    // Changing the mask rewrites the text, so it is fetched first and set again after. An empty
    // template is kept as an empty string, or its dots would hide the placeholder.
    const QString kept = on ? text() : (isEmpty() ? QString() : displayText());
    setInputMask(on ? dateTemplate : QString());
    setText(kept);
    if (on)
        setCursorPosition(0); // the first digit typed is the day's
    m_internal = was;
}

// Puts in a whole new text, choosing the mask to suit it, and announces the result once after the
// flag is restored.
void DateInput::replaceText(const QString& text, bool byUser)
{
    const bool was = m_internal;
    m_internal = true;
    applyTemplate(hasFocus() || hasDigit(text));
    setText(text);
    // Typing into an input that shows another record's date starts at its day, also when it has the focus.
    setCursorPosition(0);
    m_internal = was;
    announce(byUser);
}

// The error display is brought up to date before the signals, so that a slot finds it matching the
// text.
void DateInput::announce(bool byUser)
{
    showProblem();
    if (byUser)
        emit userEdited();
    // Compares with the date last announced: going from 01.02.2026 to a half-erased text emits one
    // invalid date, and erasing further emits none. m_shown is set before the signal, so a slot
    // that changes the input again is compared with the new date.
    if (const QDate now = date(); now != m_shown) {
        m_shown = now;
        emit dateChanged(now);
    }
}

void DateInput::textWasChanged()
{
    if (m_internal)
        return;
    // Set from outside the keyboard (an assistive technology, a program): taken as if pasted.
    if (inputMask().isEmpty() && hasDigit(text())) {
        // A text in another accepted form is rewritten, so "2026-02-01" becomes 01.02.2026; one
        // that is no date goes into the mask as it is and gets its reason shown.
        const QDate d = parse(text());
        replaceText(d.isValid() ? format(d) : text(), true);
        return;
    }
    announce(true);
}

void DateInput::showProblem()
{
    const QString problem = this->problem();
    // Runs after each change of the text, so the style sheet is set again only when the reason is
    // a different one.
    if (problem == m_problemShown)
        return;
    m_problemShown = problem;
    setStyleSheet(problem.isEmpty() ? QString() : problemFrameStyle());
    setToolTip(problem);
    // Read with the input's name when it takes the focus, and announced as it changes.
    setAccessibleDescription(problem);
}

void DateInput::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4 ||
        ((event->modifiers() & Qt::AltModifier) && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up))) {
        openCalendar();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // A whole date pasted in any of the usual forms; anything else goes through the template.
        const QDate pasted = parse(QApplication::clipboard()->text());
        if (pasted.isValid()) {
            replaceText(format(pasted), true);
            return;
        }
    }
    // Arrows and control combinations carry no single printable character and leave the mask as it
    // is.
    const QString key = event->text();
    const bool printable = key.size() == 1 && key.at(0).isPrint();
    if (printable)
        applyTemplate(true); // typed into an input that has not had the focus yet
    if (printable && isSeparator(key.at(0)) && !hasSelectedText()) {
        // The template has the dots already: a dot ends the day or the month being typed.
        const int at = cursorPosition();
        const QString shown = displayText();
        // Typing "1.2." runs through here twice: at 1 the "1" becomes "01" and the cursor goes to
        // 3, then at 4 the "2" becomes "02" and the cursor goes to 6, the year.
        if ((at == 1 || at == monthStart + 1) && shown.at(at - 1).isDigit()) {
            const QString padded = QLatin1Char('0') + shown.at(at - 1);
            setCursorPosition(at - 1);
            insert(padded); // the template overwrites
            setCursorPosition(at + 2);
        } else if (at == 2 || at == monthStart + 2) {
            setCursorPosition(at + 1);
        }
        // A separator typed anywhere else is swallowed without effect, such as the dot after "15"
        // when the cursor is already in the month.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateInput::focusInEvent(QFocusEvent* event)
{
    // Before the base class, so that its own placing of the cursor works on the masked text.
    applyTemplate(true);
    QLineEdit::focusInEvent(event);
    // From the keyboard the typing starts at the day and overwrites: "15" changes the day, a whole date the date.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
        event->reason() == Qt::ShortcutFocusReason || event->reason() == Qt::OtherFocusReason) {
        deselect();
        setCursorPosition(0);
    }
}

void DateInput::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // With the calendar open the mask stays, since Escape or a pick brings the focus back here.
    if (isEmpty() && !(m_popup && m_popup->isVisible()))
        applyTemplate(false); // the placeholder shows again
}

void DateInput::mousePressEvent(QMouseEvent* event)
{
    // Where the click lands, taken before the template moves the cursor: a click on the right half of the day's
    // second digit lands before the dot, and the template steps the cursor over the dot into the month.
    m_clickedAt = event->button() == Qt::LeftButton ? cursorPositionAt(event->position().toPoint()) : -1;
    QLineEdit::mousePressEvent(event);
}

void DateInput::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A click in the day, the month or the year starts typing at its first digit.
    if (m_clickedAt >= 0 && !hasSelectedText() && !inputMask().isEmpty()) {
        const int at = m_clickedAt;
        // A click at 2 goes to 0, at 4 to 3 and at 8 to 6. A drag that selected text is left alone
        // by the condition above.
        setCursorPosition(at < monthStart ? 0 : at < yearStart ? monthStart : yearStart);
    }
    m_clickedAt = -1;
}

void DateInput::openCalendar()
{
    // Built on first use and then kept; the popup is a child of the input and is deleted with it.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("calendarPopup"));
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(m_popup);
        column->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setLocale(QLocale(QLocale::Polish));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setGridVisible(true);
        m_calendar->setAccessibleName(accessibleName().isEmpty() ? QStringLiteral("Kalendarz")
                                                                 : accessibleName() + QStringLiteral(" – kalendarz"));
        column->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateInput::picked);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateInput::picked);
        m_popup->installEventFilter(this);
    }
    const QDate current = date().isValid() ? date() : Clock::today();
    // Set at each opening, because setMinimumDate may have been called since the last one.
    m_calendar->setMinimumDate(m_minimum);
    m_calendar->setSelectedDate(current);
    m_calendar->setCurrentPage(current.year(), current.month());
    // The placing below needs the popup's size before it is shown.
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Above the input when there is no room below: with the input's top at 1000, a height of
        // 24, a popup of 200 and the screen ending at 1079, 1224 is too low and the popup goes to
        // 800.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // The inner qMax keeps the upper bound from falling under the lower one when the popup is
        // wider than the screen; it then starts at the left edge.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

// Watches the popup for Escape, so that closing it without a pick returns the focus to the input
// and leaves the date unchanged.
bool DateInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popup && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_popup->hide();
        setFocus(Qt::PopupFocusReason);
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}

// Passes true, so a pick is announced as the user's edit, like typing.
void DateInput::picked(const QDate& date)
{
    m_popup->hide();
    setFocus(Qt::PopupFocusReason);
    replaceText(format(date), true);
}
