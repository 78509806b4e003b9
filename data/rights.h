#pragma once

#include "registerroles.h"

#include <QHash>
#include <QString>
#include <QStringList>

class Backend;

// What the login of the registers may do with each of their tables, as the server says once at connect: the server
// decides (its roles, grants and row-level security), the program shows only what it may open and offers only the
// writes it may make. A desk on files has one user, whom the operating system's permissions guard: everything.
class Rights
{
public:
    using Operation = RegisterRoles::Operation;

    static Rights everything();
    // Asks the server which of these tables its login may read, add to, change and delete from (an insert also needs
    // the key's sequence), and which of the desks' roles the server has and the login holds. Raises DbError.
    static Rights ofServer(Backend& server, const QStringList& tables, const QString& where);

    bool onServer() const { return m_server; }
    const QString& login() const { return m_who.user; }
    bool may(const QString& table, Operation operation) const;
    bool mayRead(const QString& table) const { return may(table, Operation::Read); }
    bool mayReadAll(const QStringList& tables) const;
    // Whether the login reads the access log ("Kto przeglądał"): on a server, the owner and whom the administrator
    // lets; on files, its one user.
    bool readsAccessLog() const { return m_accessLog; }

    // Why the login may not do it: the sentence with the missing role and the administrator's line; empty when it
    // may.
    QString refusal(const QString& table, Operation operation) const;
    // Raises DbError with the refusal when the login may not.
    void require(const QString& table, Operation operation) const;

    // A table the login may not read, of these, and the roles missing for all of them, for a message that lists
    // them together.
    QStringList unreadable(const QStringList& tables) const;

    // What the server holds for the rights, made by the owner's start (in the transaction of its other
    // preparations): the history's row-level security, the access log and its function, and the desks' roles' rights
    // to the tables `made` that the start has just created (a table made later than the administrator's lines).
    // `schema` is where the program's tables live.
    static QStringList serverStatements(const QStringList& made, const QString& schema);
    // Whether a server holds all of it already (an expression for one select).
    static QString serverPreparedCheck();

private:
    bool m_server = false;
    bool m_accessLog = true;
    RegisterRoles::Login m_who;
    QHash<QString, unsigned> m_allowed; // table → bits of the operations
};
