/*
 * Runs the service page of the vehicle card: a filtered grid of intervals, four buttons and a
 * label telling when each service falls due. follow() ties the page to a vehicle and must come
 * before the buttons are of use; afterwards the changes gather in the adserwisy dataset until
 * apply() or cancel(), and release() lets go of the filter. The due dates are not stored:
 * updateDue() reckons them anew from the intervals, the cost list's entries and the odometer, so
 * it has to run after each change to any of these.
 */
#include "servicelist.h"

#include "applyreport.h"
#include "clock.h"
#include "costlist.h"
#include "dateinput.h"
#include "dbgrid.h"
#include "fdserwis.h"
#include "ffdb.h"
#include "messages.h"
#include "schema.h"
#include "serviceplan.h"
#include "vehiclerows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

// The card is the parent of this object and of the dialog, so both are destroyed with it. The cost
// list and the Tfdb are held by reference and must outlive the page's use. The vehicle's name is a
// function, asked each time a dialog opens, so a name edited on the card meanwhile is the one
// shown.
ServiceList::ServiceList(Tfdb& fdb, QWidget* page, CostList& costs, std::function<QString()> vehicleName,
                         std::function<void()> showCosts, QWidget* card)
    : QObject(card), m_fdb(fdb), m_costs(costs), m_card(card), m_vehicleName(std::move(vehicleName)),
      m_showCosts(std::move(showCosts)), m_dialog(new Tdserwis(card))
{
    auto* column = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    serwisyDone = VehicleRows::button(page, buttons, "serwisyDone", "emblem-default", QStringLiteral("Wykonano"));
    serwisyDone->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    serwisyAdd = VehicleRows::button(page, buttons, "serwisyAdd", "list-add", QStringLiteral("Dodaj serwis"));
    serwisyEdit =
        VehicleRows::button(page, buttons, "serwisyEdit", "document-properties", QStringLiteral("Edytuj serwis"));
    serwisyDelete = VehicleRows::button(page, buttons, "serwisyDelete", "list-remove", QStringLiteral("Usuń serwis"));
    column->addLayout(buttons);
    serwisyList = new DBGrid(QStringLiteral("serwisyList"), page);
    serwisyList->setAccessibleName(QStringLiteral("Serwis"));
    serwisyList->bind(fdb.Dataserwisy, {{QStringLiteral("NAZWA"), QStringLiteral("Serwis"), 200},
                                        {QStringLiteral("COKM"), QStringLiteral("Co km"), 80},
                                        {QStringLiteral("COMIES"), QStringLiteral("Co mies."), 70},
                                        {QStringLiteral("ODDATA"), QStringLiteral("Od dnia"), 90},
                                        {QStringLiteral("ODKM"), QStringLiteral("Od km"), 80}});
    serwisyList->verticalHeader()->setFixedWidth(20);
    column->addWidget(serwisyList, 1);
    LabelSerwis = new QLabel(page);
    LabelSerwis->setObjectName(QStringLiteral("LabelSerwis"));
    LabelSerwis->setWordWrap(true);
    LabelSerwis->setMinimumHeight(LabelSerwis->fontMetrics().lineSpacing() * 3); // wrapped lines stay in sight
    LabelSerwis->setTextFormat(Qt::PlainText);
    column->addWidget(LabelSerwis);

    connectGuarded(serwisyAdd, &QToolButton::clicked, m_card, [this] { add(); });
    connectGuarded(serwisyEdit, &QToolButton::clicked, m_card, [this] { edit(); });
    connectGuarded(serwisyDelete, &QToolButton::clicked, m_card, [this] { remove(); });
    connectGuarded(serwisyDone, &QToolButton::clicked, m_card, [this] { done(); });
    // A double click takes the same path as the button, including its check that editing is
    // enabled.
    connectGuarded(serwisyList, &DBGrid::rowDoubleClicked, m_card, [this] { edit(); });
    // Gives the dialog a callback, so a posted interval shows up in the due texts without waiting
    // for the card to be stored.
    m_dialog->setPosted([this] { updateDue(); });
}

void ServiceList::follow(const QVariant& vehicle)
{
    m_vehicle = vehicle;
    // For a null vehicle the filter asks for -1, a number meant to match no row, so the list is
    // empty. The filter must be set before updateDue(), which reads the intervals from this same
    // dataset.
    m_fdb.adserwisy.refilter(QStringLiteral("IDAUTA = %1").arg(vehicle.isNull() ? -1 : vehicle.toLongLong()));
    for (QToolButton* b : {serwisyAdd, serwisyEdit, serwisyDelete, serwisyDone})
        b->setEnabled(!vehicle.isNull());
    updateDue();
}

void ServiceList::release()
{
    VehicleRows::release({&m_fdb.adserwisy});
}

int ServiceList::pendingCount() const
{
    return VehicleRows::pendingCount({&m_fdb.adserwisy});
}

int ServiceList::apply()
{
    // With nothing pending the database is not touched and the count of refusals is 0.
    return pendingCount() > 0 ? applyReported(m_fdb.adserwisy, m_card) : 0;
}

void ServiceList::cancel()
{
    VehicleRows::cancel({&m_fdb.adserwisy});
}

// The highest odometer known: the largest among the cost entries and the mileage on the card, if
// that text can be read. Entries at 50200 and 51000 with 50800 on the card give 51000. The result
// is -1 when neither source has a reading, and callers take a negative value as unknown.
qint64 ServiceList::currentKm() const
{
    qint64 km = -1;
    for (const VehicleCosts::Entry& e : m_costs.vehicleEntries())
        km = std::max(km, e.odometer);
    if (const auto card = parseKilometres(m_fdb.adauta.fieldValue(QLatin1String(FleetColumns::mileage)).toString()))
        km = std::max(km, *card);
    return km;
}

void ServiceList::add()
{
    // The methods are public and can be called without a click, so each checks its button. Here
    // that also keeps a null vehicle from being turned into the number 0 and stored as a tie.
    if (!serwisyAdd->isEnabled())
        return;
    m_dialog->openNew(m_fdb.adserwisy, m_vehicle.toLongLong(), m_vehicleName(), currentKm());
}

void ServiceList::edit()
{
    if (!serwisyEdit->isEnabled())
        return;
    // The list may be empty although the button is enabled, since the buttons depend on the
    // vehicle and not on the rows.
    if (m_fdb.adserwisy.recordCount() < 1) {
        Messages::information(m_card, QStringLiteral("Wybierz serwis"));
        return;
    }
    m_dialog->openCurrent(m_fdb.adserwisy, m_vehicle.toLongLong(), m_vehicleName());
}

void ServiceList::remove()
{
    if (!serwisyDelete->isEnabled())
        return;
    if (m_fdb.adserwisy.recordCount() < 1) {
        Messages::information(m_card, QStringLiteral("Wybierz serwis"));
        return;
    }
    m_fdb.adserwisy.remove(); // pending like every change of the card
    // The removed interval must leave the due texts at once, though the row is not yet deleted in
    // the database.
    updateDue();
}

void ServiceList::done()
{
    if (!serwisyDone->isEnabled())
        return;
    if (m_fdb.adserwisy.recordCount() < 1) {
        Messages::information(m_card, QStringLiteral("Wybierz serwis"));
        return;
    }
    // The name is read before the page changes, while the chosen service is sure to be the current
    // row. It goes to the cost list because ServicePlan::doneOf() later finds finished services by
    // name; the interval's own row is not altered here.
    const QString name = m_fdb.adserwisy.fieldValue(QStringLiteral("NAZWA")).toString();
    m_showCosts();
    m_costs.add(name);
}

void ServiceList::updateDue()
{
    if (m_vehicle.isNull()) {
        LabelSerwis->clear();
        return;
    }
    // Entries, readings and odometer are fetched once and shared by all the intervals.
    const std::vector<VehicleCosts::Entry> entries = m_costs.vehicleEntries();
    std::vector<VehicleCosts::Reading> readings = VehicleCosts::readingsOf(entries);
    const qint64 km = currentKm();
    const QDate today = Clock::today();
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QStringList lines;
    for (const ServicePlan::Interval& interval : ServicePlan::intervals(m_fdb.adserwisy)) {
        // Each interval works on its own copy, so that the starting point of one service does not
        // affect the daily distance reckoned for another. The start counts as a reading only when
        // both its date and its kilometres are known.
        std::vector<VehicleCosts::Reading> all = readings;
        if (interval.startKm >= 0 && interval.startDate.isValid())
            all.push_back({interval.startDate, interval.startKm});
        // Three steps: what was done gives the next due point, the readings give the kilometres
        // per day, and both give the expected day.
        const ServicePlan::Due due = ServicePlan::next(interval, ServicePlan::doneOf(entries, interval.name));
        const ServicePlan::Estimate e = ServicePlan::estimate(due, km, ServicePlan::kmPerDay(all, today), today);
        QStringList until;
        if (due.km >= 0)
            until << QStringLiteral("%1 km").arg(polish.toString(due.km));
        if (due.date.isValid())
            until << DateInput::format(due.date);
        QString line = QStringLiteral("%1 (%2): następny przy %3")
                           .arg(interval.name, ServicePlan::describe(interval), until.join(QStringLiteral(" lub ")));
        if (e.date.isValid())
            line += QStringLiteral(", spodziewany %1").arg(DateInput::format(e.date));
        // kmLeft is negative once the point is passed: due at 50000 with 65000 on the odometer, it
        // is -15000 and the text reports an overrun of 15000. The second test makes sure that both
        // figures are known, so that a missing reading is not shown as an overrun.
        if (e.kmLeft >= 0)
            line += QStringLiteral(", pozostało %1 km").arg(polish.toString(e.kmLeft));
        else if (due.km >= 0 && km >= 0)
            line += QStringLiteral(", przekroczono o %1 km").arg(polish.toString(-e.kmLeft));
        lines << line + QLatin1Char('.');
    }
    LabelSerwis->setText(lines.join(QLatin1Char('\n')));
}
