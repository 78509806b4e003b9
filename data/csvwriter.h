#pragma once

#include <QString>

namespace Csv
{

// One field of a CSV file written with ';' between fields, as a spreadsheet reads it back unchanged and never as
// a formula, and as Csv::parse and withoutFormulaGuard read it back.
QString writtenField(const QString& value);

} // namespace Csv
