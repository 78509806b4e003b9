#pragma once

#include "connection.h"
#include "error.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <vector>

class Backend;
class QIODevice;

// Documents kept with the registers' records: scans and files attached to an employee, a personnel file, a sick
// leave, a vehicle, a policy, a contractor. The content is known by its SHA-256 and kept once however many rows
// name it, in blocks: on files in a database of its own beside the registers ("zalaczniki.db"), on a server in its
// tables beside them. Each document has a row beside its record (in the record's own file), which the history
// records like any other row, so that a removed document is in the bin and comes back with its key.
//
// Order of writing on files: the content is stored and on the disk, with a note that it waits for its row, before
// the row that names it is written; the start-up looks at the notes and takes away the content that no row and no
// row of the history names (an add that a crash or a full disk stopped). On a server both go in one transaction.
// Nothing of a document is ever executed or used as a path: the name the user gave is cleaned and only shown.
namespace Attachments
{

// A file over this is refused: 100 MB.
inline constexpr qint64 maxBytes = 100LL * 1024 * 1024;
// The content is written and read in blocks of this size.
inline constexpr qint64 blockBytes = 1 << 20;

// The table of the documents of a register's records: one beside the personnel and contractor registers, one beside
// the fleet's.
QString rowsTable(const QString& registerTable);
// Whether the register's records may have documents.
bool attachable(const QString& registerTable);

struct Document {
    qint64 key = 0;     // the document's row
    qint64 version = 0; // on a server: the row's version, so that a row another desk changed is not deleted
    QString table;      // the register's table
    qint64 record = 0;  // the record's key
    QString kind;       // what it is: "Skan", "Dokument PDF", a personnel file's document type…
    QString name;       // the cleaned name, as shown
    QString type;       // the content type read from its bytes: "application/pdf", "image/png"…
    qint64 size = 0;
    QByteArray sha256; // hex
    QDateTime added;   // UTC
    QString who;
    QString part; // of a personnel file: "A"…"E"
    QDate date;   // the date the document bears
};

// A name from outside as it is kept: the last part of a path, without control and direction characters, trimmed,
// at most 200 characters; "dokument" when nothing is left.
QString cleanName(const QString& given);

// The content type by the bytes alone, whatever the name says: a ZIP named ".pdf" is a ZIP. Reads at most the first
// kilobytes it is given.
QString contentType(const QByteArray& head);
// A kind in words for a content type: "Dokument PDF", "Obraz PNG", "Plik".
QString kindOf(const QString& type);

// A document to be added, read whole and hashed.
struct Incoming {
    QByteArray bytes;
    QByteArray sha256; // hex
    QString name;      // cleaned
    QString given;     // the name as it came, when cleaning changed it
    QString type;
    QString kind;
    QString part;
    QDate date;
    QString text; // the words, when they are known already (a scan's recognised text)
};

// Reads a file for adding: a regular file only (a FIFO or a device is refused, never waited on), neither empty nor
// over the limit (told in Polish, naming the file, before anything is stored). Raises Error.
Incoming readFile(const QString& path, const QString& givenName = {});
// Bytes made by the program (pages scanned into a PDF), under a name; the same limits.
Incoming fromBytes(QByteArray bytes, const QString& givenName);

class Store
{
public:
    // `rows`: where the register's records are (their file, or the server); `content`: the content's file, or the
    // same server.
    Store(Connection& rows, Connection& content);

    QList<Document> documents(const QString& table, qint64 record) const;
    QList<Document> documentsOf(const QString& table) const;
    // The records of a register that have documents.
    QSet<qint64> recordsWith(const QString& table) const;

    // Stores the document for the record: content first (once for any number of rows), then its row, as one user
    // action in the history. Raises Error with a Polish text; a refusal leaves no row and, on files, the content
    // to the start-up's cleaning when it could not be taken back at once.
    Document add(const QString& table, qint64 record, const Incoming& incoming);
    // Removes the document's row (the history keeps it, and its content, for the bin). Raises Error.
    void remove(const Document& document);

    // Writes the content to `out` block by block and checks it against its hash and size: false, with the reason,
    // when it is not whole.
    bool write(const Document& document, QIODevice& out, QString* why) const;
    // The whole content, when it is at most `limit` bytes and whole; empty otherwise (with the reason).
    QByteArray bytes(const Document& document, qint64 limit, QString* why) const;

    // The words of a content, read once when it was added (empty when none were).
    QString text(const QByteArray& sha256) const;
    void setText(const QByteArray& sha256, const QString& text);
    // The words of every document of a register's records: record → the texts of its documents.
    QList<std::pair<qint64, QString>> textsOf(const QString& table) const;

private:
    bool onServer() const;
    void storeContent(Backend& content, const Incoming& incoming);
    Connection& m_rows;
    Connection& m_content;
};

// The content that no document row and no row of the history names any more. `full`: every content of the store
// (after a restore put other files in place); otherwise only the content written since the last start-up. Each row
// connection must be open on its file: with one of them closed nothing is taken away. Returns the contents taken.
// On a server, the content no row or history names (after a restore replaced its registers).
int reclaim(Connection& content, const std::vector<Connection*>& rows, bool full);

// Copies every content (and its words) from one store to another, adding what the target lacks: the move to a
// server, a server's backup into files, a backup back onto a server.
void copyContent(Backend& from, Backend& to);

} // namespace Attachments
