#pragma once

#include "history.h"

#include <QDialog>
#include <functional>
#include <vector>

class Connection;
class DateInput;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

// "Historia zmian": the changes of one record, or of the registers, newest first, each changed column on a line
// of its own (when, who, from which desk, what was done, the column in words, was → is); the registers' history can
// be narrowed by person, column and days. Printed and exported like every list.
class HistoryWindow : public QDialog
{
    Q_OBJECT
public:
    // Where changes are kept: a connection and the register tables of it to show.
    struct Source {
        Connection* connection;
        QStringList tables;
    };
    // The name of a record the history names by its key only (a change that touched no naming column).
    using Namer = std::function<QString(const QString& table, qint64 key)>;

    // One record's history.
    HistoryWindow(Connection& connection, const QString& table, qint64 key, const QString& record, QWidget* parent);
    // The registers' history, with its filters.
    HistoryWindow(std::vector<Source> sources, Namer namer, QWidget* parent);

    QTableView* list() const { return m_list; }
    QComboBox* whoFilter() const { return m_who; }
    QComboBox* columnFilter() const { return m_column; }
    DateInput* fromFilter() const { return m_from; }
    DateInput* toFilter() const { return m_to; }
    QPushButton* printButton() const { return m_print; }
    // Reads the changes again as the filters say.
    void reload();

private:
    class Model;
    void build(bool filtered);

    std::vector<Source> m_sources;
    Namer m_namer;
    QString m_table;
    qint64 m_key = 0;
    Model* m_model = nullptr;
    QTableView* m_list = nullptr;
    QComboBox* m_who = nullptr;
    QComboBox* m_column = nullptr;
    DateInput* m_from = nullptr;
    DateInput* m_to = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_print = nullptr;
};
