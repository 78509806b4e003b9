#include "appearance.h"
#include "connection.h"
#include "datafolder.h"
#include "ffdb.h"
#include "fgl.h"
#include "instanceguard.h"
#include "messages.h"
#include "privatefiles.h"
#include "servermove.h"
#include "shell.h"
#include "usersettings.h"
#include "windowmemory.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QScreen>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    // The registers are personal data: nothing the program writes, nor SQLite's journals, is for other accounts.
    PrivateFiles::restrictNewFiles();
    // The administrator's one command: no window, so no desktop is needed for it.
    if (argc == 2 && std::strcmp(argv[1], "--przenies-na-serwer") == 0) {
        QCoreApplication core(argc, argv);
        const DataFolder::Found data =
            DataFolder::locate(QCoreApplication::applicationDirPath(), QStringLiteral(RENDO_EDITION_SLUG));
        if (!data.problem.isEmpty()) {
            fprintf(stderr, "%s\n", qPrintable(data.problem));
            return 1;
        }
        DataFolder::protect(data);
        InstanceGuard guard(data.path);
        if (guard.acquire() != InstanceGuard::Result::Acquired) {
            fputs("Zamknij program przed przeniesieniem rejestrów na serwer.\n", stderr);
            return 1;
        }
        // As the window asks, when ~/.pgpass does not answer; without a terminal the message says what to write.
        Connection::setPasswordPrompt(terminalPasswordPrompt());
        return moveRegistersToServer(data.path, QStringLiteral(RENDO_EDITION));
    }
    // The browser engine's sandbox cannot run as root; only then is it switched off.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rendo2"));
    // The window system adds the display name to every title ("gl — Rendo2"). Titled in words, the main window
    // names the program itself ("Rendo2 – MIRVOS 2015") and a dialog its record: nothing more is added. Message
    // boxes take the program's name all the same.
    if (!RENDO_EXTENDED)
        QApplication::setApplicationDisplayName(QStringLiteral("Rendo2"));
    // The desktop matches the window to its menu entry (StartupWMClass=Rendo2, rendo2-<edition>.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("rendo2-" RENDO_EDITION_SLUG));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/rendo2.svg")));
    if (!applySilverStyle(app))
        Messages::error(nullptr, QStringLiteral("Nie można zastosować stylu „Silver”."));
    loadSubstituteFonts();
    useIconTheme();
    usePolishInterface(app); // without Qt's translations the standard texts stay English; nothing else changes

    const DataFolder::Found data =
        DataFolder::locate(QCoreApplication::applicationDirPath(), QStringLiteral(RENDO_EDITION_SLUG));
    if (!data.problem.isEmpty()) {
        Messages::error(nullptr, data.problem);
        return 1;
    }
    // What an earlier version or a copy by hand left open to other accounts is closed, each change in the log.
    DataFolder::protect(data);
    // The category tree is read from the working folder: the data folder's, as the menu entry of a program
    // installed beside its data starts it there.
    if (data.own)
        QDir::setCurrent(data.path);
    const QString folder = data.path;
    InstanceGuard guard(folder);
    // The password a server asks for (the connection keeps it in memory for this run only).
    Connection::setPasswordPrompt(windowPasswordPrompt());
    if (const InstanceGuard::Result taken = guard.acquire(); taken != InstanceGuard::Result::Acquired) {
        if (taken == InstanceGuard::Result::Running)
            Messages::information(nullptr, guard.refusal(taken));
        else
            Messages::error(nullptr, guard.refusal(taken));
        return taken == InstanceGuard::Result::Running ? 0 : 1;
    }

    // Column widths, sorting and window sizes are the user's own, kept in their configuration folder.
    UserSettings::use(UserSettings::fileFor(QStringLiteral(RENDO_EDITION)));
    if (!UserSettings::refusal().isEmpty())
        Messages::warning(nullptr, UserSettings::refusal());
    DesktopShell shell;
    auto gl = std::make_unique<Tgl>(QStringLiteral(RENDO_EDITION), folder, shell);
    gl->setFeatures({RENDO_SHOW_DATABASES != 0, RENDO_EXTENDED != 0});
    auto fdb = std::make_unique<Tfdb>(folder);
    gl->attachDataModule(*fdb);
    // Each dialog is made the first time it is needed, and kept.
    gl->attachDialogs(gl->dialogsOnFirstUse());
    // Known to the window system before the first show: on a screen smaller than the layout needs, the window is
    // not painted once at the screen's size and again at its own.
    gl->setMinimumSize(gl->minimumSizeHint());
    // Maximised, over the whole screen also where no window manager maximises for us; or as the user last left it.
    if (WindowMemory::rememberGeometry(gl.get(), QStringLiteral("gl"))) {
        gl->show();
    } else {
        gl->setGeometry(gl->screen()->availableGeometry());
        gl->showMaximized();
    }
    const int code = app.exec();
    // The window goes first, with the dialogs it made, then the data module they show.
    gl.reset();
    fdb.reset();
    return code;
}
