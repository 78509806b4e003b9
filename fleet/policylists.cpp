/*
 * Runs the four policy grids of a vehicle card. The constructor binds each grid to its dataset,
 * and follow() then narrows the rows to one vehicle plus those tied to none, and sets which
 * buttons work. Adding and editing go through one shared dialog, which is given the vehicle that
 * follow() stored, so follow() has to come first. Changes stay pending in the datasets until
 * apply() writes them or cancel() is called.
 */
#include "policylists.h"

#include "applyreport.h"
#include "dbgrid.h"
#include "fdpolisa.h"
#include "ffdb.h"
#include "messages.h"
#include "policytables.h"
#include "vehiclerows.h"

#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <tuple>

namespace
{

// The order must match the column list given to bind() in the constructor, since the code below
// tells cells apart by these numbers.
enum Column { Until, Insurer, Number, Value, Vehicle };

// Works from a cell in any column of the row. An invalid index also counts as untied, because its
// data is a null QVariant, so callers that may hold one check isValid() first.
bool untied(const QModelIndex& index)
{
    return index.siblingAtColumn(Vehicle).data(DatasetModel::ValueRole).isNull();
}

QString cellText(const QModelIndex& index, const std::function<QString()>& vehicleName)
{
    // The row's own key is not looked up: a row with a vehicle gets the card's label. That holds
    // only because the filter set in follow() lets in no other vehicle's rows.
    if (index.column() == Vehicle)
        return untied(index) ? PolicyLists::untiedText() : vehicleName();
    if (index.column() == Value)
        return formatZloty(index.data(DatasetModel::ValueRole));
    return index.data().toString();
}

// Money in Polish, and rows of older files that no vehicle owns in grey italics, named as such.
class PolicyDelegate final : public QStyledItemDelegate
{
public:
    PolicyDelegate(std::function<QString()> vehicleName, QObject* parent)
        : QStyledItemDelegate(parent), m_vehicleName(std::move(vehicleName))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call comes first because it fills the option from the model and would overwrite
        // the text and alignment set below.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = cellText(index, m_vehicleName);
        if (index.column() == Value)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        if (untied(index)) {
            option->font.setItalic(true);
            option->palette.setColor(QPalette::Text, QColor(0x6a, 0x6a, 0x6a));
        }
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid() && untied(index)) {
            QToolTip::showText(event->globalPos(),
                               QStringLiteral("Pozycja z wcześniejszego pliku, nieprzypisana do pojazdu. Przypisz ją "
                                              "do tego pojazdu przyciskiem „Edytuj”."),
                               view);
            // True tells the view that the event is handled; other rows fall through to the
            // default tooltip.
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    std::function<QString()> m_vehicleName;
};

QString objectPrefix(const PolicyTable& t)
{
    return QLatin1String(t.table);
}

} // namespace

PolicyLists::PolicyLists(std::array<List, 4> lists, std::function<QString()> vehicleName,
                         std::function<QString()> vehicleLabel, QWidget* card)
    : QObject(card), m_lists(lists), m_vehicleName(std::move(vehicleName)), m_vehicleLabel(std::move(vehicleLabel)),
      m_card(card), m_dialog(new Tdpolisa(card))
{
    for (const List& l : m_lists) {
        const PolicyTable& t = *l.table;
        // A view does not own its model, so the one that bind() replaces is remembered here and
        // deleted once the grid has let go of it.
        QAbstractItemModel* before = l.grid->model();
        // Narrower columns than the card's own, to make room for the vehicle a row belongs to.
        l.grid->bind(*l.source, {{QLatin1String(t.until), QStringLiteral("Ważna do"), 95},
                                 {QLatin1String(t.insurer), QStringLiteral("Ubezpieczyciel"), 185},
                                 {QLatin1String(t.number), QStringLiteral("Nr polisy"), 160},
                                 {QLatin1String(t.value), QStringLiteral("Wartość"), 110},
                                 {QLatin1String(FleetColumns::vehicle), QStringLiteral("Pojazd"), 120}});
        delete before;
        // setItemDelegate() takes no ownership; the grid as parent is what frees the delegate.
        l.grid->setItemDelegate(new PolicyDelegate(m_vehicleLabel, l.grid));
        l.grid->setAccessibleName(QString::fromUtf8(t.caption));

        const QString prefix = objectPrefix(t);
        const QString what = QString::fromUtf8(t.title);
        const std::tuple<QToolButton*, const char*, const char*, QString> buttons[] = {
            {l.add, "Add", "list-add", QStringLiteral("Dodaj: %1").arg(what)},
            {l.edit, "Edit", "document-properties", QStringLiteral("Edytuj")},
            {l.remove, "Delete", "list-remove", QStringLiteral("Usuń: %1").arg(what)}};
        for (const auto& [button, suffix, icon, name] : buttons) {
            button->setObjectName(prefix + QLatin1String(suffix));
            button->setIcon(QIcon::fromTheme(QLatin1String(icon)));
            button->setText(name);
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setToolTip(name);
            button->setAccessibleName(name);
        }
        // Each lambda holds its own copy of the List, so it does not depend on the loop variable.
        connectGuarded(l.add, &QToolButton::clicked, m_card, [this, l] { add(l); });
        connectGuarded(l.edit, &QToolButton::clicked, m_card, [this, l] { edit(l); });
        connectGuarded(l.remove, &QToolButton::clicked, m_card, [this, l] { remove(l); });
        connectGuarded(l.grid, &DBGrid::rowDoubleClicked, m_card, [this, l] { edit(l); });
    }
}

QString PolicyLists::shownText(const QModelIndex& index) const
{
    return cellText(index, m_vehicleLabel);
}

// The index is not checked here and must be 0 to 3, unlike in select(), where at() throws when it
// is out of range.
Dataset& PolicyLists::dataset(int i) const
{
    return m_lists[static_cast<size_t>(i)].source->dataset();
}

bool PolicyLists::select(int list, qint64 key)
{
    const List& l = m_lists.at(static_cast<size_t>(list));
    Dataset& d = l.source->dataset();
    for (int row = 0; row < d.recordCount(); ++row) {
        if (d.rowKey(row) != key)
            continue;
        d.setCurrentRow(row);
        l.grid->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // When no row has the key, the current row and the focus stay as they were.
    return false;
}

// A dataset without the vehicle column cannot be filtered by it or hold a tie, so follow() leaves
// its filter alone and disables all three buttons.
bool PolicyLists::tied(const List& l) const
{
    return l.source->dataset().columnIndex(QLatin1String(FleetColumns::vehicle)) >= 0;
}

void PolicyLists::follow(const QVariant& vehicle)
{
    m_vehicle = vehicle;
    for (const List& l : m_lists) {
        const bool canTie = tied(l);
        // Vehicle 7 gives "IDAUTA = 7 OR IDAUTA IS NULL". With a null vehicle only untied rows
        // remain, and they can be removed but not edited, as there is nothing to tie them to.
        if (canTie)
            l.source->dataset().refilter(
                vehicle.isNull() ? QStringLiteral("IDAUTA IS NULL")
                                 : QStringLiteral("IDAUTA = %1 OR IDAUTA IS NULL").arg(vehicle.toLongLong()));
        l.add->setEnabled(canTie && !vehicle.isNull());
        l.edit->setEnabled(canTie && !vehicle.isNull());
        l.remove->setEnabled(canTie);
    }
}

QList<Dataset*> PolicyLists::datasets() const
{
    QList<Dataset*> all;
    for (const List& l : m_lists)
        all << &l.source->dataset();
    return all;
}

void PolicyLists::release()
{
    VehicleRows::release(datasets());
}

int PolicyLists::pendingCount() const
{
    int pending = 0;
    for (const List& l : m_lists)
        pending += l.source->dataset().pendingCount();
    return pending;
}

int PolicyLists::apply()
{
    int refused = 0;
    // A list that reports refusals does not stop the later ones; their results are added up.
    for (const List& l : m_lists)
        if (l.source->dataset().pendingCount() > 0)
            refused += applyReported(l.source->dataset(), m_card);
    return refused;
}

void PolicyLists::cancel()
{
    VehicleRows::cancel(datasets());
}

void PolicyLists::add(const List& l)
{
    // The button's state doubles as the precondition: without it a null vehicle would reach the
    // dialog as key 0.
    if (!l.add->isEnabled())
        return;
    m_dialog->openNew(l.source->dataset(), *l.table, m_vehicle.toLongLong(), m_vehicleName());
}

void PolicyLists::edit(const List& l)
{
    // Needed because a double click on the grid also lands here, even while the button is
    // disabled.
    if (!l.edit->isEnabled())
        return;
    if (l.source->dataset().recordCount() < 1) {
        Messages::information(m_card, QString::fromUtf8(l.table->choose));
        return;
    }
    m_dialog->openCurrent(l.source->dataset(), *l.table, m_vehicle.toLongLong(), m_vehicleName());
}

void PolicyLists::remove(const List& l)
{
    if (!l.remove->isEnabled())
        return;
    if (l.source->dataset().recordCount() < 1) {
        Messages::information(m_card, QString::fromUtf8(l.table->choose));
        return;
    }
    l.source->dataset().remove(); // pending like every change of the card
}
