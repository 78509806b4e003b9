#include "csvwriter.h"

#include <QRegularExpression>
#include <algorithm>

namespace Csv
{

QString writtenField(const QString& value)
{
    QString field = value;
    // A cell that starts like a formula is kept as text, unless it is merely a signed number (the whole of it:
    // "$" would let a number followed by a line feed through).
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+([.,][0-9]+)?\\z"));
    // A value that already starts with apostrophes before such a sign gets one more, so that reading takes one
    // away and gives the value back.
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    qsizetype apostrophes = 0;
    while (apostrophes < field.size() && field.at(apostrophes) == QLatin1Char('\''))
        ++apostrophes;
    if (apostrophes < field.size() && formulaStart.contains(field.at(apostrophes)) && !number.match(field).hasMatch())
        field.prepend(QLatin1Char('\''));
    static const QRegularExpression needsQuotes(QStringLiteral("[;\"\\r\\n]|^\\s|\\s$"));
    // A control character goes inside quotes, where the import reads it as text (outside them it is taken for a
    // file that is no text).
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0);
    };
    if (needsQuotes.match(field).hasMatch() || std::any_of(field.cbegin(), field.cend(), isControl))
        field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return field;
}

} // namespace Csv
