// What a document is called and what it is: a name (up to a zero byte) cleaned, the bytes after it typed. The name
// kept is never a path nor holds a control or direction character, is never empty and is bounded; the type is one of
// the known ones.
#include "attachments.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype zero = input.indexOf('\0');
    const QString name = Attachments::cleanName(QString::fromUtf8(zero < 0 ? input : input.left(zero)));
    const QByteArray bytes = zero < 0 ? QByteArray() : input.mid(zero + 1);
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: %s\n", what, name.toUtf8().constData());
        std::abort();
    };
    if (name.isEmpty() || name.size() > 200)
        fail("a name empty or unbounded");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
        name == QLatin1String("."))
        fail("a name that is a path");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x202a && c.unicode() <= 0x202e) ||
            (c.unicode() >= 0x2066 && c.unicode() <= 0x2069))
            fail("a control or direction character kept");
    if (Attachments::cleanName(name) != name)
        fail("cleaning twice changes the name");
    static const QStringList known{"application/pdf",
                                   "image/png",
                                   "image/jpeg",
                                   "image/gif",
                                   "image/tiff",
                                   "image/bmp",
                                   "image/webp",
                                   "application/zip",
                                   "application/x-ole-storage",
                                   "application/rtf",
                                   "application/octet-stream",
                                   "text/plain"};
    const QString type = Attachments::contentType(bytes);
    if (!known.contains(type))
        fail("an unknown type");
    if (Attachments::kindOf(type).isEmpty())
        fail("a type without words");
    return 0;
}
