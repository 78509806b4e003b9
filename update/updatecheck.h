#pragma once

#include <QByteArray>
#include <QString>

class QWidget;
class Shell;

// The update list of an edition, by exact comparison of its title.
QString updateListPath(const QString& editionTitle);

// What the update check needs of the build; tests give their own.
struct UpdateSettings {
    QString server;       // base address, ending with a slash
    QByteArray publicKey; // raw Ed25519 public key
    QString version;      // the installed version
    static UpdateSettings fromBuild();
};

// Runs the wizard on the edition's list with the executable folder as the current directory,
// then asks the shell to start the external updater from there.
void runUpdateCheck(const QString& editionTitle, const QString& executableFolder, const UpdateSettings& settings,
                    Shell& shell, QWidget* owner);
