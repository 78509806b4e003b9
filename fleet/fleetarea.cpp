/*
 * Runs the vehicles tab: a grid over the vehicle register with buttons to add, edit and delete,
 * plus two that open the cost and private trip windows. Actions that may change data go through
 * undoable(), so they are recorded for undo, and check the user's rights again before acting.
 * Adding and editing put the dataset into the matching state and then open the card on the current
 * row. Other code can open the card for a given vehicle through editVehicle() or recordService().
 * setExtended() should run before followRights(), which can hide the two extra buttons but does
 * not show them.
 */
#include "fleetarea.h"

#include "appearance.h"
#include "applyreport.h"
#include "dbgrid.h"
#include "undobar.h"
#include "fdauta.h"
#include "ffdb.h"
#include "fkilometrowka.h"
#include "fkosztyfloty.h"
#include "messages.h"
#include "schema.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The tab sheet is both the parent of this object and the place for its widgets, so they go away
// together.
FleetArea::FleetArea(QWidget* tabSheet, Tfdb& fdb) : QObject(tabSheet), m_sheet(tabSheet), m_fdb(fdb)
{
    auto* column = new QVBoxLayout(tabSheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    DBGrid6 = new DBGrid(QStringLiteral("DBGrid6"), tabSheet);
    DBGrid6->setAccessibleName(QStringLiteral("Pojazdy"));
    DBGrid6->bind(fdb.Dataauta, {{QStringLiteral("MARKA"), QString(), 300},
                                 {QStringLiteral("ROKPR"), QStringLiteral("ROK PROUKCJI"), 200},
                                 {QStringLiteral("NRREJ"), QStringLiteral("NR REJESTRACYJNY"), 200},
                                 {QStringLiteral("NRDOW"), QStringLiteral("NR DOWODU"), 200},
                                 {QStringLiteral("POJEMNOSC"), QString(), 200},
                                 {QStringLiteral("NRSIL"), QStringLiteral("NR SILNIKA"), 200},
                                 {QStringLiteral("PRZEBIEG"), QString(), 200}});
    DBGrid6->setRowFont(tahomaPixels(11));
    DBGrid6->setTitleFont(tahomaPixels(13));
    column->addWidget(DBGrid6, 1);

    Panel = new QWidget(tabSheet);
    Panel->setObjectName(QStringLiteral("Panel16"));
    auto* bar = new QHBoxLayout(Panel);
    bar->setContentsMargins(8, 6, 8, 6);
    AdvGlowButton40 = glowButton(QStringLiteral("AdvGlowButton40"), QStringLiteral("Dodaj "), Panel);
    AdvGlowButton42 = glowButton(QStringLiteral("AdvGlowButton42"), QStringLiteral("Edytuj"), Panel);
    AdvGlowButton41 = glowButton(QStringLiteral("AdvGlowButton41"), QStringLiteral("Usuń "), Panel);
    AdvGlowButton43 = glowButton(QStringLiteral("AdvGlowButton43"), QStringLiteral("Dokumenty"), Panel);
    AdvGlowButton44 = glowButton(QStringLiteral("AdvGlowButton44"), QStringLiteral("Drukuj"), Panel);
    ButtonKosztyFloty = glowButton(QStringLiteral("ButtonKosztyFloty"), QStringLiteral("Koszty floty"), Panel);
    // Both extra buttons stay hidden until setExtended(true).
    ButtonKosztyFloty->hide();
    ButtonKilometrowka = glowButton(QStringLiteral("ButtonKilometrowka"), QStringLiteral("Kilometrówka"), Panel);
    ButtonKilometrowka->hide();
    for (QPushButton* b : {AdvGlowButton40, AdvGlowButton42, AdvGlowButton41, ButtonKosztyFloty, ButtonKilometrowka})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(AdvGlowButton43);
    bar->addWidget(AdvGlowButton44);
    AdvGlowButton43->hide();
    AdvGlowButton44->hide();
    column->addWidget(Panel);

    connectGuarded(AdvGlowButton40, &QPushButton::clicked, m_sheet, [this] { undoable([this] { AdvGlowButton40Click(); }); });
    connectGuarded(AdvGlowButton42, &QPushButton::clicked, m_sheet, [this] { undoable([this] { AdvGlowButton42Click(); }); });
    connectGuarded(AdvGlowButton41, &QPushButton::clicked, m_sheet, [this] { undoable([this] { AdvGlowButton41Click(); }); });
    // Not wrapped in undoable(), as the cost window reads and computes but stores nothing.
    connectGuarded(ButtonKosztyFloty, &QPushButton::clicked, m_sheet, [this] { ButtonKosztyFlotyClick(); });
    connectGuarded(ButtonKilometrowka, &QPushButton::clicked, m_sheet, [this] { undoable([this] { ButtonKilometrowkaClick(); }); });
    connectGuarded(DBGrid6, &DBGrid::deleteRequested, m_sheet, [this] { undoable([this] { DBGrid6DeleteKey(); }); });
    DBGrid6->setReportTitle([] { return QStringLiteral("Samochody"); });
}

// Shows or hides the extra buttons without looking at rights, so followRights() has to be called
// after switching them on.
void FleetArea::setExtended(bool on)
{
    ButtonKosztyFloty->setVisible(on);
    ButtonKilometrowka->setVisible(on);
}

// The window is made on the first click and used again later. Its parent is the top-level window,
// not the tab.
Tkilometrowka* FleetArea::ButtonKilometrowkaClick()
{
    if (!m_privateTrips)
        m_privateTrips = new Tkilometrowka(m_fdb, m_sheet->window());
    m_privateTrips->show();
    m_privateTrips->raise();
    m_privateTrips->activateWindow();
    m_privateTrips->refresh();
    return m_privateTrips;
}

Tkosztyfloty* FleetArea::ButtonKosztyFlotyClick()
{
    if (!m_costs)
        m_costs = new Tkosztyfloty(m_fdb, m_sheet->window());
    m_costs->show();
    m_costs->raise();
    m_costs->activateWindow();
    // Needed because show() on a window already visible brings no show event, and so no fresh
    // reading. As the window is kept, the dates and vehicle chosen last time are still there.
    m_costs->refresh();
    return m_costs;
}

// The add, edit and delete buttons follow the rights both ways. The two extra ones are just hidden
// when their table may not be read, since showing them is up to setExtended().
void FleetArea::followRights()
{
    const Rights& rights = m_fdb.rights();
    AdvGlowButton40->setVisible(rights.may(QStringLiteral("auta"), Rights::Operation::Add));
    AdvGlowButton42->setVisible(rights.may(QStringLiteral("auta"), Rights::Operation::Change));
    AdvGlowButton41->setVisible(rights.may(QStringLiteral("auta"), Rights::Operation::Delete));
    if (!rights.mayRead(QLatin1String(FleetTables::costs)))
        ButtonKosztyFloty->hide();
    if (!rights.mayRead(QLatin1String(FleetTables::privateTrips)))
        ButtonKilometrowka->hide();
}

// The new row gets its id before the card opens, so the card works on a row that already has its
// key.
void FleetArea::AdvGlowButton40Click()
{
    m_fdb.rights().require(QStringLiteral("auta"), Rights::Operation::Add);
    const qint64 id = m_fdb.takeId();
    m_fdb.adauta.insert();
    m_fdb.adauta.setFieldValue(QStringLiteral("id"), id);
    m_card->exec();
}

// Edits the row the dataset currently stands on. editVehicle() relies on that: it moves the row
// first and then calls this. The right is checked here because that path does not go through the
// button.
void FleetArea::AdvGlowButton42Click()
{
    m_fdb.rights().require(QStringLiteral("auta"), Rights::Operation::Change);
    if (m_fdb.adauta.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pojazd"));
        return;
    }
    m_fdb.adauta.edit();
    m_card->exec();
}

void FleetArea::AdvGlowButton41Click()
{
    m_fdb.rights().require(QStringLiteral("auta"), Rights::Operation::Delete);
    if (m_fdb.adauta.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pojazd"));
        return;
    }
    // Nothing is asked in this method before the removal is started, unlike in DBGrid6DeleteKey().
    removeApplied(m_fdb.adauta, m_sheet, DBGrid6->datasetModel());
}

void FleetArea::DBGrid6DeleteKey()
{
    // Written at once, like "Usuń ": a deletion left pending would come back at the next start.
    m_fdb.rights().require(QStringLiteral("auta"), Rights::Operation::Delete);
    // The count is tested first, so an empty list brings no question. Here it ends silently, where
    // the button tells the user to pick a vehicle.
    if (m_fdb.adauta.recordCount() < 1 || !Messages::confirm(m_sheet, QStringLiteral("Usunąć rekord?")))
        return;
    removeApplied(m_fdb.adauta, m_sheet, DBGrid6->datasetModel());
}

// Hands the service to the card before it opens and clears it once the card has closed, so the
// next ordinary opening does not pick it up. Returns false when no vehicle has the id.
bool FleetArea::recordService(qint64 id, const QString& service)
{
    m_card->setPendingService(service);
    const bool found = editVehicle(id, Tdauta::costsPage) == Opened::Card;
    m_card->setPendingService(QString());
    return found;
}

namespace
{

// Whether the vehicle's policies hold the row stored under the key.
bool holdsPolicy(Dataset& policies, qint64 vehicle, qint64 key)
{
    // A missing owner column gives a negative index, which ends the loop at once and yields false.
    const int owner = policies.columnIndex(QLatin1String(FleetColumns::vehicle));
    for (int row = 0; row < policies.recordCount() && owner >= 0; ++row)
        if (policies.rowKey(row) == key)
            return !policies.value(row, owner).isNull() && policies.value(row, owner).toLongLong() == vehicle;
    return false;
}

} // namespace

// Finds the vehicle by id, since its row depends on the current order, and opens its card on the
// given page. The result comes after the card has closed. NoVehicle and NoPolicy mean no card was
// opened.
FleetArea::Opened FleetArea::editVehicle(qint64 id, int page, int policyList, qint64 policyKey)
{
    Dataset& cars = m_fdb.adauta;
    const int key = cars.columnIndex(QStringLiteral("id"));
    for (int row = 0; row < cars.recordCount() && key >= 0; ++row) {
        const QVariant value = cars.value(row, key);
        // The null test matters because a null converts to 0 and would match an id of 0.
        if (value.isNull() || value.toLongLong() != id)
            continue;
        // A negative number means no policy was asked for. Otherwise it picks one of the four
        // lists by position, so it must be 0 to 3.
        if (policyList >= 0) {
            Dataset* const lists[] = {&m_fdb.adoc, &m_fdb.adac, &m_fdb.adnw, &m_fdb.adwin};
            Dataset& policies = *lists[policyList];
            if (!holdsPolicy(policies, id, policyKey)) {
                policies.refresh(); // another desk's policy this desk has not read yet
                if (!holdsPolicy(policies, id, policyKey))
                    return Opened::NoPolicy;
            }
            m_card->showPolicy(policyList, policyKey);
        }
        // The row must be current before the edit starts, as AdvGlowButton42Click() takes no id
        // and edits wherever the dataset stands.
        cars.setCurrentRow(row);
        m_card->PageControl1->setCurrentIndex(page);
        AdvGlowButton42Click();
        return Opened::Card;
    }
    return Opened::NoVehicle;
}

// Runs the work under the undo record of the vehicle register's connection.
void FleetArea::undoable(const std::function<void()>& work)
{
    UndoBar::record(m_undo, m_fdb.adauta.connection(), work);
}
