/*
 * Shows the program's messages and questions, in a QMessageBox or through an installed handler.
 * The short functions choose kind, buttons and default, pass them to show, and the questions turn
 * the button pressed into a bool. confirmAction goes its own way because its buttons carry the
 * caller's words. runGuarded reports caught exceptions through error, so a handler receives those
 * as well.
 */
#include "messages.h"

#include "error.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

namespace Messages
{
namespace
{

// Borrowed: nothing here deletes it, so whoever sets it keeps it alive until another handler or
// nullptr takes its place.
Handler* g_handler = nullptr;

QMessageBox::StandardButton showReal(QWidget* parent, Kind kind, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    const QString title = QApplication::applicationDisplayName();
    switch (kind) {
    case Kind::Information:
        return QMessageBox::information(parent, title, text, buttons);
    case Kind::Warning:
        return QMessageBox::warning(parent, title, text, buttons, defaultButton);
    case Kind::Error:
        return QMessageBox::critical(parent, title, text, buttons);
    case Kind::Question:
        return QMessageBox::question(parent, title, text, buttons, defaultButton);
    }
    return QMessageBox::NoButton;
}

// The default button matters only to the real box; a handler is not told of it.
QMessageBox::StandardButton show(QWidget* parent, Kind kind, const QString& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    if (g_handler)
        return g_handler->show(parent, kind, text, buttons);
    return showReal(parent, kind, text, buttons, defaultButton);
}

} // namespace

void setHandler(Handler* handler)
{
    g_handler = handler;
}

void information(QWidget* parent, const QString& text)
{
    show(parent, Kind::Information, text, QMessageBox::Ok);
}
void warning(QWidget* parent, const QString& text)
{
    show(parent, Kind::Warning, text, QMessageBox::Ok);
}
void error(QWidget* parent, const QString& text)
{
    show(parent, Kind::Error, text, QMessageBox::Ok);
}

bool confirm(QWidget* parent, const QString& text)
{
    // Escape or closing the box counts as Cancel, hence false.
    return show(parent, Kind::Question, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool warnAndOffer(QWidget* parent, const QString& text)
{
    return show(parent, Kind::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool askDefaultNo(QWidget* parent, const QString& text)
{
    // Enter pressed without choosing gives No, and so does Escape, so only a deliberate Yes
    // returns true.
    return show(parent, Kind::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool confirmAction(QWidget* parent, const QString& text, const QString& action)
{
    // The order is fixed: the first word goes on Ok, the second on Cancel, for the handler and the
    // real box alike.
    const QStringList words{action, QStringLiteral("Anuluj")};
    if (g_handler)
        return g_handler->ask(parent, text, words) == QMessageBox::Ok;
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Only the label changes; the button is still Ok to exec, which is why the result can be
    // compared with it below.
    box.button(QMessageBox::Ok)->setText(words[0]);
    box.button(QMessageBox::Cancel)->setText(words[1]);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

} // namespace Messages

// What the handler did before it threw stays done; nothing is rolled back here.
void runGuarded(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Error& e) {
        // This stands before the general catch, which would otherwise take an Error first if it
        // derives from std::exception.
        Messages::error(parent, e.text());
    } catch (const std::exception& e) {
        Messages::error(parent, QString::fromUtf8(e.what()));
    }
}
