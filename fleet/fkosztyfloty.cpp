/*
 * Shows what the vehicles cost over a span of days, as two tables, three charts and a line of
 * totals. Data flows one way: refresh() reads the registers into m_input, recompute() turns that
 * and the chosen dates and vehicle into m_report, and the models, the totals line and the charts
 * are filled from m_report. Both models hold a pointer to that one report, so it has to be
 * followed by a model reset whenever it is replaced. The charts are first made when the window is
 * shown; after that they are rebuilt with each recomputation.
 */
#include "fkosztyfloty.h"

#include "appearance.h"
#include "clock.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "dateinput.h"
#include "error.h"
#include "filechooser.h"
#include "fleetcharts.h"
#include "messages.h"
#include "reportpreview.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// Built on first use and shared after that. Numbers come out in Polish form whatever the system's
// locale is.
const QLocale& polish()
{
    static const QLocale locale(QLocale::Polish, QLocale::Poland);
    return locale;
}

// Amounts are held as whole grosze and divided by 100 just for display: 12345 gives "123,45".
QString money(qint64 grosze)
{
    return polish().toString(double(grosze) / 100.0, 'f', 2);
}

// A figure that could not be worked out becomes an empty cell, not a zero, so "no data" and "costs
// nothing" stay apart.
QString optional(const std::optional<double>& v, int decimals)
{
    return v ? polish().toString(*v, 'f', decimals) : QString();
}

// The typed twin of optional(): a missing figure is an invalid QVariant, not 0.0.
QVariant optionalValue(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// A table of figures as the report of a grid reads it: text to show, a typed value to export, a type per column.
class FiguresModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    // A table has no child rows, so a valid parent gives 0. The count from rows() includes the
    // line of totals.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows(); }
    // The titles decide the number of columns, so a column added to a subclass's titles() must
    // also be handled in its text() and value().
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(titles().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rejects indexes outside the table, so text() and value() run just for rows that exist.
        // As rows() is 0 without a report, they may use m_report without testing it.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return text(index.row(), index.column());
        // Here the unformatted value goes out, so a reader of this role gets the number 123.45
        // where the display role gives "123,45".
        case DatasetModel::ValueRole:
            return value(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::FontRole:
            // Both subclasses put the totals last, which is why the last row can be bold without
            // asking which table it is.
            if (index.row() == rows() - 1) { // the total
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
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return titles()[static_cast<size_t>(section)];
        // The types go by position: column 0 is text, column 1 whole kilometres, the rest
        // decimals. A subclass must keep this order, or its value() would no longer match the type
        // announced here.
        if (role == DatasetModel::FieldTypeRole)
            return static_cast<int>(section == 0   ? FieldType::Text
                                    : section == 1 ? FieldType::Integer
                                                   : FieldType::Real);
        return {};
    }
    // The window passes the same address after each recomputation, with new contents behind it.
    // The reset is therefore needed even when the pointer does not change, since the number of
    // rows may have. The report is not owned and must outlive its use here.
    void setReport(const FleetFigures::Report* report)
    {
        beginResetModel();
        m_report = report;
        endResetModel();
    }

protected:
    // Must count the line of totals, and be 0 while there is no report.
    virtual int rows() const = 0;
    virtual std::vector<QString> titles() const = 0;
    virtual QString text(int row, int column) const = 0;
    virtual QVariant value(int row, int column) const = 0;
    const FleetFigures::Report* m_report = nullptr;
};

} // namespace

// A row per vehicle, and the fleet's together last.
class Tkosztyfloty::VehicleModel final : public FiguresModel
{
public:
    using FiguresModel::FiguresModel;

protected:
    // One more than the vehicles: three vehicles give four rows. A report without vehicles still
    // shows its totals as the one row, and no report at all gives an empty table.
    int rows() const override { return m_report ? static_cast<int>(m_report->vehicles.size()) + 1 : 0; }
    std::vector<QString> titles() const override
    {
        return {QStringLiteral("Pojazd"),      QStringLiteral("Km"),       QStringLiteral("Brutto"),
                QStringLiteral("Netto"),       QStringLiteral("VAT"),      QStringLiteral("zł/km brutto"),
                QStringLiteral("zł/km netto"), QStringLiteral("l/100 km"), QStringLiteral("Litry")};
    }
    // The row just past the vehicles stands for the whole report, so text() and value() treat the
    // totals like a vehicle. The reference points into the report and is good until that is
    // replaced.
    const VehicleCosts::Figures& figures(int row) const
    {
        return row < static_cast<int>(m_report->vehicles.size()) ? m_report->vehicles[static_cast<size_t>(row)].second
                                                                 : m_report->total;
    }
    QString text(int row, int column) const override
    {
        const VehicleCosts::Figures& f = figures(row);
        switch (column) {
        case 0:
            return row < static_cast<int>(m_report->vehicles.size())
                       ? m_report->vehicles[static_cast<size_t>(row)].first.name
                       : QStringLiteral("Razem");
        case 1:
            return polish().toString(f.km);
        case 2:
            return money(f.gross);
        case 3:
            return money(f.net);
        case 4:
            return money(f.vat);
        case 5:
            return optional(f.grossPerKm(), 2);
        case 6:
            return optional(f.netPerKm(), 2);
        case 7:
            return optional(f.per100(), 1);
        case 8:
            // Zero litres is shown as an empty cell, and value() leaves the same cell without a
            // value.
            return f.litres > 0 ? polish().toString(f.litres, 'f', 2) : QString();
        }
        return {};
    }
    // Follows the columns of text() one for one. Amounts go from grosze to złote here too: 12345
    // becomes 123.45.
    QVariant value(int row, int column) const override
    {
        const VehicleCosts::Figures& f = figures(row);
        switch (column) {
        case 1:
            return f.km;
        case 2:
            return double(f.gross) / 100.0;
        case 3:
            return double(f.net) / 100.0;
        case 4:
            return double(f.vat) / 100.0;
        case 5:
            return optionalValue(f.grossPerKm());
        case 6:
            return optionalValue(f.netPerKm());
        case 7:
            return optionalValue(f.per100());
        case 8:
            return f.litres > 0 ? QVariant(f.litres) : QVariant();
        }
        // Reached for column 0, where the name or "Razem" is the value itself.
        return text(row, column);
    }
};

// A row per month, the kinds in columns, and the days together last.
class Tkosztyfloty::MonthModel final : public FiguresModel
{
public:
    using FiguresModel::FiguresModel;

protected:
    int rows() const override { return m_report ? static_cast<int>(m_report->months.size()) + 1 : 0; }
    // The middle columns follow VehicleCosts::kinds(), so the table widens by itself when a kind
    // is added. The other methods find a kind as column - 2, which rests on exactly two columns
    // standing before the kinds.
    std::vector<QString> titles() const override
    {
        std::vector<QString> t{QStringLiteral("Miesiąc"), QStringLiteral("Km")};
        for (const QString& kind : VehicleCosts::kinds())
            t.push_back(kind);
        t.push_back(QStringLiteral("Razem brutto"));
        t.push_back(QStringLiteral("zł/km brutto"));
        return t;
    }
    // For a month's row this is that month's amount; for the last row it adds up the months. With
    // months of 10000 and 2500 grosze the last row gives 12500.
    qint64 gross(int row, int kind) const // kind -1: all
    {
        const auto sum = [&](const FleetFigures::Month& m) {
            return kind < 0 ? m.gross : m.grossByKind.value(VehicleCosts::kinds()[kind]);
        };
        if (row < static_cast<int>(m_report->months.size()))
            return sum(m_report->months[static_cast<size_t>(row)]);
        qint64 all = 0;
        for (const FleetFigures::Month& m : m_report->months)
            all += sum(m);
        return all;
    }
    // The last row takes the distance from the report's totals and does not add up the months,
    // unlike gross().
    qint64 km(int row) const
    {
        return row < static_cast<int>(m_report->months.size()) ? m_report->months[static_cast<size_t>(row)].km
                                                               : m_report->total.km;
    }
    QString text(int row, int column) const override
    {
        const int kinds = static_cast<int>(VehicleCosts::kinds().size());
        if (column == 0)
            return row < static_cast<int>(m_report->months.size())
                       ? m_report->months[static_cast<size_t>(row)].first.toString(QStringLiteral("MM.yyyy"))
                       : QStringLiteral("Razem");
        if (column == 1)
            return polish().toString(km(row));
        // With four kinds, columns 2 to 5 are the kinds, 6 is the sum of all and 7 the cost per
        // kilometre. The tests run in that order, so each one can assume the earlier columns are
        // dealt with.
        if (column - 2 < kinds) {
            const qint64 g = gross(row, column - 2);
            return g ? money(g) : QString();
        }
        if (column - 2 == kinds)
            return money(gross(row, -1));
        // Without kilometres there is nothing to divide by, so the cell stays empty. 50000 grosze
        // over 400 km gives 500.00 / 400 = 1.25.
        return km(row) > 0 ? polish().toString(double(gross(row, -1)) / 100.0 / double(km(row)), 'f', 2) : QString();
    }
    // Keeps to the same column arithmetic as text(); a change to one needs the same change in the
    // other, or the exported values drift from those shown.
    QVariant value(int row, int column) const override
    {
        const int kinds = static_cast<int>(VehicleCosts::kinds().size());
        if (column == 0)
            return text(row, column);
        if (column == 1)
            return km(row);
        if (column - 2 < kinds) {
            const qint64 g = gross(row, column - 2);
            return g ? QVariant(double(g) / 100.0) : QVariant();
        }
        if (column - 2 == kinds)
            return double(gross(row, -1)) / 100.0;
        return km(row) > 0 ? QVariant(double(gross(row, -1)) / 100.0 / double(km(row))) : QVariant();
    }
};

namespace
{

// Sets up both tables alike: read-only, whole rows selected, headers that do not react to clicks.
// The parent owns the grid; setModel() does not take over the model, which here belongs to the
// window.
QTableView* figuresGrid(const QString& name, const QString& caption, QAbstractItemModel* model, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setAccessibleName(caption);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    // Row height follows the font, with 8 pixels to spare.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setStretchLastSection(false);
    return grid;
}

} // namespace

// Builds the controls and connects them, but reads nothing: the figures arrive with the first
// showEvent(). The dates are set before the signals are connected, so nothing is computed from an
// input not yet read.
Tkosztyfloty::Tkosztyfloty(Tfdb& fdb, QWidget* parent)
    : QDialog(parent), m_fdb(fdb), m_vehicles(new VehicleModel(this)), m_months(new MonthModel(this))
{
    setObjectName(QStringLiteral("kosztyfloty"));
    setWindowTitle(QStringLiteral("Koszty floty"));
    setModal(false);
    resize(980, 560);
    auto* column = new QVBoxLayout(this);

    auto* choice = new QHBoxLayout;
    // Ties a caption to its input, as a label with a buddy and as the accessible name, and adds
    // both to the row of choices.
    const auto labelled = [this, choice](const QString& caption, QWidget* input) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(input);
        input->setAccessibleName(caption);
        choice->addWidget(label);
        choice->addWidget(input);
    };
    ComboOkres = new QComboBox(this);
    ComboOkres->setObjectName(QStringLiteral("ComboOkres"));
    // The positions matter: periodChosen() and the date handler compare the index with 0 for a
    // month, 1 for a year and 2 for a free range.
    ComboOkres->addItems({QStringLiteral("Miesiąc"), QStringLiteral("Rok"), QStringLiteral("Zakres")});
    EditOd = new DateInput(this);
    EditOd->setObjectName(QStringLiteral("EditOd"));
    EditDo = new DateInput(this);
    EditDo->setObjectName(QStringLiteral("EditDo"));
    ComboPojazd = new QComboBox(this);
    ComboPojazd->setObjectName(QStringLiteral("ComboPojazd"));
    // Keeps the box at a fixed width of 26 characters, so long vehicle names do not stretch the
    // window.
    ComboPojazd->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboPojazd->setMinimumContentsLength(26);
    labelled(QStringLiteral("Okres"), ComboOkres);
    labelled(QStringLiteral("Od"), EditOd);
    labelled(QStringLiteral("Do"), EditDo);
    labelled(QStringLiteral("Pojazd"), ComboPojazd);
    choice->addStretch(1);
    column->addLayout(choice);

    PageWyniki = new QTabWidget(this);
    PageWyniki->setObjectName(QStringLiteral("PageWyniki"));
    GridPojazdy =
        figuresGrid(QStringLiteral("GridPojazdy"), QStringLiteral("Koszty według pojazdów"), m_vehicles, this);
    GridMiesiace =
        figuresGrid(QStringLiteral("GridMiesiace"), QStringLiteral("Koszty według miesięcy"), m_months, this);
    PageWyniki->addTab(GridPojazdy, QStringLiteral("Pojazdy"));
    PageWyniki->addTab(GridMiesiace, QStringLiteral("Miesiące"));
    // The chart tabs must come right after the two tables: chart i sits in tab i + 2, and
    // writeChartPdf() counts on that offset.
    const char* const chartTitles[] = {"Wykres kosztów", "Wykres spalania", "Koszt na km"};
    for (int i = 0; i < 3; ++i) {
        m_chartPages[i] = new QWidget(PageWyniki);
        m_chartPages[i]->setObjectName(QStringLiteral("PageWykres%1").arg(i + 1));
        // The layout installs itself on the page and stays empty until makeCharts() puts a chart
        // or a message in it.
        new QVBoxLayout(m_chartPages[i]);
        PageWyniki->addTab(m_chartPages[i], QString::fromUtf8(chartTitles[i]));
    }
    column->addWidget(PageWyniki, 1);

    LabelRazem = new QLabel(this);
    LabelRazem->setObjectName(QStringLiteral("LabelRazem"));
    LabelRazem->setWordWrap(true);
    column->addWidget(LabelRazem);

    auto* bar = new QHBoxLayout;
    ButtonDrukuj = glowButton(QStringLiteral("ButtonDrukuj"), QStringLiteral("Drukuj"), this);
    ButtonDrukuj->setToolTip(QStringLiteral("Podgląd wydruku tabeli; z niego także PDF, CSV i arkusz XLSX."));
    ButtonWykresPdf = glowButton(QStringLiteral("ButtonWykresPdf"), QStringLiteral("Zapisz wykres jako PDF…"), this);
    ButtonZamknij = glowButton(QStringLiteral("ButtonZamknij"), QStringLiteral("Zamknij"), this);
    bar->addWidget(ButtonDrukuj);
    bar->addWidget(ButtonWykresPdf);
    bar->addStretch(1);
    bar->addWidget(ButtonZamknij);
    column->addLayout(bar);

    // Starts with the whole current month, which matches the first entry of ComboOkres.
    const QDate today = Clock::today();
    m_settingDates = true;
    EditOd->setDate(QDate(today.year(), today.month(), 1));
    EditDo->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    m_settingDates = false;
    connectGuarded(ComboOkres, &QComboBox::currentIndexChanged, this, [this] { periodChosen(); });
    for (DateInput* input : {EditOd, EditDo})
        connectGuarded(input, &DateInput::dateChanged, this, [this] {
            // periodChosen() writes both dates itself and recomputes once at the end; without this
            // flag each write would come back here as if typed by the user.
            if (m_settingDates)
                return;
            if (ComboOkres->currentIndex() != 2) {
                // A day typed into "Od" picks that month or year; anything else is a range of its own.
                if (sender() == EditOd && EditOd->isDate()) {
                    periodChosen();
                    return;
                }
                // Blocked because the change of index would run periodChosen(), which recomputes,
                // and recompute() is called just below anyway.
                ComboOkres->blockSignals(true);
                ComboOkres->setCurrentIndex(2);
                ComboOkres->blockSignals(false);
            }
            recompute();
        });
    connectGuarded(ComboPojazd, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
    connectGuarded(ButtonDrukuj, &QPushButton::clicked, this, [this] { ButtonDrukujClick(); });
    connectGuarded(ButtonWykresPdf, &QPushButton::clicked, this, [this] {
        const QString path =
            FileChooser::askSave(this, QStringLiteral("Zapisz wykres jako PDF"),
                                 QDir(FileChooser::documentsFolder()).filePath(QStringLiteral("wykres.pdf")),
                                 QStringLiteral("Dokument PDF (*.pdf)"), QStringLiteral("pdf"));
        if (!path.isEmpty())
            writeChartPdf(path);
    });
    connect(ButtonZamknij, &QPushButton::clicked, this, &QDialog::close);
}

// Widens the date in "Od" to its whole period. From 17 May, a month gives 1 to 31 May and a year
// gives 1 January to 31 December. With "Zakres" the dates stay as they are. If "Od" holds no date,
// today is used.
void Tkosztyfloty::periodChosen()
{
    const QDate at = EditOd->isDate() ? EditOd->date() : Clock::today();
    m_settingDates = true;
    if (ComboOkres->currentIndex() == 0) {
        EditOd->setDate(QDate(at.year(), at.month(), 1));
        EditDo->setDate(QDate(at.year(), at.month(), at.daysInMonth()));
    } else if (ComboOkres->currentIndex() == 1) {
        EditOd->setDate(QDate(at.year(), 1, 1));
        EditDo->setDate(QDate(at.year(), 12, 31));
    }
    m_settingDates = false;
    recompute();
}

// Reads everything afresh, then refills the vehicle list without losing the choice.
void Tkosztyfloty::refresh()
{
    m_input = FleetFigures::read(m_fdb);
    // The choice is remembered by id, as positions may shift when vehicles are added or removed.
    // "Cała flota" carries no data, so it becomes -1.
    const qint64 chosen = ComboPojazd->currentData().isValid() ? ComboPojazd->currentData().toLongLong() : -1;
    // Clearing and filling the list changes its index several times; blocked, it leads to the
    // single recompute() at the end.
    ComboPojazd->blockSignals(true);
    ComboPojazd->clear();
    ComboPojazd->addItem(QStringLiteral("Cała flota"));
    for (const FleetFigures::Vehicle& v : m_input.vehicles) {
        ComboPojazd->addItem(v.name, v.id);
        // If the chosen vehicle is no longer listed, this never matches and the box rests on its
        // first entry, the whole fleet.
        if (v.id == chosen)
            ComboPojazd->setCurrentIndex(ComboPojazd->count() - 1);
    }
    ComboPojazd->blockSignals(false);
    recompute();
}

// Works from m_input alone and does not touch the database, so changing the dates or the vehicle
// is cheap compared with refresh().
void Tkosztyfloty::recompute()
{
    // "Do" may equal "Od", which makes a range of one day. On unusable dates only the hint
    // changes: the tables, the charts and m_report keep the last good figures.
    if (!EditOd->isDate() || !EditDo->isDate() || EditDo->date() < EditOd->date()) {
        LabelRazem->setText(QStringLiteral("Wpisz daty „Od” i „Do” (dzień „Do” nie wcześniej niż „Od”)."));
        return;
    }
    const QVariant vehicle = ComboPojazd->currentData();
    // An entry without data is passed as nullopt, meaning no single vehicle was picked.
    m_report = FleetFigures::compute(m_input, EditOd->date(), EditDo->date(),
                                     vehicle.isValid() ? std::optional(vehicle.toLongLong()) : std::nullopt);
    m_vehicles->setReport(&m_report);
    m_months->setReport(&m_report);
    GridPojazdy->resizeColumnsToContents();
    GridMiesiace->resizeColumnsToContents();
    const VehicleCosts::Figures& t = m_report.total;
    QStringList parts{QStringLiteral("Od %1 do %2: %3 zł brutto (%4 zł netto, VAT %5 zł)")
                          .arg(DateInput::format(m_report.from), DateInput::format(m_report.to), money(t.gross),
                               money(t.net), money(t.vat)),
                      QStringLiteral("%1 km").arg(polish().toString(t.km))};
    // Cost per kilometre and consumption join the line just when they exist, so it has two to four
    // parts.
    if (const auto perKm = t.grossPerKm())
        parts << QStringLiteral("%1 zł/km brutto").arg(polish().toString(*perKm, 'f', 2));
    if (const auto per100 = t.per100())
        parts << QStringLiteral("%1 l/100 km").arg(polish().toString(*per100, 'f', 1));
    LabelRazem->setText(parts.join(QStringLiteral(" · ")));
    // Before the first makeCharts() the pages are left alone, so a recomputation by itself does
    // not load the chart plugin.
    if (m_chartPages[0]->property("made").toBool())
        makeCharts();
}

// Gives the one widget on the page. When the plugin could not be loaded that is the label with the
// reason, so a caller needing a real chart must check the type, as writeChartPdf() does.
QWidget* Tkosztyfloty::chart(int i) const
{
    if (i < 0 || i >= 3)
        return nullptr;
    QLayout* layout = m_chartPages[i]->layout();
    return layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
}

// Throws away what the pages hold and builds all three anew from m_report.
void Tkosztyfloty::makeCharts()
{
    QString why;
    FleetChartsFactory* charts = fleetCharts(&why);
    for (QWidget* page : m_chartPages) {
        // Marked even when loading fails, since the page then holds a message. Later
        // recomputations come back here and ask for the plugin again.
        page->setProperty("made", true);
        while (QLayoutItem* item = page->layout()->takeAt(0)) {
            // A layout item does not own its widget, so both are deleted.
            delete item->widget();
            delete item;
        }
    }
    if (!charts) {
        for (QWidget* page : m_chartPages) {
            auto* label = new QLabel(QStringLiteral("Nie można wczytać modułu wykresów: %1").arg(why), page);
            label->setWordWrap(true);
            page->layout()->addWidget(label);
        }
        return;
    }
    QStringList months;
    for (const FleetFigures::Month& m : m_report.months)
        months << m.first.toString(QStringLiteral("MM.yyyy"));
    QList<QPair<QString, QList<double>>> kinds;
    for (const QString& kind : VehicleCosts::kinds()) {
        QList<double> values;
        bool any = false;
        for (const FleetFigures::Month& m : m_report.months) {
            const qint64 g = m.grossByKind.value(kind);
            // A kind without costs in any month is left out of the chart. Its zeros are still
            // collected along the way, so values always has one entry per month and lines up with
            // months.
            any = any || g != 0;
            values << double(g) / 100.0;
        }
        if (any)
            kinds.append({kind, values});
    }
    m_chartPages[0]->layout()->addWidget(charts->monthlyCosts(months, kinds, m_chartPages[0]));

    QList<QPair<QString, QList<QPointF>>> lines;
    for (const auto& [vehicle, figures] : m_report.vehicles) {
        QList<QPointF> points;
        for (const FleetFigures::Consumption& c : m_report.consumption)
            if (c.vehicle == vehicle.id)
                points << QPointF(double(QDateTime(c.date, QTime(12, 0)).toMSecsSinceEpoch()), c.per100);
        if (!points.isEmpty())
            lines.append({vehicle.name, points});
    }
    m_chartPages[1]->layout()->addWidget(charts->consumption(lines, m_chartPages[1]));

    QStringList names;
    QList<double> perKm;
    // A vehicle without a cost per kilometre is skipped in both lists together, so that names and
    // perKm keep matching by position.
    for (const auto& [vehicle, figures] : m_report.vehicles)
        if (const auto v = figures.grossPerKm()) {
            names << vehicle.name;
            perKm << *v;
        }
    m_chartPages[2]->layout()->addWidget(charts->costPerKm(names, perKm, m_chartPages[2]));
}

void Tkosztyfloty::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    runGuarded(this, [this] {
        // Must come before makeCharts(), which draws from the report this produces. On later
        // openings refresh() redraws the charts itself through recompute().
        refresh();
        if (!m_chartPages[0]->property("made").toBool())
            makeCharts(); // the plugin is loaded here, the first time the window opens
    });
}

bool Tkosztyfloty::event(QEvent* event)
{
    // What the cards stored meanwhile shows; the figures of the days chosen stay chosen.
    if (event->type() == QEvent::WindowActivate && m_chartPages[0]->property("made").toBool())
        runGuarded(this, [this] { refresh(); });
    return QDialog::event(event);
}

// Opens a preview of the table on show; on a chart tab it falls back to the table of vehicles. The
// preview does not block and deletes itself when closed, so the returned pointer must not be kept
// beyond that.
ReportPreview* Tkosztyfloty::ButtonDrukujClick()
{
    QTableView* grid = PageWyniki->currentWidget() == GridMiesiace ? GridMiesiace : GridPojazdy;
    // The dates come from the report, not from the inputs, so the title agrees with the printed
    // figures even while a date is half typed. A vehicle's name is added unless the whole fleet is
    // chosen.
    const QString title =
        QStringLiteral("Koszty floty %1 – %2%3")
            .arg(DateInput::format(m_report.from), DateInput::format(m_report.to),
                 ComboPojazd->currentIndex() > 0 ? QStringLiteral(", ") + ComboPojazd->currentText() : QString());
    auto* preview = new ReportPreview(std::make_unique<GridReport>(*grid, title), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
    return preview;
}

// Draws one chart on a single landscape A4 page. Throws Error when there is no chart to draw or
// the file cannot be written.
void Tkosztyfloty::writeChartPdf(const QString& path, int which)
{
    if (which < 0) {
        // Tabs 0 and 1 are tables, so tab 3 means chart 1, while tab 0 gives -2 and falls back to
        // chart 0.
        const int page = PageWyniki->currentIndex() - 2;
        which = page >= 0 ? page : 0;
    }
    if (!m_chartPages[0]->property("made").toBool())
        makeCharts();
    QWidget* shown = chart(which);
    // Stops both a number out of range, where chart() gives nullptr, and a page holding just the
    // plugin's error label.
    if (!shown || !shown->inherits("QGraphicsView"))
        throw Error(QStringLiteral("Wykres nie jest dostępny: moduł wykresów nie został wczytany."));
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setResolution(300);
    pdf.setTitle(PageWyniki->tabText(which + 2));
    QPainter painter;
    if (!painter.begin(&pdf))
        throw Error(QStringLiteral("Nie można zapisać pliku „%1”.").arg(QDir::toNativeSeparators(path)));
    const QRect page = painter.viewport();
    // Laid out at a size of its own on paper, whatever the window's size on screen.
    const QSize size(1400, 900);
    const QSize before = shown->size();
    // render() draws the widget at its current size, so the chart is resized for the drawing and
    // put back afterwards.
    shown->resize(size);
    // The smaller ratio keeps the whole chart on the page without distorting it. On a page of 2800
    // by 2100 pixels the ratios are 2.0 and 2.33, so 2.0 is used.
    const double scale = std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
    painter.scale(scale, scale);
    // Drawing the children without the window background flag leaves the widget's own background
    // off the paper.
    shown->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    shown->resize(before);
}
