#include "usersettings.h"

#include "regularfile.h"

#include <QDir>
#include <QSaveFile>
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
    // QSettings turns a value "@Variant(…)" into a value of any type as the bytes say, a list of four thousand
    // million entries too, from a line of the file: such lines are dropped before it reads the file (the program
    // writes none; QSettings would drop them from the file too at its next write).
    if (read.bytes) {
        QList<QByteArray> lines = read.bytes->split('\n');
        const qsizetype before = lines.size();
        lines.removeIf([](const QByteArray& line) { return line.contains("@Variant("); });
        if (lines.size() != before) {
            QSaveFile rewritten(file);
            if (!rewritten.open(QIODevice::WriteOnly) || rewritten.write(lines.join('\n')) < 0 || !rewritten.commit()) {
                refused() = QStringLiteral("Plik ustawień układu okien „%1” ma wartości, których program nie czyta, a "
                                           "nie można go poprawić (%2), więc program go nie odczytał: szerokości "
                                           "kolumn, porządek list i rozmiary okien wracają do domyślnych i nie "
                                           "zostaną zapamiętane. Usuń ten plik lub przenieś go w inne miejsce, a "
                                           "program utworzy nowy.")
                                .arg(QDir::toNativeSeparators(file), rewritten.errorString());
                return;
            }
        }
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
