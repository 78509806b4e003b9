/*
 * Answers message boxes in a test: show() and ask() both add to `shown` and take the next queued
 * answer, and texts() reads that record back in order.
 */
#include "recordingmessages.h"

QMessageBox::StandardButton RecordingMessages::show(QWidget*, Messages::Kind kind, const QString& text,
                                                    QMessageBox::StandardButtons buttons)
{
    shown.append({kind, text, {}});
    if (!answers.isEmpty())
        return answers.dequeue();
    // A box offering only Yes and No has no Ok to give, so it gets Yes.
    return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
}

QStringList RecordingMessages::texts() const
{
    QStringList list;
    for (const auto& s : shown)
        list << s.text;
    return list;
}

QMessageBox::StandardButton RecordingMessages::ask(QWidget*, const QString& text, const QStringList& words)
{
    shown.append({Messages::Kind::Question, text, words});
    return answers.isEmpty() ? QMessageBox::Ok : answers.dequeue();
}
