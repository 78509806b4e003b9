#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// One running copy per executable folder: every database file is locked exclusively, so a second copy on
// the same folder could edit nothing. The lock lives in the temporary folder, not beside the databases.
class InstanceGuard
{
public:
    explicit InstanceGuard(const QString& executableFolder);
    // False when another live copy holds the folder.
    bool acquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};
