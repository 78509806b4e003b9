/*
 * Opens a complete main window over a temporary folder with a small database and a tree file, then
 * works the document catalogue through its widgets and the search dialog. Fixture prepares the
 * folder and the seeded rows first, then builds the window, data module and dialog, and only then
 * shows the window. Category clicks, Enter in the tree and the search dialog all narrow the same
 * addok dataset, so most checks compare the document names it still lists. The tests with a _data
 * slot run once for each of its rows, with a new Fixture each time.
 */
#include "appearance.h"
#include "connection.h"
#include "dbgrid.h"
#include "documentsarea.h"
#include "editionprofile.h"
#include "ffdb.h"
#include "fgl.h"
#include "fszukdok.h"
#include "recordingmessages.h"
#include "recordingshell.h"
#include "toggleswitch.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace
{

// Leading tabs give the depth: Umowy, Urzędy, Kontrahenci and Pisma are the four top nodes, the
// tabbed lines their children. The first three bytes are the UTF-8 byte order mark.
const char* const treeFile = "\xEF\xBB\xBFUmowy\n\tNajem\n\tSprzedaż\nUrzędy\n\tŁódź\nKontrahenci\n\tO'Brien\nPisma\n";

// A main window of the given edition over a small catalogue, with the tree file in the current directory.
struct Fixture {
    // The tree bytes and file name are parameters so that a test can supply a broken file, a file
    // under the wrong name or none at all.
    explicit Fixture(const QString& title = Editions::halvik, const QByteArray& tree = treeFile,
                     const char* treeName = "tree.txt")
    {
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Null and empty differ here: a null array writes no file, while an empty array that is
        // not null would still create one.
        if (!tree.isNull()) {
            QFile f(dir.filePath(treeName));
            f.open(QIODevice::WriteOnly);
            f.write(tree);
        }
        // The rows go in through a connection of their own, closed again before the window and its
        // data module are built over the same folder.
        Connection c(QStringLiteral("seed"), Connection::Schema::Documents);
        c.setParams({"DriverID=sqlite",
                     "Database=" + dir.filePath(title == Editions::przetargi ? "przetargi.db" : "halvik.db")});
        c.connect();
        // The paths are picked to tell matches apart: "umowy" is a whole segment in one and the
        // end of a segment in another, "Najem" is both an inner and a top folder, and łódź and
        // ŁÓDŹ differ only in case. A doubled apostrophe is SQL for a single one.
        c.exec(QStringLiteral("INSERT INTO dokumenty VALUES "
                              "('Umowa najmu.doc', 'Umowy\\Najem\\'),"
                              "('Wzór umowy kupna.doc', 'Wzory umowy\\Handel\\'),"
                              "('Pismo ogólne.doc', 'Pisma\\'),"
                              "('Wniosek do urzędu.doc', 'Urzędy\\łódź\\'),"
                              "('Skarga.doc', 'Urzędy\\ŁÓDŹ\\Archiwum\\'),"
                              "('List do O''Briena.doc', 'Kontrahenci\\O''Brien\\'),"
                              "('Ostatni.doc', 'Najem\\')"));
        c.disconnect();
        gl = std::make_unique<Tgl>(title, dir.path(), shell);
        fdb = std::make_unique<Tfdb>(dir.path());
        gl->attachDataModule(*fdb);
        // The dialog takes both the data module and the window, so it is built after them. Members
        // are destroyed in reverse order of declaration, which removes the dialog first, then the
        // data module, then the window.
        szukdok = std::make_unique<Tszukdok>(*fdb, gl.get());
        Dialogs dialogs;
        dialogs.szukdok = szukdok.get();
        gl->attachDialogs(dialogs);
        gl->resize(1200, 700);
        gl->FormShow();
        gl->show();
        QVERIFY(QTest::qWaitForWindowExposed(gl.get()));
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time QTemporaryDir deletes it.
    ~Fixture() { QDir::setCurrent(previous); }

    DocumentsArea& area() { return *gl->documents(); }
    // Reads by row number from the dataset itself, not from the grid. With a filter on,
    // recordCount covers only the rows that pass, so the result is the filtered list in dataset
    // order.
    QStringList listed()
    {
        QStringList names;
        for (int r = 0; r < fdb->addok.recordCount(); ++r)
            names << fdb->addok.value(r, fdb->addok.columnIndex("nazwa")).toString();
        return names;
    }
    // Searches all levels from the first top node and stops at the first exact caption. When
    // nothing matches, value(0) on the empty list yields an invalid index instead of failing.
    QModelIndex node(const QString& caption)
    {
        const auto found = area().TreeView2->model()->match(area().TreeView2->model()->index(0, 0), Qt::DisplayRole,
                                                            caption, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    void click(const QModelIndex& index)
    {
        QTreeView* tree = area().TreeView2;
        // The item must be in view first, because the click goes to the centre of its rectangle in
        // viewport coordinates.
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }
    void search(const QString& phrase)
    {
        // Queued ahead of the button click, since the dialog opened by that click holds control
        // until Return is pressed in it. The lambda also checks that the phrase field starts out
        // empty.
        QTimer::singleShot(0, szukdok.get(), [this, phrase] {
            QVERIFY(szukdok->Edit1->text().isEmpty());
            szukdok->Edit1->insert(phrase); // typed text, Polish letters included
            QTest::keyClick(szukdok->Edit1, Qt::Key_Return);
        });
        gl->ribbonButton("AdvToolBarButton12")->click();
    }

    QString previous;
    QTemporaryDir dir;
    RecordingShell shell;
    std::unique_ptr<Tgl> gl;
    std::unique_ptr<Tfdb> fdb;
    std::unique_ptr<Tszukdok> szukdok;
};

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void treeFiles_data();
    void treeFiles();
    void categoryFilter_data();
    void categoryFilter();
    void keyboardDoesNotFilter();
    void collapseKeepsTheFilter();
    void letterSizeToggle();
    void treeRowsShowAccents();
    void search_data();
    void search();
};

void TestCatalogue::layout()
{
    Fixture f;
    DocumentsArea& a = f.area();
    QVERIFY(a.splitter);
    QCOMPARE(a.splitter->widget(0), a.Panel8);
    QCOMPARE(a.DBGrid2->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nazwa dokumentu"));
    QCOMPARE(a.DBGrid2->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("patch"));
    // All seven seeded rows show, so the window starts without a filter.
    QCOMPARE(a.DBGrid2->model()->rowCount(), 7);
    QCOMPARE(a.TreeView2->font().pointSize(), 10);
    QCOMPARE(a.DBGrid2->font().pointSize(), 10);
    QCOMPARE(a.AdvSmoothSlider2->text(), QStringLiteral("Abc"));
    QVERIFY(!a.AdvSmoothSlider2->isChecked());

    // Dragging the splitter resizes the tree panel.
    const int before = a.Panel8->width();
    // The 80 pixels added to the tree are taken from the grid, which keeps the total the same and
    // lets the splitter apply the sizes exactly.
    a.splitter->setSizes({before + 80, a.splitter->sizes().at(1) - 80});
    QCOMPARE(a.Panel8->width(), before + 80);

    // "Dokumenty" only brings the panel to the front.
    f.fdb->addok.setFilter("LOWER(patch) like '%pisma%'");
    f.fdb->addok.setFiltered(true);
    // Moves to another work area first, so that the button has something to bring back. If it also
    // reset the filter, seven names would be listed instead of one.
    f.gl->showWorkArea(4);
    f.gl->ribbonButton("AdvToolBarButton11")->click();
    QCOMPARE(f.gl->PageControl1->currentIndex(), 0);
    QCOMPARE(f.listed(), QStringList{"Pismo ogólne.doc"});
}

void TestCatalogue::treeFiles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("topNodes");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("tree.txt") << Editions::halvik << QByteArray(treeFile) << "tree.txt" << 4 << QStringList{};
    QTest::newRow("no tree file") << Editions::halvik << QByteArray() << "tree.txt" << 0 << QStringList{};
    QTest::newRow("tenders read tree2.txt")
        << Editions::przetargi << QByteArray("A\nB") << "tree2.txt" << 2 << QStringList{};
    QTest::newRow("tenders ignore tree.txt")
        << Editions::przetargi << QByteArray("A\nB") << "tree.txt" << 0 << QStringList{};
    // B is at depth 0, so the next line may be at depth 1 at most. C comes at depth 2 and ends the
    // loading: A and B stay, D is never reached, which makes two top nodes.
    QTest::newRow("a bad line keeps what came before") << Editions::halvik << QByteArray("A\nB\n\t\tC\nD") << "tree.txt"
                                                       << 2 << QStringList{"Nieprawidłowy poziom (2) elementu „C”."};
}

void TestCatalogue::treeFiles()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, tree);
    QFETCH(QString, file);
    QFETCH(int, topNodes);
    QFETCH(QStringList, messages);
    // Must exist before the Fixture, because the tree is loaded, and a bad line reported, while
    // the Fixture is being constructed.
    RecordingMessages shown;
    // Any empty array is turned into a null one here, which makes Fixture skip the file. The
    // temporary behind constData lives until the constructor has finished.
    Fixture f(title, tree.isEmpty() ? QByteArray() : tree, file.toLatin1().constData());
    QCOMPARE(f.area().TreeView2->model()->rowCount(), topNodes);
    QCOMPARE(shown.texts().join(" | "), messages.join(" | "));
    QCOMPARE(f.gl->firstShowSteps(), 13); // start-up goes on
    QCOMPARE(f.fdb->addok.recordCount(), 7);
}

void TestCatalogue::categoryFilter_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("whole and inner segments") << "Umowy" << QStringList{"Umowa najmu.doc", "Wzór umowy kupna.doc"};
    QTest::newRow("own caption only") << "Najem" << QStringList{"Umowa najmu.doc", "Ostatni.doc"};
    QTest::newRow("polish capital") << "Łódź" << QStringList{"Wniosek do urzędu.doc", "Skarga.doc"};
    QTest::newRow("apostrophe") << "O'Brien" << QStringList{"List do O'Briena.doc"};
    QTest::newRow("no documents") << "Sprzedaż" << QStringList{};
}

void TestCatalogue::categoryFilter()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, expected);
    RecordingMessages messages;
    Fixture f;
    // Starting from the last row makes the later check meaningful: the current row must go back to
    // 0 after filtering, or be -1 when nothing is left.
    f.fdb->addok.last();
    const QModelIndex index = f.node(caption);
    QVERIFY(index.isValid());
    f.area().TreeView2->expandAll();
    f.click(index);
    QCOMPARE(f.listed(), expected);
    QCOMPARE(f.fdb->addok.currentRow(), expected.isEmpty() ? -1 : 0);
    QVERIFY(messages.shown.isEmpty());
}

void TestCatalogue::keyboardDoesNotFilter()
{
    Fixture f;
    f.click(f.node("Pisma"));
    QCOMPARE(f.listed(), QStringList{"Pismo ogólne.doc"});
    QTreeView* tree = f.area().TreeView2;
    tree->setFocus();
    // Moving the selection with the arrow keys must leave the list as it was, which the two checks
    // after the second key press confirm.
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Up);
    QVERIFY(tree->currentIndex() != f.node("Pisma"));
    QCOMPARE(f.listed(), QStringList{"Pismo ogólne.doc"});
    // Enter applies the selected category, as a click does.
    QTest::keyClick(tree, Qt::Key_Return);
    // The expected filter is built from whichever node is current, so the check does not depend on
    // where the two steps up ended.
    QCOMPARE(f.fdb->addok.filter(),
             QStringLiteral("LOWER(patch) like '%") + tree->currentIndex().data().toString().toLower() + "%'");
    // A click on an empty area filters by the selected node.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->viewport()->height() - 5));
    QCOMPARE(f.fdb->addok.filter(),
             QStringLiteral("LOWER(patch) like '%") + tree->currentIndex().data().toString().toLower() + "%'");
}

void TestCatalogue::collapseKeepsTheFilter()
{
    Fixture f;
    f.area().TreeView2->expandAll();
    f.click(f.node("Najem"));
    const QStringList filtered = f.listed();
    f.area().collapseButton->click();
    // Closing the branch hides Najem, but it has to remain the current item and its filter has to
    // stay in force.
    QVERIFY(!f.area().TreeView2->isExpanded(f.node("Umowy")));
    QCOMPARE(f.listed(), filtered);
    QCOMPARE(f.area().TreeView2->currentIndex(), f.node("Najem"));
}

void TestCatalogue::letterSizeToggle()
{
    Fixture f;
    DocumentsArea& a = f.area();
    QTest::mouseClick(a.AdvSmoothSlider2, Qt::LeftButton);
    QCOMPARE(a.TreeView2->font().pointSize(), 13);
    QCOMPARE(a.DBGrid2->font().pointSize(), 13);
    QVERIFY(a.AdvSmoothSlider2->isChecked());
    QTest::mouseClick(a.AdvSmoothSlider2, Qt::LeftButton);
    QCOMPARE(a.TreeView2->font().pointSize(), 10);
    QCOMPARE(a.DBGrid2->font().pointSize(), 10);
    QVERIFY(!a.AdvSmoothSlider2->isChecked());
}

void TestCatalogue::search_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("expected");
    // Case is ignored but the phrase must occur as written: "umowa" is in "Umowa najmu.doc", while
    // "Wzór umowy kupna.doc" only has "umowy".
    QTest::newRow("capitals") << "UMOWA" << QStringList{"Umowa najmu.doc"};
    QTest::newRow("polish capitals") << "WZÓR UMOWY" << QStringList{"Wzór umowy kupna.doc"};
    QTest::newRow("apostrophe") << "o'brien" << QStringList{"List do O'Briena.doc"};
    // The phrase reaches LIKE unescaped, where an underscore stands for any single character, so
    // "p_smo" matches "pismo".
    QTest::newRow("wildcard keeps its meaning") << "p_smo" << QStringList{"Pismo ogólne.doc"};
    // Two paths contain Urzędy, but the search looks at names, and the closest name only has
    // "urzędu".
    QTest::newRow("only in patch finds nothing") << "Urzędy" << QStringList{};
    QTest::newRow("empty phrase lists all")
        << "" << QStringList{"Umowa najmu.doc", "Wzór umowy kupna.doc", "Pismo ogólne.doc", "Wniosek do urzędu.doc",
                             "Skarga.doc",      "List do O'Briena.doc", "Ostatni.doc"};
}

void TestCatalogue::search()
{
    QFETCH(QString, phrase);
    QFETCH(QStringList, expected);
    RecordingMessages messages;
    Fixture f(Editions::deklaracje); // starts on the declarations work area
    QCOMPARE(f.gl->PageControl1->currentIndex(), 4);
    f.click(f.node("Pisma")); // a category filter is replaced
    f.search(phrase);
    QCOMPARE(f.gl->PageControl1->currentIndex(), 0);
    QCOMPARE(f.listed(), expected);
    // The message belongs to the empty result alone; a search that finds something must show none.
    QCOMPARE(messages.texts(), expected.isEmpty() ? QStringList{"nie znalazłem żadnego dokumentu"} : QStringList{});
    if (!messages.shown.isEmpty())
        QCOMPARE(messages.shown[0].kind, Messages::Kind::Information);
}

// Capitals with accents and descenders are not cut off, at both letter sizes, with the font the machine
// substitutes for Tahoma: the ink of the text, centred in the row, fits inside it.
void TestCatalogue::treeRowsShowAccents()
{
    // Comes before the Fixture so that the window is created with the substitute fonts already
    // available.
    loadSubstituteFonts();
    const QString text = QStringLiteral("ŚŹŻÓŁ ągję");
    Fixture f(Editions::halvik, "\xEF\xBB\xBF" + (text + "\n\tPodkategoria\n").toUtf8());
    DocumentsArea& a = f.area();
    QTreeView* tree = a.TreeView2;
    for (int toggle = 0; toggle < 2; ++toggle) {
        if (toggle)
            QTest::mouseClick(a.AdvSmoothSlider2, Qt::LeftButton);
        // Forces a new layout now, so that visualRect returns the row height for the letter size
        // just set.
        tree->doItemsLayout();
        const QModelIndex item = tree->model()->index(0, 0);
        QCOMPARE(item.data().toString(), text);
        const QFontMetrics metrics(tree->font());
        // The rectangle is relative to the baseline, so its top is negative for ink above it.
        // Adding the ascent and the line's offset turns it into a position in the row: with height
        // 20, line height 16, ascent 12 and ink from -13 to 3, the ink runs from 1 to 17 and fits.
        // A row of 16 would put its top at -1 and fail.
        const QRect ink = metrics.tightBoundingRect(text);
        const int height = tree->visualRect(item).height();
        QVERIFY2(height >= metrics.height(), qPrintable(QString::number(height)));
        const int top = (height - metrics.height()) / 2; // where the centred text's line starts
        QVERIFY2(top + metrics.ascent() + ink.top() >= 0,
                 qPrintable(QStringLiteral("accent above the row: %1 px row, ink %2").arg(height).arg(ink.top())));
        QVERIFY2(top + metrics.ascent() + ink.bottom() < height,
                 qPrintable(QStringLiteral("descender below the row: %1 px row").arg(height)));
    }
}

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
