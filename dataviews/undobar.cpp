/*
 * Runs a piece of work as one event of the history, then shows a strip under a grid that offers to
 * take that event back. record() wraps the work, and when an event number above 0 comes out,
 * describe() puts it into words and offer() shows it; undo() later hands the same number to
 * History::undo. That number, m_event, decides whether an offer stands: 0 means there is nothing
 * to take back. The connection is kept beside it as a bare pointer, so it must outlive the offer.
 */
#include "undobar.h"

#include "connection.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "dbgrid.h"
#include "error.h"
#include "history.h"
#include "messages.h"
#include "registerwords.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

// A grid that does not sit directly in a box layout still gets its bar, as a child of the grid's
// parent, but no layout places it.
UndoBar* UndoBar::addBelow(DBGrid* grid)
{
    QWidget* parent = grid->parentWidget();
    auto* bar = new UndoBar(grid, parent);
    // In the column that holds the grid (the search line's, when there is one), right below it.
    auto* column = parent && parent->layout() ? qobject_cast<QBoxLayout*>(parent->layout()) : nullptr;
    const int at = column ? column->indexOf(grid) : -1;
    if (at >= 0)
        column->insertWidget(at + 1, bar);
    // The shortcut belongs to the grid's grandparent where there is one: with the context set
    // below, Ctrl+Z then works while the focus is in that widget or anything inside it.
    auto* undo = new QShortcut(QKeySequence::Undo, parent && parent->parentWidget() ? parent->parentWidget() : parent);
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    // undo() may raise Error, which must not escape into Qt's event loop, hence runGuarded. With
    // bar as the context object the connection ends when the bar is destroyed.
    connect(undo, &QShortcut::activated, bar, [bar] {
        if (bar->isOffering())
            runGuarded(bar, [bar] { bar->undo(); });
    });
    return bar;
}

UndoBar::UndoBar(DBGrid* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    // Set before the children are made, since their names are built from it: a grid named
    // "DBGrid2" gives "DBGrid2Undo", "DBGrid2UndoText" and so on.
    setObjectName(grid->objectName() + QStringLiteral("Undo"));
    setAccessibleName(QStringLiteral("Ostatnia zmiana"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    m_label = new QLabel(this);
    m_label->setObjectName(objectName() + QStringLiteral("Text"));
    m_label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_label->setWordWrap(true);
    m_undo = new QPushButton(QStringLiteral("Cofnij"), this);
    m_undo->setObjectName(objectName() + QStringLiteral("Button"));
    m_undo->setToolTip(QStringLiteral("Cofnij tę zmianę (Ctrl+Z)"));
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("×"));
    m_close->setObjectName(objectName() + QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Zamknij pasek"));
    m_close->setToolTip(QStringLiteral("Zamknij pasek"));
    m_close->setAutoRaise(true);
    row->addWidget(m_label, 1);
    row->addWidget(m_undo);
    row->addWidget(m_close);
    // Without this a plain child widget does not paint its own background, and the colour set
    // below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xf8, 0xd6));
    setPalette(p);
    hide();
    connectGuarded(m_undo, &QPushButton::clicked, this, [this] { undo(); });
    connect(m_close, &QToolButton::clicked, this, [this] {
        // Hiding alone would leave the offer standing, and Ctrl+Z would still take back an action
        // the user can no longer see.
        m_event = 0;
        hide();
    });
}

void UndoBar::offer(const QString& text, Connection& connection, qint64 event)
{
    m_connection = &connection;
    m_event = event;
    m_label->setText(text);
    m_undo->setAccessibleName(QStringLiteral("Cofnij: %1").arg(text));
    // undo() hides the button after a success, so a new offer has to bring it back.
    m_undo->show();
    show();
}

void UndoBar::undo()
{
    if (m_event <= 0 || !m_connection)
        return;
    Connection& connection = *m_connection;
    const qint64 event = m_event;
    // The records of the grid's register the action touched, to be current again once it is taken back.
    Dataset* shown = m_grid->datasetModel() ? m_grid->datasetModel()->dataset() : nullptr;
    // Only deletions in the shown register set the key; of several, the last in the list wins. 0
    // means that no row is to be sought.
    qint64 key = 0;
    for (const History::Change& c : History::ofEvent(connection, event))
        if (shown && c.table == shown->tableName() && c.operation == History::Operation::Deleted)
            key = c.key;
    const QStringList tables = History::undo(connection, event); // a refusal leaves the offer standing
    // Cleared before the reread, so that the same event is not offered again if the reread raises.
    m_event = 0;
    if (m_reread)
        m_reread(connection, tables);
    // A deleted record can be found only after the reread has brought it back. The reread must
    // keep the Dataset object alive, as the pointer was taken before it. If no row has the key,
    // the current row is left alone.
    if (shown && key > 0)
        for (int row = 0; row < shown->recordCount(); ++row)
            if (shown->rowKey(row) == key) {
                shown->setCurrentRow(row);
                break;
            }
    m_label->setText(QStringLiteral("Cofnięto: %1").arg(m_label->text()));
    m_undo->hide();
    emit undone();
}

void UndoBar::record(UndoBar* bar, Connection& connection, const std::function<void()>& work)
{
    qint64 event = 0;
    {
        // The action ends with this block, before the event is put into words. If work() throws,
        // finish() is not reached and an earlier offer stays as it was.
        History::Action action({&connection});
        work();
        event = action.finish(connection);
    }
    if (bar && event > 0)
        bar->offer(describe(connection, event), connection, event);
}

QString UndoBar::describe(Connection& connection, qint64 event)
{
    const QList<History::Change> changes = History::ofEvent(connection, event);
    if (changes.isEmpty())
        return {};
    // The first record the action wrote names it; a card's Ok that also wrote its policies says so.
    const History::Change& main = changes.first();
    const QString named = RegisterWords::record(main.table, main.operation == History::Operation::Changed
                                                                ? History::lastValues(connection, main.table, main.key)
                                                                : main.changes);
    // Whatever is neither a deletion nor a change is worded as an addition.
    const RegisterWords::Done done = main.operation == History::Operation::Deleted   ? RegisterWords::Done::Deleted
                                     : main.operation == History::Operation::Changed ? RegisterWords::Done::Saved
                                                                                     : RegisterWords::Done::Added;
    // An action the program described (an import with its counts) is told so.
    QString text = main.description.isEmpty() ? RegisterWords::done(done, main.table, named) : main.description;
    // Counts changes, not records, and leaves out further changes to the main record: two changes
    // to record 7 and one to record 3 of the same table give 1, so "(i jeszcze 1 zmiana)" is
    // added.
    qsizetype others = 0;
    for (const History::Change& c : changes)
        if (c.table != main.table || c.key != main.key)
            ++others;
    if (others > 0)
        text +=
            others == 1 ? QStringLiteral(" (i jeszcze 1 zmiana)") : QStringLiteral(" (i jeszcze %1 zmian)").arg(others);
    return text;
}
