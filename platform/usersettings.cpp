#include "usersettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace
{
std::unique_ptr<QSettings>& current()
{
    static std::unique_ptr<QSettings> settings;
    return settings;
}
} // namespace

namespace UserSettings
{

QString fileFor(const QString& edition)
{
    QString name = edition.trimmed();
    // An edition title is a file name here: nothing in it may lead out of the folder.
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Rendo2/%1.conf").arg(name));
}

void use(const QString& file)
{
    current().reset(file.isEmpty() ? nullptr : new QSettings(file, QSettings::IniFormat));
}

QSettings* store()
{
    return current().get();
}

} // namespace UserSettings
