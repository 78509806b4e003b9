#include "fakta.h"

#include "appearance.h"
#include "ffdb.h"

Takta::Takta(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("akta"), QStringLiteral("Akta osobowe"), 745, 447);
}
