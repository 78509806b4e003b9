/*
 * Drives the real main window over a data module in a temporary folder, from its first show to its
 * close, and checks what each edition title makes of it. Most tests build a Fixture, call
 * FormShow() and then read the window's state, so every data row starts with a new folder.
 * FormShow() runs steps that the window counts, and runGuarded() turns an error in one into a
 * message that RecordingMessages keeps. The accessibility test also attaches dialogs before
 * FormShow() and really shows the windows, since hidden controls are judged by another rule. The
 * current directory, set by two tests, belongs to the whole process.
 */
#include "connection.h"
#include "dberror.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "ffdb.h"
#include "fgl.h"
#include "fleetarea.h"
#include "recordingmessages.h"
#include "recordingshell.h"
#include "reportpreview.h"
#include "ribbon.h"

#include "employeesarea.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "finstr.h"
#include "fl44.h"
#include "fspozn.h"
#include "fszukdok.h"
#include "fterminy.h"
#include "furlopy1.h"
#include "fzatrud.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace
{

// A main window over its own data module in a temporary executable folder.
struct Fixture {
    // Members are built in the order they are declared: folder, shell, window, data module. The
    // window is therefore made without its data, and the module is attached in the body, once both
    // exist.
    explicit Fixture(const QString& title) : gl(title, dir.path(), shell), fdb(dir.path()) { gl.attachDataModule(fdb); }
    QTemporaryDir dir;
    RecordingShell shell;
    Tgl gl;
    Tfdb fdb;
};

// The numbers are positions in the whole ribbon, hidden pages counted, so with page 0 hidden and
// the rest shown the list starts at 1.
QList<int> visiblePages(const Ribbon& ribbon)
{
    QList<int> pages;
    for (int i = 0; i < ribbon.pageCount(); ++i)
        if (ribbon.isPageVisible(i))
            pages << i;
    return pages;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void editionProfiles_data();
    void editionProfiles();
    void ribbonLayout();
    void failingStepStopsTheSequence();
    void olderFilesWithoutLinkColumns();
    void accessibleNames_data();
    void accessibleNames();
    void collapsedRibbonOpensOnATabClick();
    void panelButtons_data();
    void panelButtons();
    void closeEndsTheProgram();
};

// Each row gives a title and what the window makes of it. In the centrum row pages 1 and 5 show,
// page 1 is active, work area 0 is open and the data is in halvik.db.
void TestMainWindow::editionProfiles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page1");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("workArea");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("portal");

    const QString base = QStringLiteral("Baza dokumentów"), plain = QStringLiteral("Dokumenty");
    const QString budowlany = QStringLiteral("Potral budowlany");
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("centrum") << Editions::centrum << Editions::centrum << base << QList<int>{1, 5} << 1 << 0
                             << "halvik.db" << budowlany;
    QTest::newRow("przetargi") << Editions::przetargi << Editions::przetargi << base << QList<int>{1, 5} << 1 << 0
                               << "przetargi.db" << budowlany;
    QTest::newRow("deklaracje") << Editions::deklaracje << Editions::deklaracje << base << QList<int>{2, 5} << 2 << 4
                                << "halvik.db" << budowlany;
    QTest::newRow("transport") << Editions::transport << Editions::transport << base << QList<int>{3, 5} << 3 << 7
                               << "halvik.db" << budowlany;
    QTest::newRow("wyceny") << Editions::wyceny << Editions::wyceny << base << QList<int>{6, 8} << 6 << 8 << "halvik.db"
                            << budowlany;
    QTest::newRow("dodatki") << Editions::dodatki << Editions::dodatki << base << QList<int>{7, 8} << 7 << 8
                             << "halvik.db" << budowlany;
    QTest::newRow("mirvos") << Editions::mirvos << Editions::halvik << plain << all << 2 << 8 << "halvik.db"
                            << budowlany;
    // This edition shares the pages and caption of halvik but has its own database file and its
    // own text on the portal button.
    QTest::newRow("rendo") << Editions::rendo << Editions::halvik << plain << all << 2 << 0 << "rolnik.db"
                           << "E-kontor QZ";
    QTest::newRow("halvik") << Editions::halvik << Editions::halvik << plain << all << 2 << 0 << "halvik.db"
                            << budowlany;
    // Titles are compared exactly. These last two rows expect the values of the halvik row, so a
    // title that matches no profile falls back to that one instead of failing.
    QTest::newRow("letter case differs") << "mirvos 2015-deklaracje" << Editions::halvik << plain << all << 2 << 0
                                         << "halvik.db" << budowlany;
    QTest::newRow("spacing differs") << "MIRVOS 2015 - DEKLARACJE" << Editions::halvik << plain << all << 2 << 0
                                     << "halvik.db" << budowlany;
}

void TestMainWindow::editionProfiles()
{
    QFETCH(QString, title);
    QFETCH(QString, caption);
    QFETCH(QString, page1);
    QFETCH(QList<int>, visible);
    QFETCH(int, firstPage);
    QFETCH(int, workArea);
    QFETCH(QString, database);
    QFETCH(QString, portal);

    RecordingMessages messages;
    Fixture f(title);
    f.gl.FormShow();
    // 13 is the full sequence. A step added to or taken from the first show changes this number
    // here and in olderFilesWithoutLinkColumns().
    QCOMPARE(f.gl.firstShowSteps(), 13);
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(f.gl.soft, title);
    QCOMPARE(f.gl.AdvToolBarPager1->caption(), caption);
    QCOMPARE(f.gl.AdvToolBarPager1->page(1)->caption(), page1);
    QCOMPARE(visiblePages(*f.gl.AdvToolBarPager1), visible);
    QCOMPARE(f.gl.AdvToolBarPager1->activePage(), firstPage);
    QCOMPARE(f.gl.PageControl1->currentIndex(), workArea);
    QVERIFY(f.gl.PageControl1->tabBar()->isHidden());
    QCOMPARE(f.fdb.adConnection1.databasePath(), f.dir.filePath(database));
    QVERIFY(f.fdb.addok.isActive()); // the catalogue is open in every edition
    QCOMPARE(f.gl.ribbonButton("AdvGlowButton29")->text(), portal);
    QCOMPARE(f.gl.ribbonButton("AdvGlowButton63")->text(), QStringLiteral("E-Kontor"));
    if (title == Editions::rendo) // opened first, so created empty
        QVERIFY(QFile::exists(f.dir.filePath("halvik.db")));
}

// FormShow() is not called, so this is the ribbon as the constructor leaves it, before the steps
// of the first show.
void TestMainWindow::ribbonLayout()
{
    Fixture f(Editions::halvik);
    const Ribbon& ribbon = *f.gl.AdvToolBarPager1;
    QCOMPARE(ribbon.pageCount(), 9);
    QStringList captions;
    for (int i = 0; i < ribbon.pageCount(); ++i)
        captions << ribbon.page(i)->objectName() + '=' + ribbon.page(i)->caption();
    // Positions and the numbers in the names part ways near the end: position 7 is AdvPage8 and
    // position 8 is AdvPage10. Two captions, "Dodatki" and "Ustawienia", occur twice, so each
    // caption is compared together with its object name.
    QCOMPARE(captions, QStringList({"AdvToolBarPager11=Bazy danych", "AdvPage1=Dokumenty", "AdvPage2=e - deklaracje",
                                    "AdvPage3=Flota samochodowa", "AdvPage4=Dodatki", "AdvPage5=Ustawienia",
                                    "AdvPage6=Wyceny i Kosztorysy", "AdvPage8=Dodatki", "AdvPage10=Ustawienia"}));
    QVERIFY(!ribbon.isPageVisible(0));
    QVERIFY(ribbon.findChild<QWidget*>("AdvPage7"));
    QVERIFY(ribbon.findChild<QWidget*>("AdvPage9"));
    QCOMPARE(ribbon.orbButton()->text(), QStringLiteral("QZ"));

    // The family buttons: a picture and an accessible name, no caption text.
    const QList<std::pair<const char*, const char*>> families{
        {"AdvToolBarButton10", "CIT"}, {"AdvToolBarButton9", "PIT"}, {"AdvToolBarButton8", "UPL"},
        {"AdvToolBarButton7", "UPO"},  {"AdvToolBarButton6", "VAT"}, {"AdvToolBarButton5", "INNE"}};
    for (const auto& [name, letters] : families) {
        QToolButton* b = f.gl.ribbonButton(name);
        QVERIFY(b);
        QVERIFY(b->text().isEmpty());
        QCOMPARE(b->accessibleName(), QString::fromLatin1(letters));
        QVERIFY(!b->icon().isNull());
    }
    // Every button has a picture and a name a screen reader can read.
    const auto buttons = ribbon.findChildren<QToolButton*>(QRegularExpression("^Adv(ToolBar|Glow)Button"));
    // The fixed count guards the pattern: if the buttons were renamed, the loop would find none
    // and pass. A button added or removed has to be counted here.
    QCOMPARE(buttons.size(), 43);
    for (QToolButton* b : buttons) {
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
    }
    QCOMPARE(f.gl.ribbonButton("AdvGlowButton50")->text(), QStringLiteral("Kody CPV,CPC"));
    QCOMPARE(f.gl.ribbonButton("AdvToolBarButton15")->text(), QStringLiteral("Moje dokumenty"));
}

void TestMainWindow::failingStepStopsTheSequence()
{
    RecordingMessages messages;
    Fixture f(Editions::deklaracje);
    // Put in place before the window opens its databases. The line is 25 bytes, so 100 of them
    // make 2500, enough for SQLite to read a whole 100-byte header and reject it.
    QFile junk(f.dir.filePath("halvik.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray("To nie jest baza danych.\n").repeated(100));
    junk.close();

    // The error stops FormShow() where it is thrown, and runGuarded() reports it, so the test goes
    // on and can look at the half-done window.
    runGuarded(&f.gl, [&] { f.gl.FormShow(); });
    QCOMPARE(messages.texts(), QStringList{"file is not a database"});
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Error);
    QCOMPARE(f.gl.firstShowSteps(), 4); // step 5 failed
    // Hiding the tabs and opening adConnection2 would come after the point of failure, so neither
    // may have happened.
    QVERIFY(!f.gl.PageControl1->tabBar()->isHidden());
    QVERIFY(!f.fdb.adConnection2.isConnected());
    QCOMPARE(f.gl.AdvToolBarPager1->caption(), Editions::deklaracje); // earlier steps stand
}

// Employee and absence tables of an older installation, without their identifier columns: editions that never
// show the personnel areas start as usual; the lists say what is wrong only when their area is used.
void TestMainWindow::olderFilesWithoutLinkColumns()
{
    RecordingMessages messages;
    Fixture f(Editions::deklaracje);
    {
        // The block ends the life of this connection, so the file is closed before the program
        // opens it.
        Connection old(QStringLiteral("old"));
        old.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + f.dir.filePath("halvik.db")});
        old.connect();
        // Neither table has the idprac column. The one lateness row is there so that showing it
        // under the wrong employee would be caught below.
        old.exec(QStringLiteral("CREATE TABLE pracownicy (id INTEGER, NAZWISKOIMIE TEXT);"
                                "CREATE TABLE spoznienia (DATA DATE, OPIS TEXT);"
                                "INSERT INTO pracownicy VALUES (1, 'Nowak Jan');"
                                "INSERT INTO spoznienia VALUES ('2026-01-02', 'cudze');"));
    }
    QDir::setCurrent(f.dir.path());
    QFile tree(f.dir.filePath("tree.txt"));
    QVERIFY(tree.open(QIODevice::WriteOnly));
    tree.write("Umowy\n");
    tree.close();
    runGuarded(&f.gl, [&] { f.gl.FormShow(); });
    QCOMPARE(messages.texts(), QStringList{});
    QCOMPARE(f.gl.firstShowSteps(), 13);
    QCOMPARE(f.fdb.adid.recordCount(), 1); // the counter was seeded
    QVERIFY(f.gl.PageControl1->tabBar()->isHidden());

    // Area 1 uses the employee lists, so the missing column is reported now, once, by its name.
    f.gl.showWorkArea(1);
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.last().contains(QStringLiteral("idprac")), qPrintable(messages.last()));
    // The file holds one such row, so 0 here means it was held back and not that there was nothing
    // to show.
    QCOMPARE(f.fdb.adspoz.recordCount(), 0); // never somebody else's records
}

void TestMainWindow::panelButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("panel");
    QTest::newRow("Dokumenty") << "AdvToolBarButton11" << 0;
    QTest::newRow("Szefa") << "AdvToolBarButton2" << 1;
    QTest::newRow("Sekretarki") << "AdvToolBarButton3" << 2;
    QTest::newRow("Akta osobowe") << "AdvToolBarButton1" << 3;
    QTest::newRow("Samochody") << "AdvToolBarButton4" << 7;
}

void TestMainWindow::panelButtons()
{
    QFETCH(QString, button);
    QFETCH(int, panel);
    Fixture f(Editions::mirvos);
    f.gl.FormShow();
    // The start is area 8, which none of the rows expects, so reaching the expected panel proves
    // that the click changed it.
    QCOMPARE(f.gl.PageControl1->currentIndex(), 8);
    f.gl.ribbonButton(button)->click();
    QCOMPARE(f.gl.PageControl1->currentIndex(), panel);
}

void TestMainWindow::closeEndsTheProgram()
{
    Fixture f(Editions::transport);
    f.gl.FormShow();
    int terminated = 0;
    // The counter takes the place of the real end of the program, which would take the test
    // process with it.
    f.gl.setTerminate([&] { ++terminated; });
    f.fdb.adauta.insert(); // held changes do not stop it
    f.fdb.adauta.setFieldValue("MARKA", QStringLiteral("Fiat"));
    f.gl.AdvToolBarPager1CloseButtonClick();
    QCOMPARE(terminated, 1);
    QVERIFY(!f.fdb.adConnection2.isConnected());
    QVERIFY(f.fdb.aDConnection4.isConnected());
}

namespace
{

// Every control a screen reader reaches, shown or hidden, with what it reports when it falls short: a visible
// control needs a name of its own (not its object name), a hidden one must say it is invisible.
QStringList accessibilityFaults(QWidget* root)
{
    QStringList faults;
    // An object name such as "DBAdvGrid2" read out is no name; a caption such as "NIP" may equal one.
    static const QRegularExpression numbered(QStringLiteral("[A-Za-z][0-9]+$"));
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                             qobject_cast<QTabBar*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                             qobject_cast<QComboBox*>(w);
        // Qt's own parts (a spin box's line edit, a tab widget's bar, a grid's headers, the calendar's inside)
        // speak through the control that holds them.
        bool internal = w->objectName().startsWith(QLatin1String("qt_"));
        // The search climbs through every ancestor, as a part may lie several levels deep. It
        // starts at the parent, so a spin box or a grid is still checked itself and only what it
        // contains is left out.
        for (QWidget* p = w->parentWidget(); p && !internal; p = p->parentWidget())
            internal = qobject_cast<QCalendarWidget*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
                       qobject_cast<QAbstractItemView*>(p);
        if (!control || internal)
            continue;
        // A control with no interface counts as one without a name: reported if visible, passed
        // over if hidden.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString name = a ? a->text(QAccessible::Name) : QString();
        const QString what =
            QStringLiteral("%1 „%2”").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
        // Visibility is asked relative to root, so a control on a tab page that is not current
        // counts as hidden even when its window is open. A visible grid read as "DBAdvGrid2" whose
        // object name is the same is reported for its final digit, while an input read as "NIP"
        // with the object name "NIP" passes.
        if (!w->isVisibleTo(root)) {
            if (a && !a->state().invisible)
                faults << what + QStringLiteral(" is hidden but not reported invisible");
        } else if (name.trimmed().isEmpty() || (name == w->objectName() && name.contains(numbered))) {
            faults << what + QStringLiteral(" has no name (\"%1\")").arg(name);
        }
    }
    return faults;
}

} // namespace

void TestMainWindow::accessibleNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("extended");
    QTest::newRow("deklaracje") << Editions::deklaracje << false;
    QTest::newRow("halvik") << Editions::halvik << false;
    QTest::newRow("transport") << Editions::transport << false;
    // The leave summary, "Wymiar etatu", the kind of a leave, the personnel file's dates and "Terminy".
    QTest::newRow("halvik, extended") << Editions::halvik << true;
}

void TestMainWindow::accessibleNames()
{
    QFETCH(QString, title);
    QFETCH(bool, extended);
    RecordingMessages messages;
    Fixture f(title);
    // Set before the dialogs are built, since the extended row expects parts such as deadlinePage
    // to have been made in them.
    f.gl.setFeatures({true, extended});
    QDir::setCurrent(f.dir.path());
    // Declared after f, the dialogs are destroyed before the window and the data module they were
    // given.
    Tdprac dprac(f.fdb, &f.gl);
    Tspozn spozn(f.fdb, &f.gl);
    Tl44 l44(f.fdb, &f.gl);
    Turlopy1 urlopy1(f.fdb, &f.gl);
    Tzatrud zatrud(f.fdb, &f.gl);
    Takta akta(f.fdb, &f.gl);
    Tdkontr dkontr(f.fdb, &f.gl);
    Tdauta dauta(f.fdb, &f.gl);
    Tszukdok szukdok(f.fdb, &f.gl);
    f.gl.attachDialogs({&dprac, &dkontr, nullptr, &szukdok, &akta, &dauta, &spozn, &l44, &urlopy1, &zatrud});
    f.gl.FormShow();
    f.gl.finishDeadlineCount(); // the list it shows comes before the window, as this test reads it
    f.gl.resize(1280, 800);
    f.gl.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.gl));
    if (extended)
        f.gl.employees()->PageControl2->setCurrentIndex(2); // "Urlopy", with the summary and its button
    // Each area is brought up in turn because the controls of the others count as hidden and their
    // names would not be looked at.
    for (int area = 0; area < f.gl.PageControl1->count(); ++area) {
        if (area == 5)
            continue; // the browser's page: its controls are the web page's
        f.gl.showWorkArea(area);
        const QStringList faults = accessibilityFaults(&f.gl);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("area %1: ").arg(area) + faults.join("; ")));
    }
    // Page tabs of the ribbon: only the pages the edition shows.
    QAccessibleInterface* tabs =
        QAccessible::queryAccessibleInterface(f.gl.AdvToolBarPager1->findChild<QTabBar*>("RibbonTabs"));
    // A tab bar may also list its scroll buttons as children, so the role is checked. For
    // deklaracje, with pages 2 and 5, two names remain.
    QStringList listed;
    for (int i = 0; i < tabs->childCount(); ++i)
        if (tabs->child(i)->role() == QAccessible::PageTab && !tabs->child(i)->state().invisible)
            listed << tabs->child(i)->text(QAccessible::Name);
    QStringList shown;
    for (int page = 0; page < f.gl.AdvToolBarPager1->pageCount(); ++page)
        if (f.gl.AdvToolBarPager1->isPageVisible(page))
            shown << f.gl.AdvToolBarPager1->page(page)->caption();
    QCOMPARE(listed, shown);

    for (QDialog* dialog :
         std::initializer_list<QDialog*>{&dprac, &spozn, &l44, &urlopy1, &zatrud, &akta, &dkontr, &dauta, &szukdok}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QStringList faults = accessibilityFaults(dialog);
        // Hidden before the check, which returns from the test on a fault and would leave the
        // dialog open.
        dialog->hide();
        QVERIFY2(faults.isEmpty(), qPrintable(dialog->objectName() + ": " + faults.join("; ")));
    }
    if (extended) {
        QVERIFY(akta.deadlinePage);
        // The loop above judged names on the page that was current then. Controls of other pages
        // were hidden, so this page is made current and checked by itself.
        akta.PageControl1->setCurrentWidget(akta.deadlinePage);
        akta.show();
        QVERIFY(QTest::qWaitForWindowExposed(&akta));
        const QStringList dates = accessibilityFaults(&akta);
        akta.hide();
        QVERIFY2(dates.isEmpty(), qPrintable("akta, the dates page: " + dates.join("; ")));
        QVERIFY(dprac.editWymiarEtatu && urlopy1.checkNaZadanie);
        Tterminy* list = f.gl.deadlines();
        QVERIFY(list);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        const QStringList listed = accessibilityFaults(list);
        list->hide();
        QVERIFY2(listed.isEmpty(), qPrintable("Terminy: " + listed.join("; ")));
    }
    ReportPreview* preview = f.gl.fleet()->DBGrid6->printPreview();
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    const QStringList faults = accessibilityFaults(preview);
    preview->close();
    QVERIFY2(faults.isEmpty(), qPrintable("print preview: " + faults.join("; ")));
}

void TestMainWindow::collapsedRibbonOpensOnATabClick()
{
    Fixture f(Editions::halvik);
    f.gl.FormShow();
    f.gl.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.gl));
    Ribbon* ribbon = f.gl.AdvToolBarPager1;
    auto* collapse = ribbon->findChild<QToolButton*>("RibbonCollapse");
    auto* pages = ribbon->findChild<QWidget*>("RibbonPages");
    const QString expandedSign = collapse->text();
    collapse->click();
    QVERIFY(ribbon->isCollapsed());
    QVERIFY(!pages->isVisible());
    auto* tabs = ribbon->findChild<QTabBar*>("RibbonTabs");
    // The click goes to tab 1 because page 0 is hidden. Opening the ribbon this way must also
    // clear the collapsed state, not just show the pages.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QVERIFY(pages->isVisible());
    QVERIFY(!ribbon->isCollapsed());
    QCOMPARE(collapse->text(), expandedSign); // the button's sign follows the state
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
