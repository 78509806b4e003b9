#include "fdkontr.h"

#include "appearance.h"
#include "ffdb.h"

Tdkontr::Tdkontr(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("dkontr"), QStringLiteral("Kontrahenci"), 527, 384);
}
