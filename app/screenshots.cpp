// Renders the main window of every edition to PNG files in the given folder, for a look without a desktop.
#include "appearance.h"
#include "editionprofile.h"
#include "ffdb.h"
#include "fgl.h"
#include "messages.h"
#include "shell.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    applySilverStyle(app);
    loadSubstituteFonts();
    useIconTheme();
    const QString out = app.arguments().value(1, QStringLiteral("."));
    QDir().mkpath(out);
    const QStringList titles{Editions::centrum, Editions::przetargi, Editions::deklaracje, Editions::transport,
                             Editions::wyceny,  Editions::dodatki,   Editions::mirvos,     Editions::rendo,
                             Editions::halvik};
    DesktopShell shell;
    QTextStream log(stdout);
    for (const QString& title : titles) {
        QTemporaryDir dir;
        Tgl gl(title, dir.path(), shell);
        Tfdb fdb(dir.path());
        gl.attachDataModule(fdb);
        gl.resize(1280, 760);
        runGuarded(&gl, [&] { gl.FormShow(); });
        gl.show();
        QApplication::processEvents();
        QString name = title;
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString file = QDir(out).filePath(QStringLiteral("gl-%1.png").arg(name));
        gl.grab().save(file);
        log << file << '\n';
    }
    return 0;
}
