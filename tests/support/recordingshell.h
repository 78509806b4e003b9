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
    };
    bool open(const QString& target, Show show = Show::Normal, QWidget* = nullptr) override
    {
        calls.append({target, show});
        return answer;
    }
    QList<Call> calls;
    bool answer = true;
};
