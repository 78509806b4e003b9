#include "okcanceldialog.h"

#include "appearance.h"
#include "layoutorder.h"
#include "messages.h"
#include "screenfit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

OkCancelDialog::OkCancelDialog(QWidget* parent, const QString& okName, const QString& cancelName) : QDialog(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // On a screen smaller than the dialog (a laptop scaled 2×) its content scrolls, and Ok and Anuluj stay in sight.
    m_content = new QWidget;
    column->addWidget(screenFittedArea(m_content, QStringLiteral("DialogContent"), this), 1);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Panel1"));
    strip->setFixedHeight(64);
    auto* row = new QHBoxLayout(strip);
    m_strip = row;
    row->addStretch(1);
    m_ok = glowButton(okName, QStringLiteral("Ok"), strip);
    m_cancel = glowButton(cancelName, QStringLiteral("Anuluj"), strip);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    column->addWidget(strip);
    connectGuarded(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    connectGuarded(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
}

void OkCancelDialog::addStripButton(QPushButton* button)
{
    button->setParent(m_strip->parentWidget());
    m_strip->insertWidget(m_strip->count() - 3, button); // before the stretch that keeps Ok and Anuluj right
}

void OkCancelDialog::addBelowContent(QWidget* part)
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    part->setParent(this);
    column->insertWidget(column->count() - 1, part);
    resize(width(), height() + part->sizeHint().height());
}

QWidget* focusFirstInput(QWidget* within)
{
    for (QWidget* w : layoutOrder(within)) {
        // A tab widget's tabs are not an input, nor is a button.
        if (qobject_cast<QTabBar*>(w) || qobject_cast<QAbstractButton*>(w) || !w->isEnabled() ||
            !w->isVisibleTo(within))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return w;
    }
    return nullptr;
}

void OkCancelDialog::setTitledInWords(bool on)
{
    if (on == m_titledInWords)
        return;
    if (on)
        m_caption = windowTitle();
    else
        setWindowTitle(m_caption);
    m_titledInWords = on;
}

void OkCancelDialog::showEvent(QShowEvent* event)
{
    if (m_titledInWords)
        setWindowTitle(titleInWords());
    QDialog::showEvent(event);
    fitToScreen(this);
    orderTabsByLayout(this);
    focusFirstInput(m_content);
}

bool OkCancelDialog::focusNextPrevChild(bool next)
{
    // Taken from the layout at each key rather than from Qt's focus chain, where a widget that hands its focus on
    // (a tab widget made before its tabs) keeps the place it was made at and would be a stop out of turn.
    const QList<QWidget*> stops = layoutOrder(this);
    const qsizetype at = stops.indexOf(focusWidget());
    if (at < 0 || stops.size() < 2)
        return QDialog::focusNextPrevChild(next);
    for (qsizetype step = 1; step < stops.size(); ++step) {
        QWidget* w = stops[(at + (next ? step : stops.size() - step)) % stops.size()];
        if (w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true; // the only stop shown keeps the focus
}

void OkCancelDialog::reject()
{
    // QDialog::reject is not called, so whether the dialog closes is up to cancel(). closeWith
    // goes straight to QDialog::done and does not come back here.
    runGuarded(this, [this] { cancel(); });
}

void OkCancelDialog::keyPressEvent(QKeyEvent* event)
{
    // Here come only the keys the input with the focus left alone: a memo takes Enter for its new line, a list for
    // its row, a line edit passes it on.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        // Enter on a focused button presses it, as Space does ("Anuluj" with the focus is "Anuluj"); a check box
        // is no button of that kind, Enter there is "Ok".
        if (button && isAncestorOf(button) &&
            (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) {
            if (button->isEnabled())
                button->click();
            return;
        }
        if (m_ok->isVisible() && m_ok->isEnabled())
            m_ok->click();
        return;
    }
    QDialog::keyPressEvent(event); // Escape: reject(), that is "Anuluj"
}
