#include "appfixture.h"
#include "clock.h"
#include "contractorsarea.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fdkontr.h"
#include "fieldlinks.h"
#include "fleetarea.h"
#include "gridreport.h"
#include "personnelfilesarea.h"
#include "recordingmessages.h"
#include "reportpreview.h"
#include "userinput.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

namespace
{

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString& path)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(run(QStringLiteral("pdfinfo"), {path})).captured(1).toInt();
}

QString pdfText(const QString& path)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

struct Office : AppFixture {
    explicit Office(const QString& file = {}, const QString& sql = {},
                    Connection::Schema schema = Connection::Schema::Documents)
        : AppFixture(Editions::halvik)
    {
        Clock::setToday(QDate(2026, 12, 16));
        if (!file.isEmpty())
            seed(file, sql, schema);
        start({});
        gl->show();
        QVERIFY(QTest::qWaitForWindowExposed(gl.get()));
    }
    ~Office() { Clock::setToday({}); }
    ReportPreview* openPreview() { return gl->findChild<ReportPreview*>(); }
};

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT
private slots:
    void csvField_data();
    void csvField();
    void everyPrintButtonPrintsItsRegister_data();
    void everyPrintButtonPrintsItsRegister();
    void csvOfAFilteredList();
    void csvAfterWorkOnTheRegister();
    void pdfOfTwoHundredRows();
    void ctrlPOnTheVehicleGrid();
    void contextMenuOnTheVehicleGrid();
};

void TestPrint::csvField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Nowak Anna"
                           << "Nowak Anna";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("separator") << "a;b"
                               << "\"a;b\"";
    QTest::newRow("quotes") << "Firma \"Łan\""
                            << "\"Firma \"\"Łan\"\"\"";
    QTest::newRow("line break") << "ul. Długa 1\nWarszawa"
                                << "\"ul. Długa 1\nWarszawa\"";
    QTest::newRow("leading space") << " 12"
                                   << "\" 12\"";
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                             << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    QTest::newRow("plus formula") << "+cmd|' /C calc'!A0"
                                  << "'+cmd|' /C calc'!A0";
    QTest::newRow("at formula") << "@SUM(A1)"
                                << "'@SUM(A1)";
    QTest::newRow("phone number") << "+48 600 100 200"
                                  << "'+48 600 100 200";
    QTest::newRow("negative number") << "-12,50"
                                     << "-12,50";
    QTest::newRow("signed whole number") << "+7"
                                         << "+7";
    QTest::newRow("date") << "2026-12-16"
                          << "2026-12-16";
}

void TestPrint::csvField()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(GridReport::csvField(value), field);
}

void TestPrint::everyPrintButtonPrintsItsRegister_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows");
    QTest::newRow("employees") << 1 << "AdvGlowButton9"
                               << "Pracownicy" << 3;
    QTest::newRow("sick leave") << 1 << "DrukujL4"
                                << "Zwolnienia lekarskie (L4) – Wiśniewski Łukasz" << 1;
    QTest::newRow("vacations") << 1 << "DrukujUrlopy"
                               << "Urlopy – Wiśniewski Łukasz" << 2;
    QTest::newRow("contractors") << 2 << "AdvGlowButton14"
                                 << "Kontrahenci" << 2;
    QTest::newRow("personnel files") << 3 << "AdvGlowButton19"
                                     << "Akta osobowe" << 3;
}

// Each button opens the preview of its own register, as the grid shows it now.
void TestPrint::everyPrintButtonPrintsItsRegister()
{
    QFETCH(int, area);
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(int, rows);
    Office app(QStringLiteral("halvik.db"),
               QStringLiteral("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (1, 'Nowak Anna'), "
                              "(2, 'Wiśniewski Łukasz'), (3, 'Zając Żaneta');"
                              "INSERT INTO zwolnienia (id, DATAROZ) VALUES (1, '2026-01-05'), (2, '2026-02-02');"
                              "INSERT INTO urlopy (idprac, od) VALUES (2, '2026-07-01'), (2, '2026-08-03'), "
                              "(3, '2026-07-15');"
                              "INSERT INTO kontrahenci (NAZWA) VALUES ('Łąka sp. z o.o.'), ('Żuraw S.A.');"
                              "INSERT INTO akta (id, NAZWISKOIMIE) VALUES (1, 'Nowak Anna'), (2, 'Wiśniewski Łukasz'), "
                              "(3, 'Zając Żaneta')"));
    app.gl->showWorkArea(area);
    DBGrid* employees = app.gl->employees()->DBGrid1;
    clickRow(employees, rowOf(employees, "Wiśniewski Łukasz"));
    app.gl->employees()->PageControl2->setCurrentIndex(button == "DrukujL4" ? 1 : 2);
    auto* print = app.gl->PageControl1->currentWidget()->findChild<QPushButton*>(button);
    QVERIFY(print && print->isVisible());
    QTest::mouseClick(print, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QCOMPARE(preview->report().title(), title);
    QCOMPARE(preview->report().rowCount(), rows);
    QTRY_COMPARE(preview->pageCount(), 1);
    preview->close();
}

// The sick-leave list shows the chosen employee's rows only; the CSV holds exactly those, as the grid shows them.
void TestPrint::csvOfAFilteredList()
{
    RecordingMessages messages;
    Office app(QStringLiteral("halvik.db"),
               QStringLiteral("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (1, 'Nowak Anna'), "
                              "(2, 'Wiśniewski Łukasz'), (3, 'Zając Żaneta');"
                              "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES "
                              "(1, '2026-01-05', '2026-01-09', '5'), "
                              "(2, '2026-02-02', '2026-02-04', '3; \"pilne\"\nciąg dalszy'), "
                              "(3, '2026-03-10', '2026-03-11', '2'), "
                              "(2, '2026-04-20', '2026-04-30', '=1+1')"));
    app.gl->showWorkArea(1);
    EmployeesArea& area = *app.gl->employees();
    clickRow(area.DBGrid1, rowOf(area.DBGrid1, "Wiśniewski Łukasz"));
    area.PageControl2->setCurrentIndex(1);
    QCOMPARE(area.DBAdvGrid3->model()->rowCount(), 2);

    auto* print = area.PageControl2->findChild<QPushButton*>(QStringLiteral("DrukujL4"));
    QTest::mouseClick(print, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QCOMPARE(preview->report().title(), QStringLiteral("Zwolnienia lekarskie (L4) – Wiśniewski Łukasz"));
    QCOMPARE(preview->report().rowCount(), 2);

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("L4 Wiśniewski.csv"));
    answerFileDialog(path);
    preview->csvAction->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected = QStringLiteral("\uFEFFDATA ROZPOCZĘCIA;DATA ZAKOŃCZENIA;ILE DNI\r\n"
                                               "%1;%2;\"3; \"\"pilne\"\"\nciąg dalszy\"\r\n"
                                               "%3;%4;'=1+1\r\n")
                                    .arg(area.DBAdvGrid3->model()->index(0, 0).data().toString(),
                                         area.DBAdvGrid3->model()->index(0, 1).data().toString(),
                                         area.DBAdvGrid3->model()->index(1, 0).data().toString(),
                                         area.DBAdvGrid3->model()->index(1, 1).data().toString())
                                    .toUtf8();
    QCOMPARE(file.readAll(), expected);
    QVERIFY2(expected.contains("02.02.2026"), expected.constData()); // dates as the grid shows them
    QVERIFY(messages.shown.isEmpty());
    preview->close();
}

// The register as a user leaves it — a contractor added, a new one abandoned, one retyped, the middle one
// deleted — is what the CSV holds: the grid's rows, which are the file's.
void TestPrint::csvAfterWorkOnTheRegister()
{
    RecordingMessages messages;
    Office app(QStringLiteral("halvik.db"),
               QStringLiteral("INSERT INTO kontrahenci (NAZWA, MIASTO, NUP) VALUES ('Alfa', 'Kraków', '111'), "
                              "('Beta', 'Gdańsk', '222'), ('Gamma', 'Łódź', '333')"));
    Tdkontr dkontr(*app.fdb, app.gl.get());
    app.gl->attachDialogs({nullptr, &dkontr});
    app.gl->showWorkArea(2);
    ContractorsArea& area = *app.gl->contractors();
    DBGrid* grid = area.DBGrid3;
    const auto input = [&](const char* column) { return dkontr.findChild<DBEdit*>(column); };
    const auto withDialog = [&](QPushButton* button, std::function<void()> work) {
        AppFixture::whenShown(&dkontr, std::move(work));
        button->click();
    };
    clickRow(grid, 1);
    withDialog(area.AdvGlowButton10, [&] {
        typeText(input("NAZWA"), "Delta; \"Żuraw\"");
        dkontr.okButton()->click();
    });
    withDialog(area.AdvGlowButton10, [&] {
        typeText(input("NAZWA"), "Porzucony");
        dkontr.cancelButton()->click();
    });
    clickRow(grid, rowOf(grid, "Gamma"));
    withDialog(area.AdvGlowButton12, [&] {
        retype(input("MIASTO"), "Łomża");
        dkontr.okButton()->click();
    });
    clickRow(grid, rowOf(grid, "Beta"));
    area.AdvGlowButton11->click();

    QTest::mouseClick(area.AdvGlowButton14, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTemporaryDir out;
    answerFileDialog(out.filePath(QStringLiteral("kontrahenci.csv")));
    preview->csvAction->trigger();
    QFile file(out.filePath(QStringLiteral("kontrahenci.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeFirst(); // the headings
    QStringList shown;
    for (const QString& row : gridRows(grid)) {
        QStringList fields;
        for (const QString& value : row.split(QLatin1Char('|')))
            fields << GridReport::csvField(value);
        shown << fields.join(QLatin1Char(';'));
    }
    QCOMPARE(lines, shown);
    QCOMPARE(sorted(gridRows(grid)),
             sorted(AppFixture::fileRows(app.fdb->adConnection1, "select NAZWA, ULICA, KOD, MIASTO, NUP, REGON, "
                                                                 "TELEFON, FAX, BANK, NRRACH from kontrahenci")));
    QCOMPARE(sorted(AppFixture::fileRows(app.fdb->adConnection1, "select NAZWA, MIASTO from kontrahenci")),
             sorted({"Alfa|Kraków", "Delta; \"Żuraw\"|", "Gamma|Łomża"}));
    QVERIFY(lines.join('\n').contains(QStringLiteral("\"Delta; \"\"Żuraw\"\"\"")));
    QVERIFY(messages.shown.isEmpty());
    preview->close();
}

void TestPrint::pdfOfTwoHundredRows()
{
    RecordingMessages messages;
    QStringList rows;
    for (int i = 1; i <= 200; ++i)
        rows << QStringLiteral("('Przedsiębiorstwo Źródło Łąka %1', 'ul. Żółkiewskiego %2', 'Łódź')")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(i);
    Office app(QStringLiteral("halvik.db"),
               QStringLiteral("INSERT INTO kontrahenci (NAZWA, ULICA, MIASTO) VALUES ") + rows.join(','));
    app.gl->showWorkArea(2);
    ContractorsArea& area = *app.gl->contractors();
    QCOMPARE(area.DBGrid3->model()->rowCount(), 200);
    QTest::mouseClick(area.AdvGlowButton14, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QTRY_VERIFY(preview->pageCount() > 1);
    const int pages = preview->pageCount();

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("kontrahenci.pdf"));
    answerFileDialog(path);
    preview->pdfAction->trigger();
    QCOMPARE(pdfPages(path), pages);
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Przedsiębiorstwo Źródło Łąka 001")), qPrintable(text.left(400)));
    QVERIFY(text.contains(QStringLiteral("Przedsiębiorstwo Źródło Łąka 200")));
    QVERIFY(text.contains(QStringLiteral("Kontrahenci")));
    QVERIFY(text.contains(QStringLiteral("16.12.2026")));
    QVERIFY(text.contains(QStringLiteral("Strona 1 z %1").arg(pages)));
    QVERIFY(text.contains(QStringLiteral("Strona %1 z %1").arg(pages)));
    // Every row once: none lost or repeated at a page break.
    QCOMPARE(text.count(QStringLiteral("Przedsiębiorstwo Źródło Łąka ")), 200);

    // Printing goes through the same pages; a PDF printer stands in for a real one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(preview->printer().pageLayout()); // as the print dialog starts from the preview's
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    printer.setOutputFileName(out.filePath(QStringLiteral("wydruk.pdf")));
    preview->print(printer);
    QCOMPARE(pdfPages(out.filePath(QStringLiteral("wydruk.pdf"))), pages);
    QVERIFY(messages.shown.isEmpty());
    preview->close();
}

void TestPrint::ctrlPOnTheVehicleGrid()
{
    Office app(QStringLiteral("auta.db"),
               QStringLiteral("INSERT INTO auta (id, MARKA, NRREJ) VALUES (1, 'Fiat', 'WA 12345'), "
                              "(2, 'Škoda', 'KR 9Ł001'), (3, 'Ford', 'PO 7E7E7')"),
               Connection::Schema::Fleet);
    app.gl->showWorkArea(7);
    FleetArea& area = *app.gl->fleet();
    QVERIFY(area.AdvGlowButton43->isHidden());
    QVERIFY(area.AdvGlowButton44->isHidden());
    clickRow(area.DBGrid6, 1);
    QVERIFY(!app.openPreview());
    QTest::keyClick(area.DBGrid6, Qt::Key_P, Qt::ControlModifier);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Podgląd wydruku – Samochody"));
    QCOMPARE(preview->report().rowCount(), 3);
    QCOMPARE(preview->report().text(1, preview->report().columnCount() > 1 ? 0 : 0),
             area.DBGrid6->model()->index(1, 0).data().toString());
    QTRY_COMPARE(preview->pageCount(), 1);
    QTest::keyClick(preview, Qt::Key_Escape);
    QTRY_VERIFY(!app.openPreview()); // closed and deleted
}

void TestPrint::contextMenuOnTheVehicleGrid()
{
    Office app(QStringLiteral("auta.db"),
               QStringLiteral("INSERT INTO auta (id, MARKA) VALUES (1, 'Fiat'), (2, 'Škoda'), (3, 'Ford')"),
               Connection::Schema::Fleet);
    app.gl->showWorkArea(7);
    DBGrid* grid = app.gl->fleet()->DBGrid6;
    QString item;
    QTimer::singleShot(0, [&item] {
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        item = menu->actions().value(0)->text();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at = grid->visualRect(grid->model()->index(1, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    QCOMPARE(item, QStringLiteral("Drukuj…"));
    QVERIFY(app.openPreview());
    QCOMPARE(app.openPreview()->report().rowCount(), 3);
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
