/*
 * Reads this process's own memory figures from Linux's /proc.
 */
#include "bench.h"

#include <QFile>
#include <unistd.h>

// The field is given with its colon; a line "VmRSS: 1234 kB" leaves "1234 kB", whose first word
// times 1024 gives 1263616 bytes. An absent field gives 0.
size_t statusField(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toULongLong() * 1024;
    return 0;
}

double peakGrowthMiB(const std::function<void()>& work)
{
    // Writing 5 resets the kernel's peak (VmHWM) to the present resident size, so earlier peaks do
    // not count.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    reset.close();
    const auto before = static_cast<qint64>(statusField("VmRSS:"));
    work();
    const auto peak = static_cast<qint64>(statusField("VmHWM:"));
    return double(peak - before) / 1048576.0;
}

size_t residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the resident size in pages.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toULongLong() * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}
