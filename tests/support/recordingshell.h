#pragma once

#include "shell.h"

#include <QList>

// Stands in for the desktop shell: records what was asked to be opened; starts nothing.
class RecordingShell final : public Shell
{
public:
    struct Call {
        QString target;
        Show show;
        bool ran = false; // started as a program, not opened
    };
    bool open(const QString& target, Show show = Show::Normal, QWidget* = nullptr) override
    {
        calls.append({target, show, false});
        return answer;
    }
    bool run(const QString& program, Show show = Show::Normal, QWidget* = nullptr) override
    {
        calls.append({program, show, true});
        return answer;
    }
    bool hasHandler(const QString&) const override { return handled; }
    QList<Call> calls;
    bool answer = true;
    bool handled = true; // the desktop has a program for every file's type
};
