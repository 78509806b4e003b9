#pragma once

#include <QString>
#include <QStringList>

// Where an installation keeps its data (database files, downloads, add-ons, the setting file). A program unpacked
// into a folder of the user's keeps it beside itself. The system's package puts the program where no user may
// write (<prefix>/lib/<architecture>/rendo2/Rendo2, started as <prefix>/bin/rendo2): each user then keeps it in
// ~/.local/share/Rendo2/<edition>/ (the folder install.sh installs into), made on the first start with the files
// the package brings in <prefix>/share/rendo2/ (the category tree), each copied only where the user has none.
namespace DataFolder
{

struct Found {
    QString path;
    bool own = false; // a folder of the user's apart from the program: the working folder moves there
    QString problem;  // why it could not be made; empty when it is ready
};

// Makes the user's own folder, for the user's account alone (0700), where the package's program needs one.
Found locate(const QString& executableFolder, const QString& editionSlug);

// The data are personal (PESEL numbers, sick leave): closes to other accounts what an earlier version, a copy by
// hand or a loose umask left open, and never opens anything. The folder itself where it is there for this program
// alone: the user's own folder of the package's program, or a folder in ~/.local/share/Rendo2/ (install.sh's).
// A folder the program was unpacked into elsewhere keeps its permissions, as it holds the program that other
// accounts may be meant to start; its data files are closed all the same. Nothing is done through a link. Returns
// the lines it wrote to the log.
QStringList protect(const Found& found);

// The names of the data files in a data folder: the databases with their journals, the setting file of a server,
// the files an interrupted restore of an earlier version kept.
bool isDataFile(const QString& name);

} // namespace DataFolder
