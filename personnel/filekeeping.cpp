/*
 * Builds one flat list of keeping dates from the employee register and its attached documents.
 * Files come first, one entry for each whose last day of keeping can be worked out, then the dated
 * part E documents of files still in the register. Nothing is compared with today, so the list
 * holds future dates as well as past ones.
 */
#include "filekeeping.h"

#include "attachments.h"
#include "dataset.h"
#include "dberror.h"
#include "ffdb.h"
#include "retention.h"
#include "schema.h"

namespace FileKeeping
{

std::vector<Due> due(Tfdb& fdb)
{
    std::vector<Due> found;
    const Dataset& files = fdb.adakta;
    const int id = files.columnIndex(QStringLiteral("id")), name = files.columnIndex(QStringLiteral("NAZWISKOIMIE"));
    const int hired = files.columnIndex(QLatin1String(PersonnelColumns::hired)),
              ended = files.columnIndex(QLatin1String(PersonnelColumns::ended)),
              report = files.columnIndex(QLatin1String(PersonnelColumns::zusReport));
    if (!files.isActive() || id < 0 || hired < 0 || ended < 0 || report < 0)
        return found;
    // A document names its file by row key, while an entry reports the file's id, so this leads
    // from the one to the other.
    QHash<qint64, int> rowOfKey;
    for (int r = 0; r < files.recordCount(); ++r) {
        // Recorded before the date check below: a file whose own end of keeping is still unknown
        // can have part E documents with a date.
        rowOfKey.insert(files.rowKey(r), r);
        const Retention::File file{{{files.value(r, hired).toDate(), files.value(r, ended).toDate()}},
                                   files.value(r, report).toDate()};
        // An invalid date means that the end cannot be told yet, and the file gets no entry of its
        // own.
        const QDate until = Retention::keptUntil(file);
        if (!until.isValid())
            continue;
        found.push_back({files.value(r, id).toLongLong(), files.value(r, name).toString().simplified(), until, false, 0,
                         Retention::ruleInWords(file)});
    }
    if (!fdb.keepsAttachments())
        return found;
    try {
        for (const Attachments::Document& d :
             fdb.attachments(Tables::personnelFiles).documentsOf(Tables::personnelFiles)) {
            if (d.part != QLatin1String("E") || !d.date.isValid())
                continue;
            const auto row = rowOfKey.constFind(d.record);
            if (row == rowOfKey.constEnd())
                continue; // the file was deleted: its documents went to the bin with it
            found.push_back({files.value(*row, id).toLongLong(), files.value(*row, name).toString().simplified(),
                             Retention::partEUntil(d.date), true, d.key, QStringLiteral("%1, %2").arg(d.name, d.kind)});
        }
    } catch (const DbError&) {
        // the documents cannot be read now: the files' own dates still come
    }
    return found;
}

} // namespace FileKeeping
