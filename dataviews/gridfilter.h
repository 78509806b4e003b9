#pragma once

#include <QWidget>

class DBGrid;
class QLabel;
class QLineEdit;

// A search line above a register's grid: only the rows whose shown cells hold the typed text stay, whatever the
// case and the Polish marks; beside it how many rows are shown. Ctrl+F in the work area goes to it, Esc empties
// it. Nothing stored changes.
class GridFilter : public QWidget
{
    Q_OBJECT
public:
    // Puts the line in the grid's place in its layout, with the grid under it.
    static GridFilter* addAbove(DBGrid* grid, const QString& caption);

    QLineEdit* input() const { return m_input; }
    QLabel* count() const { return m_count; }
    // A button about the whole register at the line's right end ("Historia zmian").
    void addButton(class QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GridFilter(DBGrid* grid, const QString& caption, QWidget* parent);
    void showCount();

    DBGrid* m_grid;
    QLineEdit* m_input;
    QLabel* m_count;
};
