/*
 * Shows who is away on which day, as a grid of employees by days for a month or a year, and prints
 * the same plan to PDF. LeavePlanRow::of turns the staff data into sorted rows for one year,
 * LeavePlanModel says what each cell is, and both the grid's delegate and the PDF painter ask it.
 * LeavePlan keeps the staff it read in m_read and rebuilds the rows on refresh or for another
 * year. setRows widens the model's period to the whole year, so setPeriod has to follow it.
 */
#include "leaveplan.h"

#include "appearance.h"
#include "clock.h"
#include "error.h"
#include "ffdb.h"
#include "filechooser.h"
#include "gridreport.h"
#include "messages.h"
#include "schema.h"
#include "workingdays.h"

#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>

using Cell = LeavePlanModel::Cell;

namespace
{

// The nominative, for the month box, the page titles and the file name. Like the two lists below
// it is indexed by month() - 1.
const char* const monthNames[] = {"styczeń", "luty",     "marzec",   "kwiecień",    "maj",      "czerwiec",
                                  "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
// The genitive, which Polish needs after a day's number: "3 maja".
const char* const monthsOf[] = {"stycznia", "lutego",   "marca",    "kwietnia",     "maja",      "czerwca",
                                "lipca",    "sierpnia", "września", "października", "listopada", "grudnia"};
const char* const monthShort[] = {"sty", "lut", "mar", "kwi", "maj", "cze", "lip", "sie", "wrz", "paź", "lis", "gru"};
// Monday comes first, matching QDate::dayOfWeek() - 1.
const char* const weekdayShort[] = {"pn", "wt", "śr", "cz", "pt", "so", "nd"};
const char* const weekdayNames[] = {"poniedziałek", "wtorek", "środa", "czwartek", "piątek", "sobota", "niedziela"};

QString dated(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// A cell painted as it is: its colour, its letter centred, and the frame of the current cell. Cheaper than the
// style's item painting, which a year of a hundred employees would ask for at every scroll.
class PlanDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast holds because the grid shows a LeavePlanModel directly. With a proxy model in
        // between, index.model() would be another type.
        const auto* model = static_cast<const LeavePlanModel*>(index.model());
        const Cell cell = model->cell(index.row(), model->dateOf(index.column()));
        painter->fillRect(option.rect, LeavePlanModel::colour(cell));
        const QString text = LeavePlanModel::letter(cell);
        if (!text.isEmpty()) {
            painter->setPen(QColor(0x1a, 0x1a, 0x1a));
            painter->drawText(option.rect, Qt::AlignCenter, text);
        }
        // Either state is enough, so the frame stays on the selected cell when the focus moves to
        // another control.
        if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
            QPen frame(option.palette.color(QPalette::Highlight), 2);
            painter->setPen(frame);
            // The pen is 2 wide and runs along the middle of the outline, so the rectangle is
            // drawn one unit inside to keep the frame within its cell.
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        }
    }
};

} // namespace

// Makes one row for each person employed on at least one day of the year, sorted by name in Polish
// order.
std::vector<LeavePlanRow> LeavePlanRow::of(const std::vector<LeaveRegister::Staff>& staff, int year)
{
    std::vector<LeavePlanRow> rows;
    const QDate first(year, 1, 1), last(year, 12, 31);
    for (const LeaveRegister::Staff& person : staff) {
        const LeaveRules::Employee& e = person.employee;
        // A missing date leaves that side open. For 2025, someone who left on 31.12.2024 is
        // skipped, while someone who left on 01.01.2025 still gets a row.
        if ((e.joined.isValid() && e.joined > last) || (e.leaves.isValid() && e.leaves < first))
            continue;
        LeavePlanRow row;
        row.id = person.id;
        row.name = person.name.isEmpty() ? QStringLiteral("pracownik nr %1").arg(person.id) : person.name;
        // Set only when the employment starts after 1 January; an invalid date means employed from
        // the start of the year. employedUntil works the same way for its end.
        row.employedFrom = e.joined.isValid() && e.joined > first ? e.joined : QDate();
        row.employedUntil = e.leaves.isValid() && e.leaves < last ? e.leaves : QDate();
        row.days = LeaveRules::yearDays(person.entries, person.sick, year);
        row.rest = LeaveRules::longestRest(person.entries, person.sick, year);
        // Ten working days of leave make a part of 14 calendar days with the weekends; fewer cannot.
        int days = 20;
        // Without a joining date, or with an allowance that cannot be told, 20 days are assumed,
        // so the long rest is still asked for.
        if (e.joined.isValid()) {
            const LeaveRules::Allowance a = LeaveRules::allowance(e, year, last, person.entries, person.sick);
            days = a.unknown ? 20 : a.days;
        }
        // With an allowance of 8 days nothing is owed, however short the longest rest is. With 20
        // days it is owed until one rest reaches restPartDays.
        row.restOwed = days >= 10 && row.rest.days() < LeaveRules::restPartDays;
        rows.push_back(std::move(row));
    }
    // Plain comparison by character code would put names with Ł or Ś after Z.
    QCollator polish{QLocale(QLocale::Polish, QLocale::Poland)};
    polish.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so people whose names compare equal keep the order they were read in.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const LeavePlanRow& a, const LeavePlanRow& b) { return polish.compare(a.name, b.name) < 0; });
    return rows;
}

// Replaces the rows and shows their whole year; a caller that wants a month sets the period
// afterwards. The reset makes a view forget its current cell, so refresh notes it beforehand.
void LeavePlanModel::setRows(std::vector<LeavePlanRow> rows, int year)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_year = year;
    m_first = QDate(year, 1, 1);
    m_last = QDate(year, 12, 31);
    endResetModel();
}

// The period has to lie within the year given to setRows, since the rows hold the days of that
// year only.
void LeavePlanModel::setPeriod(const QDate& first, const QDate& last)
{
    beginResetModel();
    m_first = first;
    m_last = last;
    endResetModel();
}

Cell LeavePlanModel::cell(int row, const QDate& day) const
{
    const LeavePlanRow& r = m_rows[static_cast<size_t>(row)];
    // Employment is checked first, so a Sunday or a holiday before joining shows as Outside, not
    // as a day off.
    if ((r.employedFrom.isValid() && day < r.employedFrom) || (r.employedUntil.isValid() && day > r.employedUntil))
        return Cell::Outside;
    switch (r.days.at(day)) {
    case LeaveRules::Day::Work:
        return Cell::Work;
    case LeaveRules::Day::Weekend:
        return Cell::Weekend;
    case LeaveRules::Day::Holiday:
        return Cell::Holiday;
    case LeaveRules::Day::Leave:
        return Cell::Leave;
    case LeaveRules::Day::OnDemand:
        return Cell::OnDemand;
    case LeaveRules::Day::Sick:
        return Cell::Sick;
    case LeaveRules::Day::Other:
        return Cell::Other;
    }
    return Cell::Work;
}

// Work days and weekends have no letter: the delegate then draws no text, and a weekend is told by
// its colour alone.
QString LeavePlanModel::letter(Cell cell)
{
    switch (cell) {
    case Cell::Leave:
        return QStringLiteral("U");
    case Cell::OnDemand:
        return QStringLiteral("Ż");
    case Cell::Sick:
        return QStringLiteral("L4");
    case Cell::Other:
        return QStringLiteral("N");
    case Cell::Holiday:
        return QStringLiteral("Ś");
    case Cell::Outside:
        return QStringLiteral("–");
    case Cell::Work:
    case Cell::Weekend:
        return {};
    }
    return {};
}

// The grid, the legend and the PDF all take their colours from here, so a change reaches the three
// together.
QColor LeavePlanModel::colour(Cell cell)
{
    switch (cell) {
    case Cell::Work:
        return QColor(0xff, 0xff, 0xff);
    case Cell::Weekend:
        return QColor(0xdc, 0xdc, 0xdc);
    case Cell::Holiday:
        return QColor(0x9e, 0xc5, 0xf0);
    case Cell::Leave:
        return QColor(0x8f, 0xd1, 0x9e);
    case Cell::OnDemand:
        return QColor(0xf6, 0xc3, 0x7a);
    case Cell::Sick:
        return QColor(0xf1, 0x9a, 0x9a);
    case Cell::Other:
        return QColor(0xc4, 0xb3, 0xea);
    case Cell::Outside:
        return QColor(0xf2, 0xf2, 0xf2);
    }
    return Qt::white;
}

// QDate(2025, 5, 3) gives "3 maja 2025".
QString LeavePlanModel::spokenDate(const QDate& day)
{
    return QStringLiteral("%1 %2 %3").arg(day.day()).arg(QString::fromUtf8(monthsOf[day.month() - 1])).arg(day.year());
}

// Tells in words what the cell shows; a holiday gets its name and an "other" absence its exact
// kind, which the common letter N hides.
QString LeavePlanModel::what(int row, const QDate& day) const
{
    const Cell c = cell(row, day);
    switch (c) {
    case Cell::Work:
        return QStringLiteral("dzień pracy");
    case Cell::Weekend:
        return QStringLiteral("%1, dzień wolny").arg(QString::fromUtf8(weekdayNames[day.dayOfWeek() - 1]));
    case Cell::Holiday:
        return QStringLiteral("święto – %1").arg(WorkingDays::holidayName(day));
    case Cell::Leave:
        return LeaveRules::absenceName(LeaveRules::Absence::Leave);
    case Cell::OnDemand:
        return LeaveRules::absenceName(LeaveRules::Absence::OnDemand);
    case Cell::Sick:
        return QStringLiteral("zwolnienie lekarskie (L4)");
    case Cell::Other: {
        const LeavePlanRow& r = m_rows[static_cast<size_t>(row)];
        // The kinds are stored by the number of days since 1 January of the model's year, so 1
        // February is at index 31.
        const auto kind =
            static_cast<LeaveRules::Absence>(r.days.absence[static_cast<size_t>(QDate(m_year, 1, 1).daysTo(day))]);
        return LeaveRules::absenceName(kind);
    }
    case Cell::Outside:
        return QStringLiteral("poza zatrudnieniem");
    }
    return {};
}

QString LeavePlanModel::spoken(int row, const QDate& day) const
{
    return QStringLiteral("%1, %2: %3").arg(m_rows[static_cast<size_t>(row)].name, spokenDate(day), what(row, day));
}

// Empty for a person who owes no long rest. Otherwise it gives the longest rest found with its
// dates, or says that no leave is planned when there is none.
QString LeavePlanModel::restNote(int row) const
{
    const LeavePlanRow& r = m_rows[static_cast<size_t>(row)];
    if (!r.restOwed)
        return {};
    // The year is filled in by a call of its own; the next call then takes the lowest markers
    // left, %2 to %4.
    return r.rest.days() > 0 ? QStringLiteral("W %1 r. żadna część urlopu nie trwa 14 kolejnych dni (najdłuższa %2, "
                                              "%3 – %4), art. 162.")
                                   .arg(m_year)
                                   .arg(LeaveRules::days(r.rest.days()), dated(r.rest.first), dated(r.rest.last))
                             : QStringLiteral("W %1 r. nie zaplanowano urlopu, a jedna jego część powinna trwać 14 "
                                              "kolejnych dni (art. 162).")
                                   .arg(m_year);
}

int LeavePlanModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// Both ends are counted: 1 to 31 January is 30 days apart and gives 31 columns. Until a period is
// set there are none.
int LeavePlanModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_first.isValid() ? 0 : static_cast<int>(m_first.daysTo(m_last)) + 1;
}

QVariant LeavePlanModel::data(const QModelIndex& index, int role) const
{
    // cell() reads m_rows without a bounds check, so an index that is invalid, out of range or
    // from another model has to stop here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QDate day = dateOf(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return letter(cell(index.row(), day));
    case Qt::BackgroundRole:
        return colour(cell(index.row(), day));
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignCenter);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return spoken(index.row(), day);
    case Qt::UserRole:
        return day;
    }
    return {};
}

QVariant LeavePlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount())
            return {};
        const LeavePlanRow& r = m_rows[static_cast<size_t>(section)];
        switch (role) {
        case Qt::DisplayRole:
            // The warning sign is only in the visible text. A screen reader gets the plain name,
            // and the reason as the description below.
            return r.restOwed ? r.name + QStringLiteral("  ⚠ 14 dni") : r.name;
        case Qt::AccessibleTextRole:
            return r.name;
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            return restNote(section);
        }
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    const QDate day = dateOf(section);
    switch (role) {
    case Qt::DisplayRole: {
        // A whole year names each month at its first day.
        const bool year = columnCount() > 31;
        // A month has at most 31 columns, so more of them mean the year view. There 1 March reads
        // "1" over "mar" and 2 March has an empty second line; in a month the second line is the
        // weekday.
        const QString second = year ? (day.day() == 1 ? QString::fromUtf8(monthShort[day.month() - 1]) : QString())
                                    : QString::fromUtf8(weekdayShort[day.dayOfWeek() - 1]);
        return QStringLiteral("%1\n%2").arg(day.day()).arg(second);
    }
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1, %2").arg(QString::fromUtf8(weekdayNames[day.dayOfWeek() - 1]), spokenDate(day));
    case Qt::UserRole:
        return day;
    }
    return {};
}

LeavePlan::LeavePlan(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb), m_model(new LeavePlanModel(this))
{
    setObjectName(QStringLiteral("planUrlopow"));
    setWindowTitle(QStringLiteral("Plan urlopów"));
    setModal(false);
    resize(1180, 620);
    // Both refresh and showPeriod read the staff through this function. It is not called while the
    // dialog is being built.
    m_staff = [this] { return LeaveRegister::readStaff(m_fdb); };
    auto* column = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    auto* viewCaption = new QLabel(QStringLiteral("&Widok:"), this);
    planView = new QComboBox(this);
    planView->setObjectName(QStringLiteral("planView"));
    planView->addItems({QStringLiteral("Miesiąc"), QStringLiteral("Rok")});
    viewCaption->setBuddy(planView);
    planView->setAccessibleName(QStringLiteral("Widok"));
    auto* monthCaption = new QLabel(QStringLiteral("&Miesiąc:"), this);
    planMonth = new QComboBox(this);
    planMonth->setObjectName(QStringLiteral("planMonth"));
    for (const char* month : monthNames)
        planMonth->addItem(QString::fromUtf8(month));
    monthCaption->setBuddy(planMonth);
    planMonth->setAccessibleName(QStringLiteral("Miesiąc"));
    auto* yearCaption = new QLabel(QStringLiteral("&Rok:"), this);
    planYear = new QSpinBox(this);
    planYear->setObjectName(QStringLiteral("planYear"));
    // QSpinBox clips a value to this range, so showMonth or showYear asked for 1999 would show
    // 2000.
    planYear->setRange(2000, 2100);
    planYear->setValue(Clock::today().year());
    yearCaption->setBuddy(planYear);
    planYear->setAccessibleName(QStringLiteral("Rok"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{viewCaption, planView, monthCaption, planMonth, yearCaption, planYear})
        bar->addWidget(w);
    bar->addStretch(1);
    column->addLayout(bar);

    planLegend = new QLabel(this);
    planLegend->setObjectName(QStringLiteral("planLegend"));
    planLegend->setTextFormat(Qt::RichText);
    planLegend->setWordWrap(true);
    QStringList chips, words;
    // Letters and colours come from the model's own functions, so the legend matches the cells.
    // The chips are the visible text; the words go into the accessible name, which carries no
    // markup.
    for (Cell c : {Cell::Leave, Cell::OnDemand, Cell::Sick, Cell::Other, Cell::Holiday}) {
        const QString name = c == Cell::Leave      ? QStringLiteral("urlop wypoczynkowy")
                             : c == Cell::OnDemand ? QStringLiteral("urlop na żądanie")
                             : c == Cell::Sick     ? QStringLiteral("zwolnienie lekarskie")
                             : c == Cell::Other    ? QStringLiteral("inna nieobecność")
                                                   : QStringLiteral("święto");
        chips << QStringLiteral("<span style=\"background-color:%1\">&nbsp;%2&nbsp;</span> %3")
                     .arg(LeavePlanModel::colour(c).name(), LeavePlanModel::letter(c).toHtmlEscaped(), name);
        words << QStringLiteral("%1 – %2").arg(LeavePlanModel::letter(c), name);
    }
    chips << QStringLiteral("<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;</span> sobota i niedziela")
                 .arg(LeavePlanModel::colour(Cell::Weekend).name());
    chips << QStringLiteral("– poza zatrudnieniem");
    planLegend->setText(chips.join(QStringLiteral(" &nbsp; ")));
    planLegend->setAccessibleName(QStringLiteral("Oznaczenia: ") + words.join(QStringLiteral(", ")) +
                                  QStringLiteral(", szare pole – sobota i niedziela, kreska – poza zatrudnieniem."));
    column->addWidget(planLegend);

    planGrid = new QTableView(this);
    planGrid->setObjectName(QStringLiteral("planGrid"));
    planGrid->setAccessibleName(QStringLiteral("Plan urlopów"));
    planGrid->setModel(m_model);
    planGrid->setItemDelegate(new PlanDelegate(planGrid));
    planGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    planGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    planGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    planGrid->setWordWrap(false);
    planGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    planGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    planGrid->verticalHeader()->setDefaultSectionSize(planGrid->fontMetrics().height() + 8);
    planGrid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fixed sections keep the width that showPeriod sets, for up to 366 columns, without measuring
    // their contents.
    planGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    planGrid->horizontalHeader()->setSectionsClickable(false);
    column->addWidget(planGrid, 1);

    planWarnings = new QLabel(this);
    planWarnings->setObjectName(QStringLiteral("planWarnings"));
    planWarnings->setWordWrap(true);
    planWarnings->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    planWarnings->setFocusPolicy(Qt::TabFocus); // a screen reader reaches it from the keyboard
    column->addWidget(planWarnings);

    auto* buttons = new QHBoxLayout;
    planPdf = glowButton(QStringLiteral("planPdf"), QStringLiteral("Zapisz jako PDF…"), this);
    planPdf->setAccessibleDescription(QStringLiteral("Plan widocznego okresu na stronach A4 w poziomie, miesiąc na "
                                                     "stronie."));
    planClose = glowButton(QStringLiteral("planClose"), QStringLiteral("Zamknij"), this);
    buttons->addWidget(planPdf);
    buttons->addStretch(1);
    buttons->addWidget(planClose);
    column->addLayout(buttons);

    // Connected after the inputs have their first values, so setting those does not run
    // showPeriod. A change of month or view reuses the rows; a change of year builds new ones.
    connect(planView, &QComboBox::currentIndexChanged, this, [this] { runGuarded(this, [this] { showPeriod(); }); });
    connect(planMonth, &QComboBox::currentIndexChanged, this, [this] { runGuarded(this, [this] { showPeriod(); }); });
    connect(planYear, &QSpinBox::valueChanged, this, [this] { runGuarded(this, [this] { showPeriod(); }); });
    connectGuarded(planPdf, &QPushButton::clicked, this, [this] { planPdfClick(); });
    connect(planClose, &QPushButton::clicked, this, &QDialog::close);
    setTabOrder(planView, planMonth);
    setTabOrder(planMonth, planYear);
    setTabOrder(planYear, planGrid);
    setTabOrder(planGrid, planWarnings);
    setTabOrder(planWarnings, planPdf);
    setTabOrder(planPdf, planClose);
}

void LeavePlan::refresh()
{
    // The cell a user is on stays current through a change of the register.
    const QModelIndex at = planGrid->currentIndex();
    // The person is remembered by id, not by row, because a new name or a new employee can shift
    // the rows. This has to happen before setRows, whose reset clears the current cell.
    const qint64 who = at.isValid() ? m_model->rows()[static_cast<size_t>(at.row())].id : 0;
    const QDate day = at.isValid() ? m_model->dateOf(at.column()) : QDate();
    m_read = m_staff();
    m_readOnce = true;
    // The rows are replaced here even for the same year, which showPeriod would take as up to
    // date. showPeriod then narrows the period again.
    m_model->setRows(LeavePlanRow::of(m_read, planYear->value()), planYear->value());
    showPeriod();
    // showPeriod has already chosen a current cell. That choice stands when the earlier day is out
    // of the period or the person has no row any more.
    if (!at.isValid() || day < m_model->first() || day > m_model->last())
        return;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->rows()[static_cast<size_t>(r)].id == who)
            planGrid->setCurrentIndex(m_model->index(r, static_cast<int>(m_model->first().daysTo(day))));
}

// With the signals blocked, setting three inputs does not run showPeriod up to three times; the
// one refresh at the end reads the register anew and shows the result.
void LeavePlan::showMonth(const QDate& day)
{
    const QSignalBlocker a(planView), b(planMonth), c(planYear);
    planView->setCurrentIndex(0);
    planMonth->setCurrentIndex(day.month() - 1);
    planYear->setValue(day.year());
    refresh();
}

// The month box is left alone, so going back to the month view returns to the month chosen before.
void LeavePlan::showYear(int year)
{
    const QSignalBlocker a(planView), c(planYear);
    planView->setCurrentIndex(1);
    planYear->setValue(year);
    refresh();
}

// Brings the model, the column widths, the warnings and the current cell in line with the view,
// month and year inputs.
void LeavePlan::showPeriod()
{
    // The staff is read here only if an input was changed before the first refresh.
    if (!m_readOnce)
        m_read = m_staff(), m_readOnce = true;
    const int year = planYear->value();
    // Rows are built for one year, so moving between its months or to the year view needs only
    // another period.
    if (m_model->year() != year)
        m_model->setRows(LeavePlanRow::of(m_read, year), year);
    const bool month = planView->currentIndex() == 0;
    planMonth->setEnabled(month);
    // The month box counts from 0. Index 1 in 2024 gives 1 February here and, through daysInMonth,
    // 29 February as the last day.
    const QDate first = month ? QDate(year, planMonth->currentIndex() + 1, 1) : QDate(year, 1, 1);
    const QDate last = month ? QDate(year, first.month(), first.daysInMonth()) : QDate(year, 12, 31);
    // A month spreads over the window; a year takes the narrowest column its letters and month names fit. The
    // width is set before the days, so that each column is made at it.
    const QFontMetrics metrics = planGrid->fontMetrics();
    const int narrow =
        std::max(metrics.horizontalAdvance(QStringLiteral("L4")), metrics.horizontalAdvance(QStringLiteral("paź"))) + 6;
    const int width = month ? narrow + 10 : narrow;
    QHeaderView* header = planGrid->horizontalHeader();
    // The header holds its sections to the minimum size, so a narrow year column needs a lower
    // minimum first. std::min lowers it and never raises it again.
    header->setMinimumSectionSize(std::min(width, header->minimumSectionSize()));
    header->setDefaultSectionSize(width);
    m_model->setPeriod(first, last);
    // Room for two lines, the day's number over the weekday or month name.
    planGrid->horizontalHeader()->setFixedHeight(planGrid->fontMetrics().height() * 2 + 10);
    const QString warnings = warningsText();
    planWarnings->setText(warnings);
    planWarnings->setAccessibleName(warnings);
    // The current cell: today when it is shown, or the first day; a keyboard user starts there.
    const QDate today = Clock::today();
    // On 5 March the March view starts at column 4; a period without today starts at column 0.
    const int at = today >= first && today <= last ? static_cast<int>(first.daysTo(today)) : 0;
    // With nobody employed in the year there is no cell to make current.
    if (m_model->rowCount() > 0) {
        planGrid->setCurrentIndex(m_model->index(0, at));
        planGrid->scrollTo(m_model->index(0, at), QAbstractItemView::PositionAtCenter);
    }
}

// The same text goes under the grid and onto the PDF pages, so a printed plan also says when sick
// leave is missing from it.
QString LeavePlan::warningsText() const
{
    // Health data is the authorised people's alone (art. 22¹b k.p.): without it the plan shows no sick days.
    const QString withoutSick =
        m_fdb.rights().mayRead(QLatin1String(Tables::sickLeave))
            ? QString()
            : QStringLiteral("Bez zwolnień lekarskich (L4): ten użytkownik nie ma prawa ich odczytu (rola %1). ")
                  .arg(QLatin1String(RegisterRoles::zdrowie));
    return withoutSick + plainWarnings();
}

// One of three answers: nobody is employed, everyone passes, or a list of those who owe a long
// rest, each with the longest part found or a note that no leave is planned.
QString LeavePlan::plainWarnings() const
{
    QStringList owed;
    for (const LeavePlanRow& r : m_model->rows())
        if (r.restOwed)
            owed << (r.rest.days() > 0
                         ? QStringLiteral("%1 (najdłuższa część %2)").arg(r.name, LeaveRules::days(r.rest.days()))
                         : QStringLiteral("%1 (bez urlopu w planie)").arg(r.name));
    // Asked before the list is checked: with no rows the list is empty too, and the text would
    // claim that everyone has a long rest.
    if (m_model->rowCount() == 0)
        return QStringLiteral("W %1 r. nikt nie jest zatrudniony.").arg(m_model->year());
    if (owed.isEmpty())
        return QStringLiteral("Każdy ma w %1 r. część urlopu trwającą co najmniej 14 kolejnych dni (art. 162).")
            .arg(m_model->year());
    return QStringLiteral("⚠ Bez części urlopu trwającej co najmniej 14 kolejnych dni w %1 r. (art. 162; wolne soboty, "
                          "niedziele i święta przy urlopie liczą się do tych dni): %2.")
        .arg(m_model->year())
        .arg(owed.join(QStringLiteral(", ")));
}

// Answers false when no path was chosen. A failed write does not come back as false but leaves
// writePdf as an Error.
bool LeavePlan::planPdfClick()
{
    const bool month = planView->currentIndex() == 0;
    // For May 2025 the proposed file is "Plan urlopów maj 2025.pdf". The month and year are those
    // the model shows.
    const QString name = month ? QStringLiteral("Plan urlopów %1 %2")
                                     .arg(QString::fromUtf8(monthNames[m_model->first().month() - 1]))
                                     .arg(m_model->year())
                               : QStringLiteral("Plan urlopów %1").arg(m_model->year());
    const QString path =
        FileChooser::askSave(this, QStringLiteral("Zapisz plan urlopów jako PDF"),
                             QDir(FileChooser::documentsFolder()).filePath(name + QStringLiteral(".pdf")),
                             QStringLiteral("Dokument PDF (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return false;
    writePdf(path);
    return true;
}

void LeavePlan::writePdf(const QString& path) const
{
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure on the way
    // leaves an earlier PDF of that name untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(fileWriteError(path, errno));
    {
        // The writer has a block of its own so that it is gone before commit and nothing writes to
        // the file after that.
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Plan urlopów %1").arg(m_model->year()));
        writer.setCreator(QStringLiteral("Rendo2"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                         QPageLayout::Millimeter));
        paint(writer, *m_model, warningsText());
    }
    // A write that failed during the painting also shows up here, since commit then answers false.
    if (!file.commit())
        throw Error(fileWriteError(path, errno));
}

// Paints each month of the model's period on pages of its own and returns the number of pages. A
// month with more employees than fit on one page continues on the next, with the headings
// repeated.
int LeavePlan::paint(QPagedPaintDevice& device, const LeavePlanModel& model, const QString& warnings)
{
    QPainter p(&device);
    // Sizes below are in millimetres times this factor, about 11.8 units at 300 dpi, so the layout
    // does not depend on the resolution.
    const qreal mm = device.logicalDpiX() / 25.4;
    const QRectF page(0, 0, device.width(), device.height());
    QFont titleFont(QStringLiteral("Liberation Sans"));
    titleFont.setPointSizeF(12);
    titleFont.setBold(true);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(7);
    QFont small = font;
    small.setPointSizeF(6);
    const qreal nameWidth = 42 * mm, rowHeight = 5 * mm, headerHeight = 8 * mm, titleHeight = 9 * mm,
                footHeight = 16 * mm;
    // A4 landscape with margins of 10 mm is 190 mm high: less 9, 8 and 16 mm, 157 remain, which is
    // 31 rows of 5 mm. The lower limit of 1 keeps the division below valid on a very small page.
    const int rowsPerPage =
        std::max(1, static_cast<int>((page.height() - titleHeight - headerHeight - footHeight) / rowHeight));
    const int rowCount = model.rowCount();
    // Rounded up: 70 employees at 31 rows give (70 + 30) / 31 = 3 pages. Without employees a month
    // still gets one page, with the headings and the warnings.
    const int pagesPerMonth = std::max(1, (rowCount + rowsPerPage - 1) / rowsPerPage);
    // Both end months are counted, so January to December of one year gives 12.
    const int months =
        (model.last().year() - model.first().year()) * 12 + model.last().month() - model.first().month() + 1;
    const int total = months * pagesPerMonth;
    int painted = 0;
    for (int m = 0; m < months; ++m) {
        const QDate first = QDate(model.first().year(), model.first().month(), 1).addMonths(m);
        // The month is cut to the model's period, so a period that begins or ends within a month
        // prints only its own days.
        const QDate monthFirst = std::max(first, model.first());
        const QDate monthLast = std::min(QDate(first.year(), first.month(), first.daysInMonth()), model.last());
        const int daysShown = static_cast<int>(monthFirst.daysTo(monthLast)) + 1;
        // Always a 31st of the width, so a day stands at the same place on every page; shorter
        // months leave the right side free.
        const qreal dayWidth = (page.width() - nameWidth) / 31;
        for (int part = 0; part < pagesPerMonth; ++part) {
            // The device begins with a page open, so a new one is asked for only before the second
            // and later pages.
            if (painted > 0)
                device.newPage();
            ++painted;
            p.setFont(titleFont);
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Plan urlopów – %1 %2")
                           .arg(QString::fromUtf8(monthNames[first.month() - 1]))
                           .arg(first.year()));
            p.setFont(small);
            p.drawText(QRectF(0, 0, page.width(), titleHeight), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("Strona %1 z %2").arg(painted).arg(total));
            const qreal top = titleHeight;
            p.setFont(font);
            p.drawText(QRectF(0, top, nameWidth, headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Pracownik"));
            for (int d = 0; d < daysShown; ++d) {
                const QDate day = monthFirst.addDays(d);
                const QRectF cell(nameWidth + d * dayWidth, top, dayWidth, headerHeight);
                // A holiday that falls on a weekend takes the holiday colour, not the grey.
                if (day.dayOfWeek() >= 6 || WorkingDays::isPublicHoliday(day))
                    p.fillRect(cell, LeavePlanModel::colour(WorkingDays::isPublicHoliday(day) ? Cell::Holiday
                                                                                              : Cell::Weekend));
                p.drawText(
                    cell, Qt::AlignCenter,
                    QStringLiteral("%1\n%2").arg(day.day()).arg(QString::fromUtf8(weekdayShort[day.dayOfWeek() - 1])));
            }
            // With 70 rows and 31 to a page, the third part takes rows 62 to 69.
            const int from = part * rowsPerPage, to = std::min(rowCount, from + rowsPerPage);
            for (int r = from; r < to; ++r) {
                const qreal y = top + headerHeight + (r - from) * rowHeight;
                const LeavePlanRow& row = model.rows()[static_cast<size_t>(r)];
                // Set again for each row, because the line drawn under the previous one left the
                // pen grey.
                p.setPen(Qt::black);
                p.drawText(QRectF(1 * mm, y, nameWidth - 1 * mm, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                           row.restOwed ? row.name + QStringLiteral(" ⚠") : row.name);
                for (int d = 0; d < daysShown; ++d) {
                    const QDate day = monthFirst.addDays(d);
                    const Cell c = model.cell(r, day);
                    const QRectF cell(nameWidth + d * dayWidth, y, dayWidth, rowHeight);
                    p.fillRect(cell, LeavePlanModel::colour(c));
                    p.drawText(cell, Qt::AlignCenter, LeavePlanModel::letter(c));
                }
                // A pen of width 0 is drawn one device pixel thin at any resolution.
                p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0));
                p.drawLine(QPointF(0, y + rowHeight), QPointF(nameWidth + daysShown * dayWidth, y + rowHeight));
            }
            p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0));
            const qreal bottom = top + headerHeight + (to - from) * rowHeight;
            // One line more than there are days, to close the last column. They come after the
            // cells, whose fills would otherwise cover them.
            for (int d = 0; d <= daysShown; ++d)
                p.drawLine(QPointF(nameWidth + d * dayWidth, top), QPointF(nameWidth + d * dayWidth, bottom));
            p.setPen(Qt::black);
            p.setFont(small);
            const QString legend = QStringLiteral("U – urlop wypoczynkowy, Ż – urlop na żądanie, L4 – zwolnienie "
                                                  "lekarskie, N – inna nieobecność, Ś – święto, szare – sobota i "
                                                  "niedziela, – poza zatrudnieniem.");
            // Placed from the bottom edge of the page, so the legend and the warnings stay in one
            // place however few rows the page has.
            p.drawText(QRectF(0, page.height() - footHeight, page.width(), footHeight),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, legend + QLatin1Char('\n') + warnings);
        }
    }
    return painted;
}
