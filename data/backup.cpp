#include "backup.h"

#include "error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <functional>
#include <sqlite3.h>
#include <type_traits>
#include <zip.h>

namespace Backup
{
namespace
{

const char* const manifestName = "manifest.json";
const char* const programName = "Rendo2";
constexpr qint64 blockSize = 256 * 1024;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// libzip is loaded on the first backup or restore: linked into the program it would bring OpenSSL's libcrypto
// (1.4 MiB resident) into every session, and few sessions touch an archive.
struct ZipLibrary {
    decltype(&::zip_close) close = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
    decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_file_add) file_add = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_name_locate) name_locate = nullptr;
    decltype(&::zip_open) open = nullptr;
    decltype(&::zip_source_buffer) source_buffer = nullptr;
    decltype(&::zip_source_file) source_file = nullptr;
    decltype(&::zip_source_free) source_free = nullptr;
    decltype(&::zip_strerror) strerror = nullptr;
};

const ZipLibrary& zip()
{
    static QString failure;
    static const ZipLibrary library = [] {
        ZipLibrary z;
        QLibrary loaded(QStringLiteral("zip"), 4);
        if (!loaded.load()) {
            failure = loaded.errorString();
            return z;
        }
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                loaded.resolve((QByteArray("zip_") + name).constData()));
            if (!function && failure.isEmpty())
                failure = loaded.errorString();
        };
        resolve(z.close, "close");
        resolve(z.discard, "discard");
        resolve(z.error_fini, "error_fini");
        resolve(z.error_init_with_code, "error_init_with_code");
        resolve(z.error_strerror, "error_strerror");
        resolve(z.fclose, "fclose");
        resolve(z.file_add, "file_add");
        resolve(z.fopen_index, "fopen_index");
        resolve(z.fread, "fread");
        resolve(z.name_locate, "name_locate");
        resolve(z.open, "open");
        resolve(z.source_buffer, "source_buffer");
        resolve(z.source_file, "source_file");
        resolve(z.source_free, "source_free");
        resolve(z.strerror, "strerror");
        return z;
    }();
    if (!failure.isEmpty())
        throw Error(QStringLiteral("Nie można wczytać biblioteki archiwów zip (pakiet libzip4): %1").arg(failure));
    return library;
}

QString zipText(int code)
{
    zip_error_t error;
    zip().error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip().error_strerror(&error));
    zip().error_fini(&error);
    return text;
}

// Owns an open archive; an archive being written is discarded unless closed.
struct Archive {
    zip_t* handle = nullptr;
    ~Archive()
    {
        if (handle)
            zip().discard(handle);
    }
    QString lastError() const { return QString::fromUtf8(zip().strerror(handle)); }
};

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw Error(QStringLiteral("Nie można odczytać pliku „%1”: %2").arg(native(path), file.errorString()));
    return hash.result().toHex();
}

void copyDatabase(sqlite3* source, const QString& target)
{
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    QString text;
    if (rc == SQLITE_OK) {
        // Runs on the program's own connection, which holds its file exclusively; one step copies every page.
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        if (backup) {
            rc = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                text = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            text = QString::fromUtf8(sqlite3_errmsg(copy));
        }
    } else {
        text = QString::fromUtf8(copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc));
    }
    sqlite3_close(copy);
    if (!text.isEmpty())
        throw Error(QStringLiteral("Nie można skopiować bazy danych: %1").arg(text));
}

// "ok", or the engine's first complaint.
QString integrityOf(const QString& path)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QString result;
    sqlite3_stmt* statement = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        int rows = 0;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (rows++ == 0)
                result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        if (rc != SQLITE_DONE)
            result = QString::fromUtf8(sqlite3_errmsg(db));
        else if (rows != 1)
            result = result.isEmpty() ? QStringLiteral("brak wyniku") : result;
    } else {
        result = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

Error notABackup(const QString& archivePath)
{
    return Error(QStringLiteral("Plik „%1” nie jest kopią zapasową tego programu albo jest uszkodzony.")
                     .arg(native(archivePath)));
}

Error cannotWrite(const QFile& file)
{
    return Error(QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(native(file.fileName()), file.errorString()));
}

bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

Manifest parseManifest(const QByteArray& bytes, const QString& archivePath)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    const QJsonObject root = document.object();
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QLatin1String("program")).toString() != QLatin1String(programName))
        throw notABackup(archivePath);
    Manifest manifest;
    manifest.edition = root.value(QLatin1String("edition")).toString();
    manifest.version = root.value(QLatin1String("version")).toString();
    manifest.created = QDateTime::fromString(root.value(QLatin1String("created")).toString(), Qt::ISODate);
    for (const QJsonValue& value : root.value(QLatin1String("files")).toArray()) {
        const QJsonObject file = value.toObject();
        Entry entry;
        entry.name = file.value(QLatin1String("name")).toString();
        entry.size = file.value(QLatin1String("size")).toInteger(-1);
        entry.sha256 = file.value(QLatin1String("sha256")).toString().toLatin1();
        entry.database = file.value(QLatin1String("database")).toBool();
        if (!plainName(entry.name) || entry.size < 0 || entry.sha256.size() != 64 || manifest.find(entry.name))
            throw notABackup(archivePath);
        manifest.files.push_back(entry);
    }
    if (manifest.edition.isEmpty() || !manifest.created.isValid() || manifest.files.empty())
        throw notABackup(archivePath);
    return manifest;
}

void openForReading(Archive& archive, const QString& archivePath)
{
    int code = 0;
    archive.handle = zip().open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive.handle) {
        if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ)
            throw Error(QStringLiteral("Nie można otworzyć pliku „%1”: %2").arg(native(archivePath), zipText(code)));
        throw notABackup(archivePath);
    }
}

// Reads a member whole, at most `limit` bytes; more is an error.
QByteArray readMember(Archive& archive, const char* name, qint64 limit, const QString& archivePath)
{
    const zip_int64_t index = zip().name_locate(archive.handle, name, 0);
    zip_file_t* file = index < 0 ? nullptr : zip().fopen_index(archive.handle, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        throw notABackup(archivePath);
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    const zip_int64_t read = zip().fread(file, bytes.data(), static_cast<zip_uint64_t>(bytes.size()));
    zip().fclose(file);
    if (read < 0 || read > limit)
        throw notABackup(archivePath);
    bytes.truncate(read);
    return bytes;
}

Manifest readManifest(Archive& archive, const QString& archivePath)
{
    return parseManifest(readMember(archive, manifestName, 1 << 20, archivePath), archivePath);
}

// Unpacks a member to a file; false when it is not what the manifest says (size or digest). Never more than the
// manifest promises is written: a member that inflates beyond it is damaged, not unpacked.
bool extract(Archive& archive, const Entry& entry, const QString& target, QByteArray& block)
{
    const zip_int64_t index = zip().name_locate(archive.handle, entry.name.toUtf8().constData(), 0);
    if (index < 0)
        throw Error(QStringLiteral("Kopia zapasowa jest niepełna: brak pliku „%1”.").arg(entry.name));
    zip_file_t* member = zip().fopen_index(archive.handle, static_cast<zip_uint64_t>(index), 0);
    if (!member)
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        zip().fclose(member);
        throw cannotWrite(out);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    zip_int64_t got = 0;
    bool written = true;
    while (written && (got = zip().fread(member, block.data(), static_cast<zip_uint64_t>(block.size()))) > 0) {
        total += got;
        if (total > entry.size)
            break;
        hash.addData(QByteArrayView(block.constData(), got));
        written = out.write(block.constData(), got) == got;
    }
    zip().fclose(member);
    if (!written || !out.flush())
        throw cannotWrite(out);
    return got >= 0 && total == entry.size && hash.result().toHex() == entry.sha256;
}

// Adds a member to an archive being written; the source is the archive's once added.
void addMember(Archive& archive, const char* name, zip_source_t* data, const std::function<Error(QString)>& failed)
{
    if (!data || zip().file_add(archive.handle, name, data, ZIP_FL_ENC_UTF_8) < 0) {
        if (data)
            zip().source_free(data);
        throw failed(archive.lastError());
    }
}

} // namespace

const Entry* Manifest::find(const QString& name) const
{
    for (const Entry& entry : files)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

void write(const QString& archivePath, const QString& edition, const QString& version, const QDateTime& created,
           const std::vector<Source>& sources)
{
    const auto failed = [&](const QString& why) {
        return Error(QStringLiteral("Nie można zapisać kopii zapasowej „%1”: %2").arg(native(archivePath), why));
    };
    // The copies are taken beside the archive: the temporary folder may be too small for the databases.
    QTemporaryDir copies(QFileInfo(archivePath).absoluteDir().filePath(QStringLiteral(".kopia-XXXXXX")));
    if (!copies.isValid())
        throw failed(copies.errorString());

    Archive archive;
    int code = 0;
    // libzip writes a temporary file and renames it over the target only when the archive is complete.
    archive.handle = zip().open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive.handle)
        throw failed(zipText(code));

    QJsonArray files;
    for (const Source& source : sources) {
        if (!plainName(source.name))
            throw failed(QStringLiteral("niedozwolona nazwa pliku „%1”").arg(source.name));
        QString path = source.path;
        if (source.handle) {
            path = copies.filePath(source.name);
            copyDatabase(source.handle, path);
        } else if (!QFileInfo(path).isFile()) {
            throw failed(QStringLiteral("brak pliku „%1”").arg(native(path)));
        }
        const QByteArray digest = sha256Of(path);
        addMember(archive, source.name.toUtf8().constData(),
                  zip().source_file(archive.handle, QFile::encodeName(path).constData(), 0, 0), failed);
        files.append(QJsonObject{{QStringLiteral("name"), source.name},
                                 {QStringLiteral("size"), QFileInfo(path).size()},
                                 {QStringLiteral("sha256"), QString::fromLatin1(digest)},
                                 {QStringLiteral("database"), source.handle != nullptr}});
    }
    const QByteArray manifest = QJsonDocument(QJsonObject{{QStringLiteral("program"), QLatin1String(programName)},
                                                          {QStringLiteral("edition"), edition},
                                                          {QStringLiteral("version"), version},
                                                          {QStringLiteral("created"), created.toString(Qt::ISODate)},
                                                          {QStringLiteral("files"), files}})
                                    .toJson();
    addMember(archive, manifestName, zip().source_buffer(archive.handle, manifest.constData(), manifest.size(), 0),
              failed);
    if (zip().close(archive.handle) != 0)
        throw failed(archive.lastError()); // the handle stays open and is discarded
    archive.handle = nullptr;
}

Manifest read(const QString& archivePath)
{
    Archive archive;
    openForReading(archive, archivePath);
    return readManifest(archive, archivePath);
}

void requireEdition(const Manifest& manifest, const QString& edition)
{
    if (manifest.edition != edition)
        throw Error(QStringLiteral("Kopia zapasowa pochodzi z innego wydania programu („%1”) i nie może zastąpić "
                                   "danych wydania „%2”.")
                        .arg(manifest.edition, edition));
}

Restore::Restore(const QString& archivePath, const QString& folder, const QString& edition, const QStringList& allowed,
                 const QStringList& required)
    : m_folder(folder)
{
    Archive archive;
    openForReading(archive, archivePath);
    m_manifest = readManifest(archive, archivePath);

    requireEdition(m_manifest, edition);
    for (const Entry& entry : m_manifest.files)
        if (!allowed.contains(entry.name))
            throw Error(QStringLiteral("Kopia zapasowa zawiera nieznany plik „%1”.").arg(entry.name));
    for (const QString& name : required) {
        const Entry* entry = m_manifest.find(name);
        if (!entry || !entry->database)
            throw Error(QStringLiteral("Kopia zapasowa jest niepełna: brak bazy danych „%1”.").arg(name));
    }

    m_staging = std::make_unique<QTemporaryDir>(QDir(folder).filePath(QStringLiteral(".przywracanie-XXXXXX")));
    if (!m_staging->isValid())
        throw Error(QStringLiteral("Nie można przygotować przywracania w folderze „%1”: %2")
                        .arg(native(folder), m_staging->errorString()));

    QByteArray block(blockSize, Qt::Uninitialized);
    for (const Entry& entry : m_manifest.files) {
        const QString staged = m_staging->filePath(entry.name);
        if (!extract(archive, entry, staged, block))
            throw Error(QStringLiteral("Kopia zapasowa jest uszkodzona: plik „%1” nie zgadza się z zapisaną sumą "
                                       "kontrolną. Dane nie zostały zmienione.")
                            .arg(entry.name));
        if (entry.database) {
            const QString check = integrityOf(staged);
            if (check != QLatin1String("ok"))
                throw Error(QStringLiteral("Kopia zapasowa jest uszkodzona: baza danych „%1” nie przeszła "
                                           "sprawdzenia spójności (%2). Dane nie zostały zmienione.")
                                .arg(entry.name, check));
        }
    }
}

Restore::~Restore() = default;

void Restore::commit(const RenameFunction& renameFunction)
{
    if (!m_staging)
        throw Error(QStringLiteral("Ta kopia zapasowa została już przywrócona."));
    const RenameFunction rename = renameFunction ? renameFunction : [](const QString& from, const QString& to) {
        return QFile::rename(from, to);
    };
    const QDir folder(m_folder);
    const QString keptSuffix = QStringLiteral(".przed-przywroceniem");
    std::vector<FileMove> moves;
    QStringList setAside; // the current files, kept until every new one is in place
    const auto move = [&](const QString& name, const QString& staged) {
        const QString target = folder.filePath(name);
        if (QFile::exists(target))
            setAside << target + keptSuffix;
        else if (staged.isEmpty())
            return;
        moves.push_back({target, target + keptSuffix, staged});
    };
    for (const Entry& entry : m_manifest.files) {
        // A database travels with its journal, so a hot journal never meets the wrong file.
        move(entry.name + QStringLiteral("-journal"), {});
        move(entry.name + QStringLiteral("-wal"), {});
        move(entry.name, m_staging->filePath(entry.name));
    }
    if (const auto failure = replaceFiles(moves, rename)) {
        const QString name = QFileInfo(failure->target).fileName();
        const QString what =
            failure->movingAside
                ? QStringLiteral("nie można zmienić nazwy pliku „%1” na „%2”")
                      .arg(native(failure->target), name + keptSuffix)
                : QStringLiteral("nie można umieścić pliku „%1” w folderze „%2”").arg(name, native(m_folder));
        if (failure->stuck.empty())
            throw Error(
                QStringLiteral("Przywracanie nie powiodło się: %1. Obecne dane pozostały bez zmian.").arg(what));
        QStringList stuck;
        for (const FileMove& m : failure->stuck)
            stuck << QFileInfo(QFile::exists(m.aside) ? m.aside : m.target).fileName();
        throw Error(QStringLiteral("Przywracanie nie powiodło się: %1. Nie udało się przywrócić plików: %2 — "
                                   "poprzednie dane są w folderze „%3” pod nazwami kończącymi się na "
                                   "„.przed-przywroceniem”.")
                        .arg(what, stuck.join(QLatin1String(", ")), native(m_folder)));
    }
    for (const QString& kept : setAside)
        QFile::remove(kept);
    m_staging.reset(); // empty now; nothing is left to commit
}

} // namespace Backup
