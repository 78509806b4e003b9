#pragma once

#include "ffdb.h"
#include "fgl.h"
#include "filerows.h"
#include "recordingshell.h"

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// A main window of one edition over its own data module in a temporary executable folder, first-shown.
// The dialogs are created by the test that needs them and attached with attach().
struct AppFixture {
    explicit AppFixture(const QString& title) : previous(QDir::currentPath())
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
        gl->attachDialogs(dialogs);
        gl->FormShow();
    }

    // Puts rows into a database file of the executable folder before the first show.
    void seed(const QString& file, const QString& sql, Connection::Schema schema = Connection::Schema::Documents)
    {
        Connection c(QStringLiteral("seed"), schema);
        c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath(file)});
        c.connect();
        c.exec(sql);
    }

    // Rows of a table as the database file holds them, "a|b" per row, through the open connection.
    static QStringList fileRows(Connection& connection, const QString& sql) { return ::fileRows(connection, sql); }
    QString counter() { return fileRows(fdb->adConnection2, QStringLiteral("select id from id")).join(','); }
    // Sets the identifier counter after the first show, as an installation in use would have it.
    void setCounter(qint64 next)
    {
        fdb->adConnection2.exec(QStringLiteral("UPDATE id SET id = %1").arg(next));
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

    QString previous;
    QTemporaryDir dir;
    RecordingShell shell;
    std::unique_ptr<Tgl> gl;
    std::unique_ptr<Tfdb> fdb;
};
