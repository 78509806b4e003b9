/*
 * Holds the per-edition settings that the main window applies during start-up, and the exact
 * titles that select them. The build title must equal one of these strings to get more than the
 * defaults.
 */
#pragma once

#include <QList>
#include <QString>

// What the edition title decides, looked up by exact, case-sensitive comparison.
struct EditionProfile {
    QString mainCaption;
    QString page1Caption;
    QList<int> hiddenPages; // ribbon page indices, besides "Bazy danych"
    int firstRibbonPage = 2;
    // A tab position in the main window, counted from 0, not the number in a TabSheet name.
    int firstWorkArea = 0;
    QString documentDatabase; // opened first
    // Start-up then opens rolnik.db on the connection that had documentDatabase.
    bool reopenOnRolnik = false;
    QString treeFile;
    QString button29Caption;
};

namespace Editions
{
inline const QString centrum = QStringLiteral("MIRVOS 2015 - CENTRUM DOKUMENTACJI");
inline const QString przetargi = QStringLiteral("MIRVOS 2015 - PRZETARGI");
// No spaces around this hyphen, unlike its neighbours; a title spelled with them would not match.
inline const QString deklaracje = QStringLiteral("MIRVOS 2015-DEKLARACJE");
inline const QString transport = QStringLiteral("MIRVOS 2015 - TRANSPORT");
inline const QString wyceny = QStringLiteral("MIRVOS 2015 - WYCENY I KOSZTORYSY");
inline const QString dodatki = QStringLiteral("MIRVOS 2015 - DODATKI");
inline const QString mirvos = QStringLiteral("MIRVOS 2015");
inline const QString rendo = QStringLiteral("Rendo QZ");
inline const QString halvik = QStringLiteral("Halvik QZ");
} // namespace Editions

EditionProfile editionProfile(const QString& title);
