#pragma once

#include <QString>

// Whether the system reports a way to the Internet: a default route that is up, over IPv4 or IPv6. Linux dials
// nothing on request, so this only looks; the window does not act on the answer.
bool hasInternetRoute(const QString& ipv4Routes = QStringLiteral("/proc/net/route"),
                      const QString& ipv6Routes = QStringLiteral("/proc/net/ipv6_route"));
