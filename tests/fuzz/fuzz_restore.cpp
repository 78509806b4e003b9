// The restore's two records from outside: an archive's manifest and the journal an interrupted restore left.
// The first byte picks which. A manifest is read or refused; every name it gives is plain and shows short. A
// journal read is written again and reads back the same, and every move it implies stays inside the folder.
#include "../../data/backup.cpp"

using namespace Backup;

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 0) {
        try {
            const Backup::Manifest manifest = parseManifest(bytes, QStringLiteral("kopia.zip"));
            for (const Backup::Entry& entry : manifest.files)
                if (!plainName(entry.name) || Backup::printable(entry.name).size() > 120)
                    std::abort();
            if (Backup::printable(manifest.edition).size() > 120 || Backup::printable(manifest.version).size() > 120)
                std::abort();
        } catch (const Error&) {
        }
        return 0;
    }
    const std::optional<Journal> journal = Journal::parse(bytes);
    if (!journal)
        return 0;
    const std::optional<Journal> again = Journal::parse(journal->toJson());
    if (!again || again->staging != journal->staging || again->complete != journal->complete ||
        again->files.size() != journal->files.size())
        std::abort();
    const QDir folder(QStringLiteral("/nonexistent/instalacja"));
    for (size_t i = 0; i < journal->files.size(); ++i) {
        const Journal::File &a = journal->files[i], &b = again->files[i];
        if (a.name != b.name || a.hadOld != b.hadOld || a.staged != b.staged)
            std::abort();
    }
    for (const FileMove& move : journal->moves(folder)) {
        for (const QString& path : {move.target, move.aside, move.staged}) {
            if (path.isEmpty())
                continue;
            const QString clean = QDir::cleanPath(path);
            if (!clean.startsWith(folder.path() + QLatin1Char('/'))) {
                std::fprintf(stderr, "a move outside the folder: %s\n", path.toUtf8().constData());
                std::abort();
            }
        }
    }
    return 0;
}
