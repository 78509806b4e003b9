#pragma once

#include "ffdb.h"
#include "fgl.h"
#include "filerows.h"
#include "recordingshell.h"
#include "registerbackends.h"
#include "registercopy.h"
#include "storedrows.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// A main window of one edition over its own data module in a temporary executable folder, first-shown.
// The dialogs are created by the test that needs them and attached with attach().
// Its registers are kept in files, or on a server when the case runs on one (see RegisterBackends): then the
// rows seeded into the files move to a fresh database before the first show, as an installation is moved.
struct AppFixture {
    enum class Store { File, Server };
    explicit AppFixture(const QString& title,
                        Store where = RegisterBackends::caseOnServer() ? Store::Server : Store::File)
        : previous(QDir::currentPath()), store(where)
    {
        QDir::setCurrent(dir.path());
        gl = std::make_unique<Tgl>(title, dir.path(), shell);
        fdb = std::make_unique<Tfdb>(dir.path());
        gl->attachDataModule(*fdb);
    }
    ~AppFixture()
    {
        gl.reset();
        fdb.reset();
        QDir::setCurrent(previous);
    }
    void start(const Dialogs& dialogs)
    {
        startCounting(dialogs);
        finishCounting();
    }
    // The first show, the deadlines still being counted on another thread, as the window has them then.
    void startCounting(const Dialogs& dialogs)
    {
        if (store == Store::Server)
            putRegistersOnServer();
        gl->attachDialogs(dialogs);
        gl->FormShow();
    }
    // Waits for the count of the deadlines the first show began, and shows it as the window does (see Tterminy).
    void finishCounting() { gl->finishDeadlineCount(); }

    // Puts rows into a database file of the executable folder before the first show.
    void seed(const QString& file, const QString& sql, Connection::Schema schema = Connection::Schema::Documents)
    {
        Connection c(QStringLiteral("seed"), schema);
        c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath(file)});
        c.connect();
        c.exec(sql);
    }

    // Statements the server runs after the rows moved, before the first show: what a file and a server say in
    // different words (a trigger), one statement each. Only on a server.
    void seedServer(const QString& sql) { serverSeeds << sql; }
    // The registers of another desk's server, already filled: nothing moves there.
    void joinServer(const QStringList& params)
    {
        store = Store::Server;
        serverParams = params;
    }
    bool onServer() const { return store == Store::Server; }

    // Rows of a table as the database file holds them, "a|b" per row, through the open connection.
    static QStringList fileRows(Connection& connection, const QString& sql) { return ::fileRows(connection, sql); }
    // Where the registers of a file's connection are kept after the first show: that file or the server.
    Connection& registers(Connection& file) { return fdb->usesServer() ? fdb->adSerwer : file; }
    // Rows of a register as its store holds them (see storedRows), "a|b" per row.
    QStringList stored(Connection& file, const QString& sql) { return storedRows(registers(file), sql); }
    QString counter() { return stored(fdb->adConnection2, QStringLiteral("select id from id")).join(','); }
    // Sets the identifier counter after the first show, as an installation in use would have it.
    void setCounter(qint64 next)
    {
        registers(fdb->adConnection2).exec(QStringLiteral("UPDATE id SET id = %1").arg(next));
        fdb->adid.close();
        fdb->adid.open();
    }

    // Runs work once the next modal dialog is up.
    static void whenShown(QDialog* dialog, std::function<void()> work)
    {
        QTimer::singleShot(0, dialog, [dialog, work] {
            QTRY_VERIFY(dialog->isVisible());
            work();
        });
    }

    // A fresh database of the test program's server gets the rows of the folder's files; the setting file
    // names it.
    void putRegistersOnServer()
    {
        if (serverParams.isEmpty()) {
            RegisterBackends* backends = RegisterBackends::current();
            if (!backends)
                qFatal("a server case without RegisterBackends in the test class");
            serverParams = backends->freshDatabase();
            Connection server(QStringLiteral("przeniesienie"), Connection::Schema::Registers);
            server.setParams(serverParams);
            server.connect();
            std::vector<RegisterCopy::File> files;
            const QDir folder(dir.path());
            for (const QString& name : folder.entryList({QStringLiteral("*.db")}, QDir::Files)) {
                if (name == QLatin1String("deklaracje.db"))
                    continue;
                const Connection::Schema schema = name == QLatin1String("rendo.db")  ? Connection::Schema::Ids
                                                  : name == QLatin1String("auta.db") ? Connection::Schema::Fleet
                                                  : name == Tfdb::attachmentsFile()  ? Connection::Schema::Attachments
                                                                                     : Connection::Schema::Documents;
                files.push_back({folder.filePath(name), schema});
            }
            RegisterCopy::moveToServer(files, server);
            for (const QString& sql : serverSeeds)
                server.exec(sql);
        }
        QFile settings(dir.filePath(Tfdb::serverSettingsFile()));
        if (!settings.open(QIODevice::WriteOnly) || settings.write(serverParams.join('\n').toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(settings.fileName()));
    }

    QString previous;
    Store store;
    QStringList serverParams;
    QStringList serverSeeds;
    QTemporaryDir dir;
    RecordingShell shell;
    std::unique_ptr<Tgl> gl;
    std::unique_ptr<Tfdb> fdb;
};
