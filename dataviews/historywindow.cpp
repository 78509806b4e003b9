/*
 * Turns stored changes into a table of text lines and shows it with its filters and a count. Both
 * constructors set the window title, call build() for the widgets and then reload(), which needs
 * them. reload() reads changes from the sources, by one record's key or by the filters, sorts them
 * newest first and splits them into a line per changed column for the model. The buttons and combo
 * boxes lead back to reload(), which replaces the model's lines as a whole.
 */
#include "historywindow.h"

#include "backend.h"
#include "connection.h"
#include "dateinput.h"
#include "dberror.h"
#include "liststrip.h"
#include "messages.h"
#include "registerwords.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// One row of the table. reload() fills it by position, so the order of the fields matters there;
// the time stays a QDateTime until data() formats it.
struct Line {
    QDateTime when;
    QString who, desk, what, table, record, column, before, after;
};

QString operationWord(const History::Change& c)
{
    QString word;
    switch (c.operation) {
    case History::Operation::Added:
        word = QStringLiteral("Dodano");
        break;
    case History::Operation::Changed:
        word = QStringLiteral("Zmieniono");
        break;
    case History::Operation::Deleted:
        word = QStringLiteral("Usunięto");
        break;
    case History::Operation::Restored:
        word = QStringLiteral("Przywrócono");
        break;
    }
    // How the change came about is appended to the word: an addition made by an import reads
    // "Dodano (import)". Restored already says it, so "przywrocenie" adds its suffix to the other
    // operations only.
    if (c.kind == QLatin1String("cofniecie"))
        word += QStringLiteral(" (cofnięcie)");
    else if (c.kind == QLatin1String("import"))
        word += QStringLiteral(" (import)");
    else if (c.kind == QLatin1String("przywrocenie") && c.operation != History::Operation::Restored)
        word += QStringLiteral(" (przywrócenie)");
    return word;
}

// The columns of a change in the order its register's dialog shows them, then any others.
QStringList orderedColumns(const History::Change& c)
{
    QStringList columns = c.columns();
    // A stable sort keeps columns of equal rank in the order columns() gave them.
    std::stable_sort(columns.begin(), columns.end(), [&c](const QString& a, const QString& b) {
        return RegisterWords::columnOrder(c.table, a) < RegisterWords::columnOrder(c.table, b);
    });
    return columns;
}

} // namespace

class HistoryWindow::Model final : public QAbstractTableModel
{
public:
    // The order is shared with the titles in headerData(), and build() hides and stretches
    // sections by these numbers. Columns comes last because it serves as their count.
    enum Column { When, Who, Desk, What, Table, Record, Field, Before, After, Columns };
    using QAbstractTableModel::QAbstractTableModel;

    // The reset makes the view drop its selection and current index, which is why reload() picks a
    // current row afterwards.
    void setLines(std::vector<Line> lines)
    {
        beginResetModel();
        m_lines = std::move(lines);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Turns away an index that is invalid, out of range or another model's before its row is
        // used on m_lines. Tooltips and screen readers get the same text as the cell, so a value
        // cut short in its column can be read whole.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
            (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole))
            return {};
        const Line& l = m_lines[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case When:
            return l.when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        case Who:
            return l.who;
        case Desk:
            return l.desk;
        case What:
            return l.what;
        case Table:
            return l.table;
        case Record:
            return l.record;
        case Field:
            return l.column;
        case Before:
            return l.before;
        case After:
            return l.after;
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const titles[] = {"Kiedy",  "Kto",  "Stanowisko", "Zmiana", "Rejestr",
                                             "Rekord", "Pole", "Było",       "Jest"};
        // The titles go through fromUtf8 because "Było" is not plain ASCII; a section out of range
        // gives an empty variant.
        return section >= 0 && section < Columns ? QString::fromUtf8(titles[section]) : QVariant();
    }

private:
    std::vector<Line> m_lines;
};

// The key must be above zero: reload() takes m_key > 0 as the sign that one record is shown. The
// connection is kept by pointer, so it has to outlive the window's last reload().
HistoryWindow::HistoryWindow(Connection& connection, const QString& table, qint64 key, const QString& record,
                             QWidget* parent)
    : QDialog(parent), m_sources{{&connection, {table}}}, m_table(table), m_key(key)
{
    setWindowTitle(record.isEmpty() ? QStringLiteral("Historia zmian – %1").arg(RegisterWords::table(table))
                                    : QStringLiteral("Historia zmian – %1").arg(record));
    build(false);
    reload();
}

// m_key keeps its 0 here, which sends reload() to the registers and their filters. An empty namer
// is allowed; records without a known name are then shown by number.
HistoryWindow::HistoryWindow(std::vector<Source> sources, Namer namer, QWidget* parent)
    : QDialog(parent), m_sources(std::move(sources)), m_namer(std::move(namer))
{
    QStringList tables;
    for (const Source& s : m_sources)
        for (const QString& t : s.tables)
            tables << RegisterWords::table(t);
    setWindowTitle(QStringLiteral("Historia zmian – %1").arg(tables.join(QStringLiteral(", "))));
    build(true);
    reload();
}

// Without filters the filter pointers stay null, and reload() tests them for that. The window
// title must be set before this, since the accessible name is copied from it.
void HistoryWindow::build(bool filtered)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setAccessibleName(windowTitle());
    auto* column = new QVBoxLayout(this);
    if (filtered) {
        auto* row = new QHBoxLayout;
        const auto labelled = [&](const QString& caption, QWidget* input) {
            auto* label = new QLabel(caption, this);
            // The buddy gives the caption's & shortcut to the input; for a screen reader the marks
            // are taken out, so "&Kto:" becomes "Kto".
            label->setBuddy(input);
            input->setAccessibleName(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
            row->addWidget(label);
            row->addWidget(input);
        };
        m_who = new QComboBox(this);
        m_who->setObjectName(QStringLiteral("historyWho"));
        // The empty string as item data means no narrowing: reload() hands the current item's data
        // to the filter as it is.
        m_who->addItem(QStringLiteral("wszyscy"), QString());
        QStringList people;
        // The query's distinct works within one connection, so a person known to several is
        // dropped here. The list is read once, while the window is built.
        for (const Source& s : m_sources)
            for (const QStringList& r :
                 s.connection->backend().select(QStringLiteral("select distinct kto from historia_zdarzenia")))
                if (!r.value(0).isEmpty() && !people.contains(r.value(0)))
                    people << r.value(0);
        people.sort();
        for (const QString& p : people)
            m_who->addItem(p, p);
        labelled(QStringLiteral("&Kto:"), m_who);
        m_column = new QComboBox(this);
        m_column->setObjectName(QStringLiteral("historyColumn"));
        // This single entry also tells reload() that the columns are yet to be filled in.
        m_column->addItem(QStringLiteral("każde"), QString());
        labelled(QStringLiteral("&Pole:"), m_column);
        m_from = new DateInput(this);
        m_from->setObjectName(QStringLiteral("historyFrom"));
        labelled(QStringLiteral("&Od:"), m_from);
        m_to = new DateInput(this);
        m_to->setObjectName(QStringLiteral("historyTo"));
        labelled(QStringLiteral("D&o:"), m_to);
        auto* show = new QPushButton(QStringLiteral("&Pokaż"), this);
        show->setObjectName(QStringLiteral("historyShow"));
        show->setAccessibleName(QStringLiteral("Pokaż zmiany"));
        row->addWidget(show);
        row->addStretch(1);
        column->addLayout(row);
        connect(show, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { reload(); }); });
        // activated comes from the user's choice and not from changes made in code, so reload()
        // can add items to m_column without calling itself. The dates have no such connection and
        // take effect with the next reload, for instance by "Pokaż".
        connect(m_who, &QComboBox::activated, this, [this] { runGuarded(this, [this] { reload(); }); });
        connect(m_column, &QComboBox::activated, this, [this] { runGuarded(this, [this] { reload(); }); });
    }
    m_model = new Model(this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setAccessibleName(QStringLiteral("Historia zmian"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Set after the general mode, which would otherwise overwrite it: the two value columns share
    // the width the others leave.
    m_list->horizontalHeader()->setSectionResizeMode(Model::Before, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(Model::After, QHeaderView::Stretch);
    // The register and record are the same on all lines of one record's history. The sections are
    // hidden rather than left out, so the column numbers still hold.
    if (!filtered) {
        m_list->setColumnHidden(Model::Table, true);
        m_list->setColumnHidden(Model::Record, true);
    }
    column->addWidget(m_list, 1);
    const ListStrip strip =
        addListStrip(this, column, m_list, QStringLiteral("history"), QStringLiteral("Drukuj historię zmian"));
    m_count = strip.count;
    m_print = strip.print;
    resize(1000, 560);
}

// Works in passes: read all sources, gather names, sort, build lines, then hand them over. The
// model is touched after the reading, so an exception while reading leaves the old lines on
// screen.
void HistoryWindow::reload()
{
    std::vector<Line> lines;
    QHash<QPair<QString, qint64>, QString> names;
    QStringList columnsSeen;
    std::vector<History::Change> all;
    for (const Source& s : m_sources) {
        QList<History::Change> changes;
        if (m_key > 0) {
            changes = History::ofRecord(*s.connection, m_table, m_key);
        } else {
            History::Filter f;
            f.tables = s.tables;
            // Without the filter widgets the values are empty or an invalid date, which the event
            // check below takes as no limit.
            f.who = m_who ? m_who->currentData().toString() : QString();
            f.column = m_column ? m_column->currentData().toString() : QString();
            f.from = m_from ? m_from->date() : QDate();
            f.to = m_to ? m_to->date() : QDate();
            changes = History::ofRegister(*s.connection, f);
            // What changed no record (an import's counts, a restore, the bin emptied) is in the registers' story.
            if (f.column.isEmpty())
                for (const History::Change& e : History::events(*s.connection))
                    if ((f.who.isEmpty() || e.who == f.who) &&
                        (!f.from.isValid() || e.when.toLocalTime().date() >= f.from) &&
                        (!f.to.isValid() || e.when.toLocalTime().date() <= f.to))
                        changes << e;
        }
        for (const History::Change& c : changes) {
            // Names are gathered before lines are built, so a Changed entry can use the name found
            // in the same record's addition or deletion, wherever that stands in the order. Events
            // have id 0 and name no record.
            if (c.operation != History::Operation::Changed && c.id > 0)
                names.insert({c.table, c.key}, RegisterWords::record(c.table, c.changes));
            all.push_back(c);
        }
    }
    // Puts the changes of all sources, and the events appended after them, into one order by time;
    // equal times keep the order of reading.
    std::stable_sort(all.begin(), all.end(),
                     [](const History::Change& a, const History::Change& b) { return a.when > b.when; });
    for (const History::Change& c : all) {
        Line base{c.when, c.who, c.desk, {}, {}, {}, {}, {}, {}};
        // An event fills just the time, person, desk and description, and its other cells stay
        // empty.
        if (c.id == 0) { // an event without records
            base.what = c.description;
            lines.push_back(base);
            continue;
        }
        base.what = operationWord(c);
        base.table = RegisterWords::table(c.table);
        QString name = names.value({c.table, c.key});
        // An empty answer is stored too, and contains() finds it, so the namer is not asked again
        // for the next change of that record. With no name, key 7 is shown as "nr 7".
        if (name.isEmpty() && m_namer && !names.contains({c.table, c.key})) {
            name = m_namer(c.table, c.key); // asked once a record
            names.insert({c.table, c.key}, name);
        }
        base.record = name.isEmpty() ? QStringLiteral("nr %1").arg(c.key) : name;
        for (const QString& column : orderedColumns(c)) {
            Line l = base;
            l.column = RegisterWords::column(c.table, column);
            l.before = RegisterWords::value(c.before(column));
            l.after = RegisterWords::value(c.after(column));
            // The column's own name is kept, not its word, because the filter compares by it.
            if (!columnsSeen.contains(column))
                columnsSeen << column;
            lines.push_back(l);
        }
        // A change without columns still gets one line, or it would vanish from the list.
        if (c.columns().isEmpty())
            lines.push_back(base);
    }
    // Runs while "każde" is the sole entry, so later, narrower results do not shrink the choice. A
    // column whose word equals its name is left out for that table, and findData() stops one found
    // in two tables from being added twice.
    if (m_column && m_column->count() == 1) {
        // The columns the registers' changes touched, in words.
        for (const Source& s : m_sources)
            for (const QString& t : s.tables)
                for (const QString& c : columnsSeen)
                    if (RegisterWords::column(t, c) != c && m_column->findData(c) < 0)
                        m_column->addItem(RegisterWords::column(t, c), c);
    }
    // Taken before the move empties the vector. It counts lines, not changes: one change of three
    // columns adds 3.
    const int shown = static_cast<int>(lines.size());
    m_model->setLines(std::move(lines));
    m_count->setText(shown == 0 ? QStringLiteral("Brak zmian.") : QStringLiteral("Wierszy: %1").arg(shown));
    m_count->setAccessibleName(m_count->text());
    if (m_list->model()->rowCount() > 0)
        m_list->setCurrentIndex(m_list->model()->index(0, 0));
}
