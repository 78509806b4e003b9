/*
 * Lists the deadlines that are due, opens the record behind a row, and prints or exports them.
 * Counting yields m_found, from which showFound() picks the due ones into m_listed; the grid's
 * model reads that vector through a pointer. refresh() counts at once on the window's thread,
 * while refreshInBackground() takes the sources there and counts on another thread, which posts a
 * call to finishRefresh(). m_pending is valid while a count has not been collected, and whoever
 * calls get() on it first settles that count. The widgets, m_found and m_listed are touched on the
 * window's thread alone.
 */
#include "fterminy.h"

#include "appearance.h"
#include "calendarexport.h"
#include "clock.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "fieldformat.h"
#include "filechooser.h"
#include "messages.h"
#include "reportpreview.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

// Shows a vector it does not own: the window keeps the deadlines and must call setDeadlines after
// changing them, so that the view drops its old rows.
class Tterminy::Model final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The order fixes the titles in headerData and the column widths set by the window; Columns,
    // at the end, is their count.
    enum Column { What, Subject, Date, Left, Columns };

    void setDeadlines(const std::vector<Deadline>* deadlines, const QDate& today)
    {
        beginResetModel();
        m_deadlines = deadlines;
        m_today = today;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no rows under a cell, and before the first setDeadlines there is no vector
        // to count.
        return parent.isValid() || !m_deadlines ? 0 : static_cast<int>(m_deadlines->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Columns; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index that passes has a row below rowCount(), so m_deadlines is set and the subscript
        // below is within range.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Deadline& d = (*m_deadlines)[static_cast<size_t>(index.row())];
        const int left = d.daysLeft(m_today);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            switch (index.column()) {
            case What:
                return d.what();
            case Subject:
                return d.subject;
            case Date:
                return d.date.toString(shortDateFormat());
            case Left:
                return Deadlines::remaining(d, m_today);
            }
            return {};
        case Qt::ToolTipRole:
            return d.note.isEmpty() ? QVariant() : QVariant(d.note);
        case DatasetModel::ValueRole:
            // The date is handed over as a date and not as its shown text; the other columns give
            // the text they display.
            return index.column() == Date ? QVariant(d.date) : data(index, Qt::DisplayRole);
        case Qt::ForegroundRole:
            // A deadline that falls today has 0 days left and is not red yet; yesterday's has -1
            // and is.
            return left < 0 ? QVariant(QColor(0xc0, 0x00, 0x00)) : QVariant();
        case Qt::FontRole:
            // There is no lower bound, so a row long past its day stays bold as well as red.
            if (left <= Deadlines::urgentDays) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= Columns)
            return {};
        if (role == DatasetModel::FieldTypeRole)
            return static_cast<int>(section == Date ? FieldType::Date : FieldType::Text);
        if (role != Qt::DisplayRole)
            return {};
        static const char* const titles[] = {"Termin", "Dotyczy", "Data", "Pozostało"};
        return QString::fromUtf8(titles[section]);
    }

private:
    const std::vector<Deadline>* m_deadlines = nullptr;
    QDate m_today;
};

namespace
{

// A double-click on a row, or Enter, opens the deadline of the current row.
class DeadlineView final : public QTableView
{
public:
    DeadlineView(std::function<void()> open, QWidget* parent) : QTableView(parent), m_open(std::move(open)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Handled here, the key does not reach the table's own handling; without a current row it
        // goes there as usual.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            m_open();
            return;
        }
        QTableView::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTableView::mouseDoubleClickEvent(event); // makes the row under the pointer the current one
        // A double-click on the empty space below the rows must not open the row that happens to
        // be current.
        if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
            m_open();
    }

private:
    std::function<void()> m_open;
};

} // namespace

Tterminy::Tterminy(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb), m_model(new Model(this))
{
    setObjectName(QStringLiteral("terminy"));
    setWindowTitle(QStringLiteral("Terminy"));
    setModal(false);
    resize(760, 420);
    auto* column = new QVBoxLayout(this);

    LabelOpis = new QLabel(this);
    LabelOpis->setObjectName(QStringLiteral("LabelOpis"));
    column->addWidget(LabelOpis);

    // The view calls this from its event handlers and not through a signal, so the guard that
    // connectGuarded gives the buttons is put around it here.
    GridTerminy = new DeadlineView(
        [this] { runGuarded(this, [this] { openDeadline(GridTerminy->currentIndex().row()); }); }, this);
    GridTerminy->setObjectName(QStringLiteral("GridTerminy"));
    GridTerminy->setAccessibleName(QStringLiteral("Terminy"));
    GridTerminy->setModel(m_model);
    GridTerminy->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridTerminy->setSelectionMode(QAbstractItemView::SingleSelection);
    GridTerminy->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridTerminy->setWordWrap(false);
    GridTerminy->verticalHeader()->hide();
    GridTerminy->verticalHeader()->setDefaultSectionSize(GridTerminy->fontMetrics().height() + 8);
    GridTerminy->horizontalHeader()->setSectionsClickable(false);
    GridTerminy->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const auto& [section, width] : {std::pair{0, 150}, {1, 320}, {2, 90}, {3, 160}})
        GridTerminy->setColumnWidth(section, width);
    column->addWidget(GridTerminy, 1);

    LabelNieprzypisane = new QLabel(this);
    LabelNieprzypisane->setObjectName(QStringLiteral("LabelNieprzypisane"));
    LabelNieprzypisane->setWordWrap(true);
    column->addWidget(LabelNieprzypisane);

    auto* bar = new QHBoxLayout;
    ButtonDrukuj = glowButton(QStringLiteral("ButtonDrukuj"), QStringLiteral("Drukuj"), this);
    ButtonKalendarz =
        glowButton(QStringLiteral("ButtonKalendarz"), QStringLiteral("Eksportuj do kalendarza (.ics)…"), this);
    ButtonKalendarz->setToolTip(QStringLiteral("Zapisuje wszystkie znane terminy, także te dalsze niż 60 dni, z "
                                               "przypomnieniem na 7 dni przed każdym."));
    ButtonZamknij = glowButton(QStringLiteral("ButtonZamknij"), QStringLiteral("Zamknij"), this);
    ButtonWykonano = glowButton(QStringLiteral("ButtonWykonano"), QStringLiteral("Wykonano"), this);
    ButtonWykonano->setToolTip(
        QStringLiteral("Zapisuje wykonany serwis jako koszt pojazdu; następny termin liczy się od "
                       "niego."));
    ButtonWykonano->hide(); // shown once a service is due
    bar->addWidget(ButtonDrukuj);
    bar->addWidget(ButtonKalendarz);
    bar->addWidget(ButtonWykonano);
    bar->addStretch(1);
    bar->addWidget(ButtonZamknij);
    column->addLayout(bar);
    connectGuarded(ButtonDrukuj, &QPushButton::clicked, this, [this] { ButtonDrukujClick(); });
    connectGuarded(ButtonKalendarz, &QPushButton::clicked, this, [this] { ButtonKalendarzClick(); });
    connect(ButtonZamknij, &QPushButton::clicked, this, &QDialog::close);
    connectGuarded(ButtonWykonano, &QPushButton::clicked, this, [this] { ButtonWykonanoClick(); });
    // setModel above gave the view its selection model, so this connection has to come after it.
    connect(GridTerminy->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateDone(); });
}

// The button is visible while some listed deadline is a service, and enabled while the current row
// is one and there is an opener to call.
void Tterminy::updateDone()
{
    const QModelIndex current = GridTerminy->currentIndex();
    const bool service = current.isValid() && current.row() < static_cast<int>(m_listed.size()) &&
                         m_listed[static_cast<size_t>(current.row())].kind == Deadline::Kind::Service;
    ButtonWykonano->setVisible(std::any_of(m_listed.begin(), m_listed.end(),
                                           [](const Deadline& d) { return d.kind == Deadline::Kind::Service; }));
    ButtonWykonano->setEnabled(service && m_doneOpener);
}

void Tterminy::ButtonWykonanoClick()
{
    const QModelIndex current = GridTerminy->currentIndex();
    if (!current.isValid() || current.row() >= static_cast<int>(m_listed.size()) || !m_doneOpener)
        return;
    // A copy, because a refresh while the opener runs may replace m_listed and leave a reference
    // dangling.
    const Deadline chosen = m_listed[static_cast<size_t>(current.row())];
    if (chosen.kind != Deadline::Kind::Service)
        return;
    m_doneOpener(chosen);
    refresh();
}

Tterminy::~Tterminy()
{
    // Waiting here, while the members still exist, keeps the window whole for the other thread.
    // The call it has queued by then is dropped by Qt together with the window.
    if (m_pending.valid())
        m_pending.wait(); // it tells this window when it is done
}

void Tterminy::refresh()
{
    // get() waits for the count under way and empties m_pending, so the call that count has queued
    // finds nothing of it left to show.
    if (m_pending.valid()) {
        try {
            m_pending.get(); // what it counted is older than what is read now
        } catch (const std::exception&) {
            // and so is what kept it from counting: the registers are read again just below
        }
    }
    // A repeat asked for meanwhile is covered by the reading below.
    m_countAgain = false;
    // Taken once, so that the count and the days left shown in the grid agree even around
    // midnight.
    const QDate today = Clock::today();
    showFound(Deadlines::compute(Deadlines::sources(m_fdb), today), today);
    emit refreshed();
}

void Tterminy::refreshInBackground()
{
    if (m_pending.valid()) {
        // However many requests come while a count runs, they lead to one more count, begun by
        // finishRefresh().
        m_countAgain = true; // the registers changed since it began
        return;
    }
    startCounting();
}

void Tterminy::startCounting()
{
    m_countAgain = false;
    // Kept beside the future, since the day may have changed by the time the result is shown.
    m_pendingDay = Clock::today();
    // Taken here, on the window's thread; counted on another, which tells this window when it is done.
    m_pending = std::async(std::launch::async, [this, sources = Deadlines::sources(m_fdb), today = m_pendingDay] {
        // Told also when the count failed: finishing it raises the error here, in the window's thread.
        const auto tell = qScopeGuard([this] {
            // The guard runs as the lambda is left, a moment before the future is ready; get() in
            // finishRefresh() waits out that moment. The queued call puts the work on the window's
            // thread.
            QMetaObject::invokeMethod(
                this, [this] { runGuarded(this, [this] { finishRefresh(); }); }, Qt::QueuedConnection);
        });
        return Deadlines::compute(sources, today);
    });
}

void Tterminy::finishRefresh()
{
    if (!m_pending.valid())
        return; // shown already (a refresh, or this called before the count told it was done)
    // An error from the count is raised here, and the list shown before stays. After a refresh()
    // in between, a late call may find a newer count in m_pending; it then waits for that one and
    // shows it.
    Deadlines::Found found = m_pending.get();
    showFound(std::move(found), m_pendingDay);
    // This has to follow get(): a new future assigned over an uncollected one from std::async
    // would block until the old count ended.
    if (m_countAgain)
        startCounting();
    emit refreshed();
}

void Tterminy::showFound(Deadlines::Found found, const QDate& today)
{
    m_found = std::move(found);
    std::vector<Deadline> listed = Deadlines::due(m_found.all, today);
    // Unchanged, the rows stay as they are: a click that brings the window to the front is not lost to a reset.
    if (listed != m_listed || today != m_today) {
        // The selected deadline is remembered by its uid, read before m_listed is replaced,
        // because its row number may differ in the new list. One that is no longer listed leaves
        // nothing selected.
        const QModelIndex current = GridTerminy->currentIndex();
        const QString selected = current.isValid() ? m_listed[static_cast<size_t>(current.row())].uid() : QString();
        m_listed = std::move(listed);
        m_today = today;
        // Needed also when just the day has changed, as the days left, the red and the bold are
        // reckoned from it.
        m_model->setDeadlines(&m_listed, today);
        for (size_t i = 0; i < m_listed.size(); ++i)
            if (m_listed[i].uid() == selected)
                GridTerminy->selectRow(static_cast<int>(i));
    }

    LabelOpis->setText(m_listed.empty()
                           ? QStringLiteral("Nic nie jest po terminie i nic nie upływa w najbliższych %1 dniach.")
                                 .arg(Deadlines::listedDays)
                           : QStringLiteral("Terminy po czasie i upływające w najbliższych %1 dniach, od "
                                            "najbliższego. Dwuklik otwiera pojazd, pracownika albo akta osobowe.")
                                     .arg(Deadlines::listedDays) +
                                 (m_found.unread.isEmpty() ? QString() : QLatin1Char(' ') + m_found.unread));
    // Resetting the model clears the current row without a currentRowChanged, so the button is
    // brought up to date here.
    updateDone();
    LabelNieprzypisane->setVisible(m_found.untiedPolicies > 0);
    LabelNieprzypisane->setText(
        QStringLiteral("Polisy i winiety nieprzypisane do żadnego pojazdu (%1) nie mają tu terminów. Przypisz je na "
                       "karcie pojazdu, na stronie „Ubezpieczenia/Winiety”, przyciskiem „Edytuj”.")
            .arg(m_found.untiedPolicies));
}

bool Tterminy::anyUrgent() const
{
    // Judged by today's date and not by m_today, so the answer moves on with the day even if the
    // list was counted earlier.
    return Deadlines::anyUrgent(m_listed, Clock::today());
}

void Tterminy::openDeadline(int row)
{
    // Without a current row the grid passes -1, which ends here.
    if (row < 0 || row >= static_cast<int>(m_listed.size()) || !m_opener)
        return;
    // Copied for the same reason as in ButtonWykonanoClick.
    const Deadline chosen = m_listed[static_cast<size_t>(row)];
    m_opener(chosen);
    refresh();
}

ReportPreview* Tterminy::ButtonDrukujClick()
{
    // Each click makes a new preview, which deletes itself when closed: the returned pointer is
    // good until then. open() does not wait for the closing.
    auto* preview = new ReportPreview(std::make_unique<GridReport>(*GridTerminy, QStringLiteral("Terminy")), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
    return preview;
}

void Tterminy::ButtonKalendarzClick()
{
    const QString path =
        FileChooser::askSave(this, QStringLiteral("Eksportuj do kalendarza"),
                             QDir(FileChooser::documentsFolder()).filePath(QStringLiteral("terminy.ics")),
                             QStringLiteral("Kalendarz iCalendar (*.ics)"), QStringLiteral("ics"));
    if (path.isEmpty())
        return;
    // The file should hold the registers as they are now; this also waits for a background count
    // and discards its result.
    refresh();
    // Taken from all the deadlines found and not from m_listed, which holds just the due ones.
    const std::vector<Deadline> all = Deadlines::sorted(m_found.all);
    CalendarExport::write(path, all, QDateTime::currentDateTimeUtc());
    // The path and the note go in through one arg() call, so a percent sign with a digit in the
    // path is not taken for a place to fill.
    Messages::information(this, QStringLiteral("Zapisano terminy (%1) w pliku „%2”. Zaimportuj go w kalendarzu "
                                               "(Thunderbird, Outlook, Kalendarz Google); ponowny import uaktualnia "
                                               "te same wydarzenia.%3")
                                    .arg(all.size())
                                    .arg(QDir::toNativeSeparators(path),
                                         m_found.unread.isEmpty() ? QString() : QLatin1Char(' ') + m_found.unread));
}

bool Tterminy::event(QEvent* event)
{
    // Done in the background so that coming to the front is not held up by the count; the event
    // still goes on to QDialog.
    if (event->type() == QEvent::WindowActivate)
        runGuarded(this, [this] { refreshInBackground(); });
    return QDialog::event(event);
}
