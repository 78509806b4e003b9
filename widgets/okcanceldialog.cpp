/*
 * Builds a dialog of scrolling content above a fixed button strip, and leads its buttons and its
 * closing to the subclass's ok() and cancel(). Both run under runGuarded, and the dialog stays
 * open until the subclass calls closeWith, so an exception thrown before that call keeps it open.
 * Tab order and first focus are settled when it is shown, once the subclass has added its content.
 */
#include "okcanceldialog.h"

#include "appearance.h"
#include "messages.h"
#include "screenfit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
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
    row->addStretch(1);
    m_ok = glowButton(okName, QStringLiteral("Ok"), strip);
    m_cancel = glowButton(cancelName, QStringLiteral("Anuluj"), strip);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    column->addWidget(strip);
    connectGuarded(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    connectGuarded(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
}

QWidget* focusFirstInput(QWidget* within)
{
    // The focus chain is a ring through the whole window, so the walk skips widgets outside and
    // stops when it is back at the start.
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (!within->isAncestorOf(w))
            continue;
        // A tab widget hands its focus to its tab bar: neither is an input.
        if (w->focusProxy() || qobject_cast<QTabBar*>(w) || qobject_cast<QAbstractButton*>(w) ||
            !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(within))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return w;
    }
    return nullptr;
}

void OkCancelDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitToScreen(this);
    // Done once, at the first show: in the constructor the content is still empty.
    if (!m_buttonsOrdered) {
        m_buttonsOrdered = true;
        // Finds the last content widget in the chain, so that fields A and B are followed by "Ok"
        // and then "Anuluj". Empty content leaves the order alone.
        QWidget* last = nullptr;
        for (QWidget* w = m_content->nextInFocusChain(); w && w != m_content; w = w->nextInFocusChain())
            if (m_content->isAncestorOf(w))
                last = w;
        if (last) {
            setTabOrder(last, m_ok);
            setTabOrder(m_ok, m_cancel);
        }
    }
    focusFirstInput(m_content);
}

void OkCancelDialog::reject()
{
    // QDialog::reject is not called, so whether the dialog closes is up to cancel(). closeWith
    // goes straight to QDialog::done and does not come back here.
    runGuarded(this, [this] { cancel(); });
}

void OkCancelDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would otherwise press a default button on Enter and call reject() on Escape.
    if (m_keysInert &&
        (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
