/*
 * Puts a search input above a grid and keeps the typed text, the rows the model shows and the row
 * count in step. Typing passes the text to the grid; the model's signal that its shown rows
 * changed brings the count up to date. When the grid ends the search itself, the input is emptied
 * without sending that back. An event filter on the input handles Esc and Down before the line
 * edit does.
 */
#include "gridfilter.h"

#include "dataset.h"
#include "dbgrid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

GridFilter* GridFilter::addAbove(DBGrid* grid, const QString& caption)
{
    QWidget* parent = grid->parentWidget();
    auto* cell = new QWidget(parent);
    cell->setObjectName(grid->objectName() + QStringLiteral("Cell"));
    // The grid must still sit in the parent's layout here. replaceWidget returns the grid's old
    // layout item, which is ours to delete, or null when the grid was not found.
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(grid, cell, Qt::FindChildrenRecursively);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* filter = new GridFilter(grid, caption, cell);
    column->addWidget(filter);
    grid->setParent(cell);
    column->addWidget(grid, 1);
    // setParent hides a widget, so the grid has to be shown again.
    grid->show();
    // Ctrl+F wherever the focus is in the work area.
    auto* find = new QShortcut(QKeySequence::Find, parent ? parent : cell);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, filter, [filter] {
        filter->m_input->setFocus(Qt::ShortcutFocusReason);
        filter->m_input->selectAll();
    });
    return filter;
}

void GridFilter::addButton(QPushButton* button)
{
    button->setParent(this);
    layout()->addWidget(button);
}

GridFilter::GridFilter(DBGrid* grid, const QString& caption, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    setObjectName(grid->objectName() + QStringLiteral("Filter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 0);
    auto* label = new QLabel(QStringLiteral("&Szukaj:"), this);
    m_input = new QLineEdit(this);
    m_input->setObjectName(grid->objectName() + QStringLiteral("Search"));
    m_input->setPlaceholderText(QStringLiteral("tekst z dowolnej kolumny (Ctrl+F)"));
    m_input->setClearButtonEnabled(true);
    m_input->setAccessibleName(QStringLiteral("Szukaj: %1").arg(caption));
    label->setBuddy(m_input);
    m_count = new QLabel(this);
    m_count->setObjectName(grid->objectName() + QStringLiteral("Count"));
    m_count->setAccessibleName(QStringLiteral("Liczba wierszy: %1").arg(caption));
    m_count->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    row->addWidget(label);
    row->addWidget(m_input, 1);
    row->addWidget(m_count);
    m_input->installEventFilter(this);
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) { m_grid->setTextFilter(text); });
    connect(grid, &DBGrid::searchCleared, this, [this] {
        // Unblocked, clear() would emit textChanged and send an empty filter back to the grid.
        const QSignalBlocker quiet(m_input);
        m_input->clear();
        showCount();
    });
    // A model given to the grid later is not connected here, so the grid needs its model first.
    if (DatasetModel* model = grid->datasetModel())
        connect(model, &DatasetModel::shownRowsChanged, this, &GridFilter::showCount);
    showCount();
}

bool GridFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The rows' text is read as the line takes the focus, before the first key.
    if (watched == m_input && event->type() == QEvent::FocusIn)
        if (DatasetModel* model = m_grid->datasetModel())
            model->prepareTextFilter();
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With the input already empty, Esc is passed on to whatever else handles it.
        if (key->key() == Qt::Key_Escape && !m_input->text().isEmpty()) {
            m_input->clear();
            return true;
        }
        // Down goes to the rows found, as in a mail client's search.
        if (key->key() == Qt::Key_Down) {
            m_grid->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GridFilter::showCount()
{
    const DatasetModel* model = m_grid->datasetModel();
    if (!model)
        return;
    const int shown = model->rowCount(), all = model->datasetRowCount();
    // With 120 rows the label reads "wierszy: 120"; once a text is typed that 7 of them hold,
    // "znaleziono 7 z 120".
    m_count->setText(model->textFilter().isEmpty() ? QStringLiteral("wierszy: %1").arg(all)
                                                   : QStringLiteral("znaleziono %1 z %2").arg(shown).arg(all));
}
