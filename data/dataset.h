#pragma once

#include "backend.h"
#include "filterexpression.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Connection;
class Dataset;

// The rows of a dataset as they were when they were taken (Dataset::rows()): every row it holds, whatever its filter,
// in its order, with the values as Dataset::value gives them. Taking them copies no cell, and the dataset goes on
// changing its own; they may be read on another thread.
class TableRows
{
public:
    TableRows() = default;
    bool isActive() const { return m_store != nullptr; }
    bool isChanging() const { return false; }
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    int columnIndex(const QString& name) const; // -1 when absent; case-insensitive
    QVariant value(int row, int column) const;
    int64_t rowKey(int row) const { return m_keys.at(static_cast<size_t>(row)); }

private:
    friend class Dataset;
    std::shared_ptr<const RowStorage> m_store;
    std::vector<TableColumn> m_columns;
    std::vector<uint32_t> m_rows; // physical rows
    std::vector<int64_t> m_keys;  // by row
};

// A control bound to a field of the current row; the dataset asks it to write its value before posting.
class FieldEditor
{
public:
    virtual ~FieldEditor() = default;
    virtual void writeToField() = 0;
};

// A dataset reads one whole table ("select * from <table>") into memory with each row's rowid.
// Navigation, record count and fields work on the rows that pass the filter. Changes are posted into the
// dataset; a cached dataset keeps them pending until applyUpdates(), a non-cached one writes each at once.
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };

    Dataset(Connection& connection, const QString& name, const QString& sql, bool cached, QObject* parent = nullptr);
    ~Dataset() override;

    const QString& name() const { return m_name; }
    const QString& tableName() const { return m_table; }
    bool isCached() const { return m_cached; }
    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Inactive; }

    // Reads all rows; raises DbError with the engine's text. Filter and filter switch survive close/open.
    void open();
    void close();
    // Reads the rows again because another desk changed them, keeping the current row and the filter; while a
    // row is being edited, changes are pending or a dialog holds the rows, once that is over. A read that fails
    // (DbError) leaves the rows as they were.
    void refresh();
    // Reads only what another desk changed, as its announcement names it (the rows and the deletions, in one
    // statement); an announcement that names no rows, or that the connection missed, reads what changed since the
    // last complete read, and only what cannot be told so reads the table whole. Waits as refresh() does.
    void refreshChanges(const TableChange& change);
    // A dialog holds the rows from the moment it opens until it closes (holds nest): a refresh waits meanwhile, so
    // the row the dialog shows never moves under it nor takes a version it did not show. A change of a held
    // dataset that another desk changed or deleted first is refused and stays pending as typed, the reason saying
    // which of the two happened; nothing is written to another row.
    void hold();
    void release(); // runs a refresh that waited, once nothing is pending
    bool isHeld() const { return m_holds > 0; }
    // Whether the database still holds the current row (true when it cannot tell), and what a dialog that held it
    // says when another desk deleted it.
    bool isCurrentStored();
    static QString deletedWhileHeld();
    // Reads from another connection from now on (closed first); what setUnavailable() said is forgotten.
    void rebind(Connection& connection);
    // Why the rows cannot be read now (the server that keeps them could not be reached): every operation says it,
    // and open() refuses with it rather than read another store.
    void setUnavailable(const QString& why);
    Connection& connection() const { return *m_connection; }

    // Columns of the table.
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    QString columnName(int column) const;
    FieldType columnType(int column) const;
    int columnIndex(const QString& name) const; // -1 when absent; case-insensitive

    // Rows that pass the filter (with a row being inserted counted).
    int recordCount() const { return static_cast<int>(m_visible.size()); }
    bool isEmpty() const { return m_visible.empty(); }
    int currentRow() const { return m_current; }
    // Posts a pending insert or edit first. Ignored while an operation is changing the rows: a view that
    // moves its selection in reaction to the operation's signals must not move the row being acted on.
    void setCurrentRow(int row);
    bool isChanging() const { return m_changing; }
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }

    // Fields of the current row, typed by the column's declared type (QDate for dates, null QVariant for NULL).
    QVariant fieldValue(const QString& name) const;
    QVariant value(int row, int column) const;
    QString displayText(int row, int column) const;
    // How long a cell's stored value is, in bytes of its text (digits of a number; 0 for NULL), without making
    // its text: to find the few cells of a column that may be its widest.
    size_t storedLength(int row, int column) const;
    // A cell's text as stored, in UTF-8, without a copy; none when the cell holds no text (NULL, a number). Valid
    // until the rows change; may be read from several threads while nothing changes them.
    std::optional<std::string_view> storedText(int row, int column) const;
    // The key a row is stored under (SQLite's rowid, the server's key); 0 for a row not stored yet. It names the
    // row whatever its place, also to another dataset over the same table.
    int64_t rowKey(int row) const;
    // In insert or edit state only; a value the column cannot hold is refused with DbError naming the field by
    // the caption the user saw, or by the column's name when there is none.
    void setFieldValue(const QString& name, const QVariant& value, const QString& caption = {});

    void insert();
    void edit();
    void post();
    void cancel();
    // Cancels, and drops every change still pending after a refused apply by reading the rows again.
    void cancelUpdates();
    void remove();

    // Writes every pending change in one transaction; returns the number of changes this apply tried that the
    // database refused. A refused insert or edit stays pending; a refused delete is no longer pending: its row
    // comes back to its place as the file holds it, and the row deleted last becomes the current one.
    int applyUpdates();
    int pendingCount() const;
    // Whether the last apply's commit lost its answer and nobody could yet tell whether the server stored it.
    bool outcomeUnknown() const { return m_uncertain.has_value(); }
    // The engine's error texts of the last apply's refusals, one per refused row.
    QStringList pendingErrors() const;

    // The filter: an expression and a switch. Setting the expression parses it (DbError when malformed).
    void setFilter(const QString& expression);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    // Switches the filter off, sets the expression when one is given (else the old one stays), and switches it
    // on: the rows are sifted once and grids redrawn once. A malformed expression leaves the filter off.
    void refilter(const std::optional<QString>& expression);

    void registerEditor(FieldEditor* editor);
    void unregisterEditor(FieldEditor* editor);

    // Every row held now, for reading elsewhere (another thread) while this dataset goes on (see TableRows); a row
    // being inserted is not among them until it is posted.
    TableRows rows() const;

    // What rows() gives when open; closed, the table as the store holds it now, read aside (this dataset stays
    // closed). Raises DbError as open() does.
    TableRows heldOrStoredRows();

    // Memory the rows take, for measurements.
    size_t storageBytes() const;

signals:
    void aboutToReset();
    void reset();
    void rowsAboutToBeInserted(int row);
    void rowsInserted();
    void rowsAboutToBeRemoved(int row);
    void rowsRemoved();
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged(Dataset::State state);

private:
    void load(); // reads every row, then puts them in place of what was there
    // What another desk changed that this dataset has not read yet.
    struct Wanted {
        bool whole = false;
        bool since = false;
        std::vector<int64_t> keys;
        bool any() const { return whole || since || !keys.empty(); }
    };
    Wanted m_wanted;
    QString m_mark; // what the store had seen when the rows were last read complete; empty: it keeps no such record
    void catchUp(); // reads what is wanted, now or once nothing is pending, held or edited
    void reloadWhole();
    bool busy() const;
    // Reads the rows of these keys and puts each in place; false when the table must be read whole instead.
    bool readChanged(std::vector<int64_t> keys);
    // The live row stored under a key; UINT32_MAX for none.
    uint32_t physicalOf(int64_t key) const;
    uint32_t m_readWhole = 0;  // rows read by the last complete read, in key order when m_keyOrdered
    bool m_keyOrdered = false; // else m_keyIndex finds them
    mutable std::unordered_map<int64_t, uint32_t> m_keyIndex;
    void refoldRow(uint32_t row); // the folded copies of a row changed in place
    enum Tag : uint8_t {
        TagNull = RowStorage::TagNull,
        TagInt = RowStorage::TagInt,
        TagReal = RowStorage::TagReal,
        TagText = RowStorage::TagText
    };
    enum class Status : uint8_t { Clean, Inserted, Modified, Deleted, Dead };

    struct Column {
        QString name;
        FieldType type;
    };

    class RowAccess;
    class Changing;

    uint32_t physical() const;
    uint32_t appendPhysicalRow();
    Value cellValue(uint32_t row, int column) const;
    QVariant toVariant(uint32_t row, int column) const;
    std::string_view cellText(uint32_t row, int column) const;
    void storeText(uint32_t row, int column, std::string_view text);
    void storeNull(uint32_t row, int column);
    bool rowEqualsBackup(uint32_t row) const;
    bool passesFilter(uint32_t row) const;
    void rebuildVisible();
    void resetTo(int current);
    void setCurrentInternal(int row);
    void removeVisibleRow(int at, bool alsoFromRows); // emits the removal with m_changing set
    bool reloadRow(uint32_t row);                     // false when the database no longer holds the row
    void refreshAfterConflict(std::vector<uint32_t> rows);
    static QString changedElsewhere();
    static QString changedWhileHeld();
    bool isStored(uint32_t row); // whether the database still holds the row; true when it cannot tell
    void restoreRows(std::vector<uint32_t> rows);
    void setState(State state);
    void requireActive() const;
    void requireBrowse(const char* operation);
    bool writeRow(uint32_t row); // false: another desk changed or deleted the row; raises DbError
    void markPending(uint32_t row, Status status);
    int columnOrThrow(const QString& name) const;

    // An apply whose COMMIT lost its answer without learning what the server did: the rows it wrote, each with
    // the key, version and values it wrote, so that the next apply asks first and never writes again what the
    // server stored. Dropped with every reading of the rows.
    struct UncertainRow {
        uint32_t row;
        Status status;
        int64_t key, version;
        QVariantList values;
    };
    struct Uncertain {
        QString token;
        std::vector<UncertainRow> rows;
    };
    std::optional<Uncertain> m_uncertain;
    QVariantList rowValues(uint32_t row) const;
    bool settleUncertain(QString* why); // false: still unknown, nothing may be written

    Connection* m_connection;
    bool m_refreshWanted = false;
    int m_holds = 0;
    QString m_name;
    QString m_unavailable;
    QString m_sql;
    QString m_table;
    bool m_cached;
    State m_state = State::Inactive;

    std::vector<Column> m_columns;
    // Cells of physical row r live at [r * columns, (r + 1) * columns); text is kept in the arena as UTF-8. Shared
    // with the snapshots taken of the rows (rows()): a change while one is held copies them first.
    std::shared_ptr<RowStorage> m_shared = std::make_shared<RowStorage>();
    const RowStorage& store() const { return *m_shared; }
    RowStorage& writable();
    std::vector<int64_t> m_rowids;   // each row's key
    std::vector<int64_t> m_versions; // and the version it was read at
    std::vector<Status> m_status;
    std::vector<uint32_t> m_rows;    // live rows in order
    std::vector<uint32_t> m_visible; // live rows that pass the filter
    std::vector<uint32_t> m_changeLog;
    std::vector<std::pair<uint32_t, QString>> m_errors;
    // Where each row taken out of the list stood, so that a refused delete puts it back in its place.
    struct Removal {
        uint32_t before; // the row that followed it then; UINT32_MAX: it was the last
        uint64_t order;
    };
    std::unordered_map<uint32_t, Removal> m_removals;
    uint64_t m_removalCount = 0;

    int m_current = -1;
    bool m_eof = true;
    bool m_changing = false;
    bool m_modified = false;
    std::vector<uint64_t> m_backupCells;
    std::vector<uint8_t> m_backupTags;

    QString m_filterText;
    bool m_filtered = false;
    std::optional<FilterExpression> m_expression;

    std::vector<FieldEditor*> m_editors;

    // Case-folded copies of text columns, made when a filter first asks (a category click folds the same
    // column of every row again and again) and dropped at any change of the rows. A filter holds the text of one
    // folded column while it asks for another: a deque keeps each in place.
    struct FoldedColumn {
        int column = -1;
        bool lower = true;
        bool complete = true; // false: the column is too large to keep folded
        bool ordered = true;  // the rows' texts lie end to end in physical order (no row folded again since)
        std::string text;
        std::vector<uint64_t> cells; // offset << 32 | length per physical row; UINT64_MAX: not text
    };
    mutable std::deque<FoldedColumn> m_folded;
    const FoldedColumn* foldedColumn(int column, bool lower) const; // nullptr: too large to keep
    bool foldInto(FoldedColumn& f, uint32_t row) const;             // false: too large to keep
    std::optional<std::string_view> foldedText(uint32_t row, int column, bool lower) const;
    bool sieveBySubstring(); // the filter's fast path; false when it does not apply
    void dropFolded() { m_folded.clear(); }
};
