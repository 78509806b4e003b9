#include "documentpreview.h"

#include "appearance.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace
{

QString pagesText(int page, int pages)
{
    return QStringLiteral("Strona %1 z %2").arg(page + 1).arg(pages);
}

// The box a page or a picture of that size fills, keeping its proportions; nothing for a size that is none.
QSize fitted(QSizeF size, const QSize& box)
{
    if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width()) || !std::isfinite(size.height()))
        return {};
    const double scale = std::min(box.width() / size.width(), box.height() / size.height());
    const int w = std::clamp(static_cast<int>(std::lround(size.width() * scale)), 1, std::max(1, box.width()));
    const int h = std::clamp(static_cast<int>(std::lround(size.height() * scale)), 1, std::max(1, box.height()));
    return {w, h};
}

DocumentPreview::Rendered pdfPage(const QByteArray& bytes, int page, const QSize& box)
{
    DocumentPreview::Rendered out;
    QByteArray copy = bytes; // the document reads from its own buffer while it lives
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    if (pdf.status() != QPdfDocument::Status::Ready) {
        out.problem = pdf.error() == QPdfDocument::Error::IncorrectPassword
                          ? QStringLiteral("Dokument PDF jest chroniony hasłem: podgląd nie jest możliwy.")
                          : QStringLiteral("Nie można odczytać dokumentu PDF: plik jest uszkodzony albo nie jest "
                                           "dokumentem PDF.");
        return out;
    }
    out.pages = std::max(0, pdf.pageCount());
    if (out.pages == 0) {
        out.problem = QStringLiteral("Dokument PDF nie ma stron.");
        return out;
    }
    page = std::clamp(page, 0, out.pages - 1);
    const QSize size = fitted(pdf.pagePointSize(page), box);
    if (size.isEmpty()) {
        out.problem = QStringLiteral("Strona %1 dokumentu PDF nie ma wymiarów, które można pokazać.").arg(page + 1);
        return out;
    }
    out.image = pdf.render(page, size);
    if (out.image.isNull())
        out.problem = QStringLiteral("Nie można pokazać strony %1 dokumentu PDF.").arg(page + 1);
    return out;
}

DocumentPreview::Rendered pictureOf(const QByteArray& bytes, const QSize& box)
{
    DocumentPreview::Rendered out;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Whatever the header says, no more than this is allocated for one picture.
    reader.setAllocationLimit(256);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        out.problem = QStringLiteral("Nie można odczytać obrazu: plik jest uszkodzony albo ma nieznany format.");
        return out;
    }
    if (qint64(size.width()) * size.height() > DocumentPreview::maxPixels) {
        out.problem = QStringLiteral("Obraz ma %1 × %2 pikseli: jest zbyt duży, by go pokazać. Otwórz go w innym "
                                     "programie („Otwórz”).")
                          .arg(size.width())
                          .arg(size.height());
        return out;
    }
    out.pages = 1;
    const QSize target = fitted(QSizeF(size), box);
    // Decoded straight to the size shown where the format allows (JPEG), never larger than the picture.
    if (!target.isEmpty() && target.width() < size.width() && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        out.problem = QStringLiteral("Nie można odczytać obrazu: %1.").arg(reader.errorString());
        return out;
    }
    if (!target.isEmpty() && image.size() != target)
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    out.image = image;
    return out;
}

} // namespace

bool DocumentPreview::shows(const QString& type)
{
    return type == QLatin1String("application/pdf") || type == QLatin1String("image/png") ||
           type == QLatin1String("image/jpeg") || type == QLatin1String("image/gif") ||
           type == QLatin1String("image/bmp") || type == QLatin1String("image/tiff") ||
           type == QLatin1String("image/webp");
}

DocumentPreview::Rendered DocumentPreview::render(const QByteArray& bytes, const QString& type, int page,
                                                  const QSize& box)
{
    const QSize bounded(std::clamp(box.width(), 16, 4096), std::clamp(box.height(), 16, 4096));
    if (bytes.size() > maxBytes)
        return {{}, 0, QStringLiteral("Dokument jest zbyt duży na podgląd.")};
    if (type == QLatin1String("application/pdf"))
        return pdfPage(bytes, page, bounded);
    if (shows(type))
        return pictureOf(bytes, bounded);
    return {{}, 0, QStringLiteral("Podgląd tego rodzaju plików nie jest dostępny. Otwórz go („Otwórz”).")};
}

DocumentPreview::DocumentPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PodgladDokumentu"));
    setAccessibleName(QStringLiteral("Podgląd dokumentu"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 0, 0);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("ObrazPodgladu"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(160, 160);
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_picture->setWordWrap(true);
    m_picture->setStyleSheet(QStringLiteral("QLabel { background: #f4f5f7; border: 1px solid #c9ced6; }"));
    column->addWidget(m_picture, 1);
    auto* row = new QHBoxLayout;
    m_previous = glowButton(QStringLiteral("PoprzedniaStrona"), QStringLiteral("◀"), this);
    m_previous->setAccessibleName(QStringLiteral("Poprzednia strona"));
    m_previous->setToolTip(m_previous->accessibleName());
    m_next = glowButton(QStringLiteral("NastepnaStrona"), QStringLiteral("▶"), this);
    m_next->setAccessibleName(QStringLiteral("Następna strona"));
    m_next->setToolTip(m_next->accessibleName());
    for (QPushButton* b : {m_previous, m_next})
        b->setFixedWidth(36);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("OpisPodgladu"));
    m_caption->setAlignment(Qt::AlignCenter);
    row->addWidget(m_previous);
    row->addWidget(m_caption, 1);
    row->addWidget(m_next);
    column->addLayout(row);
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    clear();
}

void DocumentPreview::clear()
{
    m_bytes.clear();
    m_type.clear();
    m_name.clear();
    m_page = 0;
    m_pages = 0;
    m_picture->setPixmap({});
    m_picture->setText(QStringLiteral("Brak podglądu"));
    m_caption->clear();
    m_previous->setEnabled(false);
    m_next->setEnabled(false);
}

void DocumentPreview::showDocument(const QString& name, const QString& type, qint64 size, Loader load)
{
    clear();
    m_name = name;
    m_type = type;
    if (!shows(type)) {
        m_picture->setText(QStringLiteral("Podgląd tego rodzaju plików nie jest dostępny. Otwórz go („Otwórz”)."));
        return;
    }
    if (size > maxBytes) {
        m_picture->setText(QStringLiteral("Dokument jest zbyt duży na podgląd."));
        return;
    }
    QString why;
    m_bytes = load(&why);
    if (m_bytes.isEmpty()) {
        m_picture->setText(QStringLiteral("Nie można pokazać dokumentu: %1.").arg(why));
        return;
    }
    showPage(0);
}

void DocumentPreview::showPage(int page)
{
    if (m_bytes.isEmpty())
        return;
    m_page = std::max(0, page);
    present();
}

void DocumentPreview::present()
{
    const qreal ratio = devicePixelRatioF();
    const QSize box = (m_picture->contentsRect().size() - QSize(8, 8)) * ratio;
    const Rendered r = render(m_bytes, m_type, m_page, box);
    m_pages = r.pages;
    if (m_pages > 0)
        m_page = std::min(m_page, m_pages - 1);
    if (r.image.isNull()) {
        m_picture->setPixmap({});
        m_picture->setText(r.problem);
    } else {
        QPixmap pixmap = QPixmap::fromImage(r.image);
        pixmap.setDevicePixelRatio(ratio);
        m_picture->setPixmap(pixmap);
    }
    m_picture->setAccessibleDescription(
        r.image.isNull() ? r.problem : QStringLiteral("%1, %2").arg(m_name, pagesText(m_page, m_pages)));
    m_caption->setText(m_pages > 1 ? pagesText(m_page, m_pages) : QString());
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < m_pages);
}

void DocumentPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_bytes.isEmpty())
        present();
}
