#pragma once

#include "accesslog.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

// "Kto przeglądał": who opened a person's personnel data and when (their personnel file, their sick leave, the
// export of their data), newest first, printed and exported like every list. For a login the administrator lets
// read the access log.
class AccessLogWindow : public QDialog
{
    Q_OBJECT
public:
    AccessLogWindow(const QString& person, const QList<AccessLog::Entry>& entries, QWidget* parent);

    QTableView* list() const { return m_list; }
    QPushButton* printButton() const { return m_print; }

private:
    QTableView* m_list = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_print = nullptr;
};
