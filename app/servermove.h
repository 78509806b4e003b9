#pragma once

#include "connection.h"

#include <QString>

// "Rendo2 --przenies-na-serwer": copies the installation's registers from its files onto the server that its
// setting file names, all or nothing, refused when the server holds registers already. Prints what it did in
// Polish and returns the process's exit code.
int moveRegistersToServer(const QString& folder, const QString& edition);

// The password a server asks for, read from the terminal without echo, as psql asks for it. Empty when the process
// has no terminal: the server's question is then answered by ~/.pgpass or not at all.
Connection::PasswordPrompt terminalPasswordPrompt();

// The same question in a window, for the program's start.
Connection::PasswordPrompt windowPasswordPrompt();
