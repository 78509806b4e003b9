#include "appfixture.h"
#include "clock.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fkosztyfloty.h"
#include "fleetarea.h"
#include "fleetcard.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "reportpreview.h"
#include "toolrun.h"
#include "userinput.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace
{

// Three vehicles, their policies, and the costs of two months, as the card stores them.
const char* const fleetRows =
    "INSERT INTO auta (id, NRREJ, MARKA, TYP) VALUES (11, 'WE 111', 'Fiat', 'Ducato'),"
    " (12, 'WE 222', 'Ford', 'Transit'), (13, 'WE 333', 'Iveco', 'Daily');"
    "INSERT INTO oc (IDAUTA, WAZNADO, UBEZPIECZYCIEL, NRPOLISY, WART) VALUES (11, '2026-12-31', 'PZU SA', 'OC-11', "
    "1250), (12, '2027-01-31', 'Warta', 'OC-12', 900);"
    "INSERT INTO wineta (IDAUTA, WAZNA, UBEZP, NRPOLISY, WARTOSC) VALUES (13, '2026-06-30', 'ASFINAG', 'AT-13', 96.4);"
    "INSERT INTO koszty (IDAUTA, DATA, PRZEBIEG, RODZAJ, ZAKRES, NETTO, VAT, BRUTTO, LITRY, PELNYBAK, POMINIETE) "
    "VALUES (11, '2026-01-05', 120000, 'paliwo', NULL, 264.23, 60.77, 325, 50, 1, 0),"
    " (11, '2026-01-20', 120700, 'paliwo', NULL, 258.94, 59.56, 318.5, 49, 1, 0),"
    " (11, '2026-02-02', 120900, 'serwis', 'Olej', 400, 92, 492, NULL, NULL, NULL),"
    " (12, '2026-01-03', 80000, 'paliwo', NULL, 260, 0, 260, 40, 1, 0),"
    " (12, '2026-01-10', 80500, 'paliwo', NULL, 227.5, 0, 227.5, 35, 1, 0),"
    " (12, '2026-01-24', 81300, 'paliwo', NULL, 292.5, 0, 292.5, 45, 1, 1),"
    " (12, '2026-02-07', 81900, 'paliwo', NULL, 312, 0, 312, 48, 1, 0),"
    " (13, '2026-01-15', NULL, 'myjnia', NULL, 50, 0, 50, NULL, NULL, NULL),"
    " (13, '2026-01-16', 15000, 'opony', NULL, 975.61, 224.39, 1200, NULL, NULL, NULL);";

struct Fleet : FleetCard {
    Fleet() : FleetCard(fleetRows) {}
};

} // namespace

class TestFleetFigures : public QObject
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
    void yearByVehicleAndMonth();
    void oneVehicleAndARange();
};

// The year 2026 of three vehicles, worked out by hand: the premiums of the policies that start within it count,
// the vignette of 2025 does not; the distance is each vehicle's from its first reading; l/100 km over the spans
// from full to full tank, the Ford's missed fill breaking one.
void TestFleetFigures::yearByVehicleAndMonth()
{
    RecordingMessages messages;
    Fleet f;
    QVERIFY(f.gl->fleet()->ButtonKosztyFloty->isVisibleTo(f.gl->fleet()->Panel));
    f.gl->fleet()->ButtonKosztyFloty->click();
    auto* w = f.gl->findChild<Tkosztyfloty*>();
    QVERIFY(w && w->isVisible());
    QAbstractItemModelTester vehicles(w->GridPojazdy->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester months(w->GridMiesiace->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(w->EditOd->date(), QDate(2026, 3, 1)); // this month at first
    w->ComboOkres->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->ComboOkres, Qt::Key_Down);
    QCOMPARE(w->ComboOkres->currentText(), QStringLiteral("Rok"));
    QCOMPARE(w->EditOd->date(), QDate(2026, 1, 1));
    QCOMPARE(w->EditDo->date(), QDate(2026, 12, 31));
    QCOMPARE(gridRows(w->GridPojazdy), QStringList({
                                           "Fiat Ducato (WE 111)|900|2385,50|2173,17|212,33|2,65|2,41|7,0|99,00",
                                           "Ford Transit (WE 222)|1900|1992,00|1992,00|0,00|1,05|1,05|7,5|168,00",
                                           "Iveco Daily (WE 333)|0|1250,00|1025,61|224,39||||",
                                           "Razem|2800|5627,50|5190,78|436,72|2,01|1,85|7,3|267,00",
                                       }));
    const QStringList byMonth = gridRows(w->GridMiesiace);
    QCOMPARE(byMonth.size(), 13);
    QCOMPARE(byMonth[0], QStringLiteral("01.2026|2000|1423,50|||1200,00|50,00||1250,00|||3923,50|1,96"));
    QCOMPARE(byMonth[1], QStringLiteral("02.2026|800|312,00|492,00|||||900,00|||1704,00|2,13"));
    QCOMPARE(byMonth[2], QStringLiteral("03.2026|0||||||||||0,00|"));
    QCOMPARE(byMonth[12], QStringLiteral("Razem|2800|1735,50|492,00||1200,00|50,00||2150,00|||5627,50|2,01"));
    QCOMPARE(w->LabelRazem->text(), QStringLiteral("Od 01.01.2026 do 31.12.2026: 5627,50 zł brutto (5190,78 zł netto, "
                                                   "VAT 436,72 zł) · 2800 km · 2,01 zł/km brutto · 7,3 l/100 km"));

    // The charts came from their plugin when the window first opened.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(qobject_cast<QGraphicsView*>(w->chart(i)), qPrintable(QString::number(i)));
    QCOMPARE(w->chart(0)->objectName(), QStringLiteral("ChartKoszty"));
    QCOMPARE(w->chart(0)->accessibleName(), QStringLiteral("Koszty miesięczne według rodzaju (zł brutto)"));
    const QString pdf = f.dir.filePath("wykres.pdf");
    w->PageWyniki->setCurrentIndex(3);
    w->writeChartPdf(pdf);
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Spalanie (l/100 km")));
    // For a look at the window: RENDO_SHOTS names a folder for its pages as pictures.
    if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
        for (int page = 0; page < w->PageWyniki->count(); ++page) {
            w->PageWyniki->setCurrentIndex(page);
            w->grab().save(QDir(shots).filePath(QStringLiteral("kosztyfloty-%1.png").arg(page)));
        }

    // The table prints, with its heading and totals, and exports as every grid does.
    ReportPreview* preview = w->ButtonDrukujClick();
    QCOMPARE(preview->report().title(), QStringLiteral("Koszty floty 01.01.2026 – 31.12.2026"));
    QCOMPARE(preview->report().rowCount(), 4);
    QCOMPARE(preview->report().value(3, 2).toDouble(), 5627.5);
    preview->close();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
}

void TestFleetFigures::oneVehicleAndARange()
{
    RecordingMessages messages;
    Fleet f;
    Tkosztyfloty* w = f.gl->fleet()->ButtonKosztyFlotyClick();
    w->ComboPojazd->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->ComboPojazd, Qt::Key_Down);
    QTest::keyClick(w->ComboPojazd, Qt::Key_Down);
    QCOMPARE(w->ComboPojazd->currentText(), QStringLiteral("Ford Transit (WE 222)"));
    // Any days: typed into "Do" they make a range of their own.
    retype(w->EditOd, "05012026");
    retype(w->EditDo, "31012026");
    QCOMPARE(w->ComboOkres->currentText(), QStringLiteral("Zakres"));
    // From 5 January: the reading of 3 January is the one before; the first span ends on 10 January.
    QCOMPARE(gridRows(w->GridPojazdy), QStringList({"Ford Transit (WE 222)|1300|520,00|520,00|0,00|0,40|0,40|7,0|80,00",
                                                    "Razem|1300|520,00|520,00|0,00|0,40|0,40|7,0|80,00"}));
    QVERIFY(messages.shown.isEmpty());
}

QTEST_MAIN(TestFleetFigures)
#include "tst_fleetfigures.moc"
