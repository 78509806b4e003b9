#pragma once

#include "backend.h"

#include <QStringList>
#include <functional>
#include <optional>

// The registers on a database server. Its client library and what that loads (TLS, Kerberos, LDAP) are loaded
// with the backend on the first server connection, so an installation on files never maps them.
class ServerBackend : public Backend
{
public:
    // Creates what the program needs of a table that the server lacks (its key column, the announcement).
    virtual void prepareTable(const QString& table, const QString& columns) = 0;
    // Whether every one of these tables has its key and its announcement already (and the counter its row).
    virtual bool isPrepared(const QStringList& tables, bool withCounter) = 0;
    // From now on `changed` hears of every change another desk makes, with the rows it names.
    virtual void listen(std::function<void(const TableChange& change)> changed) = 0;
    virtual QString describe() const = 0; // "host:port/database" for messages

    // Asked for the password of the server at `where`; `refused`: the server refused the last one given (typed or
    // from ~/.pgpass). Nothing: the user declined.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& where, bool refused)>;
    // Loads the server's backend and connects; raises DbError with a Polish text saying what to check.
    static std::unique_ptr<ServerBackend> open(const QStringList& params, const PasswordPrompt& askPassword);
};

// The one symbol the backend's library exports, "rendoOpenServerBackend"; it raises what the constructor raises.
using OpenServerBackend = ServerBackend* (*)(const QStringList& params,
                                             const ServerBackend::PasswordPrompt& askPassword);
