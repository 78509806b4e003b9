#pragma once

// Tab bars as a screen reader reads them: each tab a page tab that is selectable and reports itself selected
// when it is the current one, and a change of the current tab announced as the selection moving.
// Installed once, before the first window is shown.
void installAccessibleTabs();
