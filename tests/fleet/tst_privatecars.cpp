/*
 * Checks the refund for trips made in an employee's private car, first as plain calculation, then
 * through the window. The calculation tests work on trips and a rate table built in memory: one
 * asks for the rate of a vehicle on a day, the other for the sums of a month. The window test
 * seeds two employees, types four trips, and follows them into the label, the database, the grid
 * and the printed PDF. The clock is set before a test and given a null date after it, since the
 * day is shared by the whole program.
 */
#include "appfixture.h"
#include "chosenfiles.h"
#include "clock.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fkilometrowka.h"
#include "fleetarea.h"
#include "privatecars.h"
#include "recordingmessages.h"
#include "toolrun.h"
#include "userinput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace
{

// The window test relies on these rows: Kowalski is the employee it finds selected at the start,
// his id 501 comes back in the stored trips, and Nowak is one key press below him with no trips.
const char* const staffRows =
    "INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (501, 'Kowalski Jan'), (502, 'Nowak Anna');"
    "INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (501, '2026-01-07', 'korek');";

// The application with its vehicle card, started on the seeded staff. The rows go in before
// start(), so the windows opened later find them. The card is built on fdb and gl of the base and
// is owned here; as a member of the derived struct it is destroyed before them.
struct Window : AppFixture {
    Window() : AppFixture(Editions::transport)
    {
        seed("halvik.db", QString::fromUtf8(staffRows));
        card = std::make_unique<Tdauta>(*fdb, gl.get());
        gl->setFeatures({false, true});
        Dialogs d;
        // A plain pointer is handed over here; the unique_ptr keeps the ownership, so card must
        // stay set as long as the window is in use.
        d.dauta = card.get();
        start(d);
    }
    std::unique_ptr<Tdauta> card;
};

// The regulation of 2023, and one more as the next regulation would add it.
std::vector<PrivateCars::Rates> withANewRegulation()
{
    // Works on a copy, so the added row stays out of the table the program itself uses.
    std::vector<PrivateCars::Rates> table = PrivateCars::rates();
    table.push_back({QDate(2027, 1, 1), 9900, 12500, 7500, 4500, "a new regulation"});
    return table;
}

// The defaults describe a car above 900 cm³, so a trip given only an employee, a day and a
// distance is paid at that rate. Other vehicles need both the kind and the engine, as the moped
// with 0 does.
PrivateCars::Trip trip(qint64 employee, const QDate& date, qint64 km, const QString& kind = "samochód", int cm3 = 1598)
{
    PrivateCars::Trip t;
    t.employee = employee;
    t.date = date;
    t.km = km;
    t.kind = kind;
    t.engine = cm3;
    return t;
}

} // namespace

class TestPrivateCars : public QObject
{
    Q_OBJECT
    RegisterBackends m_backends;
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init()
    {
        m_backends.choose();
        // The month tested through the window is January, so with today in February it has to be
        // chosen by typing, and the trip of 2 February is already in the past.
        Clock::setToday(QDate(2026, 2, 3));
    }
    void cleanup() { Clock::setToday({}); }
    void rates_data();
    void rates();
    void monthSums_data();
    void monthSums();
    void typedAndPrinted();
};

// § 2 of the regulation as amended from 17 January 2023: 0,89 zł up to 900 cm³, 1,15 zł above, 0,69 zł a
// motorcycle, 0,42 zł a moped.
void TestPrivateCars::rates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("cm3");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("rate"); // ten-thousandths of a złoty; -1: none
    QTest::newRow("a car of 900 cm³ is the small one") << "samochód" << 900 << QDate(2023, 1, 17) << 8900;
    QTest::newRow("901 cm³ is above 900") << "samochód" << 901 << QDate(2023, 1, 17) << 11500;
    QTest::newRow("a motorcycle, whatever its engine") << "motocykl" << 1200 << QDate(2026, 5, 1) << 6900;
    QTest::newRow("a moped") << "motorower" << 0 << QDate(2026, 5, 1) << 4200;
    // One day before the first known rates: the vehicle is recognised, yet there is no rate, and
    // the test expects none rather than the nearest one.
    QTest::newRow("before the regulation known") << "samochód" << 1598 << QDate(2023, 1, 16) << -1;
    QTest::newRow("a car without its engine size") << "samochód" << 0 << QDate(2026, 5, 1) << -1;
    // One row more is a new regulation: from its day on, its rates.
    QTest::newRow("the day before a new regulation") << "samochód" << 1598 << QDate(2026, 12, 31) << 11500;
    QTest::newRow("the day of a new regulation") << "samochód" << 1598 << QDate(2027, 1, 1) << 12500;
}

void TestPrivateCars::rates()
{
    QFETCH(QString, kind);
    QFETCH(int, cm3);
    QFETCH(QDate, day);
    QFETCH(int, rate);
    const auto vehicle = PrivateCars::vehicleOf(kind, cm3);
    // Either step may end without a value: the vehicle may not be recognised, or its day may have
    // no rate. Both come out as an empty optional, which becomes -1 below. The optional vehicle is
    // dereferenced only when it is set.
    const auto found = vehicle ? PrivateCars::rate(*vehicle, day, withANewRegulation()) : std::nullopt;
    QCOMPARE(found.value_or(-1), rate);
}

void TestPrivateCars::monthSums_data()
{
    QTest::addColumn<int>("old"); // a rate of four decimals, as the 2007 regulation's, for rounding; 0: none
    QTest::addColumn<qint64>("km");
    QTest::addColumn<qint64>("grosze");
    // January of 501: 120 + 35 + 257 km by car above 900 cm³, 30 km by moped; February's and 502's do not count:
    // 412 × 1,15 = 473,80 and 30 × 0,42 = 12,60.
    QTest::newRow("a month at two rates") << 0 << qint64(442) << qint64(47380 + 1260);
    // 12 + 25 km at 0,8358 zł: 37 × 0,8358 = 30,9246, so 30,92 (trip by trip it would be 10,03 + 20,90 = 30,93).
    QTest::newRow("rounded once a month") << 8358 << qint64(37) << qint64(3092);
}

void TestPrivateCars::monthSums()
{
    QFETCH(int, old);
    QFETCH(qint64, km);
    QFETCH(qint64, grosze);
    std::vector<PrivateCars::Trip> trips;
    std::vector<PrivateCars::Rates> table = PrivateCars::rates();
    if (old) {
        // The whole table is replaced, not extended: with the 2023 row still in it, trips of
        // January 2026 would take the newer rate. The second amount is the one for a car above 900
        // cm³, which the default trip is.
        table = {{QDate(2007, 3, 1), 5214, old, 2302, 1382, "older"}};
        trips = {trip(501, QDate(2026, 1, 5), 12), trip(501, QDate(2026, 1, 9), 25)};
    } else {
        trips = {trip(501, QDate(2026, 1, 5), 120),  trip(501, QDate(2026, 1, 12), 35),
                 trip(501, QDate(2026, 1, 28), 257), trip(501, QDate(2026, 1, 30), 30, "motorower", 0),
                 trip(501, QDate(2026, 2, 2), 80),   trip(502, QDate(2026, 1, 20), 55)};
    }
    // The 17th stands for its whole month: trips from the 5th to the 30th count, those of 2
    // February and of employee 502 do not.
    const PrivateCars::Month m = PrivateCars::month(trips, 501, QDate(2026, 1, 17), table);
    QCOMPARE(m.km, km);
    QCOMPARE(m.grosze, grosze);
    QVERIFY(m.problems.isEmpty());
}

// Trips typed for an employee through the window, the month's refund, the store read back, the month printed.
void TestPrivateCars::typedAndPrinted()
{
    // Declared before the window, so it is destroyed after it and can still record while the
    // window closes.
    RecordingMessages messages;
    Window w;
    Tkilometrowka* k = w.gl->fleet()->ButtonKilometrowkaClick();
    QVERIFY(k && k->isVisible());
    QCOMPARE(k->ComboPracownik->currentText(), QStringLiteral("Kowalski Jan"));
    k->EditMiesiac->setFocus(Qt::TabFocusReason);
    // Digits only, without separators: 15 January 2026. The label below then speaks of the whole
    // month, so the day itself does not matter.
    QTest::keyClicks(k->EditMiesiac, "15012026");
    // Adds one trip as a user would. An empty plate or engine size leaves that field as the dialog
    // opened it, which is how the later trips show that the vehicle is carried over from the one
    // before.
    const auto type = [&](const QString& date, const QString& from, const QString& to, const QString& purpose,
                          const QString& km, const QString& plate, const QString& cm3) {
        k->ButtonDodaj->click();
        Tdkilometr& d = *k->dialog();
        QVERIFY(d.isVisible());
        d.EditData->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(d.EditData, date);
        retype(d.EditSkad, from);
        retype(d.EditDokad, to);
        retype(d.EditCel, purpose);
        retype(d.EditKm, km);
        if (!plate.isEmpty())
            retype(d.EditNrRej, plate);
        if (!cm3.isEmpty())
            retype(d.EditPojemnosc, cm3);
        d.okButton()->click();
        // The dialog closing is the sign that the trip was accepted. If it stays open, the
        // recorded messages are printed as the reason.
        QVERIFY2(!d.isVisible(), qPrintable(messages.texts().join('\n')));
    };
    type("05012026", "Warszawa", "Radom", "Spotkanie z klientem", "120", "WI 12345", "1598");
    type("12012026", "Warszawa", "Piaseczno", "Odbiór dokumentów", "35", "", ""); // the same car as before
    type("28012026", "Warszawa", "Łódź", "Szkolenie", "257", "", "");
    type("02022026", "Warszawa", "Ząbki", "Zakupy", "20", "", "");
    QCOMPARE(k->LabelSuma->text(),
             QStringLiteral("styczeń 2026: 412 km, do zwrotu 473,80 zł (412 km × 1,15 zł = 473,80 zł)"));
    // A picture is saved only when the environment variable names a directory; the checks do not
    // depend on it.
    if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
        k->grab().save(QDir(shots).filePath("kilometrowka.png"));
    QCOMPARE(w.stored(w.fdb->aDConnection4, "select IDPRAC, PRACOWNIK, NRREJ, POJAZD, POJEMNOSC, DATA, SKAD, DOKAD, "
                                            "CEL, KM from kilometrowka order by DATA"),
             QStringList({"501|Kowalski Jan|WI 12345|samochód|1598|2026-01-05|Warszawa|Radom|Spotkanie z klientem|120",
                          "501|Kowalski Jan|WI 12345|samochód|1598|2026-01-12|Warszawa|Piaseczno|Odbiór dokumentów|35",
                          "501|Kowalski Jan|WI 12345|samochód|1598|2026-01-28|Warszawa|Łódź|Szkolenie|257",
                          "501|Kowalski Jan|WI 12345|samochód|1598|2026-02-02|Warszawa|Ząbki|Zakupy|20"}));
    // Another employee's list is his own.
    k->ComboPracownik->setFocus(Qt::TabFocusReason);
    QTest::keyClick(k->ComboPracownik, Qt::Key_Down);
    QCOMPARE(k->GridKilometrowka->model()->rowCount(), 0);
    QTest::keyClick(k->ComboPracownik, Qt::Key_Up);
    // Four rows, February's trip among them: the grid is not limited to the chosen month, though
    // the sum and the printout are.
    QCOMPARE(k->GridKilometrowka->model()->rowCount(), 4);

    const QString pdf = w.dir.filePath("kilometrowka.pdf");
    {
        ChosenFiles chosen({pdf});
        k->ButtonDrukuj->click();
    }
    const QString text = pdfWrittenText(pdf);
    // The refund per trip is distance times rate: 120 × 1,15 = 138,00 and 257 × 1,15 = 295,55.
    // With 40,25 for the 35 km they make the 473,80 of the summary.
    for (const char* element :
         {"EWIDENCJA PRZEBIEGU POJAZDU NIEBĘDĄCEGO WŁASNOŚCIĄ PRACODAWCY", "za styczeń 2026",
          "Pracownik (używający pojazdu): Kowalski Jan", "WI 12345, samochód, 1598 cm³",
          "1 05.01.2026 Warszawa – Radom Spotkanie z klientem 120 1,15 zł 138,00 zł",
          "3 28.01.2026 Warszawa – Łódź Szkolenie 257 1,15 zł 295,55 zł",
          "Podsumowanie miesiąca: 412 km, do zwrotu 473,80 zł", "podpis pracownika", "podpis pracodawcy"})
        QVERIFY2(text.contains(QString::fromUtf8(element)), qPrintable(QString::fromUtf8(element) + "\n" + text));
    QVERIFY(!text.contains("Ząbki")); // February's trip is not January's
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
}

QTEST_MAIN(TestPrivateCars)
#include "tst_privatecars.moc"
