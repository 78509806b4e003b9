#include "servermove.h"

#include "backup.h"
#include "dberror.h"
#include "editionprofile.h"
#include "ffdb.h"
#include "registercopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    if (Backup::restorePending(folder)) {
        // Half-restored files must not reach the server: the restore is finished or undone first, as a start would.
        QStringList names{QFileInfo(files[0].path).fileName(), QStringLiteral("rendo.db"),
                          QStringLiteral("deklaracje.db"), QStringLiteral("auta.db")};
        if (QFileInfo(profile.treeFile).isRelative())
            names << profile.treeFile;
        try {
            const Backup::Recovery recovery = Backup::recover(folder, names);
            out << recovery.message() << '\n';
            out.flush();
            if (recovery.outcome == Backup::Recovery::Outcome::Kept) {
                err << QStringLiteral("Rejestrów nie przeniesiono: nie wiadomo, czy pliki są w całości sprzed "
                                      "przywracania kopii, czy z kopii. Sprawdź dane w programie i uruchom "
                                      "polecenie ponownie.\n");
                return 1;
            }
        } catch (const Error& e) {
            err << QStringLiteral("Rejestrów nie przeniesiono: przywracanie kopii zapasowej zostało przerwane i nie "
                                  "można go dokończyć ani cofnąć. %1\n")
                       .arg(e.text());
            return 1;
        }
    }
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
