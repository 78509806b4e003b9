/*
 * Writes the program's data files into one zip archive with a JSON manifest of sizes and SHA-256
 * digests, and puts such an archive back in place of the current data. Writing copies each
 * database through SQLite, hashes the copy, packs it, and gives the finished archive its name
 * last. Restoring is split in two: constructing a Restore checks and unpacks everything into a
 * staging folder, and commit() then swaps the files in through JournaledReplacement. recover()
 * settles a swap that was interrupted, so it has to run before the data files are opened. Failures
 * leave as Error with a Polish text, and temporary folders and open archives are released by their
 * owners on every way out.
 */
#include "backup.h"

#include "durablefiles.h"
#include "error.h"
#include "loadedlibrary.h"
#include "privatefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace Backup
{
namespace
{

const char* const manifestName = "manifest.json";
const char* const programName = "Rendo2";
// The size of the one buffer that a Restore allocates and reuses for every member it unpacks.
constexpr qint64 blockSize = 256 * 1024;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// libzip is loaded on the first backup or restore: linked into the program it would bring OpenSSL's libcrypto
// (1.4 MiB resident) into every session, and few sessions touch an archive.
struct ZipLibrary {
    // Each pointer takes its type from the libzip header, so a call through it is checked by the
    // compiler like a direct one. The fields bear the functions' names without the "zip_" prefix.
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

// Loads the library at the first call and hands out the same table afterwards. The static is built
// once even when loading fails, so a failure is remembered and there is no second attempt in the
// same session.
const ZipLibrary& zip()
{
    static QString failure;
    static const ZipLibrary library = [] {
        ZipLibrary z;
        LoadedLibrary loaded(QStringLiteral("zip"), 4);
        // Adds the prefix that the field names leave out: "close" is looked up as "zip_close".
        const auto resolve = [&](auto& function, const char* name) {
            loaded.resolve(function, (QByteArray("zip_") + name).constData());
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
        failure = loaded.failure();
        return z;
    }();
    // Tested at every call, not just the first: after a failed load the table may hold null
    // pointers, and each caller must get the Error instead of the table.
    if (!failure.isEmpty())
        throw Error(QStringLiteral("Nie można wczytać biblioteki archiwów zip (pakiet libzip4): %1").arg(failure));
    return library;
}

// Words for a code from zip_open(), which returns no archive to ask when it fails. The text is
// copied into a QString before error_fini() releases what the error holds.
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
    // Must be set to null after a successful zip_close(), which frees the archive: the destructor
    // would otherwise discard freed memory. After a failed close the archive still exists, and the
    // destructor is what releases it.
    zip_t* handle = nullptr;
    ~Archive()
    {
        if (handle)
            zip().discard(handle);
    }
    QString lastError() const { return QString::fromUtf8(zip().strerror(handle)); }
};

// The digest as 64 lower-case hex digits, the form in which the manifest keeps it and extract()
// compares it. The file is read through the device, not loaded whole.
QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw Error(QStringLiteral("Nie można odczytać pliku „%1”: %2").arg(native(path), file.errorString()));
    return hash.result().toHex();
}

// SQLite may fail to open without giving a connection (no memory for it); then only the result
// code can be put into words.
QString sqliteText(sqlite3* db, int rc)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// What a copy of a database came to: the engine's complaint, or nothing; and whether the complaint is about the
// database read (damaged, or not a database at all) rather than about the copy being written.
struct Copied {
    QString text;
    bool unreadable = false;
};

// The low byte of a result code is its primary code, the higher bits tell the variant.
// SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11, SQLITE_CORRUPT, so the variants count as
// damage too.
bool damaged(int rc)
{
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// Copies every page of an open database into a new file.
Copied copyDatabase(sqlite3* source, const QString& target)
{
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    Copied copied;
    if (rc == SQLITE_OK) {
        // Runs on the program's own connection, which holds its file exclusively; one step copies every page.
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        if (backup) {
            // With -1 a single step takes all the remaining pages, so SQLITE_DONE is the one good
            // result: a busy or locked database is reported as a failure, not tried again. The
            // backup is finished before the connection it writes to is closed.
            rc = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                copied = {QString::fromUtf8(sqlite3_errstr(rc)), damaged(rc)};
        } else {
            // sqlite3_backup_init() leaves its error on the connection being written, not on the
            // one being read.
            copied.text = QString::fromUtf8(sqlite3_errmsg(copy));
        }
    } else {
        copied.text = sqliteText(copy, rc);
    }
    // Needed after a failed open as well, because SQLite usually hands out a connection even then;
    // closing a null one does nothing.
    sqlite3_close(copy);
    return copied;
}

// A database whose connection did not open: read from its file under a read transaction, so the copy is
// consistent; a file that is not a database is refused by the first read.
Copied copyDatabaseFile(const QString& path, const QString& target)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Opening does not read the file yet, so it succeeds even on a file full of something else.
    // This query makes SQLite read the header and the schema.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    // Damage can show in the query or only later, in a page that copying reaches; both ways report
    // it as unreadable. The text is taken before the connection that owns it is closed.
    const Copied copied = rc == SQLITE_OK ? copyDatabase(db, target) : Copied{sqliteText(db, rc), damaged(rc)};
    sqlite3_close(db);
    return copied;
}

// Makes a database from the schema's statements, run as one script that stops at the first one
// refused. Returns the engine's text, empty on success.
QString createDatabase(const QString& target, const QStringList& schema)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, schema.join(QLatin1String("; ")).toUtf8().constData(), nullptr, nullptr, nullptr);
    const QString text = rc == SQLITE_OK ? QString() : sqliteText(db, rc);
    sqlite3_close(db);
    return text;
}

// The tables a database file holds; empty when it cannot be read.
QStringList tablesIn(const QString& path)
{
    sqlite3* db = nullptr;
    QStringList tables;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table'", -1, &statement, nullptr) ==
            SQLITE_OK) {
        // A read that breaks off ends the loop like the last row does. The tables not reached are
        // then absent from the list, and the restore reports them as missing.
        while (sqlite3_step(statement) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    // The statement goes before its connection, since sqlite3_close() refuses to close one that
    // still has statements. Both calls accept null, so every failure above can come through here.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return tables;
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
        // A sound database gives exactly one row, "ok"; a damaged one gives a row for each problem
        // found. Only the first is kept, but the rest are stepped through so that an error in a
        // later step is still noticed.
        int rows = 0;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (rows++ == 0)
                result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        // An error while stepping replaces whatever was read before it, so a first row of "ok"
        // cannot hide it. No row at all becomes "brak wyniku", which the caller refuses because it
        // is not "ok".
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

// One message for everything that makes an archive unusable as a whole: not a zip, an inconsistent
// zip, no manifest, or a manifest that breaks a rule.
Error notABackup(const QString& archivePath)
{
    return Error(QStringLiteral("Plik „%1” nie jest kopią zapasową tego programu albo jest uszkodzony.")
                     .arg(native(archivePath)));
}

Error cannotWrite(const QFile& file)
{
    return Error(QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(native(file.fileName()), file.errorString()));
}

// A name that stays inside the folder it is joined to: "a.db" passes, while "../a.db", "x/a.db"
// and "x\a.db" do not. Control characters are not refused here, which is why messages show names
// through printable().
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Turns the manifest's JSON into a Manifest, or refuses it whole: one bad entry is enough. What
// comes out has valid names without duplicates, sizes of zero or more and at least one file, and
// the restore relies on that.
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
        // A size that is missing or not a whole number becomes -1 and is refused below, instead of
        // passing for an empty file.
        entry.size = file.value(QLatin1String("size")).toInteger(-1);
        entry.sha256 = file.value(QLatin1String("sha256")).toString().toLatin1();
        entry.database = file.value(QLatin1String("database")).toBool();
        // A SHA-256 is 32 bytes, so 64 hex digits. The search for the name comes before the entry
        // is added, so it finds only an earlier entry of that name; two of them would be unpacked
        // to the same path.
        if (!plainName(entry.name) || entry.size < 0 || entry.sha256.size() != 64 || manifest.find(entry.name))
            throw notABackup(archivePath);
        manifest.files.push_back(entry);
    }
    // The version is the one field that may be empty; it takes no part in any decision here.
    if (manifest.edition.isEmpty() || !manifest.created.isValid() || manifest.files.empty())
        throw notABackup(archivePath);
    return manifest;
}

void openForReading(Archive& archive, const QString& archivePath)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's directory with its members' headers, so an
    // inconsistent archive is refused before anything is read from it.
    archive.handle = zip().open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive.handle) {
        // Trouble in reaching the file (absent, no permission, a read error) is told with its
        // cause, since the archive itself may be good. Any other code means that the content is
        // wrong.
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
    // One byte more than allowed, to tell a full member from one too long: with a limit of 1048576
    // the buffer has 1048577 bytes, and a read that fills it is over the limit.
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    const zip_int64_t read = zip().fread(file, bytes.data(), static_cast<zip_uint64_t>(bytes.size()));
    // Closed before the result is judged, because no destructor does it when the next line throws.
    zip().fclose(file);
    if (read < 0 || read > limit)
        throw notABackup(archivePath);
    bytes.truncate(read);
    return bytes;
}

// The manifest is parsed in memory, so it is held to 1 MiB however large the archive says it is.
Manifest readManifest(Archive& archive, const QString& archivePath)
{
    return parseManifest(readMember(archive, manifestName, 1 << 20, archivePath), archivePath);
}

// Unpacks a member to a file, durably; false when it is not what the manifest says (size or digest). Never more
// than the manifest promises is written: a member that inflates beyond it is damaged, not unpacked.
bool extract(Archive& archive, const Entry& entry, const QString& target, QByteArray& block)
{
    const zip_int64_t index = zip().name_locate(archive.handle, entry.name.toUtf8().constData(), 0);
    // A member that the manifest names but the archive lacks is told apart from a damaged one:
    // this throws, while a member that cannot be opened or does not match returns false for the
    // caller to report.
    if (index < 0)
        throw Error(QStringLiteral("Kopia zapasowa jest niepełna: brak pliku „%1”.").arg(printable(entry.name)));
    zip_file_t* member = zip().fopen_index(archive.handle, static_cast<zip_uint64_t>(index), 0);
    if (!member)
        return false;
    QFile out(target);
    // The rights are narrowed while the file is still empty, so the data is at no moment readable
    // by other users.
    if (!out.open(QIODevice::WriteOnly) || !PrivateFiles::ownerOnly(out)) {
        zip().fclose(member);
        throw cannotWrite(out);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    zip_int64_t got = 0;
    bool written = true;
    // Ends in one of four ways: the member's end (got is 0), a read error (got is negative), more
    // bytes than declared, or a failed write. The checks after the loop tell them apart.
    while (written) {
        // Never asks for more than one byte past the declared size: that byte is enough to know it is too long.
        const qint64 wanted = std::min<qint64>(block.size(), entry.size - total + 1);
        // With a block of 262144 and a declared size of 300000, the first call asks for 262144
        // bytes and the second for 37857, one more than the 37856 left. A good member gives 37856,
        // and a last call for 1 byte returns 0.
        got = zip().fread(member, block.data(), static_cast<zip_uint64_t>(wanted));
        if (got <= 0)
            break;
        // Counted before the bytes are hashed or written, so a block that goes past the declared
        // size is dropped whole.
        total += got;
        if (total > entry.size)
            break;
        hash.addData(QByteArrayView(block.constData(), got));
        written = out.write(block.constData(), got) == got;
    }
    zip().fclose(member);
    // flush() hands Qt's buffer to the system and fsync() puts it on the disk; in the other order
    // the last bytes could be missing after a power cut. A failure here is the disk's, so it
    // throws instead of blaming the archive.
    if (!written || !out.flush() || ::fsync(out.handle()) != 0)
        throw cannotWrite(out);
    // All three are needed: a read error may come after the right number of bytes, a short member
    // ends without an error, and changed bytes keep the size. The digest is compared as lower-case
    // hex.
    return got >= 0 && total == entry.size && hash.result().toHex() == entry.sha256;
}

// Adds a member to an archive being written; the source is the archive's once added.
void addMember(Archive& archive, const char* name, zip_source_t* data, const std::function<Error(QString)>& failed)
{
    // libzip reads a source only when the archive is closed, so the file or buffer behind it must
    // stay unchanged until then. A source that was refused still belongs to the caller and is
    // freed here. `failed` lets each writer put its own message around the reason.
    if (!data || zip().file_add(archive.handle, name, data, ZIP_FL_ENC_UTF_8) < 0) {
        if (data)
            zip().source_free(data);
        throw failed(archive.lastError());
    }
}

// A restore in progress is recorded beside the data it replaces; its staging folder holds the checked files.
const QString journalName = QStringLiteral(".przywracanie.json");
const QString stagingPrefix = QStringLiteral(".przywracanie-");
// Ends the names of files set aside by an interrupted restore that left no journal; the last part
// of recover() deals with them.
const QString legacyKeptSuffix = QStringLiteral(".przed-przywroceniem");

// The caller's own rename, or the system's, which replaces an existing target in one step. Only
// recover() uses it, for the files it renames itself; JournaledReplacement is given the caller's
// function as it came, even when it is empty.
RenameFunction plainRename(const RenameFunction& rename)
{
    if (rename)
        return rename;
    return [](const QString& from, const QString& to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
}

// Where a restore works, and the only names its recovery may move: the data files with their databases' journals.
JournaledReplacement::Place place(const QString& folder, const QStringList& allowed)
{
    // Each allowed name gives three: "a.db", "a.db-journal" and "a.db-wal". The list is captured
    // by value below, because the Place lives on after this function returns.
    QStringList names;
    for (const QString& name : allowed)
        names << name << name + QStringLiteral("-journal") << name + QStringLiteral("-wal");
    return {folder,
            journalName,
            stagingPrefix,
            [names](const QString& name) { return names.contains(name); },
            QStringLiteral("Znaleziono pliki przywracania kopii zapasowej, które zostało przerwane, zanim zdążyło "
                           "niczego zmienić. Zostały usunięte; dane pozostały bez zmian."),
            {},
            {QStringLiteral("-journal"), QStringLiteral("-wal")},
            true};
}

} // namespace

QString printable(const QString& name)
{
    QString shown;
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    // Measured after the escapes are put in, which take six characters each. A text of 121
    // characters keeps its first 119 and gets an ellipsis, 120 in all.
    return shown.size() > 120 ? shown.left(119) + QChar(0x2026) : shown;
}

// Compares exactly, case included. The pointer goes into `files` and is valid only until an entry
// is added or the manifest is gone.
const Entry* Manifest::find(const QString& name) const
{
    for (const Entry& entry : files)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

void write(const QString& archivePath, const QString& edition, const QString& version, const QDateTime& created,
           const std::vector<Source>& sources, Unreadable unreadable)
{
    const auto failed = [&](const QString& why) {
        return Error(QStringLiteral("Nie można zapisać kopii zapasowej „%1”: %2").arg(native(archivePath), why));
    };
    // The copies are taken beside the archive: the temporary folder may be too small for the databases. The
    // archive is written there too, in a folder only its owner may enter, and takes its name once it is whole.
    QTemporaryDir copies(QFileInfo(archivePath).absoluteDir().filePath(QStringLiteral(".kopia-XXXXXX")));
    if (!copies.isValid())
        throw failed(copies.errorString());
    // The copies have a folder of their own, so a source that happens to be called "kopia.zip"
    // does not meet the archive being written.
    const QDir databases(copies.filePath(QStringLiteral("bazy")));
    if (!QDir().mkdir(databases.path()))
        throw failed(QString::fromLocal8Bit(strerror(errno)));
    const QString written = copies.filePath(QStringLiteral("kopia.zip"));

    // Declared after the temporary folder and so destroyed before it: when something throws, the
    // unfinished archive is discarded while its folder still exists.
    Archive archive;
    int code = 0;
    archive.handle = zip().open(QFile::encodeName(written).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive.handle)
        throw failed(zipText(code));

    QJsonArray files;
    for (const Source& source : sources) {
        // The same rule that parseManifest() applies, so no archive is written that would be
        // refused when read back.
        if (!plainName(source.name))
            throw failed(QStringLiteral("niedozwolona nazwa pliku „%1”").arg(printable(source.name)));
        QString path = source.path;
        // A database comes from one of three places: the program's open connection, its file when
        // no connection is open, or the schema when there is no file yet. Whichever it was, the
        // archive gets the copy and not the file in use.
        if (source.isDatabase()) {
            path = databases.filePath(source.name);
            Copied copied;
            if (source.handle)
                copied = copyDatabase(source.handle, path);
            else if (QFileInfo::exists(source.path))
                copied = copyDatabaseFile(source.path, path);
            else
                copied.text = createDatabase(path, source.schema);
            bool asItLies = false;
            // Only damage in the database being read leads here. A failure to write the copy, such
            // as a full disk, goes straight to the error below, and so does damage when the caller
            // did not ask for files as they lie.
            if (!copied.text.isEmpty() && copied.unreadable && unreadable == Unreadable::AsItLies) {
                // What a damaged file held may still be recovered by hand: it is kept as it was. The registers
                // a server keeps do not need it.
                QFile::remove(path);
                if (source.complete) {
                    // The damaged content is given up: the copy starts as an empty database with
                    // the schema, and the callback below works on that.
                    copied.text = createDatabase(path, source.schema);
                } else {
                    // QFile::copy() does not overwrite, so it depends on the partial copy having
                    // been removed first. The bytes go in unchecked, and a later restore refuses
                    // such a database at its integrity check.
                    QFile file(source.path);
                    copied.text = file.copy(path) ? QString() : file.errorString();
                    asItLies = copied.text.isEmpty();
                }
            }
            if (!copied.text.isEmpty())
                throw failed(
                    (copied.unreadable
                         ? QStringLiteral("nie można odczytać bazy danych „%1”: %2. Kopia nie została zapisana.")
                         : QStringLiteral("nie można skopiować bazy danych „%1”: %2. Kopia nie została zapisana."))
                        .arg(native(source.path.isEmpty() ? source.name : source.path), copied.text));
            // The callback may still change the copy, so it runs before the digest and the size
            // are taken; after them the manifest would not match.
            if (source.complete && !asItLies)
                source.complete(path);
        } else if (!QFileInfo(path).isFile()) {
            throw failed(QStringLiteral("brak pliku „%1”").arg(native(path)));
        }
        // The bytes are read twice, here for the digest and again by libzip at close. The file
        // must not change in between, or the restore will find it damaged.
        const QByteArray digest = sha256Of(path);
        // The two zeros are the start and the length; a length of 0 means up to the end of the
        // file.
        addMember(archive, source.name.toUtf8().constData(),
                  zip().source_file(archive.handle, QFile::encodeName(path).constData(), 0, 0), failed);
        files.append(QJsonObject{{QStringLiteral("name"), source.name},
                                 {QStringLiteral("size"), QFileInfo(path).size()},
                                 {QStringLiteral("sha256"), QString::fromLatin1(digest)},
                                 {QStringLiteral("database"), source.isDatabase()}});
    }
    // "program" is the mark by which parseManifest() knows the archive as its own, and "created"
    // is kept in the ISO form that it parses, to the second.
    const QByteArray manifest = QJsonDocument(QJsonObject{{QStringLiteral("program"), QLatin1String(programName)},
                                                          {QStringLiteral("edition"), edition},
                                                          {QStringLiteral("version"), version},
                                                          {QStringLiteral("created"), created.toString(Qt::ISODate)},
                                                          {QStringLiteral("files"), files}})
                                    .toJson();
    // Added last, because it carries the digests of all the others. The buffer is not copied, so
    // `manifest` must outlive the close below. A source named "manifest.json" would make this call
    // fail, since an existing member is not overwritten.
    addMember(archive, manifestName, zip().source_buffer(archive.handle, manifest.constData(), manifest.size(), 0),
              failed);
    // The members are read, compressed and written only now, so a full disk or a source that has
    // vanished shows up here and not when it was added.
    if (zip().close(archive.handle) != 0)
        throw failed(archive.lastError()); // the handle stays open and is discarded
    archive.handle = nullptr;

    // The owner's alone and on the disk before it takes its name: a copy made before a restore is the way back.
    QFile whole(written);
    if (!whole.open(QIODevice::ReadWrite) || !PrivateFiles::ownerOnly(whole) || ::fsync(whole.handle()) != 0)
        throw failed(QString::fromLocal8Bit(strerror(errno)));
    whole.close();
    // The temporary folder lies beside the target, so this rename stays on one file system and
    // replaces an existing archive in one step. The folder is synced afterwards, since the new
    // name is kept there and not in the file.
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(archivePath).constData()) != 0 ||
        !DurableFiles::syncFolder(QFileInfo(archivePath).absolutePath()))
        throw failed(QString::fromLocal8Bit(strerror(errno)));
}

// Packs contents held in memory into a plain zip, with the same steps towards the final name as
// write(). It has no manifest of its own making and is not meant for read() or Restore.
void writeFiles(const QString& archivePath, const std::vector<std::pair<QString, QByteArray>>& files)
{
    const auto failed = [&](const QString& why) {
        return Error(QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(native(archivePath), why));
    };
    QTemporaryDir folder(QFileInfo(archivePath).absoluteDir().filePath(QStringLiteral(".zip-XXXXXX")));
    if (!folder.isValid())
        throw failed(folder.errorString());
    const QString written = folder.filePath(QStringLiteral("archiwum.zip"));
    {
        Archive archive;
        int code = 0;
        archive.handle = zip().open(QFile::encodeName(written).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!archive.handle)
            throw failed(zipText(code));
        // Taken by reference on purpose: libzip gets pointers into the caller's byte arrays and
        // reads them at close, so a copy made for each turn of the loop would be gone by then.
        for (const auto& [name, content] : files) {
            // Names here may contain folders, and each part is checked alone: "a/b.txt" passes.
            // "/a", "a//b" and "a/" each give an empty part and "../a" gives "..", so they are
            // refused.
            const QStringList parts = name.split(QLatin1Char('/'));
            if (std::any_of(parts.begin(), parts.end(), [](const QString& part) { return !plainName(part); }))
                throw failed(QStringLiteral("niedozwolona nazwa pliku „%1”").arg(printable(name)));
            addMember(
                archive, name.toUtf8().constData(),
                zip().source_buffer(archive.handle, content.constData(), static_cast<zip_uint64_t>(content.size()), 0),
                failed);
        }
        if (zip().close(archive.handle) != 0)
            throw failed(archive.lastError());
        archive.handle = nullptr;
    }
    QFile whole(written);
    if (!whole.open(QIODevice::ReadWrite) || !PrivateFiles::ownerOnly(whole) || ::fsync(whole.handle()) != 0)
        throw failed(QString::fromLocal8Bit(strerror(errno)));
    whole.close();
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(archivePath).constData()) != 0 ||
        !DurableFiles::syncFolder(QFileInfo(archivePath).absolutePath()))
        throw failed(QString::fromLocal8Bit(strerror(errno)));
}

// Reads and checks the manifest alone. The members are not compared with their digests; that is
// left to Restore, which unpacks them.
Manifest read(const QString& archivePath)
{
    Archive archive;
    openForReading(archive, archivePath);
    return readManifest(archive, archivePath);
}

void requireEdition(const Manifest& manifest, const QString& edition)
{
    // The edition in the manifest comes from the archive and is shown through printable(); the
    // program's own needs no such care.
    if (manifest.edition != edition)
        throw Error(QStringLiteral("Kopia zapasowa pochodzi z innego wydania programu („%1”) i nie może zastąpić "
                                   "danych wydania „%2”.")
                        .arg(printable(manifest.edition), edition));
}

// Does all the checking before any current file is touched, the cheap tests first and the
// unpacking last. When it throws, the staging folder already made is removed with its member, so a
// refused archive leaves the data as it was.
Restore::Restore(const QString& archivePath, const QString& folder, const QString& edition, const Expected& expected)
    : m_folder(folder), m_keep(expected.keep), m_allowed(expected.allowed)
{
    Archive archive;
    openForReading(archive, archivePath);
    m_manifest = readManifest(archive, archivePath);

    requireEdition(m_manifest, edition);
    // Goes by the manifest: a member that the archive holds but the manifest does not list is
    // never looked at.
    for (const Entry& entry : m_manifest.files)
        if (!expected.allowed.contains(entry.name))
            throw Error(QStringLiteral("Kopia zapasowa zawiera nieznany plik „%1”.").arg(printable(entry.name)));
    // Required even of a database whose current file is to be kept. The entry must also be marked
    // as a database, because that mark decides whether the integrity check is run on it.
    for (const Expected::Database& database : expected.databases) {
        const Entry* entry = m_manifest.find(database.name);
        if (!entry || !entry->database)
            throw Error(QStringLiteral("Kopia zapasowa jest niepełna: brak bazy danych „%1”.").arg(database.name));
    }

    const QDir installation(folder);
    // The old files stay until the new ones are in place: the new ones need room of their own, with a margin.
    // The sizes come from outside: a sum that leaves the range is too much for any disk.
    constexpr qint64 margin = 16 << 20;
    // Starts at the margin, 16777216 bytes: with one file of 5242880 bytes the need is 22020096.
    // Files to be kept take no new room and are left out.
    qint64 needed = margin;
    bool beyondRange = false;
    for (const Entry& entry : m_manifest.files) {
        if (m_keep.contains(entry.name))
            continue;
        // The addition stands first so that it is made on every turn, and an overflow once seen is
        // not forgotten. A declared size of 9223372036854775807 overflows at once when added to
        // the margin.
        beyondRange = qAddOverflow(needed, entry.size, &needed) || beyondRange;
        // A link would be replaced by a plain file, leaving the file it points to as it was.
        if (QFileInfo(installation.filePath(entry.name)).isSymLink())
            throw Error(QStringLiteral("Plik „%1” jest dowiązaniem symbolicznym, a przywracanie zastąpiłoby je "
                                       "zwykłym plikiem. Zastąp dowiązanie plikiem, na który wskazuje, i spróbuj "
                                       "ponownie. Dane nie zostały zmienione.")
                            .arg(native(installation.filePath(entry.name))));
    }
    QStorageInfo storage(folder);
    const qint64 available = storage.bytesAvailable();
    // A negative number of free bytes means that the system could not tell; the restore then goes
    // on, and a full disk is met while unpacking.
    if (beyondRange || (available >= 0 && needed > available)) {
        const QLocale polish(QLocale::Polish, QLocale::Poland);
        const QString size =
            beyondRange ? QStringLiteral("ponad %1").arg(polish.formattedDataSize(std::numeric_limits<qint64>::max()))
                        : polish.formattedDataSize(needed);
        throw Error(QStringLiteral("Za mało miejsca na dysku: kopia zapasowa potrzebuje %1, a wolne jest %2. "
                                   "Zwolnij miejsce na dysku i spróbuj ponownie. Dane nie zostały zmienione.")
                        .arg(size, polish.formattedDataSize(qMax<qint64>(available, 0))));
    }

    // Made inside the data folder, so that the staged files are on the same file system and can be
    // moved into place by a rename.
    m_staging = std::make_unique<QTemporaryDir>(installation.filePath(stagingPrefix + QStringLiteral("XXXXXX")));
    if (!m_staging->isValid())
        throw Error(QStringLiteral("Nie można przygotować przywracania w folderze „%1”: %2")
                        .arg(native(folder), m_staging->errorString()));

    QByteArray block(blockSize, Qt::Uninitialized);
    for (const Entry& entry : m_manifest.files) {
        if (m_keep.contains(entry.name))
            continue;
        const QString staged = m_staging->filePath(entry.name);
        if (!extract(archive, entry, staged, block))
            throw Error(QStringLiteral("Kopia zapasowa jest uszkodzona: plik „%1” nie zgadza się z zapisaną sumą "
                                       "kontrolną. Dane nie zostały zmienione.")
                            .arg(printable(entry.name)));
        // A matching digest proves only that the file is what was packed, and a damaged database
        // may have been packed as it lay. This check finds that out before the file can replace a
        // good one.
        if (entry.database) {
            const QString check = integrityOf(staged);
            if (check != QLatin1String("ok"))
                throw Error(QStringLiteral("Kopia zapasowa jest uszkodzona: baza danych „%1” nie przeszła "
                                           "sprawdzenia spójności (%2). Dane nie zostały zmienione.")
                                .arg(printable(entry.name), check));
        }
    }
    // Goes by what the program expects and not by the manifest, so a sound database of another
    // kind under the right name is still refused. Tables beyond the expected ones do not matter.
    for (const Expected::Database& database : expected.databases) {
        if (m_keep.contains(database.name))
            continue;
        const QStringList present = tablesIn(m_staging->filePath(database.name));
        QStringList missing;
        for (const QString& table : database.tables)
            if (!present.contains(table))
                missing << table;
        if (!missing.isEmpty())
            throw Error(QStringLiteral("Kopia zapasowa jest uszkodzona albo nie pochodzi z tego programu: w bazie "
                                       "danych „%1” brak tabel: %2. Dane nie zostały zmienione.")
                            .arg(database.name, missing.join(QLatin1String(", "))));
    }
    // extract() has put each file's content on the disk; this does the same for their names in the
    // staging folder, which commit() depends on.
    if (!DurableFiles::syncFolder(m_staging->path()))
        throw Error(QStringLiteral("Nie można zapisać plików w folderze „%1”: %2. Dane nie zostały zmienione.")
                        .arg(native(m_staging->path()), QString::fromLocal8Bit(strerror(errno))));
}

// A restore that was not committed takes its staging folder away with it.
Restore::~Restore() = default;

// Empty once commit() has begun, as the folder is no longer held here. The path is built without
// looking whether such a file was staged; for a kept name there is none.
QString Restore::stagedPath(const QString& name) const
{
    return m_staging ? m_staging->filePath(name) : QString();
}

// Puts the staged files in place of the current ones, once per object. The optional `server`
// callback is one step inside the same replacement, so that files and server end up on the same
// side even after a crash. Failures of the replacement come out as Error.
void Restore::commit(const RenameFunction& rename, const StepFunction& stepFunction,
                     const std::function<void(const QString& marker)>& server)
{
    const StepFunction step = stepFunction ? stepFunction : [](const QString&) {};
    if (!m_staging)
        throw Error(QStringLiteral("Ta kopia zapasowa została już przywrócona."));
    std::vector<JournaledReplacement::Planned> files;
    for (const Entry& entry : m_manifest.files) {
        if (m_keep.contains(entry.name))
            continue;
        // A database travels with its journal, so a hot journal never meets the wrong file.
        files.push_back({entry.name + QStringLiteral("-journal"), false, false, {}});
        files.push_back({entry.name + QStringLiteral("-wal"), false, false, {}});
        // Only the data file has a staged counterpart and therefore a digest. Its journals have
        // none, so the entries above carry no digest.
        files.push_back({entry.name, true, false, entry.sha256});
    }
    // Taken out of the object before anything moves: whether the replacement succeeds or fails, a
    // second commit() is refused, and the folder is removed when this function ends.
    const std::unique_ptr<QTemporaryDir> staging = std::move(m_staging);
    QJsonObject extra;
    std::function<void()> serverStep;
    if (server) {
        // Ties the journal on the disk to the change on the server: the same fresh identifier is
        // kept in the journal's extra data and given to the callback. After a crash recover()
        // reads it back and asks whether the server holds it.
        const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
        extra.insert(QStringLiteral("server"), marker);
        // `step` and `server` are captured by reference, which holds because the function is
        // called only within this commit(). The step before the change and the one after it let
        // the caller follow, or interrupt, either side of it.
        serverStep = [&step, &server, marker] {
            step(QStringLiteral("przed zmianą rejestrów na serwerze"));
            server(marker);
            step(QStringLiteral("po zmianie rejestrów na serwerze"));
        };
    }
    try {
        JournaledReplacement::commit(place(m_folder, m_allowed), *staging, files, rename, step, extra, serverStep);
    } catch (const JournaledReplacement::Failed& failed) {
        // `stuck` is empty when the old files are all back, and only then does the message say
        // that the data is unchanged; otherwise its text tells what was left.
        throw Error(QStringLiteral("Przywracanie nie powiodło się: %1. %2")
                        .arg(failed.cause, failed.stuck.isEmpty() ? QStringLiteral("Obecne dane pozostały bez zmian.")
                                                                  : failed.stuck));
    }
}

// The outcome comes first and the notes follow, each as a paragraph of its own. When nothing was
// interrupted and there are no notes the text is empty.
QString Recovery::message() const
{
    QStringList parts;
    if (outcome == Outcome::Completed)
        parts << QStringLiteral("Przywracanie danych z kopii zapasowej zostało przerwane, gdy wszystkie pliki były "
                                "już na miejscu. Zostało dokończone: program pracuje na danych z kopii zapasowej.");
    else if (outcome == Outcome::RolledBack)
        parts << QStringLiteral("Przywracanie danych z kopii zapasowej zostało przerwane, zanim wszystkie pliki "
                                "były na miejscu. Poprzednie dane zostały przywrócone w całości: program pracuje na "
                                "danych sprzed przywracania. Aby przywrócić kopię, wybierz „Przywróć kopię” "
                                "jeszcze raz.");
    else if (outcome == Outcome::Kept)
        parts << QStringLiteral("Przywracanie danych z kopii zapasowej zostało przerwane, a jego zapis nie pozwala "
                                "ustalić, co zmieniło. Żaden plik nie został usunięty.");
    parts += notes;
    return parts.join(QLatin1String("\n\n"));
}

// Only asks whether an interrupted restore is waiting. The list of allowed names is empty because
// nothing is moved here.
bool restorePending(const QString& folder)
{
    return JournaledReplacement::pending(place(folder, {}));
}

// Settles an interrupted restore in two parts: first the one recorded in a journal, then files
// with the old suffix that no journal describes. It throws when going on could lose data or part
// the files from the server, and the caller must then leave the data unopened.
Recovery recover(const QString& folder, const QStringList& allowed, const RenameFunction& renameFunction,
                 const ServerCheck& serverHolds)
{
    const RenameFunction rename = plainRename(renameFunction);
    const QDir installation(folder);
    Recovery recovery;
    JournaledReplacement::Place restorePlace = place(folder, allowed);
    // Says whether the change on the server was stored, from the marker in the journal's extra
    // data. No marker means that the restore had no server step, and the answer is false.
    restorePlace.finishes = [&serverHolds](const QJsonObject& extra) {
        const QString marker = extra.value(QLatin1String("server")).toString();
        if (marker.isEmpty())
            return false;
        // Without an answer from the server either choice could be the wrong one, so this throws
        // and the question is put again at the next start.
        const auto undecided = [](const QString& why) {
            return Error(QStringLiteral("Przerwane przywracanie kopii zapasowej zmieniało rejestry na serwerze, a nie "
                                        "można sprawdzić, czy ta zmiana została zapisana: %1. Dane nie zostały "
                                        "otwarte, aby pliki i serwer nie rozeszły się: uruchom program ponownie, gdy "
                                        "serwer będzie dostępny.")
                             .arg(why));
        };
        if (!serverHolds)
            throw undecided(QStringLiteral("brak połączenia z serwerem"));
        // An Error from the check means that the server could not tell, not that it said no; taken
        // as false it could bring back old files beside registers already changed.
        try {
            return serverHolds(marker);
        } catch (const Error& e) {
            throw undecided(e.text());
        }
    };
    const JournaledReplacement::Recovery found = JournaledReplacement::recover(restorePlace, renameFunction);
    switch (found.outcome) {
    case JournaledReplacement::Recovery::Outcome::Nothing:
        break;
    case JournaledReplacement::Recovery::Outcome::Completed:
        recovery.outcome = Recovery::Outcome::Completed;
        break;
    case JournaledReplacement::Recovery::Outcome::RolledBack:
        recovery.outcome = Recovery::Outcome::RolledBack;
        break;
    case JournaledReplacement::Recovery::Outcome::Kept:
        recovery.outcome = Recovery::Outcome::Kept;
        break;
    }
    recovery.notes = found.notes;
    // Listed after the journal's recovery, so files which that has moved appear where they are
    // now. The loop below walks this list and not the folder, so its own renames do not disturb
    // it.
    const QFileInfoList leftovers = installation.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The names as they were before the loop renames anything. A database put back on an earlier
    // turn is in the folder by then but not in this set, and its journal can still be recognised
    // as belonging to it.
    QSet<QString> before;
    for (const QFileInfo& info : leftovers)
        before.insert(info.fileName());
    for (const QFileInfo& info : leftovers) {
        const QString name = info.fileName();
        struct stat st;
        // A regular file of this user with no other name: a link would make the register another file.
        const bool plain = ::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0 &&
                           S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
        // Only names the program could have set aside are mentioned; a stranger's file with the
        // same ending is passed over in silence.
        if (name.endsWith(legacyKeptSuffix) && !plain && restorePlace.allowed(name.chopped(legacyKeptSuffix.size())))
            recovery.notes << QStringLiteral("Znaleziono „%1” pozostawiony przez przerwane przywracanie kopii. Nie "
                                             "jest to zwykły plik programu (to dowiązanie albo plik innego "
                                             "użytkownika): pozostawiono go bez zmian.")
                                  .arg(printable(name));
        if (name.endsWith(legacyKeptSuffix) && plain) {
            // Kept by an earlier version of the program whose restore was interrupted.
            const QString original = name.chopped(legacyKeptSuffix.size());
            if (!restorePlace.allowed(original))
                continue;
            // A database's journal goes back only with its database, never beside another one.
            QString database = original;
            // Finds the database a journal belongs to: "a.db-wal" gives "a.db". For a name without
            // such an ending `database` stays equal to `original`.
            for (const char* suffix : {"-journal", "-wal"})
                if (original.endsWith(QLatin1String(suffix)))
                    database = original.chopped(qstrlen(suffix));
            // A database always passes. A journal passes only if its database was absent at the
            // start and lies set aside too: "a.db-journal" goes back when "a.db" was missing and
            // "a.db" with the suffix was there. If "a.db" was present, it may be a newer file that
            // this journal would spoil.
            const bool withItsDatabase =
                database == original || (!before.contains(database) && before.contains(database + legacyKeptSuffix));
            // An existing file is never overwritten, since the code cannot tell which of the two
            // holds the right data. Both stay, and the note tells the user how to choose.
            if (installation.exists(original) || !withItsDatabase) {
                recovery.notes << QStringLiteral("Znaleziono plik „%1” pozostawiony przez przerwane przywracanie "
                                                 "kopii. Pozostawiono go bez zmian obok pliku „%2”: jeśli to w nim "
                                                 "są właściwe dane, zamknij program i zmień jego nazwę na „%2”.")
                                      .arg(printable(name), printable(original));
                continue;
            }
            // Opening the data now would create an empty file where this one belongs.
            if (!rename(info.absoluteFilePath(), installation.filePath(original)))
                throw Error(QStringLiteral("Nie można zmienić nazwy pliku „%1” na „%2”. Dane nie zostały otwarte, "
                                           "aby niczego nie nadpisać: sprawdź, czy folder programu jest dostępny "
                                           "do zapisu, i uruchom program ponownie.")
                                .arg(native(info.absoluteFilePath()), printable(original)));
            recovery.notes << QStringLiteral("Znaleziono plik „%1” pozostawiony przez przerwane przywracanie kopii, "
                                             "bez pliku „%2”: przywrócono go pod nazwą „%2”.")
                                  .arg(printable(name), printable(original));
        }
    }
    return recovery;
}

} // namespace Backup
