// The PostgreSQL backend as a library of its own, loaded on the first server connection.
#include "pgbackend.h"

void PgBackend::listen(std::function<void(const TableChange& change)> changed)
{
    m_changed = std::move(changed);
    listen();
}

extern "C" Q_DECL_EXPORT ServerBackend* rendoOpenServerBackend(const QStringList& params,
                                                               const ServerBackend::PasswordPrompt& askPassword)
{
    return new PgBackend(params, askPassword);
}
