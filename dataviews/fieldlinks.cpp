#include "fieldlinks.h"

#include "clock.h"
#include "ffdb.h"
#include "fieldformat.h"
#include "messages.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>

FieldLink::FieldLink(QWidget* input, DataSource& source, const QString& field, std::function<QVariant()> read,
                     std::function<void(const QVariant&)> show)
    : QObject(input), m_input(input), m_dataset(&source.dataset()), m_field(field), m_read(std::move(read)),
      m_show(std::move(show))
{
    m_dataset->registerEditor(this);
    connect(m_dataset, &Dataset::currentChanged, this, &FieldLink::refresh);
    connect(m_dataset, &Dataset::reset, this, &FieldLink::refresh);
    connect(m_dataset, &Dataset::rowChanged, this, [this] {
        if (!m_dirty)
            refresh();
    });
    connect(m_dataset, &Dataset::stateChanged, this, [this](Dataset::State state) {
        if (!m_entering &&
            (state == Dataset::State::Browse || state == Dataset::State::Inactive || state == Dataset::State::Insert))
            m_dirty = false;
        refresh();
    });
    refresh();
}

FieldLink::~FieldLink()
{
    if (m_dataset)
        m_dataset->unregisterEditor(this);
}

void FieldLink::refresh()
{
    if (m_dirty)
        return;
    m_showing = true;
    QVariant value;
    if (m_dataset && m_dataset->isActive() && !m_dataset->isEmpty() && m_dataset->columnIndex(m_field) >= 0)
        value = m_dataset->fieldValue(m_field);
    m_show(value);
    m_showing = false;
}

void FieldLink::userChanged()
{
    if (m_showing)
        return;
    runGuarded(m_input, [this] {
        if (!m_dataset)
            return;
        // Marked first: entering edit mode refreshes every clean input, and this one already shows the typed text.
        m_dirty = true;
        if (m_dataset->state() != Dataset::State::Browse)
            return;
        m_entering = true;
        try {
            m_dataset->edit();
        } catch (...) {
            m_entering = false;
            m_dirty = false;
            throw;
        }
        m_entering = false;
    });
}

void FieldLink::writeToField()
{
    if (!m_dirty || !m_dataset)
        return;
    m_dataset->setFieldValue(m_field, m_read(), m_input->accessibleName());
    m_dirty = false;
}

DBEdit::DBEdit(const QString& objectName, DataSource& source, const QString& field, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(objectName);
    m_link = new FieldLink(
        this, source, field, [this] { return QVariant(text()); },
        [this](const QVariant& v) {
            setText(v.typeId() == QMetaType::QDate ? v.toDate().toString(shortDateFormat()) : v.toString());
        });
    // Every change but the link's own showing of the field: text put in by an assistive technology (dictation,
    // an on-screen keyboard writing through the accessibility interface) comes as a set text, not as typing.
    connect(this, &QLineEdit::textChanged, m_link, &FieldLink::userChanged);
}

namespace
{

class LinkHighlighter final : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        static const QRegularExpression address(QStringLiteral(R"((https?://|ftp://|www\.|mailto:)[^\s<>"]+)"),
                                                QRegularExpression::CaseInsensitiveOption);
        QTextCharFormat link;
        link.setForeground(QColor(0x00, 0x33, 0xcc));
        link.setFontUnderline(true);
        for (auto it = address.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), link);
        }
    }
};

} // namespace

DBMemo::DBMemo(const QString& objectName, DataSource& source, const QString& field, QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(objectName);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    new LinkHighlighter(document());
    m_link = new FieldLink(
        this, source, field, [this] { return QVariant(toPlainText()); },
        [this](const QVariant& v) { setPlainText(v.toString()); });
    connect(this, &QPlainTextEdit::textChanged, m_link, &FieldLink::userChanged);
}

void DBMemo::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    QPainter g(viewport());
    const int x = static_cast<int>(fontMetrics().horizontalAdvance(QLatin1Char('M')) * m_margin +
                                   document()->documentMargin() - horizontalScrollBar()->value());
    g.setPen(QColor(0xc0, 0xc0, 0xc0));
    g.drawLine(x, 0, x, viewport()->height());
}

DBDatePicker::DBDatePicker(const QString& objectName, DataSource& source, const QString& field, QWidget* parent)
    : QDateEdit(parent)
{
    setObjectName(objectName);
    setDisplayFormat(shortDateFormat());
    setCalendarPopup(true);
    setMinimumDate(QDate(1800, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
    setDate(minimumDate());
    // An empty picker opens its calendar on today.
    calendarWidget()->installEventFilter(this);
    connect(calendarWidget(), &QCalendarWidget::clicked, this, [this] { emit userEdited(); });
    m_link = new FieldLink(
        this, source, field,
        [this] {
            // Text that is not the date shown (an impossible day, a half-typed year) goes to the dataset as
            // typed, which refuses it naming the field.
            const QString typed = lineEdit()->text().trimmed();
            if (!isEmpty() && QDate::fromString(typed, displayFormat()) != date())
                return QVariant(typed);
            // Qt shortens 31.02 to 28.02 by itself; the day typed is what the user meant.
            if (!isEmpty() && !m_typedDay.isEmpty() && m_typedDay.toInt() != date().day())
                return QVariant(m_typedDay + date().toString(QStringLiteral(".MM.yyyy")));
            return QVariant(value());
        },
        [this](const QVariant& v) { setValue(v.typeId() == QMetaType::QDate ? v.toDate() : QDate()); });
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_inKey) { // picked in the calendar or stepped with the arrows: no typed day stands
            m_typedDay.clear();
            m_typingDay = false;
        }
        if (hasFocus() || calendarWidget()->isVisible())
            emit userEdited();
    });
    connect(this, &DBDatePicker::userEdited, m_link, &FieldLink::userChanged);
}

QDate DBDatePicker::value() const
{
    return isEmpty() ? QDate() : date();
}

void DBDatePicker::setValue(const QDate& d)
{
    m_typedDay.clear();
    m_typingDay = false;
    const QSignalBlocker quiet(this);
    setDate(d.isValid() ? d : minimumDate());
}

void DBDatePicker::preset(const QDate& date)
{
    setValue(date);
    m_link->markTyped();
}

bool DBDatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == calendarWidget() && event->type() == QEvent::Show && isEmpty()) {
        const QDate today = Clock::today();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

void DBDatePicker::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        lineEdit()->selectedText() == lineEdit()->text()) {
        setDate(minimumDate());
        emit userEdited();
        return;
    }
    if (isEmpty() && event->text().size() == 1 && event->text().at(0).isDigit()) {
        // Typing into an empty picker starts from today, with the day selected so that the digits typed
        // replace it: "05.07.2001" typed whole is that date.
        {
            const QSignalBlocker quiet(this);
            setDate(Clock::today());
        }
        setCurrentSectionIndex(0);
        setSelectedSection(sectionAt(0));
    }
    // A full day or month moves on to the next section by itself; the separator the user types after it
    // must not move on once more, or "05.07.2001" would put 07 into the year.
    const QString key = event->text();
    const bool separator = key.size() == 1 && QStringLiteral("./-,").contains(key.at(0));
    if (separator && m_advanced) {
        m_advanced = false;
        event->accept();
        return;
    }
    const QString before = lineEdit()->text();
    const int section = currentSectionIndex();
    const bool digit = key.size() == 1 && key.at(0).isDigit();
    if (digit && currentSection() == QDateTimeEdit::DaySection) {
        m_typedDay = m_typingDay ? m_typedDay + key : key;
        m_typingDay = true;
    } else {
        m_typingDay = false;
    }
    m_inKey = true;
    QDateEdit::keyPressEvent(event);
    m_inKey = false;
    m_advanced = digit && currentSectionIndex() != section;
    if (m_advanced)
        m_typingDay = false;
    if (!digit && lineEdit()->text() != before)
        m_typedDay.clear(); // stepped with the arrows or erased: the day shown is the day meant
    if (lineEdit()->text() != before)
        emit userEdited(); // typed, also when the window is not the active one
}
