#include "personnelfilesarea.h"

#include <QTabWidget>

#include "accesslog.h"
#include "appearance.h"
#include "applyreport.h"
#include "dbgrid.h"
#include "undobar.h"
#include "fakta.h"
#include "ffdb.h"
#include "messages.h"
#include "schema.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

PersonnelFilesArea::PersonnelFilesArea(QWidget* tabSheet, Tfdb& fdb) : QObject(tabSheet), m_sheet(tabSheet), m_fdb(fdb)
{
    auto* column = new QVBoxLayout(tabSheet);
    column->setContentsMargins(0, 0, 0, 0);
    DBGrid5 = new DBGrid(QStringLiteral("DBGrid5"), tabSheet);
    DBGrid5->setAccessibleName(QStringLiteral("Akta osobowe"));
    DBGrid5->bind(fdb.Datakta, {{QStringLiteral("NAZWISKOIMIE"), QStringLiteral("NAZWISKO  I IMIE"), 355},
                                {QStringLiteral("MIEJSCEZAMELD"), QStringLiteral("MIEJSCE ZAMELDOWANIA"), 355},
                                {QStringLiteral("NRDOW"), QStringLiteral("NR DOWODU"), 99, true},
                                {QStringLiteral("NIP"), QString(), 99, true},
                                {QStringLiteral("PESEL"), QString(), 99, true},
                                {QStringLiteral("TELEFON"), QString(), 99, true},
                                {QStringLiteral("EMAIL"), QString(), 155}});
    DBGrid5->setRowFont(tahomaPixels(13));
    DBGrid5->setTitleFont(tahomaPixels(11));
    column->addWidget(DBGrid5, 1);
    auto* panel = new QWidget(tabSheet);
    panel->setObjectName(QStringLiteral("Panel15"));
    panel->setFixedHeight(49);
    auto* strip = new QHBoxLayout(panel);
    AdvGlowButton15 = glowButton(QStringLiteral("AdvGlowButton15"), QStringLiteral("Dodaj "), panel);
    AdvGlowButton17 = glowButton(QStringLiteral("AdvGlowButton17"), QStringLiteral("Edytuj"), panel);
    AdvGlowButton16 = glowButton(QStringLiteral("AdvGlowButton16"), QStringLiteral("Usuń "), panel);
    AdvGlowButton19 = glowButton(QStringLiteral("AdvGlowButton19"), QStringLiteral("Drukuj"), panel);
    strip->addWidget(AdvGlowButton15);
    strip->addWidget(AdvGlowButton17);
    strip->addWidget(AdvGlowButton16);
    strip->addStretch(1);
    strip->addWidget(AdvGlowButton19);
    column->addWidget(panel);

    connectGuarded(AdvGlowButton15, &QPushButton::clicked, m_sheet, [this] { undoable([this] { AdvGlowButton15Click(); }); });
    connectGuarded(AdvGlowButton17, &QPushButton::clicked, m_sheet, [this] { undoable([this] { AdvGlowButton17Click(); }); });
    connectGuarded(AdvGlowButton16, &QPushButton::clicked, m_sheet, [this] { undoable([this] { AdvGlowButton16Click(); }); });
    connectGuarded(DBGrid5, &DBGrid::rowDoubleClicked, m_sheet, [this] { undoable([this] { AdvGlowButton17Click(); }); });
    DBGrid5->setReportTitle([] { return QStringLiteral("Akta osobowe"); });
    connect(AdvGlowButton19, &QPushButton::clicked, DBGrid5, &DBGrid::printPreview);
}

void PersonnelFilesArea::followRights()
{
    const Rights& rights = m_fdb.rights();
    const QString files = QLatin1String(Tables::personnelFiles);
    AdvGlowButton15->setVisible(rights.may(files, Rights::Operation::Add));
    AdvGlowButton17->setVisible(rights.may(files, Rights::Operation::Change));
    AdvGlowButton16->setVisible(rights.may(files, Rights::Operation::Delete));
}

void PersonnelFilesArea::recordOpening()
{
    const Dataset& files = m_fdb.adakta;
    const QString who = files.columnIndex(QStringLiteral("NAZWISKOIMIE")) >= 0
                            ? files.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified()
                            : QString();
    AccessLog::opened(files.connection(), QLatin1String(Tables::personnelFiles), files.rowKey(files.currentRow()), who,
                      QStringLiteral("akta osobowe"));
}

void PersonnelFilesArea::AdvGlowButton15Click()
{
    m_fdb.rights().require(QLatin1String(Tables::personnelFiles), Rights::Operation::Add);
    const qint64 id = m_fdb.takeId();
    m_fdb.adakta.insert();
    m_fdb.adakta.setFieldValue(QStringLiteral("id"), id);
    m_akta->filterHistoryToCurrentFile();
    m_akta->showOnFirstPage();
}

void PersonnelFilesArea::AdvGlowButton17Click()
{
    m_fdb.rights().require(QLatin1String(Tables::personnelFiles), Rights::Operation::Change);
    if (m_fdb.adakta.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pracownika"));
        return;
    }
    recordOpening();
    m_akta->filterHistoryToCurrentFile();
    m_fdb.adakta.edit();
    m_akta->showOnFirstPage();
}

bool PersonnelFilesArea::editFileDeadlines(qint64 id)
{
    Dataset& files = m_fdb.adakta;
    const int key = files.columnIndex(QStringLiteral("id"));
    for (int row = 0; row < files.recordCount() && key >= 0 && m_akta; ++row) {
        if (files.value(row, key).isNull() || files.value(row, key).toLongLong() != id)
            continue;
        m_fdb.rights().require(QLatin1String(Tables::personnelFiles), Rights::Operation::Change);
        files.setCurrentRow(row);
        recordOpening();
        m_akta->filterHistoryToCurrentFile();
        files.edit();
        if (m_akta->deadlinePage)
            m_akta->PageControl1->setCurrentWidget(m_akta->deadlinePage);
        m_akta->exec();
        return true;
    }
    return false;
}

void PersonnelFilesArea::AdvGlowButton16Click()
{
    m_fdb.rights().require(QLatin1String(Tables::personnelFiles), Rights::Operation::Delete);
    if (m_fdb.adakta.recordCount() < 1)
        return;
    removeApplied(m_fdb.adakta, m_sheet, DBGrid5->datasetModel());
}

void PersonnelFilesArea::undoable(const std::function<void()>& work)
{
    UndoBar::record(m_undo, m_fdb.adakta.connection(), work);
}
