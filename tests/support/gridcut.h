#pragma once

#include "dbgrid.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStringList>
#include <QStyleOptionViewItem>

// What a grid cuts short of its never-cut columns (identifiers, dates), measured as Qt itself measures cells and
// titles: "TITLE: needs n, has m" for the values, "TITLE (title)" for a title; empty when everything shows whole.
inline QStringList cutCells(DBGrid* grid)
{
    QStringList cut;
    const QAbstractItemModel* model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!grid->isWholeColumn(c))
            continue;
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        if (grid->horizontalHeader()->sectionSizeHint(c) > grid->columnWidth(c))
            cut << title + QStringLiteral(" (title)");
        // As the view measures a cell: its delegate's size for the grid's font, and the grid line.
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.font = grid->font();
        option.fontMetrics = grid->fontMetrics();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex cell = model->index(r, c);
            const int needed = grid->itemDelegate()->sizeHint(option, cell).width() + (grid->showGrid() ? 1 : 0);
            if (needed > grid->columnWidth(c))
                cut << QStringLiteral("%1: %2 needs %3, has %4")
                           .arg(title, cell.data().toString())
                           .arg(needed)
                           .arg(grid->columnWidth(c));
        }
    }
    return cut;
}
