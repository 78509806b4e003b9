#include "employeesarea.h"

#include "appearance.h"
#include "applyreport.h"
#include "clock.h"
#include "dberror.h"
#include "dbgrid.h"
#include "fdprac.h"
#include "ffdb.h"
#include "fl44.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "messages.h"
#include "workingdays.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

DBGrid* absenceGrid(const QString& name, DataSource& source, const QVector<GridColumn>& columns, QWidget* parent)
{
    auto* grid = new DBGrid(name, parent);
    grid->bind(source, columns);
    grid->verticalHeader()->setFixedWidth(20);
    return grid;
}

} // namespace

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
    for (const auto& [b, handler] : handlers)
        connectGuarded(b, &QPushButton::clicked, m_sheet, [this, handler = handler] { (this->*handler)(); });
    connectGuarded(DBGrid1, &DBGrid::rowDoubleClicked, m_sheet, [this] { DBGrid1DblClick(); });
    DBGrid1->setReportTitle([] { return QStringLiteral("Pracownicy"); });
    connect(AdvGlowButton9, &QPushButton::clicked, DBGrid1, &DBGrid::printPreview);
    const std::pair<DBGrid*, const char*> absences[] = {
        {DBAdvGrid2, "Spóźnienia"}, {DBAdvGrid3, "Zwolnienia lekarskie (L4)"}, {DBAdvGrid1, "Urlopy"}};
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
        if (m_inUse)
            runGuarded(m_sheet, [this] { refilterAbsences(); });
    });
}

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
    print->setVisible(printShown);
    connect(print, &QPushButton::clicked, grid, &DBGrid::printPreview);
    buttons->addStretch(1);
    column->addWidget(strip);
    grid->setParent(tab);
    grid->setAccessibleName(caption);
    column->addWidget(grid, 1);
    return tab;
}

void EmployeesArea::setDialogs(FirstUse<Tdprac> dprac, FirstUse<Tspozn> spozn, FirstUse<Tl44> l44,
                               FirstUse<Turlopy1> urlopy1)
{
    m_dprac = std::move(dprac);
    m_spozn = std::move(spozn);
    m_l44 = std::move(l44);
    m_urlopy1 = std::move(urlopy1);
    m_dprac.whenMade([this](Tdprac& made) { connect(&made, &Tdprac::saved, this, &EmployeesArea::refilterAbsences); });
}

void EmployeesArea::AdvGlowButton3Click()
{
    const qint64 id = m_fdb.takeId();
    m_fdb.adprac.insert();
    m_fdb.adprac.setFieldValue(QStringLiteral("id"), id);
    m_dprac->exec();
}

void EmployeesArea::AdvGlowButton5Click()
{
    if (m_fdb.adprac.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pracownika"));
        return;
    }
    m_dprac->exec(); // the row enters edit mode at the first change
}

void EmployeesArea::AdvGlowButton4Click()
{
    if (m_fdb.adprac.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz pracownika"));
        return;
    }
    removeApplied(m_fdb.adprac, m_sheet);
}

void EmployeesArea::setInUse()
{
    if (m_inUse)
        return;
    m_inUse = true;
    runGuarded(m_sheet, [this] { refilterAbsences(); });
}

void EmployeesArea::refilterAbsences()
{
    Dataset& adprac = m_fdb.adprac;
    const bool none = !adprac.isActive() || adprac.isEmpty() || adprac.columnIndex(QStringLiteral("id")) < 0;
    const qint64 id = none ? 0 : adprac.fieldValue(QStringLiteral("id")).toLongLong();
    const std::pair<Dataset*, const char*> lists[] = {
        {&m_fdb.adspoz, "idprac="}, {&m_fdb.adl4, "id="}, {&m_fdb.adurlopy, "idprac="}};
    QStringList refused;
    for (const auto& [dataset, prefix] : lists) {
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
    refused.removeDuplicates();
    if (!refused.isEmpty())
        throw DbError(refused.join(QLatin1Char('\n')));
}

bool EmployeesArea::beginAbsence(Dataset& dataset, const QString& linkColumn)
{
    if (m_fdb.adprac.isEmpty())
        return false;
    const QVariant id = m_fdb.adprac.fieldValue(QStringLiteral("id"));
    dataset.insert();
    dataset.setFieldValue(linkColumn, id);
    return true;
}

void EmployeesArea::deleteAbsence(Dataset& dataset)
{
    if (dataset.recordCount() < 1)
        return;
    removeApplied(dataset, m_sheet);
}

void EmployeesArea::AdvGlowButton20Click()
{
    if (!beginAbsence(m_fdb.adspoz, QStringLiteral("idprac")))
        return;
    m_spozn->presetDates(Clock::today());
    m_spozn->exec();
}

void EmployeesArea::AdvGlowButton21Click()
{
    if (m_fdb.adspoz.recordCount() < 1) {
        Messages::information(m_sheet, QStringLiteral("Wybierz spóźnienie do edycji"));
        return;
    }
    m_fdb.adspoz.edit();
    m_spozn->exec();
}

void EmployeesArea::AdvGlowButton22Click()
{
    deleteAbsence(m_fdb.adspoz);
}

void EmployeesArea::AdvGlowButton23Click()
{
    if (!beginAbsence(m_fdb.adl4, QStringLiteral("id")))
        return;
    m_l44->presetDates(Clock::today());
    m_l44->exec();
}

void EmployeesArea::AdvGlowButton24Click()
{
    // Edits the current sick leave like the other tabs do; an empty list does nothing.
    if (m_fdb.adl4.recordCount() < 1)
        return;
    m_fdb.adl4.edit();
    m_l44->exec();
}

void EmployeesArea::AdvGlowButton25Click()
{
    deleteAbsence(m_fdb.adl4);
}

void EmployeesArea::AdvGlowButton31Click()
{
    if (!beginAbsence(m_fdb.adurlopy, QStringLiteral("idprac")))
        return;
    m_urlopy1->presetDates(Clock::today());
    m_urlopy1->exec();
}

void EmployeesArea::AdvGlowButton32Click()
{
    if (m_fdb.adurlopy.recordCount() < 1)
        return;
    m_fdb.adurlopy.edit();
    m_urlopy1->exec();
}

void EmployeesArea::AdvGlowButton33Click()
{
    deleteAbsence(m_fdb.adurlopy);
}

void EmployeesArea::setExtended(bool on)
{
    if (on && !leavePanel) {
        QWidget* tab = PageControl2->widget(2);
        leavePanel = new QWidget(tab);
        leavePanel->setObjectName(QStringLiteral("leavePanel"));
        auto* column = new QVBoxLayout(leavePanel);
        column->setContentsMargins(2, 4, 2, 2);
        leaveSummary = new QLabel(leavePanel);
        leaveSummary->setObjectName(QStringLiteral("leaveSummary"));
        leaveSummary->setWordWrap(true);
        leaveSummary->setTextFormat(Qt::PlainText);
        leaveSummary->setAccessibleName(QStringLiteral("Urlop w bieżącym roku"));
        leaveSummary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        leaveSummary->setFocusPolicy(Qt::TabFocus); // reachable from the keyboard, so a screen reader reads it
        column->addWidget(leaveSummary);
        auto* row = new QHBoxLayout;
        leaveWriteButton = glowButton(QStringLiteral("leaveWriteButton"), QString(), leavePanel);
        leaveWriteButton->setAccessibleName(QStringLiteral("Zapisz pozostałe dni urlopu"));
        row->addWidget(leaveWriteButton);
        row->addStretch(1);
        column->addLayout(row);
        static_cast<QVBoxLayout*>(tab->layout())->addWidget(leavePanel);
        connectGuarded(leaveWriteButton, &QPushButton::clicked, m_sheet, [this] { writeLeaveLeft(); });
        // After each change has been made: the rows are read, never touched.
        const auto follow = [this] { showLeave(); };
        for (Dataset* d : {&m_fdb.adurlopy, &m_fdb.adprac}) {
            connect(d, &Dataset::reset, this, follow);
            connect(d, &Dataset::rowsInserted, this, follow);
            connect(d, &Dataset::rowsRemoved, this, follow);
            connect(d, &Dataset::rowChanged, this, follow);
            connect(d, &Dataset::stateChanged, this, follow);
        }
        connect(&m_fdb.adprac, &Dataset::currentChanged, this, follow);
    }
    if (leavePanel)
        leavePanel->setVisible(on);
    if (on)
        showLeave();
}

namespace
{

std::optional<int> wholeNumber(const QVariant& value)
{
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

QDate dateOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    const QString text = value.toString().trimmed();
    const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
    return iso.isValid() ? iso : QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
}

QString days(int n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" dzień") : QStringLiteral(" dni"));
}

// "1 dzień roboczy", "3 dni robocze", "5 dni roboczych", "22 dni robocze".
QString workingDaysText(int n)
{
    const int tens = n % 100, ones = n % 10;
    if (n == 1)
        return QStringLiteral("1 dzień roboczy");
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QString::number(n) + (few ? QStringLiteral(" dni robocze") : QStringLiteral(" dni roboczych"));
}

} // namespace

EmployeesArea::Leave EmployeesArea::leave() const
{
    Leave l;
    l.year = Clock::today().year();
    const Dataset& adprac = m_fdb.adprac;
    const Dataset& adurlopy = m_fdb.adurlopy;
    // The vacation list is the current employee's only once the work area filters it.
    if (!m_inUse || !adprac.isActive() || adprac.isEmpty() || !adurlopy.isActive() ||
        adprac.state() == Dataset::State::Insert)
        return l;
    const int from = adurlopy.columnIndex(QStringLiteral("od")), to = adurlopy.columnIndex(QStringLiteral("do"));
    // Without an identifier the list keeps another employee's filter.
    if (from < 0 || to < 0 || adprac.columnIndex(QStringLiteral("id")) < 0 ||
        adprac.fieldValue(QStringLiteral("id")).toLongLong() <= 0)
        return l;
    QList<WorkingDays::Period> periods;
    for (int r = 0; r < adurlopy.recordCount(); ++r)
        periods.append({dateOf(adurlopy.value(r, from)), dateOf(adurlopy.value(r, to))});
    const WorkingDays::LeaveCount count = WorkingDays::leaveInYear(periods, l.year);
    l.known = true;
    l.used = count.days;
    l.malformed = count.malformed;
    if (adprac.columnIndex(QStringLiteral("URLOP")) >= 0)
        l.entitled = wholeNumber(adprac.fieldValue(QStringLiteral("URLOP")));
    if (adprac.columnIndex(QStringLiteral("URLOPUZAOST")) >= 0)
        l.recorded = wholeNumber(adprac.fieldValue(QStringLiteral("URLOPUZAOST")));
    return l;
}

void EmployeesArea::showLeave()
{
    if (!leavePanel || leavePanel->isHidden())
        return;
    const Leave l = leave();
    if (!l.known) {
        leaveSummary->setText(
            QStringLiteral("Wybierz pracownika, by zobaczyć jego urlop w %1 r.").arg(Clock::today().year()));
        leaveWriteButton->setText(QStringLiteral("Zapisz pozostałe dni"));
        leaveWriteButton->setEnabled(false);
        return;
    }
    QString text = QStringLiteral("Urlop w %1 r.: ").arg(l.year);
    const auto left = l.left();
    if (left) {
        text += QStringLiteral("wymiar %1, wykorzystano %2").arg(days(*l.entitled), workingDaysText(l.used));
        text += *left >= 0 ? QStringLiteral(", do wykorzystania %1.").arg(days(*left))
                           : QStringLiteral(" (przekroczenie o %1).").arg(days(-*left));
        if (l.recorded != left)
            text += l.recorded ? QStringLiteral("\nW polu „Pozostała liczba dni urlopu” wpisano %1.").arg(*l.recorded)
                               : QStringLiteral("\nPole „Pozostała liczba dni urlopu” jest puste.");
    } else {
        text +=
            QStringLiteral("wykorzystano %1. Wymiar urlopu pracownika nie jest wpisany.").arg(workingDaysText(l.used));
    }
    if (l.malformed > 0)
        text += QStringLiteral("\nPominięte wpisy z datą zakończenia przed datą rozpoczęcia: %1.").arg(l.malformed);
    leaveSummary->setText(text);
    leaveWriteButton->setText(left ? QStringLiteral("Zapisz pozostałe dni (%1)").arg(*left)
                                   : QStringLiteral("Zapisz pozostałe dni"));
    leaveWriteButton->setEnabled(left.has_value() && l.recorded != left);
}

void EmployeesArea::writeLeaveLeft()
{
    const Leave l = leave();
    const auto left = l.left();
    if (!l.known || !left)
        return;
    Dataset& adprac = m_fdb.adprac;
    adprac.edit();
    adprac.setFieldValue(QStringLiteral("URLOPUZAOST"), *left, QStringLiteral("Pozostała liczba dni urlopu"));
    applyReported(adprac, m_sheet);
}
