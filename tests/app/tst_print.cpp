/*
 * Drives the application's printing and export from the user's side: a seeded database is opened
 * in the real main window, a register's print command is clicked or keyed, and the preview and its
 * saved files are compared with the grid. Two table-driven tests call the text rules for CSV
 * fields and sheet names directly. Saved PDFs and workbooks are read back by separate programs
 * (pdftotext, pdfinfo, Python with openpyxl), so the code that wrote a file does not judge it. The
 * objects that answer file dialogs and record messages must exist before the action that needs
 * them is triggered.
 */
#include "appfixture.h"
#include "chosenfiles.h"
#include "clock.h"
#include "contractorsarea.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "fleetarea.h"
#include "gridreport.h"
#include "personnelfilesarea.h"
#include "recordingmessages.h"
#include "reportpreview.h"
#include "toolrun.h"
#include "userinput.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace
{

// The text in the order it was drawn: a cell's wrapped lines follow one another.
QString pdfDrawnText(const QString& path, int page = 0)
{
    QStringList arguments{QStringLiteral("-raw")};
    // Page 0 stands for the whole document, since pdftotext counts pages from 1. Giving the same
    // number as first and last page limits the text to that page.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The final dash sends the text to standard output instead of to a file beside the PDF.
    return runTool(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
}

// Drops line breaks along with spaces, so a value wrapped over several lines of a cell can still
// be found as one run of letters. Both sides of a comparison have to go through it. The text is
// taken by value because remove() edits it in place.
QString withoutSpaces(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.remove(space);
}

// The first page's size in points, as pdfinfo reads it.
QSizeF pdfPageSize(const QString& path)
{
    // Output such as "Page size: 842 x 595 pts" gives 842 by 595. Without a match both captures
    // are empty and the size is 0 by 0, which fails a strict width against height comparison in
    // either direction.
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch m = size.match(runTool(QStringLiteral("pdfinfo"), {path}));
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

// A workbook as openpyxl reads it: the sheet names, the frozen pane, the heading row's boldness, the column widths
// and every cell of the first sheet as [Python type, value, number format] (dates as yyyy-mm-dd).
const char* const readWorkbookScript = R"(
import datetime, json, sys
import openpyxl
from openpyxl.utils import get_column_letter
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
def cell(c):
    v = c.value
    if isinstance(v, datetime.datetime):
        v = v.strftime('%Y-%m-%d')
    return [type(c.value).__name__, v, c.number_format]
print(json.dumps({
    'sheets': book.sheetnames,
    'title': book.properties.title,
    'freeze': sheet.freeze_panes,
    'bold': [bool(c.font.b) for c in sheet[1]],
    'widths': [sheet.column_dimensions[get_column_letter(i + 1)].width for i in range(sheet.max_column)],
    'rows': [[cell(c) for c in row] for row in sheet.iter_rows()],
}, ensure_ascii=False))
)";

// Runs the script above on the file and parses the JSON it prints. The result goes out through a
// reference because QVERIFY and QFAIL return without a value and so need a void function. They
// leave this function alone, so a caller must check QTest::currentTestFailed() before it uses the
// workbook.
void readWorkbook(const QString& path, QJsonObject& workbook)
{
    // Debian's interpreter, the one python3-openpyxl installs for (another one may come first on the PATH).
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess python;
    // With -c the script text itself is the program, and the path after it arrives as sys.argv[1].
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(readWorkbookScript), path});
    // A missing interpreter is told apart from a script that fails, so the message can say what to
    // install.
    if (!python.waitForStarted())
        QFAIL("python3 could not be started: the workbook is read back with python3 and openpyxl "
              "(scripts/install-deps installs python3-openpyxl)");
    // One minute instead of QProcess's default of 30 seconds, as starting Python and loading
    // openpyxl can be slow on a busy machine.
    QVERIFY(python.waitForFinished(60000));
    // The exit code means something only after a normal exit, so both are checked. A missing
    // openpyxl ends here, with Python's own error text in the message.
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
             qPrintable(QStringLiteral("python3 with openpyxl could not read the workbook: ") +
                        QString::fromUtf8(python.readAllStandardError())));
    // Output that does not parse would give an empty object, and later comparisons would fail
    // without saying why, so the parser's error is checked here.
    QJsonParseError error;
    workbook = QJsonDocument::fromJson(python.readAllStandardOutput(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
}

// A row of the sheet as "type:value" per cell.
QStringList sheetRow(const QJsonObject& workbook, int row)
{
    QStringList cells;
    for (const QJsonValue cell : workbook[QStringLiteral("rows")].toArray()[row].toArray()) {
        const QJsonArray c = cell.toArray();
        // Each cell is [type, value, number format], in the order the script writes it. An empty
        // cell has the type NoneType and a null value, which becomes the text "NoneType:".
        const QJsonValue v = c[1];
        // Seventeen significant digits are enough to tell any two doubles apart, while a whole
        // number stays short: 26 gives "int:26".
        cells << c[0].toString() + QLatin1Char(':') +
                     (v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : v.toVariant().toString());
    }
    return cells;
}

// The running program for one test: fixed day, seeded database, main window shown. Its members
// come from AppFixture, and the tests reach the work areas through gl.
struct Office : AppFixture {
    // Without a file name nothing is seeded. The schema has to suit the file: the default fits
    // halvik.db, and the vehicle tests pass Fleet for auta.db.
    explicit Office(const QString& file = {}, const QString& sql = {},
                    Connection::Schema schema = Connection::Schema::Documents)
        : AppFixture(Editions::halvik)
    {
        // The day is fixed before the program starts, so whatever reads it sees the same one. It
        // turns up later in the suggested file name "Kontrahenci 2026-12-16.xlsx" and as
        // "16.12.2026" in the PDF.
        Clock::setToday(QDate(2026, 12, 16));
        if (!file.isEmpty())
            seed(file, sql, schema);
        start({});
        gl->show();
        // Tests click and type straight after construction, and such events need a window that is
        // really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(gl.get()));
    }
    // Takes the fixed day back so that it does not leak into the next test, which shares the
    // process.
    ~Office() { Clock::setToday({}); }
    // Searches the main window's children at any depth and returns null when there is no preview.
    // With two open it would return whichever is found first, so tests keep to one at a time.
    ReportPreview* openPreview() { return gl->findChild<ReportPreview*>(); }
};

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order declared here. A
// slot whose name ends in _data fills the table for the slot of the same name without it, which
// then runs once per row.
class TestPrint : public QObject
{
    Q_OBJECT
private slots:
    void csvField_data();
    void csvField();
    void sheetName_data();
    void sheetName();
    void everyPrintButtonPrintsItsRegister_data();
    void everyPrintButtonPrintsItsRegister();
    void csvOfAFilteredList();
    void csvAfterWorkOnTheRegister();
    void xlsxOfTheContractorRegister();
    void xlsxOfTheEmployeeRegister();
    void exportAsksBeforeReplacing();
    void pdfOfTwoHundredRows();
    void pdfKeepsEveryValueWhole();
    void pdfRowsGrowAndPagesFollow();
    void ctrlPOnTheVehicleGrid();
    void contextMenuOnTheVehicleGrid();
};

// Pairs of a cell's value and the CSV field expected for it. Two steps are covered: an apostrophe
// put before text that a spreadsheet could take for a formula, and quotes around text that holds a
// separator, a quote, a line break or a control character. Where a literal is split after \x01,
// the split matters: the B and a of "Bajt" are hexadecimal digits and would be read into the
// escape.
void TestPrint::csvField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Nowak Anna"
                           << "Nowak Anna";
    QTest::newRow("empty") << ""
                           << "";
    // The separator is a semicolon, so a decimal comma, as in "-12,50" below, needs no quotes.
    QTest::newRow("separator") << "a;b"
                               << "\"a;b\"";
    // Inner quotes are doubled and the whole is then enclosed, which is why the field ends in
    // three quotes: two for the inner one and one that closes.
    QTest::newRow("quotes") << "Firma \"Łan\""
                            << "\"Firma \"\"Łan\"\"\"";
    QTest::newRow("line break") << "ul. Długa 1\nWarszawa"
                                << "\"ul. Długa 1\nWarszawa\"";
    // A leading space is reason enough for quotes, even with no separator in the value.
    QTest::newRow("leading space") << " 12"
                                   << "\" 12\"";
    // Both steps at once: the apostrophe is added first and ends up inside the quotes, next to the
    // equals sign.
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                             << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    // An apostrophe in front but no quotes, as the value holds no semicolon, double quote or line
    // break. The apostrophes already inside it are not doubled.
    QTest::newRow("plus formula") << "+cmd|' /C calc'!A0"
                                  << "'+cmd|' /C calc'!A0";
    QTest::newRow("at formula") << "@SUM(A1)"
                                << "'@SUM(A1)";
    // The spaces keep this from being a plain number, so its plus sign counts as the start of a
    // formula. "+7" below is a number and stays as it is.
    QTest::newRow("phone number") << "+48 600 100 200"
                                  << "'+48 600 100 200";
    QTest::newRow("negative number") << "-12,50"
                                     << "-12,50";
    QTest::newRow("signed whole number") << "+7"
                                         << "+7";
    // The hyphens inside a date do not matter: a sign counts at the start of the text.
    QTest::newRow("date") << "2026-12-16"
                          << "2026-12-16";
    // A line feed after a number is no number: "$" alone matched before it.
    QTest::newRow("negative number, line feed") << "-1\n"
                                                << "\"'-1\n\"";
    QTest::newRow("signed number, line end") << "+5\r\n"
                                             << "\"'+5\r\n\"";
    // No sign in front, so no apostrophe; the line feed alone brings the quotes.
    QTest::newRow("number, line feed") << "12\n"
                                       << "\"12\n\"";
    // Read back, one apostrophe goes: a value with its own before a sign keeps it.
    QTest::newRow("apostrophe and formula") << "'=A1"
                                            << "''=A1";
    // "-5" by itself is a number and would stay bare, but behind apostrophes it gets one more.
    // Taking one away on reading then gives back the two it had.
    QTest::newRow("apostrophes and a number") << "''-5"
                                              << "'''-5";
    // The apostrophe is followed by a letter, not by a sign that starts a formula, so nothing is
    // added.
    QTest::newRow("apostrophe and text") << "'t Hooft"
                                         << "'t Hooft";
    // Quoted, a control character is read back as text.
    QTest::newRow("a control character") << "Firma\x01"
                                            "Bajt"
                                         << "\"Firma\x01"
                                            "Bajt\"";
    // U+0085 lies above the ASCII range, so a check for codes below 0x20 alone would let it
    // through unquoted.
    QTest::newRow("a C1 control") << QStringLiteral("a\u0085b") << QStringLiteral("\"a\u0085b\"");
    // A tab is a control character too, yet it is the exception and brings no quotes.
    QTest::newRow("a tab stays unquoted") << "a\tb"
                                          << "a\tb";
}

void TestPrint::csvField()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(GridReport::csvField(value), field);
}

void TestPrint::sheetName_data()
{
    // Pairs of a report's title and the worksheet name made from it. Excel accepts at most 31
    // characters, forbids some of them and reserves one name; the rows take these limits one by
    // one.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("short") << "Kontrahenci"
                           << "Kontrahenci";
    // The first 31 characters are kept, which here ends the name after "Wiś".
    QTest::newRow("longer than 31") << "Zwolnienia lekarskie (L4) – Wiśniewski Łukasz"
                                    << "Zwolnienia lekarskie (L4) – Wiś";
    // The limit falls inside "Anna": 6 for "Urlopy", 3 for the spaced dash, 19 for the surname, 1
    // for the space and 2 for "An" make 31.
    QTest::newRow("cut before a space") << "Urlopy – Kowalska-Wiśniewska Anna Maria"
                                        << "Urlopy – Kowalska-Wiśniewska An";
    // Brackets, colon, slash, backslash, asterisk and question mark turn into a hyphen one for
    // one, so "]:" gives two in a row.
    QTest::newRow("refused characters") << "Faktury [2026]: A/B\\C *?"
                                        << "Faktury -2026-- A-B-C --";
    // An apostrophe is refused at either end of a sheet name; there it is removed, not replaced.
    QTest::newRow("apostrophes at the ends") << "'Lista'"
                                             << "Lista";
    // A line break becomes a space, so the words on either side stay apart.
    QTest::newRow("a line break") << "Lista\nkontrahentów"
                                  << "Lista kontrahentów";
    // A worksheet cannot go without a name, so an empty title gets a default one.
    QTest::newRow("empty") << ""
                           << "Arkusz1";
    // Excel keeps "History" for itself, so a digit is added to make the name usable.
    QTest::newRow("reserved") << "History"
                              << "History1";
    // The emoji takes two UTF-16 units, the 31st and 32nd. Cutting at 31 would leave half of it,
    // an invalid character, so it is dropped whole and 30 letters remain.
    QTest::newRow("a letter beyond 16 bits at the cut")
        << QString(30, QLatin1Char('a')) + QStringLiteral("😀b") << QString(30, QLatin1Char('a'));
}

// A report's title as a worksheet's name that spreadsheets accept.
void TestPrint::sheetName()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(GridReport::sheetName(title), name);
    // The limit is checked apart from the table, so a wrong expectation in a new row cannot hide a
    // name that is too long. size() counts UTF-16 units, so the emoji counts as two.
    QVERIFY(GridReport::sheetName(title).size() <= 31);
}

void TestPrint::everyPrintButtonPrintsItsRegister_data()
{
    // The area is the number that showWorkArea takes: 1 for employees, 2 for contractors, 3 for
    // personnel files. The rows are the count expected for the data seeded in the test itself, so
    // the two must be changed together.
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows");
    QTest::newRow("employees") << 1 << "AdvGlowButton9"
                               << "Pracownicy" << 3;
    // One of the two seeded leaves belongs to employee 2, the one the test picks, and the title
    // carries that employee's name.
    QTest::newRow("sick leave") << 1 << "DrukujL4"
                                << "Zwolnienia lekarskie (L4) – Wiśniewski Łukasz" << 1;
    // Two of the three seeded vacations have idprac 2; the third belongs to employee 3 and must
    // not be counted.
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
    // The sick-leave and vacation lists follow the current employee, so the row is chosen before
    // printing. The second of three is taken, so that a list still standing on the first or last
    // employee gives a different title.
    clickRow(employees, rowOf(employees, "Wiśniewski Łukasz"));
    // Page 1 holds the sick leave and page 2 the vacations. A button on the page behind is not
    // visible and would fail the check below; for the other registers the page makes no
    // difference.
    app.gl->employees()->PageControl2->setCurrentIndex(button == "DrukujL4" ? 1 : 2);
    auto* print = app.gl->PageControl1->currentWidget()->findChild<QPushButton*>(button);
    QVERIFY(print && print->isVisible());
    QTest::mouseClick(print, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QCOMPARE(preview->report().title(), title);
    QCOMPARE(preview->report().rowCount(), rows);
    // Retried rather than compared once, as the page count may settle only after the preview has
    // been shown and laid out.
    QTRY_COMPARE(preview->pageCount(), 1);
    preview->close();
}

// The sick-leave list shows the chosen employee's rows only; the CSV holds exactly those, as the grid shows them.
void TestPrint::csvOfAFilteredList()
{
    // Created before the program and destroyed after it, so messages shown at the start or the end
    // are recorded as well.
    RecordingMessages messages;
    // The third column is free text chosen to be awkward: one value of employee 2 holds a
    // semicolon, quotes and a line break, the other looks like a formula. The leaves of employees
    // 1 and 3 are there to be filtered out.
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
    // Two of the four seeded leaves. Checked before printing, so a fault in the filter is not
    // taken for one in the export.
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
    // Supplies the answer to the next file dialog and records what was asked; it must still be
    // alive when the action below runs.
    ChosenFiles files({path});
    preview->csvAction->trigger();
    QCOMPARE(files.asked.size(), 1);
    QCOMPARE(files.asked[0].suffix, QStringLiteral("csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte. The file begins with a byte order mark, which tells spreadsheets
    // that it is UTF-8. Rows end in CR LF, while the line break inside the quoted cell stays a
    // bare LF. The multi-argument arg() fills all four dates at once, so a percent sign in one
    // value could not be taken for a placeholder of the next.
    const QByteArray expected = QStringLiteral("\uFEFFDATA ROZPOCZĘCIA;DATA ZAKOŃCZENIA;ILE DNI\r\n"
                                               "%1;%2;\"3; \"\"pilne\"\"\nciąg dalszy\"\r\n"
                                               "%3;%4;'=1+1\r\n")
                                    .arg(area.DBAdvGrid3->model()->index(0, 0).data().toString(),
                                         area.DBAdvGrid3->model()->index(0, 1).data().toString(),
                                         area.DBAdvGrid3->model()->index(1, 0).data().toString(),
                                         area.DBAdvGrid3->model()->index(1, 1).data().toString())
                                    .toUtf8();
    QCOMPARE(file.readAll(), expected);
    // The expected text takes its dates from the grid, so the comparison above would also pass in
    // another date format. This pins it: the seeded 2026-02-02 must read 02.02.2026.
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
    // Declared after the program, so it is destroyed first, while the database and the window it
    // was given still exist.
    Tdkontr dkontr(*app.fdb, app.gl.get());
    // The employee dialog comes first and the contractor dialog second; this test needs just the
    // latter.
    app.gl->attachDialogs({nullptr, &dkontr});
    app.gl->showWorkArea(2);
    ContractorsArea& area = *app.gl->contractors();
    DBGrid* grid = area.DBGrid3;
    // The dialog's fields are found by object name, which is the name of the database column.
    const auto input = [&](const char* column) { return dkontr.findChild<DBEdit*>(column); };
    // The work is registered before the click because the click is what opens the dialog.
    // Registered afterwards, it could come too late to fill in a dialog that holds the click until
    // it is closed.
    const auto withDialog = [&](QPushButton* button, std::function<void()> work) {
        AppFixture::whenShown(&dkontr, std::move(work));
        button->click();
    };
    clickRow(grid, 1);
    withDialog(area.AdvGlowButton10, [&] {
        // The name has both a separator and quotes, so the added row also needs quoting in the
        // CSV.
        typeText(input("NAZWA"), "Delta; \"Żuraw\"");
        dkontr.okButton()->click();
    });
    withDialog(area.AdvGlowButton10, [&] {
        typeText(input("NAZWA"), "Porzucony");
        // Cancelled after typing: neither the grid nor the file may keep "Porzucony", which the
        // check of the file's rows below would show.
        dkontr.cancelButton()->click();
    });
    // The row is looked up by name, since the rows added before may have changed its position.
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
    ChosenFiles files({out.filePath(QStringLiteral("kontrahenci"))}); // the suffix is added
    preview->csvAction->trigger();
    QFile file(out.filePath(QStringLiteral("kontrahenci.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Split at CR LF, not at LF, because a quoted field may hold a bare line feed. Skipping empty
    // parts drops the piece after the last line end; a row with ten columns is not empty even
    // without values, as its separators remain.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeFirst(); // the headings
    QStringList shown;
    // gridRows joins the cells with a bar, so the seeded and typed values must not contain one.
    for (const QString& row : gridRows(grid)) {
        QStringList fields;
        for (const QString& value : row.split(QLatin1Char('|')))
            fields << GridReport::csvField(value);
        shown << fields.join(QLatin1Char(';'));
    }
    // Order counts here: the CSV must list the rows as the grid does.
    QCOMPARE(lines, shown);
    // Both sides are sorted because a select without "order by" promises no order.
    QCOMPARE(sorted(gridRows(grid)),
             sorted(AppFixture::fileRows(app.fdb->adConnection1, "select NAZWA, ULICA, KOD, MIASTO, NUP, REGON, "
                                                                 "TELEFON, FAX, BANK, NRRACH from kontrahenci")));
    // States the outcome in plain values: Beta deleted, Gamma moved to Łomża, the abandoned row
    // absent. The new contractor's city is empty, so nothing follows its bar.
    QCOMPARE(sorted(AppFixture::fileRows(app.fdb->adConnection1, "select NAZWA, MIASTO from kontrahenci")),
             sorted({"Alfa|Kraków", "Delta; \"Żuraw\"|", "Gamma|Łomża"}));
    // The expected lines were built with the same csvField that the export may use, so the quoting
    // is also checked against a literal.
    QVERIFY(lines.join('\n').contains(QStringLiteral("\"Delta; \"\"Żuraw\"\"\"")));
    QVERIFY(messages.shown.isEmpty());
    preview->close();
}

namespace
{

// Several contractors as a firm keeps them: identifiers with leading zeros and long digit runs, Polish letters,
// empty cells, a value that looks like a formula.
const QString contractorRows = QStringLiteral(
    "INSERT INTO kontrahenci (NAZWA, ULICA, KOD, MIASTO, NUP, REGON, TELEFON, FAX, BANK, NRRACH) VALUES "
    "('Łąka sp. z o.o.', 'ul. Żółkiewskiego 12', '90-001', 'Łódź', '7250018779', '012100784', '0221234567', NULL, "
    "'PKO BP', '61109010140000071219812874'), "
    "('Przedsiębiorstwo Handlowo-Usługowe „Źródło” s.c.', 'al. Jerozolimskie 146C', '02-305', 'Warszawa', "
    "'526-025-09-95', '000331501', '+48 22 123 45 67', '0221234568', 'Bank Pekao', "
    "'12 1240 1037 1111 0010 1234 5678'), "
    "('Żuraw S.A.', '', '00-950', 'Gdańsk', '5840001476', '190000035', '=2+3', '', 'ING', "
    "'00000000000000000000000001')");

} // namespace

// The spreadsheet holds what the grid shows, every identifier as the text it is: leading zeros and long digit runs
// intact, nothing read as a number or a formula.
void TestPrint::xlsxOfTheContractorRegister()
{
    RecordingMessages messages;
    Office app(QStringLiteral("halvik.db"), contractorRows);
    Tdkontr dkontr(*app.fdb, app.gl.get());
    app.gl->attachDialogs({nullptr, &dkontr});
    app.gl->showWorkArea(2);
    ContractorsArea& area = *app.gl->contractors();
    DBGrid* grid = area.DBGrid3;
    QCOMPARE(grid->model()->rowCount(), 3);
    const auto input = [&](const char* column) { return dkontr.findChild<DBEdit*>(column); };
    // Five of the ten columns besides the name are typed; the rest stay empty and must come out as
    // empty cells. The numbers have leading zeros or 26 digits, which would be lost if they were
    // stored as numbers.
    AppFixture::whenShown(&dkontr, [&] {
        retype(input("NAZWA"), "Ćwikła Ślusarstwo");
        retype(input("KOD"), "05-077");
        retype(input("NUP"), "0123456789");
        retype(input("REGON"), "012100784");
        retype(input("TELEFON"), "0221234567");
        retype(input("NRRACH"), "61109010140000071219812874");
        dkontr.okButton()->click();
    });
    area.AdvGlowButton10->click();
    QCOMPARE(grid->model()->rowCount(), 4);

    QTest::mouseClick(area.AdvGlowButton14, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    auto* button = preview->findChild<QToolButton*>(QStringLiteral("XlsxButton"));
    QVERIFY(button && button->isVisible());
    // The button's accessible name has no ellipsis while the action's text has one, so each is
    // checked by itself.
    QCOMPARE(button->accessibleName(), QStringLiteral("Eksportuj do arkusza (XLSX)"));
    QCOMPARE(preview->xlsxAction->text(), QStringLiteral("Eksportuj do arkusza (XLSX)…"));
    QTemporaryDir out;
    ChosenFiles files({out.filePath(QStringLiteral("kontrahenci"))}); // typed without the suffix
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(files.asked.size(), 1);
    QCOMPARE(files.asked[0].suffix, QStringLiteral("xlsx"));
    // The suggestion is the report's title, the fixed day in ISO form and the suffix, which lets
    // exports sort by date in a folder.
    QCOMPARE(QFileInfo(files.asked[0].suggestedPath).fileName(), QStringLiteral("Kontrahenci 2026-12-16.xlsx"));
    // Only the finished file is left in the folder.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kontrahenci.xlsx"});

    QJsonObject book;
    readWorkbook(out.filePath(QStringLiteral("kontrahenci.xlsx")), book);
    // A failure inside readWorkbook returns from that function alone. Without this check the test
    // would go on with an empty workbook and bury the real cause.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(book["sheets"].toArray(), QJsonArray{"Kontrahenci"});
    QCOMPARE(book["title"].toString(), QStringLiteral("Kontrahenci"));
    // A pane frozen at A2 keeps row 1, the headings, in view while the rest scrolls.
    QCOMPARE(book["freeze"].toString(), QStringLiteral("A2"));
    QCOMPARE(book["bold"].toArray(), QJsonArray({true, true, true, true, true, true, true, true, true, true}));
    // The headings are those the grid shows, not the column names: the column NUP appears as
    // "NIP".
    QCOMPARE(sheetRow(book, 0), QStringList({"str:NAZWA", "str:ULICA", "str:KOD", "str:MIASTO", "str:NIP", "str:REGON",
                                             "str:TELEFON", "str:FAX", "str:BANK", "str:NRRACH"}));
    const QStringList shown = gridRows(grid);
    QCOMPARE(book["rows"].toArray().size(), shown.size() + 1);
    // Sheet row 0 holds the headings, so grid row r is sheet row r + 1.
    for (int r = 0; r < shown.size(); ++r) {
        QStringList expected;
        // NULL and an empty string look the same in the grid, and both must give a cell without a
        // value. The seeded rows have a fax of each kind.
        for (const QString& value : shown[r].split(QLatin1Char('|')))
            expected << (value.isEmpty() ? QStringLiteral("NoneType:") : QStringLiteral("str:") + value);
        QCOMPARE(sheetRow(book, r + 1), expected);
    }
    QCOMPARE(
        sheetRow(book, rowOf(grid, "Ćwikła Ślusarstwo") + 1),
        QStringList({"str:Ćwikła Ślusarstwo", "NoneType:", "str:05-077", "NoneType:", "str:0123456789", "str:012100784",
                     "str:0221234567", "NoneType:", "NoneType:", "str:61109010140000071219812874"}));
    const QStringList first = sheetRow(book, rowOf(grid, "Łąka sp. z o.o.") + 1);
    QCOMPARE(first[7], QStringLiteral("NoneType:")); // no fax
    QCOMPARE(sheetRow(book, rowOf(grid, "Żuraw S.A.") + 1)[6], QStringLiteral("str:=2+3"));
    // Each column as wide as its longest value, the account number's 26 digits included.
    const QJsonArray widths = book["widths"].toArray();
    // The longest account number is written with spaces: 26 digits and 6 spaces make 32
    // characters, hence the lower bound. The upper one keeps the column from being padded far
    // beyond its content.
    QVERIFY2(widths[9].toDouble() >= 32 && widths[9].toDouble() <= 40,
             qPrintable(QString::number(widths[9].toDouble())));
    QVERIFY(widths[0].toDouble() >= QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe „Źródło” s.c.").size());
    // Bounds for the whole sheet: even a column of short values stays at least 6 wide, and a long
    // name cannot push one past 62.
    for (const QJsonValue w : widths)
        QVERIFY(w.toDouble() >= 6 && w.toDouble() <= 62);
    // The grid shows what the database file holds.
    QCOMPARE(sorted(shown),
             sorted(AppFixture::fileRows(app.fdb->adConnection1, "select NAZWA, ULICA, KOD, MIASTO, NUP, REGON, "
                                                                 "TELEFON, FAX, BANK, NRRACH from kontrahenci")));
    preview->close();
}

// Dates are dates in the Polish display format and whole quantities are numbers; the rest is text.
void TestPrint::xlsxOfTheEmployeeRegister()
{
    RecordingMessages messages;
    // The data covers the cases by type: dates, a missing end date, whole numbers, a missing
    // number, and "0800 infolinia", which starts with digits but must stay text.
    Office app(QStringLiteral("halvik.db"),
               QStringLiteral("INSERT INTO pracownicy (id, NAZWISKOIMIE, forma, DATAZAT, DATAKONCAUMOWY, URLOP) VALUES "
                              "(1, 'Nowak Anna', 'Księgowa', '2019-02-01', '2027-01-31', 26), "
                              "(2, 'Wiśniewski Łukasz', 'Kierowca', '2020-05-11', NULL, 20), "
                              "(3, 'Zając Żaneta', '0800 infolinia', '2021-09-30', '2026-12-31', NULL)"));
    Tdprac dprac(*app.fdb, app.gl.get());
    app.gl->attachDialogs({&dprac, nullptr});
    app.gl->showWorkArea(1);
    EmployeesArea& area = *app.gl->employees();
    AppFixture::whenShown(&dprac, [&] {
        // The numbers of the fields do not follow the columns: DBEdit1 is the name, DBEdit4 the
        // position and DBEdit2 the vacation days, as the exported row shows below.
        retype(dprac.DBEdit1, "Ślęzak Jan");
        retype(dprac.DBEdit4, "Magazynier");
        retype(dprac.DBEdit2, "13");
        dprac.okButton()->click();
    });
    area.AdvGlowButton3->click();
    QCOMPARE(area.DBGrid1->model()->rowCount(), 4);

    QTest::mouseClick(area.AdvGlowButton9, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QTemporaryDir out;
    ChosenFiles files({out.filePath(QStringLiteral("pracownicy.xlsx"))});
    // The closed employee dialog stays the active window under the offscreen platform; a user's click activates.
    QApplication::setActiveWindow(preview);
    // Ctrl+E is the keyboard's way to the same XLSX export that the contractor test reaches by the
    // button. A window shortcut works only in the active window.
    QTest::keyClick(preview, Qt::Key_E, Qt::ControlModifier);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(files.asked.size(), 1);

    QJsonObject book;
    readWorkbook(out.filePath(QStringLiteral("pracownicy.xlsx")), book);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(book["sheets"].toArray(), QJsonArray{"Pracownicy"});
    QCOMPARE(book["freeze"].toString(), QStringLiteral("A2"));
    QCOMPARE(sheetRow(book, 0), QStringList({"str:NAZWISKO I IMIĘ", "str:STANOWISKO", "str:DATA ZATRUDNIENIA",
                                             "str:DATA KOŃCA UMOWY", "str:URLOP"}));
    // Finds the employee in the grid and reads the sheet row one further down, past the headings.
    // This also ties the order of the sheet to that of the grid.
    const auto row = [&](const char* name) { return sheetRow(book, rowOf(area.DBGrid1, name) + 1); };
    QCOMPARE(row("Nowak Anna"),
             QStringList({"str:Nowak Anna", "str:Księgowa", "datetime:2019-02-01", "datetime:2027-01-31", "int:26"}));
    QCOMPARE(row("Wiśniewski Łukasz"),
             QStringList({"str:Wiśniewski Łukasz", "str:Kierowca", "datetime:2020-05-11", "NoneType:", "int:20"}));
    QCOMPARE(row("Zając Żaneta"), QStringList({"str:Zając Żaneta", "str:0800 infolinia", "datetime:2021-09-30",
                                               "datetime:2026-12-31", "NoneType:"}));
    // The test types no dates for the new employee, so the two date columns between are not
    // compared.
    QCOMPARE(row("Ślęzak Jan").mid(0, 2), QStringList({"str:Ślęzak Jan", "str:Magazynier"}));
    QCOMPARE(row("Ślęzak Jan").last(), QStringLiteral("int:13"));
    // Shown as the grid shows dates.
    const QJsonArray dated = book["rows"].toArray()[rowOf(area.DBGrid1, "Nowak Anna") + 1].toArray()[2].toArray();
    // The third element is the cell's number format. The value is stored as a date, and this
    // format is what makes it read day first.
    QCOMPARE(dated[2].toString(), QStringLiteral("dd.mm.yyyy"));
    QCOMPARE(area.DBGrid1->model()->index(rowOf(area.DBGrid1, "Nowak Anna"), 2).data().toString(),
             QStringLiteral("01.02.2019"));
    // Zając has no vacation days, so the text ends at the bar. The 13 typed into the dialog must
    // have reached the file, not just the grid.
    QCOMPARE(sorted(AppFixture::fileRows(app.fdb->adConnection1, "select NAZWISKOIMIE, URLOP from pracownicy")),
             sorted({"Nowak Anna|26", "Wiśniewski Łukasz|20", "Zając Żaneta|", "Ślęzak Jan|13"}));
    preview->close();
}

// An existing file is replaced only when the user says so; declining asks again where to save.
void TestPrint::exportAsksBeforeReplacing()
{
    RecordingMessages messages;
    Office app(QStringLiteral("halvik.db"), contractorRows);
    app.gl->showWorkArea(2);
    QTest::mouseClick(app.gl->contractors()->AdvGlowButton14, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("lista.xlsx"));
    {
        // The inner scope closes the file, which writes its content out before the export looks at
        // it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stary plik");
    }
    // Opens the file anew at each call, so it sees what is on the disk at that moment. A file that
    // cannot be opened gives empty contents, which match neither check below.
    const auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // Declined: asked again from the same place, then saved elsewhere.
    {
        // Two answers for two dialogs. "lista" becomes the existing lista.xlsx and is declined.
        // The second name has dots in it, and its ending ".2026" must not pass for a suffix: .xlsx
        // is still added.
        ChosenFiles files({out.filePath(QStringLiteral("lista")), out.filePath(QStringLiteral("lista 16.12.2026"))});
        // Queued before the export, because the question comes up while the action is running.
        messages.answers << QMessageBox::Cancel;
        preview->xlsxAction->trigger();
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].kind, Messages::Kind::Question);
        QCOMPARE(
            messages.shown[0].text,
            QStringLiteral("Plik „%1” już istnieje.\nCzy chcesz go zastąpić?").arg(QDir::toNativeSeparators(path)));
        QCOMPARE(files.asked.size(), 2);
        // The second dialog starts from the full path just declined, with the suffix already
        // added.
        QCOMPARE(files.asked[1].suggestedPath, path);
        QCOMPARE(contents(), QByteArray("stary plik"));
        QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("lista 16.12.2026.xlsx"))));
    }
    // Cancelled: nothing asked, nothing written.
    messages.clear();
    {
        // With no file to give, it acts as a user who cancels the dialog.
        ChosenFiles files;
        preview->csvAction->trigger();
        QCOMPARE(files.asked.size(), 1);
        QVERIFY(messages.shown.isEmpty());
    }
    // Accepted: replaced whole.
    {
        // No answer is queued this time; the test expects the question still to be shown once and
        // the export to go ahead.
        ChosenFiles files({path});
        preview->xlsxAction->trigger();
        QCOMPARE(messages.shown.size(), 1);
        // An XLSX file is a ZIP archive and begins with "PK", which tells it from the old text.
        QVERIFY(contents().startsWith("PK"));
    }
    // Hidden files are listed too, so a temporary file left behind would show. The list is sorted
    // by name, and a space comes before a dot.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"lista 16.12.2026.xlsx", "lista.xlsx"}));

    // A folder that cannot be written: the refusal names the file, in Polish.
    messages.clear();
    {
        // The folder "brak" does not exist. The error must be the only message, with no question
        // about replacing before it.
        ChosenFiles files({out.filePath(QStringLiteral("brak/lista.xlsx"))});
        preview->xlsxAction->trigger();
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Nie można zapisać pliku „%1”: folder nie istnieje.")
                                 .arg(QDir::toNativeSeparators(out.filePath(QStringLiteral("brak/lista.xlsx"))))});
    }
    preview->close();
}

void TestPrint::pdfOfTwoHundredRows()
{
    RecordingMessages messages;
    QStringList rows;
    // The number in the name is padded to three digits, so "001" and "200" can be searched for
    // without matching part of another number.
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
    // The page count is awaited before it is stored: the comparisons below hold both the saved and
    // the printed PDF to it.
    QTRY_VERIFY(preview->pageCount() > 1);
    const int pages = preview->pageCount();

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("kontrahenci.pdf"));
    ChosenFiles files({path});
    preview->pdfAction->trigger();
    // The file must have as many pages as the preview showed, so what the user saw is what is
    // saved.
    QCOMPARE(pdfPages(path), pages);
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Przedsiębiorstwo Źródło Łąka 001")), qPrintable(text.left(400)));
    QVERIFY(text.contains(QStringLiteral("Przedsiębiorstwo Źródło Łąka 200")));
    QVERIFY(text.contains(QStringLiteral("Kontrahenci")));
    QVERIFY(text.contains(QStringLiteral("16.12.2026")));
    // The footer must know the total from the first page on, so the pages are counted before they
    // are drawn.
    QVERIFY(text.contains(QStringLiteral("Strona 1 z %1").arg(pages)));
    QVERIFY(text.contains(QStringLiteral("Strona %1 z %1").arg(pages)));
    // Every row once: none lost or repeated at a page break.
    QCOMPARE(text.count(QStringLiteral("Przedsiębiorstwo Źródło Łąka ")), 200);

    // Printing goes through the same pages; a PDF printer stands in for a real one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(preview->printer().pageLayout()); // as the print dialog starts from the preview's
    // A register of ten columns starts in landscape. Without the copied layout the printer would
    // keep its own page, and the page count could differ.
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    printer.setOutputFileName(out.filePath(QStringLiteral("wydruk.pdf")));
    preview->print(printer);
    QCOMPARE(pdfPages(out.filePath(QStringLiteral("wydruk.pdf"))), pages);
    QVERIFY(messages.shown.isEmpty());
    preview->close();
}

// Long names wrap within their column and every identifier keeps all its digits on one line; the orientation
// chosen in the preview is the PDF's.
void TestPrint::pdfKeepsEveryValueWhole()
{
    RecordingMessages messages;
    // The long names test two kinds of wrapping: the first can break at spaces, while the third is
    // one word without a space and has to break between letters. The account numbers come both
    // with and without spaces.
    Office app(QStringLiteral("halvik.db"),
               QStringLiteral(
                   "INSERT INTO kontrahenci (NAZWA, ULICA, KOD, MIASTO, NUP, REGON, TELEFON, FAX, BANK, NRRACH) VALUES "
                   "('Przedsiębiorstwo Produkcyjno-Handlowo-Usługowe „Źródło-Łąka” Spółka z ograniczoną "
                   "odpowiedzialnością Oddział w Gorzowie Wielkopolskim', 'ul. Księdza Jerzego Popiełuszki 147/23', "
                   "'66-400', 'Gorzów Wielkopolski', '599-000-12-34', '012100784', '+48 95 720 11 22', "
                   "'+48 95 720 11 23', 'Bank Polska Kasa Opieki Spółka Akcyjna', '61109010140000071219812874'), "
                   "('Żuraw S.A.', 'al. Jerozolimskie 146C', '02-305', 'Warszawa', '5260250995', '00033150100043', "
                   "'0221234567', '0221234568', 'ING Bank Śląski', '12 1240 1037 1111 0010 1234 5678'), "
                   "('Zakładyprzemysłudrzewnegoimeblarskiegoźdźbłoiłękaprzedsiębiorstwopaństwowewlikwidacji', "
                   "'Plac Grunwaldzki 1', '50-384', 'Wrocław', '8960005673', '930090240', '713203000', '713203001', "
                   "'Santander', '10 1090 2402 0000 0001 2345 6789'), "
                   "('Ćma Jacek', 'Długa 2', '80-831', 'Gdańsk', '5830001234', '191234567', '583012345', "
                   "'583012346', 'mBank', '02114020040000300201355387')"));
    app.gl->showWorkArea(2);
    DBGrid* grid = app.gl->contractors()->DBGrid3;
    QTest::mouseClick(app.gl->contractors()->AdvGlowButton14, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QCOMPARE(preview->printer().pageLayout().orientation(), QPageLayout::Landscape); // a wide register
    // Column positions in the grid: postal code, NUP, REGON, telephone, fax and account number. A
    // break inside one of these would make it hard to read or copy.
    const QList<int> identifiers{2, 4, 5, 6, 7, 9};

    QTemporaryDir out;
    // A new ChosenFiles for each call, so one save cannot use up or inherit the answer meant for
    // another.
    const auto save = [&](const QString& name) {
        ChosenFiles files({out.filePath(name)});
        preview->pdfAction->trigger();
        return out.filePath(name);
    };
    const auto click = [&](const char* button) {
        auto* b = preview->findChild<QToolButton*>(QLatin1String(button));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    };
    for (const char* orientation : {"PortraitButton", "LandscapeButton"}) {
        click(orientation);
        const bool portrait = QLatin1String(orientation) == QLatin1String("PortraitButton");
        const QString path = save(portrait ? QStringLiteral("pionowo.pdf") : QStringLiteral("poziomo.pdf"));
        const QSizeF page = pdfPageSize(path);
        // Checks the page of the file itself, not the preview's setting. The comparison is strict,
        // so a size that could not be read fails as well.
        QVERIFY2(portrait ? page.width() < page.height() : page.width() > page.height(), qPrintable(path));
        // Turning the page changes the column widths and so the wrapping; the preview must have
        // counted its pages again.
        QCOMPARE(pdfPages(path), preview->pageCount());
        // Two readings of one file: this one ignores where lines break and serves to find whole
        // values, while the layout text below keeps its spaces and shows whether a value stands on
        // one line.
        const QString drawn = withoutSpaces(pdfDrawnText(path));
        const QString layout = pdfText(path);
        // An ellipsis would mean that a value was shortened to fit; none of the seeded values has
        // one.
        QVERIFY(!layout.contains(QChar(u'…')));
        for (const QString& row : gridRows(grid)) {
            const QStringList values = row.split(QLatin1Char('|'));
            for (int c = 0; c < values.size(); ++c) {
                // Every value whole: its letters in order, wherever its lines broke.
                QVERIFY2(drawn.contains(withoutSpaces(values[c])), qPrintable(values[c]));
                // On a landscape page every identifier is printed on one line.
                if (!portrait && identifiers.contains(c))
                    QVERIFY2(layout.contains(values[c]), qPrintable(values[c] + QStringLiteral("\n") + layout));
            }
        }
    }
    QVERIFY(messages.shown.isEmpty());
    preview->close();
}

// Rows grow with their wrapped cells and the pages follow them: no row is cut at a page's end unless it is taller
// than a page, and each page repeats the headings and says which page of how many it is, at the right.
void TestPrint::pdfRowsGrowAndPagesFollow()
{
    QStringList rows;
    // The number appears in the name and the address, which makes each name unique. The last
    // column gets a leading zero and nine digits, such as 0100000001 for the first row.
    for (int i = 1; i <= 60; ++i)
        rows << QStringLiteral("('Spółdzielnia Pracy Rzemiosł Różnych „Łąka i Źródło” w Żółkiewce Oddział numer %1 "
                               "imienia Bolesława Chrobrego', 'ul. Żółkiewskiego %1', '%2')")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(QStringLiteral("0%1").arg(100000000 + i));
    QStringList words;
    // Padded to three digits so that no word is the beginning of another; "słowo1" would also be
    // found inside "słowo10".
    for (int i = 1; i <= 500; ++i)
        words << QStringLiteral("słowo%1").arg(i, 3, 10, QLatin1Char('0'));
    // Goes in after the first 30 rows, so ordinary rows stand both before and after the one that
    // is taller than a page.
    rows.insert(30, QStringLiteral("('%1', 'Długa 1', '099999999')").arg(words.join(QLatin1Char(' '))));
    Office app(QStringLiteral("halvik.db"),
               QStringLiteral("INSERT INTO kontrahenci (NAZWA, ULICA, REGON) VALUES ") + rows.join(','));
    app.gl->showWorkArea(2);
    QTest::mouseClick(app.gl->contractors()->AdvGlowButton14, Qt::LeftButton);
    ReportPreview* preview = app.openPreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("kontrahenci.pdf"));
    ChosenFiles files({path});
    preview->pdfAction->trigger();
    const int pages = pdfPages(path);
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    QCOMPARE(pages, preview->pageCount());

    QStringList pageTexts;
    QString all;
    for (int page = 1; page <= pages; ++page) {
        // Read page by page, as the text of the whole file would not show on which page something
        // stands.
        const QString text = pdfDrawnText(path, page);
        QVERIFY(text.contains(QStringLiteral("NAZWA")) && text.contains(QStringLiteral("REGON")));
        QVERIFY(text.contains(QStringLiteral("Strona %1 z %2").arg(page).arg(pages)));
        pageTexts << withoutSpaces(text);
        // The pages joined in order. The headings and footers between them do no harm, because the
        // search below allows other text between two words.
        all += pageTexts.last();
    }
    for (int i = 1; i <= 60; ++i) {
        // The inserted row shifts the later ones: row 30 is at index 29, but row 31 is at index
        // 31. section() takes what stands between the first two apostrophes, which is the name.
        const QString name = withoutSpaces(rows[i <= 30 ? i - 1 : i].section(QLatin1Char('\''), 1, 1));
        int found = 0;
        // Counted within single pages: a name split over two pages is found on neither and gives
        // 0, a repeated one gives 2.
        for (const QString& text : pageTexts)
            found += text.count(name);
        QVERIFY2(found == 1, qPrintable(QStringLiteral("row %1 whole on %2 pages").arg(i).arg(found)));
    }
    // The row taller than a page goes on over the next, every word of it in order.
    qsizetype at = 0;
    for (const QString& w : words) {
        // The search starts where the previous word was found, so a word out of order is not found
        // and gives -1.
        at = all.indexOf(w, at);
        QVERIFY2(at >= 0, qPrintable(w));
    }
    // Gives the first page that holds the word, counted from 0, or -1 if there is none.
    const auto pageOf = [&](const QString& w) {
        for (int page = 0; page < pages; ++page)
            if (pageTexts[page].contains(w))
                return page;
        return -1;
    };
    // Proves that the tall row really crossed a page end; if it fitted on one page, the check of
    // its words would say nothing about splitting.
    QVERIFY(pageOf(words.last()) > pageOf(words.first()));

    // The page number stands at the right.
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>Strona</word>"));
    static const QRegularExpression width(QStringLiteral("<page width=\"([0-9.]+)\""));
    // With -bbox, pdftotext writes the position of each word instead of plain text. The first page
    // is enough for this.
    const QString boxes =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    // The left edge of the word must lie beyond 70 percent of the page's width: on a page 800
    // points wide, past 560. If either pattern finds nothing, its value is 0 and the check fails.
    QVERIFY2(word.match(boxes).captured(1).toDouble() > width.match(boxes).captured(1).toDouble() * 0.7,
             qPrintable(boxes.right(600)));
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
    // The area's two buttons are hidden, so the shortcut on the grid is what is tested. isHidden()
    // is true only for a widget hidden itself, not for one that merely stands on a page out of
    // view.
    QVERIFY(area.AdvGlowButton43->isHidden());
    QVERIFY(area.AdvGlowButton44->isHidden());
    // The click gives the grid the focus and a current row, as a user would before pressing the
    // keys.
    clickRow(area.DBGrid6, 1);
    // Makes sure that the preview found below was opened by the shortcut and was not there
    // already.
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
    // Armed before the event is sent, because an open menu runs its own event loop and holds
    // sendEvent() until it is closed. The timer fires inside that loop, waits for the menu and
    // works it from the keyboard.
    QTimer::singleShot(0, [&item] {
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        item = menu->actions().value(0)->text();
        // A menu opens with no entry marked, so Down goes to the first one and Return chooses it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The centre of the second row's first cell, in the viewport's coordinates. The event wants
    // the global position as well, and it goes to the viewport, which is where a real right click
    // on a cell arrives.
    const QPoint at = grid->visualRect(grid->model()->index(1, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    // The variable was filled while the menu was open; it can be read here because sendEvent() has
    // returned and the menu is gone.
    QCOMPARE(item, QStringLiteral("Drukuj…"));
    QVERIFY(app.openPreview());
    // All three rows are in the report although the menu was opened on one of them: the command
    // prints the list, not the row.
    QCOMPARE(app.openPreview()->report().rowCount(), 3);
}

// Makes a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPrint)
#include "tst_print.moc"
