#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// The demo installation: database files and tree files made from the text sources in demo/.
// Existing database files in the target are replaced. Dates are relative to the day it is built (Clock::today):
// in a column declared as a date, "+7" and "-3" are days from that day and "eom" is the last day of its month.
void buildDemoInstallation(const QString& sourceFolder, const QString& targetFolder);

// Rows of a tab-separated source file; lines starting with '#' are comments.
QList<QStringList> readDemoTable(const QString& file);

// A document server for the demo, on 127.0.0.1 only: it serves a small generated placeholder for every
// document and declaration form of the demo catalogues, under halvik/, przetargi/, rendo/ and deklaracje/.
class DemoServer
{
public:
    explicit DemoServer(const QString& sourceFolder);
    ~DemoServer();
    // 0 picks a free port; returns the port, or 0 when it cannot listen.
    int start(int port);
    void stop();
    // The placeholder served for a document.
    static QByteArray placeholder(const QString& nazwa, const QString& patch);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
