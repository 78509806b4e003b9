#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// The desktop shell: opens a document in its associated program or a folder in the file manager, and starts
// programs. Opening never runs what it opens, whatever its mode bits say: a document from a download, an
// archive or a Windows share may well be marked executable. Tests replace it with a recording double.
class Shell
{
public:
    // The window states a caller asks for; the desktop may ignore them.
    enum class Show { Normal, Restored, Current };

    virtual ~Shell() = default;
    // Returns false when the desktop could not open the target; callers decide whether to say so.
    virtual bool open(const QString& target, Show show = Show::Normal, QWidget* owner = nullptr) = 0;
    // Starts a program (an add-on, the updater). Returns false when it could not be started.
    virtual bool run(const QString& program, Show show = Show::Normal, QWidget* owner = nullptr) = 0;
    // Whether the desktop has a program for the file's type.
    virtual bool hasHandler(const QString& file) const = 0;
};

// The real shell of this desktop.
class DesktopShell final : public Shell
{
public:
    // What the shell hands its work to; tests record these instead of starting anything.
    struct Desktop {
        std::function<bool(const QUrl&)> openUrl;                                 // the desktop's handler
        std::function<bool(const QString& program, const QString& folder)> start; // a detached process
        std::function<bool(const QString& file)> handles;                         // a program for its type
    };
    DesktopShell();
    explicit DesktopShell(Desktop desktop) : m_desktop(std::move(desktop)) {}

    bool open(const QString& target, Show show = Show::Normal, QWidget* owner = nullptr) override;
    bool run(const QString& program, Show show = Show::Normal, QWidget* owner = nullptr) override;
    bool hasHandler(const QString& file) const override;

private:
    Desktop m_desktop;
};
