// What a look at a document renders, apart from the widget: the harness of make fuzz reads hostile files through it.
#include "documentpreview.h"

#include <QBuffer>
#include <QImageReader>
#include <QPdfDocument>
#include <QPdfSelection>
#include <cmath>

namespace
{

// The box a page or a picture of that size fills, keeping its proportions; nothing for a size that is none.
QSize fitted(QSizeF size, const QSize& box)
{
    // Written as a negated comparison so that NaN, which fails any comparison, is refused along
    // with zero and negative sizes.
    if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width()) || !std::isfinite(size.height()))
        return {};
    // The tighter side decides: a 595 × 842 page in a 600 × 400 box is scaled by about 0.475 to
    // 283 × 400. Small sizes are enlarged the same way.
    const double scale = std::min(box.width() / size.width(), box.height() / size.height());
    // At least 1, so that a very flat picture keeps a side: 10000 × 2 in 100 × 100 would otherwise
    // round to a height of 0.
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
    // Declared after the buffer it reads from, so that it is destroyed before it.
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
    // The caller may ask past the end, since it learns the page count only from this result.
    page = std::clamp(page, 0, out.pages - 1);
    const QSize size = fitted(pdf.pagePointSize(page), box);
    // The page count stays in the result, so the pages around an unusable one can still be
    // reached.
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
    // The declared type only brought the document here; the bytes decide which decoder reads them.
    reader.setDecideFormatFromContent(true);
    // Whatever the header says, no more than this is allocated for one picture.
    reader.setAllocationLimit(256);
    // Taken from the header before anything is decoded; a picture that gives no size is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        out.problem = QStringLiteral("Nie można odczytać obrazu: plik jest uszkodzony albo ma nieznany format.");
        return out;
    }
    // Multiplied as 64-bit, because 50000 × 50000 does not fit an int. Exactly 10000 × 10000 still
    // passes.
    if (qint64(size.width()) * size.height() > DocumentPreview::maxPixels) {
        out.problem = QStringLiteral("Obraz ma %1 × %2 pikseli: jest zbyt duży, by go pokazać. Otwórz go w innym "
                                     "programie („Otwórz”).")
                          .arg(size.width())
                          .arg(size.height());
        return out;
    }
    out.pages = 1;
    // Only shrinking is left to the decoder; enlarging is done after reading.
    const QSize target = fitted(QSizeF(size), box);
    // Decoded straight to the size shown where the format allows (JPEG), never larger than the picture.
    if (!target.isEmpty() && target.width() < size.width() && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        out.problem = QStringLiteral("Nie można odczytać obrazu: %1.").arg(reader.errorString());
        return out;
    }
    // Covers formats that cannot scale while decoding, and pictures smaller than the box.
    if (!target.isEmpty() && image.size() != target)
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    out.image = image;
    return out;
}

} // namespace

// An exact, case-sensitive match. showDocument asks it before loading and render before decoding,
// so a new picture type is added here alone.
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
    // A widget with no room yet can ask for a negative box, which becomes 16 × 16; the upper end
    // keeps a 32-bit page image to 64 MB.
    const QSize bounded(std::clamp(box.width(), 16, 4096), std::clamp(box.height(), 16, 4096));
    // Checks the bytes themselves, while showDocument goes by the size it was told.
    if (bytes.size() > maxBytes)
        return {{}, 0, QStringLiteral("Dokument jest zbyt duży na podgląd.")};
    if (type == QLatin1String("application/pdf"))
        return pdfPage(bytes, page, bounded);
    if (shows(type))
        return pictureOf(bytes, bounded);
    return {{}, 0, QStringLiteral("Podgląd tego rodzaju plików nie jest dostępny. Otwórz go („Otwórz”).")};
}

// A PDF that cannot be opened, for instance one with a password, gives an empty text and no
// reason.
QString DocumentPreview::textOf(const QByteArray& bytes, const QString& type)
{
    if (type != QLatin1String("application/pdf") || bytes.size() > maxBytes)
        return {};
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    if (pdf.status() != QPdfDocument::Status::Ready)
        return {};
    QString text;
    const int pages = std::min(pdf.pageCount(), 2000);
    // The length is checked before a page is added, so the last one may run over; the cut at the
    // end brings it back to 4,194,304 characters.
    for (int page = 0; page < pages && text.size() < 4 * 1024 * 1024; ++page) {
        // Keeps the last word of one page apart from the first of the next; leading pages without
        // text add no line break.
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += pdf.getAllText(page).text();
    }
    return text.left(4 * 1024 * 1024);
}
