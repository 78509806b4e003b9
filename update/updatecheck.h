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

// What one check did.
struct UpdateOutcome {
    bool installed = false; // a newer version's files replaced the installed ones
    QString version;        // that version
};

// Runs the wizard on the edition's list with the executable folder as the current directory.
UpdateOutcome runUpdateCheck(const QString& editionTitle, const QString& executableFolder,
                             const UpdateSettings& settings, QWidget* owner);
// Asks the shell to start the external updater from the current directory, where the check left it.
void startUpdater(Shell& shell, QWidget* owner);
// Told before the program ends after an installed update, so that the user knows why it closes.
QString restartMessage(const UpdateOutcome& outcome);
