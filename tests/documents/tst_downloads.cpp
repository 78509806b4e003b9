/*
 * Fills a downloads folder with small files and checks how the window shows it: folders in a tree,
 * the files of one chosen folder in a list beside it. The AdvToolBarButton15 ribbon button scans
 * the disk and fills the tree, so files are created before it is clicked. From then on the tree is
 * a snapshot, while a click or Enter on a folder reads its files and a double click on a file
 * hands its path to the shell. The Downloads struct adds the helpers for paths, tree nodes and
 * clicks to a general application fixture.
 */
#include "appfixture.h"
#include "downloadsarea.h"
#include "editionprofile.h"

#include <QFile>
#include <QListWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

namespace
{

// Creates the parent folders first, because opening a file for writing does not make them. An
// existing file would be overwritten.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

// The tree as "depth:caption" lines, each level sorted (the file system's order is its own).
QStringList describe(const QAbstractItemModel* model, const QModelIndex& parent = {}, int depth = 0)
{
    QList<QPair<QString, QStringList>> children;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        children.append({i.data().toString(), describe(model, i, depth + 1)});
    }
    // Whole subtrees are sorted together with their caption, so children stay below their own
    // parent. The order goes by character code, which puts "e-deklaracje" after "Umowy".
    std::sort(children.begin(), children.end());
    QStringList lines;
    for (const auto& [caption, below] : children)
        lines << QStringLiteral("%1:%2").arg(depth).arg(caption) << below;
    return lines;
}

QStringList listed(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

struct Downloads : AppFixture {
    Downloads() : AppFixture(Editions::halvik)
    {
        start({});
        gl->resize(1200, 700);
        gl->show();
        QVERIFY(QTest::qWaitForWindowExposed(gl.get()));
    }
    DownloadsArea& area() { return *gl->downloads(); }
    // Without an argument it gives the downloads folder itself, with no slash at the end, so it
    // can be compared directly with listedFolder.
    QString pobrane(const QString& rest = {}) { return gl->downloadsFolder() + (rest.isEmpty() ? "" : "/" + rest); }
    // Finds the first node with exactly this caption at any depth. The index is invalid when there
    // is none, which the tests also use to show that a folder is absent from the tree.
    QModelIndex node(const QString& caption)
    {
        return area()
            .TreeView1->model()
            ->match(area().TreeView1->model()->index(0, 0), Qt::DisplayRole, caption, 1,
                    Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    }
    void click(const QString& caption)
    {
        const QModelIndex i = node(caption);
        QVERIFY(i.isValid());
        // Opening all branches and scrolling come before visualRect, since an item in a closed
        // branch has no rectangle to click.
        area().TreeView1->expandAll();
        area().TreeView1->scrollTo(i);
        QTest::mouseClick(area().TreeView1->viewport(), Qt::LeftButton, {}, area().TreeView1->visualRect(i).center());
    }
};

} // namespace

class TestDownloads : public QObject
{
    Q_OBJECT
private slots:
    void missingDownloadsFolder();
    void scan();
    void clicksListFolders();
    void doubleClickOpensTheFile();
};

void TestDownloads::missingDownloadsFolder()
{
    Downloads f;
    // Nothing has been put into the downloads folder. The button must still switch to the page,
    // with tree and list empty and no waiting cursor left behind.
    f.gl->ribbonButton("AdvToolBarButton15")->click();
    QCOMPARE(f.gl->PageControl1->currentIndex(), 6);
    QCOMPARE(f.area().TreeView1->model()->rowCount(), 0);
    QCOMPARE(f.area().FileListBoxEx2->count(), 0);
    QVERIFY(!QApplication::overrideCursor());
}

void TestDownloads::scan()
{
    Downloads f;
    touch(f.pobrane("Umowy/Najem/Umowa najmu.doc"));
    touch(f.pobrane("Pisma/Pismo.rtf"));
    touch(f.pobrane(".ukryty/tajny.doc"));
    touch(f.pobrane("Umowy/.git/x"));
    touch(f.pobrane("e-deklaracje/PIT/2024/PIT-37.pdf"));
    touch(f.pobrane("luzny.doc"));
    // A link back up the tree would make the scan run for ever.
    QVERIFY(QFile::link(f.pobrane("Umowy"), f.pobrane("Umowy/Najem/petla")));
    f.gl->ribbonButton("AdvToolBarButton15")->click();
    // Hidden folders such as .ukryty and .git are left out, and luzny.doc is missing because the
    // tree holds folders only. The link petla appears as a node but has nothing below it, which
    // shows that the scan does not follow it.
    QCOMPARE(describe(f.area().TreeView1->model()),
             QStringList({"0:Pisma", "0:Umowy", "1:Najem", "2:petla", "0:e-deklaracje", "1:PIT", "2:2024"}));
    // Right after the scan the list shows the files lying directly in the downloads folder, before
    // any node has been clicked.
    QCOMPARE(listed(f.area().FileListBoxEx2), QStringList{"luzny.doc"});
    QCOMPARE(f.area().listedFolder(), f.pobrane());
}

void TestDownloads::clicksListFolders()
{
    Downloads f;
    touch(f.pobrane("Umowy/Najem/b.doc"));
    touch(f.pobrane("Umowy/Najem/A.doc"));
    touch(f.pobrane("Umowy/Najem/.ukryty.doc"));
    touch(f.pobrane("Umowy/top.doc"));
    touch(f.pobrane("Pisma/p.doc"));
    f.gl->ribbonButton("AdvToolBarButton15")->click();

    f.click("Najem"); // inner folder, files sorted by name, hidden ones left out
    QCOMPARE(listed(f.area().FileListBoxEx2), QStringList({"A.doc", "b.doc"}));
    f.click("Umowy"); // a top-level folder lists too
    QCOMPARE(listed(f.area().FileListBoxEx2), QStringList{"top.doc"});
    // The keyboard: moving lists nothing, Enter lists the selected folder.
    f.area().TreeView1->setCurrentIndex(f.node("Najem"));
    QCOMPARE(listed(f.area().FileListBoxEx2), QStringList{"top.doc"});
    QTest::keyClick(f.area().TreeView1, Qt::Key_Return);
    QCOMPARE(listed(f.area().FileListBoxEx2), QStringList({"A.doc", "b.doc"}));
    f.click("Umowy");

    // The tree still has the Pisma node after the folder is gone from disk, so the click meets a
    // missing folder and top.doc from the previous one must remain.
    QVERIFY(QDir(f.pobrane("Pisma")).removeRecursively());
    f.click("Pisma"); // gone since the scan: the list stays
    QCOMPARE(listed(f.area().FileListBoxEx2), QStringList{"top.doc"});

    // A download made later shows after the next "Moje dokumenty".
    touch(f.pobrane("Nowe/n.doc"));
    // The new folder is on disk but not yet in the tree; only the next scan brings it in.
    QVERIFY(!f.node("Nowe").isValid());
    f.gl->ribbonButton("AdvToolBarButton15")->click();
    QVERIFY(f.node("Nowe").isValid());
}

void TestDownloads::doubleClickOpensTheFile()
{
    Downloads f;
    touch(f.pobrane("Pisma/Pismo ogólne.rtf"));
    f.gl->ribbonButton("AdvToolBarButton15")->click();
    f.click("Pisma");
    QListWidget* list = f.area().FileListBoxEx2;
    QCOMPARE(list->count(), 1);
    QVERIFY(!list->item(0)->icon().isNull());
    const QPoint at = list->visualItemRect(list->item(0)).center();
    // A plain press and release come before the double click, as from a real mouse. The single
    // entry in calls shows that the whole sequence opens the file just once.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(f.shell.calls.size(), 1);
    QCOMPARE(f.shell.calls[0].target, f.pobrane("Pisma/Pismo ogólne.rtf"));
    QCOMPARE(f.shell.calls[0].show, Shell::Show::Current);
    QVERIFY(!f.shell.calls[0].ran);
}

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
