#pragma once

#include <functional>

class QAbstractItemView;
class QWidget;

// Runs an action on every left mouse click in a view (also on an empty area or an expand button) and on Enter;
// moving the selection with the keyboard alone does not run it. The action runs guarded: an error is shown.
void onClickOrEnter(QAbstractItemView* view, QWidget* errorParent, std::function<void()> action);
