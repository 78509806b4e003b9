/*
 * Adds a count label and two buttons under a list and wires the buttons itself; the caller gets
 * the label to fill in and the print button.
 */
#include "liststrip.h"

#include "gridreport.h"
#include "reportpreview.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ListStrip addListStrip(QDialog* window, QVBoxLayout* column, QTableView* list, const QString& name,
                       const QString& printName)
{
    auto* strip = new QHBoxLayout;
    auto* count = new QLabel(window);
    count->setObjectName(name + QStringLiteral("Count"));
    // The stretch gives the label the spare width and keeps the buttons at the right.
    strip->addWidget(count, 1);
    auto* print = new QPushButton(QStringLiteral("&Drukuj…"), window);
    print->setObjectName(name + QStringLiteral("Print"));
    print->setAccessibleName(printName);
    auto* close = new QPushButton(QStringLiteral("&Zamknij"), window);
    close->setObjectName(name + QStringLiteral("Close"));
    strip->addWidget(print);
    strip->addWidget(close);
    column->addLayout(strip);
    QObject::connect(close, &QPushButton::clicked, window, &QDialog::accept);
    QObject::connect(print, &QPushButton::clicked, window, [window, list] {
        // The title is read at the click, not when the strip is made. open() returns at once, so
        // the preview deletes itself on closing.
        auto* preview = new ReportPreview(std::make_unique<GridReport>(*list, window->windowTitle()), window);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->open();
    });
    return {count, print};
}
