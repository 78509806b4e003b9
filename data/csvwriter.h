#pragma once

#include <QString>

namespace Csv
{

// One field of a CSV file written with ';' between fields, as a spreadsheet reads it back unchanged and never as
// a formula, and as Csv::parse and withoutFormulaGuard read it back: a field with a separator, a quote, a line
// break, a control character or spaces at its ends is quoted.
QString writtenField(const QString& value);

} // namespace Csv
