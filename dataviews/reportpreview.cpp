/*
 * Shows a report page by page and sends it to a printer, a PDF, a CSV file or a spreadsheet. The
 * preview, the print dialog and the PDF all go by one QPrinter, m_printer, so turning the pages in
 * the preview turns them on paper and in the PDF too. CSV and XLSX are written from the report
 * without the printer. The page count and the toolbar's captions follow the preview's and the
 * window's changes through updatePages() and fitToolBar().
 */
#include "reportpreview.h"

#include "filechooser.h"
#include "messages.h"
#include "windowmemory.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The report must not be null, and the body reads it through m_report because the parameter is
// empty after the move.
ReportPreview::ReportPreview(std::unique_ptr<GridReport> report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Podgląd wydruku – %1").arg(m_report->title()));
    m_printer.setDocName(m_report->title());
    // Set before the preview is made, so its first pages already have the orientation the grid's
    // columns call for.
    m_printer.setPageLayout(m_report->pageLayout());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ReportToolBar"));
    bar->setAccessibleName(QStringLiteral("Wydruk"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    column->addWidget(bar);
    // The preview works on m_printer itself, not a copy: its orientation buttons change the layout
    // that printing and the PDF read later.
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("ReportPreviewPages"));
    m_preview->setAccessibleName(QStringLiteral("Podgląd stron"));
    column->addWidget(m_preview, 1);

    const auto icon = [](const char* name) { return QIcon::fromTheme(QLatin1String(name)); };
    // Every button by name, for tests and for screen readers.
    const auto add = [bar](QAction* action, const char* name, const QString& description = {}) {
        action->setObjectName(QLatin1String(name) + QLatin1String("Action"));
        // The bar has a button for an action only once the action is in it, so add() must be given
        // what bar->addAction() returned. The name "Print" yields PrintAction and PrintButton.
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
    // The shortcut is spelled out by hand here, so it has to change together with the line above.
    xlsxAction->setToolTip(QStringLiteral("Eksportuj do arkusza (XLSX) (Ctrl+E)"));
    bar->addSeparator();
    QAction* portrait = add(bar->addAction(QStringLiteral("Pionowo")), "Portrait");
    QAction* landscape = add(bar->addAction(QStringLiteral("Poziomo")), "Landscape");
    bar->addSeparator();
    // The zoom keeps to its pictures whatever room the bar has; their names are in the tooltips.
    const auto zoomButton = [&](const QString& text, bool in, const char* name) {
        auto* action = new QAction(zoomIcon(in), text, bar);
        auto* button = new QToolButton(bar);
        // This also adds the action to the button, which is what makes its shortcut work: the bar
        // itself is never given the action. A button put in with addWidget() does not follow the
        // bar's button style either, so fitToolBar() leaves it as a picture.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        bar->addWidget(button);
        action->setObjectName(QLatin1String(name) + QLatin1String("Action"));
        button->setObjectName(QLatin1String(name) + QLatin1String("Button"));
        button->setAccessibleName(text);
        return action;
    };
    QAction* zoomOut = zoomButton(QStringLiteral("Pomniejsz"), false, "ZoomOut");
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    QAction* zoomIn = zoomButton(QStringLiteral("Powiększ"), true, "ZoomIn");
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    m_pages = new QLabel(bar);
    m_pages->setObjectName(QStringLiteral("ReportPageCount"));
    m_pages->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pages);
    // An empty widget that takes the spare width and so pushes the close button to the bar's far
    // end.
    auto* gap = new QWidget(bar);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(gap);
    QAction* close = add(bar->addAction(icon("window-close"), QStringLiteral("Zamknij")), "Close");
    m_bar = bar;

    // Painting reads the grid's model and can throw, and Qt does not support exceptions passing
    // out through a signal, hence runGuarded().
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { runGuarded(this, [&] { m_report->paint(*printer); }); });
    // A change of orientation may change the number of pages, which is known only after the
    // preview has been painted again.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePages);
    connect(portrait, &QAction::triggered, m_preview, &QPrintPreviewWidget::setPortraitOrientation);
    connect(landscape, &QAction::triggered, m_preview, &QPrintPreviewWidget::setLandscapeOrientation);
    connect(zoomIn, &QAction::triggered, m_preview, [this] { m_preview->zoomIn(); });
    connect(zoomOut, &QAction::triggered, m_preview, [this] { m_preview->zoomOut(); });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(printAction, &QAction::triggered, this, [this] {
        runGuarded(this, [this] {
            // The dialog puts the user's choices into m_printer, so they also hold for a PDF saved
            // afterwards. The pages are then painted anew from the grid's model, not taken from
            // the preview.
            QPrintDialog dialog(&m_printer, this);
            dialog.setWindowTitle(QStringLiteral("Drukuj"));
            if (dialog.exec() == QDialog::Accepted)
                print(m_printer);
        });
    });
    // Asks where, then writes there; nothing when the dialog is cancelled.
    const auto saveAs = [this](const QString& title, const QString& filter, const QString& suffix,
                               const std::function<void(const QString&)>& write) {
        // Both the question and the writing are guarded, so the write functions passed in may
        // throw.
        runGuarded(this, [&] {
            const QString path = FileChooser::askSave(this, title, suggestedPath(suffix), filter, suffix);
            if (!path.isEmpty())
                write(path);
        });
    };
    // saveAs is captured by value, since it is a local of the constructor and the action is
    // triggered long after that has returned. The same goes for the two exports below.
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
    // Wide enough for the whole bar with its captions, then as the user left it; the screen bounds both.
    updatePages();
    // Measured while the captions are on and the page count has its text; taken with icons only,
    // it would be too small. It must also be known before the first resize event, as fitToolBar()
    // compares with it.
    m_captionedWidth = bar->sizeHint().width() + 8; // and a page count of more digits
    // A bar that needs 1040 gives a window 1040 wide, one that needs 700 gives 900.
    resize(std::max(900, m_captionedWidth), 760);
    WindowMemory::rememberSize(this, QStringLiteral("ReportPreview"));
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitToolBar();
}

// Compares with the width stored by the constructor, not the bar's present size hint, which
// shrinks once the captions go and would bring them straight back. With 1040 stored, a window 1040
// wide has captions and one of 1039 has icons only.
void ReportPreview::fitToolBar()
{
    // The captions go where the bar cannot hold them all: every button stays in sight, none behind "»".
    m_bar->setToolButtonStyle(width() >= m_captionedWidth ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

ReportPreview::~ReportPreview() = default;

// The count from the preview's latest painting.
int ReportPreview::pageCount() const
{
    return m_preview->pageCount();
}

// Paints with whatever layout the printer already has, and its painting must not have begun.
// Errors go on to the caller; the print action catches them with runGuarded().
void ReportPreview::print(QPrinter& printer)
{
    m_report->paint(printer);
}

QIcon ReportPreview::zoomIcon(bool in)
{
    // A magnifying glass with a plus or a minus, drawn for the screen's scale: no icon theme has both.
    QIcon icon;
    // Several sizes, so that the icon can offer one near what the screen asks for instead of
    // stretching a small one.
    for (int side : {16, 22, 32, 48}) {
        QPixmap pixmap(side, side);
        // A new pixmap's contents are undefined until filled.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes are laid out on a 16 by 16 grid and scaled: at side 32 the unit is 2, so the
        // lens starts at 3 and is 19 across. Its centre is at 6.25 on the grid, where the strokes
        // of the plus cross.
        const qreal unit = side / 16.0;
        p.setPen(QPen(QColor(0x3c, 0x3c, 0x3c), 1.4 * unit));
        p.setBrush(QColor(0xf4, 0xf8, 0xfd));
        p.drawEllipse(QRectF(1.5 * unit, 1.5 * unit, 9.5 * unit, 9.5 * unit));
        p.setPen(QPen(QColor(0x3c, 0x3c, 0x3c), 2.6 * unit, Qt::SolidLine, Qt::RoundCap));
        // The handle starts just outside the lens. Its round end reaches 14.5 + 1.3 = 15.8, still
        // inside the 16 units.
        p.drawLine(QPointF(10.2 * unit, 10.2 * unit), QPointF(14.5 * unit, 14.5 * unit));
        p.setPen(QPen(QColor(0x2e, 0x66, 0xb0), 1.6 * unit, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4 * unit, 6.25 * unit), QPointF(8.5 * unit, 6.25 * unit));
        if (in)
            p.drawLine(QPointF(6.25 * unit, 4 * unit), QPointF(6.25 * unit, 8.5 * unit));
        // The painter lets go of the pixmap before the icon takes a copy of it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void ReportPreview::updatePages()
{
    m_pages->setText(QStringLiteral("Stron: %1").arg(m_preview->pageCount()));
    m_pages->setAccessibleName(m_pages->text());
}

QString ReportPreview::suggestedPath(const QString& extension) const
{
    // Works on a copy of the title and replaces characters that Windows refuses in file names. The
    // slash matters on every system, as it would make part of the title a folder: "Lista 1/2"
    // becomes "Lista 1-2".
    QString name = m_report->title();
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    // All three values go into one arg() call, which fills the places in a single pass: a title
    // that itself contains "%2" stays as it is, where chained calls would put the date into it.
    return QDir(FileChooser::documentsFolder())
        .filePath(QStringLiteral("%1 %2.%3").arg(name, m_report->date().toString(Qt::ISODate), extension));
}
