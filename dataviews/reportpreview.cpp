#include "reportpreview.h"

#include "filechooser.h"
#include "messages.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

ReportPreview::ReportPreview(std::unique_ptr<GridReport> report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Podgląd wydruku – %1").arg(m_report->title()));
    m_printer.setDocName(m_report->title());
    m_printer.setPageLayout(m_report->pageLayout());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ReportToolBar"));
    bar->setAccessibleName(QStringLiteral("Wydruk"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    column->addWidget(bar);
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("ReportPreviewPages"));
    m_preview->setAccessibleName(QStringLiteral("Podgląd stron"));
    column->addWidget(m_preview, 1);

    const auto icon = [](const char* name) { return QIcon::fromTheme(QLatin1String(name)); };
    // Every button by name, for tests and for screen readers.
    const auto add = [bar](QAction* action, const char* name, const QString& description = {}) {
        action->setObjectName(QLatin1String(name) + QLatin1String("Action"));
        QWidget* button = bar->widgetForAction(action);
        button->setObjectName(QLatin1String(name) + QLatin1String("Button"));
        QString spoken = action->text();
        spoken.remove(QChar(u'…'));
        button->setAccessibleName(spoken);
        if (!description.isEmpty())
            button->setAccessibleDescription(description);
        return action;
    };
    printAction = add(bar->addAction(icon("document-print"), QStringLiteral("Drukuj…")), "Print");
    printAction->setShortcut(QKeySequence::Print);
    pdfAction = add(bar->addAction(icon("document-save-as"), QStringLiteral("Zapisz jako PDF…")), "Pdf");
    pdfAction->setShortcut(QKeySequence::Save);
    csvAction = add(bar->addAction(icon("text-x-generic"), QStringLiteral("Eksportuj CSV…")), "Csv",
                    QStringLiteral("Plik tekstowy z polami rozdzielonymi średnikami"));
    xlsxAction = add(bar->addAction(icon("x-office-spreadsheet"), QStringLiteral("Eksportuj do arkusza (XLSX)…")),
                     "Xlsx", QStringLiteral("Skoroszyt programu Excel lub LibreOffice Calc, z datami i liczbami"));
    xlsxAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    xlsxAction->setToolTip(QStringLiteral("Eksportuj do arkusza (XLSX) (Ctrl+E)"));
    bar->addSeparator();
    QAction* portrait = add(bar->addAction(QStringLiteral("Pionowo")), "Portrait");
    QAction* landscape = add(bar->addAction(QStringLiteral("Poziomo")), "Landscape");
    QAction* zoomIn = add(bar->addAction(icon("zoom-in"), QStringLiteral("Powiększ")), "ZoomIn");
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    QAction* zoomOut = add(bar->addAction(icon("zoom-out"), QStringLiteral("Pomniejsz")), "ZoomOut");
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    bar->addSeparator();
    m_pages = new QLabel(bar);
    m_pages->setObjectName(QStringLiteral("ReportPageCount"));
    m_pages->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pages);
    QAction* close = add(bar->addAction(icon("window-close"), QStringLiteral("Zamknij")), "Close");

    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { runGuarded(this, [&] { m_report->paint(*printer); }); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePages);
    connect(portrait, &QAction::triggered, m_preview, &QPrintPreviewWidget::setPortraitOrientation);
    connect(landscape, &QAction::triggered, m_preview, &QPrintPreviewWidget::setLandscapeOrientation);
    connect(zoomIn, &QAction::triggered, m_preview, [this] { m_preview->zoomIn(); });
    connect(zoomOut, &QAction::triggered, m_preview, [this] { m_preview->zoomOut(); });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(printAction, &QAction::triggered, this, [this] {
        runGuarded(this, [this] {
            QPrintDialog dialog(&m_printer, this);
            dialog.setWindowTitle(QStringLiteral("Drukuj"));
            if (dialog.exec() == QDialog::Accepted)
                print(m_printer);
        });
    });
    // Asks where, then writes there; nothing when the dialog is cancelled.
    const auto saveAs = [this](const QString& title, const QString& filter, const QString& suffix,
                               const std::function<void(const QString&)>& write) {
        runGuarded(this, [&] {
            const QString path = FileChooser::askSave(this, title, suggestedPath(suffix), filter, suffix);
            if (!path.isEmpty())
                write(path);
        });
    };
    connect(pdfAction, &QAction::triggered, this, [this, saveAs] {
        // The pages the preview shows, in its orientation.
        saveAs(
            QStringLiteral("Zapisz jako PDF"), QStringLiteral("Dokument PDF (*.pdf)"), QStringLiteral("pdf"),
            [this](const QString& path) { m_report->writePdf(path, m_printer.pageLayout(), m_printer.resolution()); });
    });
    connect(csvAction, &QAction::triggered, this, [this, saveAs] {
        saveAs(QStringLiteral("Eksportuj CSV"), QStringLiteral("Plik CSV (*.csv)"), QStringLiteral("csv"),
               [this](const QString& path) { m_report->writeCsv(path); });
    });
    connect(xlsxAction, &QAction::triggered, this, [this, saveAs] {
        saveAs(QStringLiteral("Eksportuj do arkusza"), QStringLiteral("Skoroszyt programu Excel (*.xlsx)"),
               QStringLiteral("xlsx"), [this](const QString& path) { m_report->writeXlsx(path); });
    });
    resize(900, 760);
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const
{
    return m_preview->pageCount();
}

void ReportPreview::print(QPrinter& printer)
{
    m_report->paint(printer);
}

void ReportPreview::updatePages()
{
    m_pages->setText(QStringLiteral("Stron: %1").arg(m_preview->pageCount()));
    m_pages->setAccessibleName(m_pages->text());
}

QString ReportPreview::suggestedPath(const QString& extension) const
{
    QString name = m_report->title();
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    return QDir(FileChooser::documentsFolder())
        .filePath(QStringLiteral("%1 %2.%3").arg(name, m_report->date().toString(Qt::ISODate), extension));
}
