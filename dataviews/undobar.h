#pragma once

#include <QWidget>
#include <functional>

class Connection;
class Dataset;
class DBGrid;
class QLabel;
class QPushButton;

// Under a register's grid, right after an add, an Ok or a delete: what was done ("Usunięto pracownika „Pawlak Ewa”")
// and "Cofnij", also Ctrl+Z while the register has the focus. "Cofnij" takes the action back through the history,
// exactly as it was, with the keys of what it deleted; a record changed since (on a server, by another desk too) is
// refused with the reason. The bar stays until the next action or "×".
class UndoBar : public QWidget
{
    Q_OBJECT
public:
    // Below the grid, in its column of the work area; Ctrl+Z anywhere in that work area.
    static UndoBar* addBelow(DBGrid* grid);

    // What reads the registers again once an undo wrote them (the data module's datasets of these tables).
    using Reread = std::function<void(Connection& connection, const QStringList& tables)>;
    void setReread(Reread reread) { m_reread = std::move(reread); }

    // Offers to take back an event of the history.
    void offer(const QString& text, Connection& connection, qint64 event);
    bool isOffering() const { return m_event > 0; }
    QLabel* label() const { return m_label; }
    QPushButton* undoButton() const { return m_undo; }
    // Takes the offered action back (what "Cofnij" does); raises Error with the reason when it is refused.
    void undo();

    // Runs a user's work on the registers behind the connection as one event of the history; when it wrote
    // something and a bar is there, the bar offers to take it back, told by what the event holds.
    static void record(UndoBar* bar, Connection& connection, const std::function<void()>& work);
    // What an event did, in words: "Usunięto pracownika „Pawlak Ewa”".
    static QString describe(Connection& connection, qint64 event);

signals:
    void undone();

private:
    explicit UndoBar(DBGrid* grid, QWidget* parent);

    DBGrid* m_grid;
    QLabel* m_label;
    QPushButton* m_undo;
    class QToolButton* m_close;
    Connection* m_connection = nullptr;
    qint64 m_event = 0;
    Reread m_reread;
};
