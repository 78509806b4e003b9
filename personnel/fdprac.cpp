#include "fdprac.h"

#include "appearance.h"
#include "ffdb.h"

Tdprac::Tdprac(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("dprac"), QStringLiteral("Pracownik"), 462, 336);
}
