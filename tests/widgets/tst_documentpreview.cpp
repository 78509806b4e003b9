// The look at a document: the first page of a PDF and a picture, every page on request, and hostile files (a page
// tree claiming a billion pages, a PNG of 100,000 × 100,000 pixels, a ZIP named .pdf, a page of no size) refused in
// words or shown within the box, never a crash or a hang. The files are the fuzz harness's seeds.
#include "attachments.h"
#include "documentpreview.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>

namespace
{

QByteArray corpus(const QString& name)
{
    QFile f(QStringLiteral(RENDO_PREVIEW_CORPUS "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no %s", qPrintable(f.fileName()));
    return f.readAll();
}

QByteArray pages(int count)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int page = 0; page < count; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(200, 400), QStringLiteral("Strona %1").arg(page + 1));
    }
    painter.end();
    return bytes;
}

} // namespace

class TestDocumentPreview : public QObject
{
    Q_OBJECT
private slots:
    void hostileFiles_data();
    void hostileFiles();
    void everyPageOnRequest();
};

void TestDocumentPreview::hostileFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("told"); // empty: shown
    QTest::newRow("a page") << "page.pdf"
                            << "application/pdf"
                            << "";
    QTest::newRow("a billion pages") << "billion-pages.pdf"
                                     << "application/pdf"
                                     << "Nie można odczytać dokumentu PDF: plik jest uszkodzony albo nie jest "
                                        "dokumentem PDF.";
    QTest::newRow("a page 75,000 times the largest") << "huge-page.pdf"
                                                     << "application/pdf"
                                                     << "";
    QTest::newRow("a page of no size") << "empty-page.pdf"
                                       << "application/pdf"
                                       << "";
    QTest::newRow("100,000 × 100,000 pixels") << "huge.png"
                                              << "image/png"
                                              << "Obraz ma 100000 × 100000 pikseli: jest zbyt duży, by go pokazać. "
                                                 "Otwórz go w innym programie („Otwórz”).";
    QTest::newRow("a JPEG claiming 65,535 × 65,535") << "jpeg-huge.jpg"
                                                     << "image/jpeg"
                                                     << "Nie można odczytać obrazu: plik jest uszkodzony albo ma "
                                                        "nieznany format.";
    QTest::newRow("a ZIP named .pdf") << "zip-named.pdf"
                                      << "application/zip"
                                      << "Podgląd tego rodzaju plików nie jest dostępny. Otwórz go („Otwórz”).";
    QTest::newRow("a small picture") << "small.png"
                                     << "image/png"
                                     << "";
}

// Each file read by its bytes, shown within the box or refused in words; the widget says the same.
void TestDocumentPreview::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    QFETCH(QString, told);
    const QByteArray bytes = corpus(file);
    QCOMPARE(Attachments::contentType(bytes.left(4096)), type);
    const DocumentPreview::Rendered r = DocumentPreview::render(bytes, type, 0, QSize(300, 400));
    if (told.isEmpty()) {
        QVERIFY2(!r.image.isNull(), qPrintable(r.problem));
        QVERIFY(r.image.width() <= 300 && r.image.height() <= 400);
        QCOMPARE(r.pages, 1);
    } else {
        QVERIFY(r.image.isNull());
        QCOMPARE(r.problem, told);
    }
    DocumentPreview preview;
    preview.resize(320, 460);
    preview.show();
    preview.showDocument(file, type, bytes.size(), [&](QString*) { return bytes; });
    if (told.isEmpty())
        QVERIFY(!preview.picture()->pixmap().isNull());
    else
        QCOMPARE(preview.picture()->text(), told);
}

// A document of several pages opens on its first; the arrows go through the others, never past the last.
void TestDocumentPreview::everyPageOnRequest()
{
    const QByteArray bytes = pages(3);
    DocumentPreview preview;
    preview.resize(320, 460);
    preview.show();
    preview.showDocument("trzy.pdf", "application/pdf", bytes.size(), [&](QString*) { return bytes; });
    QCOMPARE(preview.pageCount(), 3);
    QCOMPARE(preview.caption()->text(), "Strona 1 z 3");
    QVERIFY(!preview.previousButton()->isEnabled());
    preview.nextButton()->click();
    preview.nextButton()->click();
    QCOMPARE(preview.caption()->text(), "Strona 3 z 3");
    QVERIFY(!preview.nextButton()->isEnabled());
    QVERIFY(!preview.picture()->pixmap().isNull());
    preview.previousButton()->click();
    QCOMPARE(preview.page(), 1);
    QCOMPARE(preview.previousButton()->accessibleName(), "Poprzednia strona");
}

QTEST_MAIN(TestDocumentPreview)

#include "tst_documentpreview.moc"
