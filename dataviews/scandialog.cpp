/*
 * Scans pages one at a time and makes them into a single PDF with searchable text. scanPage() runs
 * the scanner in a worker thread, which hands its image back to the dialog's own thread; there it
 * joins m_pages and updateStatus() sets the buttons anew. m_busy keeps a second scan from starting
 * until that result has arrived. finish() passes the pages to toPdf(), stores the document in
 * m_document and only then accepts, so a caller reads it after acceptance; cancelling leaves it
 * unset.
 */
#include "scandialog.h"

#include "appearance.h"
#include "clock.h"
#include "messages.h"
#include "scanning.h"
#include "textrecognition.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

ScanDialog::ScanDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("skanowanie"));
    setWindowTitle(QStringLiteral("Skanowanie"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_scanner = new QComboBox(this);
    m_scanner->setObjectName(QStringLiteral("Skaner"));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("TrybSkanowania"));
    m_mode->addItems({QStringLiteral("Skala szarości"), QStringLiteral("Kolor")});
    form->addRow(QStringLiteral("&Skaner"), m_scanner);
    form->addRow(QStringLiteral("&Tryb"), m_mode);
    // The accessible name is the row's label without the "&" that marks its shortcut key.
    for (QComboBox* c : {m_scanner, m_mode})
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(c)))
            c->setAccessibleName(label->text().remove(QLatin1Char('&')));
    column->addLayout(form);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StronyZeskanowane"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    auto* row = new QHBoxLayout;
    m_scan = glowButton(QStringLiteral("SkanujStrone"), QStringLiteral("Skanuj stronę"), this);
    m_done = glowButton(QStringLiteral("Gotowe"), QStringLiteral("Gotowe"), this);
    m_cancel = glowButton(QStringLiteral("Anuluj"), QStringLiteral("Anuluj"), this);
    row->addWidget(m_scan);
    row->addStretch(1);
    row->addWidget(m_done);
    row->addWidget(m_cancel);
    column->addLayout(row);
    resize(480, 200);

    QString why;
    const QList<Scanning::Device> found = Scanning::devices(&why);
    // The user sees d.shown; d.name travels as the item's data and is what scanPage() gives to the
    // scanner.
    for (const Scanning::Device& d : found)
        m_scanner->addItem(d.shown, d.name);
    // This message lasts because updateStatus() returns before touching the text when the list is
    // empty.
    if (found.isEmpty())
        m_status->setText(why.isEmpty() ? QStringLiteral("Nie znaleziono skanera. Sprawdź, czy skaner jest włączony "
                                                         "i podłączony.")
                                        : why);
    connect(m_scan, &QPushButton::clicked, this, [this] { scanPage(); });
    connectGuarded(m_done, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateStatus();
}

ScanDialog::~ScanDialog()
{
    // The worker's code uses this dialog, and a running QThread must not be deleted, so closing
    // during a scan waits for the scan to end.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void ScanDialog::updateStatus()
{
    m_scan->setEnabled(!m_busy && m_scanner->count() > 0);
    m_done->setEnabled(!m_busy && !m_pages.isEmpty());
    if (m_scanner->count() == 0)
        return;
    // The page being scanned is not in the list yet, hence the one added: with two pages done it
    // says 3.
    m_status->setText(m_busy              ? QStringLiteral("Skanowanie strony %1…").arg(m_pages.size() + 1)
                      : m_pages.isEmpty() ? QStringLiteral("Połóż stronę na skanerze i wybierz „Skanuj stronę”.")
                                          : QStringLiteral("Zeskanowane strony: %1. Połóż następną stronę albo wybierz "
                                                           "„Gotowe”.")
                                                .arg(m_pages.size()));
}

void ScanDialog::scanPage()
{
    if (m_busy || m_scanner->count() == 0)
        return;
    m_busy = true;
    updateStatus();
    // The choices are read here and captured by value, as widgets may be used only from the GUI
    // thread. Index 1 is "Kolor", by the order in which the constructor adds the modes.
    const QString device = m_scanner->currentData().toString();
    const bool colour = m_mode->currentIndex() == 1;
    // With m_busy clear, the earlier worker has already delivered its page, so this waits only for
    // its thread to wind up before it is deleted.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
    m_worker = QThread::create([this, device, colour] {
        QString why;
        const QImage page = Scanning::scanPage(device, dpi, colour, &why);
        // Queued to the dialog's thread, so m_pages and the widgets are touched there only. A null
        // image means failure: the reason is shown and no page is added, but pageScanned is
        // emitted all the same.
        QMetaObject::invokeMethod(this, [this, page, why] {
            m_busy = false;
            if (page.isNull())
                Messages::warning(this, why);
            else
                m_pages.append(page);
            updateStatus();
            emit pageScanned();
        });
    });
    m_worker->start();
}

ScanDialog::Made ScanDialog::toPdf(const QList<QImage>& pages, int dpi)
{
    Made made;
    QBuffer buffer(&made.pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At the scan's own resolution one painter unit is one pixel, so the word boxes and the
    // picture need no scaling.
    writer.setResolution(dpi);
    writer.setCreator(QStringLiteral("Rendo2"));
    writer.setTitle(QStringLiteral("Skan"));
    QPainter painter;
    QStringList texts;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QImage& page = pages[i];
        // Pixels to millimetres: at 300 dpi, 2480 by 3508 gives about 210 by 297. Size and margins
        // are set before the page is begun, as they apply from the next page on.
        writer.setPageSize(QPageSize(QSizeF(page.width() * 25.4 / dpi, page.height() * 25.4 / dpi),
                                     QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (i == 0)
            painter.begin(&writer);
        else
            writer.newPage();
        const TextRecognition::Page read = TextRecognition::recognise(page, dpi);
        // Only the first problem is kept, and the page still goes into the PDF with its picture.
        if (!read.problem.isEmpty() && made.problem.isEmpty())
            made.problem = read.problem;
        texts << read.text;
        // The words first, each in its box, then the page's picture over them: a reader finds and selects them
        // where they stand, and sees the scan.
        for (const TextRecognition::Word& w : read.words) {
            QFont font(QStringLiteral("DejaVu Sans"));
            // At least 4, because a font's pixel size must be above zero even for a very flat box.
            font.setPixelSize(std::max(4, w.box.height()));
            painter.setFont(font);
            painter.drawText(QRectF(w.box), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, w.text);
        }
        painter.drawImage(QRect(0, 0, page.width(), page.height()), page);
    }
    // Without pages the painter was never begun. Otherwise ending it completes the PDF in
    // made.pdf.
    if (painter.isActive())
        painter.end();
    made.text = texts.join(QLatin1String("\n\n")).trimmed();
    return made;
}

void ScanDialog::finish()
{
    if (m_pages.isEmpty())
        return;
    // Text recognition for all pages runs in this thread and holds the window up until it ends.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Made made = toPdf(m_pages, dpi);
    QApplication::restoreOverrideCursor();
    Attachments::Incoming in = Attachments::fromBytes(
        made.pdf,
        QStringLiteral("Skan %1.pdf").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm"))));
    in.kind = QStringLiteral("Skan");
    in.text = made.text;
    m_document = std::move(in);
    accept();
}
