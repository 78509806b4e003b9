/*
 * Builds the personnel files sheet, a grid over a strip of buttons, and carries out adding,
 * editing, deleting and printing there. Clicks and double clicks pass through one undo recorder
 * into handlers that check the user's rights, move the shared dataset into insert or edit state
 * and open the file form on its current row. Because the form, the access log and the history
 * filter work from that row, it has to be set before they are called. A second path proposes ties
 * between files and employees by name, shows a bar while proposals exist, and stores the clerk's
 * answer.
 */
#include "personnelfilesarea.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "history.h"
#include "schema.h"

#include <QTabWidget>

#include "accesslog.h"
#include "appearance.h"
#include "applyreport.h"
#include "dbgrid.h"
#include "fakta.h"
#include "ffdb.h"
#include "messages.h"
#include "undobar.h"
#include "schema.h"

#include <QHBoxLayout>
#include <QLabel>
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

    // The button handlers that change data run inside undoable(), so a new one should be wired the
    // same way; printing further down changes nothing and is connected directly.
    connectGuarded(AdvGlowButton15, &QPushButton::clicked, m_sheet,
                   [this] { undoable([this] { AdvGlowButton15Click(); }); });
    connectGuarded(AdvGlowButton17, &QPushButton::clicked, m_sheet,
                   [this] { undoable([this] { AdvGlowButton17Click(); }); });
    connectGuarded(AdvGlowButton16, &QPushButton::clicked, m_sheet,
                   [this] { undoable([this] { AdvGlowButton16Click(); }); });
    // A double click takes the same route as the edit button and still works while that button is
    // hidden, so the rights check inside the handler is what stops a user who may not change
    // files.
    connectGuarded(DBGrid5, &DBGrid::rowDoubleClicked, m_sheet,
                   [this] { undoable([this] { AdvGlowButton17Click(); }); });
    DBGrid5->setReportTitle([] { return QStringLiteral("Akta osobowe"); });
    connect(AdvGlowButton19, &QPushButton::clicked, DBGrid5, &DBGrid::printPreview);
}

void PersonnelFilesArea::followRights()
{
    // This only decides which buttons are seen. Each handler asks for its right again, since
    // hiding a button does not close the other ways to reach the handler.
    const Rights& rights = m_fdb.rights();
    const QString files = QLatin1String(Tables::personnelFiles);
    AdvGlowButton15->setVisible(rights.may(files, Rights::Operation::Add));
    AdvGlowButton17->setVisible(rights.may(files, Rights::Operation::Change));
    AdvGlowButton16->setVisible(rights.may(files, Rights::Operation::Delete));
}

void PersonnelFilesArea::recordOpening()
{
    // Logs whichever row is current, so callers select the file first. When the dataset has no
    // name column the entry is still written, with an empty name.
    const Dataset& files = m_fdb.adakta;
    const QString who = files.columnIndex(QStringLiteral("NAZWISKOIMIE")) >= 0
                            ? files.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified()
                            : QString();
    AccessLog::opened(files.connection(), QLatin1String(Tables::personnelFiles), files.rowKey(files.currentRow()), who,
                      QStringLiteral("akta osobowe"));
}

void PersonnelFilesArea::AdvGlowButton15Click()
{
    // The right is required before takeId(), so a refused user does not use up an id.
    m_fdb.rights().require(QLatin1String(Tables::personnelFiles), Rights::Operation::Add);
    const qint64 id = m_fdb.takeId();
    m_fdb.adakta.insert();
    // The id goes into the new row before the history is filtered, because the filter follows the
    // current file and would otherwise meet a row without its key.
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
    // The opening is logged before the form appears, so it is on record even when the clerk closes
    // the form without changing anything.
    recordOpening();
    m_akta->filterHistoryToCurrentFile();
    m_fdb.adakta.edit();
    m_akta->showOnFirstPage();
}

// Opens the file with this id straight on its deadlines page. Returns true once the form has been
// shown and closed, and false when no row has the id, the id column is missing or there is no
// form.
bool PersonnelFilesArea::editFileDeadlines(qint64 id)
{
    Dataset& files = m_fdb.adakta;
    const int key = files.columnIndex(QStringLiteral("id"));
    for (int row = 0; row < files.recordCount() && key >= 0 && m_akta; ++row) {
        // Null is tested separately because toLongLong() turns it into 0, which would make a row
        // without an id match a search for 0.
        if (files.value(row, key).isNull() || files.value(row, key).toLongLong() != id)
            continue;
        m_fdb.rights().require(QLatin1String(Tables::personnelFiles), Rights::Operation::Change);
        files.setCurrentRow(row);
        recordOpening();
        m_akta->filterHistoryToCurrentFile();
        files.edit();
        // The page is chosen before exec(), which does not return until the form is closed.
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

QList<PersonnelFilesArea::KeyProposal> PersonnelFilesArea::keyProposals() const
{
    QList<KeyProposal> proposals;
    const Dataset& files = m_fdb.adakta;
    const Dataset& staff = m_fdb.adprac;
    // Both datasets must have their key and name columns; if one is missing there are no proposals
    // rather than wrong ones.
    const int tied = files.columnIndex(QLatin1String(PersonnelColumns::employee)),
              fileName = files.columnIndex(QStringLiteral("NAZWISKOIMIE"));
    const int id = staff.columnIndex(QStringLiteral("id")), name = staff.columnIndex(QStringLiteral("NAZWISKOIMIE"));
    if (tied < 0 || fileName < 0 || id < 0 || name < 0)
        return proposals;
    QHash<QString, QList<qint64>> byName;
    QHash<qint64, QString> shown;
    for (int r = 0; r < staff.recordCount(); ++r)
        if (!staff.value(r, id).isNull()) {
            const qint64 key = staff.value(r, id).toLongLong();
            // Names are compared folded and with their spaces simplified, while `shown` keeps the
            // readable spelling for the question. Employees sharing a name collect under one key,
            // which is how ambiguity is noticed below.
            byName[DatasetModel::fold(staff.value(r, name).toString().simplified())] << key;
            shown.insert(key, staff.value(r, name).toString().simplified());
        }
    for (int r = 0; r < files.recordCount(); ++r) {
        // Only null means undecided. A refused proposal is stored as 0, which is not null, so that
        // file is passed over from then on.
        if (!files.value(r, tied).isNull())
            continue;
        const QString n = files.value(r, fileName).toString().simplified();
        const QList<qint64> same = byName.value(DatasetModel::fold(n));
        if (same.size() != 1)
            continue; // none or several of that name: the clerk ties it on the page "Przechowywanie"
        proposals.append({files.rowKey(r), same.first(),
                          QStringLiteral("• %1 → %2 (nr %3)").arg(n, shown.value(same.first())).arg(same.first())});
    }
    return proposals;
}

void PersonnelFilesArea::showKeyOffer()
{
    // Proposals are counted only in browse state; during an insert or edit the count is 0 and the
    // bar stays hidden.
    const qsizetype count = m_fdb.adakta.state() == Dataset::State::Browse ? keyProposals().size() : 0;
    if (count == 0) {
        if (keysBar)
            keysBar->hide();
        return;
    }
    // The bar is created on first need and afterwards only hidden or shown with a new count.
    if (!keysBar) {
        // A bar above the grid, not a question in the way: the clerk ties the files when it suits.
        keysBar = new QWidget(m_sheet);
        keysBar->setObjectName(QStringLiteral("PowiazanieAkt"));
        auto* row = new QHBoxLayout(keysBar);
        row->setContentsMargins(6, 4, 6, 4);
        auto* text = new QLabel(keysBar);
        text->setObjectName(QStringLiteral("PowiazanieAktOpis"));
        text->setWordWrap(true);
        keysButton = glowButton(QStringLiteral("PowiazAkta"), QStringLiteral("Powiąż z pracownikami…"), keysBar);
        keysButton->setAccessibleName(QStringLiteral("Powiąż akta osobowe z pracownikami"));
        row->addWidget(text, 1);
        row->addWidget(keysButton);
        if (auto* column = qobject_cast<QVBoxLayout*>(m_sheet->layout()))
            column->insertWidget(0, keysBar);
        connectGuarded(keysButton, &QPushButton::clicked, m_sheet, [this] {
            offerEmployeeKeys();
            // Runs again after the answer: accepted and refused files are no longer null, so the
            // count drops and the bar hides. If the offer was left without storing anything, it
            // stays.
            showKeyOffer();
        });
    }
    keysBar->findChild<QLabel*>(QStringLiteral("PowiazanieAktOpis"))
        ->setText(QStringLiteral("Akta osobowe zapisane wcześniej (%1) nie są powiązane z pracownikami: program "
                                 "proponuje powiązania według nazwiska.")
                      .arg(count));
    keysBar->show();
}

int PersonnelFilesArea::offerEmployeeKeys()
{
    Dataset& files = m_fdb.adakta;
    if (files.state() != Dataset::State::Browse)
        return 0;
    const QList<KeyProposal> proposals = keyProposals();
    if (proposals.isEmpty())
        return 0;
    QStringList lines;
    for (const KeyProposal& p : proposals)
        lines << p.line;
    // Keeps the question short: with 18 proposals, 15 are listed and a last line says 3 more. The
    // answer still applies to all 18.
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
    const QString tie = QLatin1String(PersonnelColumns::employee);
    History::Action action({&files.connection()}, yes ? QStringLiteral("Powiązano akta osobowe z pracownikami")
                                                      : QStringLiteral("Nie powiązano akt osobowych z pracownikami"));
    // Proposals carry row keys, not positions, so the current position of each file is looked up
    // here, and a file no longer present is skipped.
    QHash<qint64, int> rowOfKey;
    for (int r = 0; r < files.recordCount(); ++r)
        rowOfKey.insert(files.rowKey(r), r);
    const int current = files.currentRow();
    for (const KeyProposal& p : proposals) {
        const auto row = rowOfKey.constFind(p.fileKey);
        if (row == rowOfKey.constEnd())
            continue;
        files.setCurrentRow(*row);
        files.edit();
        // A refusal is written too, as 0, which keeps the promise that the question will not
        // return.
        files.setFieldValue(tie, yes ? p.employee : 0);
        files.post();
    }
    // The loop moved the current row, so the clerk's selection is put back, before applying so
    // that it also holds when an error is thrown.
    if (current >= 0 && current < files.recordCount())
        files.setCurrentRow(current);
    // post() only closes each row's edit; the changes are applied here together, and the first
    // pending error is thrown if some fail.
    if (files.applyUpdates() > 0)
        throw Error(files.pendingErrors().value(0));
    return yes ? static_cast<int>(proposals.size()) : 0;
}
