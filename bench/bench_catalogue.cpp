// The catalogue work area measured against the plainest way to do the same work.
#include "bench.h"
#include "dbgrid.h"
#include "documentsarea.h"
#include "ffdb.h"
#include "generator.h"
#include "gridfilter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTreeView>
#include <sqlite3.h>

void benchCatalogue(QTextStream& out, const QString& folder, int rows)
{
    const QString treeFile = folder + QStringLiteral("/tree.txt");
    writeCategoryTree(treeFile, 20000);
    writeCatalogue(folder + QStringLiteral("/halvik.db"), rows);
    Tfdb fdb(folder);
    fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
    fdb.addok.open();
    QWidget sheet;
    sheet.resize(1200, 700);
    DocumentsArea area(&sheet, fdb);
    area.createSplitter();
    sheet.show();
    QApplication::processEvents();

    const auto [load, split] = sideBySide(
        [&] {
            area.loadCategoryTree(treeFile);
            QApplication::processEvents();
        },
        [&] {
            QFile f(treeFile);
            f.open(QIODevice::ReadOnly);
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
            (void)lines.size();
        });
    printRatio(out, QStringLiteral("category tree of 20000 lines into the tree view vs reading and splitting the file"),
               load, split, 2.0);

    // A click on the grid's title: every row in Polish order by name (keys made, rows ordered, grid repainted), against
    // SQLite ordering the same column.
    {
        sqlite3* db = fdb.adConnection1.handle();
        Qt::SortOrder order = Qt::AscendingOrder;
        const auto [sort, orderBy] = sideBySide(
            [&] {
                area.DBGrid2->sortRowsBy(0, order);
                order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
                area.DBGrid2->viewport()->repaint();
            },
            [&] {
                sqlite3_stmt* stmt = nullptr;
                sqlite3_prepare_v2(db, "select nazwa, patch from dokumenty order by nazwa collate nocase", -1, &stmt,
                                   nullptr);
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                }
                sqlite3_finalize(stmt);
            });
        printRatio(out,
                   QStringLiteral("a title click sorting %1 rows by name in Polish order vs SQLite's order by … "
                                  "collate nocase")
                       .arg(rows),
                   sort, orderBy, 1.0);
        // A click on a column not sorted before: its keys are made first (the click above turns the order round).
        int column = 0;
        const auto [first, orderByEither] = sideBySide(
            [&] {
                column = 1 - column;
                area.DBGrid2->sortRowsBy(column, Qt::AscendingOrder);
                area.DBGrid2->viewport()->repaint();
            },
            [&] {
                sqlite3_stmt* stmt = nullptr;
                sqlite3_prepare_v2(db,
                                   column == 0 ? "select nazwa, patch from dokumenty order by nazwa collate nocase"
                                               : "select nazwa, patch from dokumenty order by patch collate nocase",
                                   -1, &stmt, nullptr);
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                }
                sqlite3_finalize(stmt);
            });
        printRatio(out,
                   QStringLiteral("a first title click on a column of %1 rows (its keys made) vs SQLite's order by "
                                  "… collate nocase")
                       .arg(rows),
                   first, orderByEither, 1.0);
        area.DBGrid2->sortRowsBy(-1, Qt::AscendingOrder);
    }

    // A category click: the filter is set and the grid shows the result.
    {
        QFile one(treeFile);
        one.open(QIODevice::WriteOnly);
        one.write("\xEF\xBB\xBFUmowy\n");
    }
    area.loadCategoryTree(treeFile);
    const QModelIndex umowy = area.TreeView2->model()->index(0, 0);
    sqlite3* db = fdb.adConnection1.handle();
    const auto [click, scan] = sideBySide(
        [&] {
            area.TreeView2->setCurrentIndex(umowy);
            area.TreeView2Click();
            area.DBGrid2->viewport()->repaint();
        },
        [&] {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, "select nazwa, patch from dokumenty where patch like '%umowy%'", -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
            }
            sqlite3_finalize(stmt);
        });
    printRatio(out, QStringLiteral("category click on %1 rows, grid updated, vs SQLite like scan").arg(rows), click,
               scan, 0.5);
    area.TreeView2->setCurrentIndex({});
    fdb.addok.setFiltered(false); // every row again

    // The search line above the grid, typed into key by key: a word and back, each key press read by the grid and
    // shown, against SQLite looking for the same text in both shown columns at each key.
    GridFilter* search = GridFilter::addAbove(area.DBGrid2, QStringLiteral("dokumenty"));
    QApplication::processEvents();
    // What the line does as it takes the focus, once: the rows' text read for the search.
    QElapsedTimer prepared;
    prepared.start();
    area.DBGrid2->datasetModel()->prepareTextFilter();
    out << QStringLiteral("the search line taking the focus over %1 rows (the rows' text read once): %2 ms\n")
               .arg(rows)
               .arg(prepared.nsecsElapsed() / 1e6, 0, 'f', 1);
    const QStringList typed{QStringLiteral("u"),   QStringLiteral("um"), QStringLiteral("umo"), QStringLiteral("umow"),
                            QStringLiteral("umo"), QStringLiteral("um"), QStringLiteral("u"),   QString()};
    std::vector<std::vector<double>> perKeyRuns(typed.size());
    const auto [keys, likes] = sideBySide(
        [&] {
            for (qsizetype k = 0; k < typed.size(); ++k) {
                QElapsedTimer key;
                key.start();
                search->input()->setText(typed[k]);
                area.DBGrid2->viewport()->repaint();
                perKeyRuns[static_cast<size_t>(k)].push_back(key.nsecsElapsed() / 1e6);
            }
        },
        [&] {
            for (const QString& text : typed) {
                sqlite3_stmt* stmt = nullptr;
                // Plain LIKE, which ignores the case of ASCII letters by itself (and not of Polish ones).
                sqlite3_prepare_v2(db, "select nazwa, patch from dokumenty where nazwa like ?1 or patch like ?1", -1,
                                   &stmt, nullptr);
                const QByteArray pattern = "%" + text.toUtf8() + "%";
                sqlite3_bind_text(stmt, 1, pattern.constData(), -1, SQLITE_TRANSIENT);
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                }
                sqlite3_finalize(stmt);
            }
        });
    const double perKey = keys / typed.size();
    printRatio(out,
               QStringLiteral("a key press in the search line over %1 rows, grid shown, vs SQLite's plain like "
                              "on both columns")
                   .arg(rows),
               perKey, likes / typed.size(), 1.0);
    // Each key on its own: the slowest of them (by its median) against a frame.
    double slowest = 0;
    for (std::vector<double>& runs : perKeyRuns) {
        std::sort(runs.begin(), runs.end());
        slowest = std::max(slowest, runs[runs.size() / 2]);
    }
    printRatio(out,
               QStringLiteral("the slowest key press in the search line over %1 rows vs one frame at 60 Hz").arg(rows),
               slowest, 1000.0 / 60.0, 1.0);
}
