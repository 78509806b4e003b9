#include "contractorsarea.h"

#include "appearance.h"
#include "applyreport.h"
#include "dbgrid.h"
#include "fdkontr.h"
#include "ffdb.h"
#include "messages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ContractorsArea::ContractorsArea(QWidget* tabSheet, Tfdb& fdb) : QObject(tabSheet), m_sheet(tabSheet), m_fdb(fdb)
{
    auto* column = new QVBoxLayout(tabSheet);
    column->setContentsMargins(0, 0, 0, 0);
    DBGrid3 = new DBGrid(QStringLiteral("DBGrid3"), tabSheet);
    DBGrid3->setAccessibleName(QStringLiteral("Kontrahenci"));
    DBGrid3->bind(fdb.DataKONTR, {{QStringLiteral("NAZWA"), QString(), 355},
                                  {QStringLiteral("ULICA"), QString(), 255},
                                  {QStringLiteral("KOD"), QString(), 77},
                                  {QStringLiteral("MIASTO"), QString(), 155},
                                  {QStringLiteral("NUP"), QStringLiteral("NIP"), 66},
                                  {QStringLiteral("REGON"), QString(), 66},
                                  {QStringLiteral("TELEFON"), QString(), 99},
                                  {QStringLiteral("FAX"), QString(), 99},
                                  {QStringLiteral("BANK"), QString(), 155},
                                  {QStringLiteral("NRRACH"), QString(), 155}});
    DBGrid3->setRowFont(tahomaPixels(13));
    DBGrid3->setTitleFont(tahomaPixels(11));
    column->addWidget(DBGrid3, 1);
    auto* panel = new QWidget(tabSheet);
    auto* bar = new QHBoxLayout(panel);
    AdvGlowButton10 = glowButton(QStringLiteral("AdvGlowButton10"), QStringLiteral("Dodaj kontrahenta"), panel);
    AdvGlowButton12 = glowButton(QStringLiteral("AdvGlowButton12"), QStringLiteral("Edytuj kontrahenta"), panel);
    AdvGlowButton11 = glowButton(QStringLiteral("AdvGlowButton11"), QStringLiteral("Usuń kontrahenta"), panel);
    AdvGlowButton13 = glowButton(QStringLiteral("AdvGlowButton13"), QStringLiteral("Dokumenty"), panel);
    AdvGlowButton14 = glowButton(QStringLiteral("AdvGlowButton14"), QStringLiteral("Drukuj"), panel);
    bar->addWidget(AdvGlowButton10);
    bar->addWidget(AdvGlowButton12);
    bar->addWidget(AdvGlowButton11);
    bar->addStretch(1);
    bar->addWidget(AdvGlowButton13);
    bar->addWidget(AdvGlowButton14);
    AdvGlowButton13->hide();
    column->addWidget(panel);

    connectGuarded(AdvGlowButton10, &QPushButton::clicked, m_sheet, [this] { AdvGlowButton10Click(); });
    connectGuarded(AdvGlowButton12, &QPushButton::clicked, m_sheet, [this] { AdvGlowButton12Click(); });
    connectGuarded(AdvGlowButton11, &QPushButton::clicked, m_sheet, [this] { AdvGlowButton11Click(); });
    connectGuarded(DBGrid3, &DBGrid::rowDoubleClicked, m_sheet, [this] { DBGrid3DblClick(); });
    DBGrid3->setReportTitle([] { return QStringLiteral("Kontrahenci"); });
    connect(AdvGlowButton14, &QPushButton::clicked, DBGrid3, &DBGrid::printPreview);
    connectGuarded(DBGrid3, &DBGrid::deleteRequested, m_sheet, [this] { DBGrid3DeleteKey(); });
}

void ContractorsArea::AdvGlowButton10Click()
{
    m_fdb.adkontr.insert();
    m_dkontr->exec();
}

void ContractorsArea::AdvGlowButton12Click()
{
    if (m_fdb.adkontr.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz kontrahenta"));
        return;
    }
    m_fdb.adkontr.edit();
    m_dkontr->exec();
}

void ContractorsArea::AdvGlowButton11Click()
{
    if (m_fdb.adkontr.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz kontrahenta"));
        return;
    }
    removeApplied(m_fdb.adkontr, m_sheet);
}

void ContractorsArea::DBGrid3DeleteKey()
{
    // Written at once, like "Usuń kontrahenta": a deletion left pending would come back at the next start.
    if (m_fdb.adkontr.recordCount() < 1)
        return;
    removeApplied(m_fdb.adkontr, m_sheet);
}
