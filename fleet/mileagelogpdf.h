#pragma once

#include "mileagelog.h"

#include <QString>

// The mileage log printed to PDF with every element art. 86a ust. 7 and 8 of the VAT act list (see mileagelog.h),
// period by period, each closed one with its odometer, its kilometres and a place for the taxpayer's signature.
// Written row by row, a page at a time: the time grows with the entries, no faster.
namespace MileageLogPdf
{

struct Document {
    QString vehicle; // "Fiat Ducato (WE 111)"
    MileageLog::Header header;
    std::vector<MileageLog::Entry> entries; // every entry, corrections too
    std::vector<MileageLog::Period> periods;
};

// Raises Error with the reason; the file is replaced only once complete.
void write(const QString& path, const Document& document);

} // namespace MileageLogPdf
