// The user's arrangement file (~/.config/Rendo2/<edition>.conf) with any bytes: taken or refused at once, never costing
// more memory than a few times its size; every value read as the grids and windows read theirs (a list of widths, a
// size, a window's geometry); an arrangement written into a file that reads without a fault reads back as written at
// the next start.
#include "usersettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace
{
QString path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the process ends with it, after the last input, as the fuzzer ends it.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    static QTemporaryDir folder;
    path = folder.filePath(QStringLiteral("Rendo2/MIRVOS 2015.conf"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UserSettings::use({});
    QFile::remove(path);
    {
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    UserSettings::use(path);
    QSettings* settings = UserSettings::store();
    if ((settings == nullptr) != (static_cast<qint64>(size) > UserSettings::maxBytes) ||
        UserSettings::refusal().isEmpty() != (settings != nullptr)) {
        std::fprintf(stderr, "%zu bytes, refusal: %s\n", size, UserSettings::refusal().toUtf8().constData());
        std::abort();
    }
    if (!settings)
        return 0;
    QWidget window;
    int keys = 0;
    for (const QString& key : settings->allKeys()) {
        if (++keys > 200)
            break;
        const QVariant value = settings->value(key);
        for (const QString& entry : value.toStringList())
            entry.section(QLatin1Char(':'), -1).toInt();
        value.toSize();
        value.toBool();
        if (key.endsWith(QLatin1String("/geometry")))
            window.restoreGeometry(value.toByteArray());
    }
    const QStringList widths{QStringLiteral("NAZWA:123"), QStringLiteral("NUP:66")};
    settings->setValue(QStringLiteral("grids/DBGrid3/widths"), widths);
    settings->setValue(QStringLiteral("windows/dauta/size"), QSize(770, 720));
    settings->sync();
    if (settings->status() != QSettings::NoError)
        return 0;
    UserSettings::use(path); // the next start
    settings = UserSettings::store();
    if (!settings || settings->value(QStringLiteral("grids/DBGrid3/widths")).toStringList() != widths ||
        settings->value(QStringLiteral("windows/dauta/size")).toSize() != QSize(770, 720)) {
        std::fprintf(stderr, "the arrangement written did not read back\n");
        std::abort();
    }
    return 0;
}
