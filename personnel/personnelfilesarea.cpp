#include "personnelfilesarea.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "history.h"
#include "schema.h"

#include <QTabWidget>

#include "appearance.h"
#include "applyreport.h"
#include "dbgrid.h"
#include "fakta.h"
#include "ffdb.h"
#include "messages.h"
#include "undobar.h"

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

    connectGuarded(AdvGlowButton15, &QPushButton::clicked, m_sheet,
                   [this] { undoable([this] { AdvGlowButton15Click(); }); });
    connectGuarded(AdvGlowButton17, &QPushButton::clicked, m_sheet,
                   [this] { undoable([this] { AdvGlowButton17Click(); }); });
    connectGuarded(AdvGlowButton16, &QPushButton::clicked, m_sheet,
                   [this] { undoable([this] { AdvGlowButton16Click(); }); });
    connectGuarded(DBGrid5, &DBGrid::rowDoubleClicked, m_sheet,
                   [this] { undoable([this] { AdvGlowButton17Click(); }); });
    DBGrid5->setReportTitle([] { return QStringLiteral("Akta osobowe"); });
    connect(AdvGlowButton19, &QPushButton::clicked, DBGrid5, &DBGrid::printPreview);
}

void PersonnelFilesArea::AdvGlowButton15Click()
{
    const qint64 id = m_fdb.takeId();
    m_fdb.adakta.insert();
    m_fdb.adakta.setFieldValue(QStringLiteral("id"), id);
    m_akta->filterHistoryToCurrentFile();
    m_akta->showOnFirstPage();
}

void PersonnelFilesArea::AdvGlowButton17Click()
{
    if (m_fdb.adakta.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pracownika"));
        return;
    }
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
        files.setCurrentRow(row);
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
    if (m_fdb.adakta.recordCount() < 1)
        return;
    removeApplied(m_fdb.adakta, m_sheet, DBGrid5->datasetModel());
}

void PersonnelFilesArea::undoable(const std::function<void()>& work)
{
    UndoBar::record(m_undo, m_fdb.adakta.connection(), work);
}

int PersonnelFilesArea::offerEmployeeKeys()
{
    Dataset& files = m_fdb.adakta;
    const Dataset& staff = m_fdb.adprac;
    const QString tie = QLatin1String(PersonnelColumns::employee);
    const int tied = files.columnIndex(tie), fileName = files.columnIndex(QStringLiteral("NAZWISKOIMIE"));
    const int id = staff.columnIndex(QStringLiteral("id")), name = staff.columnIndex(QStringLiteral("NAZWISKOIMIE"));
    if (tied < 0 || fileName < 0 || id < 0 || name < 0 || files.state() != Dataset::State::Browse)
        return 0;
    QHash<QString, QList<qint64>> byName;
    QHash<qint64, QString> shown;
    for (int r = 0; r < staff.recordCount(); ++r)
        if (!staff.value(r, id).isNull()) {
            const qint64 key = staff.value(r, id).toLongLong();
            byName[DatasetModel::fold(staff.value(r, name).toString().simplified())] << key;
            shown.insert(key, staff.value(r, name).toString().simplified());
        }
    struct Proposal {
        qint64 fileKey;
        qint64 employee;
    };
    QList<Proposal> proposals;
    QStringList lines;
    for (int r = 0; r < files.recordCount(); ++r) {
        if (!files.value(r, tied).isNull())
            continue;
        const QString n = files.value(r, fileName).toString().simplified();
        const QList<qint64> same = byName.value(DatasetModel::fold(n));
        if (same.size() != 1)
            continue; // none or several of that name: the clerk ties it on the page "Przechowywanie"
        proposals.append({files.rowKey(r), same.first()});
        lines << QStringLiteral("• %1 → %2 (nr %3)").arg(n, shown.value(same.first())).arg(same.first());
    }
    if (proposals.isEmpty())
        return 0;
    constexpr qsizetype listed = 15;
    if (lines.size() > listed)
        lines = lines.mid(0, listed) << QStringLiteral("• … i jeszcze %1").arg(proposals.size() - listed);
    const bool yes = Messages::confirmAction(
        m_sheet,
        QStringLiteral("Akta osobowe zapisane wcześniej nie są jeszcze powiązane z pracownikami. Program proponuje "
                       "powiązania według nazwiska:\n\n%1\n\nPowiązać akta z tymi pracownikami? Powiązanie można potem "
                       "zmienić na stronie „Przechowywanie” akt osobowych; pytanie nie wróci.")
            .arg(lines.join(QLatin1Char('\n'))),
        QStringLiteral("Powiąż"));
    History::Action action({&files.connection()}, yes ? QStringLiteral("Powiązano akta osobowe z pracownikami")
                                                      : QStringLiteral("Nie powiązano akt osobowych z pracownikami"));
    const int current = files.currentRow();
    for (const Proposal& p : std::as_const(proposals))
        for (int r = 0; r < files.recordCount(); ++r)
            if (files.rowKey(r) == p.fileKey) {
                files.setCurrentRow(r);
                files.edit();
                files.setFieldValue(tie, yes ? p.employee : 0);
                files.post();
                break;
            }
    if (current >= 0 && current < files.recordCount())
        files.setCurrentRow(current);
    if (files.applyUpdates() > 0)
        throw Error(files.pendingErrors().value(0));
    return yes ? static_cast<int>(proposals.size()) : 0;
}
