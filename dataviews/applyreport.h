#pragma once

class Dataset;
class QWidget;

// Applies a dataset's pending changes; when the database refuses rows, the user is told with the engine's
// text instead of believing the record saved. Returns the number of refused rows.
int applyReported(Dataset& dataset, QWidget* parent);

// Deletes the current row and writes the deletion at once, reporting a refusal as applyReported() does; a refused
// delete brings the row back, selected.
int removeApplied(Dataset& dataset, QWidget* parent);
