#pragma once

#include "attachments.h"
#include "connection.h"
#include "dataset.h"
#include "rights.h"

#include <QObject>
#include <vector>

// The link a grid or an input binds to; it shows exactly its dataset.
class DataSource
{
public:
    explicit DataSource(Dataset& dataset) : m_dataset(dataset) {}
    Dataset& dataset() const { return m_dataset; }

private:
    Dataset& m_dataset;
};

// The data module: owns every connection and dataset for the life of the process.
class Tfdb : public QObject
{
    Q_OBJECT
public:
    explicit Tfdb(const QString& executableFolder, QObject* parent = nullptr);
    ~Tfdb() override;

    const QString& executableFolder() const { return m_folder; }
    QString filePath(const QString& name) const;

    Connection adConnection1; // document database of the edition
    Connection adConnection2; // identifier table
    Connection aDConnection3; // declarations
    Connection aDConnection4; // fleet
    Connection adSerwer;      // every register on a server, when the installation's setting file names one
    Connection adZalaczniki;  // the documents' content, beside the registers in files (extended features)

    Dataset addok, addekl, adprac, adid, adauta, adac, adoc, adnw, adwin, adspoz, adl4, adurlopy, adakta, adzatr,
        adkontr;
    // The extended fleet registers: costs, service intervals, the mileage log (its start and end, entries, closed
    // periods), and the business trips in the employees' own vehicles.
    Dataset adkoszty, adserwisy, adewid, adprzejazdy, adokresy, adkilom;

    DataSource Datadok, Datadekl, Dataprac, Dataauta, Dataac, Dataoc, Datanw, Datawin, Dataspoz, Datal4, Dataurlopy,
        Datakta, Datazatr, DataKONTR;
    DataSource Datakoszty, Dataserwisy, Dataewid, Dataprzejazdy, Dataokresy, Datakilom;

    // Start-up work, in the order the main window's first show calls it.
    void replaceDeclarations(); // "deklaracje.db.NEW" → "deklaracje.db"
    // Clear, two lines, connect. Where a server keeps the registers, a file that holds registers alone (the
    // counter's, the fleet's) is never read: it is not opened, so it is not created either.
    void setUpConnection(Connection& connection, const QString& file);
    void openDatasets();
    void seedIds();

    // The registers on a server shared by several desks, when "serwer.conf" beside the executable names one
    // ("DriverID=PG" and the server's parameters): they are read and written there from now on, and each
    // desk sees the others' changes. Without the file nothing changes. Raises DbError when the server
    // cannot be reached: the program never falls back to its files on its own, and the registers' datasets say,
    // to whatever asks them, that they are not available and why.
    void setUpServer();
    // Whether the installation's setting file sends its registers to a server (connected or not).
    bool hasServerSettings() const;
    bool usesServer() const { return adSerwer.isConnected(); }
    // What the login of the registers may do, as the server said at connect; everything on files. The datasets of
    // the tables it may not read stay closed, saying why to whatever asks them.
    const Rights& rights() const { return m_rights; }
    static QString serverSettingsFile() { return QStringLiteral("serwer.conf"); }

    // The identifier counter: the next identifier, read without advancing, and the advance after a store. On a
    // server the identifier is taken and the counter advanced in one step, so no two desks get the same one.
    // In files the register and the counter are written one after the other, so the counter may lag behind a
    // stored record (a crash between the two writes); it is never trusted below the identifiers in use, and
    // seedIds() writes it up to them at start-up.
    qint64 takeId();
    void advanceId();

    // Reads again the registers of these tables kept behind this connection, once the history wrote them (an undo,
    // a record brought back from the bin).
    void reread(Connection& connection, const QStringList& tables);

    // The documents of a register's records: their rows where the register is, their content in its file or on
    // the server. Raises DbError when neither is open.
    Attachments::Store attachments(const QString& registerTable);
    // Whether documents can be kept now: their content's file is open, or the registers are on a server.
    bool keepsAttachments() const { return usesServer() || adZalaczniki.isConnected(); }
    static QString attachmentsFile() { return QStringLiteral("zalaczniki.db"); }
    // Takes away the content no document and no history names any more (after a crash or a full disk stopped an
    // add; `full`: after a restore); nothing while a file of the registers is closed.
    int reclaimAttachments(bool full);

    // Lets go of the files around a restore; setUpConnection takes them up again.
    void closeConnections(const std::vector<Connection*>& connections);

signals:
    // A register could not be read again after another desk changed it; its rows stay as they were.
    void refreshFailed(const QString& text);

private:
    std::vector<Dataset*> registers();
    void connectServer();
    // One past the highest identifier the files hold, in the records that take one and in the rows that point
    // at them.
    qint64 firstUnusedId();
    void writeCounter(qint64 next);

    QString m_folder;
    Rights m_rights = Rights::everything();
};
