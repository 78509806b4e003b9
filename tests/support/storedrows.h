#pragma once

#include "connection.h"
#include "filerows.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// Rows as the store behind a connection holds them, "a|b" per row, NULL as an empty cell: a database file read
// through its own handle, a server read with psql. Tests write SQLite's SQL; for a server it is said in
// PostgreSQL's words, so that both stores answer in the same text:
//   strftime('%d.%m.%Y', c) → to_char(c, 'DD.MM.YYYY'); typeof(c) → SQLite's names of the value's kind;
//   rowid → the server's row key (the order rows were added in); bare names with capitals, and "do", are quoted
//   as the server's columns are. Dates read as yyyy-mm-dd on both.
// Avoid what has no common text: a bare comparison in the select list (1 against t), "is 'text'".

// The SQLite statement in PostgreSQL's words.
inline QString serverSql(QString sql)
{
    static const QRegularExpression shownDate(QStringLiteral(R"(strftime\('%d\.%m\.%Y',\s*([A-Za-z_]\w*|"[^"]+")\))"));
    sql.replace(shownDate, QStringLiteral("to_char(\\1, 'DD.MM.YYYY')"));
    static const QRegularExpression kind(QStringLiteral(R"(typeof\(([A-Za-z_]\w*|"[^"]+")\))"));
    sql.replace(kind, QStringLiteral("(case when \\1 is null then 'null' when pg_typeof(\\1)::text in ('bigint', "
                                     "'integer', 'smallint') then 'integer' when pg_typeof(\\1)::text in ('double "
                                     "precision', 'real') then 'real' else 'text' end)"));
    QString out;
    out.reserve(sql.size() + 32);
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) { // literals and quoted names stay as they are
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? sql.size() : end + 1;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString word = sql.mid(i, j - i);
            const bool call = j < sql.size() && sql[j] == QLatin1Char('(');
            if (word == QLatin1String("rowid"))
                out += QStringLiteral("_klucz");
            else if (!call && (word == QLatin1String("do") || word != word.toLower()))
                out += QLatin1Char('"') + word + QLatin1Char('"');
            else
                out += word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// What psql prints for a statement on the server a connection's parameters name: the rows, or the error text as
// the only row (as fileRows does).
inline QStringList serverRows(const QStringList& params, const QString& sql)
{
    auto param = [&](const char* key) {
        const QString prefix = QLatin1String(key) + QLatin1Char('=');
        for (const QString& line : params)
            if (line.startsWith(prefix, Qt::CaseInsensitive))
                return line.mid(prefix.size());
        return QString();
    };
    QProcess psql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGDATESTYLE"), QStringLiteral("ISO"));
    environment.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    psql.setProcessEnvironment(environment);
    // Unaligned with its header and footer: "(1 row)" tells one row of an empty cell from no row.
    psql.start(QStringLiteral("/usr/lib/postgresql/15/bin/psql"),
               {QStringLiteral("-h"), param("Server"), QStringLiteral("-p"), param("Port"), QStringLiteral("-U"),
                param("User_Name"), QStringLiteral("-d"), param("Database"), QStringLiteral("-X"), QStringLiteral("-A"),
                QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-P"),
                QStringLiteral("footer=on"), QStringLiteral("-c"), serverSql(sql)});
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0)
        return {QString::fromUtf8(psql.readAllStandardError()).trimmed()};
    QStringList lines = QString::fromUtf8(psql.readAllStandardOutput()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    static const QRegularExpression footer(QStringLiteral(R"(^\((\d+) rows?\)$)"));
    const QRegularExpressionMatch counted = lines.isEmpty() ? QRegularExpressionMatch() : footer.match(lines.last());
    if (!counted.hasMatch() || lines.size() != counted.captured(1).toInt() + 2)
        return {QStringLiteral("unexpected psql output: ") + lines.join(QLatin1Char('\n'))};
    return lines.mid(1, lines.size() - 2);
}

// Rows as the store behind the connection holds them, whichever it is.
inline QStringList storedRows(Connection& connection, const QString& sql)
{
    if (connection.isServer())
        return serverRows(connection.params(), sql);
    return fileRows(connection, sql);
}
