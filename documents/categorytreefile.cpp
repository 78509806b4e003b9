/*
 * Turns the bytes of a category file into a flat list of captions with depths. parseCategoryTree
 * first decodes the whole text, then cuts it into lines and takes each line's leading blanks as
 * its depth.
 */
#include "categorytreefile.h"

#include <QStringDecoder>

namespace
{

QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    QStringDecoder cp1250("windows-1250");
    // Latin-1 stands in when the codec is unavailable: the text still loads, but some Polish
    // letters change, as 0xB9 gives ¹ instead of ą.
    return cp1250.isValid() ? QString(cp1250.decode(bytes)) : QString::fromLatin1(bytes);
}

} // namespace

CategoryTree parseCategoryTree(const QByteArray& bytes)
{
    CategoryTree tree;
    const QString text = decode(bytes);
    QStringView rest(text);
    int previous = 0;
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != QLatin1Char('\r') && rest[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = rest.left(end);
        qsizetype next = end;
        if (next < rest.size() && rest[next] == QLatin1Char('\r'))
            ++next;
        // CR LF counts as one line end, and so does CR or LF alone; LF CR is two.
        if (next < rest.size() && rest[next] == QLatin1Char('\n') && (next == end || rest[end] == QLatin1Char('\r')))
            ++next;
        rest = rest.mid(next);

        int depth = 0;
        while (depth < line.size() && (line[depth] == QLatin1Char('\t') || line[depth] == QLatin1Char(' ')))
            ++depth;
        const QString caption = line.mid(depth).toString();
        if (caption.isEmpty())
            depth = 0; // a blank line is an empty top-level node
        // The first node has no possible parent, so its indent is ignored.
        if (tree.nodes.isEmpty())
            depth = 0;
        // After depth 0 a line of depth 1 passes, while one of depth 2 stops the parse and keeps
        // the nodes before it.
        if (depth > previous + 1) {
            tree.error = QStringLiteral("Nieprawidłowy poziom (%1) elementu „%2”.").arg(depth).arg(caption);
            return tree;
        }
        tree.nodes.append({caption, depth});
        previous = depth;
    }
    return tree;
}
