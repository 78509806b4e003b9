/*
 * Runs the cost page of a vehicle card: a grid of entries, three buttons and a line of totals,
 * bound to one vehicle at a time. follow() names that vehicle, and the filter, the buttons and the
 * totals depend on it. Adding and editing go through one dialog, which vehicle() supplies with
 * earlier odometer readings, suppliers and services. Changes stay pending in the shared cost
 * dataset until apply() or cancel(), and the totals are recomputed after a posted entry or a
 * deletion.
 */
#include "costlist.h"

#include "applyreport.h"
#include "dbgrid.h"
#include "ffdb.h"
#include "messages.h"
#include "policytables.h"
#include "schema.h"
#include "vehiclerows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <numeric>

namespace
{

// The values are grid column numbers, so their order must match the column list passed to bind()
// in the constructor. The delegate, shownText() and the sort in follow() rely on it.
enum Column { Date, Odometer, Kind, Scope, Gross, Litres, Supplier };

const QLocale& polish()
{
    static const QLocale locale(QLocale::Polish, QLocale::Poland);
    return locale;
}

// Amounts in złoty, litres and kilometres as a Polish reader writes them, right-aligned.
class CostDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class has to run first: it fills the text and alignment from the model, which
        // the lines below then replace.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = CostList::shownText(index);
        if (index.column() == Gross || index.column() == Litres || index.column() == Odometer)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

} // namespace

QString CostList::shownText(const QModelIndex& index)
{
    // Amounts and numbers are formatted from the raw value instead of the display text, so that
    // the Polish separators are applied here.
    const QVariant v = index.data(DatasetModel::ValueRole);
    switch (index.column()) {
    case Gross:
        return formatZloty(v);
    case Litres:
        // A null stays blank, so that a cost without fuel doesn't read as 0,00; a stored 45.5
        // shows as 45,50.
        return v.isNull() ? QString() : polish().toString(v.toDouble(), 'f', 2);
    case Odometer:
        return v.isNull() ? QString() : polish().toString(v.toLongLong());
    default:
        return index.data().toString();
    }
}

// This object and the dialog are children of the card, so Qt deletes them with it, while the grid,
// buttons and label belong to the page. No vehicle is set yet; that is left to follow().
CostList::CostList(Tfdb& fdb, QWidget* page, std::function<QString()> vehicleName, QWidget* card)
    : QObject(card), m_fdb(fdb), m_card(card), m_vehicleName(std::move(vehicleName)), m_dialog(new Tdkoszt(card))
{
    auto* column = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    kosztyAdd = VehicleRows::button(page, buttons, "kosztyAdd", "list-add", QStringLiteral("Dodaj koszt"));
    kosztyEdit =
        VehicleRows::button(page, buttons, "kosztyEdit", "document-properties", QStringLiteral("Edytuj koszt"));
    kosztyDelete = VehicleRows::button(page, buttons, "kosztyDelete", "list-remove", QStringLiteral("Usuń koszt"));
    column->addLayout(buttons);

    kosztyList = new DBGrid(QStringLiteral("kosztyList"), page);
    kosztyList->setAccessibleName(QStringLiteral("Koszty"));
    kosztyList->bind(fdb.Datakoszty, {{QStringLiteral("DATA"), QStringLiteral("Data"), 90},
                                      {QStringLiteral("PRZEBIEG"), QStringLiteral("Przebieg"), 80},
                                      {QStringLiteral("RODZAJ"), QStringLiteral("Rodzaj"), 90},
                                      {QStringLiteral("ZAKRES"), QStringLiteral("Zakres"), 110},
                                      {QStringLiteral("BRUTTO"), QStringLiteral("Brutto"), 100},
                                      {QStringLiteral("LITRY"), QStringLiteral("Litry"), 60},
                                      {QStringLiteral("DOSTAWCA"), QStringLiteral("Dostawca"), 180}});
    // setItemDelegate() doesn't take ownership, so the grid is made the delegate's parent to have
    // it deleted.
    kosztyList->setItemDelegate(new CostDelegate(kosztyList));
    kosztyList->verticalHeader()->setFixedWidth(20);
    // Given as a callback, so that the vehicle's name is asked for when a title is needed and not
    // fixed while the page is being built.
    kosztyList->setReportTitle([this] { return QStringLiteral("Koszty – %1").arg(m_vehicleName()); });
    column->addWidget(kosztyList, 1);

    LabelKoszty = new QLabel(page);
    LabelKoszty->setObjectName(QStringLiteral("LabelKoszty"));
    LabelKoszty->setWordWrap(true);
    LabelKoszty->setMinimumHeight(LabelKoszty->fontMetrics().lineSpacing() * 2); // wrapped lines stay in sight
    LabelKoszty->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    LabelKoszty->setFocusPolicy(Qt::NoFocus);
    column->addWidget(LabelKoszty);

    connectGuarded(kosztyAdd, &QToolButton::clicked, m_card, [this] { add(); });
    connectGuarded(kosztyEdit, &QToolButton::clicked, m_card, [this] { edit(); });
    connectGuarded(kosztyDelete, &QToolButton::clicked, m_card, [this] { remove(); });
    // A double click doesn't pass through the edit button, which is why edit() itself checks
    // whether that button is enabled.
    connectGuarded(kosztyList, &DBGrid::rowDoubleClicked, m_card, [this] { edit(); });
    // Nothing else in this class listens for a posted entry, so without this callback the totals
    // would stay as they were.
    m_dialog->setPosted([this] { updateTotals(); });
}

void CostList::follow(const QVariant& vehicle)
{
    // Stored before anything else, because updateTotals() at the end reads it back through
    // vehicleEntries().
    m_vehicle = vehicle;
    Dataset& costs = m_fdb.adkoszty;
    // Without a vehicle the filter asks for id -1, which leaves the list empty as long as no
    // vehicle has a negative number. toLongLong() lets nothing but a number into the condition.
    costs.refilter(vehicle.isNull() ? QStringLiteral("IDAUTA = -1")
                                    : QStringLiteral("IDAUTA = %1").arg(vehicle.toLongLong()));
    kosztyAdd->setEnabled(!vehicle.isNull());
    kosztyEdit->setEnabled(!vehicle.isNull());
    kosztyDelete->setEnabled(!vehicle.isNull());
    kosztyList->sortRowsBy(Date, Qt::DescendingOrder);
    updateTotals();
}

void CostList::release()
{
    VehicleRows::release({&m_fdb.adkoszty});
}

int CostList::pendingCount() const
{
    return VehicleRows::pendingCount({&m_fdb.adkoszty});
}

int CostList::apply()
{
    return pendingCount() > 0 ? applyReported(m_fdb.adkoszty, m_card) : 0;
}

void CostList::cancel()
{
    VehicleRows::cancel({&m_fdb.adkoszty});
}

// Collects what the dialog needs for one entry. The dialog's "editing" property must be set before
// the call, because it decides whether the current row's reading is left out.
Tdkoszt::Vehicle CostList::vehicle() const
{
    Tdkoszt::Vehicle v;
    v.id = m_vehicle.toLongLong();
    v.name = m_vehicleName();
    const Dataset& costs = m_fdb.adkoszty;
    // Outside the Browse state this is -1, which equals no row number, so no reading is skipped.
    const int current = costs.state() == Dataset::State::Browse ? costs.currentRow() : -1;
    const int date = costs.columnIndex(QStringLiteral("DATA")), km = costs.columnIndex(QStringLiteral("PRZEBIEG"));
    // Every other entry's reading: the one edited is the one being questioned.
    for (int r = 0; r < costs.recordCount() && date >= 0 && km >= 0; ++r) {
        if (r == current && m_dialog->property("editing").toBool())
            continue;
        const QVariant reading = costs.value(r, km);
        if (!reading.isNull())
            v.readings.push_back({costs.value(r, date).toDate(), reading.toLongLong()});
    }
    const Dataset& cars = m_fdb.adauta;
    const QVariant mileage = cars.fieldValue(QLatin1String(FleetColumns::mileage));
    const QVariant read = cars.columnIndex(QLatin1String(FleetColumns::reading)) >= 0
                              ? cars.fieldValue(QLatin1String(FleetColumns::reading))
                              : QVariant();
    // The card's own odometer value joins the readings only if it parses, isn't negative and has a
    // valid day. Where the column for the day is absent, the empty variant gives an invalid date
    // and nothing is added.
    if (const auto stored = parseKilometres(mileage.toString()); stored && *stored >= 0 && read.toDate().isValid())
        v.readings.push_back({read.toDate(), *stored});
    // The contractors; for a login that may not read their register, the suppliers earlier costs name.
    const bool fromRegister = m_fdb.rights().mayRead(QLatin1String(Tables::contractors));
    // The fallback reads the cost dataset as follow() filtered it, so those names come from the
    // open vehicle's costs.
    const Dataset& contractors = fromRegister ? m_fdb.adkontr : m_fdb.adkoszty;
    const int name = contractors.columnIndex(fromRegister ? QStringLiteral("NAZWA") : QStringLiteral("DOSTAWCA")),
              nip = contractors.columnIndex(fromRegister ? QStringLiteral("NUP") : QStringLiteral("NIPDOSTAWCY"));
    if (!fromRegister)
        v.suppliersNote = QStringLiteral("Lista dostawców to firmy z wcześniejszych kosztów: użytkownik „%1” nie ma "
                                         "prawa odczytu rejestru kontrahentów (rola %2). Dostawcę spoza listy wpisz.")
                              .arg(m_fdb.rights().login(), QLatin1String(RegisterRoles::sekretariat));
    for (int r = 0; r < contractors.recordCount() && name >= 0; ++r) {
        const QString n = contractors.value(r, name).toString().trimmed();
        // The first row with a name decides its tax number. Names without one are inserted too,
        // with an empty string, since this lookup is also what stops duplicates.
        if (n.isEmpty() || v.supplierNip.contains(n))
            continue;
        v.suppliers << n;
        v.supplierNip.insert(n, nip >= 0 ? contractors.value(r, nip).toString().trimmed() : QString());
    }
    v.suppliers.sort(Qt::CaseInsensitive);
    const Dataset& services = m_fdb.adserwisy;
    const int owner = services.columnIndex(QStringLiteral("IDAUTA")),
              title = services.columnIndex(QStringLiteral("NAZWA"));
    // The rows may belong to several vehicles, so the owner is compared on each of them.
    for (int r = 0; r < services.recordCount() && owner >= 0 && title >= 0; ++r)
        if (services.value(r, owner).toLongLong() == v.id && !services.value(r, title).isNull())
            v.services << services.value(r, title).toString();
    return v;
}

void CostList::add(const QString& serviceScope)
{
    // The button's state stands for "a vehicle is open", and it also holds back calls that don't
    // come from the button.
    if (!kosztyAdd->isEnabled())
        return;
    // Set before vehicle() runs in the next statement, so that a new entry is compared with the
    // current row's reading as well.
    m_dialog->setProperty("editing", false);
    m_dialog->openNew(m_fdb.adkoszty, vehicle(), serviceScope);
}

void CostList::edit()
{
    if (!kosztyEdit->isEnabled())
        return;
    if (m_fdb.adkoszty.recordCount() < 1) {
        Messages::information(m_card, QStringLiteral("Wybierz koszt"));
        return;
    }
    m_dialog->setProperty("editing", true);
    m_dialog->openCurrent(m_fdb.adkoszty, vehicle());
}

void CostList::remove()
{
    if (!kosztyDelete->isEnabled())
        return;
    if (m_fdb.adkoszty.recordCount() < 1) {
        Messages::information(m_card, QStringLiteral("Wybierz koszt"));
        return;
    }
    m_fdb.adkoszty.remove(); // pending like every change of the card
    updateTotals();
}

std::vector<VehicleCosts::Entry> CostList::vehicleEntries() const
{
    // The cost rows are already limited to the vehicle by follow(); the premiums come from the
    // four policy datasets and are matched by vehicle id here.
    std::vector<VehicleCosts::Entry> all = VehicleCosts::entries(m_fdb.adkoszty);
    const qint64 id = m_vehicle.toLongLong();
    for (VehicleCosts::Entry& e : VehicleCosts::premiums({&m_fdb.adoc, &m_fdb.adac, &m_fdb.adnw, &m_fdb.adwin}))
        if (e.vehicle == id)
            all.push_back(std::move(e));
    return all;
}

void CostList::updateTotals()
{
    // With no vehicle the label is emptied instead of showing totals of zero.
    if (m_vehicle.isNull()) {
        LabelKoszty->clear();
        return;
    }
    const std::vector<VehicleCosts::Entry> all = vehicleEntries();
    // The dates are wide enough to take in the whole history, not one period.
    const VehicleCosts::Figures f = VehicleCosts::figures(all, {}, QDate(1900, 1, 1), QDate(9999, 12, 31));
    QStringList parts;
    parts << QStringLiteral("Razem %1 brutto (%2 netto)").arg(VehicleCosts::zloty(f.gross), VehicleCosts::zloty(f.net));
    // The premiums are already part of the list behind the total, so this only shows their share.
    // With a policy of 300 and a repair of 200 it is 300; a share of zero is left out.
    if (const qint64 premiums =
            std::accumulate(all.begin(), all.end(), qint64(0),
                            [](qint64 sum, const VehicleCosts::Entry& e) { return e.policy ? sum + e.gross : sum; }))
        parts << QStringLiteral("w tym polisy i winiety %1").arg(VehicleCosts::zloty(premiums));
    if (f.km > 0)
        parts << QStringLiteral("%1 km").arg(polish().toString(f.km));
    // Both ratios are optional and are dropped from the line when there is no value, instead of
    // being shown as zero.
    if (const auto perKm = f.grossPerKm())
        parts << QStringLiteral("%1 zł/km brutto").arg(polish().toString(*perKm, 'f', 2));
    if (const auto per100 = f.per100())
        parts << QStringLiteral("%1 l/100 km").arg(polish().toString(*per100, 'f', 1));
    LabelKoszty->setText(parts.join(QStringLiteral(" · ")));
}
