#include "appearance.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "ffdb.h"
#include "fgl.h"
#include "finstr.h"
#include "fl44.h"
#include "fspozn.h"
#include "fszukdok.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "instanceguard.h"
#include "messages.h"
#include "shell.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    // The browser engine's sandbox cannot run as root; only then is it switched off.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rendo2"));
    QApplication::setApplicationDisplayName(QStringLiteral("Rendo2"));
    // The desktop matches the window to its menu entry (StartupWMClass=Rendo2, rendo2-<edition>.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("rendo2-" RENDO_EDITION_SLUG));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/rendo2.svg")));
    if (!applySilverStyle(app))
        Messages::error(nullptr, QStringLiteral("Nie można zastosować stylu „Silver”."));
    loadSubstituteFonts();
    useIconTheme();
    usePolishInterface(app); // without Qt's translations the standard texts stay English; nothing else changes

    const QString folder = QCoreApplication::applicationDirPath();
    InstanceGuard guard(folder);
    if (const InstanceGuard::Result taken = guard.acquire(); taken != InstanceGuard::Result::Acquired) {
        if (taken == InstanceGuard::Result::Running)
            Messages::information(nullptr, guard.refusal(taken));
        else
            Messages::error(nullptr, guard.refusal(taken));
        return taken == InstanceGuard::Result::Running ? 0 : 1;
    }

    DesktopShell shell;
    auto gl = std::make_unique<Tgl>(QStringLiteral(RENDO_EDITION), folder, shell);
    gl->setFeatures({RENDO_SHOW_DATABASES != 0, RENDO_EXTENDED != 0});
    auto fdb = std::make_unique<Tfdb>(folder);
    gl->attachDataModule(*fdb);
    int code = 0;
    {
        Tdprac dprac(*fdb, gl.get());
        Tdkontr dkontr(*fdb, gl.get());
        Tinstr instr(shell, gl.get());
        Tszukdok szukdok(*fdb, gl.get());
        Takta akta(*fdb, gl.get());
        Tdauta dauta(*fdb, gl.get());
        Tspozn spozn(*fdb, gl.get());
        Tl44 l44(*fdb, gl.get());
        Turlopy1 urlopy1(*fdb, gl.get());
        Tzatrud zatrud(*fdb, gl.get());
        gl->attachDialogs({&dprac, &dkontr, &instr, &szukdok, &akta, &dauta, &spozn, &l44, &urlopy1, &zatrud});
        // The whole screen also where no window manager maximises for us.
        gl->setGeometry(gl->screen()->availableGeometry());
        // Known to the window system before the first show: on a screen smaller than the layout needs, the
        // window is not painted once at the screen's size and again at its own.
        gl->setMinimumSize(gl->minimumSizeHint());
        gl->showMaximized();
        code = app.exec();
        gl->attachDialogs({});
    }
    // The dialogs go first, then the window, then the data module the window shows.
    gl.reset();
    fdb.reset();
    return code;
}
