#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The scanners the desktop knows, through SANE: its library is loaded on the first use, so that a session that
// scans nothing never maps it or its backends. Nothing a device reports is trusted: a page's size is bounded before
// anything is allocated for it.
namespace Scanning
{

struct Device {
    QString name;  // SANE's device name, "test:0"
    QString shown; // vendor and model, as the user reads them
};

// The devices found; the reason in `error` when SANE cannot be loaded or asked.
QList<Device> devices(QString* error);

// One page from the device at that resolution, grey or colour; a null image with the reason in `error`.
QImage scanPage(const QString& device, int dpi, bool colour, QString* error);

// The largest page taken: 16,000 pixels a side, 200 MB of picture.
inline constexpr int maxSide = 16000;
inline constexpr qint64 maxBytes = 200LL * 1024 * 1024;

} // namespace Scanning
