// What a user arranged comes back at the next start, and "O programie" tells where the program keeps its data.
#include "aboutbox.h"
#include "appearance.h"
#include "boundedcall.h"
#include "contractorsarea.h"
#include "dbgrid.h"
#include "demoinstallation.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "ffdb.h"
#include "fgl.h"
#include "recordingshell.h"
#include "reportpreview.h"
#include "ribbon.h"
#include "userinput.h"
#include "usersettings.h"
#include "windowmemory.h"

#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <sys/stat.h>

namespace
{

// The program as make run starts it, over a demo installation of its own.
struct Program {
    // The settings file must be chosen with UserSettings::use() before this runs, since the window
    // asks for its remembered place here.
    explicit Program(bool extended = true) : gl(Editions::mirvos, dir.path(), shell), fdb(dir.path())
    {
        buildDemoInstallation(QStringLiteral(RENDO_DEMO_SOURCES), dir.path());
        gl.setFeatures({true, extended});
        gl.attachDataModule(fdb);
        gl.attachDialogs(gl.dialogsOnFirstUse());
        // False when no geometry was kept for "gl"; the window then gets a fixed first place, and
        // the tests read `restored` to tell a first start from a later one.
        restored = WindowMemory::rememberGeometry(&gl, QStringLiteral("gl"));
        if (!restored)
            gl.setGeometry(0, 30, 800, 560);
        gl.FormShow();
        gl.finishDeadlineCount(); // the list it shows comes before the window, as this test reads it
        gl.show();
        if (!QTest::qWaitForWindowExposed(&gl))
            qWarning("the window was not shown");
    }
    DBGrid* contractors() { return gl.contractors()->DBGrid3; }
    // The order of these members matters: the window and the data module are built from the
    // folder's path, and on destruction they go before the folder is removed and before the shell
    // the window refers to.
    QTemporaryDir dir;
    RecordingShell shell;
    Tgl gl;
    Tfdb fdb;
    bool restored = false;
};

// Finds a column by its whole title, as its number may differ between grids; -1 when there is
// none.
int columnOf(DBGrid* grid, const QString& title)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}

// Clicks in the middle of the title, away from the edges, where a press would start a resize
// instead of a sort.
void clickTitle(DBGrid* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 5));
}

// Widens the column by dragging its right edge, as a user does. With a title starting at 100 and
// 120 wide, the press is at 219 and a drag by 70 ends at 289.
void dragEdge(DBGrid* grid, int column, int by)
{
    QHeaderView* header = grid->horizontalHeader();
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
    // Built by hand so that the event says the left button is held: QHeaderView gives up a drag
    // when a move comes with no button down.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + by, 5), header->viewport()->mapToGlobal(QPointF(edge + by, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + by, 5));
}

// The cells as shown, from top to bottom, so that comparing two such lists compares the order of
// the rows too.
QStringList column(DBGrid* grid, int c)
{
    QStringList cells;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        cells << grid->model()->index(r, c).data().toString();
    return cells;
}

} // namespace

// Each test function, and each row of its data, runs between init() and cleanup() with a settings
// folder of its own, so no arrangement passes from one test to another or touches the real user's.
class TestArrangement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Lets go of the settings file while its folder still exists; the folder is replaced in the
    // next init().
    void cleanup() { UserSettings::use({}); }
    void arrangementOutlivesARestart();
    void settingsFileThatIsNoArrangementIsLeftAlone_data();
    void settingsFileThatIsNoArrangementIsLeftAlone();
    void serializedValueIsDroppedNotRead();
    void previewShowsEveryButton_data();
    void previewShowsEveryButton();
    void aboutBoxTellsWhereTheDataIs();
    void orbDoesNothingInTheEditionsWindow();
    void registersPlace_data();
    void registersPlace();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

// The look the program starts with: its style and fonts decide how wide its windows must be.
void TestArrangement::initTestCase()
{
    applySilverStyle(*qApp);
    loadSubstituteFonts();
    useIconTheme();
}

void TestArrangement::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // Neither the file nor its folder exists yet, which use() accepts as a first start rather than
    // refusing it.
    UserSettings::use(m_home->filePath("Rendo2/MIRVOS 2015.conf"));
}

// The main window's place and size, a dragged column, the sort by a column, the vehicle card's size and the print
// preview's: all as they were left, in another session over the same user's settings.
void TestArrangement::arrangementOutlivesARestart()
{
    // Kept outside the block below, since the first program is gone by the time they are compared.
    int nameWidth = 0;
    QStringList cities;
    {
        // The block is the first session: the window and its dialogs are destroyed at its end,
        // before the settings are opened again.
        Program p;
        QVERIFY(!p.restored);
        // Differs from the 0, 30, 800 × 560 of a first start, so a window that merely fell back to
        // that place would fail the comparison later.
        p.gl.setGeometry(0, 60, 800, 620);
        p.gl.showWorkArea(2);
        DBGrid* grid = p.contractors();
        const int name = columnOf(grid, "NAZWA"), city = columnOf(grid, "MIASTO");
        dragEdge(grid, name, 70);
        nameWidth = grid->columnWidth(name);
        clickTitle(grid, city);
        // The second click turns the order round, so the direction has to be remembered as well as
        // the column. Warszawa in the first row shows that the sort took place.
        clickTitle(grid, city);
        cities = column(grid, city);
        QVERIFY(cities.size() > 3);
        QCOMPARE(cities.first(), QStringLiteral("Warszawa"));

        Tdauta& card = *p.gl.dialogs().dauta;
        p.fdb.adauta.first();
        // The card is shown over a record being edited, and the edit is cancelled after it is
        // hidden, so the vehicle stays as it was and only the card's size is left to remember.
        p.fdb.adauta.edit();
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        card.resize(770, 720);
        card.hide();
        p.fdb.adauta.cancel();

        ReportPreview* preview = grid->printPreview();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        preview->resize(640, 500);
        preview->close();
    }
    // use() destroys the old QSettings, which writes out what it still holds, before it opens a
    // new one.
    UserSettings::use(m_home->filePath("Rendo2/MIRVOS 2015.conf")); // the next start reads the file again

    // This program has a newly built demo installation in another folder; the settings file is all
    // it shares with the first.
    Program p;
    QVERIFY(p.restored);
    QCOMPARE(p.gl.geometry(), QRect(0, 60, 800, 620));
    p.gl.showWorkArea(2);
    DBGrid* grid = p.contractors();
    QCOMPARE(grid->columnWidth(columnOf(grid, "NAZWA")), nameWidth);
    // The rows are the same demo data, so equal lists mean that the same sort was applied again,
    // without a click.
    QCOMPARE(column(grid, columnOf(grid, "MIASTO")), cities);
    QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());

    Tdauta& card = *p.gl.dialogs().dauta;
    p.fdb.adauta.first();
    p.fdb.adauta.edit();
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(card.size(), QSize(770, 720));
    card.hide();
    p.fdb.adauta.cancel();

    ReportPreview* preview = grid->printPreview();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QCOMPARE(preview->size(), QSize(640, 500));
    preview->close();
}

// The texts in `reason` are the part of the refusal that differs between the two cases; the test
// builds the rest of the sentence round them.
void TestArrangement::settingsFileThatIsNoArrangementIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file of 2 MB") << "large"
                                    << "jest większy niż 1 MiB";
    QTest::newRow("a FIFO") << "fifo"
                            << "nie jest zwykłym plikiem";
}

// A settings file larger than an arrangement can be, or a FIFO in its place, is neither read (at once, whatever is
// there) nor written: the window starts as it does the first time, the user is told which file and what to do, and
// the file is as it was.
void TestArrangement::settingsFileThatIsNoArrangementIsLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_home->filePath("Rendo2/MIRVOS 2015.conf");
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QByteArray digest;
    if (kind == "large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray block = "[DBGrid3]\n";
        // Goes on until the block reaches 2 MiB (2097152 bytes), twice the limit of 1 MiB. The
        // lines are well-formed settings, so the size alone is the ground for refusing them.
        for (int i = 0; block.size() < (2 << 20); ++i)
            block += "szerokosc" + QByteArray::number(i) + "=100\n";
        file.write(block);
        file.close();
        // Taken from the bytes written, to be compared with the file after a whole session has run
        // over it.
        digest = QCryptographicHash::hash(block, QCryptographicHash::Sha256);
    } else {
        // A FIFO nobody writes to: an ordinary open for reading would wait there for ever.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    // The call runs under a time limit, so that a start that hangs on the FIFO fails the test
    // instead of stopping the whole run.
    QVERIFY2(endsWithin(60, [&] { UserSettings::use(path); }, {path}), "the settings file blocked the start");
    // No store means the windows have nowhere to write, which is what keeps the file as it is.
    QVERIFY(!UserSettings::store());
    QCOMPARE(UserSettings::refusal(),
             "Plik ustawień układu okien „" + path + "” " + reason +
                 ", więc program go nie odczytał: szerokości kolumn, porządek list i rozmiary okien wracają do "
                 "domyślnych i nie zostaną zapamiętane. Usuń ten plik lub przenieś go w inne miejsce, a program "
                 "utworzy nowy.");
    {
        // A session that tries to leave something behind: it starts with the default place, and a
        // column is dragged as in the test above.
        Program p;
        QVERIFY(!p.restored);
        p.gl.showWorkArea(2);
        dragEdge(p.contractors(), columnOf(p.contractors(), "NAZWA"), 70);
    }
    const QFileInfo after(path);
    if (kind == "large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), digest);
    } else {
        // Only its kind is looked at, since opening it would block. A regular file here would mean
        // that the program had put its own in the FIFO's place.
        QVERIFY(!after.isFile() && after.exists());
    }
}

// A file of a few hundred bytes whose width entry, a serialized value, says it holds a list of four thousand million
// entries (memory the start would ask for before failing): that line is dropped unread and the rest of the
// arrangement is taken, the widths the user drags written as plain text afterwards.
void TestArrangement::serializedValueIsDroppedNotRead()
{
    const QString path = m_home->filePath("Rendo2/MIRVOS 2015.conf");
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three entries of one group: the sort column and its direction are plain text and must
        // survive, while the widths line must go as a whole. The doubled backslashes are single
        // ones in the file, where QSettings uses them to separate the parts of a key.
        file.write("[grids]\nDBGrid3\\sort=MIASTO\nDBGrid3\\descending=true\n"
                   "DBGrid3\\widths=@Variant(\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\n\\0N\\0\\x41\\0Z\\0W\\0\\x41"
                   "\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n");
    }
    QVERIFY2(endsWithin(60, [&] { UserSettings::use(path); }), "the settings file blocked the start");
    // Unlike a file that is too large, this one is used once it has been cleaned: there is a store
    // and no refusal.
    QVERIFY(UserSettings::store());
    QCOMPARE(UserSettings::refusal(), QString());
    {
        // Read from the disk before any window has run, so the missing line is the work of use()
        // itself and not of a later save.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(!text.contains("@Variant") && text.contains("DBGrid3\\sort=MIASTO"), text.constData());
    }
    int width = 0;
    {
        Program p;
        p.gl.showWorkArea(2);
        DBGrid* grid = p.contractors();
        // The sort comes from the two lines that were kept, as nothing has been clicked in this
        // test.
        QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        dragEdge(grid, columnOf(grid, "NAZWA"), 70);
        width = grid->columnWidth(columnOf(grid, "NAZWA"));
    }
    // Closes the store so that the dragged width is on the disk before the file is read. The new
    // text passes the same filter and has to come through it.
    UserSettings::use(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The widths are now written as title and number: a column 170 wide gives "NAZWA:170".
    QVERIFY2(text.contains("DBGrid3\\widths=NAZWA:" + QByteArray::number(width)), text.constData());
    // A third start, to see that the plain form is read back as well as written.
    Program p;
    p.gl.showWorkArea(2);
    QCOMPARE(p.contractors()->columnWidth(columnOf(p.contractors(), "NAZWA")), width);
}

void TestArrangement::previewShowsEveryButton_data()
{
    QTest::addColumn<QSize>("size"); // empty: as it opens
    // QSize() is not a valid size, so the test skips the resize and looks at the preview as it
    // opens.
    QTest::newRow("as it opens") << QSize();
    QTest::newRow("made narrow: the captions give way") << QSize(560, 400);
}

// Every button of the print preview's bar is in sight, none behind the bar's "»", and each is named.
void TestArrangement::previewShowsEveryButton()
{
    QFETCH(QSize, size);
    Program p;
    p.gl.showWorkArea(2);
    ReportPreview* preview = p.contractors()->printPreview();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    if (size.isValid())
        preview->resize(size);
    auto* bar = preview->findChild<QToolBar*>("ReportToolBar");
    // The bar is laid out again only when events are handled, so the check is repeated until the
    // bar fits the window.
    QTRY_VERIFY(bar->width() <= preview->width());
    // Collected rather than checked one by one, so that a failure names all the buttons out of
    // sight at once.
    QStringList hidden;
    for (const char* name : {"PrintButton", "PdfButton", "CsvButton", "XlsxButton", "PortraitButton", "LandscapeButton",
                             "ZoomOutButton", "ZoomInButton", "CloseButton"}) {
        auto* button = bar->findChild<QToolButton*>(name);
        QVERIFY2(button, name);
        // right() is the last pixel that belongs to the button: in a bar 560 wide it may be 559 at
        // most.
        if (!button->isVisible() || button->geometry().right() >= bar->width())
            hidden << name;
        QVERIFY2(!button->accessibleName().isEmpty(), name);
    }
    QCOMPARE(hidden.join(","), QString());
    // This is the name Qt gives to the "»" button of a toolbar. It may be missing or merely
    // hidden; both mean that nothing was moved behind it.
    auto* extension = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
    QVERIFY(!extension || !extension->isVisible());
    preview->close();
}

// The orb opens "O programie": the edition, its version, the folder, the registers in files, the libraries.
void TestArrangement::aboutBoxTellsWhereTheDataIs()
{
    Program p;
    // Both are found by their place in the object tree: the orb by its object name, the box as a
    // descendant of the main window.
    auto* orb = p.gl.AdvToolBarPager1->findChild<QToolButton*>("AdvShapeButton1");
    orb->click();
    auto* box = p.gl.findChild<AboutBox*>();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->windowTitle(), QStringLiteral("O programie"));
    QCOMPARE(box->editionLabel->text(), QStringLiteral("MIRVOS 2015"));
    QCOMPARE(box->versionLabel->text(), QStringLiteral(RENDO_VERSION));
    QCOMPARE(box->folderLabel->text(), QDir::toNativeSeparators(p.dir.path()));
    // Only the beginning is compared here; the full wording for files and servers is checked in
    // registersPlace().
    QVERIFY2(box->registersLabel->text().startsWith(QStringLiteral("w plikach SQLite")),
             qPrintable(box->registersLabel->text()));
    QStringList libraries;
    // Joins the first and third columns of each row, giving entries such as "Qt/LGPL 3.0". The
    // three expected ones must be among them, and more are allowed.
    for (int r = 0; r < box->librariesTable->rowCount(); ++r)
        libraries << box->librariesTable->item(r, 0)->text() + QLatin1Char('/') +
                         box->librariesTable->item(r, 2)->text();
    for (const char* expected : {"Qt/LGPL 3.0", "SQLite/domena publiczna", "libsodium/ISC"})
        QVERIFY2(libraries.contains(QString::fromUtf8(expected)), qPrintable(libraries.join(", ")));
    // A screen reader hears each line under its caption.
    QAccessibleInterface* folder = QAccessible::queryAccessibleInterface(box->folderLabel);
    QCOMPARE(folder->text(QAccessible::Name), QStringLiteral("Folder danych"));
    box->close();
}

// With the extended features off the orb opens nothing, whether it is clicked or its handler is
// called directly; the null result is how the handler says that no box was made.
void TestArrangement::orbDoesNothingInTheEditionsWindow()
{
    Program p(false);
    p.gl.AdvToolBarPager1->findChild<QToolButton*>("AdvShapeButton1")->click();
    QVERIFY(!p.gl.findChild<AboutBox*>());
    QCOMPARE(p.gl.AdvShapeButton1Click(), nullptr);
}

void TestArrangement::registersPlace_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("place");
    QTest::newRow("files") << false << QStringList{}
                           << "w plikach SQLite w folderze danych (halvik.db, rendo.db, auta.db)";
    // The address, port, database and user are each taken from the parameters; the catalogues of
    // documents and declarations are said to be in files for each kind of server.
    QTest::newRow("a server by address")
        << true << QStringList{"DriverID=PG", "Server=192.168.1.10", "port=5433", "Database=firma", "User_Name=kadry"}
        << "na serwerze PostgreSQL 192.168.1.10:5433, baza „firma”, użytkownik „kadry”; katalogi dokumentów i "
           "deklaracji w plikach w folderze danych";
    // Without a server and a port the text names localhost and 5432, and without a user name it
    // leaves that part out.
    QTest::newRow("a server's defaults") << true << QStringList{"DriverID=PG", "Database=firma"}
                                         << "na serwerze PostgreSQL localhost:5432, baza „firma”; katalogi "
                                            "dokumentów i deklaracji w plikach w folderze danych";
    // A service stands in place of the address, so no host, port or database is named.
    QTest::newRow("a service") << true << QStringList{"DriverID=PG", "Service=firma"}
                               << "na serwerze PostgreSQL, usługa „firma” (plik usług biblioteki libpq); katalogi "
                                  "dokumentów i deklaracji w plikach w folderze danych";
    // A setting file is outside input: what it says is shown bounded, its control characters visible.
    QTest::newRow("a hostile value") << true
                                     << QStringList{"DriverID=PG", "Server=a\u202Eb", "Database=" + QString(100, 'x')}
                                     << "na serwerze PostgreSQL a\\u202eb:5432, baza „" + QString(59, 'x') +
                                            "…”; katalogi dokumentów i "
                                            "deklaracji w plikach w folderze danych";
}

void TestArrangement::registersPlace()
{
    QFETCH(bool, server);
    QFETCH(QStringList, params);
    QFETCH(QString, place);
    // The leading :: is needed: inside the class the plain name means this test method, not the
    // function under test.
    QCOMPARE(::registersPlace(server, params), place);
}

// Makes the QApplication that the widgets and initTestCase() need, then runs the tests. The moc
// include after it is required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestArrangement)
#include "tst_arrangement.moc"
