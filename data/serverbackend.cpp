/*
 * Loads the server backend's library at run time and hands the object its entry function creates
 * to the caller, who owns it. The function's address is kept for later calls; after a failed load
 * it stays null, so the next call tries again.
 */
#include "serverbackend.h"

#include "dberror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

std::unique_ptr<ServerBackend> ServerBackend::open(const QStringList& params, const PasswordPrompt& askPassword)
{
    static OpenServerBackend openBackend = nullptr;
    if (!openBackend) {
        // An installation has the library beside the executable; a build folder keeps it with the other plugins.
        const QString name = QStringLiteral("librendo_pg.so");
        QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(name));
        if (!QFile::exists(library.fileName()))
            library.setFileName(QDir(QStringLiteral(RENDO_BUILD_PLUGINS)).filePath(name));
        // The library stays loaded when the QLibrary object goes out of scope, so the kept address
        // remains valid.
        openBackend = reinterpret_cast<OpenServerBackend>(library.resolve("rendoOpenServerBackend"));
        if (!openBackend)
            throw DbError(QStringLiteral("Nie można wczytać obsługi serwera baz danych (%1): %2. Zainstaluj program "
                                         "ponownie.")
                              .arg(name, library.errorString()));
    }
    return std::unique_ptr<ServerBackend>(openBackend(params, askPassword));
}
