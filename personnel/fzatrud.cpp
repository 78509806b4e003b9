#include "fzatrud.h"

#include "appearance.h"
#include "ffdb.h"

Tzatrud::Tzatrud(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("zatrud"), QStringLiteral("Zatrudnienie"), 487, 235);
}
