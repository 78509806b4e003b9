#pragma once

#include <QString>

class QWidget;

// The desktop shell: opens a document in its associated program, a folder in the file manager,
// or starts a program. Tests replace it with a recording double.
class Shell
{
public:
    // The window states a caller asks for; the desktop may ignore them.
    enum class Show { Normal, Restored, Current };

    virtual ~Shell() = default;
    // Returns false when the desktop could not open the target; callers decide whether to say so.
    virtual bool open(const QString& target, Show show = Show::Normal, QWidget* owner = nullptr) = 0;
};

// The real shell of this desktop.
class DesktopShell final : public Shell
{
public:
    bool open(const QString& target, Show show = Show::Normal, QWidget* owner = nullptr) override;
};
