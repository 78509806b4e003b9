#include "finstr.h"

#include "appearance.h"
#include "ffdb.h"

Tinstr::Tinstr(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("instr"), QStringLiteral("Instrukcje pomocnicze do e-deklaracji"), 800, 600);
}
