#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class Connection;
class QLabel;
class QPushButton;
class QTableView;

// "Kosz": every record deleted from a register and not brought back since, newest first, with who deleted it and
// when. "Przywróć" brings the chosen record back with its key (and what its deletion took with it); "Opróżnij kosz"
// asks, then offers them no more and records that it was emptied. Nothing leaves the bin on its own.
class BinWindow : public QDialog
{
    Q_OBJECT
public:
    using Reread = std::function<void(Connection& connection, const QStringList& tables)>;
    BinWindow(std::vector<Connection*> connections, Reread reread, QWidget* parent);

    QTableView* list() const { return m_list; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* emptyButton() const { return m_empty; }
    void reload();
    // Brings back the record on that row of the list; raises Error with the reason when it cannot.
    void restoreRow(int row);
    // Empties the bin once the user agreed.
    void empty();

private:
    class Model;
    std::vector<Connection*> m_connections;
    Reread m_reread;
    Model* m_model;
    QTableView* m_list;
    QLabel* m_count;
    QPushButton* m_restore;
    QPushButton* m_empty;
};
