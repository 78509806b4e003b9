#include "fdauta.h"

#include "appearance.h"
#include "ffdb.h"

Tdauta::Tdauta(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("dauta"), QStringLiteral("Samochody"), 751, 562);
}
