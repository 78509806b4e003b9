/*
 * Holds the ribbon as three constant tables of pages, toolbars and buttons, each handed out by
 * reference from its own function. The tables are joined by value and not by pointer: a toolbar
 * gives the index of its page, and a button repeats the name of its toolbar. A button's handler is
 * text as well, spelled like a click method of Tgl, so the compiler checks none of these links and
 * a misspelt one still builds. The functions share no state and may be called in whatever order.
 */
#include "ribbonlayout.h"

// The position of an entry, counted from 0, is the page number that ribbonToolBars() stores and
// that the screenshots tool passes to setActivePage(). A page put in the middle moves the later
// ones: with a new entry before AdvPage5, index 5 would no longer be the "Ustawienia" page with
// the backup buttons, and the toolbar numbers from 5 on would have to rise by one.
const std::vector<RibbonPageEntry>& ribbonPages()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Entries with two strings leave innerName and innerCaption at nullptr. "Dodatki" and
    // "Ustawienia" each caption more than one page, so a page is identified by its name or index,
    // not by its caption.
    static const std::vector<RibbonPageEntry> pages{
        {"AdvToolBarPager11", "Bazy danych"},
        {"AdvPage1", "Dokumenty"},
        {"AdvPage2", "e - deklaracje"},
        {"AdvPage3", "Flota samochodowa"},
        {"AdvPage4", "Dodatki"},
        {"AdvPage5", "Ustawienia"},
        {"AdvPage6", "Wyceny i Kosztorysy", "AdvPage7", "Dodatki"},
        {"AdvPage8", "Dodatki", "AdvPage9", "Dodatki"},
        {"AdvPage10", "Ustawienia"},
    };
    return pages;
}

// Page 2 carries two toolbars, AdvToolBar3 and AdvToolBar5; the other pages carry one each. The
// number in a toolbar's name says nothing about its page: AdvToolBar5 stands on page 2,
// AdvToolBar4 on page 3.
const std::vector<RibbonToolBarEntry>& ribbonToolBars()
{
    // A toolbar without a title has an empty string, not nullptr, so the caption can be read
    // without a check.
    static const std::vector<RibbonToolBarEntry> bars{
        {0, "AdvToolBar1", "Niezbędniki"},
        {1, "AdvToolBar2", "Dokumenty"},
        {2, "AdvToolBar3", "Dokumenty"},
        {2, "AdvToolBar5", "Instrukcje"},
        {3, "AdvToolBar4", ""},
        {4, "AdvToolBar6", "Dodatki"},
        {5, "AdvToolBar7", ""},
        {6, "AdvToolBar8", "Wyceny i Kosztorysy"},
        {7, "AdvToolBar9", "Dodatki"},
        {8, "AdvToolBar10", ""},
    };
    return bars;
}

// Button names are unique, handlers are not: AdvGlowButton39Click serves six buttons, "Kalkulator"
// and "Kosztorysy" among them, and AdvToolBarButton15 runs AdvToolBarButton14Click. Look a button
// up by its name, and do not derive its handler from that name.
const std::vector<RibbonButtonEntry>& ribbonButtons()
{
    // AdvToolBar6 and AdvToolBar9 offer largely the same tools on different pages, and AdvToolBar7
    // and AdvToolBar10 the same settings, so a changed icon or handler usually belongs in both.
    // The last field is false where left out; only the two "Terminy" and the two "Kosz" buttons
    // set it. The "family:" buttons have no caption, so their letters are given again as the
    // accessible name.
    static const std::vector<RibbonButtonEntry> buttons{
        {"AdvToolBar1", "AdvToolBarButton2", "Szefa", "AdvToolBarButton2Click", "system-users", nullptr},
        {"AdvToolBar1", "AdvToolBarButton3", "Sekretarki", "AdvToolBarButton3Click", "x-office-address-book", nullptr},
        {"AdvToolBar1", "AdvToolBarButton1", "Akta osobowe", "AdvToolBarButton1Click", "folder", nullptr},
        {"AdvToolBar1", "TerminyButton1", "Terminy", "TerminyButtonClick", "x-office-calendar", nullptr, true},

        {"AdvToolBar2", "AdvToolBarButton11", "Dokumenty", "AdvToolBarButton11Click", "x-office-document", nullptr},
        {"AdvToolBar2", "AdvToolBarButton12", "Szukaj dokumentu", "AdvToolBarButton12Click", "system-search", nullptr},
        {"AdvToolBar2", "AdvToolBarButton15", "Moje dokumenty", "AdvToolBarButton14Click", "user-home", nullptr},

        {"AdvToolBar3", "AdvToolBarButton10", "", "AdvToolBarButton10Click", "family:CIT", "CIT"},
        {"AdvToolBar3", "AdvToolBarButton9", "", "AdvToolBarButton9Click", "family:PIT", "PIT"},
        {"AdvToolBar3", "AdvToolBarButton8", "", "AdvToolBarButton8Click", "family:UPL", "UPL"},
        {"AdvToolBar3", "AdvToolBarButton7", "", "AdvToolBarButton7Click", "family:UPO", "UPO"},
        {"AdvToolBar3", "AdvToolBarButton6", "", "AdvToolBarButton6Click", "family:VAT", "VAT"},
        {"AdvToolBar3", "AdvToolBarButton5", "", "AdvToolBarButton5Click", "family:INNE", "INNE"},
        {"AdvToolBar5", "AdvToolBarButton13", "Pomoc", "AdvToolBarButton13Click", "help-browser", nullptr},

        {"AdvToolBar4", "AdvToolBarButton4", "Samochody", "AdvToolBarButton4Click", "car", nullptr},
        {"AdvToolBar4", "TerminyButton2", "Terminy", "TerminyButtonClick", "x-office-calendar", nullptr, true},

        {"AdvToolBar6", "AdvGlowButton26", "Tłumacz", "AdvGlowButton26Click", "preferences-desktop-locale", nullptr},
        {"AdvToolBar6", "AdvGlowButton27", "Mapy", "AdvGlowButton27Click", "internet-web-browser", nullptr},
        {"AdvToolBar6", "AdvGlowButton28", "Akty prawne", "AdvGlowButton28Click", "x-office-document-template",
         nullptr},
        {"AdvToolBar6", "AdvGlowButton38", "Wiadomości", "AdvGlowButton38Click", "internet-news-reader", nullptr},
        {"AdvToolBar6", "AdvGlowButton29", "E-Kontor", "AdvGlowButton29Click", "network-workgroup", nullptr},
        {"AdvToolBar6", "AdvGlowButton37", "Notatnik", "AdvGlowButton37Click", "accessories-text-editor", nullptr},
        {"AdvToolBar6", "AdvGlowButton36", "Vestrio", "AdvGlowButton36Click", "office-calendar", nullptr},
        {"AdvToolBar6", "AdvGlowButton46", "Kalkulator", "AdvGlowButton39Click", "accessories-calculator", nullptr},
        {"AdvToolBar6", "AdvGlowButton47", "Faktury QZ", "AdvGlowButton39Click", "x-office-spreadsheet", nullptr},
        {"AdvToolBar6", "AdvGlowButton48", "Brantel QZ", "AdvGlowButton48Click", "applications-office", nullptr},
        {"AdvToolBar6", "AdvGlowButton39", "Lumet QZ", "AdvGlowButton39Click", "x-office-spreadsheet-template",
         nullptr},

        {"AdvToolBar7", "AdvGlowButton45", "Sprawdź aktualizacje", "AdvGlowButton45Click", "system-software-update",
         nullptr},
        {"AdvToolBar7", "BackupButton1", "Kopia zapasowa", "BackupButtonClick", "document-save", nullptr},
        {"AdvToolBar7", "RestoreButton1", "Przywróć kopię", "RestoreButtonClick", "edit-undo", nullptr},
        {"AdvToolBar7", "KoszButton1", "Kosz", "KoszButtonClick", "user-trash", nullptr, true},

        {"AdvToolBar8", "AdvGlowButton59", "Wyceny", "AdvGlowButton48Click", "applications-office", nullptr},
        {"AdvToolBar8", "AdvGlowButton51", "Kosztorysy", "AdvGlowButton39Click", "x-office-spreadsheet", nullptr},
        {"AdvToolBar8", "AdvGlowButton50", "Kody CPV,CPC", "AdvGlowButton50Click", "edit-find", nullptr},
        {"AdvToolBar8", "AdvGlowButton54", "Licytacje elektroniczne", "AdvGlowButton54Click", "network-server",
         nullptr},
        {"AdvToolBar8", "AdvGlowButton53", "Aukcje elektroniczne", "AdvGlowButton53Click", "network-workgroup",
         nullptr},
        {"AdvToolBar8", "AdvGlowButton52", "Europejskie zamówienia publiczne", "AdvGlowButton52Click",
         "internet-web-browser", nullptr},
        {"AdvToolBar8", "AdvGlowButton56", "Polskie zamówienia publiczne", "AdvGlowButton56Click",
         "x-office-presentation", nullptr},

        {"AdvToolBar9", "AdvGlowButton60", "Tłumacz", "AdvGlowButton26Click", "preferences-desktop-locale", nullptr},
        {"AdvToolBar9", "AdvGlowButton61", "Mapy", "AdvGlowButton27Click", "internet-web-browser", nullptr},
        {"AdvToolBar9", "AdvGlowButton62", "Akty prawne", "AdvGlowButton28Click", "x-office-document-template",
         nullptr},
        {"AdvToolBar9", "AdvGlowButton66", "Wiadomości", "AdvGlowButton38Click", "internet-news-reader", nullptr},
        {"AdvToolBar9", "AdvGlowButton63", "E-Kontor", "AdvGlowButton29Click", "network-workgroup", nullptr},
        {"AdvToolBar9", "AdvGlowButton65", "Notatnik", "AdvGlowButton37Click", "accessories-text-editor", nullptr},
        {"AdvToolBar9", "AdvGlowButton64", "Vestrio", "AdvGlowButton36Click", "office-calendar", nullptr},
        {"AdvToolBar9", "AdvGlowButton68", "Kalkulator", "AdvGlowButton39Click", "accessories-calculator", nullptr},
        {"AdvToolBar9", "AdvGlowButton69", "Faktury QZ", "AdvGlowButton39Click", "x-office-spreadsheet", nullptr},

        {"AdvToolBar10", "AdvGlowButton49", "Sprawdź aktualizacje", "AdvGlowButton45Click", "system-software-update",
         nullptr},
        {"AdvToolBar10", "BackupButton2", "Kopia zapasowa", "BackupButtonClick", "document-save", nullptr},
        {"AdvToolBar10", "RestoreButton2", "Przywróć kopię", "RestoreButtonClick", "edit-undo", nullptr},
        {"AdvToolBar10", "KoszButton2", "Kosz", "KoszButtonClick", "user-trash", nullptr, true},
    };
    return buttons;
}
