#pragma once

#include <QString>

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

Found locate(const QString& executableFolder, const QString& editionSlug);

} // namespace DataFolder
