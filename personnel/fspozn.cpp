#include "fspozn.h"

#include "appearance.h"
#include "ffdb.h"

Tspozn::Tspozn(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("spozn"), QStringLiteral("Spóźnienia"), 597, 190);
}
