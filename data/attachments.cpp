/*
 * Keeps documents attached to register records in two parts: a row that describes the document,
 * and its content, cut into numbered blocks under its SHA-256 so that equal content is stored
 * once. readFile() and fromBytes() check the input and make an Incoming, which Store::add()
 * stores; Store::write() puts the blocks together again and checks them against the hash. On a
 * server both parts are written in one transaction, while in files the content is committed before
 * the row. Removing a document deletes its row alone, and reclaim() later takes away content that
 * neither a row nor the history names.
 */
#include "attachments.h"

#include "backend.h"
#include "contenthash.h"
#include "dberror.h"
#include "durablefiles.h"
#include "history.h"
#include "registerroles.h"
#include "schema.h"
#include "serverbackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Attachments
{
namespace
{

// The content written since the last start-up, until its row is known to be there: what the start-up looks at.
const char* const pendingTable = ContentTables::pending;
// Desks adding a document on a server share this lock; the cleaning after a restore takes it alone, so that it never
// takes away content whose row another transaction is writing.
constexpr int contentLock = 7271503;

// The gate of Store::add(), which refuses a register not listed here. The fleet's registers must
// also stand in onFleet(), which decides which table their rows go to.
const QStringList& attachableTables()
{
    static const QStringList tables{Tables::employees,    Tables::lateness,       Tables::sickLeave,
                                    Tables::vacations,    Tables::personnelFiles, Tables::employment,
                                    Tables::contractors,  QStringLiteral("auta"), QStringLiteral("oc"),
                                    QStringLiteral("ac"), QStringLiteral("nw"),   QStringLiteral("wineta")};
    return tables;
}

bool onFleet(const QString& registerTable)
{
    static const QStringList fleet{QStringLiteral("auta"), QStringLiteral("oc"), QStringLiteral("ac"),
                                   QStringLiteral("nw"), QStringLiteral("wineta")};
    return fleet.contains(registerTable);
}

// The statement in the words of the store: "?" in a file, "$1"… on a server.
QString placed(bool server, const QString& sql)
{
    return server ? numberedParameters(sql) : sql;
}

QString shownSize(qint64 bytes)
{
    return QLocale(QLocale::Polish, QLocale::Poland).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Turns a fault set for this path and stage into the DbError a real disk failure would give, so
// that it takes the same way through the error handling of add() and remove().
void injected(const QString& path, DurableFiles::Stage stage)
{
    if (const int code = DurableFiles::injectedFault(path, stage))
        throw DbError(QString::fromLocal8Bit(strerror(code)));
}

// Knows a full disk by its text: SQLite's own words, or the system's message for ENOSPC, which is
// how injected() and the folder sync in add() report it.
bool diskFull(const QString& text)
{
    return text.contains(QLatin1String("disk is full")) || text == QString::fromLocal8Bit(strerror(ENOSPC));
}

Incoming checked(QByteArray bytes, QByteArray sha256, const QString& givenName)
{
    Incoming in;
    in.name = cleanName(givenName);
    // The given name is kept beside the cleaned one just when cleaning changed it; otherwise given
    // stays empty.
    if (in.name != givenName)
        in.given = givenName;
    in.bytes = std::move(bytes);
    in.sha256 = std::move(sha256);
    // The type is judged from the first 4096 bytes, not from the file's name, and the kind follows
    // from the type. It reads in.bytes because the parameter has been moved from by now.
    in.type = contentType(in.bytes.left(4096));
    in.kind = kindOf(in.type);
    return in;
}

QString tooLarge(const QString& name, qint64 size)
{
    return QStringLiteral("Plik „%1” ma %2, a załącznik może mieć najwyżej %3: nie został dodany.")
        .arg(name, shownSize(size), shownSize(maxBytes));
}

// The order of these columns is a contract with documentOf(), which reads them by position, 0 to
// 12. The key comes first because the callers sort with "order by 1". On a server the version is
// xmin, which changes whenever the row is updated; a file has no such column and gives 0.
QString selectColumns(bool server)
{
    return QStringLiteral("%1, %2, \"REJESTR\", \"KLUCZ\", \"RODZAJ\", \"NAZWA\", \"TYP\", \"ROZMIAR\", \"SHA256\", "
                          "\"DODANO\", \"KTO\", \"CZESC\", \"DATADOK\"")
        .arg(server ? QStringLiteral("_klucz") : QStringLiteral("rowid"),
             server ? QStringLiteral("xmin::text::bigint") : QStringLiteral("0"));
}

Document documentOf(const QStringList& r)
{
    Document d;
    d.key = r.value(0).toLongLong();
    d.version = r.value(1).toLongLong();
    d.table = r.value(2);
    d.record = r.value(3).toLongLong();
    d.kind = r.value(4);
    d.name = r.value(5);
    d.type = r.value(6);
    d.size = r.value(7).toLongLong();
    d.sha256 = r.value(8).toLatin1();
    d.added = QDateTime::fromString(r.value(9), Qt::ISODate);
    // The stored text is UTC, so the time is marked as such whatever the parser took it for.
    d.added.setTimeSpec(Qt::UTC);
    d.who = r.value(10);
    d.part = r.value(11);
    // The first ten characters are the date, so "2024-03-05T00:00:00" still reads as 2024-03-05.
    // Empty text gives an invalid date, meaning the document has none.
    d.date = QDate::fromString(r.value(12).left(10), Qt::ISODate);
    return d;
}

// The attachment tables a connection holds rows of.
QStringList rowsTablesOf(const Connection& c)
{
    switch (c.schema()) {
    case Connection::Schema::Documents:
        return {QLatin1String(Tables::attachments)};
    case Connection::Schema::Fleet:
        return {QLatin1String(FleetTables::attachments)};
    case Connection::Schema::Registers:
        return {QLatin1String(Tables::attachments), QLatin1String(FleetTables::attachments)};
    default:
        return {};
    }
}

// Finds out by trying: it asks for row -1, and a DbError is taken to mean that the table is not
// there. The row itself does not matter.
bool hasTable(Backend& backend, const QString& table)
{
    try {
        backend.readRow(table, -1);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// The hashes a history's rows of that table name: a row's values hold its hash, a change its hash before and after.
void namedByHistory(Backend& backend, const QString& table, QSet<QByteArray>& named)
{
    if (!hasTable(backend, QStringLiteral("historia")))
        return;
    // Hashes named in the history count as used, so reclaim() leaves their content in place even
    // after the document's row is gone.
    const QList<QStringList> rows = backend.select(
        QStringLiteral("select json_extract(zmiany, '$.SHA256') from historia where tabela = ?"), {table});
    for (const QStringList& r : rows) {
        // A row's values give the bare hash, while a change gives a JSON array of two, before and
        // after. A hexadecimal hash cannot begin with a bracket, so the first character tells them
        // apart. From an array both strings are taken, and a null side is passed over.
        const QString v = r.value(0);
        if (v.startsWith(QLatin1Char('['))) {
            for (const QJsonValue& item : QJsonDocument::fromJson(v.toUtf8()).array())
                if (item.isString())
                    named.insert(item.toString().toLatin1());
        } else if (!v.isEmpty()) {
            named.insert(v.toLatin1());
        }
    }
}

} // namespace

QString rowsTable(const QString& registerTable)
{
    return QLatin1String(onFleet(registerTable) ? FleetTables::attachments : Tables::attachments);
}

bool attachable(const QString& registerTable)
{
    return attachableTables().contains(registerTable);
}

// Opens the file once and does everything through that descriptor: checks its kind and size, reads
// it while hashing, and checks the size again by what was really read. Problems with the file are
// raised as Error, with a text ready to be shown to the user.
Incoming readFile(const QString& path, const QString& givenName)
{
    const QString shown = givenName.isEmpty() ? QFileInfo(path).fileName() : givenName;
    const QString name = cleanName(shown);
    // Without waiting: a FIFO would block an open for reading until a writer came.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw Error(QStringLiteral("Nie można odczytać pliku „%1”: %2. Plik nie został dodany.")
                        .arg(name, QString::fromLocal8Bit(strerror(errno))));
    // Closes the descriptor on every way out, the exceptions below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    // Asked of the open descriptor, not of the path, so the file checked is the one read even if
    // the path is replaced meanwhile. It must come before the size checks, as a folder or a pipe
    // has no meaningful size.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(QStringLiteral("„%1” nie jest zwykłym plikiem (to folder, urządzenie albo potok): nie został "
                                   "dodany.")
                        .arg(name));
    if (st.st_size == 0)
        throw Error(QStringLiteral("Plik „%1” jest pusty: nie został dodany.").arg(name));
    // Refused before the buffer is made, so a huge file costs no memory.
    if (st.st_size > maxBytes)
        throw Error(tooLarge(name, st.st_size));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Left uninitialized to spare a pass over the memory; only the first "done" bytes hold data at
    // any time, and the truncate after the loop cuts off the rest.
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    ContentHash hash;
    qsizetype done = 0;
    // Read to its end as it is now, never past the limit, whatever the size said a moment ago.
    for (;;) {
        // The size said is read into its place; the end is found by a small read, so that a file that is as large
        // as it said is never moved to a larger buffer (twice its bytes at once).
        char probe[4096];
        const bool full = done == bytes.size();
        // One byte over the limit is enough to know that the file is too large, so the reading
        // stops there and the check after the loop refuses it.
        if (full && bytes.size() >= maxBytes + 1)
            break;
        const ssize_t n = full ? ::read(fd, probe, sizeof probe)
                               : ::read(fd, bytes.data() + done,
                                        static_cast<size_t>(std::min<qsizetype>(bytes.size() - done, blockBytes)));
        // A signal interrupted the read before any byte came; it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error(QStringLiteral("Nie można odczytać pliku „%1”: %2. Plik nie został dodany.")
                            .arg(name, QString::fromLocal8Bit(strerror(errno))));
        if (n == 0)
            break;
        if (full) { // it grew since: what came is kept, and room for more up to the limit
            // Say the file was 10000 bytes and gained 100: the buffer is full at 10000, the probe
            // brings 100, kept is 100, and the buffer grows by blockBytes or by kept, whichever is
            // larger, but not past maxBytes + 1. The 100 bytes are copied and hashed, done is
            // 10100, and the next read finds the end.
            const qsizetype kept = std::min<qsizetype>(n, maxBytes + 1 - done);
            bytes.resize(std::min<qsizetype>(done + std::max<qsizetype>(kept, blockBytes), maxBytes + 1));
            memcpy(bytes.data() + done, probe, static_cast<size_t>(kept));
            hash.add(probe, kept);
            done += kept;
            continue;
        }
        hash.add(bytes.constData() + done, n);
        done += n;
    }
    // Drops room that was not filled, after the file shrank or the buffer was enlarged ahead of
    // the data.
    bytes.truncate(done);
    // The size was not zero when asked, but the file may have been emptied before it was read.
    if (done == 0)
        throw Error(QStringLiteral("Plik „%1” jest pusty: nie został dodany.").arg(name));
    if (done > maxBytes)
        throw Error(tooLarge(name, done));
    // The uncleaned name is passed on, because checked() cleans it itself and keeps the original
    // where the two differ.
    return checked(std::move(bytes), hash.hex(), shown);
}

Incoming fromBytes(QByteArray bytes, const QString& givenName)
{
    const QString name = cleanName(givenName);
    if (bytes.isEmpty())
        throw Error(QStringLiteral("Plik „%1” jest pusty: nie został dodany.").arg(name));
    if (bytes.size() > maxBytes)
        throw Error(tooLarge(name, bytes.size()));
    // Hashed in a statement of its own: within the call below, the order in which arguments are
    // evaluated is not fixed, and the bytes could be moved away before they were hashed.
    QByteArray sha = ContentHash::of(bytes);
    return checked(std::move(bytes), std::move(sha), givenName);
}

Store::Store(Connection& rows, Connection& content) : m_rows(rows), m_content(content) {}

// Judged by the connection of the rows. On a server add() writes the content through that same
// connection, which is what lets one transaction cover both parts.
bool Store::onServer() const
{
    return m_rows.isServer();
}

QList<Document> Store::documents(const QString& table, qint64 record) const
{
    const bool server = onServer();
    QList<Document> list;
    const QList<QStringList> rows = m_rows.backend().select(
        placed(server, QStringLiteral("select %1 from %2 where \"REJESTR\" = ? and \"KLUCZ\" = ? order by 1")
                           .arg(selectColumns(server), rowsTable(table))),
        {table, QString::number(record)});
    for (const QStringList& r : rows)
        list << documentOf(r);
    return list;
}

QList<Document> Store::documentsOf(const QString& table) const
{
    const bool server = onServer();
    QList<Document> list;
    const QList<QStringList> rows =
        m_rows.backend().select(placed(server, QStringLiteral("select %1 from %2 where \"REJESTR\" = ? order by 1")
                                                   .arg(selectColumns(server), rowsTable(table))),
                                {table});
    for (const QStringList& r : rows)
        list << documentOf(r);
    return list;
}

// Reads distinct keys alone, not whole documents, so a caller can tell which records of a register
// have attachments with a single query.
QSet<qint64> Store::recordsWith(const QString& table) const
{
    const std::vector<int64_t> keys = m_rows.backend().selectIntegers(
        placed(onServer(),
               QStringLiteral("select distinct \"KLUCZ\" from %1 where \"REJESTR\" = ?").arg(rowsTable(table))),
        {table});
    QSet<qint64> records;
    records.reserve(static_cast<qsizetype>(keys.size()));
    for (const int64_t key : keys)
        records.insert(key);
    return records;
}

// Writes the blocks of one content unless they are there already. It opens no transaction of its
// own: add() wraps it, so that a failure halfway leaves no partial content behind.
void Store::storeContent(Backend& content, const Incoming& incoming)
{
    const bool server = onServer();
    const QString path = server ? QString() : m_content.databasePath();
    // Looking for block 0 is enough: empty input is refused earlier, so stored content has that
    // block, and its blocks are committed together.
    const QList<QList<QByteArray>> present =
        content.selectBytes(placed(server, QStringLiteral("select count(*) from %1 where \"SHA256\" = ? and \"NR\" = 0")
                                               .arg(QLatin1String(ContentTables::blocks))),
                            {{incoming.sha256}});
    if (present.value(0).value(0).toLongLong() > 0)
        return; // the same content is kept once
    // On a server the same content may be there already, a document of a register this login does not see.
    const QString insert =
        placed(server, QStringLiteral("insert into %1 (\"SHA256\", \"NR\", \"DANE\") values (?, ?, ?)%2")
                           .arg(QLatin1String(ContentTables::blocks),
                                server ? QStringLiteral(" on conflict do nothing") : QString()));
    qint64 number = 0;
    // Blocks are numbered from 0 and are full except perhaps the last: content of two and a half
    // blocks gives numbers 0, 1 and 2, the last one half as long. write() and copyContent() count
    // on numbers without gaps.
    for (qsizetype at = 0; at < incoming.bytes.size(); at += blockBytes, ++number) {
        if (!server)
            injected(path, DurableFiles::Stage::Write);
        const qsizetype n = std::min<qsizetype>(blockBytes, incoming.bytes.size() - at);
        // The block is wrapped without copying, so the incoming bytes must stay unchanged until
        // the insert returns.
        content.selectBytes(insert, {{incoming.sha256},
                                     {QByteArray::number(number)},
                                     {QByteArray::fromRawData(incoming.bytes.constData() + at, n), true}});
    }
    // Noted in the same transaction as the blocks: if the program stops before the row is written,
    // reclaim() finds the hash here and need not go through the whole store.
    if (!server)
        content.selectBytes(
            QStringLiteral("insert or ignore into %1 (\"SHA256\") values (?)").arg(QLatin1String(pendingTable)),
            {{incoming.sha256}});
}

// Stores the content and the row that names it, and returns the document with its new key. Values
// are prepared and permission is checked first, so the transactions hold nothing but writes. A
// database error during the writing comes out as Error, worded for the user.
Document Store::add(const QString& table, qint64 record, const Incoming& incoming)
{
    if (!attachable(table))
        throw Error(QStringLiteral("Do rekordów tabeli „%1” nie można dołączać dokumentów.").arg(table));
    const bool server = onServer();
    Backend& rows = m_rows.backend();
    Backend& content = m_content.backend();
    Document d;
    d.table = table;
    d.record = record;
    d.kind = incoming.kind;
    d.name = incoming.name;
    d.type = incoming.type;
    d.size = incoming.bytes.size();
    d.sha256 = incoming.sha256;
    d.added = QDateTime::currentDateTimeUtc();
    // The row keeps the time to the second, so the milliseconds are cut here too; the returned
    // document then carries the same time as one read back later.
    d.added = d.added.addMSecs(-d.added.time().msec());
    d.part = incoming.part;
    d.date = incoming.date;
    // A server is asked for the login of the session, which the database vouches for; with files
    // the client's own login has to do.
    d.who = server ? rows.select(QStringLiteral("select session_user")).value(0).value(0) : History::currentLogin();
    // A physician's certificate is data about health: the server would refuse its row to a login that may not read
    // the sick leave (art. 22¹b k.p.); it is told so before anything is stored.
    if (server && RegisterRoles::healthKinds().contains(d.kind) &&
        rows.select(QStringLiteral("select has_table_privilege('%1', 'SELECT')").arg(QLatin1String(Tables::sickLeave)))
                .value(0)
                .value(0) != QLatin1String("t"))
        throw Error(QStringLiteral("Nie dodano pliku „%1”: „%2” to dane o zdrowiu (art. 22¹b Kodeksu pracy), które "
                                   "widzi i dodaje tylko osoba z pisemnym upoważnieniem pracodawcy, na serwerze z rolą "
                                   "%3. Administrator nadaje ją poleceniem: GRANT %3 TO %4;")
                        .arg(d.name, d.kind, QLatin1String(RegisterRoles::zdrowie), RegisterRoles::sqlName(d.who)));

    // Held as named arrays because the values below are built from string views into them; they
    // stay alive until insertRow() has run.
    const QByteArray tableUtf8 = table.toUtf8(), kind = d.kind.toUtf8(), name = d.name.toUtf8(), type = d.type.toUtf8(),
                     added = d.added.toString(Qt::ISODate).toUtf8(), who = d.who.toUtf8(), part = d.part.toUtf8(),
                     date = d.date.toString(Qt::ISODate).toUtf8();
    // Empty text is stored as null, so a document with no part or no valid date leaves those
    // columns null instead of holding an empty string.
    const auto text = [](const QByteArray& b) {
        return b.isEmpty() ? Value::null()
                           : Value::text(std::string_view(b.constData(), static_cast<size_t>(b.size())));
    };
    const QStringList columns{QStringLiteral("REJESTR"), QStringLiteral("KLUCZ"),  QStringLiteral("RODZAJ"),
                              QStringLiteral("NAZWA"),   QStringLiteral("TYP"),    QStringLiteral("ROZMIAR"),
                              QStringLiteral("SHA256"),  QStringLiteral("DODANO"), QStringLiteral("KTO"),
                              QStringLiteral("CZESC"),   QStringLiteral("DATADOK")};
    // Matched with the columns above by position; a change to one list needs the same change in
    // the other.
    const std::vector<Value> values{text(tableUtf8), Value::integer(record),
                                    text(kind),      text(name),
                                    text(type),      Value::integer(d.size),
                                    text(d.sha256),  text(added),
                                    text(who),       text(part),
                                    text(date)};
    const QString refused = QStringLiteral("Nie dodano pliku „%1”").arg(d.name);
    const auto told = [&](const DbError& e) {
        if (diskFull(e.text()))
            return Error(QStringLiteral("%1: za mało miejsca na dysku (%2). Zwolnij miejsce i spróbuj ponownie; nic "
                                        "nie zostało zapisane.")
                             .arg(refused, e.text()));
        return Error(QStringLiteral("%1: %2. Nic nie zostało zapisane.").arg(refused, e.text()));
    };
    // Opened before the transactions and alive until the method ends, so the row's insertion falls
    // within this named action.
    History::Action action({&m_rows}, QStringLiteral("Dodano załącznik „%1”").arg(d.name));
    try {
        if (server) {
            // Content and row together, or neither.
            inTransaction(rows, [&] {
                // Must come before the content is looked for: reclaim() holds the exclusive form
                // of this lock while it deletes, so content found present cannot vanish before the
                // row naming it is committed. Adding desks do not block each other, and the lock
                // ends with the transaction.
                rows.exec(QStringLiteral("select pg_advisory_xact_lock_shared(%1)").arg(contentLock));
                storeContent(rows, incoming);
                const Backend::Written w = rows.insertRow(rowsTable(table), columns, values);
                d.key = w.key;
                d.version = w.version;
            });
        } else {
            // The content on the disk first, then the row that names it.
            inTransaction(content, [&] {
                storeContent(content, incoming);
                injected(m_content.databasePath(), DurableFiles::Stage::Sync);
            });
            // The folder is synced before the row is written, so that a power cut cannot leave a
            // row on the disk whose content file was not yet durable in its folder.
            if (!DurableFiles::syncFolder(QFileInfo(m_content.databasePath()).absolutePath()))
                throw DbError(QString::fromLocal8Bit(strerror(errno)));
            // A failure here leaves the content committed without a row; its hash still stands in
            // the pending table, where reclaim() picks it up.
            inTransaction(rows, [&] {
                const Backend::Written w = rows.insertRow(rowsTable(table), columns, values);
                d.key = w.key;
                injected(m_rows.databasePath(), DurableFiles::Stage::Commit);
            });
        }
    } catch (const DbError& e) {
        throw told(e);
    }
    return d;
}

// Deletes the row and leaves the content, which another document or the history may still name;
// taking that away is the work of reclaim().
void Store::remove(const Document& document)
{
    Backend& rows = m_rows.backend();
    History::Action action({&m_rows}, QStringLiteral("Usunięto załącznik „%1”").arg(document.name));
    bool removed = false;
    try {
        inTransaction(rows, [&] {
            // The key goes together with the version read earlier, and false means that no row was
            // deleted. The caller is then told that its list is out of date, instead of the
            // removal passing for done.
            removed = rows.deleteRow(rowsTable(document.table), document.key, document.version);
            if (!onServer())
                injected(m_rows.databasePath(), DurableFiles::Stage::Commit);
        });
    } catch (const DbError& e) {
        throw Error(QStringLiteral("Nie usunięto załącznika „%1”: %2").arg(document.name, e.text()));
    }
    if (!removed)
        throw Error(QStringLiteral("Nie usunięto załącznika „%1”: został w międzyczasie zmieniony albo usunięty na "
                                   "innym stanowisku. Lista załączników zostanie odczytana ponownie.")
                        .arg(document.name));
}

// Sends the content to the device block by block, so a large document is not held in memory whole.
// Failures are returned as false with a reason in why, which may be null. The hash can be compared
// only at the end, after the bytes have gone out, so on false the caller must discard what the
// device received.
bool Store::write(const Document& document, QIODevice& out, QString* why) const
{
    const bool server = m_content.isServer();
    Backend& content = m_content.backend();
    const QString sql = placed(server, QStringLiteral("select \"DANE\" from %1 where \"SHA256\" = ? and \"NR\" = ?")
                                           .arg(QLatin1String(ContentTables::blocks)));
    ContentHash hash;
    qint64 written = 0;
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    try {
        // The loop runs until the size in the row is reached, not until blocks run out, so a
        // missing block is noticed as an error and not taken for the end.
        for (qint64 number = 0; written < document.size; ++number) {
            const QList<QList<QByteArray>> rows =
                content.selectBytes(sql, {{document.sha256}, {QByteArray::number(number)}});
            if (rows.isEmpty())
                return fail(QStringLiteral("brak części treści dokumentu"));
            const QByteArray& block = rows.first().value(0);
            // An empty block would never move the loop forward, and one reaching past the recorded
            // size is refused before any of it is written.
            if (block.isEmpty() || written + block.size() > document.size)
                return fail(QStringLiteral("treść dokumentu ma inny rozmiar niż zapisany"));
            hash.add(block);
            if (out.write(block) != block.size())
                return fail(out.errorString());
            written += block.size();
        }
    } catch (const DbError& e) {
        return fail(e.text());
    }
    // Size alone would not show altered bytes; the hash over all blocks must equal the one the row
    // names.
    if (hash.hex() != document.sha256)
        return fail(QStringLiteral("treść dokumentu nie zgadza się z jego sumą kontrolną SHA-256"));
    return true;
}

QByteArray Store::bytes(const Document& document, qint64 limit, QString* why) const
{
    // Checked before the reserve below, which would otherwise claim memory for a document of any
    // size.
    if (document.size > limit) {
        if (why)
            *why = QStringLiteral("dokument jest większy niż %1").arg(shownSize(limit));
        return {};
    }
    QByteArray out;
    out.reserve(static_cast<qsizetype>(document.size));
    // A write-only device that appends to the array, so that write() with its checks serves here
    // too. It takes every byte offered, and readData() is there because QIODevice requires it.
    struct Sink final : QIODevice {
        QByteArray& into;
        explicit Sink(QByteArray& b) : into(b) { open(QIODevice::WriteOnly); }
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 size) override
        {
            into.append(data, static_cast<qsizetype>(size));
            return size;
        }
    } sink(out);
    // The array may hold part of the content by now; an empty one is returned instead, so the
    // caller does not mistake a piece for the document.
    if (!write(document, sink, why))
        return {};
    return out;
}

// Gives an empty string both when no text was stored and when the stored text is empty; the two
// cannot be told apart here.
QString Store::text(const QByteArray& sha256) const
{
    const QList<QList<QByteArray>> rows = m_content.backend().selectBytes(
        placed(
            m_content.isServer(),
            QStringLiteral("select \"TEKST\" from %1 where \"SHA256\" = ?").arg(QLatin1String(ContentTables::texts))),
        {{sha256}});
    return QString::fromUtf8(rows.value(0).value(0));
}

// The text belongs to the content, not to a document, so documents with equal content share it.
// Storing it again replaces the earlier text.
void Store::setText(const QByteArray& sha256, const QString& text)
{
    const bool server = m_content.isServer();
    Backend& content = m_content.backend();
    const QString sql = server ? QStringLiteral("insert into %1 (\"SHA256\", \"TEKST\") values ($1, $2) on conflict "
                                                "(\"SHA256\") do update set \"TEKST\" = excluded.\"TEKST\"")
                               : QStringLiteral("insert or replace into %1 (\"SHA256\", \"TEKST\") values (?, ?)");
    inTransaction(content, [&] {
        content.selectBytes(sql.arg(QLatin1String(ContentTables::texts)), {{sha256}, {text.toUtf8()}});
    });
}

QList<std::pair<qint64, QString>> Store::textsOf(const QString& table) const
{
    QList<std::pair<qint64, QString>> texts;
    // The rows and the texts may lie in different databases, so they are joined here by hash and
    // not in SQL. One hash may lead to several records.
    QHash<QByteArray, QList<qint64>> byHash;
    const QList<QStringList> rows = m_rows.backend().select(
        placed(onServer(),
               QStringLiteral("select \"KLUCZ\", \"SHA256\" from %1 where \"REJESTR\" = ?").arg(rowsTable(table))),
        {table});
    if (rows.isEmpty())
        return texts;
    for (const QStringList& r : rows)
        byHash[r.value(1).toLatin1()] << r.value(0).toLongLong();
    const QList<QList<QByteArray>> words = m_content.backend().selectBytes(
        QStringLiteral("select \"SHA256\", \"TEKST\" from %1").arg(QLatin1String(ContentTables::texts)), {});
    for (const QList<QByteArray>& w : words) {
        const auto records = byHash.constFind(w.value(0));
        if (records == byHash.constEnd() || w.value(1).isEmpty())
            continue;
        const QString text = QString::fromUtf8(w.value(1));
        // If records 4 and 9 hold the same file, its text is given twice, once for each. A record
        // with several documents likewise appears once for each text found.
        for (const qint64 record : *records)
            texts.append({record, text});
    }
    return texts;
}

// Deletes content that nothing names any more and returns how many distinct contents were taken,
// not how many blocks. With files, "rows" must list each connection that may name content, since
// whatever an unlisted one names counts as unused; "full" looks at the whole store instead of the
// pending hashes. A server ignores both and works it out in SQL.
int reclaim(Connection& content, const std::vector<Connection*>& rows, bool full)
{
    if (!content.isConnected())
        return 0;
    Backend& store = content.backend();
    if (content.isServer()) {
        const QString named =
            QStringLiteral(
                "not exists (select 1 from %1 z where z.\"SHA256\" = c.\"SHA256\") and not exists (select 1 from %2 z "
                "where z.\"SHA256\" = c.\"SHA256\") and not exists (select 1 from historia h where h.tabela in ('%1', "
                "'%2') and h.zmiany->>'SHA256' = c.\"SHA256\")")
                .arg(QLatin1String(Tables::attachments), QLatin1String(FleetTables::attachments));
        int taken = 0;
        inTransaction(store, [&] {
            // Taken before the delete looks for unnamed content: it waits for adding desks to
            // finish and holds back new ones, so a row about to be committed is not overlooked.
            store.exec(QStringLiteral("select pg_advisory_xact_lock(%1)").arg(contentLock));
            // The delete returns a hash for each block, so a content of three blocks comes back
            // three times; count(distinct) makes it one.
            taken = store
                        .select(QStringLiteral("with gone as (delete from %1 c where %2 returning \"SHA256\") select "
                                               "count(distinct \"SHA256\") from gone")
                                    .arg(QLatin1String(ContentTables::blocks), named))
                        .value(0)
                        .value(0)
                        .toInt();
            store.exec(QStringLiteral("delete from %1 c where %2").arg(QLatin1String(ContentTables::texts), named));
        });
        return taken;
    }
    for (const Connection* c : rows)
        if (!c || !c->isConnected() || c->isServer())
            return 0; // what a closed file names is not known: nothing is taken away
    // The quick way looks at the hashes noted by storeContent() since the pending table was last
    // emptied; the full one goes through every stored hash.
    const QString candidates =
        full ? QStringLiteral("select distinct \"SHA256\" from %1").arg(QLatin1String(ContentTables::blocks))
             : QStringLiteral("select \"SHA256\" from %1").arg(QLatin1String(pendingTable));
    QList<QByteArray> considered;
    for (const QList<QByteArray>& r : store.selectBytes(candidates, {}))
        considered << r.value(0);
    // A text may have outlived its blocks, so the texts' hashes are looked at as well. A hash can
    // therefore stand in the list twice.
    if (full)
        for (const QList<QByteArray>& r : store.selectBytes(
                 QStringLiteral("select \"SHA256\" from %1").arg(QLatin1String(ContentTables::texts)), {}))
            considered << r.value(0);
    if (considered.isEmpty())
        return 0;
    QSet<QByteArray> named;
    // All names are gathered before anything is deleted: content is kept if just one row or one
    // history entry in any of the files names it.
    for (Connection* c : rows)
        for (const QString& table : rowsTablesOf(*c)) {
            Backend& b = c->backend();
            if (!hasTable(b, table))
                continue;
            for (const QStringList& r : b.select(QStringLiteral("select distinct \"SHA256\" from %1").arg(table)))
                named.insert(r.value(0).toLatin1());
            namedByHistory(b, table, named);
        }
    int taken = 0;
    QSet<QByteArray> done;
    inTransaction(store, [&] {
        // With A, B and A considered and B named, the first A is deleted and counted, B stays, and
        // the second A is passed over through "done", so the result is 1.
        for (const QByteArray& sha : std::as_const(considered)) {
            if (named.contains(sha) || done.contains(sha))
                continue;
            done.insert(sha);
            store.selectBytes(
                QStringLiteral("delete from %1 where \"SHA256\" = ?").arg(QLatin1String(ContentTables::blocks)),
                {{sha}});
            store.selectBytes(
                QStringLiteral("delete from %1 where \"SHA256\" = ?").arg(QLatin1String(ContentTables::texts)),
                {{sha}});
            ++taken;
        }
        // Emptied in the same transaction: the hashes noted there were either found named or have
        // just been deleted, so the next quick run need not look at them again.
        store.exec(QStringLiteral("delete from %1").arg(QLatin1String(pendingTable)));
    });
    return taken;
}

// Copies blocks and texts between two stores, files or servers in either direction. It opens no
// transaction itself, so undoing a half-finished copy is up to the caller.
void copyContent(Backend& from, Backend& to)
{
    const bool fromServer = dynamic_cast<ServerBackend*>(&from) != nullptr;
    const bool toServer = dynamic_cast<ServerBackend*>(&to) != nullptr;
    const QString blocks = QLatin1String(ContentTables::blocks), texts = QLatin1String(ContentTables::texts);
    // A server made its tables at connect; a file of a version before documents has none.
    if (!fromServer && !hasTable(from, blocks))
        return;
    // Content the target already holds is left out, as equal hashes mean equal content, and the
    // plain insert below would write its blocks a second time or fail.
    QSet<QByteArray> there;
    for (const QList<QByteArray>& r :
         to.selectBytes(QStringLiteral("select distinct \"SHA256\" from %1").arg(blocks), {}))
        there.insert(r.value(0));
    const QString read = placed(fromServer, QStringLiteral("select \"NR\", \"DANE\" from %1 where \"SHA256\" = ? and "
                                                           "\"NR\" = ?")
                                                .arg(blocks));
    const QString write =
        placed(toServer, QStringLiteral("insert into %1 (\"SHA256\", \"NR\", \"DANE\") values (?, ?, ?)").arg(blocks));
    // Just the hashes and their block counts are loaded here, not the data. The count stands for
    // the numbers 0 to count - 1: with blocks 0, 1 and 3 stored the count is 3, number 2 is not
    // found, and the copy stops with an error instead of passing on a damaged document.
    for (const QList<QByteArray>& r : from.selectBytes(
             QStringLiteral("select \"SHA256\", count(*) from %1 group by \"SHA256\" order by 1").arg(blocks), {})) {
        const QByteArray sha = r.value(0);
        if (there.contains(sha))
            continue;
        const qint64 count = r.value(1).toLongLong();
        // A block at a time: a store of any size passes through a megabyte of memory.
        for (qint64 number = 0; number < count; ++number) {
            const QList<QList<QByteArray>> block = from.selectBytes(read, {{sha}, {QByteArray::number(number)}});
            if (block.isEmpty())
                throw DbError(QStringLiteral("Treść dokumentu %1 jest niepełna (brak części %2).")
                                  .arg(QString::fromLatin1(sha))
                                  .arg(number));
            to.selectBytes(write, {{sha}, {QByteArray::number(number)}, {block.first().value(1), true}});
        }
    }
    // Asked separately from the blocks, since a file may have the one table without the other; its
    // content is then copied without texts.
    if (!fromServer && !hasTable(from, texts))
        return;
    // A text already in the target is kept and the one from the source dropped, unlike in
    // setText(), where the newer one wins.
    const QString text = toServer ? QStringLiteral("insert into %1 (\"SHA256\", \"TEKST\") values ($1, $2) on conflict "
                                                   "(\"SHA256\") do nothing")
                                  : QStringLiteral("insert or ignore into %1 (\"SHA256\", \"TEKST\") values (?, ?)");
    for (const QList<QByteArray>& r :
         from.selectBytes(QStringLiteral("select \"SHA256\", \"TEKST\" from %1").arg(texts), {}))
        to.selectBytes(text.arg(texts), {{r.value(0)}, {r.value(1)}});
}

} // namespace Attachments
