// The leave plan of 100 employees for a year against a bare QTableView of the same cells: opening it (the days
// counted from the entries, the window shown and painted) and a scroll step.
#include "bench.h"
#include "ffdb.h"
#include "leaveplan.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

namespace
{

// 100 employees with what a year of a firm holds: two parts of leave, a day on demand, a sick leave, and for some
// an unpaid leave or a quarantine.
std::vector<LeaveRegister::Staff> generatedStaff(int year, int count)
{
    std::vector<LeaveRegister::Staff> staff;
    const QDate first(year, 1, 1);
    for (int i = 0; i < count; ++i) {
        LeaveRegister::Staff s;
        s.id = i + 1;
        s.name = QStringLiteral("Pracownik %1 Łęcki").arg(i + 1, 3, 10, QLatin1Char('0'));
        s.employee.historyKnown = true;
        s.employee.joined = QDate(2005 + i % 20, 1 + i % 12, 1);
        const QDate a = first.addDays((i * 7) % 300 + 10), b = first.addDays((i * 13 + 150) % 330);
        s.entries.append({a, a.addDays(13)});
        s.entries.append({b, b.addDays(4)});
        const QDate d = first.addDays((i * 29) % 350);
        s.entries.append({d, d, true});
        if (i % 5 == 0) {
            LeaveRules::Entry away{first.addDays((i * 11) % 300 + 30), first.addDays((i * 11) % 300 + 40)};
            away.absence = i % 10 == 0 ? LeaveRules::Absence::Unpaid : LeaveRules::Absence::Quarantine;
            s.entries.append(away);
        }
        const QDate ill = first.addDays((i * 17) % 350);
        s.sick.append({ill, ill.addDays(4)});
        staff.push_back(std::move(s));
    }
    return staff;
}

} // namespace

void benchLeavePlan(QTextStream& out)
{
    const int year = 2027, count = 100;
    const std::vector<LeaveRegister::Staff> staff = generatedStaff(year, count);
    QTemporaryDir folder;
    Tfdb fdb(folder.path()); // the plan's data module; the staff comes from the generator
    const QSize size(1280, 760);

    // The same cells as the plan shows them, made once for the bare table.
    LeavePlanModel cells;
    cells.setRows(LeavePlanRow::of(staff, year), year);
    QVector<QString> names;
    for (const LeavePlanRow& r : cells.rows())
        names << r.name;

    const auto [open, bare] = sideBySide(
        [&] {
            LeavePlan plan(fdb, nullptr);
            plan.setStaff([&] { return staff; });
            plan.resize(size);
            plan.showYear(year);
            plan.show();
            plan.planGrid->viewport()->repaint();
        },
        [&] {
            QTableView view;
            auto* model = new QStandardItemModel(count, cells.columnCount(), &view);
            for (int r = 0; r < count; ++r) {
                model->setVerticalHeaderItem(r, new QStandardItem(names[r]));
                for (int c = 0; c < cells.columnCount(); ++c) {
                    auto* item = new QStandardItem(cells.index(r, c).data().toString());
                    item->setBackground(cells.index(r, c).data(Qt::BackgroundRole).value<QColor>());
                    model->setItem(r, c, item);
                }
            }
            view.setModel(model);
            view.horizontalHeader()->setDefaultSectionSize(26);
            view.resize(size);
            view.show();
            view.viewport()->repaint();
        });
    printRatio(out,
               QStringLiteral("the leave plan of %1 employees for a year opened (days counted, shown, painted) vs "
                              "a bare QTableView of the same cells")
                   .arg(count),
               open, bare, 1.0);
    out << QStringLiteral("the leave plan of %1 employees for a year opens in %2 ms (target ≤ 100 ms)%3\n")
               .arg(count)
               .arg(open, 0, 'f', 1)
               .arg(verdict(open <= 100));

    // A step of the scroll bars, horizontal (a day) and vertical (an employee), each painted.
    LeavePlan plan(fdb, nullptr);
    plan.setStaff([&] { return staff; });
    plan.resize(size);
    plan.showYear(year);
    plan.show();
    QTableView bareView;
    bareView.setModel(new QStandardItemModel(count, cells.columnCount(), &bareView));
    auto* bareModel = static_cast<QStandardItemModel*>(bareView.model());
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < cells.columnCount(); ++c) {
            auto* item = new QStandardItem(cells.index(r, c).data().toString());
            item->setBackground(cells.index(r, c).data(Qt::BackgroundRole).value<QColor>());
            bareModel->setItem(r, c, item);
        }
    bareView.horizontalHeader()->setDefaultSectionSize(plan.planGrid->horizontalHeader()->defaultSectionSize());
    bareView.setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    bareView.resize(size);
    bareView.show();
    QApplication::processEvents();
    const auto steps = [](QTableView* view) {
        return [view] {
            for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
                bar->setValue(bar->value() + bar->singleStep() >= bar->maximum() ? 0
                                                                                 : bar->value() + bar->singleStep());
                view->viewport()->repaint();
            }
        };
    };
    const auto [step, bareStep] = sideBySide(steps(plan.planGrid), steps(&bareView), 41);
    printRatio(out,
               QStringLiteral("a scroll step of the leave plan (a day and an employee, painted) vs the bare "
                              "QTableView"),
               step / 2, bareStep / 2, 1.0);
    printRatio(out, QStringLiteral("a scroll step of the leave plan vs one frame at 60 Hz"), step / 2, 1000.0 / 60.0,
               1.0);
}
