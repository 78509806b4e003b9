#include "usersettings.h"

#include "regularfile.h"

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

QString& refused()
{
    static QString why;
    return why;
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
    current().reset();
    refused().clear();
    if (file.isEmpty())
        return;
    // QSettings reads the whole file into memory, and waits on a FIFO for ever.
    const RegularFile::Read read = RegularFile::read(file, maxBytes);
    if (!read.bytes && read.refusal != RegularFile::Refusal::Missing) {
        refused() = QStringLiteral("Plik ustawień układu okien „%1” %2, więc program go nie odczytał: szerokości "
                                   "kolumn, porządek list i rozmiary okien wracają do domyślnych i nie zostaną "
                                   "zapamiętane. Usuń ten plik lub przenieś go w inne miejsce, a program utworzy "
                                   "nowy.")
                        .arg(QDir::toNativeSeparators(file), RegularFile::reason(read, maxBytes));
        return;
    }
    current().reset(new QSettings(file, QSettings::IniFormat));
}

QString refusal()
{
    return refused();
}

QSettings* store()
{
    return current().get();
}

} // namespace UserSettings
