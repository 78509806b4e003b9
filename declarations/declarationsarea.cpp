/*
 * Fills a tab sheet with one grid bound to the declaration forms and passes its double clicks on
 * as formDoubleClicked. The object is a child of the tab sheet and is destroyed with it; the
 * database object is held by reference and must outlive it.
 */
#include "declarationsarea.h"

#include "dbgrid.h"
#include "ffdb.h"

#include <QHeaderView>
#include <QVBoxLayout>

DeclarationsArea::DeclarationsArea(QWidget* tabSheet, Tfdb& fdb) : QObject(tabSheet), m_fdb(fdb)
{
    auto* layout = new QVBoxLayout(tabSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    DBGrid4 = new DBGrid(QStringLiteral("DBGrid4"), tabSheet);
    DBGrid4->setAccessibleName(QStringLiteral("Formularze deklaracji"));
    DBGrid4->bind(fdb.Datadekl, {{QStringLiteral("nazwa"), QString(), 480}, {QStringLiteral("patch"), QString(), 360}});
    DBGrid4->setTitleFont(QFont(QStringLiteral("Tahoma"), 10));
    // The background of the system's scroll bars.
    QPalette p = DBGrid4->palette();
    p.setColor(QPalette::Base, QColor(0xc8, 0xc8, 0xc8));
    DBGrid4->setPalette(p);
    layout->addWidget(DBGrid4);
    connect(DBGrid4, &DBGrid::rowDoubleClicked, this, &DeclarationsArea::formDoubleClicked);
}

void DeclarationsArea::setStartFonts()
{
    DBGrid4->setRowFont(QFont(QStringLiteral("Tahoma"), 10));
}

void DeclarationsArea::showFamily(const QString& letters)
{
    // The letters must be upper case, since they are compared with upper(patch): "PIT" gives
    // upper(patch) like 'PIT%'.
    m_fdb.addekl.refilter(QStringLiteral("upper(patch) like '%1%'").arg(letters));
}
