#include "furlopy1.h"

#include "appearance.h"
#include "ffdb.h"

Turlopy1::Turlopy1(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("urlopy1"), QStringLiteral("urlopy1"), 438, 157);
}
