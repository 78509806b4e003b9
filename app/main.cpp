#include "appearance.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "ffdb.h"
#include "fgl.h"
#include "finstr.h"
#include "fakta.h"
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
    if (!applySilverStyle(app))
        Messages::error(nullptr, QStringLiteral("Nie można zastosować stylu „Silver”."));
    loadSubstituteFonts();
    useIconTheme();

    const QString folder = QCoreApplication::applicationDirPath();
    InstanceGuard guard(folder);
    if (!guard.acquire()) {
        Messages::information(nullptr, QStringLiteral("Program jest już uruchomiony."));
        return 0;
    }

    DesktopShell shell;
    Tgl gl(QStringLiteral(RENDO_EDITION), folder, shell);
    Tfdb fdb(folder);
    gl.attachDataModule(fdb);
    Tdprac dprac(fdb, &gl);
    Tdkontr dkontr(fdb, &gl);
    Tinstr instr(shell, &gl);
    Tszukdok szukdok(fdb, &gl);
    Takta akta(fdb, &gl);
    Tdauta dauta(fdb, &gl);
    Tspozn spozn(fdb, &gl);
    Tl44 l44(fdb, &gl);
    Turlopy1 urlopy1(fdb, &gl);
    Tzatrud zatrud(fdb, &gl);
    gl.attachDialogs({&dprac, &dkontr, &instr, &szukdok, &akta, &dauta, &spozn, &l44, &urlopy1, &zatrud});
    gl.showMaximized();
    return app.exec();
}
