#pragma once

#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;

// The strip under a list window's rows: how many there are, "Drukuj…" (the rows through the report preview, under
// the window's title) and "Zamknij". `name` prefixes the widgets' object names ("historyCount", "historyPrint",
// "historyClose").
struct ListStrip {
    QLabel* count;
    QPushButton* print;
};
ListStrip addListStrip(QDialog* window, QVBoxLayout* column, QTableView* list, const QString& name,
                       const QString& printName);
