#pragma once

#include "gridreport.h"

#include <QDialog>
#include <QPrinter>
#include <memory>

class QAction;
class QLabel;
class QToolBar;
class QPrintPreviewWidget;

// The print preview of a grid's report, with printing, "Zapisz jako PDF…", "Eksportuj CSV…" and
// "Eksportuj do arkusza (XLSX)…".
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(std::unique_ptr<GridReport> report, QWidget* parent);
    ~ReportPreview() override;

    const GridReport& report() const { return *m_report; }
    QPrintPreviewWidget* preview() const { return m_preview; }
    // The page set-up the preview shows and "Drukuj…" starts from.
    const QPrinter& printer() const { return m_printer; }
    int pageCount() const;

    // The toolbar's actions; each asks what it needs (printer, file name) and does it.
    QAction* printAction;
    QAction* pdfAction;
    QAction* csvAction;
    QAction* xlsxAction;

    // Paints the report on a printer that is set up already.
    void print(QPrinter& printer);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static QIcon zoomIcon(bool in);
    void fitToolBar();
    QString suggestedPath(const QString& extension) const;
    void updatePages();

    std::unique_ptr<GridReport> m_report;
    QPrinter m_printer;
    QPrintPreviewWidget* m_preview;
    QLabel* m_pages;
    QToolBar* m_bar = nullptr;
    int m_captionedWidth = 0; // the bar's width with every caption
};
