#pragma once

#include "registerroles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a desk's user is told when the server or its client library refuses: a Polish sentence with what to check
// (and, for missing rights, the exact lines an administrator runs), then the library's or the server's own words
// apart, after "Szczegóły:". No text of the library's is ever part of the sentence.
namespace PgMessages
{

// Where and as whom, for the sentences and the administrator's lines.
struct Login {
    QString where; // "host:port/database" or "usługa …", bounded as the setting file's values are
    QString host, port, database, user;
    QString owner; // the owner of the program's tables (or of the database); empty when not known
    QStringList roles, memberOf; // the desks' roles the server has, and those of them the login holds
};

// A failure as the client library words it with the server's code: the code (SQLSTATE) when the server sent one,
// empty when the library failed on its own (no answer, TLS, a name not found), and the words without the server's
// source location, bounded.
struct Failure {
    QByteArray sqlstate;
    QString details;
    QString table; // the program's table the refused statement named, when it named one
    RegisterRoles::Operation operation = RegisterRoles::Operation::Read;
};
// From a message in libpq's verbose form ("…: FATAL:  28P01: password authentication failed…\nLOCATION: …").
Failure parse(const QString& verboseMessage);

// The library's or the server's words as the details show them (they may repeat values of the setting file):
// bounded, control characters made visible, lines kept.
QString shownDetails(const QString& text);
// The sentence, then the details after an empty line.
QString withDetails(const QString& sentence, const QString& details);

// How long each of the server's addresses has to answer a connection, also a reconnection.
inline constexpr int connectSeconds = 10;

enum class Password { None, FromFile, Typed };
// Whether an answer came in time (a refusal, or the library's own failure) or nothing answered.
enum class Attempt { TimedOut, Answered };
// A connection the server or the library refused.
QString connectFailed(const Login& login, const Failure& failure, Attempt attempt, Password password);
// The server asks for a password that neither ~/.pgpass nor the service file gives, and nobody can be asked.
QString noPassword(const Login& login, const Failure& failure);
QString passwordDeclined(const Login& login);

// A statement the server refused; `changesTables`: it creates or alters tables, which only their owner may do.
QString statementFailed(const Login& login, const Failure& failure, bool changesTables);
// What an administrator runs (as the tables' owner or a superuser) so that `login.user` may read and write the
// registers, also those added later.
QString grantLines(const Login& login);

// A name as SQL needs it written: bare when plain and no keyword, else quoted.
QString sqlName(const QString& name);

} // namespace PgMessages
