#pragma once

#include <csignal>
#include <sqlite3.h>

// A file system under SQLite that kills the process just before its n-th write (a write, a sync, a truncation or
// a deletion of a file), so that a test can stop a writer at each of its writes in turn.
namespace killing
{
inline sqlite3_vfs* real = nullptr;
inline sqlite3_vfs vfs;
inline int writesLeft = 0;

inline void write()
{
    if (--writesLeft == 0)
        raise(SIGKILL);
}

struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_file* inner(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

inline const sqlite3_io_methods methods = {
    1,
    [](sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); },
    [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return inner(f)->pMethods->xRead(inner(f), data, amount, offset);
    },
    [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        write();
        return inner(f)->pMethods->xWrite(inner(f), data, amount, offset);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        write();
        return inner(f)->pMethods->xTruncate(inner(f), size);
    },
    [](sqlite3_file* f, int flags) {
        write();
        return inner(f)->pMethods->xSync(inner(f), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* size) { return inner(f)->pMethods->xFileSize(inner(f), size); },
    [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xLock(inner(f), lock); },
    [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xUnlock(inner(f), lock); },
    [](sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); },
    [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); },
    [](sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// Every file of the process from now on, as the default.
inline void install(int killAt)
{
    writesLeft = killAt;
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.pNext = nullptr;
    vfs.zName = "killing";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        const int rc = real->xOpen(real, name, f->real, flags, outFlags);
        f->base.pMethods = f->real->pMethods ? &methods : nullptr;
        return rc;
    };
    vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
        write();
        return real->xDelete(real, name, syncDir);
    };
    sqlite3_vfs_register(&vfs, 1);
}
} // namespace killing
