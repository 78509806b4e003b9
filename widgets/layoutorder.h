#pragma once

#include <QList>

class QWidget;

// The widgets below root that Tab stops at (their focus policy takes Tab, no focus proxy), in the order a reader
// meets them: each layout's own order (a grid and a form row by row, left to right; a box along its direction),
// a container's whole content before the next widget of its layout, a tab widget's tabs before its pages, and
// children outside any layout by their place, top to bottom, left to right. Windows of their own (popups) are
// left out. Needs no geometry where layouts say the order, so it holds also for pages never shown yet.
QList<QWidget*> layoutOrder(QWidget* root);

// Makes Tab and Shift+Tab walk the widgets below root in layoutOrder, so the focus order follows what the user
// sees, whatever order the widgets were made in. Lists inside root let Tab leave them rather than walk their
// cells. Run again after widgets were added.
void orderTabsByLayout(QWidget* root);
