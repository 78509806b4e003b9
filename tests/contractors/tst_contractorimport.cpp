// The contractor register's extended features: NIP, REGON and the account number checked in the dialog, and the
// import from a CSV file; and neither with the option off.
#include "boundedcall.h"
#include "chosenfiles.h"
#include "contractorcsv.h"
#include "contractorimportdialog.h"
#include "contractorsarea.h"
#include "contractorswindow.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "error.h"
#include "fdkontr.h"
#include "fieldlinks.h"
#include "recordingmessages.h"
#include "reportpreview.h"
#include "userinput.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <sys/stat.h>

namespace
{

// The default register of the tests below. Its three rows get rowids 1 to 3, which is why later
// queries pick out what an import added with "rowid > 3". The NIPs are written with dashes on
// purpose: the duplicate cases give the first of them as bare digits. NULLs stand beside real
// values so that empty fields are compared too.
const char* const registerRows =
    "INSERT INTO kontrahenci (NAZWA, MIASTO, NUP, REGON, NRRACH) VALUES "
    "('Biuro Rachunkowe „Bilans” Sp. z o.o.', 'Warszawa', '649-565-45-43', '169880004', "
    "'21 1240 1037 9152 5168 2685 6560'), "
    "('Przedsiębiorstwo Transportowe Żuraw Sp. j.', 'Łódź', '941-140-76-53', '878654687', NULL), "
    "('Hurtownia Papieru „Ołówek”', 'Gdańsk', '906-407-98-34', NULL, NULL)";

// The same three rows as fileRows gives them, NAZWA|MIASTO|NUP|REGON|NRRACH, in rowid order, a
// NULL reading as an empty field: the third row ends in "||" for its missing REGON and account. A
// change to registerRows must be made here as well, or the tests that compare the whole register
// fail.
const QStringList registerFile{
    "Biuro Rachunkowe „Bilans” Sp. z o.o.|Warszawa|649-565-45-43|169880004|21 1240 1037 9152 5168 2685 6560",
    "Przedsiębiorstwo Transportowe Żuraw Sp. j.|Łódź|941-140-76-53|878654687|",
    "Hurtownia Papieru „Ołówek”|Gdańsk|906-407-98-34||"};

// The ten columns in the order the grid shows them. Rows read with this list are compared as
// joined strings with gridRows, so a column moved or added in DBGrid3 must move here too.
const QString gridColumns = QStringLiteral("NAZWA, ULICA, KOD, MIASTO, NUP, REGON, TELEFON, FAX, BANK, NRRACH");

// The contractors' window over a register seeded before the test uses it. The seeding lambda holds
// the seed by reference, so the base class has to run it before its constructor returns; it must
// not be kept for later.
struct Contractors : ContractorsWindow {
    explicit Contractors(bool extended = true, const QString& seed = QString::fromUtf8(registerRows))
        : ContractorsWindow(extended, [&seed](ContractorsWindow& w) {
              // An empty seed leaves the register without rows. The export tests need that for
              // their second window, where rows already present would make the imported NIPs
              // duplicates.
              if (!seed.isEmpty())
                  w.seed(QStringLiteral("halvik.db"), seed);
          })
    {
    }
    // Reads through the window's own connection, so it tells what the database holds, apart from
    // what the grid shows. sqliteRows below reads the same file from another program.
    QStringList rows(const QString& sql) { return fileRows(fdb->adConnection1, sql); }
    // In rowid order, the order of insertion. Tests that compare it with gridRows unsorted
    // therefore also check that imported rows stand in the grid in the order of the file.
    QStringList fileAsGrid() { return rows("select " + gridColumns + " from kontrahenci order by rowid"); }
};

// Answers the import's preview while it lives.
struct PreviewAnswer {
    // The answer is copied into the callback, but what a test's lambda captures by reference is
    // not: those locals must be declared before this object, so that they outlive it.
    explicit PreviewAnswer(ContractorImportDialog::Answerer answer)
    {
        // The callback keeps a pointer to this object, so the object must stay where it was made,
        // and the destructor has to take the callback out before the counter it writes to is gone.
        // It is one setting for the whole dialog class: two of these alive at once would get in
        // each other's way.
        ContractorImportDialog::setAnswerer([this, answer](ContractorImportDialog& d) {
            // Counted before the answer runs, so that a check failing inside the answer, which
            // returns from that lambda alone, still leaves the preview counted as shown.
            ++shown;
            answer(d);
        });
    }
    // An empty answerer ends the answering, so the next test starts without this one's lambda.
    ~PreviewAnswer() { ContractorImportDialog::setAnswerer({}); }
    // How many times the preview came up. Tests compare it with 0 for a file refused earlier and
    // with 1 for one that was read.
    int shown = 0;
};

// Gives the bytes a Polish Windows program would write, one byte a letter: "Ś" becomes 0x8C and
// "Ł" 0xA3. The cases need such bytes to see whether the import tells this encoding from UTF-8.
QByteArray windows1250(const QString& text)
{
    // Windows-1250 is not among the encodings QStringConverter lists by constant, so it is looked
    // up by name; on Linux that needs a Qt built with ICU.
    QStringEncoder encoder("windows-1250");
    return encoder.encode(text);
}

// Watches the import's progress window while it lives: what each step showed, and "Anuluj" pressed in one.
struct ProgressWatch {
    // Without a step to cancel in, the comparison below matches no step, since each step the tests
    // expect has a text, and the import runs to its end.
    explicit ProgressWatch(const QString& cancelIn = QString())
    {
        // Called with the progress window on its reports, from inside the running import. A click
        // made here therefore reaches "Anuluj" in the middle of a step, which a test could not do
        // from outside while the import holds the call.
        ImportProgress::setWatcher([this, cancelIn](ImportProgress& p) {
            const QString step = p.stepLabel->text();
            // A step reports many times; its text is kept at the first report, so the list holds
            // the steps once, in the order they began.
            if (!steps.contains(step))
                steps << step;
            // One report with the window hidden, not modal or with the bar outside 0 to 1000 turns
            // this false, and no later report can turn it back.
            shownModal = shownModal && p.isVisible() && p.isModal() && p.bar->value() >= 0 && p.bar->value() <= 1000;
            // Pressed while the button still takes clicks. A report that comes after it was
            // disabled sends no further click.
            if (step == cancelIn && p.cancelButton->isEnabled())
                QTest::mouseClick(p.cancelButton, Qt::LeftButton);
        });
    }
    ~ProgressWatch() { ImportProgress::setWatcher({}); }
    QStringList steps;
    // Starts true, so it says nothing when no report came at all; the comparison of the steps in
    // the same test covers that.
    bool shownModal = true;
};

// What the sqlite3 program reads from a copy of the register's file (the program holds the file itself locked while
// it runs), "a|b" per row.
QStringList sqliteRows(const QString& file, const QString& sql)
{
    // The copy lies beside the register's file, in the fixture's folder, and goes away with it.
    const QString copy = file + QStringLiteral(".odczyt");
    // QFile::copy does not overwrite: with a copy left from an earlier call in the same test, the
    // next one would fail.
    QFile::remove(copy);
    // A failure is returned as a row, so that the caller's QCOMPARE fails and prints the reason in
    // place of the expected rows.
    if (!QFile::copy(file, copy))
        return {"cannot copy " + file};
    // Batch mode with the query as an argument: the program prints the result and ends, waiting
    // for no input. Its default list output puts "|" between columns and nothing for NULL, the
    // same form the expected rows are written in.
    QProcess p;
    p.start("sqlite3", {"-batch", "-readonly", copy, sql});
    // Covers a program that is not installed, one that takes more than 30 seconds and a query that
    // sqlite3 refuses; what it wrote to its error output goes into the test's message.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {"sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())};
    // The output ends with a line break, which would otherwise give one empty row more than the
    // query returned. A text holding a line break would come out as two rows, so queries over such
    // texts should not use this.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Nine columns: a whole row, one without its last field, one that lost three separators (its values stand in the
// wrong columns), and one with three failing identifiers.
const QByteArray nineColumns =
    QStringLiteral("Nazwa firmy;Ulica;Kod pocztowy;Miejscowość;NIP;REGON;Nr rachunku;Telefon;Fax\r\n"
                   "Alfa Sp. z o.o.;ul. Długa 1;00-001;Warszawa;5252248481;123456785;61 1090 1014 0000 0712 1981 "
                   "2874;22 111 11 11;22 111 11 12\r\n"
                   "Beta;ul. Krótka 2;30-001;Kraków;1234563218;;;12 222 22 22\r\n"
                   "Gamma ul. Polna 3;45-001;Opole;1027217640\r\n"
                   "Delta;ul. Szeroka 4;50-001;Wrocław;5252248480;12345678;61 1090 1014 0000 0712 1981 287;71 333 "
                   "33 33;\r\n")
        .toUtf8();

// The accessible objects below one, depth first.
void accessibleTree(QAccessibleInterface* node, QList<QAccessibleInterface*>& into)
{
    // The check of the node stands in the loop's condition, so a null root, as a widget without an
    // accessible interface would give, yields an empty list. A parent is listed before its
    // children and siblings keep their order, which the chooser comparison relies on.
    for (int i = 0; node && i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        // The interfaces stay owned by Qt; the list only points at them and is good while the
        // dialog lives.
        into << child;
        accessibleTree(child, into);
    }
}

// A real encoded picture rather than a few header bytes, so the refusal is tested on a file such
// as a user could pick by mistake. The colours vary with the position; x * y reaches 47 * 47 =
// 2209, hence the remainder that keeps blue within 0 to 255.
QByteArray pngPicture()
{
    QImage picture(48, 48, QImage::Format_ARGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            picture.setPixel(x, y, qRgba(x * 5, y * 5, (x * y) % 256, 255));
    // Writes into memory, since the bytes go through the test's data table and become a file only
    // in the fixture's folder.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    return png.data();
}

} // namespace

// Qt Test runs each slot named with "_data" before its namesake and then the test once for each
// row of that table. A test builds its windows and files as locals, so nothing that one row stores
// is there for the next. Most tests have the same course: file chooser and preview are answered by
// objects set up first, then one click runs the whole import before the checks begin.
class TestContractorImport : public QObject
{
    Q_OBJECT
private slots:
    void dialogChecksIdentifiers_data();
    void dialogChecksIdentifiers();
    void importFiles_data();
    void importFiles();
    void onlyTextIsImported_data();
    void onlyTextIsImported();
    void encodingThatReadsNoTextIsRefused();
    void fileThatIsNoFileIsRefusedAtOnce();
    void progressAndCancel_data();
    void progressAndCancel();
    void previewIsChangeable();
    void previewKeys_data();
    void previewKeys();
    void exportedFileImportsBack();
    void exportedControlCharactersImportBack();
    void tenThousandRows();
    void refusedImportChangesNothing();
    void optionOffLeavesTheRegisterAlone();
    void rowsWithTooFewFields_data();
    void rowsWithTooFewFields();
    void previewIsReadByAScreenReader();
};

// The numbers are chosen by their check digits. For NIP 5252248481 the weighted sum of the first
// nine digits is 221, and 221 mod 11 = 1, its last digit. With the last two swapped, 5252248418,
// the sum is 172 and the remainder 7, not 8. REGON 124356785 gives 191 mod 11 = 4, not 5.
void TestContractorImport::dialogChecksIdentifiers_data()
{
    QTest::addColumn<QStringList>("typed"); // NIP, REGON, account
    // The button pressed in the question about failing identifiers; 0 means that no question may
    // come.
    QTest::addColumn<int>("answer");
    // The beginnings of the reasons expected, in the order of the fields. Their number is also the
    // number of labels that must appear beside the fields while typing.
    QTest::addColumn<QStringList>("named");
    QTest::newRow("valid, as people group them")
        << QStringList{"PL 525-224-84-81", "123-456-785", "PL61 1090 1014 0000 0712 1981 2874"} << 0 << QStringList{};
    // The account has 25 digits, 2 + 5 * 4 + 3, so it fails on its length before a checksum
    // matters.
    QTest::newRow("three typos, back to correct")
        << QStringList{"5252248418", "124356785", "61 1090 1014 0000 0712 1981 287"} << int(QMessageBox::No)
        << QStringList{"NIP: Cyfra kontrolna", "Regon: Cyfra kontrolna", "Nr rachunku: Numer rachunku (NRB) ma 26"};
    // "Yes" stores an eight-digit REGON as it is: the check warns and leaves the decision to the
    // user.
    QTest::newRow("a typo stored anyway") << QStringList{"5252248481", "12345678", ""} << int(QMessageBox::Yes)
                                          << QStringList{"Regon: REGON ma 9 albo 14 cyfr, a wpisano 8 cyfr."};
}

// Types the three identifiers into a new contractor's dialog, notes which reasons appear beside
// the fields, presses "Ok" and compares the question, the stored row and the grid with the answer
// given. The check must not rewrite what was typed.
void TestContractorImport::dialogChecksIdentifiers()
{
    QFETCH(QStringList, typed);
    QFETCH(int, answer);
    QFETCH(QStringList, named);
    RecordingMessages messages;
    // Queued before the dialog opens, since the question comes up inside the click on "Ok". In the
    // case without a question nothing is queued.
    if (answer)
        messages.answers.enqueue(QMessageBox::StandardButton(answer));
    Contractors f;
    bool stayedOpen = false;
    QStringList reasons;
    // Set up before the button that opens the dialog is clicked: that click comes back once the
    // dialog is closed, so the typing has to happen from this callback.
    f.whenShown(f.dkontr.get(), [&] {
        QTest::keyClicks(f.dkontr->findChild<DBEdit*>("NAZWA"), "Nowa Firma");
        // The fields are found by the register's column names, in the order of "typed", and each
        // has a label named after it, for example "NUPReason".
        const std::pair<const char*, QString> inputs[] = {{"NUP", typed[0]}, {"REGON", typed[1]}, {"NRRACH", typed[2]}};
        for (const auto& [column, text] : inputs) {
            QTest::keyClicks(f.dkontr->findChild<DBEdit*>(column), text);
            auto* reason = f.dkontr->findChild<QLabel*>(QLatin1String(column) + "Reason");
            // isHidden tells whether the label itself was hidden, whatever the state of its
            // parents. The reason is read straight after typing, before "Ok", so this shows that
            // the check runs while the field is edited.
            if (!reason->isHidden())
                reasons << reason->text();
        }
        f.dkontr->okButton()->click();
        stayedOpen = f.dkontr->isVisible();
        // After "No" the dialog stays for correcting. It is cancelled here so that the click that
        // opened it can return.
        if (stayedOpen)
            f.dkontr->cancelButton()->click();
    });
    f.area().AdvGlowButton10->click();
    QCOMPARE(reasons.size(), named.size());
    if (answer) {
        QCOMPARE(messages.shown.size(), 1);
        // The question lists the reasons as bullets with the field's name in front; the names and
        // wording are checked here, their number above.
        for (const QString& n : named)
            QVERIFY2(messages.last().contains(QStringLiteral("• ") + n), qPrintable(messages.last()));
    } else {
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
    }
    // Both 0, nothing to ask, and "Yes" end in a stored row; "No" alone keeps it out.
    const bool stored = answer != QMessageBox::No;
    QCOMPARE(stayedOpen, !stored);
    // The identifiers are stored as typed, with the prefix, spaces and dashes: "PL 525-224-84-81"
    // stays so. An empty account makes the expected row end in "|".
    QCOMPARE(f.rows("select NUP, REGON, NRRACH from kontrahenci where NAZWA = 'Nowa Firma'"),
             stored ? QStringList{typed.join('|')} : QStringList{});
    // Sorted on both sides, so the place where the grid puts the new row does not matter, just
    // that both hold the same rows.
    QCOMPARE(sorted(gridRows(f.area().DBGrid3)), sorted(f.fileAsGrid()));
}

// The files that reach an information message: imported in full, imported in part, or holding
// nothing to import. Row numbers in the reports count the heading line as row 1, so the first
// contractor of a file with headings is row 2.
void TestContractorImport::importFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("invalidToo");
    QTest::addColumn<bool>("duplicatesToo");
    // False for the files without data, which end with a message before a preview is made.
    QTest::addColumn<bool>("previewed");
    QTest::addColumn<QStringList>("added"); // NAZWA|MIASTO|NUP|REGON|NRRACH in the file afterwards
    // A part of the message, long enough to tell the case; the test looks for it anywhere in the
    // text.
    QTest::addColumn<QString>("report");

    QTest::newRow("UTF-8 with BOM, semicolons, CRLF")
        << QByteArray("\xEF\xBB\xBF") +
               QStringLiteral("NAZWA;MIASTO;NIP;REGON;NRRACH\r\nAlfa Sp. z o.o.;Kraków;5252248481;123456785;"
                              "61 1090 1014 0000 0712 1981 2874\r\nBeta;Łódź;123-456-32-18;;\r\n")
                   .toUtf8()
        << false << false << true
        << QStringList{"Alfa Sp. z o.o.|Kraków|5252248481|123456785|61 1090 1014 0000 0712 1981 2874",
                       "Beta|Łódź|123-456-32-18||"}
        << "Zaimportowano 2 kontrahentów z pliku plik.csv.";
    // The comma inside the quotes must not be taken for a separator: read wrongly, the second row
    // would have four fields and the town "Kowalski s.c.".
    QTest::newRow("UTF-8, commas, a comma inside quotes, LF")
        << QStringLiteral("Nazwa firmy,Miejscowość,NIP\nAlfa,Kraków,5252248481\n\"Nowak, Kowalski s.c.\",Gdańsk,"
                          "1234563218\n")
               .toUtf8()
        << false << false << true << QStringList{"Alfa|Kraków|5252248481||", "Nowak, Kowalski s.c.|Gdańsk|1234563218||"}
        << "Zaimportowano 2 kontrahentów";
    QTest::newRow("Windows-1250, tabs")
        << windows1250(QStringLiteral("Kontrahent\tMiasto\tNIP\r\nZakład „Łąka”\tŁódź\t1027217640\r\n"
                                      "Śliwka i Syn\tKraków\t4084218288\r\n"))
        << false << false << true << QStringList{"Zakład „Łąka”|Łódź|1027217640||", "Śliwka i Syn|Kraków|4084218288||"}
        << "Zaimportowano 2 kontrahentów";
    // The line break within quotes belongs to the street, so the file holds two contractors
    // although it has four lines. The doubled quotes are read as one, and the last row, with an
    // empty NIP, is still imported: a missing identifier is not a failing one.
    QTest::newRow("quotes with a separator, quotes and a line break inside")
        << QStringLiteral("NAZWA;ULICA;MIASTO;NIP\r\n\"Bajt; Serwis\";\"ul. Długa 1\r\nlokal 2\";Opole;5252248481\r\n"
                          "\"Hurtownia \"\"Pióro\"\"\";Polna 3;Radom;\r\n")
               .toUtf8()
        << false << false << true << QStringList{"Bajt; Serwis|Opole|5252248481||", "Hurtownia \"Pióro\"|Radom|||"}
        << "Zaimportowano 2 kontrahentów";
    QTest::newRow("a row with a bad NIP, skipped")
        << QByteArray("NAZWA;NIP\r\nAlfa;5252248481\r\nGamma;5252248480\r\n") << false << false << true
        << QStringList{"Alfa||5252248481||"}
        << "Zaimportowano 1 kontrahenta z pliku plik.csv. Pominięto 1 wiersz (błędny identyfikator: 1, NIP już w "
           "rejestrze lub powtórzony w pliku: 0, bez danych: 0).\n\nPominięte wiersze pliku:\nwiersz 3 — NIP: Cyfra "
           "kontrolna numeru NIP się nie zgadza: literówka lub zamienione cyfry.";
    QTest::newRow("a row with a bad NIP, imported when chosen")
        << QByteArray("NAZWA;NIP\r\nAlfa;5252248481\r\nGamma;5252248480\r\n") << true << false << true
        << QStringList{"Alfa||5252248481||", "Gamma||5252248480||"} << "Zaimportowano 2 kontrahentów";
    // 6495654543 and the register's 649-565-45-43 must count as the same number, so the comparison
    // has to be made on the digits alone. The message names the contractor who has the NIP.
    QTest::newRow("the register's NIP written otherwise, skipped")
        << QByteArray("NAZWA;NIP\r\nBilans bis;6495654543\r\nBeta;1234563218\r\n") << false << false << true
        << QStringList{"Beta||1234563218||"}
        << "Pominięto 1 wiersz (błędny identyfikator: 0, NIP już w rejestrze lub powtórzony w pliku: 1, bez danych: "
           "0).\n\nPominięte wiersze pliku:\nwiersz 2 — NIP jest już w rejestrze: Biuro Rachunkowe „Bilans” Sp. z o.o.";
    QTest::newRow("the register's NIP, imported when chosen")
        << QByteArray("NAZWA;NIP\r\nBilans bis;6495654543\r\nBeta;1234563218\r\n") << false << true << true
        << QStringList{"Bilans bis||6495654543||", "Beta||1234563218||"} << "Zaimportowano 2 kontrahentów";
    // The first of the two rows is kept and the later one skipped, pointing back to row 2. The
    // second spelling has dashes, so equality within the file is by digits as well.
    QTest::newRow("a NIP twice in the file")
        << QByteArray("NAZWA;NIP\r\nAlfa;5252248481\r\nAlfa bis;525-224-84-81\r\n") << false << false << true
        << QStringList{"Alfa||5252248481||"}
        << "NIP już w rejestrze lub powtórzony w pliku: 1, bez danych: 0).\n\nPominięte wiersze pliku:\nwiersz 3 — NIP "
           "powtarza się w pliku (wiersz 2)";
    {
        // Of many rows skipped, the first twenty are listed, each with its reason.
        QByteArray file = "NAZWA;NIP;REGON\r\nAlfa;5252248481;\r\n";
        // Built beside the file in the loop below, so that the numbers of rows, the listed reasons
        // and the remainder agree.
        QString listed = "Pominięto 23 wiersze (błędny identyfikator: 23, NIP już w rejestrze lub powtórzony w pliku: "
                         "0, bez danych: 0).\n\nPominięte wiersze pliku:";
        // Each number is 1234567 and one more digit, eight in all, so it fails by its length
        // whatever the digit is.
        for (int i = 0; i < 23; ++i) {
            file += "Firma " + QByteArray::number(i) + ";;1234567" + QByteArray::number(i % 9) + "\r\n";
            // The heading is row 1 and Alfa row 2, so i = 0 is row 3 and the twentieth and last
            // one listed, i = 19, is row 22.
            if (i < 20)
                listed += QStringLiteral("\nwiersz %1 — Regon: REGON ma 9 albo 14 cyfr, a wpisano 8 cyfr.").arg(i + 3);
        }
        // 23 skipped less 20 listed leaves 3.
        listed += "\n… i jeszcze 3 wiersze.";
        QTest::newRow("many rows skipped, the first listed")
            << file << false << false << true << QStringList{"Alfa||5252248481||"} << listed;
    }
    // The name and the NIP are recognised from the values. The town column is not, so MIASTO stays
    // empty: a guess that cannot be made from the values is left to the user.
    QTest::newRow("no headings: columns told by their values")
        << QByteArray("Alfa;Opole;5252248481;45-001\r\nBeta;Radom;1234563218;26-600\r\n") << false << false << true
        << QStringList{"Alfa||5252248481||", "Beta||1234563218||"} << "Zaimportowano 2 kontrahentów";
    // The byte order mark stands right before the first heading. A file with headings alone is
    // told from an empty one, each by its own message.
    QTest::newRow("a header only") << QByteArray("\xEF\xBB\xBFNAZWA;NIP\r\n") << false << false << false
                                   << QStringList{}
                                   << "Plik plik.csv ma tylko wiersz nagłówków: nie ma czego importować.";
    QTest::newRow("an empty file") << QByteArray() << false << false << false << QStringList{}
                                   << "Plik plik.csv jest pusty: nie ma czego importować.";
}

// Each file through the button, the file chooser and the preview: the register and the file agree afterwards,
// and the user is told what was imported and what skipped.
void TestContractorImport::importFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, invalidToo);
    QFETCH(bool, duplicatesToo);
    QFETCH(bool, previewed);
    QFETCH(QStringList, added);
    QFETCH(QString, report);
    RecordingMessages messages;
    Contractors f;
    ChosenFiles files({f.write("plik.csv", bytes)});
    // Ticks the boxes the case asks for and accepts. It is in place before the click below, which
    // runs the chooser, the preview and the storing and then returns.
    PreviewAnswer preview([&](ContractorImportDialog& d) {
        if (invalidToo)
            QTest::mouseClick(d.importInvalidBox, Qt::LeftButton);
        if (duplicatesToo)
            QTest::mouseClick(d.importDuplicatesBox, Qt::LeftButton);
        d.okButton()->click();
    });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(preview.shown, previewed ? 1 : 0);
    QCOMPARE(files.asked.size(), 1);
    QCOMPARE(files.asked[0].suggestedPath, f.fdb->executableFolder()); // where the demo's sample file lies
    // The seeded rows come first and unchanged, then the imported ones in the order of the file,
    // so this also catches a register row overwritten by a duplicate.
    QCOMPARE(f.rows("select NAZWA, MIASTO, NUP, REGON, NRRACH from kontrahenci order by rowid"), registerFile + added);
    QCOMPARE(gridRows(f.area().DBGrid3), f.fileAsGrid());
    // Nothing may be left waiting in the dataset: the import has to be written by the time the
    // message appears, not at some later save.
    QCOMPARE(f.fdb->adkontr.pendingCount(), 0);
    // One message for the whole import, however many rows were skipped. The files without data
    // also get an information, unlike the refusals of the next test, which are errors.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Information);
    QVERIFY2(messages.last().contains(report), qPrintable(messages.last()));
    if (!added.isEmpty()) // the first contractor imported is the current one
        QCOMPARE(f.fdb->adkontr.fieldValue("NAZWA").toString(), added.first().section('|', 0, 0));
}

// A file is imported only when it is text, in one of the encodings offered, within a table's bounds; otherwise it
// is refused before the preview, saying why and where, and nothing is stored.
void TestContractorImport::onlyTextIsImported_data()
{
    // The refusals are compared in full, with the row number where there is one. A case with an
    // empty refusal must be imported, and then the encoding and the stored rows are checked
    // instead.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("encoding");  // as the preview shows it
    QTest::addColumn<QStringList>("added"); // NAZWA|MIASTO
    // The ending shared by the refusals of files that are not text. The two about a table's bounds
    // have advice of their own and do not use it.
    const QString next =
        QStringLiteral(" Nic nie zaimportowano. Zapisz dane w arkuszu jako plik CSV i wybierz ten plik.");
    QTest::newRow("a PNG picture") << "logo.png" << pngPicture()
                                   << "Plik logo.png jest obrazem PNG, a nie plikiem CSV z tekstem." + next << QString()
                                   << QStringList{};
    // The length is given because QByteArray would otherwise end the text at the first zero byte
    // and the case would test an ordinary file.
    QTest::newRow("zero bytes in a text")
        << "plik.csv" << QByteArray("NAZWA;MIASTO\r\nAlfa;Opole\r\nBeta\0\0;Radom\r\n", 36)
        << "Plik plik.csv nie jest plikiem tekstowym: w wierszu 3 ma bajty zerowe, jakich tekst nie zawiera." + next
        << QString() << QStringList{};
    // 0x81 cannot begin a character in UTF-8, and Windows-1250 gives no character to 0x81 or 0x90.
    // ISO-8859-2 has just control codes there, which must not be accepted as a reading either.
    QTest::newRow("bytes no encoding reads")
        << "plik.csv" << QByteArray("NAZWA;MIASTO\r\nAlfa;Opole\r\nBeta \x81\x90;Radom\r\n")
        << "Pliku plik.csv nie da się odczytać jako tekstu w żadnym z kodowań UTF-8, UTF-16, Windows-1250 i "
           "ISO-8859-2 (wiersz 3)." +
               next
        << QString() << QStringList{};
    // In Windows-1250 "ÓŁ" is the bytes D3 A3 and "ÓŻ" D3 AF, and both pairs are also valid
    // two-byte UTF-8, for the Cyrillic letters U+04E3 and U+04EF. A test of validity alone would
    // choose UTF-8 and show "SPӣKA", so the choice has to weigh what the text looks like.
    QTest::newRow("Windows-1250 capitals that read as UTF-8 too")
        << "plik.csv" << windows1250(QStringLiteral("NAZWA;MIASTO\r\nSPÓŁKA JAWNA RÓŻA;OPOLE\r\n")) << QString()
        << "Windows-1250" << QStringList{"SPÓŁKA JAWNA RÓŻA|OPOLE"};
    // The encoder writes no byte order mark unless asked. Every Latin letter here has a zero byte
    // beside it, so UTF-16 must be recognised before zero bytes are taken as a sign that the file
    // is no text.
    QTest::newRow("UTF-16 without its mark")
        << "plik.csv"
        << QByteArray(
               QStringEncoder(QStringConverter::Utf16LE).encode(QStringLiteral("Nazwa\tMiasto\r\nŁąka\tŁódź\r\n")))
        << QString() << "UTF-16" << QStringList{"Łąka|Łódź"};
    // 299 semicolons make 300 empty fields, over the limit of 256.
    QTest::newRow("a line of 300 columns")
        << "plik.csv" << QByteArray("NAZWA;MIASTO\r\nAlfa;Opole\r\n") + QByteArray(299, ';') + "\r\n"
        << "Nie zaimportowano pliku plik.csv. Wiersz 3 pliku ma więcej niż 256 kolumn. Zostaw w arkuszu tylko kolumny "
           "z "
           "danymi i zapisz plik ponownie."
        << QString() << QStringList{};
    // The limit is 32 767 characters, so the field is well over it; the refusal names the row and
    // not the text.
    QTest::newRow("a field of 40 000 characters")
        << "plik.csv" << QByteArray("NAZWA;NOTATKI\r\nAlfa;") + QByteArray(40000, 'x') + "\r\n"
        << "Nie zaimportowano pliku plik.csv. Pole w wierszu 2 pliku ma więcej niż 32 767 znaków — więcej, niż mieści "
           "komórka arkusza. Sprawdź, czy to właściwy plik."
        << QString() << QStringList{};
    // An escape character in a file from elsewhere is refused, while
    // exportedControlCharactersImportBack wants the same character back from the program's own
    // export. A change to the check for control characters has to keep both tests passing.
    QTest::newRow("a control character")
        << "plik.csv" << QByteArray("NAZWA;MIASTO\r\nAlfa\x1B[0m;Opole\r\n")
        << "Plik plik.csv nie jest plikiem tekstowym: w wierszu 2 ma znak sterujący (kod 0x1B)." + next << QString()
        << QStringList{};
}

void TestContractorImport::onlyTextIsImported()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QFETCH(QString, encoding);
    QFETCH(QStringList, added);
    RecordingMessages messages;
    Contractors f;
    // Taken before the import, so a refusal can be shown to leave the grid as it was.
    const QStringList before = gridRows(f.area().DBGrid3);
    ChosenFiles files({f.write(name, bytes)});
    QString shownEncoding, shownName;
    PreviewAnswer preview([&](ContractorImportDialog& d) {
        shownEncoding = d.encodingBox->currentText();
        // The first cell as decoded: a wrong encoding would show here as wrong letters even if the
        // box named the right one.
        shownName = d.previewGrid->item(0, 0)->text();
        d.okButton()->click();
    });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    // A refused file must not reach the preview, must give an error with exactly this text, and
    // must leave grid and database alone. The rest of the test is for the files that are read.
    if (!refusal.isEmpty()) {
        QCOMPARE(preview.shown, 0);
        QCOMPARE(messages.shown[0].kind, Messages::Kind::Error);
        QCOMPARE(messages.last(), refusal);
        QCOMPARE(gridRows(f.area().DBGrid3), before);
        QCOMPARE(f.rows("select NAZWA, MIASTO, NUP, REGON, NRRACH from kontrahenci order by rowid"), registerFile);
        return;
    }
    QCOMPARE(preview.shown, 1);
    QCOMPARE(shownEncoding, encoding);
    QCOMPARE(shownName, added.first().section('|', 0, 0));
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Information);
    // Leaves out the three seeded rows and shows that the letters also reached the database as the
    // preview showed them.
    QCOMPARE(f.rows("select NAZWA, MIASTO from kontrahenci where rowid > 3 order by rowid"), added);
    QCOMPARE(gridRows(f.area().DBGrid3), f.fileAsGrid());
}

// A FIFO chosen in the file dialog is refused at once, named, rather than read for ever.
void TestContractorImport::fileThatIsNoFileIsRefusedAtOnce()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("kontrahenci.csv");
    // Opening a FIFO for reading waits until someone opens it for writing, and here nobody does,
    // so the import has to look at the kind of file before it opens it. The mode lets the owner
    // read it, so the refusal cannot come from missing rights.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // The import alone, without a window: the refusal comes from load itself.
    ContractorImport import;
    QString said;
    // The call is bounded, so an import that does wait fails this test with a message and does not
    // hang the whole run.
    QVERIFY2(endsWithin(60,
                        [&] {
                            // Caught inside the bounded call and kept as text. If load threw
                            // nothing, the text would stay empty and the comparison below would
                            // fail.
                            try {
                                import.load(fifo);
                            } catch (const Error& e) {
                                said = e.text();
                            }
                        },
                        {fifo}),
             "the import waited on a FIFO");
    QCOMPARE(said, QStringLiteral("Nie zaimportowano pliku kontrahenci.csv: to nie jest zwykły plik."));
}

// Another encoding chosen in the preview that does not read the file as text: the preview says where and why,
// and "Importuj" waits until an encoding that reads it is chosen again.
void TestContractorImport::encodingThatReadsNoTextIsRefused()
{
    RecordingMessages messages;
    Contractors f;
    ChosenFiles files(
        {f.write("plik.csv", windows1250(QStringLiteral("NAZWA;MIASTO\r\nAlfa;Kraków\r\nŚliwka;Łódź\r\n")))});
    // Each entry is a text followed by 1 or 0 for enabled or visible. The sequence is compared
    // once, after the import, so a failure prints how far the states went as expected.
    QStringList seen;
    PreviewAnswer preview([&](ContractorImportDialog& d) {
        // Shown here because the label's isVisible can be true only inside a window that is itself
        // shown.
        d.resize(940, 580);
        d.show();
        seen << d.encodingBox->currentText() + " " + QString::number(d.okButton()->isEnabled());
        d.encodingBox->setFocus();
        // Home takes the first entry of the list from the keyboard. In Windows-1250 the "ó" of
        // Kraków is the byte F3, which in UTF-8 begins a four-byte character, but a plain "w"
        // follows: hence the problem in row 2, although row 3 has such bytes too.
        QTest::keyClick(d.encodingBox, Qt::Key_Home); // UTF-8
        seen << d.encodingBox->currentText() + " " + QString::number(d.okButton()->isEnabled());
        seen << d.readProblemLabel->text() + " " + QString::number(d.readProblemLabel->isVisible());
        // Going back must clear the refusal: "Importuj" is enabled again, and the rows stored at
        // the end prove that the file was read anew in the right encoding.
        d.encodingBox->setCurrentIndex(d.encodingBox->findText("Windows-1250"));
        seen << d.encodingBox->currentText() + " " + QString::number(d.okButton()->isEnabled());
        d.okButton()->click();
    });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(seen, QStringList({"Windows-1250 1", "UTF-8 0",
                                "W wierszu 2 pliku są bajty, których kodowanie UTF-8 nie czyta jako tekstu. Wybierz "
                                "inne kodowanie. 1",
                                "Windows-1250 1"}));
    QCOMPARE(f.rows("select NAZWA, MIASTO from kontrahenci where rowid > 3 order by rowid"),
             QStringList({"Alfa|Kraków", "Śliwka|Łódź"}));
}

void TestContractorImport::progressAndCancel_data()
{
    QTest::addColumn<QString>("cancelIn"); // the step whose "Anuluj" is pressed, or none
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("previewed");
    QTest::addColumn<QStringList>("told");
    // The texts of the three steps in their order. A cancelled run expects the list up to and
    // including the step it is cancelled in.
    const QStringList all{"Odczyt pliku…", "Sprawdzanie wierszy…", "Zapisywanie kontrahentów…"};
    QTest::newRow("to the end") << QString() << all << true
                                << QStringList{"Zaimportowano 3000 kontrahentów z pliku duzy.csv."};
    // Cancelled before the preview, the import ends without a message: the user has seen no rows
    // yet and nothing was begun in the database.
    QTest::newRow("cancelled while reading") << all[0] << all.mid(0, 1) << false << QStringList{};
    QTest::newRow("cancelled while checking") << all[1] << all.mid(0, 2) << false << QStringList{};
    // Cancelled while storing, it does tell the user, since by then the import had been accepted
    // and it matters to know that no contractor was kept.
    QTest::newRow("cancelled while storing")
        << all[2] << all << true << QStringList{"Import przerwano: nie zapisano żadnego kontrahenta z pliku duzy.csv."};
}

// Each long step shows its progress in a modal window with "Anuluj" (here from its first report on); "Anuluj"
// ends the import, and nothing of the file is stored.
void TestContractorImport::progressAndCancel()
{
    QFETCH(QString, cancelIn);
    QFETCH(QStringList, steps);
    QFETCH(bool, previewed);
    QFETCH(QStringList, told);
    RecordingMessages messages;
    Contractors f;
    const QStringList before = gridRows(f.area().DBGrid3);
    // A pattern whose places contractorsCsv fills for each row with a number, the postcode's
    // ending, a NIP and the telephone's ending. The Polish letters make the file longer in bytes
    // than in characters.
    const QString row = QStringLiteral("Firma „Łąka” nr %1;ul. Żółta %1;90-%2;Łódź;%3;+48 42 %4");
    ChosenFiles files({f.write("duzy.csv", contractorsCsv(3000, "NAZWA;ULICA;KOD;MIASTO;NIP;TELEFON", row))});
    ProgressWatch watch(cancelIn);
    PreviewAnswer preview([](ContractorImportDialog& d) { d.okButton()->click(); });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    // Both the steps that came and their order. After a cancel, a later step in this list would
    // mean that the import went on.
    QCOMPARE(watch.steps, steps);
    QVERIFY(watch.shownModal);
    QCOMPARE(preview.shown, previewed ? 1 : 0);
    QCOMPARE(messages.texts(), told);
    QCOMPARE(f.fdb->adkontr.pendingCount(), 0);
    QCOMPARE(gridRows(f.area().DBGrid3), f.fileAsGrid());
    // 3000 imported beside the 3 seeded, or the 3 alone. The count is read from the database, so
    // rows stored before the cancel and not taken back would show.
    QCOMPARE(f.rows("select count(*) from kontrahenci"), QStringList{cancelIn.isEmpty() ? "3003" : "3"});
    if (!cancelIn.isEmpty())
        QCOMPARE(gridRows(f.area().DBGrid3), before);
    // The progress window must be gone, not just hidden, after a finished import as after a
    // cancelled one.
    QVERIFY(!f.gl->findChild<ImportProgress*>());
}

// The preview: guessed columns changed from the keyboard, another separator, the header row, the rows checked.
void TestContractorImport::previewIsChangeable()
{
    RecordingMessages messages;
    Contractors f;
    // Three rows for the three outcomes: a good NIP, one with a wrong check digit, and the NIP of
    // the register's first contractor.
    ChosenFiles files({f.write("bez-naglowkow.csv",
                               "Alfa;Kraków;5252248481\r\nBeta;Łódź;5252248480\r\nGamma;Opole;649-565-45-43\r\n")});
    QStringList seen;
    // The steps build on each other: each starts from the state the one before left, and changes
    // are undone before the next is tried. A check that fails here leaves the lambda at that
    // point.
    PreviewAnswer preview([&](ContractorImportDialog& d) {
        d.resize(940, 580);
        d.show();
        // With no headings in the file, the columns are named by number, and the chooser's
        // accessible name uses the same words.
        QCOMPARE(d.previewGrid->horizontalHeaderItem(0)->text(), QStringLiteral("Kolumna 1"));
        QCOMPARE(d.fieldBox(0)->currentData().toString(), QStringLiteral("NAZWA"));
        QCOMPARE(d.fieldBox(1)->currentText(), QStringLiteral("(pomiń)"));
        // The NIP column is told by its values. The second column holds towns, which are not
        // guessed, so it starts as skipped.
        QCOMPARE(d.fieldBox(2)->currentData().toString(), QStringLiteral("NUP"));
        QCOMPARE(d.fieldBox(2)->accessibleName(), QStringLiteral("Pole rejestru dla kolumny „Kolumna 3”"));
        // The bad NIP and the register's NIP are marked in their rows.
        QCOMPARE(d.previewGrid->item(1, 3)->text(),
                 QStringLiteral("Cyfra kontrolna numeru NIP się nie zgadza: literówka lub zamienione cyfry."));
        // Column 3 is the one of notes, after the three of the file.
        QVERIFY(d.previewGrid->item(2, 3)->text().startsWith(QStringLiteral("NIP jest już w rejestrze: Biuro")));
        seen << d.summaryLabel->text();
        // "Miejscowość" for the second column, chosen with the keyboard.
        d.fieldBox(1)->setFocus();
        // Typing in a closed combo box picks the entry that starts with the letters, here
        // "Miejscowość".
        QTest::keyClicks(d.fieldBox(1), "Mi");
        QCOMPARE(d.fieldBox(1)->currentData().toString(), QStringLiteral("MIASTO"));
        QCOMPARE(d.fieldBox(0)->currentData().toString(), QStringLiteral("NAZWA"));
        // The name taken by the third column leaves the first.
        d.fieldBox(2)->setCurrentIndex(d.fieldBox(2)->findData(QStringLiteral("NAZWA")));
        // A field of the register belongs to one column at a time: giving it to another column
        // takes it from the first, which falls back to "(pomiń)". Otherwise two columns would
        // compete for one value.
        QCOMPARE(d.fieldBox(0)->currentText(), QStringLiteral("(pomiń)"));
        // With no column read as a NIP there is nothing to fail or repeat, so all three rows count
        // as importable in this second summary.
        seen << d.summaryLabel->text();
        // Puts the columns back. The name returns to the first column, which frees the third for
        // the NIP.
        d.fieldBox(0)->setCurrentIndex(d.fieldBox(0)->findData(QStringLiteral("NAZWA")));
        d.fieldBox(2)->setCurrentIndex(d.fieldBox(2)->findData(QStringLiteral("NUP")));
        // A comma splits nothing: one column.
        d.separatorBox->setCurrentIndex(d.separatorBox->findData(QStringLiteral(",")));
        // Since no line holds a comma, each line becomes one field.
        QCOMPARE(d.previewGrid->columnCount(), 2); // the column and the notes
        d.separatorBox->setCurrentIndex(d.separatorBox->findData(QStringLiteral(";")));
        QCOMPARE(d.previewGrid->columnCount(), 4);
        // The first row taken as headings, and given back.
        QTest::mouseClick(d.headerBox, Qt::LeftButton);
        // The row taken as headings is no longer data: 3 rows become 2, and its first value names
        // the column.
        QCOMPARE(d.previewGrid->horizontalHeaderItem(0)->text(), QStringLiteral("Alfa"));
        QCOMPARE(d.previewGrid->rowCount(), 2);
        QTest::mouseClick(d.headerBox, Qt::LeftButton);
        // Chosen again after the file was split anew, so the town in the stored row does not
        // depend on whether the earlier choice outlived those changes.
        d.fieldBox(1)->setCurrentIndex(d.fieldBox(1)->findData(QStringLiteral("MIASTO")));
        // Equal to the first summary: trying the separators and the heading box and going back
        // must leave no trace in the checks.
        seen << d.summaryLabel->text();
        d.okButton()->click();
    });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(seen,
             QStringList({"Wierszy danych w pliku: 3. Zostanie zaimportowanych: 1. Pominięte wiersze: 1 z błędnym "
                          "identyfikatorem, 1 z NIP-em już obecnym w rejestrze lub w pliku.",
                          "Wierszy danych w pliku: 3. Zostanie zaimportowanych: 3.",
                          "Wierszy danych w pliku: 3. Zostanie zaimportowanych: 1. Pominięte wiersze: 1 z błędnym "
                          "identyfikatorem, 1 z NIP-em już obecnym w rejestrze lub w pliku."}));
    QCOMPARE(f.rows("select NAZWA, MIASTO, NUP from kontrahenci order by rowid").last(),
             QStringLiteral("Alfa|Kraków|5252248481"));
    // The 3 seeded and the one row that passed; the bad NIP and the duplicate stay out even though
    // the preview showed them.
    QCOMPARE(f.rows("select count(*) from kontrahenci"), QStringList{"4"});
}

// Return and the keypad's Enter are different keys to Qt, so both are tried. The focus is put on
// controls that could take the key for themselves, a check box and two combo boxes.
void TestContractorImport::previewKeys_data()
{
    QTest::addColumn<QString>("focus"); // the control with the focus when the key is pressed
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("imported");
    QTest::newRow("Enter on the header check box") << "headerBox" << int(Qt::Key_Return) << true;
    QTest::newRow("Enter on the separator") << "separatorBox" << int(Qt::Key_Enter) << true;
    QTest::newRow("Enter on Anuluj") << "CancelButton" << int(Qt::Key_Return) << false;
    QTest::newRow("Escape") << "encodingBox" << int(Qt::Key_Escape) << false;
}

// The preview is an Ok/Cancel dialog as any: Enter is "Importuj", Escape and Enter on a focused "Anuluj" are
// "Anuluj".
void TestContractorImport::previewKeys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, imported);
    RecordingMessages messages;
    Contractors f;
    ChosenFiles files({f.write("plik.csv", "NAZWA;MIASTO;NIP\r\nAlfa;Kraków;5252248481\r\nBeta;Łódź;\r\n")});
    bool closed = false;
    PreviewAnswer preview([&](ContractorImportDialog& d) {
        d.show();
        d.activateWindow();
        // Keyboard focus belongs to the active window. Without this wait the focus check below
        // could fail because of the window system's timing.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Found by object name, so renaming one of these controls in the dialog must be followed
        // in the data above.
        auto* target = d.findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key(key));
        // Read at once after the key, while the dialog still exists. If the key did nothing, the
        // dialog is cancelled so that the import can end and the check outside reports it.
        closed = !d.isVisible();
        if (!closed)
            d.cancelButton()->click();
    });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(preview.shown, 1);
    QVERIFY(closed);
    const QStringList added = f.rows("select NAZWA, MIASTO from kontrahenci where rowid > 3 order by rowid");
    QCOMPARE(added, imported ? QStringList({"Alfa|Kraków", "Beta|Łódź"}) : QStringList());
    // The 3 seeded rows and the file's 2, or the 3 alone after a cancel.
    QCOMPARE(gridRows(f.area().DBGrid3).size(), imported ? 5 : 3);
    if (imported)
        QVERIFY2(messages.last().startsWith("Zaimportowano 2 kontrahentów"), qPrintable(messages.texts().join('\n')));
}

// "Eksportuj CSV…" of one register, imported into an empty one, gives the same rows.
void TestContractorImport::exportedFileImportsBack()
{
    RecordingMessages messages;
    // Values that are hard to carry through a CSV file: a separator, quotes, a line break, a
    // leading space, beginnings a spreadsheet would take for a formula ("=", "+", "-", "@"),
    // letters of several kinds, and NULL beside an empty text. Whatever the export adds to protect
    // them, the import has to take off again.
    const QString rows = QStringLiteral(
        "INSERT INTO kontrahenci (NAZWA, ULICA, KOD, MIASTO, NUP, REGON, TELEFON, FAX, BANK, NRRACH) VALUES "
        "('Bajt; Serwis \"Pod Lipą\"', 'ul. Długa 1\nlokal 2', '45-001', 'Opole', '525-224-84-81', '123456785', "
        "'+48 77 441 00 00', '-', 'PKO BP', 'PL61 1090 1014 0000 0712 1981 2874'), "
        "('=SUMA(A1)', ' Wiodąca spacja', NULL, 'Łódź', NULL, '12345678512347', '', '@faks', NULL, NULL), "
        "('Zakład „Łąka” – źdźbło', 'ul. Żółta 3', '00-950', 'Warszawa', '1234563218', NULL, '22 600 00 00', NULL, "
        "'Bank Millennium', '96 1160 2202 0306 9635 2034 5170')");
    QTemporaryDir out;
    const QString path = out.filePath("kontrahenci.csv");
    QStringList exported;
    {
        // The first window lives in a block of its own: both its register and its chosen file are
        // gone before the second window opens, so the rows can reach it by the CSV file alone.
        Contractors from(true, rows);
        exported = gridRows(from.area().DBGrid3);
        QCOMPARE(exported.size(), 3);
        // The export is an action of the grid's print preview, so the test goes the way a user
        // does and writes what the grid shows.
        ReportPreview* preview = from.area().DBGrid3->printPreview();
        QVERIFY(preview);
        ChosenFiles files({path});
        preview->csvAction->trigger();
        preview->close();
    }
    // Into an empty register, because the NIPs would be duplicates in the old one and their rows
    // skipped.
    Contractors to(true, QString());
    ChosenFiles files({path});
    PreviewAnswer preview([](ContractorImportDialog& d) { d.okButton()->click(); });
    QTest::mouseClick(to.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(gridRows(to.area().DBGrid3), exported);
    // Beside the grid, the database is compared as well, with the rows as the first window showed
    // them before the export.
    QCOMPARE(to.fileAsGrid(), exported);
    QVERIFY2(messages.last().startsWith("Zaimportowano 3 kontrahentów"), qPrintable(messages.last()));
}

// A register whose texts hold every control character a text can (U+0000–U+001F but the tab and the line breaks,
// U+007F–U+009F), exported and imported into an empty one: the file is taken whole and the stored texts are the
// same, byte for byte as sqlite3 reads them.
void TestContractorImport::exportedControlCharactersImportBack()
{
    RecordingMessages messages;
    QStringList values;
    int controls = 0;
    // Goes through U+0000 to U+009F and leaves out the printable ones, the tab and the two line
    // breaks: 29 codes below U+0020 and 33 from U+007F on, 62 contractors in all.
    for (int c = 0; c < 0xA0; ++c) {
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r')
            continue;
        ++controls;
        // SQLite's char() makes the character, so the statement itself stays plain text, even for
        // code 0. It stands inside the name, alone as the street and at the start of the town,
        // since a reader that trims texts would lose it in the last two places.
        values << QStringLiteral("('Firma ' || char(%1) || ' nr %1', char(%1), char(%1) || 'Łódź', '%2')")
                      .arg(c)
                      .arg(c % 2 ? QStringLiteral("00-950") : QStringLiteral("45-001"));
    }
    const QString rows = "INSERT INTO kontrahenci (NAZWA, ULICA, MIASTO, KOD) VALUES " + values.join(", ");
    // Compared in hexadecimal, because a zero character would cut a text short when read as a
    // string and the others would not show in a failure message.
    const QString stored = QStringLiteral("select hex(NAZWA), hex(ULICA), hex(MIASTO), KOD from kontrahenci order by "
                                          "rowid");
    QTemporaryDir out;
    const QString path = out.filePath("kontrahenci.csv");
    QStringList exported, grid;
    {
        Contractors from(true, rows);
        // Read from the first register before the export, so both sides have come through the same
        // SQLite functions.
        exported = from.rows(stored);
        QCOMPARE(exported.size(), controls);
        grid = gridRows(from.area().DBGrid3);
        ReportPreview* preview = from.area().DBGrid3->printPreview();
        QVERIFY(preview);
        ChosenFiles files({path});
        preview->csvAction->trigger();
        preview->close();
    }
    Contractors to(true, QString());
    ChosenFiles files({path});
    PreviewAnswer preview([](ContractorImportDialog& d) { d.okButton()->click(); });
    QTest::mouseClick(to.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(preview.shown, 1);
    // The exact count and nothing about skipped rows: a row holding just odd characters in some
    // fields must not be dropped or refused.
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Zaimportowano %1 kontrahentów z pliku kontrahenci.csv.").arg(controls)});
    QCOMPARE(to.rows(stored), exported);
    QCOMPARE(gridRows(to.area().DBGrid3), grid);
}

// A large file through the same path as a small one. It checks that the counts in the summary, the
// message and the database cover the whole file, though the preview shows a part of it, and that
// the last row arrives complete.
void TestContractorImport::tenThousandRows()
{
    RecordingMessages messages;
    Contractors f;
    const QString row = QStringLiteral("Przedsiębiorstwo „Łąka” nr %1;ul. Żółkiewskiego %1;90-%2;Łódź;%3;+48 42 %4");
    ChosenFiles files({f.write("duzy.csv", contractorsCsv(10000, "NAZWA;ULICA;KOD;MIASTO;NIP;TELEFON", row))});
    QString summary;
    PreviewAnswer preview([&](ContractorImportDialog& d) {
        summary = d.summaryLabel->text();
        // The grid stops at this limit, while the summary beside it speaks of all 10000 rows: the
        // checking must not be cut down with the display.
        QCOMPARE(d.previewGrid->rowCount(), ContractorImportDialog::previewRows);
        d.okButton()->click();
    });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(summary, QStringLiteral("Wierszy danych w pliku: 10000. Zostanie zaimportowanych: 10000."));
    // 10000 imported and the 3 seeded.
    QCOMPARE(f.rows("select count(*) from kontrahenci"), QStringList{"10003"});
    QCOMPARE(gridRows(f.area().DBGrid3), f.fileAsGrid());
    // The rows are numbered from 0, so the last one is 9999. Its NIP is worked out by the same
    // helper that the generated file relies on.
    QCOMPARE(f.rows("select NAZWA, ULICA, KOD, MIASTO, NUP, TELEFON from kontrahenci order by rowid desc limit 1"),
             QStringList{"Przedsiębiorstwo „Łąka” nr 9999|ul. Żółkiewskiego 9999|90-199|Łódź|" + validNip(9999) +
                         "|+48 42 6009999"});
    QCOMPARE(messages.texts(), QStringList{"Zaimportowano 10000 kontrahentów z pliku duzy.csv."});
}

// The file refuses one row: nothing of the file is stored and the register shows what it showed.
void TestContractorImport::refusedImportChangesNothing()
{
    RecordingMessages messages;
    // A trigger makes the database itself refuse one name, a failure that the import's own checks
    // cannot foresee. RAISE(ABORT) undoes just the failing statement, so Alfa, which comes before
    // the refused row, disappears only if the import takes back its own work.
    Contractors f(true, QString::fromUtf8(registerRows) +
                            ";CREATE TRIGGER zablokowany BEFORE INSERT ON kontrahenci WHEN new.NAZWA = 'Zablokowany' "
                            "BEGIN SELECT RAISE(ABORT, 'kontrahent zablokowany'); END");
    const QStringList before = gridRows(f.area().DBGrid3);
    ChosenFiles files({f.write("plik.csv", "NAZWA;NIP\r\nAlfa;5252248481\r\nZablokowany;\r\nGamma;1234563218\r\n")});
    PreviewAnswer preview([](ContractorImportDialog& d) { d.okButton()->click(); });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Error);
    // The heading is row 1 and Alfa row 2, so the refused one is row 3. The trigger's own words
    // are passed on to the user.
    QCOMPARE(messages.last(), QStringLiteral("Nie zaimportowano żadnego wiersza — baza danych odmówiła zapisu (wiersz "
                                             "3 pliku: kontrahent zablokowany)."));
    QCOMPARE(gridRows(f.area().DBGrid3), before);
    QCOMPARE(f.fileAsGrid(), before);
    QCOMPARE(f.rows("select NAZWA, MIASTO, NUP, REGON, NRRACH from kontrahenci order by rowid"), registerFile);
    // The refused rows must not stay waiting in the dataset either, or a later save would try to
    // store them again.
    QCOMPARE(f.fdb->adkontr.pendingCount(), 0);
}

// The register without the extended features: no import button, no identifier checks, no labels
// for reasons, and a NIP of three digits stored without a question.
void TestContractorImport::optionOffLeavesTheRegisterAlone()
{
    RecordingMessages messages;
    Contractors f(false);
    // The member is null rather than a hidden button, and the search by name confirms that none
    // stands elsewhere in the window.
    QVERIFY(!f.area().ImportCsvButton);
    QVERIFY(!f.gl->findChild<QPushButton*>("ImportCsvButton"));
    QVERIFY(!f.dkontr->identifierChecks());
    QCOMPARE(f.dkontr->findChildren<QLabel*>(QRegularExpression("Reason$")).size(), 0);
    f.whenShown(f.dkontr.get(), [&] {
        // "123" would fail on its length if the checks were on, so storing it in silence proves
        // that they are off.
        QTest::keyClicks(f.dkontr->findChild<DBEdit*>("NUP"), "123");
        f.dkontr->okButton()->click();
    });
    f.area().AdvGlowButton10->click();
    QCOMPARE(f.rows("select NUP from kontrahenci order by rowid").last(), QStringLiteral("123"));
    QVERIFY(messages.shown.isEmpty());
}

void TestContractorImport::rowsWithTooFewFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("incompleteToo"); // "Importuj także wiersze, w których brakuje pól" ticked
    QTest::addColumn<QStringList>("notes");  // "Uwagi" of each row shown, one reason a line
    QTest::addColumn<QStringList>("added");  // NAZWA|ULICA|KOD|MIASTO|NUP|TELEFON|FAX stored, in order
    QTest::addColumn<QString>("report");
    // Beta has 8 fields and Gamma 4 of the 9 headings. Delta ends in a separator, so its Fax is
    // there but empty: it is complete and has three identifier reasons instead, one a line.
    const QStringList nineNotes{
        "", "Za mało pól (8 z 9): brak kolumny „Fax”.",
        "Za mało pól (4 z 9): brak kolumn „NIP”, „REGON”, „Nr rachunku”, „Telefon”, „Fax”.",
        "Cyfra kontrolna numeru NIP się nie zgadza: literówka lub zamienione cyfry.\nREGON ma 9 albo 14 cyfr, a "
        "wpisano 8 cyfr.\nNumer rachunku (NRB) ma 26 cyfr, a wpisano 25 cyfr."};
    const QString alfa = "Alfa Sp. z o.o.|ul. Długa 1|00-001|Warszawa|5252248481|22 111 11 11|22 111 11 12";
    // The short rows are counted apart from the failing identifiers, 2 and 1. Delta's reasons are
    // longer than the part compared here.
    QTest::newRow("skipped, each named") << nineColumns << false << nineNotes << QStringList{alfa}
                                         << "Zaimportowano 1 kontrahenta z pliku plik.csv. Pominięto 3 wiersze "
                                            "(błędny identyfikator: 1, NIP już w rejestrze lub powtórzony w pliku: 0, "
                                            "bez danych: 0, za mało pól: 2).\n\nPominięte wiersze pliku:\nwiersz 3 — "
                                            "Za mało pól (8 z 9): brak kolumny „Fax”.\nwiersz 4 — Za mało pól (4 z 9): "
                                            "brak kolumn „NIP”, „REGON”, „Nr rachunku”, „Telefon”, „Fax”.\nwiersz 5 — "
                                            "NIP: Cyfra kontrolna";
    // Ticking the box lets in the short rows and nothing else: Delta is still skipped. Gamma is
    // stored as the file has it, with its postcode as the street and its NIP as the town, because
    // the import does not try to guess where the separators were lost.
    QTest::newRow("imported when chosen, the missing fields empty")
        << nineColumns << true << nineNotes
        << QStringList{alfa, "Beta|ul. Krótka 2|30-001|Kraków|1234563218|12 222 22 22|",
                       "Gamma ul. Polna 3|45-001|Opole|1027217640|||"}
        << "Zaimportowano 3 kontrahentów z pliku plik.csv. Pominięto 1 wiersz (błędny identyfikator: 1, NIP już w "
           "rejestrze lub powtórzony w pliku: 0, bez danych: 0).";
    // Without headings a row is short against what most rows have: one row with a field too many shortens none.
    QTest::newRow("no headings, one row short")
        << QByteArray("Alfa;Opole;5252248481\r\nBeta;Radom\r\nGamma;Kielce;1027217640\r\n") << false
        << QStringList{"", "Za mało pól (2 z 3): brak kolumny „Kolumna 3”.", ""}
        << QStringList{"Alfa||||5252248481||", "Gamma||||1027217640||"}
        << "Pominięto 1 wiersz (błędny identyfikator: 0, NIP już w rejestrze lub powtórzony w pliku: 0, bez danych: "
           "0, za mało pól: 1).\n\nPominięte wiersze pliku:\nwiersz 2 — Za mało pól (2 z 3): brak kolumny „Kolumna 3”.";
    // The rows have 3, 4 and 3 fields. Measured by the longest, two of them would be short;
    // measured by what most have, none is, and the field too many is left out.
    QTest::newRow("no headings, one row long")
        << QByteArray("Alfa;Opole;5252248481\r\nBeta;Radom;1234563218;nadmiar\r\nGamma;Kielce;1027217640\r\n") << false
        << QStringList{"", "", ""}
        << QStringList{"Alfa||||5252248481||", "Beta||||1234563218||", "Gamma||||1027217640||"}
        << "Zaimportowano 3 kontrahentów z pliku plik.csv.";
}

// A row with fewer fields than the file has columns is where a separator went missing: its values may stand in the
// wrong columns. The preview says so in its notes and marks the missing cells; such a row is imported only when the
// user asks for it, its missing fields then empty. Every note is shown whole: wrapped, in its tooltip and for a
// screen reader.
void TestContractorImport::rowsWithTooFewFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, incompleteToo);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, added);
    QFETCH(QString, report);
    RecordingMessages messages;
    Contractors f;
    ChosenFiles files({f.write("plik.csv", bytes)});
    // Decides whether the tick box and the warning about a lost separator should appear. They must
    // stay away when no row is short.
    const bool anyShort = !notes.filter("Za mało pól").isEmpty();
    PreviewAnswer preview([&](ContractorImportDialog& d) {
        d.resize(1100, 640);
        d.show();
        // The row heights and column widths measured below are those of a window that has been
        // laid out, at the fixed size set above.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTableWidget* grid = d.previewGrid;
        // The last column holds the notes, so the file's own columns are those with smaller
        // numbers.
        const int columns = grid->columnCount() - 1;
        QCOMPARE(grid->horizontalHeaderItem(columns)->text(), QStringLiteral("Uwagi"));
        QCOMPARE(grid->rowCount(), notes.size());
        for (int r = 0; r < notes.size(); ++r) {
            const QTableWidgetItem* note = grid->item(r, columns);
            QCOMPARE(note->text(), notes[r]);
            QCOMPARE(note->toolTip(), notes[r]);
            // Each reason a sentence for a screen reader, none cut.
            QCOMPARE(note->data(Qt::AccessibleTextRole).toString(), notes[r].split('\n').join(' '));
            // The row is tall enough for the note wrapped in its column.
            const QRect needed = grid->fontMetrics().boundingRect(QRect(0, 0, grid->columnWidth(columns) - 8, 10000),
                                                                  Qt::TextWordWrap, notes[r]);
            // The note is measured 8 pixels narrower than its column, so it wraps at least as
            // early as in the cell; a row of one line's height would cut Delta's three reasons.
            QVERIFY2(grid->rowHeight(r) >= needed.height(),
                     qPrintable(QStringLiteral("row %1: %2 < %3").arg(r).arg(grid->rowHeight(r)).arg(needed.height())));
            // The cells the row lacks are marked.
            const int fields =
                notes[r].startsWith("Za mało pól") ? notes[r].section('(', 1, 1).section(' ', 0, 0).toInt() : columns;
            // The number of fields comes from the note itself: from "Za mało pól (8 z 9)" the text
            // after the bracket up to the space gives 8, so one cell, column 8, is checked. For "4
            // z 9" these are columns 4 to 8, and for a complete row the loop does not run.
            for (int c = fields; c < columns; ++c) {
                QCOMPARE(grid->item(r, c)->toolTip(), QStringLiteral("Tego pola nie ma w wierszu pliku."));
                QCOMPARE(grid->item(r, c)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("brak pola"));
                // The colour is compared with a cell of the first row, which has its fields in
                // every case, so the test does not fix a colour.
                QVERIFY(grid->item(r, c)->background().color() != grid->item(0, 0)->background().color());
            }
        }
        QCOMPARE(d.importIncompleteBox->isVisible(), anyShort);
        QCOMPARE(d.summaryLabel->text().contains("W wierszach z brakującymi polami mógł zginąć separator"), anyShort);
        if (incompleteToo)
            QTest::mouseClick(d.importIncompleteBox, Qt::LeftButton);
        d.okButton()->click();
    });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    QCOMPARE(preview.shown, 1);
    QVERIFY2(messages.last().contains(report), qPrintable(messages.last()));
    // Read by the sqlite3 program, outside the window's connection: what the user was told must be
    // in the file itself.
    const QStringList stored = sqliteRows(f.dir.filePath("halvik.db"), "select NAZWA, ULICA, KOD, MIASTO, NUP, "
                                                                       "TELEFON, FAX from kontrahenci where rowid > 3 "
                                                                       "order by rowid");
    QCOMPARE(stored, added);
    QCOMPARE(gridRows(f.area().DBGrid3), f.fileAsGrid());
}

// What a screen reader finds in the preview: a chooser above each column, named for its column, the button that
// reads "Importuj" named so, and each note whole.
void TestContractorImport::previewIsReadByAScreenReader()
{
    RecordingMessages messages;
    Contractors f;
    ChosenFiles files({f.write("plik.csv", nineColumns)});
    PreviewAnswer preview([&](ContractorImportDialog& d) {
        // Shown first, so that the tree is the one of the window as a user has it.
        d.show();
        QList<QAccessibleInterface*> tree;
        accessibleTree(QAccessible::queryAccessibleInterface(&d), tree);
        QStringList choosers, buttons;
        QAccessibleInterface* table = nullptr;
        for (QAccessibleInterface* node : std::as_const(tree)) {
            // Named by its label, as Qt tells a screen reader on Linux (whose name for a combo box is its choice).
            if (node->role() == QAccessible::ComboBox && node->object()->objectName().startsWith("fieldBox")) {
                // A label names a chooser through a relation, and a combo box may have more than
                // one; joining them makes a second, unwanted label show up as a difference.
                QStringList labels;
                for (const auto& [label, relation] : node->relations(QAccessible::Label))
                    labels << label->text(QAccessible::Name);
                choosers << labels.join(", ") + " | " + node->text(QAccessible::Description);
            }
            if (node->role() == QAccessible::PushButton)
                buttons << node->text(QAccessible::Name);
            // The grid is recognised by the widget behind the interface, since its role or name
            // could fit another table.
            if (node->object() == d.previewGrid)
                table = node;
        }
        const QStringList headings{"Nazwa firmy", "Ulica",       "Kod pocztowy", "Miejscowość", "NIP",
                                   "REGON",       "Nr rachunku", "Telefon",      "Fax"};
        const QStringList first{"Alfa Sp. z o.o.",
                                "ul. Długa 1",
                                "00-001",
                                "Warszawa",
                                "5252248481",
                                "123456785",
                                "61 1090 1014 0000 0712 1981 2874",
                                "22 111 11 11",
                                "22 111 11 12"};
        // Both the number and the content of each column are told, because a blind user cannot
        // look down to the cells to see what a heading stands for.
        QStringList expected;
        for (int c = 0; c < headings.size(); ++c)
            expected << QStringLiteral("Pole rejestru dla kolumny „%1” | Kolumna %2 z 9 pliku, „%1”; w pierwszym "
                                       "wierszu: %3")
                            .arg(headings[c])
                            .arg(c + 1)
                            .arg(first[c]);
        // Compared in the order the tree was walked, so the choosers must also be children in the
        // order of the columns.
        QCOMPARE(choosers, expected);
        QVERIFY2(buttons.contains("Importuj") && !buttons.contains("Ok"), qPrintable(buttons.join(", ")));
        QVERIFY(table && table->tableInterface());
        // Row 3 is Delta and column 9 the notes, after the file's columns 0 to 8. Its three
        // reasons are lines on the screen and must be read as sentences one after another.
        QAccessibleInterface* note = table->tableInterface()->cellAt(3, 9);
        QVERIFY(note);
        QCOMPARE(note->text(QAccessible::Name),
                 QStringLiteral("Cyfra kontrolna numeru NIP się nie zgadza: literówka lub zamienione cyfry. REGON ma 9 "
                                "albo 14 cyfr, a wpisano 8 cyfr. Numer rachunku (NRB) ma 26 cyfr, a wpisano 25 cyfr."));
        // Tab walks the choosers in the order of the columns, after the reading's controls and before the grid.
        d.headerBox->setFocus();
        QList<QWidget*> order;
        // The focus chain is a ring, so the bound of 40 ends the loop if the grid does not come
        // after the heading box. Widgets that Tab passes over, such as labels, are left out.
        for (QWidget* w = d.headerBox->nextInFocusChain(); w != d.previewGrid && order.size() < 40;
             w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                order << w;
        QList<QWidget*> boxes;
        for (int c = 0; c < 9; ++c)
            boxes << d.fieldBox(c);
        // Equality, not containment: another control reached by Tab between the choosers would
        // fail this.
        QCOMPARE(order, boxes);
        // The preview is only looked at here, so it is cancelled and nothing is imported.
        d.cancelButton()->click();
    });
    QTest::mouseClick(f.area().ImportCsvButton, Qt::LeftButton);
    // The checks above run inside the preview's callback; without this, a preview that never
    // opened would pass the test.
    QCOMPARE(preview.shown, 1);
}

// Makes the main function with a QApplication, which the windows need. The generated file is
// included after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestContractorImport)
#include "tst_contractorimport.moc"
