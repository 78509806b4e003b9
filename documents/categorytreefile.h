#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One node of the category tree, in file order, with its depth (0 for top level).
struct CategoryNode {
    QString caption;
    int depth = 0;
};

// The category tree file: one node per line, depth given by leading tabs and spaces. A byte-order mark
// selects UTF-8 or UTF-16 (either order); without one the file is Windows-1250.
struct CategoryTree {
    QList<CategoryNode> nodes; // the nodes read, also when loading stopped
    QString error;             // set when a line was more than one level deeper than the one before
};

CategoryTree parseCategoryTree(const QByteArray& bytes);
