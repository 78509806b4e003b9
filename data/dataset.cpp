/*
 * Keeps one whole database table in memory as a grid of tagged cells and lets the program browse,
 * filter, change and store its rows. A row is known by its physical index, which stands until the
 * next complete read; m_rows lists the rows of the table, m_visible those the filter lets through,
 * and m_current is a position in m_visible. Typed values go into the cells at once, and post()
 * either writes the row to the database or, in a cached dataset, logs it for applyUpdates().
 * Changes announced by other desks gather in m_wanted until no edit, pending change or hold stands
 * in the way of catchUp(). Snapshots share the cells, so cell writes go through writable().
 */
#include "dataset.h"

#include "backend.h"
#include "connection.h"
#include "dberror.h"
#include "fieldformat.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{

// Copied byte for byte, as reading a double through an integer pointer is undefined behaviour.
// bitsDouble() undoes it exactly, so a real number survives its stay in a 64-bit cell.
uint64_t doubleBits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

double bitsDouble(uint64_t u)
{
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// A text cell holds the offset of its bytes in the arena in the upper 32 bits and their count in
// the lower 32: offset 10 and length 3 make 0xA00000003, read back as the bytes 10 to 12. An
// integer is kept as its bits, and a tag that is none of the three reads as NULL.
Value cellOf(const RowStorage& store, size_t i)
{
    switch (store.tags[i]) {
    case RowStorage::TagInt:
        return Value::integer(static_cast<int64_t>(store.cells[i]));
    case RowStorage::TagReal:
        return Value::real(bitsDouble(store.cells[i]));
    case RowStorage::TagText:
        return Value::text(std::string_view(store.arena.data() + (store.cells[i] >> 32), store.cells[i] & 0xFFFFFFFFu));
    default:
        return Value::null();
    }
}

// A cell as the column's declared type holds it: QDate for a date column's valid dates, null for NULL.
QVariant variantOf(const Value& v, FieldType type)
{
    switch (v.kind) {
    case Value::Kind::Int:
        return QVariant(static_cast<qlonglong>(v.i));
    case Value::Kind::Real:
        return QVariant(v.d);
    case Value::Kind::Text: {
        const QString text = QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size()));
        if (type == FieldType::Date) {
            const QDate d = parseStoredDate(text);
            if (d.isValid())
                return QVariant(d);
        }
        // Text in a date column that does not parse as a date ends here too, so the user still
        // sees what is stored instead of an empty field.
        return QVariant(text);
    }
    default:
        return {};
    }
}

} // namespace

// The first column whose name matches, whatever the case of its letters. The -1 for a missing name
// may go straight to value(), which answers it with an empty QVariant.
int TableRows::columnIndex(const QString& name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

// `row` counts within the snapshot and m_rows turns it into the physical row of the shared
// storage. The cells lie row after row, so with 4 columns the cell of physical row 5, column 2 is
// number 5 * 4 + 2 = 22.
QVariant TableRows::value(int row, int column) const
{
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size())
        return {}; // a column the table lacks holds nothing
    const size_t physical = m_rows.at(static_cast<size_t>(row));
    const auto c = static_cast<size_t>(column);
    return variantOf(cellOf(*m_store, physical * m_columns.size() + c), m_columns[c].type);
}

// A snapshot costs only its lists of columns, rows and keys: the cells are shared, and the dataset
// makes itself a copy in writable() when it next changes one. It is taken from m_rows, not
// m_visible, so the filter does not narrow it. A closed dataset gives an empty snapshot.
TableRows Dataset::rows() const
{
    TableRows rows;
    if (!isActive())
        return rows;
    rows.m_store = m_shared;
    for (const Column& c : m_columns)
        rows.m_columns.push_back({c.name, c.type});
    rows.m_rows.reserve(m_rows.size());
    rows.m_keys.reserve(m_rows.size());
    // A new row still being typed is listed in m_rows with the status Dead and is left out. One
    // posted but not yet applied is included, with the key 0, as the database has given it none.
    for (const uint32_t r : m_rows)
        if (m_status[r] != Status::Dead) {
            rows.m_rows.push_back(r);
            rows.m_keys.push_back(m_rowids[r]);
        }
    return rows;
}

// A closed dataset is not opened for this: a second one with the same statement reads the table,
// so the state, the current row and the listeners of this one are not touched.
TableRows Dataset::heldOrStoredRows()
{
    if (isActive())
        return rows();
    if (!m_unavailable.isEmpty())
        throw DbError(m_unavailable);
    Dataset aside(*m_connection, m_name + QStringLiteral("-odczyt"), m_sql, false);
    aside.open();
    return aside.rows(); // the rows outlive the dataset that read them
}

// Copy on write: while a snapshot from rows() shares the cells the count is above 1, and the
// dataset goes on with a copy of its own while the snapshot keeps the old cells. A reference taken
// from store() before this call may therefore point at the storage left to the snapshot, so take
// it anew after writing.
RowStorage& Dataset::writable()
{
    if (m_shared.use_count() > 1) {
        m_shared = std::make_shared<RowStorage>(*m_shared);
    } else {
        // The last snapshot was let go, maybe on another thread: what it read is done before anything is written.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *m_shared;
}

// Marks the rows as being changed for the life of the scope; nests.
class Dataset::Changing
{
public:
    // The former value is put back, not false, so an inner scope that ends inside an outer one
    // leaves the mark set. setCurrentRow() does nothing while it is set, which keeps a listener of
    // the row signals from moving the current row halfway through a change.
    explicit Changing(Dataset& d) : m_d(d), m_was(d.m_changing) { d.m_changing = true; }
    ~Changing() { m_d.m_changing = m_was; }
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;

private:
    Dataset& m_d;
    bool m_was;
};

// What a filter expression sees of one physical row: a cell as stored, or its folded text from the
// column's cache. It holds a reference to the dataset and is made for a single matches() call.
class Dataset::RowAccess final : public RowValues
{
public:
    RowAccess(const Dataset& d, uint32_t row) : m_d(d), m_row(row) {}
    Value column(int index) const override { return m_d.cellValue(m_row, index); }
    std::optional<std::string_view> foldedColumn(int index, bool lower) const override
    {
        return m_d.foldedText(m_row, index, lower);
    }

private:
    const Dataset& m_d;
    uint32_t m_row;
};

namespace
{

// The table of "select * from <table>" (the name optionally quoted, one ';' allowed), the one form a dataset
// writes back to; nothing for any other statement. By hand: every register's dataset is made at start-up, and a
// regular expression there would bring its engine into every session.
QString tableReadWhole(const QString& sql)
{
    QString statement = sql.trimmed();
    if (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    // simplified() turns each run of blanks and line breaks into one space, so `SELECT *`, a line
    // break and `FROM "towary";` still give four words. A quoted name with a space in it gives
    // five and is not accepted.
    const QStringList words = statement.simplified().split(QLatin1Char(' '));
    if (words.size() != 4 || words[0].compare(QLatin1String("select"), Qt::CaseInsensitive) != 0 ||
        words[1] != QLatin1String("*") || words[2].compare(QLatin1String("from"), Qt::CaseInsensitive) != 0)
        return {};
    QStringView table = words[3];
    if (table.startsWith(QLatin1Char('"')))
        table = table.mid(1);
    if (table.endsWith(QLatin1Char('"')))
        table.chop(1);
    // What is left has to be a bare name. An empty result is not an error yet: the dataset is made
    // all the same, and load() raises when somebody opens it.
    if (table.isEmpty() || table.contains(QLatin1Char('"')) || table.contains(QLatin1Char(';')))
        return {};
    return table.toString();
}

} // namespace

// Nothing is read here, so making a dataset costs no query. `cached` decides what post() does with
// a changed row: write it at once, or log it until applyUpdates().
Dataset::Dataset(Connection& connection, const QString& name, const QString& sql, bool cached, QObject* parent)
    : QObject(parent), m_connection(&connection), m_name(name), m_sql(sql), m_cached(cached)
{
    setObjectName(name);
    m_table = tableReadWhole(sql);
    connect(&connection, &Connection::aboutToDisconnect, this, &Dataset::close);
}

// Closing first drops the keys, versions and pending changes read through the old connection, so
// none of them is written through the new one. The old connection's signals have to be cut as
// well, or its end would close a dataset that has moved on. The dataset stays closed until open().
void Dataset::rebind(Connection& connection)
{
    close();
    m_unavailable.clear();
    disconnect(m_connection, nullptr, this, nullptr);
    m_connection = &connection;
    connect(&connection, &Connection::aboutToDisconnect, this, &Dataset::close);
}

// Only notes that a complete read is wanted. catchUp() does it now or, while the dataset is busy,
// leaves it to whatever ends the edit, the pending changes or the hold.
void Dataset::refresh()
{
    if (m_state == State::Inactive)
        return;
    m_wanted.whole = true;
    catchUp();
}

// The wishes add up in m_wanted, so several announcements during one edit are served by a single
// catch-up. A closed dataset ignores them, since open() reads everything anyway.
void Dataset::refreshChanges(const TableChange& change)
{
    if (m_state == State::Inactive)
        return;
    switch (change.kind) {
    case TableChange::Kind::Whole:
        m_wanted.whole = true;
        break;
    case TableChange::Kind::Since:
        m_wanted.since = true;
        break;
    case TableChange::Kind::Rows:
        // A row already held at the version announced (the announcement came after a read that took it) is not read
        // again, nor a deletion of a row this desk no longer holds.
        for (const auto& [key, version] : change.written)
            if (const uint32_t row = physicalOf(key); row == UINT32_MAX || m_versions[row] != version)
                m_wanted.keys.push_back(key);
        for (const int64_t key : change.deleted)
            if (physicalOf(key) != UINT32_MAX)
                m_wanted.keys.push_back(key);
        break;
    }
    catchUp();
}

// A re-read in any of these cases could renumber the physical rows that the change log and the
// edited row are known by, or change rows under a dialog that holds them.
bool Dataset::busy() const
{
    return m_state != State::Browse || !m_changeLog.empty() || m_holds > 0;
}

// Takes the smallest read that serves: the rows named by key together with those the backend lists
// as changed since m_mark, or the whole table when that was asked for or the smaller read cannot
// be done.
void Dataset::catchUp()
{
    if (m_state == State::Inactive || !m_wanted.any()) {
        m_wanted = {};
        m_refreshWanted = false;
        return;
    }
    if (busy()) {
        m_refreshWanted = true; // after the edit in progress is stored or dropped, and the dialog closed
        return;
    }
    m_refreshWanted = false;
    const Wanted wanted = std::exchange(m_wanted, {});
    try {
        if (wanted.whole) {
            reloadWhole();
            return;
        }
        std::vector<int64_t> keys = wanted.keys;
        // The backend works on a copy, and m_mark takes it over only after the rows are in. When
        // the read raises, the old mark stands and the next catch-up covers the same changes
        // again, which is why the handler below may forget the single keys and ask for `since`.
        QString mark = m_mark;
        if (wanted.since) {
            const std::optional<std::vector<int64_t>> changed = m_connection->backend().changedSince(m_table, mark);
            // Without a list of changed rows there is nothing to name, so the whole table is read.
            if (!changed) {
                reloadWhole();
                return;
            }
            keys.insert(keys.end(), changed->begin(), changed->end());
        }
        if (!readChanged(std::move(keys))) {
            reloadWhole();
            return;
        }
        m_mark = mark;
    } catch (...) {
        // Nothing was read: the next announcement asks for all of it again, what changed since the last complete read.
        m_wanted.whole = m_wanted.whole || wanted.whole;
        m_wanted.since = true;
        throw;
    }
}

// load() numbers the physical rows anew, so the current row is remembered by its key and, in case
// the key is gone, by its position: from position 7 with 5 rows left, the current row becomes
// min(7, 4) = 4. Call it only when the dataset is not busy, as load() clears the pending changes.
void Dataset::reloadWhole()
{
    const bool hadRow = m_current >= 0;
    const int64_t key = hadRow ? m_rowids[physical()] : 0;
    const int at = m_current;
    load();
    if (!hadRow)
        return;
    for (int r = 0; r < recordCount(); ++r) {
        if (m_rowids[m_visible[static_cast<size_t>(r)]] == key) {
            setCurrentRow(r);
            return;
        }
    }
    setCurrentRow(std::min(at, recordCount() - 1)); // the row is gone: its neighbour
}

// The row that holds a key, or UINT32_MAX when none does; rows that are Dead or marked Deleted
// count as absent. Rows of the last complete read lie below m_readWhole and are found by halving
// or through an index, those appended later by a search from the end.
uint32_t Dataset::physicalOf(int64_t key) const
{
    const auto live = [this](uint32_t r) { return m_status[r] != Status::Dead && m_status[r] != Status::Deleted; };
    // Rows that came after the complete read are few: the newest first, as a key given again after a delete is.
    for (size_t r = m_rowids.size(); r-- > m_readWhole;)
        if (m_rowids[r] == key && live(static_cast<uint32_t>(r)))
            return static_cast<uint32_t>(r);
    // Keys that came in ascending order need no index. The halving stops at m_readWhole, because
    // rows appended later stand outside that order.
    if (m_keyOrdered) {
        const auto end = m_rowids.begin() + m_readWhole;
        const auto found = std::lower_bound(m_rowids.begin(), end, key);
        if (found != end && *found == key && live(static_cast<uint32_t>(found - m_rowids.begin())))
            return static_cast<uint32_t>(found - m_rowids.begin());
        return UINT32_MAX;
    }
    // Built by the first search that needs it and kept until the next complete read or close()
    // clears it.
    if (m_keyIndex.empty())
        for (uint32_t r = 0; r < m_readWhole; ++r)
            m_keyIndex.emplace(m_rowids[r], r);
    const auto found = m_keyIndex.find(key);
    return found != m_keyIndex.end() && live(found->second) ? found->second : UINT32_MAX;
}

namespace
{
// Where a row goes among rows in key order (or nearly so: a row this desk added stands where it was typed), found
// by halving; `keyOf` gives the key of an entry.
template <typename KeyOf> size_t placeByKey(const std::vector<uint32_t>& rows, int64_t key, KeyOf keyOf)
{
    // Finds the first entry whose key is not below the wanted one: for the keys 10, 20, 40 and the
    // key 30, low becomes 2 after looking at 20, 40 is not below 30, and the place is 2, before
    // 40. An empty list gives 0.
    size_t low = 0, high = rows.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (keyOf(rows[middle]) < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
} // namespace

// Merges the stored state of the named rows into the held ones. False means that nothing was
// changed and the caller must read the whole table; true also covers keys that brought no
// difference. The rows are read into a storage of their own first, so a read that raises halfway
// leaves the dataset as it was. Up to 256 keys are always read by name; with 4000 rows the bound
// is 1000.
bool Dataset::readChanged(std::vector<int64_t> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.empty())
        return true;
    // Past a quarter of the rows, one complete read costs less than naming them.
    if (keys.size() > std::max<size_t>(256, m_rows.size() / 4))
        return false;
    const std::unique_ptr<TableReader> reader = m_connection->backend().readRows(m_table, keys);
    if (!reader || reader->columns().size() != m_columns.size())
        return false;
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (reader->columns()[c].type != m_columns[c].type ||
            reader->columns()[c].name.compare(m_columns[c].name, Qt::CaseInsensitive) != 0)
            return false; // the table was altered: its columns are read anew
    RowStorage fresh;
    std::vector<std::pair<int64_t, int64_t>> read; // key, version
    int64_t key = 0, version = 0;
    while (reader->next(key, version, fresh))
        read.emplace_back(key, version);
    // Offsets into the arena have 32 bits. The new texts go behind the old ones, which stay there
    // unused, so a complete read, which starts a new arena, is the way out when the sum gets too
    // large.
    if (store().arena.size() + fresh.arena.size() > UINT32_MAX)
        return false;

    // Nothing below raises: the rows are in, and the views are told row by row.
    const size_t n = m_columns.size();
    RowStorage& kept = writable();
    // A text is copied to the end of the kept arena and its cell gets the new offset: with 500
    // bytes kept, a fresh cell of offset 20 and length 6 becomes offset 500, length 6. Other cells
    // are copied as bits. The text replaced stays in the arena, unreferenced.
    const auto copyRow = [&](uint32_t row, size_t from) {
        for (size_t c = 0; c < n; ++c) {
            const size_t src = from * n + c, dst = static_cast<size_t>(row) * n + c;
            if (fresh.tags[src] == TagText) {
                const uint64_t cell = fresh.cells[src];
                kept.cells[dst] = (static_cast<uint64_t>(kept.arena.size()) << 32) | (cell & 0xFFFFFFFFu);
                kept.arena.append(fresh.arena.data() + (cell >> 32), cell & 0xFFFFFFFFu);
            } else {
                kept.cells[dst] = fresh.cells[src];
            }
            kept.tags[dst] = fresh.tags[src];
        }
    };
    std::vector<uint32_t> changed, added, gone;
    // Both lists are walked in step, which relies on the reader giving its rows in ascending key
    // order. With the keys 3, 5, 9 wanted and 3, 9 read, the search for 5 stops at 9, and 5 counts
    // as no longer stored.
    size_t next = 0;
    for (const int64_t wanted : keys) {
        while (next < read.size() && read[next].first < wanted)
            ++next;
        const uint32_t row = physicalOf(wanted);
        if (next == read.size() || read[next].first != wanted) { // no longer stored
            if (row != UINT32_MAX)
                gone.push_back(row);
            continue;
        }
        const int64_t stored = read[next].second;
        if (row != UINT32_MAX) {
            // A row held at the stored version is left alone, so the views are not told of a
            // change that is none.
            if (m_versions[row] == stored)
                continue;
            copyRow(row, next);
            m_versions[row] = stored;
            changed.push_back(row);
            continue;
        }
        // A key not held yet gets a physical row at the end, so the indexes in m_rows and
        // m_visible keep their meaning. From here `fresh` is that row's index; copyRow still reads
        // the storage of the same name, which it captured above. The cells are added as NULL
        // before copyRow fills them.
        const auto fresh = static_cast<uint32_t>(m_rowids.size());
        kept.cells.resize(kept.cells.size() + n, 0);
        kept.tags.resize(kept.tags.size() + n, TagNull);
        m_rowids.push_back(wanted);
        m_versions.push_back(stored);
        m_status.push_back(Status::Clean);
        copyRow(fresh, next);
        added.push_back(fresh);
    }
    if (changed.empty() && added.empty() && gone.empty())
        return true;

    const auto keyOf = [this](uint32_t r) { return m_rowids[r]; };
    // Halving finds the row at once where the list is in key order; the plain search catches a row
    // that stands where it was typed. -1 means the row is not listed.
    const auto indexIn = [&](const std::vector<uint32_t>& rows, uint32_t row) -> int {
        const size_t place = placeByKey(rows, m_rowids[row], keyOf);
        if (place < rows.size() && rows[place] == row)
            return static_cast<int>(place);
        const auto found = std::find(rows.begin(), rows.end(), row);
        return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
    };
    const int before = m_current;
    {
        Changing changing(*this);
        const auto hide = [&](int at) {
            emit rowsAboutToBeRemoved(at);
            m_visible.erase(m_visible.begin() + at);
            // As a removal does: the place goes to the row that followed, or at the end to the one before.
            if (m_current > at || m_current >= recordCount())
                --m_current;
            m_eof = m_visible.empty();
            emit rowsRemoved();
        };
        // A row put in at or above the current one pushes it down, and m_current follows so as to
        // stay on the same row: 4 becomes 5 after an insertion at 2. In an empty list the new row
        // becomes the current one.
        const auto show = [&](uint32_t row) {
            const auto at = static_cast<int>(placeByKey(m_visible, m_rowids[row], keyOf));
            emit rowsAboutToBeInserted(at);
            m_visible.insert(m_visible.begin() + at, row);
            if (m_current >= at)
                ++m_current;
            else if (m_current < 0)
                m_current = 0;
            m_eof = false;
            emit rowsInserted();
        };
        for (const uint32_t row : changed) {
            // The folded text is renewed before the filter is asked, because the filter reads it.
            // The change may carry the row either way across the filter: it stays and is
            // announced, leaves the view, or enters it if m_rows still lists it.
            refoldRow(row);
            const int at = indexIn(m_visible, row);
            const bool wanted = passesFilter(row);
            if (at >= 0 && wanted)
                emit rowChanged(at);
            else if (at >= 0)
                hide(at);
            else if (wanted && indexIn(m_rows, row) >= 0)
                show(row);
        }
        for (const uint32_t row : gone) {
            m_status[row] = Status::Dead;
            if (const int at = indexIn(m_visible, row); at >= 0)
                hide(at);
            if (const int listed = indexIn(m_rows, row); listed >= 0)
                m_rows.erase(m_rows.begin() + listed);
        }
        for (const uint32_t row : added) {
            refoldRow(row);
            m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(placeByKey(m_rows, m_rowids[row], keyOf)), row);
            if (passesFilter(row))
                show(row);
        }
    }
    // A position that did not change may stand for another row: when the current row 3 is removed,
    // 3 is now the row that followed it. So a removal is announced even if the number is the same.
    if (m_current != before || !gone.empty())
        emit currentChanged(m_current);
    return true;
}

// Counted, so that several holders may overlap. While any hold stands, catchUp() only waits, and
// applyUpdates() leaves typed values in place when another desk changed the row.
void Dataset::hold()
{
    ++m_holds;
}

// A release without a hold is ignored. The last one starts the catch-up that waited, unless an
// edit or pending changes still stand; then the end of those does it.
void Dataset::release()
{
    if (m_holds == 0 || --m_holds > 0)
        return;
    if (m_refreshWanted && m_state == State::Browse && m_changeLog.empty())
        catchUp();
}

Dataset::~Dataset() = default;

// The reason is raised by open(), requireActive() and heldOrStoredRows() in place of a general
// message, until rebind() clears it.
void Dataset::setUnavailable(const QString& why)
{
    close();
    m_unavailable = why;
}

void Dataset::requireActive() const
{
    if (m_state != State::Inactive)
        return;
    if (!m_unavailable.isEmpty())
        throw DbError(m_unavailable);
    // The user's words, not the dataset's name: the data stayed closed after a failure that was shown then.
    throw DbError(QStringLiteral("Dane nie są dostępne: nie zostały otwarte z powodu wcześniejszego błędu, o którym "
                                 "mówił poprzedni komunikat. Usuń jego przyczynę i uruchom program ponownie."));
}

void Dataset::open()
{
    if (m_state != State::Inactive)
        return;
    if (!m_unavailable.isEmpty())
        throw DbError(m_unavailable);
    load();
}

// Reads the whole table into local lists and moves them into the members only when the reading has
// ended, so a failure on the way leaves the former rows, state and current row as they were.
// Afterwards the physical rows count from 0 again and nothing is pending, which is why the callers
// come here only when no edit or logged change would be lost.
void Dataset::load()
{
    if (m_table.isEmpty())
        throw DbError(
            QStringLiteral("Błąd programu: zapytanie „%1” nie wskazuje jednej tabeli do odczytania.").arg(m_sql));
    Backend& backend = m_connection->backend();
    // Before the read: whatever changes after the mark is read again by what changed since, never missed.
    QString mark = backend.changeMark();
    const std::unique_ptr<TableReader> reader = backend.readTable(m_table);
    std::vector<Column> columns;
    for (const TableColumn& column : reader->columns())
        columns.push_back({column.name, column.type});
    const int n = static_cast<int>(columns.size());

    RowStorage store;
    std::vector<int64_t> rowids, versions;
    {
        // Sized once from the table's own figures, so reading does not copy the storage over and over.
        const auto [rows, bytes] = backend.sizeOf(m_table);
        // The figures only guide the reservation, so they are held within bounds: a negative count
        // becomes 0 instead of a huge size_t, and an excessive one does not ask for endless
        // memory. A table larger than its figure is still read in full, as the vectors grow.
        const auto r = static_cast<size_t>(std::clamp<int64_t>(rows, 0, 50'000'000));
        rowids.reserve(r);
        versions.reserve(r);
        store.cells.reserve(r * static_cast<size_t>(n));
        store.tags.reserve(r * static_cast<size_t>(n));
        store.arena.reserve(static_cast<size_t>(std::clamp<int64_t>(bytes, 0, 1'000'000'000)));
    }
    int64_t key = 0, version = 0;
    while (reader->next(key, version, store)) {
        rowids.push_back(key);
        versions.push_back(version);
    }

    {
        Changing changing(*this);
        emit aboutToReset();
        m_columns = std::move(columns);
        dropFolded();
        // Give back what the estimate over-reserved, unless it is little.
        if (store.arena.capacity() > store.arena.size() + store.arena.size() / 2 + 4096)
            store.arena.shrink_to_fit();
        // With 1000 cells read, a capacity up to 1000 + 500 + 512 = 2012 is kept and a larger one
        // given back. The tags were reserved with the same figure, so they follow the decision
        // made for the cells.
        if (store.cells.capacity() > store.cells.size() + store.cells.size() / 2 + 512) {
            store.cells.shrink_to_fit();
            store.tags.shrink_to_fit();
        }
        m_shared = std::make_shared<RowStorage>(std::move(store)); // a snapshot keeps the rows it was taken of
        m_rowids = std::move(rowids);
        m_versions = std::move(versions);
        m_status.assign(m_rowids.size(), Status::Clean);
        m_rows.resize(m_rowids.size());
        for (uint32_t r = 0; r < m_rows.size(); ++r)
            m_rows[r] = r;
        m_changeLog.clear();
        m_errors.clear();
        m_removals.clear();
        m_refreshWanted = false; // everything is read now
        m_wanted = {};
        m_mark = std::move(mark);
        m_readWhole = static_cast<uint32_t>(m_rowids.size());
        m_keyOrdered = std::is_sorted(m_rowids.begin(), m_rowids.end());
        m_keyIndex.clear();
        m_state = State::Browse;
        // The filter outlives the reading, but its column names have to be tied to the new column
        // numbers. When that fails the filter is switched off and all rows are shown, so a changed
        // table can still be opened.
        if (m_expression) {
            try {
                m_expression->bind([this](const QString& column) { return columnIndex(column); });
            } catch (const DbError&) {
                m_filtered = false;
            }
        }
        rebuildVisible();
        m_current = m_visible.empty() ? -1 : 0;
        m_eof = m_visible.empty();
        emit reset();
    }
    // Sent after the scope above has ended, so that a listener may move the current row in answer;
    // during reset() such a call is ignored.
    emit currentChanged(m_current);
    emit stateChanged(m_state);
}

// An edit in progress and the pending changes are dropped, not written. The storage is replaced by
// a new one, not emptied, since snapshots may still share it. The filter and the count of holds
// survive, and the state is already Inactive when reset() is sent, so listeners find the dataset
// closed.
void Dataset::close()
{
    if (m_state == State::Inactive)
        return;
    {
        Changing changing(*this);
        emit aboutToReset();
        m_state = State::Inactive;
        m_columns.clear();
        dropFolded();
        m_shared = std::make_shared<RowStorage>();
        m_rowids = {};
        m_versions = {};
        m_status = {};
        m_rows = {};
        m_visible = {};
        m_changeLog.clear();
        m_errors.clear();
        m_removals.clear();
        m_uncertain.reset();
        m_wanted = {};
        m_refreshWanted = false;
        m_mark.clear();
        m_readWhole = 0;
        m_keyIndex.clear();
        m_current = -1;
        m_eof = true;
        emit reset();
    }
    emit currentChanged(m_current);
    emit stateChanged(m_state);
}

QString Dataset::columnName(int column) const
{
    return m_columns.at(static_cast<size_t>(column)).name;
}
FieldType Dataset::columnType(int column) const
{
    return m_columns.at(static_cast<size_t>(column)).type;
}

int Dataset::columnIndex(const QString& name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

// For columns the program itself relies on: a missing one becomes an error in the user's words,
// where columnIndex() leaves the -1 to the caller.
int Dataset::columnOrThrow(const QString& name) const
{
    requireActive();
    const int c = columnIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("W tabeli „%1” bazy danych nie ma kolumny „%2”: plik pochodzi z innej wersji "
                                     "programu albo został zmieniony innym programem.")
                          .arg(m_table, name));
    return c;
}

// The column's texts in one letter case, folded at the first request and kept for the next. All
// physical rows are included, listed or not, so that the physical index leads straight to the
// cell. nullptr means the folded texts do not fit. Use the pointer at once: folding another column
// or dropFolded() may end its life.
const Dataset::FoldedColumn* Dataset::foldedColumn(int column, bool lower) const
{
    for (const FoldedColumn& f : m_folded)
        if (f.column == column && f.lower == lower)
            return f.complete ? &f : nullptr;
    FoldedColumn f;
    f.column = column;
    f.lower = lower;
    f.cells.reserve(m_rowids.size());
    for (uint32_t r = 0; r < m_rowids.size(); ++r) {
        if (!foldInto(f, r)) {
            // Too large to keep: remembered, so that rows are folded one by one without trying again per row.
            m_folded.push_back({column, lower, false, true, {}, {}});
            return nullptr;
        }
    }
    m_folded.push_back(std::move(f));
    return &m_folded.back();
}

// Appends the row's folded text to f.text and packs its place the way the arena cells do.
// UINT64_MAX marks a cell that is no text; no text can be packed to that value, because offset and
// length together never exceed UINT32_MAX. False means the text has no room.
bool Dataset::foldInto(FoldedColumn& f, uint32_t row) const
{
    if (f.cells.size() <= row)
        f.cells.resize(static_cast<size_t>(row) + 1, UINT64_MAX);
    const size_t i = static_cast<size_t>(row) * m_columns.size() + static_cast<size_t>(f.column);
    if (store().tags[i] != TagText) {
        f.cells[row] = UINT64_MAX;
        return true;
    }
    const QString text = QString::fromUtf8(store().arena.data() + (store().cells[i] >> 32),
                                           static_cast<qsizetype>(store().cells[i] & 0xFFFFFFFFu));
    // Folded as Unicode text, not byte by byte, so "ł" and "Ł" come together as well. The byte
    // length may change on the way, hence the length is taken from the folded text.
    const QByteArray folded = (f.lower ? text.toLower() : text.toUpper()).toUtf8();
    if (f.text.size() + static_cast<size_t>(folded.size()) > UINT32_MAX)
        return false;
    f.cells[row] = (static_cast<uint64_t>(f.text.size()) << 32) | static_cast<uint64_t>(folded.size());
    f.text.append(folded.constData(), static_cast<size_t>(folded.size()));
    return true;
}

void Dataset::refoldRow(uint32_t row)
{
    // Another desk's change folds its own row again, not the column: the new text goes at the end.
    for (FoldedColumn& f : m_folded) {
        if (!f.complete)
            continue;
        // The new text lies behind the others, out of row order, so sieveBySubstring() may no
        // longer walk the texts and the rows in step.
        f.ordered = false;
        // When the text does not fit, the entry stays but is emptied and marked incomplete:
        // foldedColumn() then answers nullptr for it instead of folding the whole column again at
        // each question.
        if (!foldInto(f, row)) {
            f.complete = false;
            f.text = {};
            f.cells = {};
        }
    }
}

// No value for a cell that is not text, and for a column too large to fold; the filter then has
// only the cell itself to go by.
std::optional<std::string_view> Dataset::foldedText(uint32_t row, int column, bool lower) const
{
    const FoldedColumn* cache = foldedColumn(column, lower);
    if (!cache || row >= cache->cells.size() || cache->cells[row] == UINT64_MAX)
        return std::nullopt;
    const uint64_t cell = cache->cells[row];
    return std::string_view(cache->text.data() + (cell >> 32), cell & 0xFFFFFFFFu);
}

// The quick way for a filter that is one search for a text in a folded column. True means
// m_visible has been rebuilt; false, for any other filter or a column too large to fold, leaves
// m_visible alone and the rows to rebuildVisible(). m_expression must be set.
bool Dataset::sieveBySubstring()
{
    const auto search = m_expression->foldedSubstring();
    const FoldedColumn* cache = search ? foldedColumn(search->column, search->lower) : nullptr;
    if (!cache)
        return false;
    // The folded texts of all rows lie end to end in physical order: one search over them finds every row that
    // holds the text; a hit that runs over a row's end is no hit, and the search goes on past its first byte. Once
    // a row was folded again its text lies elsewhere, and each row is looked at on its own.
    const std::string_view all(cache->text);
    const std::string_view needle = search->needle;
    std::vector<uint8_t> hit(cache->cells.size(), 0);
    if (!cache->ordered) {
        for (uint32_t r = 0; r < cache->cells.size(); ++r)
            if (cache->cells[r] != UINT64_MAX)
                hit[r] = all.substr(cache->cells[r] >> 32, cache->cells[r] & 0xFFFFFFFFu).find(needle) !=
                         std::string_view::npos;
    }
    uint32_t row = 0;
    const auto rowEnd = [&](uint32_t r) { return (cache->cells[r] >> 32) + (cache->cells[r] & 0xFFFFFFFFu); };
    // With the rows "xa" and "bab" the texts lie as "xabab", ending at 2 and 5. Looking for "ab",
    // the hit at 1 would end at 3, past the first row's end, so the search goes on from 2; the hit
    // at 3 ends at 5 and marks the second row. After a true hit the search jumps to the row's end,
    // so a row with many hits costs one.
    for (size_t at = cache->ordered ? all.find(needle) : std::string_view::npos; at != std::string_view::npos;) {
        while (row < cache->cells.size() && (cache->cells[row] == UINT64_MAX || rowEnd(row) <= at))
            ++row;
        if (row == cache->cells.size())
            break;
        if (at + needle.size() <= rowEnd(row)) {
            hit[row] = 1;
            at = all.find(needle, rowEnd(row));
        } else {
            at = all.find(needle, at + 1);
        }
    }
    // Built by going through m_rows, which keeps the order of the list and leaves out rows that
    // were removed but still have their text in the cache.
    m_visible.clear();
    for (uint32_t r : m_rows) {
        // A number folded is its text; NULL never matches. Both are rare here and take the general way.
        if (hit[r] || (cache->cells[r] == UINT64_MAX && m_expression->matches(RowAccess(*this, r))))
            m_visible.push_back(r);
    }
    return true;
}

// The physical index behind the current position. It raises a message for the user when no row is
// selected, so callers need no check of their own.
uint32_t Dataset::physical() const
{
    if (m_current < 0 || m_current >= recordCount())
        throw DbError(QStringLiteral("Nie wybrano wiersza: zaznacz go na liście i spróbuj ponownie."));
    return m_visible[static_cast<size_t>(m_current)];
}

Value Dataset::cellValue(uint32_t row, int column) const
{
    return cellOf(store(), static_cast<size_t>(row) * m_columns.size() + static_cast<size_t>(column));
}

std::string_view Dataset::cellText(uint32_t row, int column) const
{
    return cellValue(row, column).s;
}

QVariant Dataset::toVariant(uint32_t row, int column) const
{
    return variantOf(cellValue(row, column), m_columns[static_cast<size_t>(column)].type);
}

// An unknown column raises even in an empty table, while the absence of a current row merely gives
// an empty value.
QVariant Dataset::fieldValue(const QString& name) const
{
    const int c = columnOrThrow(name);
    if (m_current < 0)
        return {};
    return toVariant(physical(), c);
}

QVariant Dataset::value(int row, int column) const
{
    return toVariant(m_visible.at(static_cast<size_t>(row)), column);
}

int64_t Dataset::rowKey(int row) const
{
    return m_rowids.at(m_visible.at(static_cast<size_t>(row)));
}

// A view straight into the arena, without a copy: it must not be kept past the next change of the
// dataset, as a growing arena may move. A number or NULL gives no value.
std::optional<std::string_view> Dataset::storedText(int row, int column) const
{
    const size_t i =
        static_cast<size_t>(m_visible.at(static_cast<size_t>(row))) * m_columns.size() + static_cast<size_t>(column);
    const RowStorage& s = store();
    if (s.tags[i] != TagText)
        return std::nullopt;
    return std::string_view(s.arena.data() + (s.cells[i] >> 32), s.cells[i] & 0xFFFFFFFFu);
}

// Counted in bytes of UTF-8, not in letters, so "łó" has 4. A number counts as its decimal text,
// with at most 15 significant digits for a real: -15 has 3 and 2.5 has 3. NULL has 0.
size_t Dataset::storedLength(int row, int column) const
{
    const Value v = cellValue(m_visible.at(static_cast<size_t>(row)), column);
    switch (v.kind) {
    case Value::Kind::Text:
        return v.s.size();
    case Value::Kind::Int:
        return static_cast<size_t>(QByteArray::number(static_cast<qlonglong>(v.i)).size());
    case Value::Kind::Real:
        return static_cast<size_t>(QByteArray::number(v.d, 'g', 15).size());
    default:
        return 0;
    }
}

QString Dataset::displayText(int row, int column) const
{
    const QVariant v = value(row, column);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(shortDateFormat());
    return v.toString();
}

// The new text goes to the end of the arena and the old one is not overwritten. edit() depends on
// this, because its backup keeps offsets and not the texts themselves.
void Dataset::storeText(uint32_t row, int column, std::string_view text)
{
    if (store().arena.size() + text.size() > UINT32_MAX)
        throw DbError(QStringLiteral("Tabela „%1” jest zbyt duża, by zmieścić ją w pamięci.").arg(m_table));
    const size_t i = static_cast<size_t>(row) * m_columns.size() + static_cast<size_t>(column);
    RowStorage& s = writable();
    // The offset is the arena's size before the text is added, so the cell has to be written
    // before the append.
    s.cells[i] = (static_cast<uint64_t>(s.arena.size()) << 32) | text.size();
    s.tags[i] = TagText;
    s.arena.append(text);
}

void Dataset::storeNull(uint32_t row, int column)
{
    const size_t i = static_cast<size_t>(row) * m_columns.size() + static_cast<size_t>(column);
    RowStorage& s = writable();
    s.cells[i] = 0;
    s.tags[i] = TagNull;
}

// Turns a value into the column's declared type and puts it into the current row, which must be
// under edit. Strings are accepted for each type, as typed by the user; a blank one means NULL,
// except in a text column, where it is kept as text. A value that cannot be converted raises
// before its cell is touched, so the field keeps what it held. The caption, if given, names the
// field in the message.
void Dataset::setFieldValue(const QString& name, const QVariant& value, const QString& caption)
{
    const int c = columnOrThrow(name);
    if (m_state != State::Insert && m_state != State::Edit)
        throw DbError(
            QStringLiteral("Błąd programu: pole „%1” zmieniono poza edycją wiersza tabeli „%2”.").arg(name, m_table));
    const uint32_t row = physical();
    // The cached folded texts no longer match the row, so they are dropped and folded again when a
    // filter next asks for them.
    dropFolded();
    const size_t i = static_cast<size_t>(row) * m_columns.size() + static_cast<size_t>(c);
    const FieldType type = m_columns[static_cast<size_t>(c)].type;
    const QString field =
        caption.isEmpty() ? m_columns[static_cast<size_t>(c)].name : QStringLiteral("„%1”").arg(caption);

    const bool isString = value.typeId() == QMetaType::QString;
    const bool emptyDate = (value.typeId() == QMetaType::QDate && !value.toDate().isValid()) ||
                           (value.typeId() == QMetaType::QDateTime && !value.toDateTime().isValid());
    const QString text = isString ? value.toString() : QString();
    if (value.isNull() || !value.isValid() || emptyDate ||
        (isString && type != FieldType::Text && text.trimmed().isEmpty())) {
        storeNull(row, c);
    } else {
        switch (type) {
        case FieldType::Text: {
            const QByteArray utf8 =
                (value.typeId() == QMetaType::QDate ? formatStoredDate(value.toDate()) : value.toString()).toUtf8();
            storeText(row, c, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
            break;
        }
        case FieldType::Integer: {
            bool ok = false;
            const qlonglong n = isString ? text.trimmed().toLongLong(&ok) : value.toLongLong(&ok);
            // A double is accepted for an integer column only when it is whole: 12.0 equals the
            // converted 12 and passes, while 12.5 equals no integer and raises.
            if (!ok || (!isString && value.typeId() == QMetaType::Double && value.toDouble() != double(n)))
                throw DbError(QStringLiteral("„%1” nie jest poprawną liczbą całkowitą dla pola %2.")
                                  .arg(value.toString(), field));
            writable().cells[i] = static_cast<uint64_t>(n);
            writable().tags[i] = TagInt;
            break;
        }
        case FieldType::Real: {
            bool ok = false;
            // A decimal comma is read as a point, so "12,5" gives 12.5. No grouping of digits is
            // understood: "1.234,5" becomes "1.234.5" and is refused.
            const double d = isString
                                 ? QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)
                                 : value.toDouble(&ok);
            if (!ok)
                throw DbError(
                    QStringLiteral("„%1” nie jest poprawną liczbą dla pola %2.").arg(value.toString(), field));
            writable().cells[i] = doubleBits(d);
            writable().tags[i] = TagReal;
            break;
        }
        case FieldType::Date: {
            QDate d;
            if (value.typeId() == QMetaType::QDate)
                d = value.toDate();
            else if (value.typeId() == QMetaType::QDateTime)
                d = value.toDateTime().date();
            else
                d = parseTypedDate(text.trimmed());
            if (!d.isValid())
                throw DbError(QStringLiteral("„%1” nie jest poprawną datą dla pola %2.").arg(value.toString(), field));
            // The cell holds a date as text, tagged as text; variantOf() makes a QDate of it again
            // by the column's type.
            const QByteArray iso = formatStoredDate(d).toUtf8();
            storeText(row, c, std::string_view(iso.constData(), static_cast<size_t>(iso.size())));
            break;
        }
        }
    }
    // Set even if the value is the one already there. For a new row this mark alone tells post()
    // that something was entered; for an edited row post() compares the cells.
    m_modified = true;
    emit rowChanged(m_current);
}

// Adds a row of NULLs that no list mentions yet. Its status is Dead, which here stands for "not in
// the database": writeRow() takes it for an insert, and post() in a cached dataset turns it into
// Inserted.
uint32_t Dataset::appendPhysicalRow()
{
    const auto row = static_cast<uint32_t>(m_rowids.size());
    dropFolded();
    RowStorage& s = writable();
    s.cells.resize(s.cells.size() + m_columns.size(), 0);
    s.tags.resize(s.tags.size() + m_columns.size(), TagNull);
    m_rowids.push_back(0);
    m_versions.push_back(0);
    m_status.push_back(Status::Dead);
    return row;
}

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// The new row goes before the current one, or first into an empty list. An edit in progress is
// posted beforehand; if that raises, no row is added.
void Dataset::insert()
{
    requireActive();
    if (m_state != State::Browse)
        post();
    const uint32_t row = appendPhysicalRow();
    const int at = m_current < 0 ? 0 : m_current;
    // The place in m_rows is looked up from the visible row there, so both lists agree on the
    // order even with hidden rows between. With the rows 0, 1, 2, 3, of which 1 and 3 are shown
    // and 3 is current, the new row 4 gives 0, 1, 2, 4, 3 and 1, 4, 3.
    const auto rowsAt = static_cast<size_t>(at) < m_visible.size()
                            ? std::find(m_rows.begin(), m_rows.end(), m_visible[static_cast<size_t>(at)])
                            : m_rows.end();
    {
        Changing changing(*this);
        emit rowsAboutToBeInserted(at);
        m_rows.insert(rowsAt, row);
        m_visible.insert(m_visible.begin() + at, row);
        m_current = at;
        m_eof = false;
        m_modified = false;
        emit rowsInserted();
    }
    setState(State::Insert);
    emit currentChanged(m_current);
}

// Does nothing if the row is already being edited, so the backup keeps the values from before the
// first change. In an empty list it begins a new row.
void Dataset::edit()
{
    requireActive();
    if (m_state == State::Insert || m_state == State::Edit)
        return;
    if (isEmpty()) {
        insert();
        return;
    }
    const size_t base = static_cast<size_t>(physical()) * m_columns.size();
    const RowStorage& s = store();
    // Only the packed cells are saved. The texts they point at stay in the arena, as replaced text
    // is never reclaimed between complete reads, so cancel() can bring the row back by copying the
    // cells. Compacting the arena during an edit would break this.
    m_backupCells.assign(s.cells.begin() + static_cast<ptrdiff_t>(base),
                         s.cells.begin() + static_cast<ptrdiff_t>(base + m_columns.size()));
    m_backupTags.assign(s.tags.begin() + static_cast<ptrdiff_t>(base),
                        s.tags.begin() + static_cast<ptrdiff_t>(base + m_columns.size()));
    m_modified = false;
    setState(State::Edit);
}

// Texts are compared by their bytes, because the same text typed again lies elsewhere: "Jan" at
// offset 40 and "Jan" at offset 90 have different cells but are equal. Other cells are compared by
// tag and bits.
bool Dataset::rowEqualsBackup(uint32_t row) const
{
    const size_t base = static_cast<size_t>(row) * m_columns.size();
    const RowStorage& s = store();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const uint8_t tag = s.tags[base + c];
        if (tag != m_backupTags[c])
            return false;
        if (tag == TagText) {
            const uint64_t now = s.cells[base + c], before = m_backupCells[c];
            const std::string_view a(s.arena.data() + (now >> 32), now & 0xFFFFFFFFu);
            const std::string_view b(s.arena.data() + (before >> 32), before & 0xFFFFFFFFu);
            if (a != b)
                return false;
        } else if (s.cells[base + c] != m_backupCells[c]) {
            return false;
        }
    }
    return true;
}

// A row is logged once, at the place of its first change, and applyUpdates() writes the rows in
// that order. Only the status follows later changes.
void Dataset::markPending(uint32_t row, Status status)
{
    if (std::find(m_changeLog.begin(), m_changeLog.end(), row) == m_changeLog.end())
        m_changeLog.push_back(row);
    m_status[row] = status;
}

bool Dataset::passesFilter(uint32_t row) const
{
    if (!m_filtered || !m_expression)
        return true;
    return m_expression->matches(RowAccess(*this, row));
}

// Ends the edit. The editors hand over their text first, and a value they cannot store raises with
// the edit still open. An untouched new row is dropped, and a row equal to its backup goes back to
// browsing without a write; otherwise the row is written at once or, in a cached dataset, logged.
void Dataset::post()
{
    if (m_state != State::Insert && m_state != State::Edit)
        return;
    for (FieldEditor* editor : m_editors)
        editor->writeToField();

    const uint32_t row = physical();
    if (m_state == State::Insert && !m_modified) {
        cancel(); // nothing was typed into the new row
        return;
    }
    if (m_state == State::Edit && rowEqualsBackup(row)) {
        setState(State::Browse);
        emit rowChanged(m_current);
        return;
    }
    if (!m_cached) {
        // If the database refuses with an error instead, the exception leaves from here with the
        // state still Insert or Edit, so the typed values stay and can be corrected.
        if (!writeRow(row)) {
            // Another desk changed or deleted the row: it shows what the server holds now.
            setState(State::Browse);
            refreshAfterConflict({row});
            throw DbError(changedElsewhere());
        }
        m_status[row] = Status::Clean;
        if (m_refreshWanted && m_holds == 0) {
            setState(State::Browse);
            catchUp();
            return;
        }
    } else {
        // An Inserted row stays Inserted however often it is edited again, so it is written as one
        // insert with its last values. Dead is the status of a row just typed in.
        markPending(row, m_status[row] == Status::Clean  ? Status::Modified
                         : m_status[row] == Status::Dead ? Status::Inserted
                                                         : m_status[row]);
    }
    const int at = m_current;
    setState(State::Browse);
    emit rowChanged(at);
    // A saved row the filter does not accept leaves the view but stays in m_rows, since it is
    // still in the table.
    if (!passesFilter(row))
        removeVisibleRow(at, false);
}

void Dataset::removeVisibleRow(int at, bool alsoFromRows)
{
    {
        Changing changing(*this);
        const uint32_t row = m_visible[static_cast<size_t>(at)];
        emit rowsAboutToBeRemoved(at);
        m_visible.erase(m_visible.begin() + at);
        if (alsoFromRows) {
            const auto it = std::find(m_rows.begin(), m_rows.end(), row);
            // Notes which row followed, so that restoreRows() can put this one back if its delete
            // is refused. Removing 7 from 4, 7, 9 records 9, and removing the last row records
            // UINT32_MAX. The rising number tells which removal was the latest.
            m_removals[row] = {std::next(it) == m_rows.end() ? UINT32_MAX : *std::next(it), ++m_removalCount};
            m_rows.erase(it);
        }
        // Whoever hears of the removal may read the current row: it is one that is there. The removed row's place
        // goes to the row that followed it, or at the end to the one before; another row current stays current.
        if (m_current > at || m_current >= recordCount())
            --m_current;
        m_eof = m_visible.empty();
        emit rowsRemoved();
    }
    setCurrentInternal(m_current);
}

void Dataset::cancel()
{
    struct RefreshAfter {
        Dataset& d;
        ~RefreshAfter()
        {
            if (d.m_refreshWanted && d.m_state == State::Browse && d.m_changeLog.empty())
                d.catchUp();
        }
    } refreshAfter{*this};
    if (m_state == State::Insert) {
        const int at = m_current;
        // The physical row stays behind, unlisted: taking it out would shift the indexes of the
        // rows after it.
        m_status[physical()] = Status::Dead;
        m_modified = false;
        m_state = State::Browse; // the row indicator of the removed row is not redrawn as "*"
        removeVisibleRow(at, true);
        emit stateChanged(m_state);
    } else if (m_state == State::Edit) {
        const size_t base = static_cast<size_t>(physical()) * m_columns.size();
        dropFolded();
        RowStorage& s = writable();
        std::copy(m_backupCells.begin(), m_backupCells.end(), s.cells.begin() + static_cast<ptrdiff_t>(base));
        std::copy(m_backupTags.begin(), m_backupTags.end(), s.tags.begin() + static_cast<ptrdiff_t>(base));
        setState(State::Browse);
        emit rowChanged(m_current);
    }
}

// Logged changes are not undone one by one: the table is read anew, which also brings other desks'
// changes. The current row is restored by position, not by key. With nothing logged only the edit
// in progress is dropped.
void Dataset::cancelUpdates()
{
    cancel();
    if (m_changeLog.empty())
        return;
    const int at = m_current;
    close();
    open();
    setCurrentRow(at);
}

// A row being typed is cancelled, and one never applied is dropped with its log entry and error,
// as the database does not know it. Any other row is deleted in the database at once or, in a
// cached dataset, logged and taken from the list now; applyUpdates() puts it back if the delete is
// refused.
void Dataset::remove()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    const int at = m_current;
    const uint32_t row = physical();
    if (m_status[row] == Status::Inserted) {
        m_status[row] = Status::Dead;
        m_changeLog.erase(std::find(m_changeLog.begin(), m_changeLog.end(), row));
        std::erase_if(m_errors, [row](const auto& entry) { return entry.first == row; });
    } else if (!m_cached) {
        // writeRow() chooses its statement by the status, so the row has to be Deleted during the
        // call. When the delete fails or is not applied, the status goes back to Clean while the
        // row is still in the list.
        m_status[row] = Status::Deleted;
        bool applied;
        try {
            applied = writeRow(row);
        } catch (...) {
            m_status[row] = Status::Clean;
            throw;
        }
        if (!applied) {
            m_status[row] = Status::Clean;
            refreshAfterConflict({row});
            throw DbError(changedElsewhere());
        }
        m_status[row] = Status::Dead;
    } else {
        markPending(row, Status::Deleted);
    }
    removeVisibleRow(at, true);
}

// Deleted rows are deleted, Inserted and Dead ones inserted, all others updated. False means the
// row is no longer stored at the version read here and nothing was written; an error of the
// database raises.
bool Dataset::writeRow(uint32_t row)
{
    Backend& backend = m_connection->backend();
    const Status status = m_status[row];
    if (status == Status::Deleted)
        return backend.deleteRow(m_table, m_rowids[row], m_versions[row]);
    const bool inserting = status == Status::Inserted || status == Status::Dead;
    QStringList names;
    std::vector<Value> values;
    for (int c = 0; c < columnCount(); ++c) {
        const Value v = cellValue(row, c);
        // An insert leaves NULL columns out, so the table's own defaults apply. An update has to
        // name them, or a field the user emptied would keep its old value in the database.
        if (inserting && v.kind == Value::Kind::Null)
            continue;
        names << m_columns[static_cast<size_t>(c)].name;
        values.push_back(v);
    }
    const Backend::Written written = inserting
                                         ? backend.insertRow(m_table, names, values)
                                         : backend.updateRow(m_table, m_rowids[row], m_versions[row], names, values);
    // The next update or delete of this row names this key and version, so without them it would
    // be taken for a conflict.
    if (written.applied) {
        m_rowids[row] = written.key;
        m_versions[row] = written.version;
    }
    return written.applied;
}

QString Dataset::changedElsewhere()
{
    return QStringLiteral("Inny użytkownik zmienił lub usunął ten rekord, zanim zapisano zmiany. Rekord pokazuje "
                          "teraz dane zapisane w bazie: wprowadź zmiany jeszcze raz.");
}

QVariantList Dataset::rowValues(uint32_t row) const
{
    QVariantList values;
    for (int c = 0; c < columnCount(); ++c)
        values << toVariant(row, c);
    return values;
}

// What the server did with the uncertain apply, now that it can tell: what it stored is no longer pending (a row
// changed again since goes on as an edit of the stored row), what it did not store is written as before.
bool Dataset::settleUncertain(QString* why)
{
    const Backend::Stored stored = m_connection->backend().commitStored(m_uncertain->token, why);
    // Still no answer: m_uncertain is kept, so the next apply asks again before it writes
    // anything.
    if (stored == Backend::Stored::Unknown)
        return false;
    const Uncertain uncertain = std::move(*m_uncertain);
    m_uncertain.reset();
    if (stored == Backend::Stored::No)
        return true;
    // applyUpdates() put the former keys and versions back when the connection broke. As the
    // server did store the rows, those given by the writes are taken from the record now.
    for (const UncertainRow& r : uncertain.rows) {
        m_rowids[r.row] = r.key;
        m_versions[r.row] = r.version;
        const auto logged = std::find(m_changeLog.begin(), m_changeLog.end(), r.row);
        const bool pending = logged != m_changeLog.end();
        if (r.status == Status::Deleted) {
            m_status[r.row] = Status::Dead;
            if (pending)
                m_changeLog.erase(logged);
        } else if (m_status[r.row] == Status::Dead) {
            m_status[r.row] = Status::Deleted; // dropped here since: it goes from the server too
            if (!pending)
                m_changeLog.push_back(r.row);
        } else if (pending && rowValues(r.row) == r.values) {
            // The row holds the same values as when it was sent, so nothing is left to write.
            m_status[r.row] = Status::Clean;
            m_changeLog.erase(logged);
        } else {
            m_status[r.row] = Status::Modified;
            if (!pending)
                m_changeLog.push_back(r.row);
        }
    }
    return true;
}

QString Dataset::changedWhileHeld()
{
    return QStringLiteral("Inny użytkownik zmienił lub usunął ten rekord, zanim zapisano zmiany. Okno pokazuje nadal "
                          "wpisane dane, których nie zapisano: wybierz „Anuluj”, otwórz rekord ponownie i wprowadź "
                          "zmiany jeszcze raz.");
}

QString Dataset::deletedWhileHeld()
{
    return QStringLiteral("Rekord usunięto na innym stanowisku, zanim zapisano zmiany: wybierz „Anuluj”, a jeśli "
                          "rekord jest nadal potrzebny, dodaj go ponownie.");
}

bool Dataset::isCurrentStored()
{
    return m_current >= 0 && isStored(physical());
}

// A read that fails counts as "stored", so a lost connection is not reported to the user as a
// deleted record.
bool Dataset::isStored(uint32_t row)
{
    try {
        const std::unique_ptr<TableReader> reader = m_connection->backend().readRow(m_table, m_rowids[row]);
        RowStorage scratch; // the typed values the dataset holds stay as they are
        int64_t key = 0, version = 0;
        return reader->next(key, version, scratch);
    } catch (const DbError&) {
        return true;
    }
}

// Writes the logged changes in one transaction and returns how many were refused, with their
// reasons in m_errors. Each row has its own savepoint, so a refused row is undone alone and the
// others still go through. `lost` takes the text of a failed statement, and once it is set nothing
// of this apply counts as stored. At the end, written rows leave the log, refused ones stay in it
// or return to the list, and conflicting ones are read again.
int Dataset::applyUpdates()
{
    requireActive();
    post();
    m_errors.clear();
    // The fate of an earlier commit has to be known before anything is written, or its inserts
    // could be stored twice. While the server cannot tell, all logged rows are refused for that
    // reason and stay logged.
    if (m_uncertain) {
        QString why;
        if (!settleUncertain(&why)) {
            for (uint32_t row : m_changeLog)
                m_errors.emplace_back(row, why);
            return static_cast<int>(m_errors.size());
        }
        if (m_changeLog.empty() && m_refreshWanted)
            catchUp();
    }
    if (m_changeLog.empty())
        return 0;
    Backend& backend = m_connection->backend();

    // Keys and versions as they were, for a transaction the engine drops after rows were written.
    const std::vector<int64_t> keys = m_rowids, versions = m_versions;
    std::vector<uint32_t> written;
    std::vector<std::pair<uint32_t, QString>> refused;
    std::vector<uint32_t> conflicts;                    // changed or deleted by another desk since they were read
    std::optional<QString> lost = backend.run("BEGIN"); // set: nothing of this apply is stored
    for (uint32_t row : m_changeLog) {
        if (lost || (lost = backend.run("SAVEPOINT apply_row")))
            break;
        try {
            if (writeRow(row)) {
                written.push_back(row);
                lost = backend.run("RELEASE apply_row");
            } else {
                conflicts.push_back(row);
                refused.emplace_back(row, changedElsewhere());
                // ROLLBACK TO undoes the row's writes but leaves the savepoint standing; RELEASE
                // then removes it, so the next row can open one of the same name on an even
                // footing.
                if (!(lost = backend.run("ROLLBACK TO apply_row")))
                    lost = backend.run("RELEASE apply_row");
            }
        } catch (const DbError& e) {
            refused.emplace_back(row, e.text());
            // A full disk, an I/O error or a lost server can make the engine roll the whole transaction back.
            if (!backend.inTransaction())
                lost = e.text();
            else if (!(lost = backend.run("ROLLBACK TO apply_row")))
                lost = backend.run("RELEASE apply_row");
        }
    }
    // Remembered because only a failure of COMMIT itself leaves it open whether the server stored
    // the changes. A failure before it means that nothing was.
    const bool committing = !lost;
    if (committing)
        lost = backend.run("COMMIT");
    if (!lost && m_holds > 0) {
        // A dialog shows these rows as typed: they stay pending, refused again (their versions unchanged) until the
        // user drops them, and the reason tells a changed row from a deleted one. A delete of a row that is gone
        // is done; of a row changed meanwhile it is refused and the row comes back as stored, as ever.
        std::vector<uint32_t> deletesRefused;
        for (uint32_t row : conflicts) {
            const bool stored = isStored(row);
            const auto entry =
                std::find_if(refused.begin(), refused.end(), [row](const auto& r) { return r.first == row; });
            if (m_status[row] != Status::Deleted) {
                entry->second = stored ? changedWhileHeld() : deletedWhileHeld();
            } else if (stored) {
                deletesRefused.push_back(row);
            } else {
                refused.erase(entry);
                written.push_back(row);
            }
        }
        conflicts = std::move(deletesRefused);
    }
    if (lost) {
        if (backend.inTransaction())
            backend.run("ROLLBACK");
        if (const QString token = committing ? backend.uncertainCommit() : QString(); !token.isEmpty()) {
            // The rows are recorded here, before the keys and versions are put back below, because
            // settleUncertain() needs those the writes gave. The values are kept to tell later
            // whether the user has changed a row since.
            m_uncertain = Uncertain{token, {}};
            for (uint32_t row : written)
                m_uncertain->rows.push_back({row, m_status[row], m_rowids[row], m_versions[row], rowValues(row)});
            lost = QStringLiteral("Połączenie z serwerem baz danych zerwało się w chwili zatwierdzania zmian i nie "
                                  "wiadomo, czy serwer je zapisał. Gdy połączenie wróci, zapisz ponownie: program "
                                  "najpierw sprawdzi, co serwer zapisał, i niczego nie zapisze dwa razy.");
        }
        // Every change of this apply is refused; a row refused on its own keeps its own reason.
        std::vector<std::pair<uint32_t, QString>> all;
        for (uint32_t row : m_changeLog) {
            const auto own =
                std::find_if(refused.begin(), refused.end(), [row](const auto& r) { return r.first == row; });
            all.emplace_back(row, own != refused.end() ? own->second : *lost);
        }
        refused = std::move(all);
        written.clear();
        conflicts.clear();
        m_rowids = keys;
        m_versions = versions;
    }
    for (uint32_t row : written)
        m_status[row] = m_status[row] == Status::Deleted ? Status::Dead : Status::Clean;
    // The log is built anew from the refused rows: those in conflict are read again instead,
    // refused deletes go back to the list through restoreRows(), and the rest stay pending for the
    // next apply.
    m_changeLog.clear();
    std::vector<uint32_t> deletes;
    for (const auto& entry : refused) {
        if (std::find(conflicts.begin(), conflicts.end(), entry.first) != conflicts.end())
            continue;
        // A delete the server may have carried out stays pending until it is known.
        (m_status[entry.first] == Status::Deleted && !m_uncertain ? deletes : m_changeLog).push_back(entry.first);
    }
    m_errors = std::move(refused);
    restoreRows(std::move(deletes));
    refreshAfterConflict(std::move(conflicts));
    // Of three logged rows with the second refused on its own, two are now Clean, the second is
    // still logged, and 1 is returned.
    const int count = static_cast<int>(m_errors.size());
    if (m_refreshWanted && m_changeLog.empty() && m_holds == 0) {
        // Another desk's change waited for this apply: the re-read must not take the reasons the caller shows.
        std::vector<std::pair<uint32_t, QString>> reasons = std::move(m_errors);
        catchUp();
        for (auto& reason : reasons)
            reason.first = UINT32_MAX; // their rows are read anew
        m_errors = std::move(reasons);
    }
    return count;
}

// False only when the row is no longer in the database; a failed read or a different number of
// columns counts as "still there".
bool Dataset::reloadRow(uint32_t row)
{
    std::unique_ptr<TableReader> reader;
    try {
        reader = m_connection->backend().readRow(m_table, m_rowids[row]);
    } catch (const DbError&) {
        return true; // the values the dataset holds stand
    }
    if (reader->columns().size() != m_columns.size())
        return true;
    int64_t key = 0, version = 0;
    try {
        // The last argument is the first cell to fill, so the values land in the row's own place:
        // row 5 of a table with 4 columns starts at cell 20.
        if (!reader->next(key, version, writable(), static_cast<size_t>(row) * m_columns.size()))
            return false;
    } catch (const DbError&) {
        return true;
    }
    m_versions[row] = version;
    return true;
}

// Rows another desk changed or deleted since they were read: each shows what the database holds now and is no
// longer pending; a row that is gone leaves the list.
void Dataset::refreshAfterConflict(std::vector<uint32_t> rows)
{
    std::vector<uint32_t> deletes;
    for (uint32_t row : rows) {
        if (m_status[row] == Status::Deleted) {
            deletes.push_back(row);
            continue;
        }
        dropFolded();
        const auto shown = std::find(m_visible.begin(), m_visible.end(), row);
        const int at = shown == m_visible.end() ? -1 : static_cast<int>(shown - m_visible.begin());
        if (reloadRow(row)) {
            m_status[row] = Status::Clean;
            if (at >= 0)
                emit rowChanged(at);
            continue;
        }
        m_status[row] = Status::Dead;
        if (at >= 0) {
            removeVisibleRow(at, true);
        } else if (const auto listed = std::find(m_rows.begin(), m_rows.end(), row); listed != m_rows.end()) {
            // A row hidden by the filter has no place in the views, so it leaves m_rows without a
            // signal.
            m_rows.erase(listed);
        }
    }
    restoreRows(std::move(deletes));
}

// Puts rows whose delete was refused back into the list where they stood, latest removal first, so that each
// finds the row that followed it in place again.
void Dataset::restoreRows(std::vector<uint32_t> rows)
{
    if (rows.empty())
        return;
    dropFolded();
    const auto order = [this](uint32_t row) {
        const auto removal = m_removals.find(row);
        return removal == m_removals.end() ? 0 : removal->second.order;
    };
    std::sort(rows.begin(), rows.end(), [&order](uint32_t a, uint32_t b) { return order(a) > order(b); });
    uint32_t latest = UINT32_MAX; // the row deleted last comes back as the current one, as before its delete
    {
        Changing changing(*this);
        for (uint32_t row : rows) {
            // The row has gone from the database in the meantime, so the refused delete is in
            // effect done and the row is not brought back.
            if (!reloadRow(row)) {
                m_status[row] = Status::Dead;
                continue;
            }
            m_status[row] = Status::Clean;
            // The first row of the chain of followers that is still in the list.
            auto place = m_rows.end();
            const auto removal = m_removals.find(row);
            // With the rows A, B, C, D and B deleted before C, B's record names C and C's names D.
            // If only B is refused, C is not found in the list, its own record leads on to D, and
            // B is put before D. A chain that ends without a listed row puts it last.
            for (uint32_t next = removal == m_removals.end() ? UINT32_MAX : removal->second.before;
                 next != UINT32_MAX;) {
                place = std::find(m_rows.begin(), m_rows.end(), next);
                if (place != m_rows.end())
                    break;
                const auto followed = m_removals.find(next);
                next = followed == m_removals.end() ? UINT32_MAX : followed->second.before;
            }
            place = m_rows.insert(place, row);
            m_removals.erase(row);
            if (!passesFilter(row))
                continue;
            std::vector<uint8_t> shown(m_rowids.size(), 0);
            for (uint32_t r : m_visible)
                shown[r] = 1;
            // The place among the visible rows is the number of shown rows before it in m_rows.
            // With 2, 5, 8, 9 listed, 5 hidden and 8 coming back, only 2 is counted, so 8 goes to
            // position 1.
            const auto at =
                static_cast<int>(std::count_if(m_rows.begin(), place, [&shown](uint32_t r) { return shown[r] != 0; }));
            emit rowsAboutToBeInserted(at);
            m_visible.insert(m_visible.begin() + at, row);
            if (m_current >= at)
                ++m_current;
            emit rowsInserted();
            if (latest == UINT32_MAX)
                latest = row;
        }
        if (latest != UINT32_MAX)
            m_current = static_cast<int>(std::find(m_visible.begin(), m_visible.end(), latest) - m_visible.begin());
        m_eof = m_visible.empty();
    }
    emit currentChanged(m_current);
}

int Dataset::pendingCount() const
{
    return static_cast<int>(m_changeLog.size());
}

QStringList Dataset::pendingErrors() const
{
    QStringList texts;
    for (const auto& entry : m_errors)
        texts << entry.second;
    return texts;
}

// Without a filter the view is a copy of m_rows. With one, the substring search over the folded
// texts is tried first, and only if it does not apply is the expression worked out for each row.
void Dataset::rebuildVisible()
{
    if (!m_filtered || !m_expression) {
        m_visible = m_rows;
        return;
    }
    if (sieveBySubstring())
        return;
    m_visible.clear();
    for (uint32_t row : m_rows)
        if (m_expression->matches(RowAccess(*this, row)))
            m_visible.push_back(row);
}

// Rebuilds the view after a change of filter and tells the listeners to read everything anew. The
// wanted position is held within the list, and an empty list gives -1. The callers end an open
// edit first, since the reset may hide its row.
void Dataset::resetTo(int current)
{
    {
        Changing changing(*this);
        emit aboutToReset();
        rebuildVisible();
        m_current = m_visible.empty() ? -1 : std::clamp(current, 0, recordCount() - 1);
        m_eof = m_visible.empty();
        emit reset();
    }
    emit currentChanged(m_current);
}

// The text is parsed and bound in a local object, so a faulty expression raises with the former
// filter still in force. In a closed dataset the binding waits for load(). With filtering switched
// off the new filter is only kept.
void Dataset::setFilter(const QString& expression)
{
    if (expression.trimmed().isEmpty()) {
        m_expression.reset();
    } else {
        FilterExpression parsed = FilterExpression::parse(expression);
        if (m_state != State::Inactive)
            parsed.bind([this](const QString& column) { return columnIndex(column); });
        m_expression = std::move(parsed);
    }
    m_filterText = expression;
    if (m_filtered && m_state != State::Inactive) {
        post();
        resetTo(0);
    }
}

void Dataset::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (m_state != State::Inactive) {
        post();
        resetTo(0);
    }
}

// Sets the filter and switches it on with a single reset: filtering is off while setFilter() runs,
// so that call rebuilds nothing. Without an expression the present one is applied again to the
// current values. If the expression is faulty, filtering stays off, all rows are shown and the
// error goes on to the caller.
void Dataset::refilter(const std::optional<QString>& expression)
{
    if (m_state != State::Inactive)
        post();
    if (expression) {
        m_filtered = false;
        try {
            setFilter(*expression);
        } catch (...) {
            if (m_state != State::Inactive)
                resetTo(0);
            throw;
        }
    }
    m_filtered = true;
    if (m_state != State::Inactive)
        resetTo(0);
}

// Sends the signal even for an unchanged number, because after a removal the same position may
// hold another row.
void Dataset::setCurrentInternal(int row)
{
    m_current = m_visible.empty() ? -1 : std::clamp(row, 0, recordCount() - 1);
    emit currentChanged(m_current);
}

// Leaving a row posts its edit first, and if that raises, the current row stays where it is. A
// position outside the list is moved to the nearest one inside it. Calls made while the rows are
// being changed are ignored.
void Dataset::setCurrentRow(int row)
{
    requireActive();
    if (row == m_current || m_changing)
        return;
    if (m_state != State::Browse)
        post();
    m_eof = m_visible.empty();
    setCurrentInternal(row);
}

void Dataset::first()
{
    setCurrentRow(0);
    // Set again because setCurrentRow() returns early when row 0 is already current: after a walk
    // through a list of one row, m_eof would otherwise stay true and the next walk would end
    // before it began.
    m_eof = m_visible.empty();
}

// On the last row the position stays and only m_eof turns true, which ends a loop that steps with
// next(). The last row is still the current one then.
void Dataset::next()
{
    if (m_current + 1 < recordCount())
        setCurrentRow(m_current + 1);
    else
        m_eof = true;
}

void Dataset::prior()
{
    if (m_current > 0)
        setCurrentRow(m_current - 1);
}

void Dataset::last()
{
    setCurrentRow(recordCount() - 1);
}

// The dataset does not own the editor. It has to be unregistered before it is destroyed, as post()
// calls each registered one.
void Dataset::registerEditor(FieldEditor* editor)
{
    m_editors.push_back(editor);
}

void Dataset::unregisterEditor(FieldEditor* editor)
{
    m_editors.erase(std::remove(m_editors.begin(), m_editors.end(), editor), m_editors.end());
}

// Counts reserved memory, not only the part in use, and in full even where a snapshot shares it.
// The versions, the folded texts and the bookkeeping of changes are not included.
size_t Dataset::storageBytes() const
{
    const RowStorage& s = store();
    return s.cells.capacity() * sizeof(uint64_t) + s.tags.capacity() + s.arena.capacity() +
           m_rowids.capacity() * sizeof(int64_t) + m_status.capacity() + m_rows.capacity() * sizeof(uint32_t) +
           m_visible.capacity() * sizeof(uint32_t);
}
