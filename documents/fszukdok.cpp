#include "fszukdok.h"

#include "appearance.h"
#include "ffdb.h"

Tszukdok::Tszukdok(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("szukdok"), QStringLiteral("Szukaj"), 407, 193);
}
