#include "registercopy.h"

#include "accesslog.h"
#include "attachments.h"
#include "backend.h"
#include "dberror.h"
#include "history.h"
#include "schema.h"

#include <QDir>
#include <QRegularExpression>
#include <cstring>

namespace RegisterCopy
{
namespace
{

// A cell is a 64-bit word whose meaning depends on its tag. For text the upper half is the offset
// in the arena and the lower half the length: 0x0000000500000003 is the 3 bytes from offset 5. A
// tag not handled here gives NULL.
Value valueAt(const RowStorage& store, size_t i)
{
    switch (store.tags[i]) {
    case RowStorage::TagInt:
        return Value::integer(static_cast<int64_t>(store.cells[i]));
    case RowStorage::TagReal: {
        double d;
        // The word holds the bits of the double, so they are copied; a cast would convert the
        // integer's value instead.
        std::memcpy(&d, &store.cells[i], sizeof d);
        return Value::real(d);
    }
    case RowStorage::TagText:
        return Value::text(std::string_view(store.arena.data() + (store.cells[i] >> 32), store.cells[i] & 0xFFFFFFFFu));
    default:
        return Value::null();
    }
}

// A file opened on its own for the copy, closed however the copy ends. It is read as it is: a file of an older
// version lacks tables of a newer one, and opening it must not change it (a staged restore's file is checked to be
// the one staged).
struct OpenFile {
    Connection connection;
    OpenFile(const File& file) : connection(QStringLiteral("kopia-rejestrow"), Connection::Schema::None)
    {
        connection.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file.path});
        connection.connect();
    }
};

} // namespace

QStringList registerTables(Connection::Schema schema)
{
    QStringList tables;
    for (const auto& [table, columns] : serverTables(schema))
        tables << table;
    return tables;
}

namespace
{
bool holdsTable(Backend& backend, const QString& table)
{
    try {
        backend.readRow(table, -1);
        return true;
    } catch (const DbError&) {
        return false;
    }
}
} // namespace

void copyTables(Backend& from, Backend& to, const QStringList& tables)
{
    for (const QString& table : tables) {
        if (!holdsTable(from, table)) {
            // A table the source's version did not have yet: the target's is left empty, as the source had none.
            to.exec(QStringLiteral("delete from %1").arg(quotedIdentifier(table)));
            continue;
        }
        const std::unique_ptr<TableReader> rows = from.readTable(table);
        QStringList names;
        for (const TableColumn& column : rows->columns())
            names << column.name;
        // The optional columns the source has come along, with their values; those it lacks are not made.
        std::vector<OptionalColumn> carried;
        for (const OptionalColumn& c : optionalColumns(Connection::Schema::Registers))
            if (table == QLatin1String(c.table)) {
                const qsizetype at =
                    names.indexOf(QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(c.column)),
                                                     QRegularExpression::CaseInsensitiveOption));
                if (at >= 0) {
                    names[at] = QLatin1String(c.column); // a file's name in any case, the server's as made
                    carried.push_back(c);
                }
            }
        addMissingColumns(to, carried);
        to.exec(QStringLiteral("delete from %1").arg(quotedIdentifier(table)));
        // Each row keeps its key, which its history names; a file's key column of its own is that key.
        const qsizetype ownKey = names.indexOf(QStringLiteral("_klucz"));
        QStringList written = names;
        if (ownKey >= 0)
            written.removeAt(ownKey);
        RowStorage store;
        int64_t key = 0, version = 0;
        std::vector<Value> values;
        while (rows->next(key, version, store)) {
            const size_t base = store.cells.size() - static_cast<size_t>(names.size());
            values.clear();
            for (qsizetype c = 0; c < names.size(); ++c)
                if (c != ownKey)
                    values.push_back(valueAt(store, base + static_cast<size_t>(c)));
            to.insertKeyed(table, key, written, values);
            if (store.arena.size() > (16u << 20)) { // a large table does not stay in memory whole
                store = RowStorage();
            }
        }
        to.keysCopied(table);
    }
}

bool holdsRows(Backend& backend, const QStringList& tables)
{
    for (const QString& table : tables)
        if (backend.hasRows(table))
            return true;
    return false;
}

void moveToServer(const std::vector<File>& files, Connection& server)
{
    QStringList all;
    for (const File& file : files)
        all += registerTables(file.schema);
    all.removeAll(QStringLiteral("id"));
    Backend& target = server.backend();
    inTransaction(target, [&] {
        // Under the transaction's lock, so two desks moving at once cannot both find it empty.
        target.exec(QStringLiteral("select pg_advisory_xact_lock(7271502)"));
        if (holdsRows(target, all))
            throw DbError(QStringLiteral("Baza danych na serwerze zawiera już rejestry. Przenoszenie nie łączy "
                                         "danych: wybierz pustą bazę albo usuń jej rejestry."));
        // The rows arrive with their history; the move itself is one event.
        History::copyingUnrecorded(target);
        qint64 moved = 0;
        for (const File& file : files) {
            OpenFile source(file);
            if (file.schema == Connection::Schema::Attachments) {
                // The documents' content: no register, no history of its own.
                Attachments::copyContent(source.connection.backend(), target);
                continue;
            }
            const QStringList tables = registerTables(file.schema);
            copyTables(source.connection.backend(), target, tables);
            History::carry(source.connection.backend(), target, History::recordedTables(file.schema), true);
            if (file.schema == Connection::Schema::Documents)
                AccessLog::carry(source.connection.backend(), target);
            for (const QString& table : History::recordedTables(file.schema))
                moved += target.select(QStringLiteral("select count(*) from %1").arg(quotedIdentifier(table)))
                             .value(0)
                             .value(0)
                             .toLongLong();
        }
        History::recordEvent(server, QStringLiteral("Przeniesiono rejestry z plików na serwer (%1 wierszy)").arg(moved),
                             QStringLiteral("przeniesienie"));
    });
}

namespace
{
const char* const markerTable = "przywracanie_kopii";

// A marker is made by the program (a UUID): letters, digits and dashes only, never quoted input.
QString markerLiteral(const QString& marker)
{
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z-]{1,64}$"));
    if (!plain.match(marker).hasMatch())
        throw DbError(QStringLiteral("Niedozwolony znacznik przywracania „%1”.").arg(marker));
    return QLatin1Char('\'') + marker + QLatin1Char('\'');
}

// The primary key lets a marker be recorded once: a second replacement with the same one fails on
// its insert and is rolled back whole.
void makeMarkerTable(Backend& backend)
{
    backend.exec(QStringLiteral("create table if not exists %1 (znacznik text primary key, kiedy timestamptz not null "
                                "default now())")
                     .arg(QLatin1String(markerTable)));
}
} // namespace

// Backend::run() reports an error text or nothing, so the question is put as a block that raises
// an error when the marker is absent. No error means it is there, the known phrase means it is
// not, and another error is thrown on.
bool holdsMarker(Connection& server, const QString& marker)
{
    Backend& backend = server.backend();
    makeMarkerTable(backend);
    const QString check = QStringLiteral("do $$ begin if not exists (select 1 from %1 where znacznik = %2) then "
                                         "raise exception 'brak znacznika'; end if; end $$")
                              .arg(QLatin1String(markerTable), markerLiteral(marker));
    const std::optional<QString> failed = backend.run(check.toUtf8().constData());
    if (failed && !failed->contains(QLatin1String("brak znacznika")))
        throw DbError(*failed);
    return !failed;
}

void replaceOnServer(const std::vector<File>& files, Connection& server, const QString& marker)
{
    Backend& target = server.backend();
    if (!marker.isEmpty())
        makeMarkerTable(target);
    inTransaction(target, [&] {
        if (!marker.isEmpty())
            target.exec(QStringLiteral("insert into %1 (znacznik) values (%2)")
                            .arg(QLatin1String(markerTable), markerLiteral(marker)));
        // The registers come back with the history they had then; the restore itself is one event after it.
        History::copyingUnrecorded(target);
        target.exec(QStringLiteral("delete from historia"));
        target.exec(QStringLiteral("delete from historia_zdarzenia"));
        for (size_t i = 0; i < files.size(); ++i) {
            OpenFile source(files[i]);
            if (files[i].schema == Connection::Schema::Attachments) {
                // The documents' content as the backup holds it, in place of what the server held.
                target.exec(QStringLiteral("delete from %1").arg(QLatin1String(ContentTables::blocks)));
                target.exec(QStringLiteral("delete from %1").arg(QLatin1String(ContentTables::texts)));
                Attachments::copyContent(source.connection.backend(), target);
                continue;
            }
            copyTables(source.connection.backend(), target, registerTables(files[i].schema));
            History::carry(source.connection.backend(), target, History::recordedTables(files[i].schema), i == 0);
        }
        History::recordEvent(server, QStringLiteral("Przywrócono rejestry z kopii zapasowej"),
                             QStringLiteral("przywrocenie"));
    });
}

} // namespace RegisterCopy
