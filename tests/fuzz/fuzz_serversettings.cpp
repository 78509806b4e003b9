// The server's setting file: any bytes are read or refused with a reason; what is read, written again as
// "Name=\"value\"" lines, reads back the same, and every value shown stays short.
#include "serversettings.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ServerSettings::Read read = ServerSettings::parse(bytes);
    if (!read.problem.isEmpty()) {
        if (!read.params.isEmpty() || read.problem.size() > 300) {
            std::fprintf(stderr, "a problem of %lld characters with %lld lines read\n",
                         static_cast<long long>(read.problem.size()), static_cast<long long>(read.params.size()));
            std::abort();
        }
        return 0;
    }
    QByteArray again;
    for (const QString& line : read.params) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || ServerSettings::shown(line.mid(equals + 1)).size() > 60)
            std::abort();
        again += (line.left(equals) + QStringLiteral("=\"") + line.mid(equals + 1) + QStringLiteral("\"\n")).toUtf8();
    }
    const ServerSettings::Read back = ServerSettings::parse(again);
    if (back.params != read.params) {
        std::fprintf(stderr, "written again:\n%s\nread back:\n%s\n%s\n", again.constData(),
                     back.params.join(QLatin1Char('\n')).toUtf8().constData(), back.problem.toUtf8().constData());
        std::abort();
    }
    return 0;
}
