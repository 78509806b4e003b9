/*
 * Maps an edition title to its captions, files, hidden ribbon pages and starting work area.
 * Defaults come first, then a matching row of the table overrides the ribbon part, and the work
 * area is chosen separately at the end. An unknown title keeps the defaults.
 */
#include "editionprofile.h"

EditionProfile editionProfile(const QString& title)
{
    using namespace Editions;
    EditionProfile p;
    p.mainCaption = halvik;
    p.page1Caption = QStringLiteral("Dokumenty");
    p.documentDatabase = title == przetargi ? QStringLiteral("przetargi.db") : QStringLiteral("halvik.db");
    p.reopenOnRolnik = title == rendo;
    p.treeFile = title == przetargi ? QStringLiteral("tree2.txt") : QStringLiteral("tree.txt");
    p.button29Caption = title == rendo ? QStringLiteral("E-kontor QZ") : QStringLiteral("Potral budowlany");

    struct Ribbon {
        const QString& title;
        QList<int> hidden;
        int firstPage;
    };
    // AdvPage1..AdvPage6 are pages 1..6, AdvPage8 is 7, AdvPage10 is 8.
    const Ribbon profiled[] = {
        {centrum, {2, 3, 4, 6, 7, 8}, 1},   {przetargi, {2, 3, 4, 6, 7, 8}, 1}, {deklaracje, {1, 3, 4, 6, 7, 8}, 2},
        {transport, {1, 2, 4, 6, 7, 8}, 3}, {wyceny, {1, 2, 3, 4, 5, 7}, 6},    {dodatki, {1, 2, 3, 4, 5, 6}, 7},
    };
    // For the transport title pages 1, 2, 4, 6, 7 and 8 are hidden, which leaves 3 and 5, and page
    // 3 opens first.
    for (const Ribbon& r : profiled) {
        if (title == r.title) {
            p.mainCaption = title;
            p.page1Caption = QStringLiteral("Baza dokumentów");
            p.hiddenPages = r.hidden;
            p.firstRibbonPage = r.firstPage;
            break;
        }
    }
    // Kept apart from the table because the plain mirvos title has a work area of its own but no
    // ribbon row.
    if (title == mirvos || title == dodatki || title == wyceny)
        p.firstWorkArea = 8;
    else if (title == transport)
        p.firstWorkArea = 7;
    else if (title == deklaracje)
        p.firstWorkArea = 4;
    return p;
}
