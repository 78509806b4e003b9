#include "servermove.h"

#include "dberror.h"
#include "editionprofile.h"
#include "ffdb.h"
#include "registercopy.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

int moveRegistersToServer(const QString& folder, const QString& edition)
{
    QTextStream out(stdout), err(stderr);
    const EditionProfile profile = editionProfile(edition);
    const QDir dir(folder);
    const std::vector<RegisterCopy::File> files{
        {dir.filePath(profile.reopenOnRolnik ? QStringLiteral("rolnik.db") : profile.documentDatabase),
         Connection::Schema::Documents},
        {dir.filePath(QStringLiteral("rendo.db")), Connection::Schema::Ids},
        {dir.filePath(QStringLiteral("auta.db")), Connection::Schema::Fleet}};
    for (const RegisterCopy::File& file : files) {
        if (!QFile::exists(file.path)) {
            err << QStringLiteral("Brak pliku „%1”: nie ma czego przenieść.\n").arg(QDir::toNativeSeparators(file.path));
            return 1;
        }
    }
    if (!QFile::exists(dir.filePath(Tfdb::serverSettingsFile()))) {
        err << QStringLiteral("Brak pliku ustawień „%1” ze wskazaniem serwera (DriverID=PG, Server=…, Database=…, "
                              "User_Name=…).\n")
                   .arg(QDir::toNativeSeparators(dir.filePath(Tfdb::serverSettingsFile())));
        return 1;
    }
    try {
        Tfdb fdb(folder);
        fdb.setUpServer();
        RegisterCopy::moveToServer(files, fdb.adSerwer);
        out << QStringLiteral("Rejestry przeniesiono na serwer. Od teraz program na każdym stanowisku z tym plikiem "
                              "ustawień pracuje na danych z serwera.\n");
        return 0;
    } catch (const Error& e) {
        err << QStringLiteral("Rejestrów nie przeniesiono: %1\n").arg(e.text());
        return 2;
    }
}
