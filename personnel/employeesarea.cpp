/*
 * Builds the employees page and drives it: a grid of employees on the left and, on tabs beside it,
 * the lateness, sick leave and vacations of the current one. When the current row of adprac
 * changes, refilterAbsences narrows the three lists to that employee, recordHealthShown logs the
 * sick leave that came into sight, and showLeave counts the leave again. The count itself is made
 * by LeaveRules from what leave() gathers; showLeave turns it into text and keeps the explanation
 * in m_ledger for printing. Nothing is filtered or counted before setInUse has run, and setDialogs
 * has to supply the dialogs before the add and edit handlers are used. While m_writing is set, the
 * followers stay quiet, so that a change of many rows is followed once.
 */
#include "employeesarea.h"

#include "accesslog.h"
#include "appearance.h"
#include "applyreport.h"
#include "clock.h"
#include "dberror.h"
#include "dbgrid.h"
#include "employeedata.h"
#include "fdprac.h"
#include "ffdb.h"
#include "filechooser.h"
#include "fl44.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "leaveplan.h"
#include "leaveregister.h"
#include "messages.h"
#include "reportpreview.h"
#include "schema.h"
#include "screenfit.h"
#include "undobar.h"
#include "workingdays.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// The row header is held at 20 pixels, so it takes the same room in each of the three lists
// however many rows they hold.
DBGrid* absenceGrid(const QString& name, DataSource& source, const QVector<GridColumn>& columns, QWidget* parent)
{
    auto* grid = new DBGrid(name, parent);
    grid->bind(source, columns);
    grid->verticalHeader()->setFixedWidth(20);
    return grid;
}

using LeaveRegister::dateOf;

// The leave panel's room: all of it where the page has the height, scrolling where it has not.
class SummaryArea final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    // QScrollArea bounds its own hint by the font height, so a long summary would ask for less
    // room than it needs. This hint asks for the panel's full height at the present width instead,
    // and the layout may still give less.
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        // The wrapped summary's height at the width it has.
        const int width = viewport()->width() > 50 ? viewport()->width() : widget()->sizeHint().width();
        // Wrapped text gets taller as it gets narrower, so the height must be asked for a definite
        // width. A viewport 400 pixels wide asks for the height at 400; one of 50 or less, as
        // before the first layout, falls back to the panel's preferred width.
        const int height =
            widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
        // Room for the vertical scroll bar is part of the width even while no bar is shown, so its
        // appearance need not squeeze the text.
        return QSize(widget()->sizeHint().width() + verticalScrollBar()->sizeHint().width(), height);
    }
    // The area may shrink to four text lines, 64 pixels at a line spacing of 16. Without this
    // limit on the height the grid above could not keep its share on a low page.
    QSize minimumSizeHint() const override
    {
        const int line = fontMetrics().lineSpacing();
        return QSize(QScrollArea::minimumSizeHint().width(), line * 4);
    }
};

using LeaveRules::comesBack;
using LeaveRules::workingDaysText;

} // namespace

// Lays out the page and connects it, but reads no records for an employee: the handlers that
// follow the current row do nothing until setInUse. The object is a child of tabSheet and goes
// with it, while fdb is used for the object's whole life.
EmployeesArea::EmployeesArea(QWidget* tabSheet, Tfdb& fdb) : QObject(tabSheet), m_sheet(tabSheet), m_fdb(fdb)
{
    auto* row = new QHBoxLayout(tabSheet);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    auto* left = new QVBoxLayout;
    DBGrid1 = new DBGrid(QStringLiteral("DBGrid1"), tabSheet);
    DBGrid1->setAccessibleName(QStringLiteral("Pracownicy"));
    DBGrid1->bind(fdb.Dataprac, {{QStringLiteral("NAZWISKOIMIE"), QStringLiteral("NAZWISKO I IMIĘ"), 255},
                                 {QStringLiteral("forma"), QStringLiteral("STANOWISKO"), 355},
                                 {QStringLiteral("DATAZAT"), QStringLiteral("DATA ZATRUDNIENIA"), 133},
                                 {QStringLiteral("DATAKONCAUMOWY"), QStringLiteral("DATA KOŃCA UMOWY"), 133},
                                 {QStringLiteral("URLOP"), QString(), 0}});
    DBGrid1->setRowFont(tahomaPixels(13));
    DBGrid1->setTitleFont(tahomaPixels(11));
    left->addWidget(DBGrid1, 1);
    auto* panel2 = new QWidget(tabSheet);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(49);
    auto* strip = new QHBoxLayout(panel2);
    AdvGlowButton3 = glowButton(QStringLiteral("AdvGlowButton3"), QStringLiteral("Dodaj pracownika"), panel2);
    AdvGlowButton5 = glowButton(QStringLiteral("AdvGlowButton5"), QStringLiteral("Edytuj pracownika"), panel2);
    AdvGlowButton4 = glowButton(QStringLiteral("AdvGlowButton4"), QStringLiteral("Usuń pracownika"), panel2);
    AdvGlowButton9 = glowButton(QStringLiteral("AdvGlowButton9"), QStringLiteral("Drukuj"), panel2);
    strip->addWidget(AdvGlowButton3);
    strip->addWidget(AdvGlowButton5);
    strip->addWidget(AdvGlowButton4);
    strip->addStretch(1);
    strip->addWidget(AdvGlowButton9);
    left->addWidget(panel2);
    row->addLayout(left, 1);

    PageControl2 = new QTabWidget(tabSheet);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // 427 pixels beside the list; on a small or scaled screen both give way, down to what their buttons need.
    PageControl2->setMaximumWidth(427);
    PageControl2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    DBAdvGrid2 = absenceGrid(
        QStringLiteral("DBAdvGrid2"), fdb.Dataspoz,
        {{QStringLiteral("DATA"), QStringLiteral("DATA"), 100}, {QStringLiteral("OPIS"), QStringLiteral("OPIS"), 300}},
        PageControl2);
    DBAdvGrid3 = absenceGrid(QStringLiteral("DBAdvGrid3"), fdb.Datal4,
                             {{QStringLiteral("DATAROZ"), QStringLiteral("DATA ROZPOCZĘCIA"), 144},
                              {QStringLiteral("DATAZAK"), QStringLiteral("DATA ZAKOŃCZENIA"), 144},
                              {QStringLiteral("ILEDNI"), QStringLiteral("ILE DNI"), 134}},
                             PageControl2);
    DBAdvGrid1 = absenceGrid(
        QStringLiteral("DBAdvGrid1"), fdb.Dataurlopy,
        {{QStringLiteral("od"), QStringLiteral("OD"), 200}, {QStringLiteral("do"), QStringLiteral("DO"), 200}},
        PageControl2);
    // Captions contain Polish letters and are decoded as UTF-8; the object names are plain ASCII,
    // for which QLatin1String is enough.
    auto button = [this](const char* name, const char* caption) {
        return glowButton(QLatin1String(name), QString::fromUtf8(caption), PageControl2);
    };
    AdvGlowButton20 = button("AdvGlowButton20", "Dodaj ");
    AdvGlowButton21 = button("AdvGlowButton21", "Edytuj");
    AdvGlowButton22 = button("AdvGlowButton22", "Usuń ");
    AdvGlowButton23 = button("AdvGlowButton23", "Dodaj ");
    AdvGlowButton24 = button("AdvGlowButton24", "Edytuj");
    AdvGlowButton25 = button("AdvGlowButton25", "Usuń ");
    AdvGlowButton31 = button("AdvGlowButton31", "Dodaj ");
    AdvGlowButton32 = button("AdvGlowButton32", "Edytuj");
    AdvGlowButton33 = button("AdvGlowButton33", "Usuń ");
    // The order of the three tabs is relied on elsewhere by number: 0 is lateness, 1 sick leave, 2
    // vacations. recordHealthShown, followRights and setExtended all use these indexes, so a tab
    // that is moved or inserted must be changed there too.
    PageControl2->addTab(
        absenceTab(QStringLiteral("Spóźnienia"), DBAdvGrid2, AdvGlowButton20, AdvGlowButton21, AdvGlowButton22, false),
        QStringLiteral("Spóźnienia"));
    PageControl2->addTab(
        absenceTab(QStringLiteral("L4"), DBAdvGrid3, AdvGlowButton23, AdvGlowButton24, AdvGlowButton25, true),
        QStringLiteral("L4"));
    PageControl2->addTab(
        absenceTab(QStringLiteral("Urlopy"), DBAdvGrid1, AdvGlowButton31, AdvGlowButton32, AdvGlowButton33, true),
        QStringLiteral("Urlopy"));
    PageControl2->setCurrentIndex(0);
    row->addWidget(PageControl2, 1);

    const std::pair<QPushButton*, void (EmployeesArea::*)()> handlers[] = {
        {AdvGlowButton3, &EmployeesArea::AdvGlowButton3Click},
        {AdvGlowButton5, &EmployeesArea::AdvGlowButton5Click},
        {AdvGlowButton4, &EmployeesArea::AdvGlowButton4Click},
        {AdvGlowButton20, &EmployeesArea::AdvGlowButton20Click},
        {AdvGlowButton21, &EmployeesArea::AdvGlowButton21Click},
        {AdvGlowButton22, &EmployeesArea::AdvGlowButton22Click},
        {AdvGlowButton23, &EmployeesArea::AdvGlowButton23Click},
        {AdvGlowButton24, &EmployeesArea::AdvGlowButton24Click},
        {AdvGlowButton25, &EmployeesArea::AdvGlowButton25Click},
        {AdvGlowButton31, &EmployeesArea::AdvGlowButton31Click},
        {AdvGlowButton32, &EmployeesArea::AdvGlowButton32Click},
        {AdvGlowButton33, &EmployeesArea::AdvGlowButton33Click},
    };
    // Each handler runs inside undoable, which records its changes, and that runs inside
    // connectGuarded. The member pointer is copied with an init-capture because C++17 lambdas
    // cannot capture a structured binding by its name.
    for (const auto& [b, handler] : handlers)
        connectGuarded(b, &QPushButton::clicked, m_sheet,
                       [this, handler = handler] { undoable([this, handler] { (this->*handler)(); }); });
    connectGuarded(DBGrid1, &DBGrid::rowDoubleClicked, m_sheet, [this] { undoable([this] { DBGrid1DblClick(); }); });
    DBGrid1->setReportTitle([] { return QStringLiteral("Pracownicy"); });
    connect(AdvGlowButton9, &QPushButton::clicked, DBGrid1, &DBGrid::printPreview);
    const std::pair<DBGrid*, const char*> absences[] = {
        {DBAdvGrid2, "Spóźnienia"}, {DBAdvGrid3, "Zwolnienia lekarskie (L4)"}, {DBAdvGrid1, "Urlopy"}};
    // The title is a callable, so the name is looked up when a report asks for it and not when the
    // grid is built. With an employee it reads “Urlopy – ” and the name; with no open list, no row
    // or no name column it is the bare title.
    for (const auto& [grid, title] : absences) {
        // The list is one employee's: the title names whose.
        grid->setReportTitle([this, title = QString::fromUtf8(title)] {
            const Dataset& adprac = m_fdb.adprac;
            const bool named = adprac.isActive() && !adprac.isEmpty() && adprac.columnIndex("NAZWISKOIMIE") >= 0;
            return named ? title + QStringLiteral(" – ") + adprac.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString()
                         : title;
        });
    }
    connectGuarded(DBGrid1, &QAbstractItemView::clicked, m_sheet, [this] { DBGrid1CellClick(); });
    // The lists follow the current employee however it moves: click, keyboard, deletion, re-reading.
    connect(&fdb.adprac, &Dataset::currentChanged, this, [this] {
        // Before setInUse the lists are not this page's to filter. During writeRegisterYear the
        // current row walks through many employees, and without the m_writing test each step would
        // filter three lists again.
        if (m_inUse && !m_writing)
            runGuarded(m_sheet, [this] { refilterAbsences(); });
    });
    // Who looked at an employee's sick leave: each time it comes into sight.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] {
        // The pair holds the employee's key and the tab last logged. {0, -1} can match no real
        // view, so going back to a tab seen before is logged as a new view.
        m_healthShown = {0, -1};
        runGuarded(m_sheet, [this] { recordHealthShown(); });
    });
    m_sheet->installEventFilter(this);
}

// Showing the page counts as a view of what its current tab holds, and hiding it forgets the last
// view so that the next showing is logged again. The event is only observed: the base class result
// lets it go on to the page.
bool EmployeesArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sheet && event->type() == QEvent::Show)
        runGuarded(m_sheet, [this] { recordHealthShown(); });
    else if (watched == m_sheet && event->type() == QEvent::Hide)
        m_healthShown = {0, -1};
    return QObject::eventFilter(watched, event);
}

// Both are needed: the right to read the register, and a list that is open. An open list without
// the right, or the right with a closed list, counts as no sick leave on view.
bool EmployeesArea::readsSickLeave() const
{
    return m_fdb.rights().mayRead(QLatin1String(Tables::sickLeave)) && m_fdb.adl4.isActive();
}

// Logs that the sick leave of the current employee is on view, once for each employee and tab. It
// is called after filtering, on a tab change and when the page is shown, and it decides for itself
// whether there is anything to log. With employee 17 on tab 1, the first call writes an entry and
// later calls write none until the employee, the tab or the page's visibility changes.
void EmployeesArea::recordHealthShown()
{
    const int tab = PageControl2->currentIndex();
    // "Urlopy" shows the sick leave too where the leave is counted with it (its notes and summary).
    const bool counted = tab == 2 && m_leaveArea && !m_leaveArea->isHidden();
    // isVisible() is false while the page or a parent of it is hidden, so filtering in the
    // background logs nothing. The vacations tab counts only while the leave panel is switched on.
    if (!m_inUse || !m_sheet->isVisible() || !readsSickLeave() || (tab != 1 && !counted))
        return;
    // A row still being inserted has no stored record behind it, so there is no key to log.
    Dataset& adprac = m_fdb.adprac;
    if (!adprac.isActive() || adprac.isEmpty() || adprac.state() == Dataset::State::Insert)
        return;
    const int64_t key = adprac.rowKey(adprac.currentRow());
    if (key <= 0 || m_healthShown == std::pair<int64_t, int>{key, tab})
        return;
    const QString who = adprac.columnIndex(QStringLiteral("NAZWISKOIMIE")) >= 0
                            ? adprac.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified()
                            : QString();
    // The entry is written before the view is remembered. When writing fails, the sick leave list
    // is emptied with a condition no row meets, the notes are drawn again without it, and the
    // error goes on to the caller.
    try {
        AccessLog::opened(adprac.connection(), QLatin1String(Tables::employees), key, who,
                          tab == 1 ? QStringLiteral("zwolnienia lekarskie (L4)")
                                   : QStringLiteral("urlopy policzone ze zwolnieniami lekarskimi (L4)"));
    } catch (const DbError&) {
        // Not recorded, not shown.
        m_fdb.adl4.refilter(QStringLiteral("1=0"));
        m_healthShown = {0, -1};
        showNotes();
        throw;
    }
    // Reached only when the entry was written, so a failed one is tried again at the next call.
    m_healthShown = {key, tab};
}

// Fits the page to what the login may do; call it again when the rights change. Hiding a button is
// only the visible half, since the handlers call require() for the same table and operation before
// they touch a row. A button added to this table therefore needs the matching require() in its
// handler.
void EmployeesArea::followRights()
{
    const Rights& rights = m_fdb.rights();
    using Op = Rights::Operation;
    const std::pair<QPushButton*, std::pair<const char*, Op>> writes[] = {
        {AdvGlowButton3, {Tables::employees, Op::Add}},     {AdvGlowButton5, {Tables::employees, Op::Change}},
        {AdvGlowButton4, {Tables::employees, Op::Delete}},  {AdvGlowButton20, {Tables::lateness, Op::Add}},
        {AdvGlowButton21, {Tables::lateness, Op::Change}},  {AdvGlowButton22, {Tables::lateness, Op::Delete}},
        {AdvGlowButton23, {Tables::sickLeave, Op::Add}},    {AdvGlowButton24, {Tables::sickLeave, Op::Change}},
        {AdvGlowButton25, {Tables::sickLeave, Op::Delete}}, {AdvGlowButton31, {Tables::vacations, Op::Add}},
        {AdvGlowButton32, {Tables::vacations, Op::Change}}, {AdvGlowButton33, {Tables::vacations, Op::Delete}},
    };
    for (const auto& [button, what] : writes)
        button->setVisible(rights.may(QLatin1String(what.first), what.second));
    // Listed in the order of the tabs, because the position in this array is the tab index.
    const char* lists[] = {Tables::lateness, Tables::sickLeave, Tables::vacations};
    for (int tab = 0; tab < 3; ++tab)
        PageControl2->setTabVisible(tab, rights.mayRead(QLatin1String(lists[tab])));
    // A current tab that has just been hidden gives way to the first visible one. With no visible
    // tab the index stays as it is.
    if (!PageControl2->isTabVisible(PageControl2->currentIndex()))
        for (int tab = 0; tab < 3; ++tab)
            if (PageControl2->isTabVisible(tab)) {
                PageControl2->setCurrentIndex(tab);
                break;
            }
    // Until the window has placed the button, its parent is still the page and no layout holds it;
    // shown then, it would lie over the grid's corner.
    if (dataButton && dataButton->parentWidget() != m_sheet) // once the window has put it in its place
        dataButton->setVisible(employeeDataRefusal().isEmpty());
    // The right to read sick leave changes both the count and whether the button that writes it is
    // offered, so the summary is made again.
    showLeave();
}

// Makes one tab: a strip of buttons 47 pixels high over a grid that takes the rest. The grid and
// the three buttons arrive with another parent and are moved into the tab here. The layout is a
// QVBoxLayout, which setExtended relies on when it adds the leave panel below the grid.
QWidget* EmployeesArea::absenceTab(const QString& caption, DBGrid* grid, QPushButton* add, QPushButton* edit,
                                   QPushButton* remove, bool printShown)
{
    auto* tab = new QWidget(PageControl2);
    tab->setAccessibleName(caption);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(2, 2, 2, 2);
    auto* strip = new QWidget(tab);
    strip->setFixedHeight(47);
    auto* buttons = new QHBoxLayout(strip);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* print = glowButton(QStringLiteral("Drukuj") + caption, QStringLiteral("Drukuj"), strip);
    for (QPushButton* b : {add, edit, remove, print}) {
        b->setParent(strip);
        setPreferredWidth(b, 90);
        buttons->addWidget(b);
    }
    // The print button is made for every tab and hidden where it is not wanted, so the loop above
    // can treat the four buttons alike.
    print->setVisible(printShown);
    connect(print, &QPushButton::clicked, grid, &DBGrid::printPreview);
    buttons->addStretch(1);
    column->addWidget(strip);
    grid->setParent(tab);
    grid->setAccessibleName(caption);
    column->addWidget(grid, 1);
    return tab;
}

// Takes over the holders that make each dialog at its first use. Call it before setExtended, which
// registers its own hooks on m_urlopy1 and m_dprac: this assignment replaces the holders, and
// hooks registered on the former ones would not reach the new dialogs.
void EmployeesArea::setDialogs(FirstUse<Tdprac> dprac, FirstUse<Tspozn> spozn, FirstUse<Tl44> l44,
                               FirstUse<Turlopy1> urlopy1)
{
    m_dprac = std::move(dprac);
    m_spozn = std::move(spozn);
    m_l44 = std::move(l44);
    m_urlopy1 = std::move(urlopy1);
    // A new employee's row becomes current before it has its id, and refilterAbsences then leaves
    // the previous filter in place. Filtering again after the save ties the lists to the id the
    // row has by then.
    m_dprac.whenMade([this](Tdprac& made) { connect(&made, &Tdprac::saved, this, &EmployeesArea::refilterAbsences); });
}

// The right is checked first, before an id is taken or a row inserted, and the other handlers
// follow the same order. A refusal throws, so nothing below it runs.
void EmployeesArea::AdvGlowButton3Click()
{
    m_fdb.rights().require(QLatin1String(Tables::employees), Rights::Operation::Add);
    // The id is taken before the row is inserted: if that fails, no half-made row is left in the
    // list.
    const qint64 id = m_fdb.takeId();
    m_fdb.adprac.insert();
    m_fdb.adprac.setFieldValue(QStringLiteral("id"), id);
    m_dprac->exec();
}

void EmployeesArea::AdvGlowButton5Click()
{
    m_fdb.rights().require(QLatin1String(Tables::employees), Rights::Operation::Change);
    if (m_fdb.adprac.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pracownika"));
        return;
    }
    m_dprac->exec(); // the row enters edit mode at the first change
}

void EmployeesArea::AdvGlowButton4Click()
{
    m_fdb.rights().require(QLatin1String(Tables::employees), Rights::Operation::Delete);
    if (m_fdb.adprac.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pracownika"));
        return;
    }
    removeApplied(m_fdb.adprac, m_sheet, DBGrid1->datasetModel());
}

// Starts the page's work; later calls do nothing, and nothing here switches it off again. Until it
// has run, the absence lists may hold rows of other employees, so the notes and the leave count
// refuse to read them.
void EmployeesArea::setInUse()
{
    if (m_inUse)
        return;
    // Set before filtering, because recordHealthShown at the end of refilterAbsences returns at
    // once while the flag is false.
    m_inUse = true;
    runGuarded(m_sheet, [this] { refilterAbsences(); });
}

// Narrows the three absence lists to the current employee. For id 17 the conditions are idprac=17
// for lateness and vacations and id=17 for sick leave, whose link column is called id. An employee
// row without an identifier is a case of its own, apart from having no employee at all.
void EmployeesArea::refilterAbsences()
{
    Dataset& adprac = m_fdb.adprac;
    const bool none = !adprac.isActive() || adprac.isEmpty() || adprac.columnIndex(QStringLiteral("id")) < 0;
    const qint64 id = none ? 0 : adprac.fieldValue(QStringLiteral("id")).toLongLong();
    const std::pair<Dataset*, const char*> lists[] = {
        {&m_fdb.adspoz, "idprac="}, {&m_fdb.adl4, "id="}, {&m_fdb.adurlopy, "idprac="}};
    // Refusals are collected so that one list's failure does not keep the others on the previous
    // employee. They are thrown together after the loop.
    QStringList refused;
    for (const auto& [dataset, prefix] : lists) {
        // A closed list has nothing to narrow and is passed over, so the others still follow the
        // employee.
        if (!dataset->isActive())
            continue;
        try {
            if (id > 0)
                dataset->refilter(QLatin1String(prefix) + QString::number(id));
            else if (none)
                dataset->refilter(QStringLiteral("1=0")); // no employee: no records under an empty name
            else
                dataset->refilter(std::nullopt); // no identifier: the previous expression stays
        } catch (const DbError& e) {
            // Never the whole table: that would show every employee's records as this one's.
            dataset->refilter(QStringLiteral("1=0"));
            refused << e.text();
        }
    }
    // Three lists refused for the same reason give one message, not three.
    refused.removeDuplicates();
    if (!refused.isEmpty())
        throw DbError(refused.join(QLatin1Char('\n')));
    // Logged after filtering, so the entry names the employee whose rows the list now holds.
    recordHealthShown();
}

// Inserts a row already tied to the current employee and leaves it open for the dialog. linkColumn
// must be the column refilterAbsences filters that list by: id for sick leave, idprac for the
// other two; with another one the new row would not belong to the employee on view. False means
// that no employee exists and nothing was inserted.
bool EmployeesArea::beginAbsence(Dataset& dataset, const QString& linkColumn)
{
    if (m_fdb.adprac.isEmpty())
        return false;
    const QVariant id = m_fdb.adprac.fieldValue(QStringLiteral("id"));
    dataset.insert();
    dataset.setFieldValue(linkColumn, id);
    return true;
}

// An empty list is passed over without a message. The caller has checked the right already.
void EmployeesArea::deleteAbsence(Dataset& dataset, DBGrid* grid)
{
    if (dataset.recordCount() < 1)
        return;
    removeApplied(dataset, m_sheet, grid->datasetModel());
}

// The three handlers that add an absence share this order: right, new row, preset dates, dialog.
// Without an employee beginAbsence inserts nothing, and the dialog must not open, as it would have
// no new row to fill.
void EmployeesArea::AdvGlowButton20Click()
{
    m_fdb.rights().require(QLatin1String(Tables::lateness), Rights::Operation::Add);
    if (!beginAbsence(m_fdb.adspoz, QStringLiteral("idprac")))
        return;
    m_spozn->presetDates(Clock::today());
    m_spozn->exec();
}

void EmployeesArea::AdvGlowButton21Click()
{
    m_fdb.rights().require(QLatin1String(Tables::lateness), Rights::Operation::Change);
    if (m_fdb.adspoz.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz spóźnienie do edycji"));
        return;
    }
    // The row is put into edit mode before the dialog opens, unlike an employee's row, which waits
    // for the first change.
    m_fdb.adspoz.edit();
    m_spozn->exec();
}

void EmployeesArea::AdvGlowButton22Click()
{
    m_fdb.rights().require(QLatin1String(Tables::lateness), Rights::Operation::Delete);
    deleteAbsence(m_fdb.adspoz, DBAdvGrid2);
}

void EmployeesArea::AdvGlowButton23Click()
{
    m_fdb.rights().require(QLatin1String(Tables::sickLeave), Rights::Operation::Add);
    if (!beginAbsence(m_fdb.adl4, QStringLiteral("id")))
        return;
    m_l44->presetDates(Clock::today());
    m_l44->exec();
}

// Opening one sick leave is logged as a view of that record, with the key of the sick leave row.
// That is separate from the entry recordHealthShown makes for the list, which carries the
// employee's key.
void EmployeesArea::AdvGlowButton24Click()
{
    m_fdb.rights().require(QLatin1String(Tables::sickLeave), Rights::Operation::Change);
    // Edits the current sick leave like the other tabs do; an empty list does nothing.
    if (m_fdb.adl4.recordCount() < 1)
        return;
    Dataset& adl4 = m_fdb.adl4;
    const QString who = m_fdb.adprac.columnIndex(QStringLiteral("NAZWISKOIMIE")) >= 0 && !m_fdb.adprac.isEmpty()
                            ? m_fdb.adprac.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified()
                            : QString();
    // Logged before edit() and the dialog: if the entry cannot be written, the exception leaves
    // the row untouched and the dialog closed.
    AccessLog::opened(adl4.connection(), QLatin1String(Tables::sickLeave), adl4.rowKey(adl4.currentRow()), who,
                      QStringLiteral("zwolnienie lekarskie (L4)"));
    adl4.edit();
    m_l44->exec();
}

void EmployeesArea::AdvGlowButton25Click()
{
    m_fdb.rights().require(QLatin1String(Tables::sickLeave), Rights::Operation::Delete);
    deleteAbsence(m_fdb.adl4, DBAdvGrid3);
}

void EmployeesArea::AdvGlowButton31Click()
{
    m_fdb.rights().require(QLatin1String(Tables::vacations), Rights::Operation::Add);
    if (!beginAbsence(m_fdb.adurlopy, QStringLiteral("idprac")))
        return;
    m_urlopy1->presetDates(Clock::today());
    m_urlopy1->exec();
}

void EmployeesArea::AdvGlowButton32Click()
{
    m_fdb.rights().require(QLatin1String(Tables::vacations), Rights::Operation::Change);
    if (m_fdb.adurlopy.recordCount() < 1)
        return;
    m_fdb.adurlopy.edit();
    m_urlopy1->exec();
}

void EmployeesArea::AdvGlowButton33Click()
{
    m_fdb.rights().require(QLatin1String(Tables::vacations), Rights::Operation::Delete);
    deleteAbsence(m_fdb.adurlopy, DBAdvGrid1);
}

// Switches the leave panel on or off. The widgets, the extra grid column and the connections are
// made at the first switch on and kept; later calls only show or hide the panel. Switching off
// before that first time does nothing.
void EmployeesArea::setExtended(bool on)
{
    if (on && !leavePanel) {
        // Index 2 is the vacations tab, as the constructor added it.
        QWidget* tab = PageControl2->widget(2);
        leavePanel = new QWidget(tab);
        leavePanel->setObjectName(QStringLiteral("leavePanel"));
        auto* column = new QVBoxLayout(leavePanel);
        column->setContentsMargins(2, 4, 2, 2);
        leaveSummary = new QLabel(leavePanel);
        leaveSummary->setObjectName(QStringLiteral("leaveSummary"));
        leaveSummary->setWordWrap(true);
        // The summary quotes values typed into the registers, such as the fraction of a post. As
        // plain text, a typed angle bracket is shown as it is and not taken for markup.
        leaveSummary->setTextFormat(Qt::PlainText);
        leaveSummary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        leaveSummary->setFocusPolicy(Qt::TabFocus); // reachable from the keyboard, so a screen reader reads it
        column->addWidget(leaveSummary);
        auto* row = new QHBoxLayout;
        leaveWriteButton = glowButton(QStringLiteral("leaveWriteButton"), QString(), leavePanel);
        row->addWidget(leaveWriteButton);
        leavePrintButton =
            glowButton(QStringLiteral("leavePrintButton"), QStringLiteral("Drukuj wyjaśnienie"), leavePanel);
        leavePrintButton->setAccessibleDescription(
            QStringLiteral("Drukuje albo zapisuje jako PDF, jak policzono każdą liczbę podsumowania."));
        row->addWidget(leavePrintButton);
        row->addStretch(1);
        column->addLayout(row);
        registerQuestion = new QWidget(leavePanel);
        registerQuestion->setObjectName(QStringLiteral("registerQuestion"));
        auto* asked = new QGridLayout(registerQuestion);
        asked->setContentsMargins(0, 4, 0, 0);
        auto* question =
            new QLabel(QStringLiteral("Od którego roku urlopy są wpisywane w programie?"), registerQuestion);
        question->setWordWrap(true);
        registerYear = new QLineEdit(registerQuestion);
        registerYear->setObjectName(QStringLiteral("registerYear"));
        registerYear->setAccessibleName(QStringLiteral("Ewidencja urlopów od roku"));
        registerYear->setPlaceholderText(QStringLiteral("rok"));
        registerYear->setAccessibleDescription(
            QStringLiteral("Bez tego roku rok bez wpisów nie jest liczony jako rok bez urlopu, więc urlop zaległy z "
                           "wcześniejszych lat nie jest znany."));
        registerYear->setToolTip(registerYear->accessibleDescription());
        registerYear->setMaxLength(4);
        // With a validator set, Qt emits returnPressed only for acceptable input, so Enter after
        // “195” does nothing. The save button has no such filter, and the validator's upper end
        // lies far beyond this year; writeRegisterYear therefore checks the range itself.
        registerYear->setValidator(new QIntValidator(1950, 2999, registerYear));
        // Room for one digit more than the four that can be typed, plus 16 pixels for the frame
        // and margins. With digits 7 pixels wide that is 35 + 16 = 51.
        registerYear->setFixedWidth(registerYear->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
        question->setBuddy(registerYear);
        registerForAll = new QCheckBox(QStringLiteral("dla wszystkich pracowników bez tego roku"), registerQuestion);
        registerForAll->setObjectName(QStringLiteral("registerForAll"));
        // Ticked from the start: saving a year fills it in for every listed employee without one,
        // unless the user clears the box.
        registerForAll->setChecked(true);
        registerSave = glowButton(QStringLiteral("registerSave"), QStringLiteral("Zapisz rok"), registerQuestion);
        asked->addWidget(question, 0, 0, 1, 3);
        asked->addWidget(registerYear, 1, 0);
        asked->addWidget(registerSave, 1, 1);
        asked->addWidget(registerForAll, 2, 0, 1, 3);
        // The empty third column takes the spare width and keeps the year and its button together
        // on the left.
        asked->setColumnStretch(2, 1);
        // Position 1 lies between the summary at 0 and the row of buttons added before, so the
        // question stands right under the numbers it affects.
        column->insertWidget(1, registerQuestion);
        registerQuestion->hide();
        // On a short or scaled screen the summary scrolls rather than being cut; the list above keeps its share.
        m_leaveArea = new SummaryArea(tab);
        m_leaveArea->setObjectName(QStringLiteral("leavePanelArea"));
        m_leaveArea->setFrameShape(QFrame::NoFrame);
        m_leaveArea->setWidgetResizable(true);
        m_leaveArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_leaveArea->setFocusPolicy(Qt::NoFocus);
        m_leaveArea->setWidget(leavePanel);
        m_leaveArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The cast holds because absenceTab gives each tab a QVBoxLayout. The grid there has
        // stretch 1 and this area none, so spare height goes to the grid.
        static_cast<QVBoxLayout*>(tab->layout())->addWidget(m_leaveArea);
        // The plan of every employee, in a window beside the register; on a row of its own, so the page needs no
        // more width than before on a small screen.
        auto* planRow = new QHBoxLayout;
        planButton = glowButton(QStringLiteral("planButton"), QStringLiteral("Plan urlopów"), leavePanel);
        planButton->setAccessibleDescription(
            QStringLiteral("Urlopy, nieobecności i święta wszystkich pracowników, dzień po dniu, miesiąc albo rok."));
        planRow->addWidget(planButton);
        planRow->addStretch(1);
        column->addLayout(planRow);
        connectGuarded(planButton, &QPushButton::clicked, m_sheet, [this] { showLeavePlan(Clock::today()); });
        connectGuarded(leaveWriteButton, &QPushButton::clicked, m_sheet,
                       [this] { undoable([this] { writeLeaveLeft(); }); });
        connectGuarded(leavePrintButton, &QPushButton::clicked, m_sheet, [this] { printLeaveLedger(); });
        connectGuarded(registerSave, &QPushButton::clicked, m_sheet,
                       [this] { undoable([this] { writeRegisterYear(); }); });
        connectGuarded(registerYear, &QLineEdit::returnPressed, m_sheet,
                       [this] { undoable([this] { writeRegisterYear(); }); });
        // The vacation list shows the kind; both lists mark a sick leave during a leave.
        DBAdvGrid1->datasetModel()->appendColumn(
            {QLatin1String(PersonnelColumns::kind), QStringLiteral("RODZAJ"), 100});
        // Explains one vacation row. Remarks on demand and on an unknown kind come first and are
        // kept whatever follows. An absence that is not a leave then gets its own sentence and
        // returns; only a leave goes on to be compared with the sick leave and the other absences.
        // The flag in RowNote is true only when days of this leave come back.
        DBAdvGrid1->datasetModel()->setRowNote([this](int row) {
            const Dataset& d = m_fdb.adurlopy;
            const int from = d.columnIndex(QStringLiteral("od")), to = d.columnIndex(QStringLiteral("do")),
                      kind = d.columnIndex(QLatin1String(PersonnelColumns::kind));
            // The grid may ask before the page is in use, or for a row the list no longer has. An
            // empty note is the answer then.
            if (!m_inUse || from < 0 || to < 0 || row < 0 || row >= d.recordCount())
                return DatasetModel::RowNote{};
            QStringList note;
            // Where the register has no column for the kind, an empty value is passed and the
            // entry is still read from its dates.
            const LeaveRules::Entry entry = LeaveRegister::entryOf(d.value(row, from), d.value(row, to),
                                                                   kind >= 0 ? d.value(row, kind) : QVariant());
            if (entry.kind() == LeaveRules::Absence::OnDemand)
                note << QStringLiteral("Urlop na żądanie.");
            if (!entry.unknownKind.isEmpty())
                note << QStringLiteral("Rodzaj „%1” nie jest znany: liczony jak urlop wypoczynkowy.")
                            .arg(entry.unknownKind);
            // Two overloads are at work: with the kind, whether such an absence can give leave
            // days back; with the whole entry, whether this one does. One that lasts more than
            // three months passes the first and fails the second, and gets the other sentence.
            if (LeaveRules::givesBack(entry.kind())) {
                note << (LeaveRules::givesBack(entry)
                             ? QStringLiteral("%1: dni urlopu wypoczynkowego w tym czasie wracają do wykorzystania "
                                              "w innym terminie (%2).")
                             : QStringLiteral("%1 dłuższe niż 3 miesiące: dni urlopu w tym czasie nie wracają (%2)."))
                            .arg(LeaveRules::absenceName(entry.kind()), LeaveRules::articleOf(entry.kind()));
                return DatasetModel::RowNote{note.join(QLatin1Char(' ')), false};
            }
            if (!LeaveRules::isLeave(entry.kind())) {
                // An absence of exactly one month counts as a month here, since the comparison
                // includes equality.
                const bool month = LeaveRules::length(entry.first, entry.last) >= LeaveRules::Service{0, 1, 0};
                note << (month ? QStringLiteral("%1: nie jest urlopem wypoczynkowym; trwa co najmniej miesiąc, więc "
                                                "obniża wymiar urlopu, jeśli pracownik wraca w tym samym roku (%2).")
                               : QStringLiteral("%1: nie jest urlopem wypoczynkowym; trwa krócej niż miesiąc, więc nie "
                                                "obniża wymiaru urlopu (%2)."))
                            .arg(LeaveRules::absenceName(entry.kind()), LeaveRules::articleOf(entry.kind()));
                return DatasetModel::RowNote{note.join(QLatin1Char(' ')), false};
            }
            // Counted in working days and not calendar days. For a leave from Monday to Friday and
            // a sick leave from Wednesday to the next Monday, the overlap is Wednesday to Friday:
            // 3 days, if none is a holiday.
            const int sick = LeaveRules::overlappingWorkingDays({dateOf(d.value(row, from)), dateOf(d.value(row, to))},
                                                                sickLeaves());
            if (sick > 0)
                note << QStringLiteral("W czasie tego urlopu trwa zwolnienie L4: %1 urlopu %2 do wykorzystania.")
                            .arg(workingDaysText(sick), comesBack(sick));
            // Another absence that gives the days back: the days it covers besides the sick leave's.
            int away = 0;
            // The row itself need not be skipped in this loop: a kind that gives days back has
            // returned above, so what remains is a leave.
            for (const LeaveRules::Entry& other : leaveEntries()) {
                if (!LeaveRules::givesBack(other))
                    continue;
                const int both =
                    LeaveRules::overlappingWorkingDays({entry.first, entry.last}, {{other.first, other.last}});
                if (both <= 0)
                    continue;
                // The sum serves only the tint of the row; the text states the days of each
                // absence separately.
                away += both;
                note << QStringLiteral("W czasie tego urlopu trwa %1 (%2): %3 urlopu %4 do wykorzystania.")
                            .arg(LeaveRules::absenceName(other.kind()), LeaveRules::articleOf(other.kind()),
                                 workingDaysText(both), comesBack(both));
            }
            // Only what gives days back tints the row: the kind has its own column.
            return DatasetModel::RowNote{note.join(QLatin1Char(' ')), sick > 0 || away > 0};
        });
        // The same overlap seen from the sick leave's side. Only entries that are leave are
        // compared, since other absences in the vacation list have no leave days to give back.
        DBAdvGrid3->datasetModel()->setRowNote([this](int row) {
            const Dataset& d = m_fdb.adl4;
            const int from = d.columnIndex(QStringLiteral("DATAROZ")), to = d.columnIndex(QStringLiteral("DATAZAK"));
            if (!m_inUse || from < 0 || to < 0 || row < 0 || row >= d.recordCount())
                return DatasetModel::RowNote{};
            const LeaveRules::Span sick{dateOf(d.value(row, from)), dateOf(d.value(row, to))};
            QList<LeaveRules::Span> leave;
            for (const LeaveRules::Entry& e : leaveEntries())
                if (LeaveRules::isLeave(e.kind()))
                    leave.append({e.first, e.last});
            const int days = LeaveRules::overlappingWorkingDays(sick, leave);
            if (days <= 0)
                return DatasetModel::RowNote{};
            return DatasetModel::RowNote{QStringLiteral("Zwolnienie w czasie urlopu: %1 urlopu %2 do wykorzystania.")
                                             .arg(workingDaysText(days), comesBack(days)),
                                         true};
        });
        // The hook runs once the dialog has been made. From then on the dialog can ask
        // leaveRefusal about the dates being typed and whether they are on demand; an empty answer
        // means no objection.
        m_urlopy1.whenMade([this](Turlopy1& dialog) {
            dialog.setExtended(true);
            dialog.setRefusal([this](const QDate& first, const QDate& last, bool onDemand) {
                return leaveRefusal(first, last, onDemand);
            });
        });
        m_dprac.whenMade([](Tdprac& dialog) { dialog.setExtended(true); });
        // An employee's data on request (art. 15 GDPR); the window puts it where there is room (the strip of buttons
        // has none on a small screen).
        dataButton = glowButton(QStringLiteral("dataButton"), QStringLiteral("Dane pracownika (RODO)"), m_sheet);
        dataButton->setAccessibleDescription(
            QStringLiteral("Zapisuje w jednym pliku ZIP wszystko, co rejestry przechowują o wybranym pracowniku, z "
                           "historią zmian i listą osób, które przeglądały jego dane."));
        // Hidden until followRights finds it placed by the window and the export allowed.
        dataButton->hide();
        connectGuarded(dataButton, &QPushButton::clicked, m_sheet, [this] { exportEmployeeData(); });
        // After each change has been made: the rows are read, never touched. A summary that cannot be counted says
        // so and never stops the change it follows.
        const auto follow = [this] {
            // writeRegisterYear touches many rows and calls showLeave itself at the end, so the
            // signals in between are not followed.
            if (m_writing)
                return;
            runGuarded(m_sheet, [this] { showLeave(); });
            // The plan reads the stored registers: once the change that signals is written, after it returns.
            if (m_plan && m_plan->isVisible() && !m_planStale) {
                // The flag merges a burst of signals into one refresh: forty changed rows queue a
                // single call. The queued call has this object as its context, so Qt drops it if
                // the object is destroyed first.
                m_planStale = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Cleared before the refresh, so a change signalled while it runs can
                        // queue another one. The window may have been closed since the call was
                        // queued, hence the second test of visibility.
                        m_planStale = false;
                        if (m_plan->isVisible())
                            runGuarded(m_plan, [this] { m_plan->refresh(); });
                    },
                    Qt::QueuedConnection);
            }
        };
        // These four lists all feed the count: vacations, employees, sick leave, and adakta, which
        // employeeRecord hands to LeaveRegister. Changes of state are followed too, because
        // leave() gives no count while an employee's row is being inserted.
        for (Dataset* d : {&m_fdb.adurlopy, &m_fdb.adprac, &m_fdb.adl4, &m_fdb.adakta}) {
            connect(d, &Dataset::reset, this, follow);
            connect(d, &Dataset::rowsInserted, this, follow);
            connect(d, &Dataset::rowsRemoved, this, follow);
            connect(d, &Dataset::rowChanged, this, follow);
            connect(d, &Dataset::stateChanged, this, follow);
        }
        // Qt calls slots in the order they were connected. The constructor's connection to this
        // signal came first, so the lists already hold the new employee's rows when the summary is
        // counted.
        connect(&m_fdb.adprac, &Dataset::currentChanged, this, follow);
        const auto historyChanged = [this, follow] {
            // The stored histories are dropped before counting; in the opposite order the summary
            // would be made from the old ones.
            m_historyRead = false;
            follow();
        };
        Dataset& history = m_fdb.adzatr;
        connect(&history, &Dataset::reset, this, historyChanged);
        connect(&history, &Dataset::rowsInserted, this, historyChanged);
        connect(&history, &Dataset::rowsRemoved, this, historyChanged);
        connect(&history, &Dataset::rowChanged, this, historyChanged);
        connect(&history, &Dataset::stateChanged, this, historyChanged);
    }
    // The area is shown before showLeave is called, because showLeave returns at once while the
    // area is hidden.
    if (m_leaveArea)
        m_leaveArea->setVisible(on);
    if (on)
        showLeave();
}

namespace
{

// Tells an empty or unreadable field from a zero: “ 26 ” gives 26 and “0” gives 0, while an empty
// value or “26,5” gives none.
std::optional<int> wholeNumber(const QVariant& value)
{
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

QString days(int n)
{
    return LeaveRules::days(n);
}

QString dated(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// Reads the vacation rows as the list now holds them, so they are the current employee's only
// after filtering. skipRow leaves out one row, and -1 matches none. Rows whose dates are reversed
// are kept, and the count reports them as malformed.
QList<LeaveRules::Entry> EmployeesArea::leaveEntries(int skipRow) const
{
    QList<LeaveRules::Entry> entries;
    const Dataset& d = m_fdb.adurlopy;
    if (!d.isActive())
        return entries;
    const int from = d.columnIndex(QStringLiteral("od")), to = d.columnIndex(QStringLiteral("do")),
              kind = d.columnIndex(QLatin1String(PersonnelColumns::kind));
    if (from < 0 || to < 0)
        return entries;
    for (int r = 0; r < d.recordCount(); ++r)
        if (r != skipRow)
            entries.append(
                LeaveRegister::entryOf(d.value(r, from), d.value(r, to), kind >= 0 ? d.value(r, kind) : QVariant()));
    return entries;
}

// An empty result can mean no sick leave or a list that is closed. The count goes on in both
// cases; showLeave adds a line when the login may not read the register.
QList<LeaveRules::Span> EmployeesArea::sickLeaves() const
{
    QList<LeaveRules::Span> spans;
    const Dataset& d = m_fdb.adl4;
    if (!d.isActive())
        return spans;
    const int from = d.columnIndex(QStringLiteral("DATAROZ")), to = d.columnIndex(QStringLiteral("DATAZAK"));
    if (from < 0 || to < 0)
        return spans;
    for (int r = 0; r < d.recordCount(); ++r)
        spans.append({dateOf(d.value(r, from)), dateOf(d.value(r, to))});
    return spans;
}

// Gathers what the leave rules need to know of the current employee. The employment histories are
// read at the first call and kept in m_history, keyed by a number, until a change in adzatr clears
// m_historyRead. Callers that do not want the remark on the file pass a null note.
LeaveRules::Employee EmployeesArea::employeeRecord(QString* note) const
{
    if (!m_historyRead) {
        // None where the login may not read the employment histories.
        m_history = m_fdb.rights().mayRead(QLatin1String(Tables::employment))
                        ? LeaveRegister::historyOf(m_fdb.adzatr.heldOrStoredRows())
                        : QHash<qint64, QList<LeaveRules::Span>>();
        m_historyRead = true;
    }
    return LeaveRegister::employee(m_fdb.adprac, m_fdb.adprac.currentRow(), m_fdb.adakta, m_history, note);
}

// A counted allowance takes precedence over the typed one. If the count could not settle it, the
// result is none even where a number was typed, so the two are not mixed.
std::optional<int> EmployeesArea::Leave::allowance() const
{
    if (computed)
        return counted.allowance.unknown ? std::nullopt : std::optional(counted.allowance.days);
    return typed;
}

// What is left of the leave in minutes, negative when more was taken than allowed. Without a count
// it is the typed allowance less the days taken: 26 typed, 10 taken and a unit of 480 minutes give
// 16 × 480 = 7680.
std::optional<int> EmployeesArea::Leave::leftMinutes() const
{
    if (computed && counted.allowance.unknown)
        return std::nullopt;
    if (computed)
        return counted.leftMinutes();
    return typed ? std::optional((*typed - counted.taken.days) * counted.unit) : std::nullopt;
}

std::optional<int> EmployeesArea::Leave::left() const
{
    // Whole days only: "Pozostała liczba dni urlopu" holds nothing else.
    const auto minutes = leftMinutes();
    // With a unit of 480, 7680 minutes give 16 days, while 7920 leave a remainder of 240 and give
    // none. Rounding would put a number into the register that does not match the count.
    if (!minutes || *minutes % counted.unit != 0)
        return std::nullopt;
    return *minutes / counted.unit;
}

// Collects everything the summary, the refusal and the two writers go by. While known is false the
// other fields mean nothing, apart from the year. With a valid joining date the leave is counted;
// without one only the days taken are, to be set against the typed allowance.
EmployeesArea::Leave EmployeesArea::leave() const
{
    Leave l;
    const QDate today = Clock::today();
    l.year = today.year();
    const Dataset& adprac = m_fdb.adprac;
    const Dataset& adurlopy = m_fdb.adurlopy;
    // The vacation list is the current employee's only once the work area filters it.
    if (!m_inUse || !adprac.isActive() || adprac.isEmpty() || !adurlopy.isActive() ||
        adprac.state() == Dataset::State::Insert)
        return l;
    // Without an identifier the list keeps another employee's filter.
    if (adurlopy.columnIndex(QStringLiteral("od")) < 0 || adurlopy.columnIndex(QStringLiteral("do")) < 0 ||
        adprac.columnIndex(QStringLiteral("id")) < 0 || adprac.fieldValue(QStringLiteral("id")).toLongLong() <= 0)
        return l;
    // Set only after every reason to stop has been passed: the lists are open, a stored employee
    // with an identifier is current, and the date columns exist.
    l.known = true;
    l.registerKnown = adprac.columnIndex(QLatin1String(PersonnelColumns::registerFrom)) >= 0;
    if (adprac.columnIndex(QStringLiteral("URLOP")) >= 0)
        l.typed = wholeNumber(adprac.fieldValue(QStringLiteral("URLOP")));
    if (adprac.columnIndex(QStringLiteral("URLOPUZAOST")) >= 0)
        l.recorded = wholeNumber(adprac.fieldValue(QStringLiteral("URLOPUZAOST")));
    const LeaveRules::Employee employee = employeeRecord(&l.fileNote);
    l.employee = employee;
    l.computed = employee.joined.isValid();
    const QList<LeaveRules::Entry> entries = leaveEntries();
    const QList<LeaveRules::Span> sick = sickLeaves();
    if (l.computed) {
        l.counted = LeaveRules::year(employee, entries, sick, l.year, today);
        // Carried leave still left and the part of this year's leave open today are added: 2
        // carried days and 5 available ones make 7. This can be less than the whole remainder
        // while some leave has yet to be earned.
        l.leftTodayMinutes = l.counted.carriedLeftMinutes() + l.counted.leftOnMinutes(today);
    } else {
        l.counted.taken = LeaveRules::taken(entries, sick, l.year); // against the typed allowance, nothing carried
        l.fileNote.clear();
    }
    return l;
}

// Returns the reason why a leave on demand may not be saved, or an empty string when nothing
// speaks against it. Other leave is not checked here. Two limits apply: the number of days on
// demand in a calendar year, and what is left of the allowance.
QString EmployeesArea::leaveRefusal(const QDate& first, const QDate& last, bool onDemand) const
{
    if (!onDemand || !m_inUse)
        return {};
    const Leave l = leave();
    if (!l.known)
        return {};
    const Dataset& d = m_fdb.adurlopy;
    // The row being typed is not a leave taken before it.
    const QList<LeaveRules::Entry> others = leaveEntries(d.state() == Dataset::State::Browse ? -1 : d.currentRow());
    const QList<LeaveRules::Span> sick = sickLeaves();
    // With one date still missing, the other stands for both and the entry is checked as a single
    // day. With both missing or in reverse order there is nothing to count, and no objection is
    // raised.
    const QDate start = first.isValid() ? first : last;
    const QDate end = last.isValid() ? last : first;
    if (!start.isValid() || end < start)
        return {};
    // An entry that runs over New Year is split, and each year's part is held against that year's
    // own limit.
    for (int year = start.year(); year <= end.year(); ++year) {
        // Days already taken on demand in this register. Those from a former employer are added
        // below, only for the year of joining, and a negative number typed there counts as 0.
        const int here = LeaveRules::taken(others, sick, year).onDemand;
        // Art. 167³: 4 days a year whatever the number of employers.
        const int elsewhere = l.computed && l.employee.joined.year() == year && l.employee.previousOnDemand
                                  ? std::max(0, *l.employee.previousOnDemand)
                                  : 0;
        const int before = here + elsewhere;
        // The entry is counted alone by the same rules as the stored ones, so the sick leave is
        // taken into account as well. If nothing remains to count, asked is 0 and neither limit
        // applies.
        const int asked = LeaveRules::taken({{start, end, true}}, sick, year).days;
        // With a limit of 4, 3 days used and 2 asked make 5 and are refused, while 3 and 1 make 4
        // and pass. The chained arg() calls fill the lowest free markers first, so their order
        // must follow the numbers %1 to %6 and not the order of the words.
        if (asked > 0 && before + asked > LeaveRules::onDemandDays)
            return QStringLiteral("Nie można zapisać urlopu na żądanie: w %1 r. wykorzystano już %2 na żądanie%5, a "
                                  "ten wpis dodaje %3. Kodeks pracy (art. 167²%6) pozwala na %4 dni urlopu na żądanie "
                                  "w roku kalendarzowym. Zapisz ten urlop jako zwykły (bez „na żądanie”) albo zmień "
                                  "daty.")
                .arg(year)
                .arg(days(before), days(asked))
                .arg(LeaveRules::onDemandDays)
                .arg(elsewhere > 0 ? QStringLiteral(" (w tym %1 u poprzedniego pracodawcy)").arg(days(elsewhere))
                                   : QString(),
                     elsewhere > 0 ? QStringLiteral(", 167³") : QString());
        // The second limit is checked only for the current year, the one leave() has an allowance
        // for.
        if (year == l.year && asked > 0 && l.allowance()) {
            LeaveRules::Year y;
            if (l.computed) {
                // Counted anew from the other rows: the figures in l include the row being edited,
                // which would then be charged twice.
                y = LeaveRules::year(employeeRecord(nullptr), others, sick, year, Clock::today());
            } else {
                y.taken = LeaveRules::taken(others, sick, year);
                y.allowance.days = *l.allowance();
            }
            // In minutes of work: with the leave in hours a day on demand uses that day's hours.
            const int left = l.computed ? y.leftMinutes() : (y.allowance.days - y.taken.days) * y.unit;
            // A day on demand costs that day's working time. With 480 minutes left and a working
            // day of 720, one day asked needs 720 and is refused; with a working day of 480 it
            // passes.
            if (asked * y.daily > left)
                return QStringLiteral("Nie można zapisać urlopu na żądanie: przysługuje on w ramach wymiaru urlopu "
                                      "(art. 167²), a w %1 r. zostało %2, ten wpis ma %3.")
                    .arg(year)
                    .arg(y.inHours ? LeaveRules::amount(std::max(0, left), y.unit) : days(std::max(0, left) / y.unit),
                         days(asked));
        }
    }
    return {};
}

// The notes of each list depend on the rows of the other, so a change in either needs both drawn
// again.
void EmployeesArea::showNotes()
{
    for (DBGrid* grid : {DBAdvGrid1, DBAdvGrid3})
        grid->datasetModel()->notesChanged();
}

// Writes the summary of the current employee's leave and the explanation behind it. lines becomes
// the visible text, ledger the tooltip, the screen reader's description and the printed report. It
// changes no record, and while the panel is hidden it does nothing, so setExtended calls it after
// showing the panel.
void EmployeesArea::showLeave()
{
    if (!leavePanel || !m_leaveArea || m_leaveArea->isHidden())
        return;
    showNotes();
    const Leave l = leave();
    QStringList lines;
    QList<LeaveRules::LedgerLine> ledger;
    if (!l.known) {
        lines << QStringLiteral("Wybierz pracownika, by zobaczyć jego urlop w %1 r.").arg(Clock::today().year());
        leaveWriteButton->setText(QStringLiteral("Zapisz pozostałe dni"));
        leaveWriteButton->setEnabled(false);
    } else {
        const LeaveRules::Year& y = l.counted;
        const LeaveRules::Allowance& a = y.allowance;
        // An amount of leave: whole days, or with the leave in hours days and hours and all of it in hours.
        const auto shown = [&y](int minutes) {
            // Without hours an amount is shown as whole days: 7680 minutes at a unit of 480 read
            // as 16 days.
            if (!y.inHours)
                return days(minutes / y.unit);
            return QStringLiteral("%1 (%2)").arg(LeaveRules::amount(minutes, y.unit), LeaveRules::hoursText(minutes));
        };
        lines << QStringLiteral("Urlop w %1 r.").arg(l.year);
        // The fraction of a post could not be read, so no number is shown, only the text that was
        // typed. The reasons go into the explanation without an amount.
        if (l.computed && a.unknown) {
            lines << QStringLiteral("Wymiar: nieznany (w polu „Wymiar etatu” jest „%1”, a nie część etatu, np. 1/2; "
                                    "popraw je w danych pracownika)")
                         .arg(l.employee.unreadableFraction);
            for (const QString& reason : a.how)
                ledger.append({LeaveRules::LedgerLine::Section::Allowance, reason, std::nullopt});
        } else if (l.computed) {
            QString line = QStringLiteral("Wymiar: %1").arg(shown(y.allowanceMinutes()));
            // At most one of these three remarks is added, and the first that applies wins: not
            // employed this year, a higher allowance from a certain day, or a first job. The
            // fraction, absent months and lowering below are independent and may add up.
            if (!a.employed)
                line += QStringLiteral(" (w %1 r. nie jest zatrudniony)").arg(l.year);
            else if (a.higherFrom.isValid())
                line +=
                    QStringLiteral(" od %1 (10 lat stażu), wcześniej %2").arg(dated(a.higherFrom), days(a.daysBefore));
            else if (a.firstJob)
                line += QStringLiteral(" (pierwsza praca: 1/12 po każdym miesiącu, do dziś nabyte %1)")
                            .arg(days(a.availableOn(Clock::today())));
            if (!a.fraction.isFull())
                line += QStringLiteral(", etat %1").arg(a.fraction.text());
            if (a.absentMonths > 0)
                line += QStringLiteral(", bez %1 mies. nieobecności (art. 155²)").arg(a.absentMonths);
            if (a.lowered > 0)
                line += QStringLiteral(", o %1 mniej za urlop u poprzedniego pracodawcy").arg(days(a.lowered));
            lines << line;
            // The remark on the employee's file is appended after the counted lines, under the
            // notes section, because the headings below are set whenever the section changes.
            ledger = y.ledger;
            if (!l.fileNote.isEmpty())
                ledger.append({LeaveRules::LedgerLine::Section::Notes, l.fileNote, std::nullopt});
        } else if (l.typed) {
            lines << QStringLiteral("Wymiar: %1 (wpisany w polu „Liczba dni urlopu”; bez daty zatrudnienia nie "
                                    "można go policzyć)")
                         .arg(days(*l.typed));
        } else {
            lines << QStringLiteral("Wymiar: nieznany (brak daty zatrudnienia i liczby dni urlopu)");
        }
        const QDate today = Clock::today();
        bool lastYearLeft = false;
        // One line for each earlier year that left something over. Seen from year N, a remainder
        // from N-1 only sets lastYearLeft, while one from N-2 or older also names its lapse.
        // lapses is the last valid day, so a leave already lapsed is dated from the day after.
        for (const LeaveRules::Remainder& r : y.remainders) {
            QString line = QStringLiteral("Zaległy z %1 r.: %2, wykorzystano %3, zostało %4")
                               .arg(r.fromYear)
                               .arg(shown(r.minutes), shown(r.usedMinutes), shown(r.leftMinutes()));
            // Older than last year: its time to be granted is over, and it lapses (art. 291 § 1).
            if (r.fromYear < l.year - 1 && r.leftMinutes() > 0)
                line += r.lapses < today ? QStringLiteral(", przedawniony od %1").arg(dated(r.lapses.addDays(1)))
                                         : QStringLiteral(", przedawnia się %1").arg(dated(r.lapses));
            lines << line;
            lastYearLeft = lastYearLeft || (r.fromYear == l.year - 1 && r.leftMinutes() > 0);
        }
        // The deadline is named only while last year's leave is still open. On the deadline day
        // itself it has not yet passed, as the test is for a later day.
        if (lastYearLeft) {
            const QDate until(l.year, LeaveRules::carriedUntilMonth, LeaveRules::carriedUntilDay);
            lines << (today > until ? QStringLiteral("Termin udzielenia zaległego urlopu (%1) minął").arg(dated(until))
                                    : QStringLiteral("Zaległego urlopu trzeba udzielić do %1").arg(dated(until)));
        } else if (l.computed && y.remainders.isEmpty() && !a.unknown) {
            lines << QStringLiteral("Zaległy z %1 r.: 0 dni").arg(l.year - 1);
        }
        QString used = QStringLiteral("Wykorzystano: %1").arg(workingDaysText(y.used()));
        if (y.inHours)
            used += QStringLiteral(" po %1 = %2").arg(LeaveRules::hoursText(y.daily), shown(y.used() * y.daily));
        if (y.carriedUsedMinutes > 0)
            used += QStringLiteral(" (najpierw zaległy)");
        lines << used;
        QString demand =
            QStringLiteral("Na żądanie: %1 z %2").arg(days(y.taken.onDemand)).arg(LeaveRules::onDemandDays);
        if (y.previousOnDemand > 0)
            demand += QStringLiteral(" (i %1 u poprzedniego pracodawcy)").arg(days(y.previousOnDemand));
        lines << demand;
        // An overrun is not shown as a negative number: -960 minutes at a unit of 480 read as 0
        // days left, exceeded by 2 days.
        if (const auto left = l.leftMinutes()) {
            QString line = *left >= 0 ? QStringLiteral("Zostało: %1").arg(shown(*left))
                                      : QStringLiteral("Zostało: 0 dni (przekroczenie o %1)").arg(shown(-*left));
            if (l.computed && l.leftTodayMinutes < *left)
                line +=
                    QStringLiteral(", z czego do wykorzystania dziś %1").arg(shown(std::max(0, l.leftTodayMinutes)));
            lines << line;
        }
        // On the last day of the contract the wording still speaks of the future; the payment
        // counts as due from the day after.
        if (l.computed && !a.unknown && y.payable) {
            const QDate end = l.employee.leaves;
            lines << (end < today ? QStringLiteral("Przy końcu umowy %1 do wypłaty ekwiwalent za %2 "
                                                   "niewykorzystanego urlopu (art. 171 § 1)")
                                  : QStringLiteral("Do wypłaty przy końcu umowy %1, jeśli nie zostanie wykorzystany: "
                                                   "%2 (ekwiwalent, art. 171 § 1)"))
                         .arg(dated(end), shown(*y.payable));
        }
        if (y.taken.givenBackSick > 0)
            lines << QStringLiteral("Zwolnienie L4 w czasie urlopu: %1 %2 do wykorzystania")
                         .arg(workingDaysText(y.taken.givenBackSick), comesBack(y.taken.givenBackSick));
        // givenBack includes the days given back by sick leave, so these are taken off first: 5 in
        // all with 3 for sick leave leave 2 for other absences.
        if (const int away = y.taken.givenBack - y.taken.givenBackSick; away > 0)
            lines << QStringLiteral("Inna nieobecność w czasie urlopu (art. 166): %1 %2 do wykorzystania")
                         .arg(workingDaysText(away), comesBack(away));
        const auto left = l.left();
        // Both sides are optional values, so an empty field differs from a counted 0 and is
        // reported too.
        if (left && l.recorded != left)
            lines << (l.recorded ? QStringLiteral("W polu „Pozostała liczba dni urlopu” wpisano %1").arg(*l.recorded)
                                 : QStringLiteral("Pole „Pozostała liczba dni urlopu” jest puste"));
        if (l.computed && !a.unknown && l.typed && *l.typed != a.days)
            lines << QStringLiteral("W polu „Liczba dni urlopu” wpisano %1").arg(*l.typed);
        if (y.taken.malformed > 0)
            lines << QStringLiteral("Pominięte wpisy z datą zakończenia przed datą rozpoczęcia: %1")
                         .arg(y.taken.malformed);
        // Health data is the authorised people's alone (art. 22¹b k.p.): the count goes on without it and says so.
        if (!m_fdb.rights().mayRead(QLatin1String(Tables::sickLeave)))
            lines << QStringLiteral("Policzono bez zwolnień lekarskich (L4): użytkownik „%1” nie ma prawa ich odczytu "
                                    "(rola %2). Dni urlopu, które wracają, gdy w czasie urlopu trwa choroba (art. 166 "
                                    "pkt 1 k.p.), nie są tu odjęte od wykorzystanych, więc pozostałych dni nie "
                                    "zapisuje się stąd")
                         .arg(m_fdb.rights().login(), QLatin1String(RegisterRoles::zdrowie));
        leaveWriteButton->setText(left ? QStringLiteral("Zapisz pozostałe dni (%1)").arg(*left)
                                       : QStringLiteral("Zapisz pozostałe dni"));
        // Nothing to write leaves the button disabled: either no whole number of days was reached,
        // or the register already holds it.
        leaveWriteButton->setEnabled(left.has_value() && l.recorded != left);
        // Minutes are known but do not make whole days. The explanation says why the button offers
        // no number.
        if (!left && l.leftMinutes())
            ledger.append({LeaveRules::LedgerLine::Section::Notes,
                           QStringLiteral("zostało %1, a pole „Pozostała liczba dni urlopu” przyjmuje tylko całe dni, "
                                          "więc nie można go wypełnić")
                               .arg(LeaveRules::amount(*l.leftMinutes(), y.unit)),
                           std::nullopt});
    }
    // The question appears only where an answer can be stored and matters: the leave is counted,
    // the column exists, and the count asks for the year.
    if (registerQuestion)
        registerQuestion->setVisible(l.known && l.computed && l.registerKnown && l.counted.registerAsked);
    leaveSummary->setText(lines.join(QLatin1Char('\n')));
    m_leaveArea->updateGeometry(); // as tall as the summary now is, where the page has room
    // A screen reader reads the whole summary, every number, and how the allowance was reached.
    leaveSummary->setAccessibleName(lines.join(QStringLiteral(". ")) + QLatin1Char('.'));
    // The explanation, part by part: on hover as a list, for a screen reader as sentences, and printed.
    QStringList spoken, listed;
    std::optional<LeaveRules::LedgerLine::Section> part;
    // part starts empty, so the first line always gets a heading; after that one is set only where
    // the section changes. Two allowance lines and a note give a heading with two bullets, then a
    // second heading with one.
    for (const LeaveRules::LedgerLine& line : std::as_const(ledger)) {
        const bool next = part != line.section;
        part = line.section;
        const QString title = LeaveRules::sectionTitle(line.section);
        if (next)
            listed << title + QLatin1Char(':');
        listed << QStringLiteral("• ") + line.text;
        spoken << (next ? title + QStringLiteral(": ") + line.text : line.text);
    }
    leaveSummary->setAccessibleDescription(spoken.isEmpty() ? QString()
                                                            : spoken.join(QStringLiteral("; ")) + QLatin1Char('.'));
    leaveSummary->setToolTip(listed.join(QLatin1Char('\n')));
    // Kept so that the printed explanation is the one the summary on screen was made with.
    m_ledger = ledger;
    if (leavePrintButton)
        leavePrintButton->setEnabled(!ledger.isEmpty());
    // A count without the sick leave may be short of days given back: it is not written into the register.
    leaveWriteButton->setVisible(m_fdb.rights().mayRead(QLatin1String(Tables::sickLeave)) &&
                                 m_fdb.rights().may(QLatin1String(Tables::employees), Rights::Operation::Change));
    leaveWriteButton->setAccessibleName(leaveWriteButton->text());
    leaveWriteButton->setAccessibleDescription(
        QStringLiteral("Wpisuje to, co zostało, w pole „Pozostała liczba dni urlopu”."));
}

// Counts again instead of taking the number from the button's text, so a change made since the
// summary was drawn is included. Without a whole number of days the field is left as it is.
void EmployeesArea::writeLeaveLeft()
{
    m_fdb.rights().require(QLatin1String(Tables::employees), Rights::Operation::Change);
    const Leave l = leave();
    const auto left = l.left();
    if (!l.known || !left)
        return;
    Dataset& adprac = m_fdb.adprac;
    adprac.edit();
    adprac.setFieldValue(QStringLiteral("URLOPUZAOST"), *left, QStringLiteral("Pozostała liczba dni urlopu"));
    applyReported(adprac, m_sheet);
}

// Stores the year from which vacations are kept in the program, for the current employee or for
// all listed ones without it. The rows are posted one by one and applied together, and the page
// follows once at the end.
void EmployeesArea::writeRegisterYear()
{
    m_fdb.rights().require(QLatin1String(Tables::employees), Rights::Operation::Change);
    const Leave l = leave();
    if (!l.known || !l.registerKnown)
        return;
    bool ok = false;
    const int year = registerYear->text().trimmed().toInt(&ok);
    const int now = Clock::today().year();
    // The year in progress is the latest accepted. Text that is no number fails through ok, and in
    // every refused case the entry stays in the field for correction.
    if (!ok || year < 1950 || year > now) {
        Messages::warning(m_sheet, QStringLiteral("„Ewidencja urlopów od roku”: wpisz rok od 1950 do %1, od którego "
                                                  "urlopy są wpisywane w programie, np. %2.")
                                       .arg(now)
                                       .arg(now - 1));
        registerYear->setFocus(Qt::OtherFocusReason);
        return;
    }
    Dataset& adprac = m_fdb.adprac;
    const QString column = QLatin1String(PersonnelColumns::registerFrom);
    const int current = adprac.currentRow();
    const int at = adprac.columnIndex(column);
    QList<int> rows{current};
    if (registerForAll->isChecked()) {
        // With the box ticked, the rows without a year replace the current one in the list. An
        // employee who already has a year keeps it, even the current one.
        rows.clear();
        for (int r = 0; r < adprac.recordCount(); ++r)
            if (adprac.value(r, at).isNull() || adprac.value(r, at).toString().trimmed().isEmpty())
                rows << r;
    }
    {
        // One change of many rows: the lists follow once, after it.
        const QScopedValueRollback<bool> quiet(m_writing, true);
        // A row must be the current one to be edited. The rows to fill were gathered beforehand,
        // so filling one does not disturb the search for the next.
        for (int r : std::as_const(rows)) {
            adprac.setCurrentRow(r);
            adprac.edit();
            adprac.setFieldValue(column, year, QStringLiteral("Ewidencja urlopów od roku"));
            adprac.post();
        }
        // The selection returns to the employee the user was on while the followers are still
        // quiet. The rollback clears m_writing at the end of the block, and also when an exception
        // leaves it.
        adprac.setCurrentRow(current);
    }
    applyReported(adprac, m_sheet);
    registerYear->clear();
    // The moves of the current row were ignored during the loop, so the lists are filtered and the
    // summary counted here explicitly.
    refilterAbsences();
    showLeave();
}

// Prints the explanation that showLeave stored last. Returns null when there is none; otherwise
// the returned preview is valid only until it is closed, because it then deletes itself.
ReportPreview* EmployeesArea::printLeaveLedger()
{
    if (m_ledger.isEmpty())
        return nullptr;
    // The hidden table is made once and filled again for each report.
    if (!m_ledgerView) {
        // Never shown: the report reads its rows and column widths.
        m_ledgerView = new QTableView(leavePanel);
        m_ledgerView->setObjectName(QStringLiteral("leaveLedger"));
        m_ledgerView->hide();
        m_ledgerView->setModel(new QStandardItemModel(0, 3, m_ledgerView));
    }
    auto* model = static_cast<QStandardItemModel*>(m_ledgerView->model());
    // clear() removes the headers and columns as well as the rows, so the headings must be set
    // again here and the widths after the rows.
    model->clear();
    model->setHorizontalHeaderLabels({QStringLiteral("Część"), QStringLiteral("Wyjaśnienie"), QStringLiteral("Dni")});
    // The reference is bound to a member of a temporary, which C++ keeps alive as long as the
    // reference; y can be used to the end of the method.
    const LeaveRules::Year& y = leave().counted;
    // An amount is printed with its sign and without one when it is zero. A line that carries no
    // amount, such as a note, gets an empty cell and not a zero.
    for (const LeaveRules::LedgerLine& line : std::as_const(m_ledger)) {
        QString amount;
        if (line.minutes)
            amount = (*line.minutes > 0   ? QStringLiteral("+")
                      : *line.minutes < 0 ? QStringLiteral("−")
                                          : QString()) +
                     LeaveRules::amount(std::abs(*line.minutes), y.unit);
        model->appendRow({new QStandardItem(LeaveRules::sectionTitle(line.section)), new QStandardItem(line.text),
                          new QStandardItem(amount)});
    }
    for (const auto& [column, width] : {std::pair{0, 150}, {1, 560}, {2, 110}})
        m_ledgerView->setColumnWidth(column, width);
    const Dataset& adprac = m_fdb.adprac;
    const QString who = adprac.columnIndex(QStringLiteral("NAZWISKOIMIE")) >= 0 && !adprac.isEmpty()
                            ? adprac.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified()
                            : QString();
    // The name is put into the title last, so a percent sign in it cannot be taken for a marker.
    auto* preview = new ReportPreview(
        std::make_unique<GridReport>(
            *m_ledgerView, QStringLiteral("Urlop w %1 r. – %2: jak policzono").arg(Clock::today().year()).arg(who)),
        m_sheet->window());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
    return preview;
}

// Opens the plan of all employees at the month of the given day. The log entry comes first, with
// key 0 and no name because it concerns everyone; if it cannot be written, the exception keeps the
// plan from opening. One window is made and used again.
LeavePlan* EmployeesArea::showLeavePlan(const QDate& day)
{
    // The plan shows every employee's sick days: recorded first, as one view of them all.
    if (readsSickLeave())
        AccessLog::opened(m_fdb.adl4.connection(), QLatin1String(Tables::sickLeave), 0, QString(),
                          QStringLiteral("plan urlopów ze zwolnieniami lekarskimi (L4) wszystkich pracowników"));
    if (!m_plan)
        m_plan = new LeavePlan(m_fdb, m_sheet->window());
    m_plan->showMonth(day);
    fitToScreen(m_plan); // a small or scaled screen: within it, the grid scrolling
    m_plan->show();
    fitToScreen(m_plan); // again with the frame the window now has
    m_plan->raise();
    m_plan->activateWindow();
    m_plan->planGrid->setFocus(Qt::OtherFocusReason);
    return m_plan;
}

// An empty text means that the export is allowed. followRights shows the button by this answer,
// and exportEmployeeData asks again before it does anything.
QString EmployeesArea::employeeDataRefusal() const
{
    return EmployeeData::refusal(m_fdb);
}

// Writes the stored data of the current employee into a file the user chooses. The order is
// refusal, employee, file name, export, so the user is not asked for a file when nothing could be
// written to it.
void EmployeesArea::exportEmployeeData()
{
    if (const QString why = employeeDataRefusal(); !why.isEmpty())
        throw Error(why);
    Dataset& adprac = m_fdb.adprac;
    // A row still being inserted has no stored key by which its records could be collected.
    if (!adprac.isActive() || adprac.isEmpty() || adprac.state() == Dataset::State::Insert) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pracownika"));
        return;
    }
    const int64_t key = adprac.rowKey(adprac.currentRow());
    const QString who = adprac.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified();
    const QString path = FileChooser::askSave(
        m_sheet, QStringLiteral("Zapisz dane pracownika (RODO)"),
        QDir(FileChooser::documentsFolder()).filePath(EmployeeData::suggestedName(who, Clock::today())),
        QStringLiteral("Archiwum ZIP (*.zip)"), QStringLiteral("zip"));
    // An empty path means that the choice was cancelled; nothing is written and no message
    // appears.
    if (path.isEmpty())
        return;
    EmployeeData::exportTo(m_fdb, key, path);
    Messages::information(m_sheet, QStringLiteral("Zapisano dane pracownika %1 w pliku „%2”. Plik zawiera dane "
                                                  "osobowe: przekaż go tylko tej osobie i nie zostawiaj kopii.")
                                       .arg(who, QDir::toNativeSeparators(path)));
}

// Runs one user action under the undo recording, on the connection of the employees' list. The
// buttons that change records go through here, and they share m_undo; printing, the plan and the
// export do not.
void EmployeesArea::undoable(const std::function<void()>& work)
{
    UndoBar::record(m_undo, m_fdb.adprac.connection(), work);
}
