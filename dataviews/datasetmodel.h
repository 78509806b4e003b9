#pragma once

#include "packedstrings.h"
#include "polishsortkeys.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QVector>
#include <functional>
#include <string>
#include <vector>

class Dataset;

struct GridColumn {
    QString field;
    QString title; // empty: the field's own name
    int width = 0; // its share of the grid's width; 0: the view's default
    // Never cut on screen: as wide as its widest value and its title (identifiers). Dates always are.
    bool whole = false;
};

// A table model over the rows of a dataset that pass its filter; no copy of the data is kept.
// The vertical header marks the current row, as a row indicator does.
// Sorted by a column, it shows the same rows in another order, which it keeps as rows are added, changed or read
// again: text in Polish order, numbers as numbers, dates as dates, empty cells last. Nothing stored changes.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // With no columns given, every field of the dataset is shown under its own name.
    DatasetModel(Dataset& dataset, QVector<GridColumn> columns = {}, QObject* parent = nullptr);

    // The value as its column's declared type holds it (QDate, qlonglong, double, QString; null for NULL), for
    // writers of files that keep types.
    static constexpr int ValueRole = Qt::UserRole + 1;
    // In the horizontal header: the column's declared type, a FieldType as int (none for a missing field).
    static constexpr int FieldTypeRole = Qt::UserRole + 2;

    Dataset* dataset() const { return m_dataset; }
    const QVector<GridColumn>& columns() const { return m_columns; }

    // One more column after the given ones (a feature that adds a field shows it here).
    void appendColumn(const GridColumn& column);
    // A note on a row beyond its cells, shown as the row's tooltip and accessible description, and in a light tint
    // when it marks the row; an empty text for none. notesChanged() redraws them when what they tell changed.
    struct RowNote {
        QString text;
        bool marked = false;
    };
    void setRowNote(std::function<RowNote(int datasetRow)> note);
    void notesChanged();
    // A mark before the first cell of the rows it names (a paper clip on a record with documents), told in words to
    // a screen reader and as MarkRole; marksChanged() redraws them.
    static constexpr int MarkRole = Qt::UserRole + 3;
    void setRowMark(std::function<bool(int datasetRow)> marked, const QIcon& icon, const QString& text);
    void marksChanged();

    // Sorts by a column; a column of -1 shows the dataset's own order again.
    void sortBy(int column, Qt::SortOrder order);
    // Shows only the rows whose shown cells hold the text, ignoring case and Polish marks ("zolw" finds "Żółw");
    // an empty text shows every row.
    void setTextFilter(const QString& text);
    QString textFilter() const { return m_needle; }
    // Rows the text filter also shows for what is not in their cells (a word in a record's documents): asked once per
    // text, with the folded text, for a mark per dataset row.
    using ExtraMatch = std::function<std::vector<char>(const QString& foldedText)>;
    void setExtraMatch(ExtraMatch extra) { m_extraMatch = std::move(extra); }
    int datasetRowCount() const;
    // A dataset row's cell as a column shows it, whether or not the row is shown; and the column's declared type.
    QString displayText(int datasetRow, int column) const;
    // The length of a dataset row's cell as stored (see Dataset::storedLength); 0 for a missing field.
    size_t storedLength(int datasetRow, int column) const;
    bool isDateColumn(int column) const;
    // True while a changed row moves, shows or hides: a view's selection moving then is not the user's choice.
    bool isRearranging() const { return m_rearranging; }
    // Lower case without diacritics, as the text filter compares.
    static QString fold(const QString& text);
    // Reads the rows' shown text for the search ahead of the first key (the search line taking the focus), so that
    // no key press waits for it. The text is then kept up to date with the rows until they are read again.
    void prepareTextFilter();
    int sortColumn() const { return m_sortColumn; }
    // Memory kept for measurements: what the sort holds beside the rows (keys, empty marks, every row in order),
    // and what the search does (the rows' folded text).
    size_t sortBytes() const
    {
        return m_textKeys.storageBytes() + m_numberKeys.capacity() * sizeof(double) + m_empty.capacity() +
               m_sortedAll.capacity() * sizeof(int);
    }
    size_t searchBytes() const { return m_hay.storageBytes(); }
    // And what either keeps to show the rows in their order: each shown row's place, and back.
    size_t orderBytes() const { return (m_order.capacity() + m_position.capacity()) * sizeof(int); }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The dataset's row shown in a row of the model, and back (-1: not shown); the same number when neither sorted
    // nor filtered.
    int datasetRow(int row) const;
    int modelRow(int datasetRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows shown changed in number (added, removed, filtered).
    void shownRowsChanged();
    // A dataset row's values changed, came in, or every row's did (-1: read again, a column added), whether or not
    // the row is shown.
    void valuesChanged(int datasetRow);

private:
    void refreshFieldIndices();
    int fieldIndex(int column) const;
    bool sorted() const { return m_sortColumn >= 0; }
    bool mapped() const { return sorted() || !m_needle.isEmpty(); }
    // Builds the keys of every row, the rows shown and their order.
    void rebuild();
    void dropMapping();
    // Changes how rows are shown, keeping the views' persistent indexes on their rows.
    void relayout(const std::function<void()>& change);
    // Runs a reordering of the rows shown, the views' persistent indexes following their rows.
    void moveRows(const std::function<void()>& reorder);
    // One row's value changed: it moves to its place among the others, shows or hides.
    void replace(int datasetRow);
    // A row's empty mark and number key; in text mode the text its key is to be made of, as stored (valid until the
    // rows change), or in `spare` where the cell holds no text.
    std::string_view computeKey(int datasetRow, std::string& spare);
    // The shown cells of every row, folded, for the search.
    void buildHaystacks();
    void computeHaystack(int datasetRow);
    // A row's shown cells, folded, appended to `out` as UTF-8 (`scratch` is room to fold them in); any thread.
    void appendHaystack(int datasetRow, QString& scratch, std::string& out) const;
    bool matches(int datasetRow) const;
    // The dataset rows that hold the text looked for, of those given in the order shown (none given: of every row,
    // in the order of the sort or the dataset's own), in the same order.
    std::vector<int> sift(const std::vector<int>* among) const;
    bool before(int a, int b) const; // dataset rows, in the chosen order
    void rebuildPositions();
    // A row the dataset inserted while the rows are sorted or sought: placed among them, only its own key made.
    void placeInserted(int datasetRow);

    QPointer<Dataset> m_dataset; // the grid may outlive the data module at exit
    QVector<GridColumn> m_requested;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldIndex;
    int m_indicatorRow = -1;

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<int> m_order;    // model row → dataset row
    std::vector<int> m_position; // dataset row → model row
    PolishSortKeys m_textKeys;
    int m_keysColumn = -1; // the column whose keys are made, -1 for none
    std::vector<double> m_numberKeys;
    std::vector<char> m_empty;
    bool m_textMode = false;
    QString m_needle;         // folded
    std::string m_needleUtf8; // the same, as the haystacks hold text
    PackedStrings m_hay;      // per dataset row: its shown cells, folded, as UTF-8
    bool m_hayBuilt = false;
    QString m_scratch;
    int m_inserting = -1;
    std::vector<int> m_sortedAll; // every dataset row in the chosen order, while m_sortedValid
    bool m_sortedValid = false;
    int m_removing = -1;
    int m_removingShown = -1;
    bool m_rearranging = false;
    std::function<RowNote(int)> m_note;
    std::function<bool(int datasetRow)> m_marked;
    ExtraMatch m_extraMatch;
    std::vector<char> m_extra; // of the text filter in force
    QIcon m_markIcon;
    QString m_markText;
};
