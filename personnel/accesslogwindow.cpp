/*
 * Shows the access log entries it is given in a read-only table, one row each and in the order
 * received, with a strip that holds the row count and the print button. Everything is built once
 * in the constructor, so the caller sorts the entries beforehand, and an open window does not
 * follow later ones.
 */
#include "accesslogwindow.h"

#include "liststrip.h"
#include "registerwords.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

AccessLogWindow::AccessLogWindow(const QString& person, const QList<AccessLog::Entry>& entries, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AccessLogWindow"));
    setWindowTitle(person.isEmpty() ? QStringLiteral("Kto przeglądał")
                                    : QStringLiteral("Kto przeglądał – %1").arg(person));
    setAccessibleName(windowTitle());
    auto* column = new QVBoxLayout(this);
    auto* model = new QStandardItemModel(0, 5, this);
    model->setHorizontalHeaderLabels({QStringLiteral("Kiedy"), QStringLiteral("Kto"), QStringLiteral("Stanowisko"),
                                      QStringLiteral("Co otwarto"), QStringLiteral("Rejestr")});
    for (const AccessLog::Entry& e : entries) {
        // The order of the items must match the headers above; the stretched column below is
        // picked by its number too.
        QList<QStandardItem*> row{
            new QStandardItem(e.when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))),
            new QStandardItem(e.who), new QStandardItem(e.desk), new QStandardItem(e.what),
            new QStandardItem(RegisterWords::table(e.table))};
        for (QStandardItem* item : row)
            item->setEditable(false);
        // The model owns the items from here on.
        model->appendRow(row);
    }
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("accessList"));
    m_list->setAccessibleName(QStringLiteral("Kto przeglądał"));
    m_list->setModel(model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all columns, which would otherwise set this one back to fit its
    // contents.
    m_list->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    column->addWidget(m_list, 1);
    const ListStrip strip =
        addListStrip(this, column, m_list, QStringLiteral("access"), QStringLiteral("Drukuj listę dostępów"));
    m_count = strip.count;
    m_print = strip.print;
    m_count->setText(entries.isEmpty() ? QStringLiteral("Nikt jeszcze nie przeglądał tych danych.")
                                       : QStringLiteral("Wierszy: %1").arg(entries.size()));
    // A copy of the text, so it has to be set again whenever the count changes.
    m_count->setAccessibleName(m_count->text());
    // An empty list has no first row to select.
    if (model->rowCount() > 0)
        m_list->setCurrentIndex(model->index(0, 0));
    resize(860, 420);
}
