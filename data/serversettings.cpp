/*
 * Turns the raw bytes of a settings file into "Name=value" strings, or into one Polish message
 * about the first line that cannot be taken. The whole input is decoded first, then read line by
 * line. The first problem ends the reading and empties the list, so a caller gets parameters or a
 * problem, not both.
 */
#include "serversettings.h"

#include <QStringDecoder>

namespace ServerSettings
{
namespace
{

// The order of the tests matters: Windows-1250 gives some text for almost any bytes, so it comes
// last, once the marks, the zero bytes and strict UTF-8 have failed.
QString decoded(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16).decode(bytes);
    // Without a mark, UTF-16 shows as ASCII letters with a zero byte each, after them or before them.
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\0')
            ++(i % 2 ? oddZeros : evenZeros);
    // A quarter of the bytes being zero on one side is enough. "A=1" as 41 00 3D 00 31 00 has 3
    // zeros at odd places: 3 * 4 >= 6, so it is little-endian.
    if (bytes.size() >= 4 && bytes.size() % 2 == 0 && std::max(evenZeros, oddZeros) * 4 >= bytes.size())
        return QStringDecoder(oddZeros > evenZeros ? QStringConverter::Utf16LE : QStringConverter::Utf16BE)
            .decode(bytes);
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would wait for
    // more bytes and report none.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder windows("windows-1250");
    return windows.isValid() ? windows.decode(bytes) : QString::fromLatin1(bytes);
}

bool isName(QStringView name)
{
    if (name.isEmpty())
        return false;
    // isLetterOrNumber alone would let in letters such as "ł"; the limit of 0x80 keeps names to
    // ASCII.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace

Read parse(const QByteArray& bytes)
{
    Read read;
    const QString text = decoded(bytes);
    qsizetype number = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        ++number;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')) ||
            (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))))
            continue;
        // The first "=" divides the line, so "A=b=c" is the name A with the value "b=c".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QStringView name = equals < 0 ? line : line.first(equals).trimmed();
        QStringView value = equals < 0 ? QStringView() : line.sliced(equals + 1).trimmed();
        // One pair of quotes comes off, which keeps spaces inside them; a value of a single quote
        // stays as it is.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.sliced(1, value.size() - 2);
        if (equals < 0 || !isName(name)) {
            read.problem =
                QStringLiteral("wiersz %1 („%2”) nie ma postaci Nazwa=wartość.").arg(number).arg(shown(line));
            break;
        }
        // Bytes that could not be decoded arrive here as the replacement character, so a damaged
        // file is refused with its line named.
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter || isLoneSurrogate(value, i)) {
                read.problem = QStringLiteral("wiersz %1 („%2”) zawiera znak, którego nie ma w żadnym ustawieniu "
                                              "(%3).")
                                   .arg(number)
                                   .arg(shown(line), shown(QString(c)));
                break;
            }
        }
        if (!read.problem.isEmpty())
            break;
        read.params << name.toString() + QLatin1Char('=') + value.toString();
    }
    if (!read.problem.isEmpty())
        read.params.clear();
    return read;
}

} // namespace ServerSettings
