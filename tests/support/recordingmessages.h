#pragma once

#include "messages.h"

#include <QList>
#include <QQueue>

// Stands in for the message boxes: records every text and answers questions from a queue (Ok by default).
class RecordingMessages final : public Messages::Handler
{
public:
    RecordingMessages() { Messages::setHandler(this); }
    ~RecordingMessages() override { Messages::setHandler(nullptr); }

    QMessageBox::StandardButton show(QWidget* parent, Messages::Kind kind, const QString& text,
                                     QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton ask(QWidget* parent, const QString& text, const QStringList& words) override;

    QList<Messages::Shown> shown;
    QQueue<QMessageBox::StandardButton> answers;

    QStringList texts() const;
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
};
