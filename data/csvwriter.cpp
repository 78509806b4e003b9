#include "csvwriter.h"

#include <QRegularExpression>

namespace Csv
{

QString writtenField(const QString& value)
{
    QString field = value;
    // A cell that starts like a formula is kept as text, unless it is merely a signed number (the whole of it:
    // "$" would let a number followed by a line feed through).
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+([.,][0-9]+)?\\z"));
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    if (!field.isEmpty() && formulaStart.contains(field.front()) && !number.match(field).hasMatch())
        field.prepend(QLatin1Char('\''));
    static const QRegularExpression needsQuotes(QStringLiteral("[;\"\\r\\n]|^\\s|\\s$"));
    if (needsQuotes.match(field).hasMatch())
        field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return field;
}

} // namespace Csv
