#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every message box of the program goes through here, so tests can read the texts and pre-answer questions.
namespace Messages
{

enum class Kind { Information, Warning, Error, Question };

struct Shown {
    Kind kind;
    QString text;
    QStringList buttons; // the words on the buttons where the question names them (confirmAction)
};

class Handler
{
public:
    virtual ~Handler() = default;
    // Returns the button pressed.
    virtual QMessageBox::StandardButton show(QWidget* parent, Kind kind, const QString& text,
                                             QMessageBox::StandardButtons buttons) = 0;
    // A question whose Ok and Cancel carry the words given, in that order; by default answered as any question.
    virtual QMessageBox::StandardButton ask(QWidget* parent, const QString& text, const QStringList& words)
    {
        Q_UNUSED(words);
        return show(parent, Kind::Question, text, QMessageBox::Ok | QMessageBox::Cancel);
    }
};

// nullptr restores the real message boxes.
void setHandler(Handler* handler);

void information(QWidget* parent, const QString& text);
void warning(QWidget* parent, const QString& text);
void error(QWidget* parent, const QString& text);
bool confirm(QWidget* parent, const QString& text);
// A warning that ends by offering another way ("Otworzyć ten folder?"): Yes or No, Yes the default. True for Yes.
bool warnAndOffer(QWidget* parent, const QString& text);
// A question whose careful answer is No: the box opens with No as its default button. True for Yes.
bool askDefaultNo(QWidget* parent, const QString& text);
// A question whose button says what it does ("Przywróć"), beside "Anuluj". True for the action.
bool confirmAction(QWidget* parent, const QString& text, const QString& action);

} // namespace Messages

// Runs a handler; an error raised in it ends it and is shown in the standard error box.
// Exceptions never cross Qt's event loop.
void runGuarded(QWidget* parent, const std::function<void()>& handler);

// Connects a signal to a handler that runs guarded.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, QWidget* context, Handler handler)
{
    return QObject::connect(sender, signal, context,
                            [context, handler](auto&&...) { runGuarded(context, [&] { handler(); }); });
}
