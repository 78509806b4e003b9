#pragma once

#include "csvreader.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class Connection;
class Dataset;
class QIODevice;

// The import of contractors from a CSV file, without its window: the file read (encoding and separator found,
// both changeable; a file that is no text, or past the bounds of a table, refused), each column assigned to a
// field of the register (guessed from the headings, changeable), every row checked — identifiers by their check
// digits, NIPs against the register and the rows before — and the rows chosen written all in one transaction or
// none. The file is read again for each of these steps rather than held: a file of any size costs its first rows,
// and a number and a few flags for each other row.
class ContractorImport
{
public:
    struct Field {
        QString column;  // in the contractor table
        QString caption; // as the contractor dialog names it
    };
    // The register's fields, in the dialog's order.
    static const QVector<Field>& fields();

    // How far a long step has come: bytes of the file read, or rows stored, of the total. False stops the step: it
    // raises Cancelled and leaves the register as it was.
    enum class Step { Reading, Checking, Storing };
    using Progress = std::function<bool(Step step, qint64 done, qint64 total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    struct Cancelled {
    };

    // Data rows kept in memory for the preview and for guessing the columns; the rest is read again from the
    // file at each check and at the store, so a long file costs little more than a number and a few flags a row.
    static constexpr int keptRows = 100;
    // The longest text of a kept cell: the preview shows no more.
    static constexpr int keptChars = 1000;
    static constexpr Csv::Limits limits{};

    // Reads the file; raises Error with the reason when it is not text in any offered encoding, passes the
    // bounds of a table (Csv::Limits, the record named) or cannot be read.
    void load(const QString& path);
    void loadBytes(const QByteArray& bytes, const QString& fileName = QStringLiteral("plik.csv"));

    // The file's SHA-256, as it was read: the same file is known again under any name.
    QByteArray digest() const { return m_digest; }
    const QString& fileName() const { return m_fileName; }

    Csv::Encoding encoding() const { return m_encoding; }
    void setEncoding(Csv::Encoding encoding);
    QChar separator() const { return m_separator; }
    void setSeparator(QChar separator);
    bool hasHeaderRow() const { return m_header; }
    void setHeaderRow(bool header);
    // Why the file cannot be imported as now read (a limit passed, a byte the encoding does not read), or why its
    // end may be read wrongly (a quote never closed); empty when it was read as written.
    QString readProblem() const { return m_readError.isEmpty() ? m_readWarning : m_readError; }
    // Read to its end: only then can it be imported.
    bool readWhole() const { return m_readError.isEmpty(); }

    int columnCount() const { return m_columnCount; }
    // The file's heading of a column, or "Kolumna n" without a header row.
    QString heading(int column) const;
    // The contractor column a file column goes to; empty: not imported.
    QString assignment(int column) const { return m_assign.value(column); }
    // A field takes one column: another column that had it loses it.
    void assign(int column, const QString& field);

    // The data records (without the header row and blank lines), and the number each has in the file as a
    // spreadsheet shows it.
    int rowCount() const { return static_cast<int>(m_records.size()) - (m_header && !m_records.empty() ? 1 : 0); }
    int fileRowNumber(int index) const { return static_cast<int>(m_records[static_cast<size_t>(index + m_header)]); }
    // A cell of one of the first keptRows rows, as it is to be stored: our own export's guard against formulas
    // taken off.
    QString cell(int index, int column) const;

    // The NIPs the register holds (as typed) with the contractor's name, for finding duplicates.
    void setRegister(const QList<std::pair<QString, QString>>& nipAndName);

    struct Verdict {
        QHash<int, QString> invalid; // file column → why its identifier fails
        QString duplicate;           // why the row repeats a NIP, or empty
        bool empty = false;          // nothing in the assigned columns
        QList<int> missing;          // the file's columns the row has no field for (beyond its last one)
        QString incomplete;          // why: the row has too few fields, or empty
    };
    // Of one of the first keptRows rows, with its reasons; of a later row its kind alone, unless it is among the
    // first rows with something to say.
    Verdict verdict(int index) const;
    // Checks every row now, telling the progress; false when it was cancelled.
    bool check();

    bool importInvalid = false;    // rows with a failing identifier are imported too
    bool importDuplicates = false; // rows with a NIP already known are imported too
    // Rows with fewer fields than the file has columns are imported too, the missing fields empty. Off by default: a
    // row is short where a separator was lost, and then its values stand in the wrong columns.
    bool importIncomplete = false;
    // How many fields a row of the file is to have: those of the header row, or without one the number most rows
    // have.
    int expectedFields() const;
    bool isImported(int index) const;

    struct Counts {
        int rows = 0, imported = 0, invalid = 0, duplicates = 0, empty = 0;
        int incomplete = 0;       // skipped for too few fields
        int incompleteInFile = 0; // rows with too few fields, skipped or not
        int skipped() const { return rows - imported; }
    };
    Counts counts() const;
    // The first rows that will not be imported: their number in the file and why.
    struct Skipped {
        int fileRow;
        QString reason;
    };
    QList<Skipped> skippedRows(int most) const;

    // The contractor columns that receive values.
    QStringList storedColumns() const;
    // Writes them all or none; raises BulkInsertError naming the file's row through fileRowOfStored(), Error when
    // the file changed since it was read, Cancelled when the progress said stop.
    void store(Connection& connection, const QString& table) const;
    // The same into the table of the register's dataset, where the installation keeps it: its file, or the
    // server that its setting file names.
    void store(const Dataset& contractors) const;
    int fileRowOfStored(qsizetype storedIndex) const;

private:
    enum Flag : uint8_t { Empty = 1, Invalid = 2, Duplicate = 4, Incomplete = 8 };
    std::unique_ptr<QIODevice> openSource() const;
    bool sourceChanged() const;
    void report(Step step, qint64 done, qint64 total) const;
    // Calls back with each data row of the file, read again, until it returns false.
    void eachRow(Step step, const std::function<bool(const Csv::Reader&, int)>& row) const;
    // Of a record that is to have `expected` fields.
    Verdict judge(const Csv::Reader& record, int expected) const;
    QString reasons(const Verdict& verdict, uint8_t flags) const;
    // Every row checked, once after each change of the file's reading, the assignments or the register.
    void checkRows() const;
    void sniff();
    void read();
    void guessHeader();
    void guessAssignments();

    QString m_path, m_fileName;
    QByteArray m_bytes; // what loadBytes() was given
    QByteArray m_digest;
    qint64 m_size = 0;
    QDateTime m_modified;
    Progress m_progress;
    Csv::Encoding m_encoding = Csv::Encoding::Utf8;
    QChar m_separator = QLatin1Char(';');
    bool m_header = false;
    bool m_headerChosen = false; // the user ticked or unticked it: no more guessing
    mutable QString m_readError; // also when the file cannot be read again for the checks
    QString m_readWarning;
    std::vector<uint32_t> m_records; // the file's number of each record but blank lines
    QList<QStringList> m_kept;       // the first of them, cut to keptChars
    int m_columnCount = 0;
    QHash<int, int> m_fieldCounts; // fields of a record → how many records have that many
    int m_firstFields = 0;         // of the first record, the header row when there is one
    QVector<QString> m_assign;
    QHash<QString, QString> m_known;                       // NIP key → name
    mutable std::vector<uint8_t> m_flags;                  // Flag of each data row
    mutable std::vector<Verdict> m_shown;                  // of the first keptRows rows
    mutable std::vector<std::pair<int, Verdict>> m_issues; // the first later rows with something to say
    mutable bool m_checked = false;
};
