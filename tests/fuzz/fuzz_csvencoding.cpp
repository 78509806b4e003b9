// The CSV import's reading of a file's encoding: the sniffer fed the whole file and fed it in pieces (their sizes
// from the first bytes, as a file is read from its device) says the same; a file it takes as text is read by the
// record reader from a device in that encoding without a byte it cannot read, and gives the records its whole
// text gives; a file that begins with UTF-8's mark is UTF-8.
#include "csvreader.h"

#include <QBuffer>
#include <cstdio>
#include <cstdlib>

namespace
{

[[noreturn]] void fail(const char* what, const QString& a, const QString& b)
{
    std::fprintf(stderr, "%s\n%s\n%s\n", what, a.toUtf8().constData(), b.toUtf8().constData());
    std::abort();
}

QStringList recordsOf(Csv::Reader& reader)
{
    QStringList records;
    while (reader.next())
        records << reader.record().join(QChar(0x1F));
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype first = data[0] % 64 + 1, later = (data[1] % 16 + 1) * 7;
    QByteArray bytes(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2));

    Csv::Sniffer whole;
    whole.feed(bytes);
    Csv::Sniffer pieces;
    for (qsizetype at = 0, piece = first; at < bytes.size(); at += piece, piece = later)
        pieces.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    const Csv::Encoding encoding = whole.encoding();
    const QString refusal = whole.refusal(QStringLiteral("plik.csv"));
    if (pieces.encoding() != encoding)
        fail("the encoding differs in pieces", Csv::encodingName(encoding), Csv::encodingName(pieces.encoding()));
    if (pieces.refusal(QStringLiteral("plik.csv")) != refusal)
        fail("the refusal differs in pieces", refusal, pieces.refusal(QStringLiteral("plik.csv")));
    if (bytes.startsWith("\xEF\xBB\xBF") && encoding != Csv::Encoding::Utf8Bom)
        fail("a marked file is not UTF-8", Csv::encodingName(encoding), QString());
    if (!refusal.isEmpty())
        return 0;

    const QString text = Csv::decodeAs(bytes, encoding);
    const QChar separator = Csv::detectSeparator(text);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    Csv::Reader fromDevice(device, encoding, separator);
    const QStringList read = recordsOf(fromDevice);
    // Bytes the encoding cannot read would have been refused before.
    if (fromDevice.error().contains(QStringLiteral("Wybierz inne kodowanie")))
        fail("the reader cannot read what the sniffer took", Csv::encodingName(encoding), fromDevice.error());
    if (!fromDevice.error().isEmpty())
        return 0;
    Csv::Reader fromText(text, separator); // both decoders skip the mark, and only the first
    const QStringList expected = recordsOf(fromText);
    if (fromText.error().isEmpty() && read != expected)
        fail("the device and the whole text give other records", expected.join(QChar(0x1E)), read.join(QChar(0x1E)));
    return 0;
}
