#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class QFrame;

// A date typed as dd.mm.rrrr into a line edit, or picked from a calendar. Its value is parsed from the text it
// shows and from nothing else, so what the user sees is what is taken. Typing overwrites digit by digit and
// steps over the dots; a dot typed after one digit of the day or the month pads it ("1.2.2026" is 01.02.2026).
// A text that is no date gets a red frame and the reason as tooltip and accessible description.
class DateInput : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateInput(QWidget* parent = nullptr);

    QDate date() const;   // invalid when empty or not a date
    bool isEmpty() const; // no digit typed
    bool isDate() const { return date().isValid(); }
    bool isAcceptable() const { return isEmpty() || isDate(); }
    QString problem() const; // why the text is not a date; empty when it is one or is empty

    // Shows the date (an invalid one empties the input) without counting as the user's edit.
    void setDate(const QDate& date);
    void setMinimumDate(const QDate& date) { m_minimum = date; }

    void openCalendar();
    QCalendarWidget* calendarWidget() const { return m_calendar; }
    QFrame* calendarPopup() const { return m_popup; }

    // "dd.mm.rrrr" of any date, as this input shows it.
    static QString format(const QDate& date);
    // What the input would take from a typed or pasted text: dd.mm.rrrr, d.m.rrrr, ddmmrrrr, rrrr-mm-dd; separators
    // ".", "-", "/" or ",". Invalid when the text is no date.
    static QDate parse(const QString& text);

signals:
    // The shown date changed, by the user or by setDate.
    void dateChanged(const QDate& date);
    // The user changed the text: typed, erased, pasted, picked in the calendar, or an assistive technology set it.
    void userEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTemplate(bool on);
    void replaceText(const QString& text, bool byUser);
    void textWasChanged();
    // Shows the reason for a text that is no date and tells who listens what changed.
    void announce(bool byUser);
    void showProblem();
    void picked(const QDate& date);

    QFrame* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QDate m_minimum{1800, 1, 1};
    QDate m_shown; // the date last announced by dateChanged
    QString m_problemShown;
    bool m_internal = false; // the input itself is changing its text (template, reformatting)
    int m_clickedAt = -1;    // the place between characters a left click landed on, until it is released
};
