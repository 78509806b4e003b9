/*
 * Ties one edition of the program to the web-update component: the title picks a list path, build
 * constants give server, key and version, and a modal wizard carries out the check. The step at
 * which the wizard closes decides the outcome handed back. runUpdateCheck() changes the current
 * directory of the whole process, and startUpdater() looks for its program there, so it belongs
 * after a check.
 */
#include "updatecheck.h"

#include "shell.h"
#include "updatewizard.h"

#include <QDir>

QString updateListPath(const QString& title)
{
    // Titles are compared whole, so "MIRVOS 2015" does not catch "MIRVOS 2015 - TRANSPORT" and the
    // order of the rows does not matter.
    static const std::pair<const char*, const char*> lists[] = {
        {"Halvik QZ", "update/halupt.txt"},
        {"Rendo QZ", "update/renupt.txt"},
        {"MIRVOS 2015 - CENTRUM DOKUMENTACJI", "update/mirvoscentrum.txt"},
        {"MIRVOS 2015 - PRZETARGI", "update/mirvosprzetargi.txt"},
        {"MIRVOS 2015-DEKLARACJE", "update/mirvosdeklaracje.txt"},
        {"MIRVOS 2015", "update/mirvos.txt"},
        {"MIRVOS 2015 - TRANSPORT", "update/mirvostransport.txt"},
    };
    for (const auto& [edition, path] : lists)
        if (title == QLatin1String(edition))
            return QLatin1String(path);
    return QStringLiteral("update/renupt.txt"); // the component's preset list
}

UpdateSettings UpdateSettings::fromBuild()
{
    return {QStringLiteral(RENDO_UPDATE_SERVER), QByteArray::fromBase64(QByteArrayLiteral(RENDO_UPDATE_PUBLIC_KEY)),
            QStringLiteral(RENDO_VERSION)};
}

UpdateOutcome runUpdateCheck(const QString& title, const QString& folder, const UpdateSettings& settings,
                             QWidget* owner)
{
    WebUpdate update;
    update.URL = QUrl(settings.server + updateListPath(title));
    update.folder = folder;
    update.publicKey = settings.publicKey;
    update.currentVersion = settings.version;
    QDir::setCurrent(folder);
    UpdateWizard wizard(update, owner);
    wizard.exec();
    // A wizard closed at another step gives the default outcome: installed is false and version is
    // empty.
    if (wizard.step() != UpdateWizard::Step::Done)
        return {};
    return {true, update.list().version};
}

void startUpdater(Shell& shell, QWidget* owner)
{
    shell.run(QDir::current().filePath(QStringLiteral("Aktualizator.exe")), Shell::Show::Normal, owner);
}

QString restartMessage(const UpdateOutcome& outcome)
{
    return QStringLiteral("Zainstalowano aktualizację programu do wersji %1. Program zostanie teraz zamknięty, aby "
                          "aktualizacja mogła zostać dokończona. Uruchom go ponownie, aby pracować w nowej wersji.")
        .arg(outcome.version);
}
