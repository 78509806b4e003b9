// What a document is and what it is called, from its bytes and its given name alone: the harness of make fuzz reads
// hostile names and bytes through it.
#include "attachments.h"

#include <QStringDecoder>
#include <cstring>

namespace Attachments
{

QString cleanName(const QString& given)
{
    QString name = given;
    // Only the last part of a path, whichever separator it uses.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7f && u < 0xa0);
        // Direction marks and embeddings would show a name other than the one kept ("gpj.exe" as "exe.jpg").
        const bool direction =
            (u >= 0x200e && u <= 0x200f) || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x061c;
        if (!control && !direction)
            kept += c;
    }
    kept = kept.trimmed();
    // A name of dots alone means a folder to every program that is given it.
    if (kept.isEmpty() || kept.count(QLatin1Char('.')) == kept.size())
        kept = QStringLiteral("dokument");
    if (kept.size() > 200)
        kept = kept.left(200).trimmed();
    return kept;
}

QString contentType(const QByteArray& head)
{
    const auto starts = [&head](const char* magic, qsizetype at = 0) {
        const qsizetype n = static_cast<qsizetype>(std::strlen(magic));
        return head.size() >= at + n && std::memcmp(head.constData() + at, magic, static_cast<size_t>(n)) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (starts("\xff\xd8\xff"))
        return QStringLiteral("image/jpeg");
    if (starts("GIF87a") || starts("GIF89a"))
        return QStringLiteral("image/gif");
    if (starts("II*\0", 0) || starts("MM\0*", 0))
        return QStringLiteral("image/tiff");
    if (starts("BM") && head.size() >= 14)
        return QStringLiteral("image/bmp");
    if (starts("RIFF") && starts("WEBP", 8))
        return QStringLiteral("image/webp");
    if (starts("PK\x03\x04") || starts("PK\x05\x06"))
        return QStringLiteral("application/zip");
    if (starts("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"))
        return QStringLiteral("application/x-ole-storage");
    if (starts("{\\rtf"))
        return QStringLiteral("application/rtf");
    if (starts("\x7f"
               "ELF") ||
        starts("MZ") || starts("#!"))
        return QStringLiteral("application/octet-stream");
    // A PDF may have a few bytes before its header (as readers accept): within the first kilobyte, once no other
    // format's own first bytes said what the file is (a ZIP holding a PDF's header is a ZIP).
    if (head.left(1024).indexOf("%PDF-") >= 0)
        return QStringLiteral("application/pdf");
    // Text: valid UTF-8 without control characters other than white space.
    bool text = !head.isEmpty();
    for (const char ch : head) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') {
            text = false;
            break;
        }
    }
    if (text) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The last character may be cut by the end of what was read.
        (void)utf8.decode(head.left(head.size() > 3 ? head.size() - 3 : head.size()));
        text = !utf8.hasError();
    }
    return text ? QStringLiteral("text/plain") : QStringLiteral("application/octet-stream");
}

QString kindOf(const QString& type)
{
    if (type == QLatin1String("application/pdf"))
        return QStringLiteral("Dokument PDF");
    if (type.startsWith(QLatin1String("image/")))
        return QStringLiteral("Obraz %1").arg(type.mid(6).toUpper());
    if (type == QLatin1String("text/plain"))
        return QStringLiteral("Tekst");
    if (type == QLatin1String("application/zip"))
        return QStringLiteral("Archiwum ZIP");
    return QStringLiteral("Plik");
}

} // namespace Attachments
