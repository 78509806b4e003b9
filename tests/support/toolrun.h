#pragma once

// Outputs read back with programs this project did not write (pdftotext, pdfinfo, sqlite3, …).

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The program's standard output, or a line saying it failed, which no test's expected text contains.
inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A PDF's text as laid out on its pages.
inline QString pdfText(const QString& path)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// A PDF's text in the order it was written, each cell whole, row after row, its white space folded.
inline QString pdfWrittenText(const QString& path)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")}).simplified();
}

inline int pdfPages(const QString& path)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(runTool(QStringLiteral("pdfinfo"), {path})).captured(1).toInt();
}
