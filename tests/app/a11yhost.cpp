// The program's windows with tab bars, shown for a screen reader on the accessibility bus: the main window of
// one edition over the demo installation (the employees with their absence tabs), the personnel-file dialog and
// the vehicle card; with "--plan", the extended features' leave plan of this year instead. Runs until it is
// killed, in a folder its caller removes.
#include "clock.h"
#include "demoinstallation.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdauta.h"
#include "ffdb.h"
#include "fgl.h"
#include "leaveplan.h"
#include "messages.h"
#include "recordingshell.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rendo2"));
    if (argc < 4)
        return 2;
    const QString title = QString::fromUtf8(argv[1]);
    const QString folder = QString::fromUtf8(argv[3]);
    buildDemoInstallation(QString::fromUtf8(argv[2]), folder);
    QDir::setCurrent(folder);
    RecordingShell shell;
    const bool plan = argc > 4 && QByteArray(argv[4]) == "--plan";
    Tgl gl(title, folder, shell);
    gl.setFeatures({true, plan});
    Tfdb fdb(folder);
    gl.attachDataModule(fdb);
    gl.resize(1280, 760);
    runGuarded(&gl, [&] { gl.FormShow(); });
    gl.finishDeadlineCount(); // the list it shows comes before the window, as the reader reads it
    gl.showWorkArea(1);
    gl.show();
    if (plan) {
        LeavePlan* shown = gl.employees()->showLeavePlan(Clock::today());
        shown->showYear(Clock::today().year());
        return app.exec();
    }
    Takta akta(fdb, &gl);
    akta.setWindowTitle(QStringLiteral("Akta osobowe"));
    akta.show();
    Tdauta dauta(fdb, &gl);
    dauta.setWindowTitle(QStringLiteral("Karta pojazdu"));
    dauta.show();
    return app.exec();
}
