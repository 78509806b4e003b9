/*
 * Lists the records found in the bins of several connections in one table, newest deletion first,
 * and lets the user bring one back or empty the bins. reload() collects the deletions from each
 * connected Connection, sorts them and hands them to the model, so a list row is an index into the
 * model's entries. Restoring and emptying both end in reload(), which also sets the count, the
 * buttons and the selection. After a restore the m_reread callback gets the names of the affected
 * tables before the list is read again.
 */
#include "binwindow.h"

#include "connection.h"
#include "history.h"
#include "messages.h"
#include "registerwords.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
// A deletion together with the connection it was read from: the list mixes several connections,
// and restoreRow() must pass a deletion's id back to the one it came from.
struct Entry {
    Connection* connection;
    History::Change deletion;
};
} // namespace

class BinWindow::Model final : public QAbstractTableModel
{
public:
    // The order is shared with the titles in headerData(); Columns comes last and so is the number
    // of columns.
    enum Column { When, Who, Desk, Table, Record, Columns };
    using QAbstractTableModel::QAbstractTableModel;
    std::vector<Entry> entries;

    // Replaces the whole list as a model reset, which makes the view drop its current row;
    // reload() therefore selects a row again afterwards.
    void setEntries(std::vector<Entry> e)
    {
        beginResetModel();
        entries = std::move(e);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(entries.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The text shown also serves as tooltip, so a cell cut short can be read in full, and as
        // the accessible text. Other roles get nothing.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
            (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole))
            return {};
        const History::Change& c = entries[static_cast<size_t>(index.row())].deletion;
        switch (index.column()) {
        case When:
            return c.when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        case Who:
            return c.who;
        case Desk:
            return c.desk;
        case Table:
            return RegisterWords::table(c.table);
        // A record without a recognisable name is shown by its key, so key 17 gives "nr 17".
        case Record: {
            const QString name = RegisterWords::record(c.table, c.changes);
            return name.isEmpty() ? QStringLiteral("nr %1").arg(c.key) : name;
        }
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const titles[] = {"Usunięto", "Kto", "Stanowisko", "Rejestr", "Rekord"};
        return section >= 0 && section < Columns ? QString::fromUtf8(titles[section]) : QVariant();
    }
};

// The window keeps plain pointers to the connections and uses them at each reload, restore and
// emptying, so they must outlive it. The list is filled at the very end, once the model, the count
// and the buttons that reload() touches exist.
BinWindow::BinWindow(std::vector<Connection*> connections, Reread reread, QWidget* parent)
    : QDialog(parent), m_connections(std::move(connections)), m_reread(std::move(reread))
{
    setObjectName(QStringLiteral("BinWindow"));
    setWindowTitle(QStringLiteral("Kosz"));
    setAccessibleName(windowTitle());
    auto* column = new QVBoxLayout(this);
    auto* about = new QLabel(QStringLiteral("Rekordy usunięte z rejestrów. „Przywróć” przywraca wybrany rekord z jego "
                                            "danymi i numerem, więc wpisy z nim powiązane (np. urlopy pracownika) "
                                            "znów do niego należą."),
                             this);
    about->setWordWrap(true);
    column->addWidget(about);
    m_model = new Model(this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("binList"));
    m_list->setAccessibleName(QStringLiteral("Usunięte rekordy"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(m_list, 1);
    auto* strip = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("binCount"));
    m_restore = new QPushButton(QStringLiteral("&Przywróć"), this);
    m_restore->setObjectName(QStringLiteral("binRestore"));
    m_restore->setAccessibleName(QStringLiteral("Przywróć wybrany rekord"));
    m_empty = new QPushButton(QStringLiteral("&Opróżnij kosz"), this);
    m_empty->setObjectName(QStringLiteral("binEmpty"));
    auto* close = new QPushButton(QStringLiteral("&Zamknij"), this);
    close->setObjectName(QStringLiteral("binClose"));
    strip->addWidget(m_count, 1);
    strip->addWidget(m_restore);
    strip->addWidget(m_empty);
    strip->addWidget(close);
    column->addLayout(strip);
    connectGuarded(m_restore, &QPushButton::clicked, this, [this] {
        const QModelIndex current = m_list->currentIndex();
        if (!current.isValid()) {
            Messages::information(this, QStringLiteral("Wybierz rekord do przywrócenia."));
            return;
        }
        restoreRow(current.row());
    });
    // No sorting proxy stands between view and model, so the row clicked is passed on unchanged.
    connect(m_list, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { runGuarded(this, [&] { restoreRow(index.row()); }); });
    // The question is asked here; empty() itself does not ask.
    connectGuarded(m_empty, &QPushButton::clicked, this, [this] {
        if (m_model->entries.empty())
            return;
        if (Messages::askDefaultNo(this, QStringLiteral("Opróżnić kosz? Usunięte rekordy (%1) nie będą już oferowane "
                                                        "do przywrócenia. Historia zmian zachowa, kto i kiedy je "
                                                        "usunął.")
                                             .arg(m_model->entries.size())))
            empty();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(820, 480);
    reload();
}

// Connections that are not open are passed over, so their deletions are missing from the list
// until a reload finds them connected.
void BinWindow::reload()
{
    std::vector<Entry> entries;
    for (Connection* c : m_connections)
        if (c->isConnected())
            for (const History::Change& d : History::bin(*c))
                entries.push_back({c, d});
    // Each connection's deletions were appended in turn, so the sort by time mixes them into one
    // list. Being stable, it keeps deletions of the same moment in the order they were read.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.deletion.when > b.deletion.when; });
    // Taken before the entries are moved into the model, as the local vector cannot be counted on
    // afterwards.
    const int n = static_cast<int>(entries.size());
    m_model->setEntries(std::move(entries));
    m_count->setText(n == 0 ? QStringLiteral("Kosz jest pusty.") : QStringLiteral("Rekordów w koszu: %1").arg(n));
    m_count->setAccessibleName(m_count->text());
    m_restore->setEnabled(n > 0);
    m_empty->setEnabled(n > 0);
    if (n > 0)
        m_list->setCurrentIndex(m_model->index(0, 0));
}

// A row outside the list is ignored. An error raised by the restore leaves this method at once, so
// neither the callback nor the reload runs and the list stays as it was.
void BinWindow::restoreRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_model->entries.size()))
        return;
    // A copy, because the callback and reload() may replace the model's entries while it is still
    // needed.
    const Entry entry = m_model->entries[static_cast<size_t>(row)];
    const QStringList tables = History::restore(*entry.connection, entry.deletion.id);
    if (m_reread)
        m_reread(*entry.connection, tables);
    reload();
}

// Works through the connections one after another; an error from one leaves the later ones
// untouched and skips the reload.
void BinWindow::empty()
{
    for (Connection* c : m_connections)
        if (c->isConnected())
            History::emptyBin(*c);
    reload();
}
