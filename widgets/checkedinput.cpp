/*
 * Adds live checking to a line edit and a last question before a dialog stores its data. A
 * CheckedInput moves the input into a cell with a reason label below it, runs the check on every
 * text change and passes the answer to show(), which keeps frame, label and accessible description
 * in step. InputChecks gathers such inputs, merges their reasons into lines and lets the user
 * store anyway or go back to the first failing input.
 */
#include "checkedinput.h"

#include "messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

QString problemFrameStyle()
{
    return QStringLiteral("QLineEdit { border: 2px solid #c0392b; border-radius: 2px; padding: 0px 1px; "
                          "background: #fff6f5; }");
}

// The object is a child of the input and is destroyed with it. The names derive from the input's:
// "x" gives "xCheck", "xCell" and "xReason", so the input needs its name, and its place in the
// layout, beforehand.
CheckedInput::CheckedInput(QLineEdit* input, Check check, const QString& caption)
    : QObject(input), m_input(input), m_check(std::move(check)), m_caption(caption)
{
    setObjectName(input->objectName() + QStringLiteral("Check"));
    QWidget* parent = input->parentWidget();
    auto* cell = new QWidget(parent);
    cell->setObjectName(input->objectName() + QStringLiteral("Cell"));
    if (parent && parent->layout()) {
        // replaceWidget() hands back the old layout item, which the caller must delete; the input
        // itself is not deleted with it.
        delete parent->layout()->replaceWidget(input, cell, Qt::FindChildrenRecursively);
        // The row grows by the reason's lines: the inputs beside it keep to its top rather than float down.
        if (auto* grid = qobject_cast<QGridLayout*>(parent->layout())) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(cell), &row, &column, &rows, &columns);
            for (int c = 0; c < grid->columnCount(); ++c)
                if (QLayoutItem* item = grid->itemAtPosition(row, c); item && item->widget())
                    grid->setAlignment(item->widget(), Qt::AlignTop);
        }
    }
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    input->setParent(cell);
    column->addWidget(input);
    m_reason = new QLabel(cell);
    m_reason->setObjectName(input->objectName() + QStringLiteral("Reason"));
    m_reason->setWordWrap(true);
    m_reason->setStyleSheet(QStringLiteral("color: #a5281b;"));
    QFont small = m_reason->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_reason->setFont(small);
    m_reason->setAccessibleName(caption + QStringLiteral(" – uwaga"));
    // Room for two lines of a reason is kept while there is none: the inputs below do not jump as it comes and goes.
    m_reason->setMinimumHeight(2 * QFontMetrics(small).lineSpacing());
    // Nor does it widen its column: it wraps within the input's width.
    QSizePolicy keep(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Height-for-width lets a longer reason take more lines, and retaining the size is what makes
    // the minimum height count while the label is hidden.
    keep.setHeightForWidth(true);
    keep.setRetainSizeWhenHidden(true);
    m_reason->setSizePolicy(keep);
    m_reason->hide();
    column->addWidget(m_reason);
    // Changing its parent made the input invisible.
    input->show();
    connect(input, &QLineEdit::textChanged, this, &CheckedInput::recheck);
    // Marks a text that was there before the connection was made.
    recheck();
}

void CheckedInput::recheck()
{
    show(m_check(m_input->text()));
}

void CheckedInput::show(const QString& problem)
{
    // The same answer again changes nothing, so typing on in a failing input neither resets the
    // style sheet nor repeats the description to a screen reader.
    if (problem == m_problem)
        return;
    m_problem = problem;
    m_input->setStyleSheet(problem.isEmpty() ? QString() : problemFrameStyle());
    m_reason->setText(problem);
    m_reason->setVisible(!problem.isEmpty());
    // Read with the input's name when it takes the focus, and announced as it changes.
    m_input->setAccessibleDescription(problem);
}

// The list only refers to the object, which belongs to its input; the inputs must outlive any use
// of this list.
CheckedInput* InputChecks::add(QLineEdit* input, CheckedInput::Check check, const QString& caption)
{
    auto* checked = new CheckedInput(input, std::move(check), caption);
    m_inputs.push_back(checked);
    return checked;
}

void InputChecks::recheckAll()
{
    for (CheckedInput* c : m_inputs)
        c->recheck();
}

// Two parallel lists keep the order of first appearance: when A and B both fail with "empty" the
// result is the single line "A, B: empty".
QStringList InputChecks::failures() const
{
    QStringList reasons, captions;
    for (const CheckedInput* c : m_inputs) {
        if (!c->fails())
            continue;
        const qsizetype seen = reasons.indexOf(c->problem());
        if (seen >= 0) {
            captions[seen] += QStringLiteral(", ") + c->caption();
        } else {
            reasons << c->problem();
            captions << c->caption();
        }
    }
    QStringList lines;
    for (qsizetype i = 0; i < reasons.size(); ++i)
        lines << captions[i] + QStringLiteral(": ") + reasons[i];
    return lines;
}

bool InputChecks::confirmStore(QWidget* parent)
{
    // A check may depend on more than its own text, so earlier answers could be out of date.
    recheckAll();
    const QStringList lines = failures();
    if (lines.isEmpty())
        return true;
    const QString text = (lines.size() == 1 ? QStringLiteral("To pole wygląda na błędne:\n\n")
                                            : QStringLiteral("Te pola wyglądają na błędne:\n\n")) +
                         QStringLiteral("• ") + lines.join(QStringLiteral("\n• ")) +
                         QStringLiteral("\n\nZapisać mimo to? („Nie” wraca do poprawiania.)");
    if (Messages::askDefaultNo(parent, text))
        return true;
    // First means first added; its whole text is selected so that typing replaces it.
    for (CheckedInput* c : m_inputs) {
        if (c->fails()) {
            c->input()->setFocus(Qt::OtherFocusReason);
            c->input()->selectAll();
            break;
        }
    }
    return false;
}
