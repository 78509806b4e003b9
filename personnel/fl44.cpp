#include "fl44.h"

#include "appearance.h"
#include "ffdb.h"

Tl44::Tl44(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("l44"), QStringLiteral("Zwolnienia L4"), 418, 179);
}
