// The look at a document: any bytes, as a PDF, a picture or what their first bytes say, rendered into a box of the
// preview's size, the first page and the last one the document claims. A picture is shown or refused, never
// allocated past its limit; a page count or a page size from the file is never trusted; no input crashes or hangs.
#include "attachments.h"
#include "documentpreview.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& type :
         {Attachments::contentType(bytes.left(4096)), QStringLiteral("application/pdf"), QStringLiteral("image/png")}) {
        const DocumentPreview::Rendered first = DocumentPreview::render(bytes, type, 0, QSize(400, 520));
        if (first.image.isNull() == first.problem.isEmpty()) {
            std::fprintf(stderr, "a page neither shown nor refused\n");
            std::abort();
        }
        if (first.image.width() > 400 || first.image.height() > 520) {
            std::fprintf(stderr, "a page larger than its box: %dx%d\n", first.image.width(), first.image.height());
            std::abort();
        }
        if (first.pages > 1)
            (void)DocumentPreview::render(bytes, type, first.pages - 1, QSize(400, 520));
    }
    return 0;
}
