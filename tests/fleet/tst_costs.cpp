#include "appfixture.h"
#include "clock.h"
#include "costlist.h"
#include "databackup.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fdkoszt.h"
#include "fleetarea.h"
#include "fleetcard.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "userinput.h"
#include "vehiclecosts.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace
{

// Three vehicles with a policy each, and a contractor to choose as the supplier.
const char* const fleetRows =
    "INSERT INTO auta (id, NRREJ, MARKA, TYP, PRZEBIEG) VALUES (11, 'WE 111', 'Fiat', 'Ducato', '120000'),"
    " (12, 'WE 222', 'Ford', 'Transit', '80 500'), (13, 'WE 333', 'Iveco', 'Daily', NULL);"
    "INSERT INTO oc (IDAUTA, WAZNADO, UBEZPIECZYCIEL, NRPOLISY, WART) VALUES (11, '2026-12-31', 'PZU SA', 'OC-11', "
    "1250), (12, '2027-01-31', 'Warta', 'OC-12', 900);"
    "INSERT INTO wineta (IDAUTA, WAZNA, UBEZP, NRPOLISY, WARTOSC) VALUES (13, '2026-06-30', 'ASFINAG', 'AT-13', 96.4);";
const char* const contractorRows =
    "INSERT INTO kontrahenci (NAZWA, MIASTO, NUP) VALUES ('Orlen SA', 'Płock', '7740001454'),"
    " ('Auto-Serwis Nowak', 'Warszawa', '5252248481');";

struct Fleet : FleetCard {
    Fleet() : FleetCard(fleetRows, contractorRows) {}
    CostList& costs() { return *card->costs(); }
    Tdkoszt& dialog() { return *costs().dialog(); }

    // Opens the card on the vehicle ("Edytuj"), on its page "Koszty", and runs work inside it.
    void withVehicle(qint64 id, const std::function<void()>& work)
    {
        FleetCard::withVehicle(id, Tdauta::costsPage, work);
    }

    // Types a cost entry into the open dialog and presses "Ok". Empty fields are left empty; the kind is picked
    // from its list with the keyboard.
    struct Typed {
        QString date, km, kind, scope, supplier, net, vat, gross, litres, price;
        bool full = true, missed = false;
    };
    void type(const Typed& t)
    {
        Tdkoszt& d = dialog();
        QVERIFY(d.isVisible());
        d.EditData->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(d.EditData, t.date);
        retype(d.EditPrzebieg, t.km);
        if (!t.kind.isEmpty()) {
            // Down the list from its top, as a user picks from it with the arrows.
            d.ComboRodzaj->setFocus(Qt::TabFocusReason);
            QTest::keyClick(d.ComboRodzaj, Qt::Key_Home);
            for (int i = 0; i < d.ComboRodzaj->count() && d.ComboRodzaj->currentText() != t.kind; ++i)
                QTest::keyClick(d.ComboRodzaj, Qt::Key_Down);
            QCOMPARE(d.ComboRodzaj->currentText(), t.kind);
        }
        if (!t.scope.isEmpty())
            retype(d.ComboZakres->lineEdit(), t.scope);
        retype(d.ComboDostawca->lineEdit(), t.supplier);
        retype(d.EditNetto, t.net);
        retype(d.EditVat, t.vat);
        retype(d.EditBrutto, t.gross);
        if (d.GroupPaliwo->isEnabled()) {
            retype(d.EditLitry, t.litres);
            retype(d.EditCena, t.price);
            if (d.CheckPelny->isChecked() != t.full)
                QTest::keyClick(d.CheckPelny, Qt::Key_Space);
            if (d.CheckPominiete->isChecked() != t.missed)
                QTest::keyClick(d.CheckPominiete, Qt::Key_Space);
        }
        d.okButton()->click();
    }
    void add(const Typed& t)
    {
        costs().kosztyAdd->click();
        type(t);
    }

    QStringList stored()
    {
        return AppFixture::stored(
            fdb->aDConnection4,
            "select IDAUTA, DATA, PRZEBIEG, RODZAJ, ZAKRES, cast(round(NETTO * 100) as integer), cast(round(VAT * 100) "
            "as integer), cast(round(BRUTTO * 100) as integer), cast(round(LITRY * 100) as integer), PELNYBAK, "
            "POMINIETE, DOSTAWCA, NIPDOSTAWCY from koszty order by IDAUTA, DATA");
    }
};

QString fills(const std::vector<VehicleCosts::Span>& spans)
{
    QStringList out;
    for (const VehicleCosts::Span& s : spans)
        out << QStringLiteral("%1-%2:%3").arg(s.startKm).arg(s.endKm).arg(s.litres);
    return out.join(',');
}

} // namespace

class TestCosts : public QObject
{
    Q_OBJECT
    RegisterBackends m_backends;
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init()
    {
        m_backends.choose();
        Clock::setToday(QDate(2026, 3, 10));
    }
    void cleanup() { Clock::setToday({}); }
    void fuelSpans_data();
    void fuelSpans();
    void distance_data();
    void distance();
    void typedThroughTheCard();
    void lowerOdometerIsQuestioned();
    void cancelDropsEntries();
    void olderBackupWithoutTheTablesRestores();
};

// Full-to-full spans worked out by hand: "km:litres:flags" per fill in the order driven, F a full tank, P a
// partial one, M a fill after a missed one, "-" no odometer reading.
void TestCosts::fuelSpans_data()
{
    QTest::addColumn<QString>("fills");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<double>("per100");
    // 35 l over 500 km.
    QTest::newRow("two full tanks") << "10000:40:F,10500:35:F"
                                    << "10000-10500:35" << 7.0;
    // The partial fill's 20 l belong to the span that ends at the next full tank: 42 l over 600 km.
    QTest::newRow("a partial fill within") << "10000:40:F,10300:20:P,10600:22:F"
                                           << "10000-10600:42" << 7.0;
    // The missed fill ends the first span's successor unmeasured; the fill itself starts the next: 30/400 and
    // 36/500, together 66 l over 900 km.
    QTest::newRow("a missed fill breaks the span") << "10000:40:F,10400:30:F,10900:38:FM,11400:36:F"
                                                   << "10000-10400:30,10900-11400:36" << 66.0 / 9.0;
    // A partial fill after a missed one starts nothing: the next full tank does (28 l over 400 km).
    QTest::newRow("a missed partial fill") << "10000:40:F,10300:20:PM,10600:25:F,11000:28:F"
                                           << "10600-11000:28" << 7.0;
    // A fill without a reading breaks the span as a missed one does.
    QTest::newRow("a fill without a reading") << "10000:40:F,-:20:P,10600:25:F"
                                              << "" << 0.0;
    // What was put in before the first full tank was burnt over an unknown distance.
    QTest::newRow("a partial fill first") << "9800:15:P,10000:40:F,10500:35:F"
                                          << "10000-10500:35" << 7.0;
}

void TestCosts::fuelSpans()
{
    QFETCH(QString, fills);
    QFETCH(QString, spans);
    QFETCH(double, per100);
    std::vector<VehicleCosts::Entry> fuel;
    QDate day(2026, 1, 1);
    for (const QString& fill : fills.split(',')) {
        const QStringList parts = fill.split(':');
        VehicleCosts::Entry e;
        e.kind = VehicleCosts::fuelKind();
        e.date = day = day.addDays(3);
        e.odometer = parts[0] == "-" ? -1 : parts[0].toLongLong();
        e.litres = parts[1].toDouble();
        e.full = parts[2].contains('F');
        e.missed = parts[2].contains('M');
        fuel.push_back(e);
    }
    // In any order: the spans follow the days driven.
    std::reverse(fuel.begin(), fuel.end());
    QCOMPARE(::fills(VehicleCosts::fuelSpans(fuel)), spans);
    const VehicleCosts::Figures f = VehicleCosts::figures(fuel, {}, QDate(2026, 1, 1), QDate(2026, 12, 31));
    QCOMPARE(f.per100().value_or(0.0), per100);
}

void TestCosts::distance_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<qint64>("km");
    // Readings: 5 January 1 000 km, 20 January 1 500, 10 February 2 100, 3 March 2 500.
    QTest::newRow("January: no reading before it") << QDate(2026, 1, 1) << QDate(2026, 1, 31) << qint64(500);
    QTest::newRow("February: from January's last") << QDate(2026, 2, 1) << QDate(2026, 2, 28) << qint64(600);
    QTest::newRow("the quarter") << QDate(2026, 1, 1) << QDate(2026, 3, 31) << qint64(1500);
    QTest::newRow("a day with the reading") << QDate(2026, 3, 3) << QDate(2026, 3, 3) << qint64(400);
    QTest::newRow("April: none") << QDate(2026, 4, 1) << QDate(2026, 4, 30) << qint64(0);
}

void TestCosts::distance()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(qint64, km);
    const std::vector<VehicleCosts::Reading> readings{
        {QDate(2026, 2, 10), 2100}, {QDate(2026, 1, 5), 1000}, {QDate(2026, 3, 3), 2500}, {QDate(2026, 1, 20), 1500}};
    QCOMPARE(VehicleCosts::distance(readings, from, to), km);
}

// Fuel, service and other costs typed through the card for three vehicles; the list, the card's totals, the
// store and the figures agree with what was worked out by hand.
void TestCosts::typedThroughTheCard()
{
    RecordingMessages messages;
    Fleet f;
    QAbstractItemModelTester tester(f.card->findChild<DBGrid*>("kosztyList") ? f.card->costs()->kosztyList->model()
                                                                             : nullptr,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Fiat: two full tanks (49 l over 700 km), then an oil change.
    f.withVehicle(11, [&] {
        QCOMPARE(f.card->PageControl1->tabText(Tdauta::costsPage), QStringLiteral("Koszty"));
        f.add({"05012026", "120000", "", "", "Orlen", "", "60,77", "", "50", "6,50"});
        QCOMPARE(f.dialog().isVisible(), false);
        f.add({"20012026", "120 700", "", "", "Orlen SA", "", "", "318,50", "49", "", true, false});
        f.add({"02022026", "120900 km", "serwis", "Olej", "Auto-Serwis Nowak", "400", "92", "", "", ""});
        QCOMPARE(gridRows(f.costs().kosztyList).size(), 3);
        QCOMPARE(f.costs().kosztyList->model()->index(0, 2).data().toString(), QStringLiteral("serwis"));
        QCOMPARE(CostList::shownText(f.costs().kosztyList->model()->index(0, 4)), QStringLiteral("492,00 zł"));
        // 325 + 318,50 + 492 + the OC premium 1 250 over 900 km; 49 l over 700 km.
        QCOMPARE(f.costs().LabelKoszty->text(),
                 QStringLiteral("Razem 2385,50 zł brutto (2232,73 zł netto) · w tym polisy i winiety 1250,00 zł · "
                                "900 km · 2,65 zł/km brutto · 7,0 l/100 km"));
        if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
            f.card->grab().save(QDir(shots).filePath("karta-koszty.png"));
        f.card->AdvGlowButton25->click();
    });
    QVERIFY2(!f.card->isVisible(), qPrintable(messages.texts().join('\n')));
    // Ford: a missed fill between two spans, 35/500 and 48/600.
    f.withVehicle(12, [&] {
        f.add({"03012026", "80000", "", "", "", "", "", "260", "40", ""});
        f.add({"10012026", "80500", "", "", "", "", "", "227,50", "35", ""});
        f.add({"24012026", "81300", "", "", "", "", "", "292,50", "45", "", true, true});
        f.add({"07022026", "81900", "", "", "", "", "", "312", "48", ""});
        f.card->AdvGlowButton25->click();
    });
    // Iveco: a car wash without a reading, tyres with one.
    f.withVehicle(13, [&] {
        f.add({"15012026", "", "myjnia", "", "", "", "", "50", "", ""});
        f.add({"16012026", "15000", "opony", "", "", "975,61", "224,39", "", "", ""});
        f.card->AdvGlowButton25->click();
    });
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(f.stored(), QStringList({
                             "11|2026-01-05|120000|paliwo||26423|6077|32500|5000|1|0|Orlen|",
                             "11|2026-01-20|120700|paliwo||31850|0|31850|4900|1|0|Orlen SA|7740001454",
                             "11|2026-02-02|120900|serwis|Olej|40000|9200|49200||||Auto-Serwis Nowak|5252248481",
                             "12|2026-01-03|80000|paliwo||26000|0|26000|4000|1|0||",
                             "12|2026-01-10|80500|paliwo||22750|0|22750|3500|1|0||",
                             "12|2026-01-24|81300|paliwo||29250|0|29250|4500|1|1||",
                             "12|2026-02-07|81900|paliwo||31200|0|31200|4800|1|0||",
                             "13|2026-01-15||myjnia||5000|0|5000|||||",
                             "13|2026-01-16|15000|opony||97561|22439|120000|||||",
                         }));
    // The figures of the first two months, worked out by hand, premiums counted from the policies.
    const auto entries = VehicleCosts::entries(f.fdb->adkoszty);
    const auto premiums = VehicleCosts::premiums({&f.fdb->adoc, &f.fdb->adac, &f.fdb->adnw, &f.fdb->adwin});
    const auto of = [&](qint64 vehicle) {
        std::vector<VehicleCosts::Entry> mine;
        for (const auto* list : {&entries, &premiums})
            for (const VehicleCosts::Entry& e : *list)
                if (e.vehicle == vehicle)
                    mine.push_back(e);
        return VehicleCosts::figures(mine, {}, QDate(2026, 1, 1), QDate(2026, 2, 28));
    };
    const VehicleCosts::Figures fiat = of(11), ford = of(12), iveco = of(13);
    QCOMPARE(fiat.gross, qint64(113550 + 125000)); // the OC valid to 31 December starts on 1 January
    QCOMPARE(fiat.km, qint64(900));
    QCOMPARE(QString::number(*fiat.grossPerKm(), 'f', 4), QStringLiteral("2.6506"));
    QCOMPARE(*fiat.per100(), 7.0);
    QCOMPARE(ford.gross, qint64(109200 + 90000)); // the OC valid to 31 January 2027 starts on 1 February 2026
    QCOMPARE(ford.km, qint64(1900));
    QCOMPARE(QString::number(*ford.per100(), 'f', 4), QStringLiteral("7.5455")); // 83 l over 1 100 km
    QCOMPARE(iveco.gross, qint64(125000));
    QCOMPARE(iveco.km, qint64(0));
    QVERIFY(!iveco.grossPerKm());
    QCOMPARE(iveco.grossByKind.value("opony"), qint64(120000));
}

// A reading lower than an earlier one is asked about; "Anuluj" keeps the dialog open to correct it.
void TestCosts::lowerOdometerIsQuestioned()
{
    RecordingMessages messages;
    messages.answers.enqueue(QMessageBox::Cancel);
    Fleet f;
    f.withVehicle(13, [&] {
        f.add({"10012026", "15000", "", "", "", "", "", "300", "45", ""});
        f.add({"20012026", "14000", "", "", "", "", "", "310", "46", ""});
        QCOMPARE(messages.texts(), QStringList{"Przebieg 14\u00A0000 km jest mniejszy niż poprzedni odczyt licznika "
                                               "(15\u00A0000 km z dnia 10.01.2026). Zapisać mniejszy przebieg?"});
        QVERIFY(f.dialog().isVisible());
        QCOMPARE(f.dialog().focusWidget(), f.dialog().EditPrzebieg);
        retype(f.dialog().EditPrzebieg, "15400");
        f.dialog().okButton()->click();
        QVERIFY(!f.dialog().isVisible());
        f.card->AdvGlowButton25->click();
    });
    QCOMPARE(f.AppFixture::stored(f.fdb->aDConnection4, "select PRZEBIEG from koszty order by DATA"),
             QStringList({"15000", "15400"}));
}

void TestCosts::cancelDropsEntries()
{
    RecordingMessages messages;
    Fleet f;
    f.withVehicle(11, [&] {
        f.add({"05012026", "120000", "", "", "", "", "", "325", "50", ""});
        QCOMPARE(f.fdb->adkoszty.pendingCount(), 1);
        f.card->AdvGlowButton26->click();
    });
    QCOMPARE(f.AppFixture::stored(f.fdb->aDConnection4, "select count(*) from koszty"), QStringList{"0"});
    QCOMPARE(f.fdb->adkoszty.recordCount(), 0);
    QVERIFY(!f.fdb->adkoszty.isFiltered()); // the card gives the whole table back
}

// A backup made before the fleet had its cost and log tables: its auta.db lacks them, as python's zipfile and
// sqlite3 make it from a backup of now. It restores (the registers it holds come back), and the tables come back
// empty where the program keeps them.
void TestCosts::olderBackupWithoutTheTablesRestores()
{
    RecordingMessages messages;
    Fleet f;
    f.withVehicle(11, [&] {
        f.add({"05012026", "120000", "", "", "", "", "", "325", "50", ""});
        f.card->AdvGlowButton25->click();
    });
    const QString archive = f.dir.filePath("kopia.zip"), older = f.dir.filePath("starsza.zip");
    QVERIFY(f.gl->dataBackup()->backUpTo(archive));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import hashlib, json, sqlite3, sys, tempfile, os, zipfile
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as z, tempfile.TemporaryDirectory() as t:
    z.extractall(t)
    db = sqlite3.connect(os.path.join(t, 'auta.db'))
    for table in ('koszty', 'serwisy', 'ewidencje', 'przejazdy', 'okresy', 'kilometrowka'):
        db.execute('drop table ' + table)
    db.commit(); db.execute('vacuum'); db.close()
    manifest = json.load(open(os.path.join(t, 'manifest.json'), encoding='utf-8'))
    for f in manifest['files']:
        data = open(os.path.join(t, f['name']), 'rb').read()
        f['size'], f['sha256'] = len(data), hashlib.sha256(data).hexdigest()
    with zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as out:
        out.writestr('manifest.json', json.dumps(manifest, ensure_ascii=False))
        for f in manifest['files']:
            out.write(os.path.join(t, f['name']), f['name'])
)"),
                                                      archive, older});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QCOMPARE(f.AppFixture::stored(f.fdb->aDConnection4, "select count(*) from koszty"), QStringList{"1"});
    messages.clear();
    QVERIFY2(f.gl->dataBackup()->restoreFrom(older), qPrintable(messages.texts().join('\n')));
    QCOMPARE(f.AppFixture::stored(f.fdb->aDConnection4, "select count(*) from auta"), QStringList{"3"});
    QCOMPARE(f.AppFixture::stored(f.fdb->aDConnection4, "select count(*) from koszty"), QStringList{"0"});
    QVERIFY(f.fdb->adkoszty.isActive());
    QCOMPARE(f.fdb->adkoszty.recordCount(), 0);
}

QTEST_MAIN(TestCosts)
#include "tst_costs.moc"
