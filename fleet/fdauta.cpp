/*
 * Builds and runs the vehicle card, a tabbed dialog whose inputs and policy lists are bound to the
 * data module's datasets, so typing edits the current row itself. The constructor lays out the
 * pages and hides those of the extended features; setExtended() later fills and shows them and
 * creates the objects for policies, costs, services and the mileage log. Each showEvent() points
 * those objects at the vehicle being opened. "Ok" applies the vehicle first and then its dependent
 * lists, stopping at the first failure with the card still open, while "Anuluj" drops the pending
 * changes. Both ways of closing pass through done(), which releases the lists. A non-null
 * m_policies is the sign that the extended features are on.
 */
#include "fdauta.h"

#include "appearance.h"
#include "applyreport.h"
#include "clock.h"
#include "costlist.h"
#include "dbgrid.h"
#include "deadlines.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "heldrows.h"
#include "messages.h"
#include "mileagepage.h"
#include "okcanceldialog.h"
#include "policylists.h"
#include "policytables.h"
#include "screenfit.h"
#include "servicelist.h"
#include "windowmemory.h"

#include <QScrollArea>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace
{

// The selectors name the tab widget by its object name, so the style takes effect only on a widget
// called PageControl1 and leaves other tab widgets alone.
const char* const darkPages = R"(
QTabWidget#PageControl1::pane { border: 1px solid #3d3d3d; background: #e9ebee; }
QTabWidget#PageControl1 QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b5b5b, stop:1 #353535);
    color: #f0f0f0; padding: 5px 16px; border: 1px solid #2a2a2a; border-bottom: none; margin-right: 1px; }
QTabWidget#PageControl1 QTabBar::tab:selected { background: #e9ebee; color: #1a1a1a; }
QTabWidget#PageControl1 QTabBar::tab:hover:!selected { background: #6a6a6a; }
)";

// One row of a form: the label, the column it edits, and whether the column gets a date picker
// instead of a plain edit.
struct Input {
    const char* caption;
    const char* field;
    // Defaults to false, so a plain text row can be written with just caption and column.
    bool date = false;
};

// Builds a titled box with one labelled, data-bound input per entry. Each input takes its column
// name as its object name too, and the rest of the card finds inputs by it, as vehicleName() does
// with "NRREJ"; renaming a column here breaks those lookups.
QGroupBox* group(const QString& title, const std::vector<Input>& inputs, DataSource& source, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const Input& in : inputs) {
        const QString caption = QString::fromUtf8(in.caption);
        QWidget* input;
        if (in.date)
            input = new DBDatePicker(QLatin1String(in.field), source, QLatin1String(in.field), box);
        else
            input = new DBEdit(QLatin1String(in.field), source, QLatin1String(in.field), box);
        // The label is a separate widget, so the caption is also given to the input itself for
        // assistive technology.
        input->setAccessibleName(caption);
        auto* label = new QLabel(caption, box);
        label->setBuddy(input);
        form->addRow(label, input);
    }
    return box;
}

// Builds the grid of one kind of policy. The headings are the same for the four kinds but the
// columns behind them are not: the end date is WAZNADO for OC and WAZNA for the others, so the
// caller passes the column names.
DBGrid* policyList(const QString& name, DataSource& source, const char* until, const char* insurer, const char* number,
                   const char* value, int valueWidth, QWidget* parent)
{
    auto* grid = new DBGrid(name, parent);
    grid->bind(source, {{QLatin1String(until), QStringLiteral("Ważna do"), 111},
                        {QLatin1String(insurer), QStringLiteral("Ubezpieczyciel"), 222},
                        {QLatin1String(number), QStringLiteral("Nr polisy"), 222},
                        {QLatin1String(value), QStringLiteral("Wartość"), valueWidth}});
    grid->verticalHeader()->setFixedWidth(20);
    QFont bold = grid->horizontalHeader()->font();
    bold.setBold(true);
    grid->setTitleFont(bold);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    return grid;
}

// Puts a policy grid in a titled box under a row of three buttons and hands the buttons back
// through `made`. Their order is add, edit, delete, and setExtended() relies on it when it passes
// them on by index.
QWidget* section(const QString& caption, DBGrid* list, const char* table, std::array<QToolButton*, 3>& made,
                 QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    auto* column = new QVBoxLayout(box);
    auto* buttons = new QHBoxLayout;
    // The stretch comes before the buttons, which pushes them to the right edge.
    buttons->addStretch(1);
    const std::pair<const char*, const char*> hints[] = {{"Add", ""}, {"Edit", "Edytuj"}, {"Delete", ""}};
    for (size_t i = 0; i < 3; ++i) {
        auto* b = new QToolButton(box);
        // The object name joins table and action, for example "ocAdd" or "winetaDelete", so each
        // of the twelve buttons has its own.
        b->setObjectName(QLatin1String(table) + QLatin1String(hints[i].first));
        b->setAutoRaise(true);
        b->setToolTip(QString::fromUtf8(hints[i].second));
        b->setAccessibleName(QString::fromUtf8(hints[i].second));
        buttons->addWidget(b);
        made[i] = b;
    }
    column->addLayout(buttons);
    // The grid was created as a child of the page; from here the box owns it and deletes it.
    list->setParent(box);
    column->addWidget(list);
    return box;
}

} // namespace

// Creates every page at once, including those that stay hidden, so that page indexes are the same
// with and without the extended features.
Tdauta::Tdauta(Tfdb& fdb, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("AdvGlowButton25"), QStringLiteral("AdvGlowButton26")), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("dauta"), QStringLiteral("Samochody"), 751, 562);
    WindowMemory::rememberSize(this, QStringLiteral("dauta"));
    DataSource& source = fdb.Dataauta;
    // The vehicle and its policies, whose changes wait for the card's "Ok".
    new HeldRows(this, {&fdb.adauta, &fdb.adoc, &fdb.adac, &fdb.adnw, &fdb.adwin, &fdb.adkoszty, &fdb.adserwisy,
                        &fdb.adewid, &fdb.adprzejazdy, &fdb.adokresy});

    AdvGlowButton25 = okButton();
    AdvGlowButton26 = cancelButton();
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(6, 6, 6, 0);
    PageControl1 = new QTabWidget(content());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setStyleSheet(QString::fromLatin1(darkPages));

    auto* general = new QWidget(PageControl1);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(group(QStringLiteral("Identyfikacja"),
                                   {{"Nr rejestracyjny", "NRREJ"},
                                    {"Nr rej. wewn.", "NRREJWEW"},
                                    {"Marka", "MARKA"},
                                    {"Typ", "TYP"},
                                    {"Przeznaczenie", "PRZEZNACZENIE"}},
                                   source, general));
    generalLayout->addWidget(group(QStringLiteral("Dane szczegółowe"),
                                   {{"Nr silnika", "NRSIL"},
                                    {"Nr fabr. nadwozia", "NRNAD"},
                                    {"Nr inwentarzowy", "NRINW"},
                                    {"Nr dow. rejestr.", "NRDOW"},
                                    {"Nr karty pojazdu", "NRKARTY"},
                                    {"Rok produkcji", "ROKPR"},
                                    {"Data rejestracji", "DATAREJ", true},
                                    {"Kolor nadwozia", "KOLOR"}},
                                   source, general));
    generalLayout->addStretch(1);

    auto* technical = new QWidget(PageControl1);
    auto* technicalLayout = new QHBoxLayout(technical);
    auto* left = new QVBoxLayout;
    left->addWidget(group(
        QStringLiteral("Masy"),
        {{"Dop. masa całk.", "DOPMASA"}, {"Masa własna", "MASAWL"}, {"Ładowność", "LADOWNOSC"}, {"Udźwig", "UDZWIG"}},
        source, technical));
    left->addWidget(group(QStringLiteral("Inne"),
                          {{"Rodzaj opon przód", "RODZAJOPP"},
                           {"Rodzaj opon tył", "RODZOPT"},
                           {"Pojemność silnika", "POJEMNOSC"},
                           {"Liczba pasażerów", "LICZPAS"}},
                          source, technical));
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(
        group(QStringLiteral("Paliwo"), {{"Rodzaj paliwa", "RODZPAL"}, {"Spalanie", "SPALANIE"}}, source, technical));
    right->addStretch(1);
    technicalLayout->addLayout(left, 1);
    technicalLayout->addLayout(right, 1);

    auto* insurance = new QWidget(PageControl1);
    auto* insuranceLayout = new QVBoxLayout(insurance);
    // The grids are bound to their data sources here, but the buttons beside them are handed to
    // PolicyLists only in setExtended().
    ocList = policyList(QStringLiteral("ocList"), fdb.Dataoc, "WAZNADO", "UBEZPIECZYCIEL", "NRPOLISY", "WART", 159,
                        insurance);
    acList = policyList(QStringLiteral("acList"), fdb.Dataac, "WAZNA", "UBEZP", "NR", "WART", 160, insurance);
    nwList = policyList(QStringLiteral("nwList"), fdb.Datanw, "WAZNA", "UBEZP", "NRPOLISY", "WARTOSC", 160, insurance);
    winetaList =
        policyList(QStringLiteral("winetaList"), fdb.Datawin, "WAZNA", "UBEZP", "NRPOLISY", "WARTOSC", 160, insurance);
    // The index into m_policyButtons is the policy kind: 0 OC, 1 AC, 2 NW, 3 vignette. The same
    // order is used by the arrays in setExtended() and by the list number given to showPolicy().
    insuranceLayout->addWidget(section(QStringLiteral("OC"), ocList, "oc", m_policyButtons[0], insurance));
    insuranceLayout->addWidget(section(QStringLiteral("AC"), acList, "ac", m_policyButtons[1], insurance));
    insuranceLayout->addWidget(section(QStringLiteral("NW"), nwList, "nw", m_policyButtons[2], insurance));
    insuranceLayout->addWidget(section(QStringLiteral("Wineta"), winetaList, "wineta", m_policyButtons[3], insurance));

    auto* remarks = new QWidget(PageControl1);
    auto* remarksLayout = new QVBoxLayout(remarks);
    auto* memo = new DBMemo(QStringLiteral("UWAGI"), source, QStringLiteral("UWAGI"), remarks);
    memo->setAccessibleName(QStringLiteral("Uwagi"));
    remarksLayout->addWidget(memo);

    // The order of the addTab() calls fixes the page indexes, and the header's constants depend on
    // it: usePage is 2, insurancePage 5, costsPage 7, servicePage 8 and logPage 9. A page inserted
    // in between means changing the constants and the list of hidden pages below.
    PageControl1->addTab(general, QStringLiteral("Ogólne"));
    PageControl1->addTab(technical, QStringLiteral("Dane techniczne"));
    m_usePage = new QWidget(PageControl1);
    PageControl1->addTab(m_usePage, QStringLiteral("Eksploatacja"));
    // An empty page that only holds its index; it is hidden below and setExtended() does not show
    // it.
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Użytkowanie"));
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Wyposażenie"));
    PageControl1->addTab(insurance, QStringLiteral("Ubezpieczenia/Winiety"));
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Kolizje"));
    // The extended features' pages, filled when they are on.
    m_costsPage = new QWidget(PageControl1);
    m_servicePage = new QWidget(PageControl1);
    m_logPage = new QWidget(PageControl1);
    PageControl1->addTab(m_costsPage, QStringLiteral("Koszty"));
    PageControl1->addTab(m_servicePage, QStringLiteral("Serwis"));
    PageControl1->addTab(m_logPage, QStringLiteral("Ewidencja przebiegu"));
    PageControl1->addTab(remarks, QStringLiteral("Uwagi"));
    // Leaves three pages visible: general data (0), technical data (1) and remarks (10).
    for (int hidden : {2, 3, 4, 5, 6, costsPage, servicePage, logPage})
        PageControl1->setTabVisible(hidden, false);
    PageControl1->setCurrentIndex(0);
    column->addWidget(PageControl1, 1);
}

// Works once and in one direction: a call with false, or a second call with true, changes nothing.
// The pages are therefore never filled twice, and features once switched on stay on for the life
// of the dialog.
void Tdauta::setExtended(bool on)
{
    if (!on || m_policies)
        return;
    DataSource& source = m_fdb.Dataauta;
    auto* use = new QVBoxLayout(m_usePage);
    use->addWidget(
        group(QStringLiteral("Przebieg"),
              {{"Przebieg (km)", FleetColumns::mileage}, {"Data odczytu licznika", FleetColumns::reading, true}},
              source, m_usePage));
    use->addWidget(group(QStringLiteral("Przegląd"), {{"Badanie techniczne ważne do", FleetColumns::inspection, true}},
                         source, m_usePage));
    use->addStretch(1);
    // These inputs exist only after the group() calls above, which gave them their column names as
    // object names.
    auto* mileage = m_usePage->findChild<DBEdit*>(QLatin1String(FleetColumns::mileage));
    auto* reading = m_usePage->findChild<DBDatePicker*>(QLatin1String(FleetColumns::reading));
    // A mileage typed today was read today, unless the user says otherwise.
    connect(mileage, &QLineEdit::textEdited, this, [this, reading] {
        if (!m_readingTouched && reading->isEnabled())
            reading->preset(Clock::today());
    });
    // Once the user has set the date by hand, further typing in the mileage field leaves it alone;
    // showEvent() clears the flag for the next opening.
    connect(reading, &DBDatePicker::userEdited, this, [this] { m_readingTouched = true; });

    const auto& tables = policyTables();
    // Grids, sources, buttons and policyTables() are matched purely by position, so all four must
    // keep the order OC, AC, NW, vignette.
    DBGrid* grids[] = {ocList, acList, nwList, winetaList};
    DataSource* sources[] = {&m_fdb.Dataoc, &m_fdb.Dataac, &m_fdb.Datanw, &m_fdb.Datawin};
    std::array<PolicyLists::List, 4> lists;
    for (size_t i = 0; i < lists.size(); ++i)
        lists[i] = {&tables[i],           sources[i], grids[i], m_policyButtons[i][0], m_policyButtons[i][1],
                    m_policyButtons[i][2]};
    // The names are passed as functions, not strings, because the dialog is reused for many
    // vehicles and the user may change the plate while the card is open.
    m_policies = new PolicyLists(
        lists, [this] { return vehicleName(); },
        [this] {
            // The short name is the plate as typed; without one the full vehicle name stands in,
            // so the result does not depend on a plate being entered.
            const QString plate = findChild<DBEdit*>(QStringLiteral("NRREJ"))->text().trimmed();
            return plate.isEmpty() ? vehicleName() : plate;
        },
        this);
    // Must come before the service list, which takes a reference to it.
    m_costs = new CostList(
        m_fdb, m_costsPage, [this] { return vehicleName(); }, this);
    m_services = new ServiceList(
        m_fdb, m_servicePage, *m_costs, [this] { return vehicleName(); },
        [this] { PageControl1->setCurrentWidget(m_costsPage); }, this);
    m_log = new MileageLogPage(
        m_fdb, m_logPage, [this] { return vehicleName(); },
        [this] { return findChild<DBEdit*>(QStringLiteral("NRREJ"))->text().trimmed(); }, this);
    // What the cost entries change, the due points follow.
    m_costs->dialog()->setPosted([this] {
        m_costs->updateTotals();
        m_services->updateDue();
    });
    // usePage and the others are shown only now that they have content; pages 3, 4 and 6 remain
    // hidden.
    PageControl1->setTabVisible(usePage, true);
    PageControl1->setTabVisible(insurancePage, true);
    PageControl1->setTabVisible(costsPage, true);
    PageControl1->setTabVisible(servicePage, true);
    PageControl1->setTabVisible(logPage, true);
    // Room for the tabs of every page and the lists of the new ones; a smaller screen scrolls the pages.
    resize(std::max(width(), 960), std::max(height(), 640));
}

// Names the vehicle from what the inputs hold now, including text not yet stored, so messages
// match what the user sees. The id comes from the row, for a vehicle with nothing else to be named
// by.
QString Tdauta::vehicleName() const
{
    const auto typed = [this](const char* field) {
        auto* input = findChild<DBEdit*>(QLatin1String(field));
        return input ? input->text() : QString();
    };
    return Deadlines::vehicleName(typed("MARKA"), typed("TYP"), typed("NRREJ"),
                                  m_fdb.adauta.fieldValue(QStringLiteral("id")).toLongLong());
}

namespace
{

// Kilometres as people write them: "184200", "184 200", "184 200 km"; nothing for anything else.
std::optional<qint64> kilometres(QString text)
{
    // Without Unicode properties \s does not match the no-break space or the narrow no-break
    // space, so both are listed. "184 200 km" becomes "184200km" here and "184200" after the unit
    // is cut off.
    text.remove(QRegularExpression(QStringLiteral("\\s|\\x{00A0}|\\x{202F}")));
    if (text.endsWith(QStringLiteral("km"), Qt::CaseInsensitive))
        text.chop(2);
    bool ok = false;
    const qint64 km = text.toLongLong(&ok);
    // Empty text, a fraction such as "12.5" and a negative number all give nothing, which is
    // different from a valid 0.
    return ok && km >= 0 ? std::optional(km) : std::nullopt;
}

} // namespace

// Asks before a mileage lower than the stored one is saved, and returns false only if the user
// declines. It reads an input that setExtended() creates, so it must not be called before that.
bool Tdauta::mileageAccepted()
{
    auto* input = m_usePage->findChild<DBEdit*>(QLatin1String(FleetColumns::mileage));
    // With 184200 stored, typing 18420 brings up the question, while 184200 or more passes
    // silently. If either side is not a number, as with a new vehicle that has no stored mileage,
    // there is nothing to compare and the value is left to the database to accept or refuse.
    const std::optional<qint64> now = kilometres(input->text()), before = kilometres(m_storedMileage.toString());
    if (!now || !before || *now >= *before)
        return true;
    // The locale is set explicitly so that the digits are grouped the Polish way whatever the
    // system's settings.
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    if (Messages::confirm(this, QStringLiteral("Przebieg %1 km jest mniejszy niż ostatnio zapisany (%2 km). "
                                               "Zapisać mniejszy przebieg?")
                                    .arg(polish.toString(*now), polish.toString(*before))))
        return true;
    // The page has to be brought to the front first, since an input on a page not shown cannot
    // visibly take the focus.
    PageControl1->setCurrentWidget(m_usePage);
    input->setFocus();
    return false;
}

// Saves in a fixed order: the vehicle, then policies, costs, services and the mileage log. Any
// return before accept() leaves the card open, and what earlier steps stored stays stored; the
// next "Ok" goes through the whole sequence again.
void Tdauta::AdvGlowButton25Click()
{
    if (m_policies && !mileageAccepted())
        return;
    // A value the column cannot hold, or a row the database refuses, keeps the card open with what was typed.
    if (applyReported(m_fdb.adauta, this) > 0)
        return;
    m_fdb.advanceId();
    // Policies and costs of a vehicle another desk deleted would belong to nothing: they wait for "Anuluj".
    const int dependent = m_policies ? m_policies->pendingCount() + m_costs->pendingCount() +
                                           m_services->pendingCount() + m_log->pendingCount()
                                     : 0;
    // With nothing pending the check is skipped, and a vehicle deleted meanwhile does not stop the
    // card from closing.
    if (dependent > 0 && !m_fdb.adauta.isCurrentStored()) {
        Messages::error(this,
                        QStringLiteral("Nie zapisano zmian (%1): %2").arg(dependent).arg(Dataset::deletedWhileHeld()));
        return;
    }
    // The vehicle is stored; a policy or cost the database refuses keeps the card open for another "Ok" or "Anuluj".
    if (m_policies && m_policies->apply() > 0)
        return;
    if (m_costs && m_costs->apply() > 0)
        return;
    if (m_services && m_services->apply() > 0)
        return;
    // Unlike the others, which return a count of failures, the log returns true for success, hence
    // the negation.
    if (m_log && !m_log->apply())
        return;
    accept();
}

// Drops the vehicle's changes and then those of each list, which exist only with the extended
// features on.
void Tdauta::AdvGlowButton26Click()
{
    m_fdb.adauta.cancelUpdates();
    if (m_policies)
        m_policies->cancel();
    if (m_costs)
        m_costs->cancel();
    if (m_services)
        m_services->cancel();
    if (m_log)
        m_log->cancel();
    // The qualified call goes past any reject() override of the base class, yet still reaches
    // done() below, because QDialog calls that one virtually.
    QDialog::reject();
}

// Accepting and rejecting both end here, so the lists are released however the card is closed.
void Tdauta::done(int result)
{
    if (m_policies)
        m_policies->release();
    if (m_costs)
        m_costs->release();
    if (m_services)
        m_services->release();
    if (m_log)
        m_log->release();
    // A service request that was not used during this opening must not open a cost entry on the
    // next vehicle's card.
    m_pendingService.clear();
    QDialog::done(result);
}

// Prepares the reused dialog for the vehicle it opens on. The lists are pointed at the vehicle
// before the base class handles the event; the requested policy or cost entry comes after it,
// since the base class sets the focus and would take it away again.
void Tdauta::showEvent(QShowEvent* event)
{
    if (m_policies) {
        Dataset& cars = m_fdb.adauta;
        // The mileage is remembered before any typing, as the input edits the row in place. In any
        // state other than Edit, such as a new vehicle, a null value is kept and mileageAccepted()
        // then asks nothing.
        m_storedMileage =
            cars.state() == Dataset::State::Edit ? cars.fieldValue(QLatin1String(FleetColumns::mileage)) : QVariant();
        m_readingTouched = false;
        // A disabled reading date also stops the mileage input from presetting it, since that
        // handler checks isEnabled().
        for (const char* column : {FleetColumns::inspection, FleetColumns::reading})
            if (auto* input = m_usePage->findChild<QWidget*>(QLatin1String(column)))
                input->setEnabled(cars.columnIndex(QLatin1String(column)) >= 0); // a file that refused the column
        // With no current row the lists get a null id instead of a value read from an empty
        // dataset.
        m_policies->follow(cars.isEmpty() ? QVariant() : cars.fieldValue(QStringLiteral("id")));
        m_costs->follow(cars.isEmpty() ? QVariant() : cars.fieldValue(QStringLiteral("id")));
        m_services->follow(cars.isEmpty() ? QVariant() : cars.fieldValue(QStringLiteral("id")));
        m_log->follow(cars.isEmpty() ? QVariant() : cars.fieldValue(QStringLiteral("id")));
    }
    OkCancelDialog::showEvent(event); // the focus goes to the first input of the page shown
    // Taking the request resets it to {-1, 0}, so it serves one opening only; -1 means that no
    // policy was asked for.
    const auto [list, key] = std::exchange(m_shownPolicy, {-1, 0});
    if (m_policies && list >= 0 && m_policies->select(list, key))
        if (auto* area = findChild<QScrollArea*>(QStringLiteral("DialogContent"))) // a small screen's card scrolls
            area->ensureWidgetVisible(m_policies->list(list).grid);
    if (m_costs && !m_pendingService.isEmpty()) {
        // The name is taken out before add() runs, so showing the card again does not start a
        // second entry for the same service.
        const QString service = std::exchange(m_pendingService, QString());
        PageControl1->setCurrentWidget(m_costsPage);
        // The entry belongs to the vehicle that m_costs was told to follow above, so this cannot
        // move ahead of those calls.
        m_costs->add(service);
    }
}

// Picks the window title from the stored row rather than the inputs: the plate if there is one,
// then "nowy pojazd" for an empty or inserted row, and otherwise make and type. A new vehicle
// whose row already has a plate is thus titled by the plate.
QString Tdauta::titleInWords() const
{
    Dataset& cars = m_fdb.adauta;
    const QString plate = cars.isEmpty() ? QString() : cars.fieldValue(QStringLiteral("NRREJ")).toString().trimmed();
    if (!plate.isEmpty())
        return QStringLiteral("Karta pojazdu – %1").arg(plate);
    if (cars.isEmpty() || cars.state() == Dataset::State::Insert)
        return QStringLiteral("Karta pojazdu – nowy pojazd");
    // No number yet: the make and type, or the vehicle's identifier.
    const auto field = [&cars](const char* name) { return cars.fieldValue(QLatin1String(name)).toString(); };
    // The plate is known to be blank at this point, so an empty one is passed.
    return QStringLiteral("Karta pojazdu – %1")
        .arg(Deadlines::vehicleName(field("MARKA"), field("TYP"), QString(),
                                    cars.fieldValue(QStringLiteral("id")).toLongLong()));
}
