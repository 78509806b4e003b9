#pragma once

class Dataset;
class DatasetModel;
class QWidget;

// Applies a dataset's pending changes; when the database refuses rows, the user is told with the engine's
// text instead of believing the record saved. Returns the number of refused rows.
int applyReported(Dataset& dataset, QWidget* parent);

// Deletes the current row and writes the deletion at once, reporting a refusal as applyReported() does; a refused
// delete brings the row back, selected. The row that follows the deleted one where it was shown (in `shown`, the
// grid's sorted or searched order, when given), or at the end the one before it, becomes current.
int removeApplied(Dataset& dataset, QWidget* parent, const DatasetModel* shown = nullptr);
