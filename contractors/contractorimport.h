#pragma once

#include "csvreader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class Connection;
class Dataset;

// The import of contractors from a CSV file, without its window: the file read (encoding and separator found,
// both changeable), each column assigned to a field of the register (guessed from the headings, changeable),
// every row checked — identifiers by their check digits, NIPs against the register and the rows before — and
// the rows chosen written all in one transaction or none.
class ContractorImport
{
public:
    struct Field {
        QString column;  // in the contractor table
        QString caption; // as the contractor dialog names it
    };
    // The register's fields, in the dialog's order.
    static const QVector<Field>& fields();

    // Reads the file; raises Error with the reason when it cannot be read.
    void load(const QString& path);
    void loadBytes(const QByteArray& bytes);

    Csv::Encoding encoding() const { return m_encoding; }
    void setEncoding(Csv::Encoding encoding);
    QChar separator() const { return m_separator; }
    void setSeparator(QChar separator);
    bool hasHeaderRow() const { return m_header; }
    void setHeaderRow(bool header);
    // Why the end of the file may be read wrongly (a quote never closed); empty when it was read as written.
    const QString& readProblem() const { return m_readProblem; }

    int columnCount() const { return m_columnCount; }
    // The file's heading of a column, or "Kolumna n" without a header row.
    QString heading(int column) const;
    // The contractor column a file column goes to; empty: not imported.
    QString assignment(int column) const { return m_assign.value(column); }
    // A field takes one column: another column that had it loses it.
    void assign(int column, const QString& field);

    // The data records (without the header row and blank lines), and the number each has in the file as a
    // spreadsheet shows it.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int fileRowNumber(int index) const { return static_cast<int>(m_rows[index]) + 1; }
    // A cell as it is to be stored: our own export's guard against formulas taken off.
    QString cell(int index, int column) const;

    // The NIPs the register holds (as typed) with the contractor's name, for finding duplicates.
    void setRegister(const QList<std::pair<QString, QString>>& nipAndName);

    struct Verdict {
        QHash<int, QString> invalid; // file column → why its identifier fails
        QString duplicate;           // why the row repeats a NIP, or empty
        bool empty = false;          // nothing in the assigned columns
    };
    const Verdict& verdict(int index) const
    {
        checkRows();
        return m_verdicts[index];
    }

    bool importInvalid = false;    // rows with a failing identifier are imported too
    bool importDuplicates = false; // rows with a NIP already known are imported too
    bool isImported(int index) const;

    struct Counts {
        int rows = 0, imported = 0, invalid = 0, duplicates = 0, empty = 0;
        int skipped() const { return rows - imported; }
    };
    Counts counts() const;

    // The contractor columns that receive values.
    QStringList storedColumns() const;
    // Writes them all or none; raises BulkInsertError naming the file's row through fileRowOfStored().
    void store(Connection& connection, const QString& table) const;
    // The same into the table of the register's dataset, where the installation keeps it: its file, or the
    // server that its setting file names.
    void store(const Dataset& contractors) const;
    int fileRowOfStored(qsizetype storedIndex) const;

private:
    QStringView cellView(int index, int column) const;
    // Every row checked, once after each change of the file's reading, the assignments or the register.
    void checkRows() const;
    void parse(QString text);
    void reread();
    void guessAssignments();

    QByteArray m_bytes;
    Csv::Encoding m_encoding = Csv::Encoding::Utf8;
    QChar m_separator = QLatin1Char(';');
    bool m_header = false;
    bool m_headerChosen = false; // the user ticked or unticked it: no more guessing
    QString m_readProblem;
    Csv::Table m_table;
    std::vector<qsizetype> m_records; // the table's records but blank lines
    QStringList m_headings;
    std::vector<qsizetype> m_rows; // the records of data
    int m_columnCount = 0;
    QVector<QString> m_assign;
    QHash<QString, QString> m_known; // NIP key → name
    mutable QVector<Verdict> m_verdicts;
    mutable bool m_checked = false;
};
