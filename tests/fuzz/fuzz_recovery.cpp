// The journal an interrupted replacement left, from outside (forged, damaged, or another version's). Read: written
// again, it reads back the same. Then acted on by the recovery, in an installation with a register, a staging folder
// holding a new register and a kept copy, and a file outside: the file outside is never changed nor made part of the
// installation, and every content the installation held is there afterwards, unless the journal names it as a new
// file by its digest (a copy the archive still holds), since the recovery removes only what the journal proves.
#include "../../platform/filereplacement.cpp"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMultiMap>
#include <cstdio>
#include <cstdlib>

namespace
{

const QString prefix = QStringLiteral(".zamiana-");
QString root;

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write", path);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMultiMap<QByteArray, QString> contentsBelow(const QString& folder)
{
    QMultiMap<QByteArray, QString> found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found.insert(contentOf(path), QDir(folder).relativeFilePath(path));
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // On a file system in memory: the recovery syncs every step.
    static QTemporaryDir folder(QDir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                                    .filePath(QStringLiteral("fuzz-recovery-XXXXXX")));
    root = folder.path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<JournaledReplacement::Journal> journal =
            JournaledReplacement::Journal::parse(bytes, prefix)) {
        const std::optional<JournaledReplacement::Journal> again =
            JournaledReplacement::Journal::parse(journal->toJson(), prefix);
        if (!again || again->staging != journal->staging || again->state != journal->state ||
            again->stagingIdentity != journal->stagingIdentity || again->files.size() != journal->files.size())
            fail("a journal does not read back", QString::fromUtf8(bytes));
        for (size_t i = 0; i < journal->files.size(); ++i) {
            const auto &a = journal->files[i], &b = again->files[i];
            if (a.name != b.name || a.hadOld != b.hadOld || a.staged != b.staged || a.identity != b.identity ||
                a.sha256 != b.sha256 || a.kept != b.kept)
                fail("a file of a journal does not read back", a.name);
        }
    }

    QDir installation(QDir(root).filePath(QStringLiteral("instalacja")));
    QDir elsewhere(QDir(root).filePath(QStringLiteral("gdzie-indziej")));
    installation.removeRecursively();
    elsewhere.removeRecursively();
    writeFile(installation.filePath(QStringLiteral("rejestr.db")), "stary rejestr");
    writeFile(installation.filePath(QStringLiteral("rejestr.db-journal")), "stary dziennik");
    writeFile(installation.filePath(QStringLiteral(".zamiana-Ab12/rejestr.db")), "nowy rejestr");
    writeFile(installation.filePath(QStringLiteral(".zamiana-Ab12/poprzednie/rejestr.db")), "kopia rejestru");
    writeFile(installation.filePath(QStringLiteral(".zamiana-Ab12/poprzednie/inny.txt")), "kopia innego");
    writeFile(elsewhere.filePath(QStringLiteral("cudzy.txt")), "cudze dane");
    writeFile(installation.filePath(QStringLiteral(".zamiana.json")), bytes);
    const QMultiMap<QByteArray, QString> before = contentsBelow(installation.path());
    struct stat outside;
    ::lstat(QFile::encodeName(elsewhere.filePath(QStringLiteral("cudzy.txt"))).constData(), &outside);

    JournaledReplacement::Place place{
        installation.path(),
        QStringLiteral(".zamiana.json"),
        prefix,
        [](const QString& name) {
            return name == QLatin1String("rejestr.db") || name == QLatin1String("rejestr.db-journal") ||
                   name == QLatin1String("inny.txt");
        },
        QStringLiteral("Usunięto pliki zamiany."),
        [](const QJsonObject& extra) { return extra.value(QLatin1String("poza")).toBool(); },
        {QStringLiteral("-journal")}};
    try {
        JournaledReplacement::recover(place);
    } catch (const Error&) {
    }

    // What the journal proves its own: the staged copies it names in its staging folder (the archive or the server
    // holds them), and, when it knows a file here by its digest, whatever that lets it decide.
    QSet<QString> staged;
    bool knowsContents = false;
    if (const std::optional<JournaledReplacement::Journal> journal =
            JournaledReplacement::Journal::parse(bytes, prefix))
        for (const auto& f : journal->files) {
            if (f.staged)
                staged.insert(journal->staging + QLatin1Char('/') + f.name);
            for (auto it = before.constBegin(); it != before.constEnd(); ++it)
                knowsContents =
                    knowsContents ||
                    QCryptographicHash::hash(it.key(), QCryptographicHash::Sha256).toHex() == f.sha256.toLower();
        }
    const QMultiMap<QByteArray, QString> after = contentsBelow(installation.path());
    for (auto it = before.constBegin(); it != before.constEnd() && !knowsContents; ++it)
        if (it.value() != QLatin1String(".zamiana.json") && !staged.contains(it.value()) && !after.contains(it.key()))
            fail("the recovery removed a file it did not prove its own", it.value());
    struct stat now;
    if (::lstat(QFile::encodeName(elsewhere.filePath(QStringLiteral("cudzy.txt"))).constData(), &now) != 0 ||
        now.st_nlink != outside.st_nlink || now.st_mode != outside.st_mode ||
        contentOf(elsewhere.filePath(QStringLiteral("cudzy.txt"))) != "cudze dane")
        fail("the file outside changed", QString::fromUtf8(bytes));
    QDirIterator it(installation.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st;
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) == 0 && st.st_ino == outside.st_ino &&
            st.st_dev == outside.st_dev)
            fail("the file outside is part of the installation", it.filePath());
    }
    return 0;
}
