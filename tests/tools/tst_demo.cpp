/*
 * Builds the demo installation in a temporary folder and checks it through the running program,
 * its database files, its document server and its import sample. Tests that need the program
 * create their own fixture, fill its folder, make their settings and only then start it, so no
 * data passes from one to the next. The clock is the exception: it is set for the whole process
 * and handed back at the end of the test that fixes it. The last two tests start no program and
 * read the source tree instead: what make would run, the CMake defaults, and the read-me with its
 * pictures.
 */
#include "appfixture.h"
#include "attachments.h"
#include "clock.h"
#include "contractorimport.h"
#include "deadlines.h"
#include "demoinstallation.h"
#include "documentsarea.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fdprac.h"
#include "fl44.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "identifiers.h"
#include "readmepictures.h"
#include "recordingmessages.h"
#include "ribbon.h"
#include "webcopy.h"

#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

// Qt Test runs the private slots in the order declared, and calls placeholders_data only for the
// rows it feeds to placeholders.
class TestDemo : public QObject
{
    Q_OBJECT
private slots:
    void documentIsFetchedFromTheDemoServer();
    void placeholders_data();
    void placeholders();
    void wholeProgramWithRowsInEveryRegister();
    void registersShowTheExtendedFeatures();
    void makeRunBuildsTheWholeProgram();
    void readmeShowsThePictures();
};

// Two downloads from start to end: a real local server, the handlers behind the grids'
// double-clicks, and the files that land on disk.
void TestDemo::documentIsFetchedFromTheDemoServer()
{
    // Declared before the fixture, so it outlives it and is still there while the program closes.
    RecordingMessages messages;
    AppFixture f(Editions::halvik);
    buildDemoInstallation(QStringLiteral(RENDO_DEMO_SOURCES), f.dir.path());
    DemoServer server(QStringLiteral(RENDO_DEMO_SOURCES));
    // Port 0 lets the system pick a free one, so parallel runs don't collide; the port returned
    // goes into the address below, before the program starts.
    const int port = server.start(0);
    QVERIFY(port > 0);
    f.gl->setDocumentServer(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    f.start({});
    QVERIFY(messages.shown.isEmpty());
    // Lower bounds, not exact counts: the demo data may grow without touching this test.
    QVERIFY(f.fdb->addok.recordCount() >= 80);
    QVERIFY(f.fdb->addekl.recordCount() >= 35);
    QVERIFY(f.fdb->adauta.recordCount() >= 3);
    QVERIFY(f.gl->documents()->TreeView2->model()->rowCount() >= 5);

    // The same path a double-click takes.
    Dataset& addok = f.fdb->addok;
    // Nothing but the named row ends this loop, so the demo data must keep a document of exactly
    // this name.
    for (addok.first(); addok.fieldValue("nazwa").toString() != QStringLiteral("Protokół odbioru dzieła.rtf");)
        addok.next();
    // Made before the click so that no signal is missed. It stays for both downloads: entry 0 is
    // the contract, entry 1 the declaration form.
    QSignalSpy done(f.gl->WebCopy1, &WebCopy::finished);
    f.gl->DBGrid2DblClick();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(1).toBool(), true);
    // The server's folder is written with backslashes, the same folder on disk with slashes; the
    // download has to turn one into the other.
    QFile saved(f.gl->downloadsFolder() + QStringLiteral("/Umowy/Zlecenia i dzieło/Protokół odbioru dzieła.rtf"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Compared byte for byte, so placeholder() must give the same content each time for the same
    // name and folder.
    QCOMPARE(saved.readAll(), DemoServer::placeholder(QStringLiteral("Protokół odbioru dzieła.rtf"),
                                                      QStringLiteral("Umowy\\Zlecenia i dzieło\\")));

    // Declaration forms come from their own server folder.
    f.gl->ribbonButton("AdvToolBarButton6")->click(); // VAT
    // No row is chosen here: the double-click takes the grid's current row after the button, which
    // has to be VAT-7 (22).pdf.
    f.gl->DBGrid4DblClick();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(1).at(1).toBool(), true);
    QVERIFY(QFile::exists(f.gl->declarationsFolder() + QStringLiteral("/VAT/VAT-7 (22).pdf")));
}

void TestDemo::placeholders_data()
{
    QTest::addColumn<QString>("nazwa");
    QTest::addColumn<QByteArray>("start");
    // The names differ in their extension, and each start is what a reader of that format looks
    // for first; the .txt row expects plain words.
    QTest::newRow("rtf") << "Umowa zlecenia.rtf" << QByteArray("{\\rtf1");
    QTest::newRow("pdf") << "PIT-37 (30).pdf" << QByteArray("%PDF-1.4");
    QTest::newRow("text") << "Jak korzystać z katalogu.txt" << QByteArray("Dokument demonstracyjny");
}

void TestDemo::placeholders()
{
    // QFETCH finds a column by the variable's name, so nazwa and start must match the names given
    // to addColumn.
    QFETCH(QString, nazwa);
    QFETCH(QByteArray, start);
    const QByteArray body = DemoServer::placeholder(nazwa, QStringLiteral("A\\"));
    QVERIFY(body.startsWith(start));
}

// What make run shows: the full edition, every ribbon page, and rows in every register.
void TestDemo::wholeProgramWithRowsInEveryRegister()
{
    RecordingMessages messages;
    AppFixture f(Editions::mirvos);
    buildDemoInstallation(QStringLiteral(RENDO_DEMO_SOURCES), f.dir.path());
    f.gl->setFeatures({true, true});
    f.start({});
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    const Ribbon& ribbon = *f.gl->AdvToolBarPager1;
    for (int page = 0; page < ribbon.pageCount(); ++page)
        QVERIFY2(ribbon.isPageVisible(page), qPrintable(ribbon.page(page)->caption()));
    QCOMPARE(ribbon.page(0)->caption(), QStringLiteral("Bazy danych"));

    // The first entry is spelled as std::pair to fix the element type; the braces after it are
    // then converted to that type.
    for (const auto& [table, least] : {std::pair{"pracownicy", 5},
                                       {"spoznienia", 3},
                                       {"zwolnienia", 3},
                                       {"urlopy", 4},
                                       {"akta", 4},
                                       {"zatrudnienie", 4},
                                       {"kontrahenci", 6}}) {
        // Counted by SQL in the file itself, apart from the datasets checked below. An empty
        // answer or an error text turns into 0 and fails, as every minimum is above 0.
        const QString count =
            AppFixture::fileRows(f.fdb->adConnection1, QStringLiteral("select count(*) from %1").arg(table)).value(0);
        QVERIFY2(count.toInt() >= least, table);
    }
    QVERIFY(f.fdb->adprac.recordCount() >= 5);
    QVERIFY(f.fdb->adkontr.recordCount() >= 6);
    QVERIFY(f.fdb->adakta.recordCount() >= 4);
    QVERIFY(f.fdb->adauta.recordCount() >= 3);
    // The absences and the employment history belong to records that exist.
    QCOMPARE(AppFixture::fileRows(f.fdb->adConnection1,
                                  "select count(*) from spoznienia where idprac not in (select id from pracownicy)"),
             QStringList({"0"}));
    QCOMPARE(AppFixture::fileRows(f.fdb->adConnection1,
                                  "select count(*) from zatrudnienie where id not in (select id from akta)"),
             QStringList({"0"}));
}

// The leave of the demo's employees counted, one mistyped PESEL among the personnel files, the contractors'
// identifiers valid, and a file to try the import on.
void TestDemo::registersShowTheExtendedFeatures()
{
    // The leave, seniority and deadline texts below depend on today's date, so the day is fixed
    // before anything is built or started.
    Clock::setToday(QDate(2026, 12, 16));
    RecordingMessages messages;
    AppFixture f(Editions::mirvos);
    buildDemoInstallation(QStringLiteral(RENDO_DEMO_SOURCES), f.dir.path());
    // The dialogs are declared after the fixture, so they go before the database and window they
    // refer to; Dialogs only holds their addresses.
    Tdprac dprac(*f.fdb, f.gl.get());
    Tspozn spozn(*f.fdb, f.gl.get());
    Tl44 l44(*f.fdb, f.gl.get());
    Turlopy1 urlopy1(*f.fdb, f.gl.get());
    Dialogs d;
    d.dprac = &dprac;
    d.spozn = &spozn;
    d.l44 = &l44;
    d.urlopy1 = &urlopy1;
    f.gl->setFeatures({true, true});
    f.start(d);
    f.gl->showWorkArea(1);
    Dataset& staff = f.fdb->adprac;
    for (int row = 0; row < staff.recordCount(); ++row)
        if (staff.value(row, staff.columnIndex("NAZWISKOIMIE")).toString() == QStringLiteral("Kamińska Katarzyna"))
            staff.setCurrentRow(row);
    // Her file: university (8 years) and work here since 01.04.2016, so 10 years long ago: 26 days. Of 2025's 26 she
    // took 5 working days (22, 23, 29, 30, 31 December; 24 December is a holiday from 2025), so 21 carried over,
    // used first by this year's 25.
    QCOMPARE(f.gl->employees()->leaveSummary->text(),
             QStringLiteral("Urlop w 2026 r.\nWymiar: 26 dni\nZaległy z 2025 r.: 21 dni, wykorzystano 21 dni, "
                            "zostało 0 dni\nWykorzystano: 25 dni roboczych (najpierw zaległy)\n"
                            "Na żądanie: 0 dni z 4\nZostało: 22 dni\nW polu „Pozostała liczba dni urlopu” wpisano 3"));
    // Moves the register to the named person and returns the summary's lines: 0 is the heading, 1
    // the entitlement, 2 the carried-over leave. The current row stays moved, and an unknown name
    // gives the summary of whoever was current before.
    const auto summaryOf = [&](const QString& name) {
        for (int row = 0; row < staff.recordCount(); ++row)
            if (staff.value(row, staff.columnIndex("NAZWISKOIMIE")).toString() == name)
                staff.setCurrentRow(row);
        return f.gl->employees()->leaveSummary->text().split('\n');
    };
    // 7 years elsewhere up to 3 years before the month's end, and 3 here: 10 years on 31.12.2026.
    QCOMPARE(summaryOf(QStringLiteral("Sikora Marek")).value(1),
             QStringLiteral("Wymiar: 26 dni od 31.12.2026 (10 lat stażu), wcześniej 20 dni"));
    // Half time since 01.03.2018 with a secondary school (4 years, its year not written): over 10 years, so
    // 26 × 1/2 = 13 days a year; of 2025's 13, four working days taken a year ago (16–19 December 2025).
    const QStringList half = summaryOf(QStringLiteral("Pawlak Ewa"));
    QCOMPARE(half.value(1), QStringLiteral("Wymiar: 13 dni, etat 1/2"));
    // 13 − 4 = 9 days carried over, none of them used this year.
    QCOMPARE(half.value(2), QStringLiteral("Zaległy z 2025 r.: 9 dni, wykorzystano 0 dni, zostało 9 dni"));
    // 30.09.2026 lies before the fixed 16.12.2026 and 9 days are still left, hence the line about
    // the missed deadline.
    QCOMPARE(half.value(3), QStringLiteral("Termin udzielenia zaległego urlopu (30.09.2026) minął"));
    // The leave on demand and the sick leave during a leave.
    const QStringList anna = summaryOf(QStringLiteral("Nowak Anna"));
    // Looked up as a whole line at any position, since the lines before it vary from person to
    // person.
    QVERIFY2(anna.contains(QStringLiteral("Na żądanie: 1 dzień z 4")), qPrintable(anna.join('|')));
    QVERIFY2(anna.contains(QStringLiteral("Zwolnienie L4 w czasie urlopu: 3 dni robocze wracają do wykorzystania")),
             qPrintable(anna.join('|')));
    // The people's deadlines: Nowak Anna's medical examination in 20 days, the carried-over leave of Pawlak Ewa.
    QStringList deadlines;
    // Each deadline becomes "what|subject|date", so one string comparison covers all three. The
    // list holds past dates too: 2026-09-30 is 77 days before the fixed day.
    for (const Deadline& d : Deadlines::read(*f.fdb).all)
        deadlines << d.what() + '|' + d.subject + '|' + d.date.toString(Qt::ISODate);
    QVERIFY2(deadlines.contains(QStringLiteral("Badania lekarskie|Nowak Anna|2027-01-05")),
             qPrintable(deadlines.join('\n')));
    // Counts the matches instead of using contains, so the same deadline listed twice fails as
    // well.
    QVERIFY2(
        deadlines.filter(QRegularExpression("^Urlop zaległy\\|Pawlak Ewa – 9 dni z 2025 r\\.\\|2026-09-30$")).size() ==
            1,
        qPrintable(deadlines.join('\n')));

    QStringList wrong;
    for (const QString& row : AppFixture::fileRows(f.fdb->adConnection1, "select NAZWISKOIMIE, PESEL, DATAURODZ, NIP, "
                                                                         "SERIADOW, NRDOW from akta")) {
        // split keeps empty cells, so a row without a NIP still has six parts and v[5] exists.
        const QStringList v = row.split('|');
        const auto card = Identifiers::idCardProblems(v[4], v[5]);
        // One problem in any identifier puts the name on the list. The PESEL is checked together
        // with the date of birth, so the two columns must agree.
        if (!Identifiers::peselProblem(v[1], QDate::fromString(v[2], Qt::ISODate)).isEmpty() ||
            !Identifiers::nipProblem(v[3]).isEmpty() || !card.series.isEmpty() || !card.number.isEmpty())
            wrong << v[0];
    }
    // An exact list: a second faulty file fails the test, and so does correcting the one that is
    // wrong on purpose.
    QCOMPARE(wrong, QStringList{"Mazur Tomasz"});
    const QStringList contractors =
        AppFixture::fileRows(f.fdb->adConnection1, "select NAZWA, NUP, REGON, NRRACH from kontrahenci");
    QList<std::pair<QString, QString>> known;
    for (const QString& row : contractors) {
        const QStringList v = row.split('|');
        QVERIFY2(Identifiers::nipProblem(v[1]).isEmpty() && Identifiers::regonProblem(v[2]).isEmpty() &&
                     Identifiers::bankAccountProblem(v[3]).isEmpty(),
                 qPrintable(row));
        // The number first, then the name: the register the import sample is compared with further
        // down.
        known.append({v[1], v[0]});
    }

    // Documents kept with a personnel file (in its part B), a sick leave, a vehicle and a contractor, the files
    // tied to their employees by key; each opens whole and is found by its words.
    QCOMPARE(AppFixture::fileRows(f.fdb->adConnection1,
                                  "select REJESTR, NAZWA, coalesce(CZESC, '') from zalaczniki order by REJESTR"),
             QStringList({"akta|Umowa o pracę – Nowak Anna.pdf|B", "kontrahenci|Umowa serwisowa.pdf|",
                          "zwolnienia|e-ZLA.pdf|"}));
    // Vehicles' documents lie behind another connection, in a table of their own.
    QCOMPARE(AppFixture::fileRows(f.fdb->aDConnection4, "select REJESTR, NAZWA from zalaczniki_pojazdow"),
             QStringList{"auta|Dowód rejestracyjny.pdf"});
    QCOMPARE(AppFixture::fileRows(f.fdb->adConnection1, "select count(*) from akta where IDPRAC is null"),
             QStringList{"0"});
    // The listing above has already shown that akta holds a document, so this loop can't pass by
    // having nothing to check.
    for (const Attachments::Document& d : f.fdb->attachments(QStringLiteral("akta")).documentsOf("akta")) {
        QString why;
        QVERIFY2(!f.fdb->attachments(QStringLiteral("akta")).bytes(d, 1 << 20, &why).isEmpty(), qPrintable(why));
        // The text is looked up by the content's hash, and is expected without the Polish letter:
        // "prace", though the file's name has "pracę".
        QVERIFY(f.fdb->attachments(QStringLiteral("akta")).text(d.sha256).contains(QStringLiteral("Umowa o prace")));
    }

    ContractorImport sample;
    sample.load(f.dir.filePath("kontrahenci-do-importu.csv"));
    sample.setRegister(known);
    // Nothing here sets the encoding or the separator: load() has to find both from the file.
    QCOMPARE(sample.encoding(), Csv::Encoding::Windows1250);
    QCOMPARE(sample.separator(), QLatin1Char(';'));
    const ContractorImport::Counts counts = sample.counts();
    // 4 imported + 1 invalid + 1 duplicate = 6, so each row is counted in one group.
    QCOMPARE(counts.rows, 6);
    QCOMPARE(counts.imported, 4);
    QCOMPARE(counts.invalid, 1);
    QCOMPARE(counts.duplicates, 1);
    // The name contains the separator itself, so this cell is whole only if quoted fields are
    // respected, and its Polish letters are right only if the encoding is.
    QCOMPARE(sample.cell(2, 0), QStringLiteral("Ślusarstwo Wójcik; usługi spawalnicze"));
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    Clock::setToday({});
}

// Read from the Makefile itself: make run and make test build the whole program; a release and a plain CMake
// build keep the program's own default edition and options.
void TestDemo::makeRunBuildsTheWholeProgram()
{
    QProcess make;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // When the tests themselves run under make, these would carry its options and variables into
    // the inner make and change the commands it prints.
    for (const char* name : {"EDITION", "MAKEFLAGS", "MFLAGS", "MAKELEVEL", "CMAKE_FLAGS", "BUILD"})
        environment.remove(QLatin1String(name));
    make.setProcessEnvironment(environment);
    make.setWorkingDirectory(QStringLiteral(RENDO_SOURCE_DIR));
    // With -n make prints the commands without running them, so nothing is configured or built.
    make.start(QStringLiteral("make"), {"-n", "configure", "release"});
    QVERIFY2(make.waitForFinished(30000), "make -n did not finish");
    QCOMPARE(make.exitCode(), 0);
    // A backslash at a line's end continues a command; joined, each command is one line to search.
    const QStringList lines =
        QString::fromUtf8(make.readAllStandardOutput()).replace(QLatin1String("\\\n"), QString()).split('\n');
    QString demo, release;
    for (const QString& line : lines) {
        // The space after "build" keeps "build-release" out of the demo's commands.
        if (line.contains("cmake -S . -B build ") || line.contains("-DRENDO_DEMO=ON"))
            demo += line;
        if (line.contains("-B build-release"))
            release += line;
    }
    // The closing quote matters: without it "MIRVOS 2015-DEKLARACJE" would match too.
    QVERIFY2(demo.contains("\"-DRENDO_EDITION=MIRVOS 2015\""), qPrintable(demo));
    QVERIFY(demo.contains("-DRENDO_SHOW_DATABASES=ON") && demo.contains("-DRENDO_EXTENDED=ON"));
    QVERIFY2(release.contains("\"-DRENDO_EDITION=MIRVOS 2015-DEKLARACJE\""), qPrintable(release));
    QVERIFY(release.contains("-DRENDO_SHOW_DATABASES=OFF") && release.contains("-DRENDO_EXTENDED=OFF"));

    // A plain CMake build doesn't go through the Makefile, so its defaults are read from
    // CMakeLists.txt.
    QFile lists(QStringLiteral(RENDO_SOURCE_DIR "/CMakeLists.txt"));
    QVERIFY(lists.open(QIODevice::ReadOnly));
    const QByteArray cmake = lists.readAll();
    QVERIFY(cmake.contains("set(RENDO_EDITION \"MIRVOS 2015-DEKLARACJE\" CACHE STRING"));
    for (const char* option : {"RENDO_SHOW_DATABASES", "RENDO_EXTENDED"}) {
        // MultilineOption lets ^ and $ match at each line; the option must stand on one line, as
        // the dot doesn't cross line ends.
        const QRegularExpression off(QStringLiteral("^option\\(%1 .* OFF\\)$").arg(QLatin1String(option)),
                                     QRegularExpression::MultilineOption);
        QVERIFY2(off.match(QString::fromUtf8(cmake)).hasMatch(), option);
    }
}

// The pictures are the ones make screenshots writes: each there, at the size it saves, shown by the read-me.
void TestDemo::readmeShowsThePictures()
{
    QFile readme(QStringLiteral(RENDO_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QByteArray text = readme.readAll();
    // The table drives the test: an entry added to it needs its file in docs and its link in the
    // read-me.
    for (const ReadmePicture& picture : readmePictures) {
        const QString path = QStringLiteral(RENDO_SOURCE_DIR "/docs/") + QLatin1String(picture.file);
        const QImage image(path);
        // A missing file and one that can't be decoded both give a null image.
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), picture.saved);
        // The brackets are those of a Markdown link, so a mere mention of the file's name isn't
        // enough.
        QVERIFY2(text.contains("(docs/" + QByteArray(picture.file) + ")"), picture.file);
    }
}

// Provides main() with the application object widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
