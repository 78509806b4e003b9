/*
 * Looks through the kernel's routing tables, read as text, for a usable default route. Each reader
 * stops at the first match, and the IPv6 table is read only when the IPv4 one gave none. A table
 * that cannot be opened counts as having no route.
 */
#include "connectioncheck.h"

#include <QFile>

namespace
{

constexpr unsigned routeUp = 0x1;       // RTF_UP
constexpr unsigned routeReject = 0x200; // RTF_REJECT: "unreachable"

// "Iface Destination Gateway Flags …", hexadecimal fields, a heading first.
bool hasDefaultIpv4Route(const QString& path)
{
    QFile routes(path);
    if (!routes.open(QIODevice::ReadOnly))
        return false;
    routes.readLine();
    while (!routes.atEnd()) {
        const QList<QByteArray> f = routes.readLine().simplified().split(' ');
        // Field 7 is the mask: only a zero destination with a zero mask covers every address. The
        // size test comes first and keeps the indexes in range.
        if (f.size() < 8 || f[1] != "00000000" || f[7] != "00000000")
            continue;
        bool ok = false;
        // Hexadecimal "0003" has bit 0x1 and not 0x200, so it counts; "0201" has both and does
        // not.
        const unsigned flags = f[3].toUInt(&ok, 16);
        if (ok && (flags & routeUp) && !(flags & routeReject))
            return true;
    }
    return false;
}

// "destination prefix-length source prefix-length next-hop metric refcount use flags interface", no heading.
bool hasDefaultIpv6Route(const QString& path)
{
    QFile routes(path);
    if (!routes.open(QIODevice::ReadOnly))
        return false;
    while (!routes.atEnd()) {
        const QList<QByteArray> f = routes.readLine().simplified().split(' ');
        bool ok = false;
        if (f.size() < 10 || f[0] != QByteArray(32, '0') || f[1] != "00" || f[9] == "lo")
            continue;
        const unsigned flags = f[8].toUInt(&ok, 16);
        if (ok && (flags & routeUp) && !(flags & routeReject))
            return true;
    }
    return false;
}

} // namespace

bool hasInternetRoute(const QString& ipv4Routes, const QString& ipv6Routes)
{
    return hasDefaultIpv4Route(ipv4Routes) || hasDefaultIpv6Route(ipv6Routes);
}
