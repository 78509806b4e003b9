// The manifest of a backup archive, from outside: read or refused with a reason, and every name it gives is a plain
// file name that shows short, as do its edition and version.
#include "../../data/backup.cpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Backup::Manifest manifest = Backup::parseManifest(bytes, QStringLiteral("kopia.zip"));
        for (const Backup::Entry& entry : manifest.files)
            if (!Backup::plainName(entry.name) || Backup::printable(entry.name).size() > 120) {
                std::fprintf(stderr, "a name: %s\n", entry.name.toUtf8().constData());
                std::abort();
            }
        if (Backup::printable(manifest.edition).size() > 120 || Backup::printable(manifest.version).size() > 120)
            std::abort();
    } catch (const Error&) {
    }
    return 0;
}
