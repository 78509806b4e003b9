/*
 * Checks a vehicle's mileage log on two levels. The period-closing and log-ending rules are called
 * directly on entries built in memory, with one table row for each outcome. The last test drives
 * the vehicle card instead: trips are typed into its dialogs, the card is saved, and the stored
 * rows and the printed PDF are read back. Its steps depend on each other, since the correction and
 * the printout need the January period that was saved earlier. The expected Polish messages are
 * compared as text, including the non-breaking space in numbers such as 120 450.
 */
#include "appfixture.h"
#include "chosenfiles.h"
#include "clock.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fdprzejazd.h"
#include "fleetarea.h"
#include "fleetcard.h"
#include "mileagelog.h"
#include "mileagepage.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "toolrun.h"
#include "userinput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

namespace
{

// The tests open vehicle 11, and its registration number is expected again in the stored log
// header and on the printout.
const char* const fleetRows = "INSERT INTO auta (id, NRREJ, MARKA, TYP) VALUES (11, 'WE 111', 'Fiat', 'Ducato'),"
                              " (12, 'WE 222', 'Ford', 'Transit');";
// The ids matter: a driver typed under one of these names is expected with 501 or 502 in IDPRAC,
// while a name that isn't here is stored with that column empty.
const char* const staffRows = "INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (501, 'Kowalski Jan'), (502, 'Nowak "
                              "Anna');";

// Adds the log page's own steps to the card fixture, so that a test reads as what a user types and
// clicks. The log helpers reach through the card, so they are called inside the work passed to
// withVehicle.
struct Fleet : FleetCard {
    Fleet() : FleetCard(fleetRows, staffRows) {}
    MileageLogPage& log() { return *card->mileageLog(); }
    // Hides the base version that takes a page, so each call here opens the card on the log page.
    void withVehicle(qint64 id, const std::function<void()>& work)
    {
        FleetCard::withVehicle(id, Tdauta::logPage, work);
    }
    // Types an entry into the open dialog and presses "Ok": a trip, or (with readings) a lent vehicle.
    struct Typed {
        // A filled "out" makes the entry a lent vehicle, and then from, to and km are not typed;
        // otherwise "back" is ignored. An empty date leaves the one already in the dialog, which
        // the corrections rely on.
        QString date, purpose, from, to, km, driver, out = {}, back = {};
    };
    // Needs the dialog to be open already, by the add or the correct button. It doesn't check that
    // "Ok" was accepted: a refused entry leaves the dialog open, so the caller looks at the dialog
    // or the messages.
    void type(const Typed& t)
    {
        Tdprzejazd& d = *log().dialog();
        QVERIFY(d.isVisible());
        const bool lent = !t.out.isEmpty();
        // Space toggles the box, so it is pressed only when the state differs from the wanted one.
        // Pressing it every time would turn a box that is already right into the wrong kind of
        // entry.
        if (d.CheckUdostepnienie->isChecked() != lent)
            QTest::keyClick(d.CheckUdostepnienie, Qt::Key_Space);
        if (!t.date.isEmpty()) {
            d.EditData->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(d.EditData, t.date);
        }
        retype(d.EditCel, t.purpose);
        if (!lent) {
            retype(d.EditSkad, t.from);
            retype(d.EditDokad, t.to);
            retype(d.EditKm, t.km);
        } else {
            retype(d.EditLicznikWyd, t.out);
            retype(d.EditLicznikZwr, t.back);
        }
        // The name goes into the combo's edit line rather than being picked from its list, so a
        // driver from outside the staff can be entered the same way.
        retype(d.ComboKierowca->lineEdit(), t.driver);
        d.okButton()->click();
    }
    void add(const Typed& t)
    {
        log().przejazdyAdd->click();
        type(t);
    }
    // Finds the row by the entry number shown in the first column, not by position, so the grid's
    // sort order doesn't matter.
    void selectEntry(int number)
    {
        DBGrid* grid = log().przejazdyList;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toString() == QString::number(number))
                clickRow(grid, r);
        // Checks that the dataset followed the click. It also catches a number that is in no row,
        // because then nothing was clicked.
        QCOMPARE(fdb->adprzejazdy.fieldValue("LP").toInt(), number);
    }
};

// Builds an entry in which only the number, date, kilometres and corrected entry vary; purpose,
// route and driver are fixed. A "corrects" of 0 means an ordinary trip, otherwise it is the number
// of the entry being replaced.
MileageLog::Entry trip(int number, const QDate& date, qint64 km, int corrects = 0)
{
    MileageLog::Entry e;
    e.number = number;
    e.date = date;
    e.purpose = QStringLiteral("Dostawa");
    e.from = QStringLiteral("Warszawa");
    e.to = QStringLiteral("Radom");
    e.km = km;
    e.driver = QStringLiteral("Kowalski Jan");
    e.corrects = corrects;
    return e;
}

} // namespace

class TestMileageLog : public QObject
{
    Q_OBJECT
    RegisterBackends m_backends;
private slots:
    // Qt Test runs every test function once for each row of this global table, so the tests repeat
    // for each backend listed there.
    void initTestCase_data() { RegisterBackends::table(); }
    void init()
    {
        m_backends.choose();
        // A fixed day makes the closing date predictable: the last test expects 2026-02-03 in the
        // stored period and 03.02.2026 on the printout.
        Clock::setToday(QDate(2026, 2, 3));
    }
    // Runs after each data row, also after a failed one, so the fixed day doesn't outlast the test
    // that needed it.
    void cleanup() { Clock::setToday({}); }
    void closingAPeriod_data();
    void closingAPeriod();
    void endingTheLog_data();
    void endingTheLog();
    void aMonthTypedClosedAndCorrected();
};

// Worked out by hand from art. 86a ust. 7 pkt 3–5: the log starts on 1 January 2026 at 120 000 km; January's trips
// are 105, 80 and 245 km (430 km) and a correction replaces the 80 km one; February is closed after January.
void TestMileageLog::closingAPeriod_data()
{
    QTest::addColumn<QString>("closed");   // "month@odometer;…" closed before
    QTest::addColumn<QString>("corrects"); // "km" of a correction of entry 2, or empty
    QTest::addColumn<qint64>("endKm");
    QTest::addColumn<QString>("month"); // the period closed, or empty when refused
    QTest::addColumn<qint64>("periodKm");
    QTest::addColumn<QString>("problem");
    // 105 + 80 + 245 = 430 km, and 120 000 + 430 = 120 430, so the entries and the odometer agree.
    QTest::newRow("adds up") << ""
                             << "" << qint64(120430) << "2026-01" << qint64(430) << "";
    // The odometer rose by 450 km against 430 km of entries, which leaves 20 km unaccounted for.
    // The expected text stops before the advice, which the test function appends.
    QTest::newRow("20 km missing")
        << ""
        << "" << qint64(120450) << "" << qint64(0)
        << "Wpisy okresu 01.2026 dają 430 km, a stan licznika wzrósł o 450 km (z 120\u00A0000 km do 120\u00A0450 km): "
           "brakuje 20 km.";
    QTest::newRow("10 km too many")
        << ""
        << "" << qint64(120420) << "" << qint64(0)
        << "Wpisy okresu 01.2026 dają 430 km, a stan licznika wzrósł o 420 km (z 120\u00A0000 km do 120\u00A0420 km): "
           "wpisano o 10 km za dużo.";
    // The correction's 100 km take the place of the 80: 450 km.
    QTest::newRow("a correction counts instead") << ""
                                                 << "100" << qint64(120450) << "2026-01" << qint64(450) << "";
    // February starts where January ended; it has no trips.
    QTest::newRow("the next period from the last end") << "2026-01@120430"
                                                       << "" << qint64(120430) << "2026-02" << qint64(0) << "";
    // 119 000 is below the starting 120 000, so the message is about the reading itself and no
    // difference in kilometres is worked out.
    QTest::newRow("an odometer going back") << ""
                                            << "" << qint64(119000) << "" << qint64(0)
                                            << "Stan licznika na koniec okresu 01.2026 (119\u00A0000 km) jest mniejszy "
                                               "niż na jego początku (120\u00A0000 km).";
}

// Builds January's three trips, adds the row's correction and closed periods, and tries to close
// the next period at endKm. A row expects either a month with its kilometres or a problem text,
// never both.
void TestMileageLog::closingAPeriod()
{
    QFETCH(QString, closed);
    QFETCH(QString, corrects);
    QFETCH(qint64, endKm);
    QFETCH(QString, month);
    QFETCH(qint64, periodKm);
    QFETCH(QString, problem);
    // The null date and the -1 mean that the log has no end yet; -1 is the "no reading" value that
    // the ending test uses too.
    const MileageLog::Header header{"WE 111", QDate(2026, 1, 1), 120000, {}, -1};
    std::vector<MileageLog::Entry> entries{trip(1, QDate(2026, 1, 5), 105), trip(2, QDate(2026, 1, 12), 80),
                                           trip(3, QDate(2026, 1, 28), 245)};
    // The correction is dated like entry 2, so it falls in the same period. With 100 km in place
    // of 80 the sum is 105 + 100 + 245 = 450.
    if (!corrects.isEmpty())
        entries.push_back(trip(4, QDate(2026, 1, 12), corrects.toLongLong(), 2));
    std::vector<MileageLog::Period> periods;
    // "2026-01@120430" gives the month 2026-01 ended at 120 430 km, and an empty string gives no
    // period. The 430 km is fixed, so it fits only January with its original trips; another closed
    // month in the table would need its own figure.
    for (const QString& p : closed.split(';', Qt::SkipEmptyParts))
        periods.push_back({p.section('@', 0, 0), p.section('@', 1).toLongLong(), 430, QDate(2026, 2, 1), "J. K."});
    const MileageLog::Closing c = MileageLog::close(header, entries, periods, endKm, QDate(2026, 3, 2), "Jan Kowalski");
    // A refused closing has no period, which is compared as an empty month and 0 km.
    QCOMPARE(c.period ? c.period->month : QString(), month);
    QCOMPARE(c.period ? c.period->km : 0, periodKm);
    // A difference is told with what to do about it.
    const QString advice = QStringLiteral(" Dopisz brakujące przejazdy albo popraw wpisy lub stan licznika.");
    // Only the two rows about a difference contain "km): ", so only they get the advice. The
    // odometer going back has its "km)" followed by other text and is compared as it stands.
    QCOMPARE(c.problem, problem.contains("km): ") ? problem + advice : problem);
}

// art. 86a ust. 7 pkt 2, 3 and 5: the day the log ends and the odometer on it, which is its last period's end.
void TestMileageLog::endingTheLog_data()
{
    QTest::addColumn<QDate>("end");
    QTest::addColumn<qint64>("endKm");
    QTest::addColumn<bool>("januaryClosed");
    QTest::addColumn<QString>("problem");
    QTest::newRow("the last period closed at that reading") << QDate(2026, 1, 31) << qint64(120430) << true << "";
    // The end needn't be the last day of the month: the latest trip is on the 28th, so 29 January
    // leaves no entry behind it.
    QTest::newRow("ended within the month") << QDate(2026, 1, 29) << qint64(120430) << true << "";
    // -1 also differs from the period's 120 430, yet the missing reading is the problem expected.
    QTest::newRow("no reading") << QDate(2026, 1, 31) << qint64(-1) << true
                                << "Wpisz stan licznika na dzień zakończenia ewidencji.";
    QTest::newRow("the last period open") << QDate(2026, 1, 31) << qint64(120430) << false
                                          << "Przed zakończeniem ewidencji zamknij jej ostatni okres (01.2026) ze "
                                             "stanem licznika na dzień zakończenia.";
    QTest::newRow("another reading than the period's end")
        << QDate(2026, 1, 31) << qint64(120500) << true
        << "Stan licznika na dzień zakończenia (120\u00A0500 km) różni się od stanu na koniec ostatniego okresu "
           "(120\u00A0430 km).";
    // The reading matches the closed period here, so the trip of 28 January is the only thing
    // against ending on the 20th.
    QTest::newRow("an entry after the end")
        << QDate(2026, 1, 20) << qint64(120430) << true
        << "Wpis nr 3 (28.01.2026) jest późniejszy niż dzień zakończenia ewidencji.";
    // All three trips are later than this day and 120 000 differs from the period's end, so the
    // row also fixes which problem is told first: the one about the start.
    QTest::newRow("before the start") << QDate(2025, 12, 31) << qint64(120000) << true
                                      << "Dzień zakończenia ewidencji jest wcześniejszy niż dzień jej rozpoczęcia.";
}

// The end day and reading are put in the header, and endProblem is asked about it together with
// the entries and periods. An empty answer means that the log may end.
void TestMileageLog::endingTheLog()
{
    QFETCH(QDate, end);
    QFETCH(qint64, endKm);
    QFETCH(bool, januaryClosed);
    QFETCH(QString, problem);
    const MileageLog::Header header{"WE 111", QDate(2026, 1, 1), 120000, end, endKm};
    const std::vector<MileageLog::Entry> entries{trip(1, QDate(2026, 1, 5), 105), trip(2, QDate(2026, 1, 12), 80),
                                                 trip(3, QDate(2026, 1, 28), 245)};
    std::vector<MileageLog::Period> periods;
    if (januaryClosed)
        periods.push_back({"2026-01", 120430, 430, QDate(2026, 2, 1), "J. K."});
    QCOMPARE(MileageLog::endProblem(header, entries, periods), problem);
}

// A month of trips typed on the card (one of them a lent vehicle, one with a driver from outside the staff), the
// period refused with the difference named and closed once it adds up, a change to its trip refused, a correction
// entry, and the printout holding every element of art. 86a ust. 7 and 8.
void TestMileageLog::aMonthTypedClosedAndCorrected()
{
    // Declared before the fixture, so it is destroyed after it and still records whatever the card
    // shows while closing.
    RecordingMessages messages;
    Fleet f;
    f.withVehicle(11, [&] {
        QCOMPARE(f.card->PageControl1->tabText(Tdauta::logPage), QStringLiteral("Ewidencja przebiegu"));
        f.log().EditEwidOd->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.log().EditEwidOd, "01012026");
        retype(f.log().EditEwidLicznikOd, "120 000");
        f.add({"05012026", "Spotkanie z klientem", "Warszawa", "Radom", "105", "Kowalski Jan"});
        f.add({"12012026", "Dostawa towaru", "Radom", "Kielce", "80", "Nowak Anna"});
        // Route and kilometres are left blank for a lent vehicle; its distance comes from the
        // readings, 120 400 - 120 185 = 215 km.
        f.add({"20012026", "Wynajem dla kontrahenta", "", "", "", "Zieliński Piotr", "120185", "120400"});
        f.add({"28012026", "Serwis", "Warszawa", "Piaseczno", "30", "Adam Mały"});
        QCOMPARE(f.log().dialog()->isVisible(), false);
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
        // 105 + 80 + 215 + 30 = 430 km, the odometer says 450.
        f.log().ButtonZamknijOkres->click();
        // The button's click returns while the closing dialog is still open, which lets the test
        // fill it in from the next lines.
        Tdokres& closing = *f.log().closing();
        QCOMPARE(closing.LabelOkres->text(),
                 QStringLiteral("Okres 01.2026: stan licznika na początku 120\u00A0000 km; wpisy okresu dają 430 km."));
        retype(closing.EditLicznik, "120450");
        retype(closing.EditZatwierdzil, "Jan Kowalski, prezes zarządu");
        closing.okButton()->click();
        QCOMPARE(messages.last(), QStringLiteral("Wpisy okresu 01.2026 dają 430 km, a stan licznika wzrósł o 450 km (z "
                                                 "120\u00A0000 km do 120\u00A0450 km): brakuje 20 km. Dopisz brakujące "
                                                 "przejazdy albo popraw wpisy lub stan licznika."));
        // A refusal keeps the dialog open with what was typed, so it has to be cancelled before
        // the missing trip can be added.
        QVERIFY(closing.isVisible());
        closing.cancelButton()->click();
        // These 20 km bring the entries to 450 km, so the reading refused above is now accepted.
        f.add({"30012026", "Zakup materiałów", "Warszawa", "Ząbki", "20", "Kowalski Jan"});
        f.log().ButtonZamknijOkres->click();
        retype(closing.EditLicznik, "120450");
        retype(closing.EditZatwierdzil, "Jan Kowalski, prezes zarządu");
        closing.okButton()->click();
        QVERIFY(!closing.isVisible());
        // With RENDO_SHOTS set to a folder, a picture of the card is saved there; without it the
        // step is skipped and the test's result is the same.
        if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
            f.card->grab().save(QDir(shots).filePath("karta-ewidencja.png"));
        f.card->AdvGlowButton25->click();
    });
    QVERIFY(!f.card->isVisible());
    // The empty part after the last bar is DATADO: the log has no end date.
    QCOMPARE(f.stored(f.fdb->aDConnection4, "select IDAUTA, NRREJ, DATAOD, LICZNIKOD, DATADO from ewidencje"),
             QStringList{"11|WE 111|2026-01-01|120000|"});
    // Entry 3 shows the lent vehicle: computed kilometres, both readings and no route. Entries 3
    // and 4 have no IDPRAC because their drivers are not in staffRows.
    QCOMPARE(f.stored(f.fdb->aDConnection4, "select LP, DATA, CEL, SKAD, DOKAD, KM, KIEROWCA, IDPRAC, UDOSTEPNIENIE, "
                                            "LICZNIKWYD, LICZNIKZWR, KORYGUJE from przejazdy order by LP"),
             QStringList({"1|2026-01-05|Spotkanie z klientem|Warszawa|Radom|105|Kowalski Jan|501|0|||",
                          "2|2026-01-12|Dostawa towaru|Radom|Kielce|80|Nowak Anna|502|0|||",
                          "3|2026-01-20|Wynajem dla kontrahenta|||215|Zieliński Piotr||1|120185|120400|",
                          "4|2026-01-28|Serwis|Warszawa|Piaseczno|30|Adam Mały||0|||",
                          "5|2026-01-30|Zakup materiałów|Warszawa|Ząbki|20|Kowalski Jan|501|0|||"}));
    QCOMPARE(f.stored(f.fdb->aDConnection4, "select IDAUTA, OKRES, LICZNIK, KM, ZAMKNIETO, ZATWIERDZIL from okresy"),
             QStringList{"11|2026-01|120450|450|2026-02-03|Jan Kowalski, prezes zarządu"});

    // Without this, messages.last() could still return a text from the first visit to the card.
    messages.clear();
    f.withVehicle(11, [&] {
        // The closed period's trips stay as they are.
        f.selectEntry(2);
        f.log().przejazdyEdit->click();
        QVERIFY(!f.log().dialog()->isVisible());
        QVERIFY(messages.last().startsWith("Wpis nr 2 należy do zamkniętego okresu 01.2026"));
        f.log().przejazdyDelete->click();
        QVERIFY(messages.last().startsWith("Wpis nr 2 należy do zamkniętego okresu 01.2026"));
        // The day lies in the closed January, so the dialog's own "Ok" refuses it, unlike the
        // correction further down, which gets past the dialog.
        f.add({"15012026", "Dostawa", "Radom", "Kielce", "10", "Nowak Anna"});
        QVERIFY(messages.last().startsWith("Okres 01.2026 jest zamknięty"));
        QVERIFY(f.log().dialog()->isVisible());
        f.log().dialog()->cancelButton()->click();
        // A correction that would change January's kilometres is refused at the card's "Ok".
        f.selectEntry(2);
        f.log().przejazdyCorrect->click();
        QCOMPARE(f.log().dialog()->EditCel->text(), QStringLiteral("Dostawa towaru"));
        // The empty date keeps entry 2's 12 January. 90 km in place of 80 makes January 460 km
        // against the 450 the odometer shows, hence 10 km too many.
        f.type({"", "Dostawa towaru do klienta", "Radom", "Kielce", "90", "Nowak Anna"});
        QVERIFY(!f.log().dialog()->isVisible());
        f.card->AdvGlowButton25->click();
        QVERIFY(f.card->isVisible());
        QVERIFY(messages.last().contains("wpisano o 10 km za dużo"));
        // Leaves the card without saving, so the refused correction is dropped and the count below
        // is still 5.
        f.card->AdvGlowButton26->click();
    });
    QCOMPARE(f.stored(f.fdb->aDConnection4, "select count(*) from przejazdy"), QStringList{"5"});
    f.withVehicle(11, [&] {
        f.selectEntry(2);
        f.log().przejazdyCorrect->click();
        // The correction takes number 6, the next after the five stored entries; the one abandoned
        // before has not used it up.
        QVERIFY(f.log().dialog()->LabelWpis->text().contains("korekta wpisu nr 2, zapisana jako wpis nr 6"));
        // Only the purpose changes. With the same 80 km January still adds up to 450, so the card
        // accepts a correction to a closed period.
        f.type({"", "Dostawa towaru do klienta", "Radom", "Kielce", "80", "Nowak Anna"});
        f.card->AdvGlowButton25->click();
    });
    QVERIFY(!f.card->isVisible());
    QCOMPARE(f.stored(f.fdb->aDConnection4, "select LP, DATA, CEL, KM, KORYGUJE from przejazdy where LP = 6"),
             QStringList{"6|2026-01-12|Dostawa towaru do klienta|80|2"});

    // The printout, read by pdftotext: every element the act lists.
    const QString pdf = f.dir.filePath("ewidencja.pdf");
    f.withVehicle(11, [&] {
        // Answers the print button's question for a file name with this path. The count of
        // questions asked shows that the button asked exactly once.
        ChosenFiles chosen({pdf});
        f.log().ButtonDrukujEwidencje->click();
        QCOMPARE(chosen.asked.size(), 1);
        f.card->AdvGlowButton26->click();
    });
    const QString text = pdfWrittenText(pdf);
    // QFile::copy doesn't overwrite, so a PDF already in that folder stays as it was.
    if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
        QFile::copy(pdf, QDir(shots).filePath("ewidencja.pdf"));
    // The first text names the element in a failure message; the second is a regular expression,
    // so literal parentheses in it must be escaped.
    const std::pair<const char*, const char*> elements[] = {
        {"ust. 7 pkt 1: the registration number", "Numer rejestracyjny pojazdu samochodowego: WE 111"},
        {"ust. 7 pkt 2: the day the log starts", "Dzień rozpoczęcia prowadzenia ewidencji: 01.01.2026"},
        {"ust. 7 pkt 3: the odometer on that day", "Stan licznika na dzień rozpoczęcia prowadzenia ewidencji: "
                                                   "120\u00A0000 km"},
        {"ust. 7 pkt 4 lit. a: the entry's number", "Nr wpisu"},
        {"ust. 7 pkt 4 lit. b: the date and purpose", "Data wyjazdu Cel wyjazdu"},
        {"ust. 7 pkt 4 lit. c: the route", "Opis trasy \\(skąd – dokąd\\)"},
        {"ust. 7 pkt 4 lit. d: the kilometres", "Liczba przejechanych kilometrów"},
        {"ust. 7 pkt 4 lit. e: the driver", "Imię i nazwisko osoby kierującej pojazdem"},
        {"ust. 7 pkt 4: a trip", "1 05.01.2026 Spotkanie z klientem Warszawa – Radom 105 Kowalski Jan"},
        {"ust. 7 pkt 4: a driver from outside", "30 Adam Mały"},
        {"ust. 7 pkt 4: confirmed by the taxpayer",
         "Potwierdzenie podatnika: wpisy osób kierujących pojazdem w okresie "
         "01.2026 potwierdzam zgodnie z prawdą. Potwierdził\\(a\\): Jan "
         "Kowalski, prezes zarządu, dnia 03.02.2026"},
        {"ust. 7 pkt 3: the odometer at the period's end", "Stan licznika na koniec okresu rozliczeniowego 01.2026: "
                                                           "120\u00A0450 km"},
        {"ust. 7 pkt 5: the kilometres at the period's end", "Liczba przejechanych kilometrów na koniec okresu: w "
                                                             "okresie 450 km, od dnia rozpoczęcia ewidencji 450 km"},
        {"ust. 8 pkt 1–2: a lent vehicle's number, date and purpose",
         "3 20.01.2026 Udostępnienie pojazdu, cel: Wynajem dla kontrahenta"},
        {"ust. 8 pkt 3 and 5: the odometer when lent and returned",
         "Stan licznika na dzień udostępnienia: 120\u00A0185 km; stan licznika na dzień zwrotu: 120\u00A0400 km"},
        {"ust. 8 pkt 4 and 6: its kilometres and the borrower",
         "215 Zieliński Piotr \\(osoba, której udostępniono pojazd\\)"},
        {"a correction says what it corrects", "6 12.01.2026 Dostawa towaru do klienta Radom – Kielce 80 Nowak Anna "
                                               "korekta wpisu nr 2"},
        {"ust. 7 pkt 2, 3, 5: the log goes on (no end yet)", "Ewidencja jest prowadzona nadal"},
    };
    // Spaces become "\s+" because the PDF's text may break a phrase across lines. Non-breaking
    // spaces are turned into plain ones first, or the second replacement would miss them: "120 450
    // km" ends up as "120\s+450\s+km". The first element not found ends the test and prints the
    // whole text.
    for (const auto& [element, pattern] : elements)
        QVERIFY2(text.contains(QRegularExpression(
                     QString::fromUtf8(pattern).replace(QChar(0xA0), ' ').replace(' ', QStringLiteral("\\s+")))),
                 qPrintable(QStringLiteral("%1 not in the printout:\n%2").arg(QString::fromUtf8(element), text)));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMileageLog)
#include "tst_mileagelog.moc"
