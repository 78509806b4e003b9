/*
 * Ties input widgets to one field of a dataset, in both directions. Each widget gives a FieldLink
 * two functions, one that reads its contents and one that shows a value. Dataset signals lead to
 * refresh, which shows the field; the widget's change signal leads to userChanged, which marks the
 * input dirty and takes a browsing dataset into edit mode. The typed value then stays in the
 * widget until writeToField hands it to the dataset.
 */
#include "fieldlinks.h"

#include "dberror.h"
#include "ffdb.h"
#include "fieldformat.h"
#include "messages.h"

#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>

// The input is the link's QObject parent and so deletes it.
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
    // Back in Browse or Inactive, or on a new row, typed text no longer counts, so the mark goes
    // before the refresh. During edit() m_entering keeps it, or the refresh would overwrite the
    // first keystroke.
    connect(m_dataset, &Dataset::stateChanged, this, [this](Dataset::State state) {
        if (!m_entering &&
            (state == Dataset::State::Browse || state == Dataset::State::Inactive || state == Dataset::State::Insert))
            m_dirty = false;
        refresh();
    });
    // Runs m_show before the widget has stored m_link or connected its change signal, so the show
    // function must not use the link.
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
    // Otherwise the value stays invalid, which the text inputs show as an empty string.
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
            // With the mark left on, every later refresh would skip this input and the stored
            // value could not come back.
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
    // The mark is cleared last: if reading or storing throws, the input stays dirty and keeps what
    // was typed.
    m_dataset->setFieldValue(m_field, m_read(), m_input->accessibleName());
    m_dirty = false;
}

DBEdit::DBEdit(const QString& objectName, DataSource& source, const QString& field, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(objectName);
    m_link = new FieldLink(
        this, source, field, [this] { return QVariant(text()); },
        [this](const QVariant& v) {
            // A plain toString would give a QDate in ISO form.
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
    // Tab goes on to the next input, as everywhere in a dialog; Enter breaks the line.
    setTabChangesFocus(true);
    // The document owns the highlighter.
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
    // With an M 8 pixels wide, m_margin 80, a document margin of 4 and the text scrolled by 100,
    // the line is at 8 * 80 + 4 - 100 = 544.
    const int x = static_cast<int>(fontMetrics().horizontalAdvance(QLatin1Char('M')) * m_margin +
                                   document()->documentMargin() - horizontalScrollBar()->value());
    g.setPen(QColor(0xc0, 0xc0, 0xc0));
    g.drawLine(x, 0, x, viewport()->height());
}

DBDatePicker::DBDatePicker(const QString& objectName, DataSource& source, const QString& field, QWidget* parent)
    : DateInput(parent)
{
    setObjectName(objectName);
    m_link = new FieldLink(
        this, source, field,
        [this]() -> QVariant {
            // An empty input is a valid entry and gives an invalid QVariant, not an error.
            if (isEmpty())
                return {};
            if (!isDate()) // refused naming the field; the dialog stays for a correction
                throw DbError(QStringLiteral("Pole „%1”: %2").arg(accessibleName(), problem()));
            return date();
        },
        [this](const QVariant& v) {
            setDate(v.typeId() == QMetaType::QDate ? v.toDate() : parseStoredDate(v.toString()));
        });
    connect(this, &DateInput::userEdited, m_link, &FieldLink::userChanged);
}

void DBDatePicker::preset(const QDate& date)
{
    // Only userEdited is connected to the link, so a date set from code is reported to it
    // directly.
    setDate(date);
    m_link->markTyped();
}
