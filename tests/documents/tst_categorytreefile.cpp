/*
 * Checks how an indented text file becomes a category tree, and how a Qt item model then presents
 * that tree. The rules test gives raw bytes to parseCategoryTree and compares the flat list of
 * depths and captions together with the error text, covering encodings, line ends and indentation.
 * The model test passes parsed nodes to CategoryTreeModel and walks it recursively to see that the
 * flat list has turned into the right parents and children.
 */
#include "categorytreefile.h"
#include "categorytreemodel.h"

#include <QAbstractItemModelTester>

#include <QStringEncoder>
#include <QTest>

namespace
{

// The encoder writes no byte order mark by default, so the caller supplies it. Converting to
// QByteArray performs the encoding while the encoder still exists.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding, const QByteArray& bom)
{
    QStringEncoder encoder(encoding);
    return bom + QByteArray(encoder.encode(text));
}

// Writes a node as "1:Najem", so a wrong depth, a lost caption or a trailing space shows up in a
// plain list comparison.
QStringList describe(const CategoryTree& tree)
{
    QStringList list;
    for (const CategoryNode& n : tree.nodes)
        list << QStringLiteral("%1:%2").arg(n.depth).arg(n.caption);
    return list;
}

} // namespace

class TestCategoryTreeFile : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void modelShowsTheTree();
};

void TestCategoryTreeFile::rules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QString>("error");

    // The literal is split before the "d" because a hex escape takes in all hex digits that follow
    // it, and "d" is one.
    QTest::newRow("utf-8 mark, CR LF") << QByteArray("\xEF\xBB\xBFUmowy\r\n\tNajem \xC5\x82\xC3\xB3"
                                                     "d\xC5\xBA\r\n")
                                       << QStringList{"0:Umowy", "1:Najem łódź"} << "";
    QTest::newRow("utf-16 LE mark") << utf16("Ąb\n\tĆd", QStringConverter::Utf16LE, "\xFF\xFE")
                                    << QStringList{"0:Ąb", "1:Ćd"} << "";
    QTest::newRow("utf-16 BE mark") << utf16("Ąb\r\n\tĆd\r\n", QStringConverter::Utf16BE, "\xFE\xFF")
                                    << QStringList{"0:Ąb", "1:Ćd"} << "";
    QTest::newRow("no mark is windows-1250") << QByteArray("\xA3\xF3"
                                                           "d\x9F\n\t\x8C"
                                                           "l\xB9sk")
                                             << QStringList{"0:Łódź", "1:Śląsk"} << "";
    QTest::newRow("LF") << QByteArray("A\n\tB\nC") << QStringList{"0:A", "1:B", "0:C"} << "";
    QTest::newRow("CR") << QByteArray("A\r\tB\rC\r") << QStringList{"0:A", "1:B", "0:C"} << "";
    QTest::newRow("mixed line ends") << QByteArray("A\r\n\tB\n\tC\rD") << QStringList{"0:A", "1:B", "1:C", "0:D"} << "";
    // A leading tab and a leading space each count as one level, so "\t C" and " \tD" are both at
    // depth 2.
    QTest::newRow("tab and space is depth 2")
        << QByteArray("A\n\tB\n\t C\n \tD") << QStringList{"0:A", "1:B", "2:C", "2:D"} << "";
    // The first line becomes a top node whatever its indentation: two tabs still give depth 0, and
    // B with one tab is then its child.
    QTest::newRow("first line indented") << QByteArray("\t\tA\n\tB\nC") << QStringList{"0:A", "1:B", "0:C"} << "";
    QTest::newRow("climbing back several levels")
        << QByteArray("A\n\tB\n\t\tC\n\t\t\tD\n\tE\nF") << QStringList{"0:A", "1:B", "2:C", "3:D", "1:E", "0:F"} << "";
    // After B at depth 1 the deepest allowed level is 2. C at 3 stops the parsing, so D is lost
    // although its own depth is valid, and the nodes read so far are returned with the error.
    QTest::newRow("a jump of two levels stops loading")
        << QByteArray("A\n\tB\n\t\t\tC\nD") << QStringList{"0:A", "1:B"} << "Nieprawidłowy poziom (3) elementu „C”.";
    // The blank line counts as a node at depth 0, so B becomes the child of the empty caption and
    // not of A.
    QTest::newRow("blank line is an empty top node") << QByteArray("A\n\n\tB") << QStringList{"0:A", "0:", "1:B"} << "";
    QTest::newRow("final line break adds nothing") << QByteArray("A\nB\n") << QStringList{"0:A", "0:B"} << "";
    // The last break only ends its line; the one before it leaves an empty line, which becomes a
    // node.
    QTest::newRow("two final line breaks add a blank") << QByteArray("A\n\n") << QStringList{"0:A", "0:"} << "";
    QTest::newRow("trailing characters kept") << QByteArray("A  \n\tB\t") << QStringList{"0:A  ", "1:B\t"} << "";
    QTest::newRow("empty file") << QByteArray() << QStringList{} << "";
}

void TestCategoryTreeFile::rules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, nodes);
    QFETCH(QString, error);
    const CategoryTree tree = parseCategoryTree(bytes);
    QCOMPARE(describe(tree), nodes);
    QCOMPARE(tree.error, error);
}

namespace
{

// Every node as "a/b/c", depth first, read through the model.
void walk(const QAbstractItemModel& model, const QModelIndex& parent, const QString& path, QStringList& out)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Asks for the way back up as well: the parent of a child must be the index it was reached
        // from, or an invalid index for a top row.
        QCOMPARE(model.parent(index), parent);
        const QString here = path + index.data().toString();
        out << here;
        walk(model, index, here + QLatin1Char('/'), out);
    }
}

} // namespace

void TestCategoryTreeFile::modelShowsTheTree()
{
    CategoryTreeModel model;
    // Attached before the nodes are set, so it also watches the signals sent by setNodes and
    // clear, and reports a broken model as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.setNodes(parseCategoryTree("\xEF\xBB\xBFUmowy\n\tNajem\n\t\tLokale\n\tSprzeda\xC5\xBC\nPisma\n"
                                     "Urz\xC4\x99" "dy\n\t\xC5\x81\xC3\xB3" "d\xC5\xBA\n")
                      .nodes);
    QStringList paths;
    walk(model, {}, {}, paths);
    QCOMPARE(paths, QStringList({"Umowy", "Umowy/Najem", "Umowy/Najem/Lokale", "Umowy/Sprzedaż", "Pisma", "Urzędy",
                                 "Urzędy/Łódź"}));
    // Row 1 at the top is Pisma, which has nothing below it, so no expand arrow may be offered.
    QVERIFY(!model.hasChildren(model.index(1, 0)));
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable); // not editable
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestCategoryTreeFile)
#include "tst_categorytreefile.moc"
