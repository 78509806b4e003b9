#include "fleetcharts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPluginLoader>

FleetChartsFactory* fleetCharts(QString* why)
{
    // Beside the executable in an installation, in the build's plugin folder otherwise; once loaded it stays.
    static FleetChartsFactory* factory = nullptr;
    static QString failure;
    if (!factory && failure.isEmpty()) {
        const QString name = QStringLiteral("librendo_fleetcharts.so");
        QPluginLoader loader(QDir(QCoreApplication::applicationDirPath()).filePath(name));
        if (!QFile::exists(loader.fileName()))
            loader.setFileName(QDir(QStringLiteral(RENDO_BUILD_PLUGINS)).filePath(name));
        factory = qobject_cast<FleetChartsFactory*>(loader.instance());
        if (!factory)
            failure = loader.errorString();
    }
    if (!factory && why)
        *why = failure;
    return factory;
}
