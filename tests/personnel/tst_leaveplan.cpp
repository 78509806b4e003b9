// The leave plan through the window, on files and on a server: each kind of day in its colour and with its letter,
// every cell read as a screen reader reads it and reached with the keyboard, what the store holds shown, the
// employees without a part of 14 days named, and the plan printed on A4 landscape.
#include "chosenfiles.h"
#include "dbgrid.h"
#include "fieldlinks.h"
#include "leaveplan.h"
#include "personnelfixture.h"
#include "recordingmessages.h"
#include "toolrun.h"
#include "userinput.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

namespace
{

// March 2027: Monday the 1st; Easter Sunday on the 28th and Easter Monday on the 29th. Bąk Adam takes two weeks
// (01.03–12.03: with the weekends 27.02–14.03, 16 days, art. 162 satisfied); Cis Beata a day on demand (03.03), a
// sick leave (15.03–21.03) and an unpaid leave (22.03–26.03), and no part of 14 days.
const char* const staff =
    "ALTER TABLE urlopy ADD COLUMN RODZAJ TEXT;"
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES (41, 'Bąk Adam', '2015-01-01', 26), "
    "(42, 'Cis Beata', '2015-01-01', 26), (43, 'Dąb Celina', '2027-03-15', 20);"
    "INSERT INTO urlopy (idprac, od, do, RODZAJ) VALUES (41, '2027-03-01', '2027-03-12', NULL), "
    "(42, '2027-03-03', '2027-03-03', 'na żądanie'), (42, '2027-03-22', '2027-03-26', 'urlop bezpłatny');"
    "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (42, '2027-03-15', '2027-03-21', '7');";

struct Plan : PersonnelFixture {
    explicit Plan(bool extended = true) : PersonnelFixture(QString::fromUtf8(staff), extended)
    {
        Clock::setToday(QDate(2027, 3, 10));
        gl->showWorkArea(1);
        gl->resize(1280, 760);
        gl->show();
        QVERIFY(QTest::qWaitForWindowExposed(gl.get()));
    }
    LeavePlan* open()
    {
        area().PageControl2->setCurrentIndex(2);
        QTest::mouseClick(area().planButton, Qt::LeftButton);
        LeavePlan* plan = area().leavePlan();
        if (plan)
            (void)QTest::qWaitForWindowExposed(plan);
        return plan;
    }
    int rowOf(LeavePlan* plan, const QString& name)
    {
        const LeavePlanModel* m = plan->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->headerData(r, Qt::Vertical, Qt::AccessibleTextRole).toString() == name)
                return r;
        return -1;
    }
    QStringList rows(const QString& sql) { return stored(fdb->adConnection1, sql); }
};

} // namespace

class TestLeavePlan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void cleanup() { Clock::setToday({}); }
    void eachKindInItsColourAndLetter();
    void readAndReachedCellByCell();
    void followsTheRegister();
    void fourteenDaysWarned();
    void printedOnA4Landscape();
    void optionOffHasNoPlan();

private:
    RegisterBackends m_backends;
};

void TestLeavePlan::eachKindInItsColourAndLetter()
{
    Plan f;
    LeavePlan* plan = f.open();
    QVERIFY(plan);
    QCOMPARE(plan->windowTitle(), QStringLiteral("Plan urlopów"));
    QAbstractItemModelTester tester(plan->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    LeavePlanModel* m = plan->model();
    QCOMPARE(m->first(), QDate(2027, 3, 1));
    QCOMPARE(m->columnCount(), 31);
    const int bak = f.rowOf(plan, "Bąk Adam"), cis = f.rowOf(plan, "Cis Beata"), dab = f.rowOf(plan, "Dąb Celina");
    QVERIFY(bak >= 0 && cis >= 0 && dab >= 0);
    // The Polish order of the names: Bąk, Cis, Dąb, then the others.
    QVERIFY(bak < cis && cis < dab);
    const auto shown = [&](int row, int day) { return m->index(row, day - 1).data().toString(); };
    const auto colour = [&](int row, int day) {
        return m->index(row, day - 1).data(Qt::BackgroundRole).value<QColor>();
    };
    QCOMPARE(shown(bak, 1), QStringLiteral("U"));
    QCOMPARE(shown(bak, 6), QString()); // a Saturday within the leave: a free day, shaded
    QCOMPARE(shown(cis, 3), QStringLiteral("Ż"));
    QCOMPARE(shown(cis, 15), QStringLiteral("L4"));
    QCOMPARE(shown(cis, 20), QStringLiteral("L4")); // a sick leave covers its calendar days, a Saturday too
    QCOMPARE(shown(cis, 22), QStringLiteral("N"));
    QCOMPARE(shown(cis, 29), QStringLiteral("Ś"));
    QCOMPARE(shown(dab, 12), QStringLiteral("–")); // before joining
    QCOMPARE(shown(dab, 15), QString());
    // Each kind its own colour, and the weekend shaded apart from a working day.
    const QList<QColor> colours{colour(bak, 1),  colour(cis, 3), colour(cis, 15), colour(cis, 22),
                                colour(cis, 29), colour(bak, 6), colour(cis, 2)};
    for (int i = 0; i < colours.size(); ++i)
        for (int j = i + 1; j < colours.size(); ++j)
            QVERIFY2(colours[i] != colours[j], qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
    // What the store holds is what the plan shows: every working day of each row's dates with its letter.
    for (const QString& row :
         f.rows("select idprac, od, do, coalesce(RODZAJ, '') from urlopy where idprac in (41, 42) order by od")) {
        const QStringList v = row.split('|');
        const QString letter = v[3] == QStringLiteral("na żądanie")        ? QStringLiteral("Ż")
                               : v[3] == QStringLiteral("urlop bezpłatny") ? QStringLiteral("N")
                                                                           : QStringLiteral("U");
        const int r = v[0] == "41" ? bak : cis;
        for (QDate d = QDate::fromString(v[1], Qt::ISODate); d <= QDate::fromString(v[2], Qt::ISODate);
             d = d.addDays(1))
            if (d.dayOfWeek() <= 5 || letter == QStringLiteral("N"))
                QCOMPARE(shown(r, d.day()), letter);
    }
    for (const QString& row : f.rows("select DATAROZ, DATAZAK from zwolnienia where id = 42")) {
        const QStringList v = row.split('|');
        for (QDate d = QDate::fromString(v[0], Qt::ISODate); d <= QDate::fromString(v[1], Qt::ISODate);
             d = d.addDays(1))
            QCOMPARE(shown(cis, d.day()), QStringLiteral("L4"));
    }
    // The legend says every letter in words.
    const QString legend = QAccessible::queryAccessibleInterface(plan->planLegend)->text(QAccessible::Name);
    for (const char* item : {"U – urlop wypoczynkowy", "Ż – urlop na żądanie", "L4 – zwolnienie lekarskie",
                             "N – inna nieobecność", "Ś – święto"})
        QVERIFY2(legend.contains(QString::fromUtf8(item)), qPrintable(legend));
    // A year on screen: every day of it.
    plan->planView->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plan->planView, Qt::Key_Down);
    QCOMPARE(plan->planView->currentText(), QStringLiteral("Rok"));
    QCOMPARE(m->columnCount(), 365);
    QCOMPARE(m->index(cis, QDate(2027, 1, 1).daysTo(QDate(2027, 3, 22))).data().toString(), QStringLiteral("N"));
    QCOMPARE(m->index(cis, 0).data().toString(), QStringLiteral("Ś")); // New Year's Day
    plan->close();
}

// A screen reader reads each cell as a sentence, whatever the view; the keyboard moves from cell to cell, starting
// on today.
void TestLeavePlan::readAndReachedCellByCell()
{
    Plan f;
    LeavePlan* plan = f.open();
    QVERIFY(plan);
    QTableView* grid = plan->planGrid;
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    const int cis = f.rowOf(plan, "Cis Beata");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table && table->tableInterface());
    const auto read = [&](int row, int day) {
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, day - 1);
        return cell ? cell->text(QAccessible::Name) : QString();
    };
    QCOMPARE(read(f.rowOf(plan, "Bąk Adam"), 1), QStringLiteral("Bąk Adam, 1 marca 2027: urlop wypoczynkowy"));
    QCOMPARE(read(cis, 3), QStringLiteral("Cis Beata, 3 marca 2027: urlop na żądanie"));
    QCOMPARE(read(cis, 16), QStringLiteral("Cis Beata, 16 marca 2027: zwolnienie lekarskie (L4)"));
    QCOMPARE(read(cis, 22), QStringLiteral("Cis Beata, 22 marca 2027: urlop bezpłatny"));
    QCOMPARE(read(cis, 29), QStringLiteral("Cis Beata, 29 marca 2027: święto – Poniedziałek Wielkanocny"));
    QCOMPARE(read(cis, 6), QStringLiteral("Cis Beata, 6 marca 2027: sobota, dzień wolny"));
    QCOMPARE(read(cis, 2), QStringLiteral("Cis Beata, 2 marca 2027: dzień pracy"));
    QCOMPARE(read(f.rowOf(plan, "Dąb Celina"), 1), QStringLiteral("Dąb Celina, 1 marca 2027: poza zatrudnieniem"));
    // The columns and rows are named for a screen reader too.
    QCOMPARE(plan->model()->headerData(2, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
             QStringLiteral("środa, 3 marca 2027"));
    // The keyboard: today first, then step by step.
    const auto current = [&] { return grid->currentIndex().data(Qt::AccessibleTextRole).toString(); };
    QVERIFY2(current().endsWith("10 marca 2027: urlop wypoczynkowy"), qPrintable(current()));
    for (int i = 0; i < cis; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(current(), QStringLiteral("Cis Beata, 10 marca 2027: dzień pracy"));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(current(), QStringLiteral("Cis Beata, 15 marca 2027: zwolnienie lekarskie (L4)"));
    QTest::keyClick(grid, Qt::Key_End);
    QCOMPARE(current(), QStringLiteral("Cis Beata, 31 marca 2027: dzień pracy"));
    // The screen reader hears the cell the keyboard is on.
    QAccessibleInterface* focused = table->focusChild();
    QVERIFY(focused);
    QCOMPARE(focused->text(QAccessible::Name), QStringLiteral("Cis Beata, 31 marca 2027: dzień pracy"));
    // Another month from the keyboard.
    plan->planMonth->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plan->planMonth, Qt::Key_Down);
    QCOMPARE(plan->model()->first(), QDate(2027, 4, 1));
    QCOMPARE(read(cis, 1), QStringLiteral("Cis Beata, 1 kwietnia 2027: dzień pracy"));
    plan->close();
}

// A leave added in the register shows in the plan on screen, and the store holds what it shows.
void TestLeavePlan::followsTheRegister()
{
    RecordingMessages messages;
    Plan f;
    LeavePlan* plan = f.open();
    QVERIFY(plan);
    const int cis = f.rowOf(plan, "Cis Beata");
    QCOMPARE(plan->model()->index(cis, 29).data().toString(), QString());
    DBGrid* staffGrid = f.area().DBGrid1;
    clickRow(staffGrid, ::rowOf(staffGrid, "Cis Beata"));
    f.whenShown(f.urlopy1.get(), [&] {
        QTRY_VERIFY(f.urlopy1->isActiveWindow());
        f.urlopy1->dateOd->setFocus(Qt::TabFocusReason);
        typeText(f.urlopy1->dateOd, "30.03.2027");
        f.urlopy1->dateDo->setFocus(Qt::TabFocusReason);
        typeText(f.urlopy1->dateDo, "31.03.2027");
        f.urlopy1->okButton()->click();
    });
    f.area().AdvGlowButton31->click();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
    QCOMPARE(f.rows("select od, do from urlopy where idprac = 42 and od > '2027-03-27'"),
             QStringList{"2027-03-30|2027-03-31"});
    // Read again once the change is stored.
    QTRY_COMPARE(plan->model()->index(cis, 29).data().toString(), QStringLiteral("U"));
    QCOMPARE(plan->model()->index(cis, 30).data().toString(), QStringLiteral("U"));
    plan->close();
}

// Art. 162: Cis Beata has no part of 14 days planned in 2027, Bąk Adam has one (27.02–14.03, 16 days); Dąb Celina
// joins on 15.03 (20 × 10/12 = 16⅔, 17 days: a part is possible) and has none.
void TestLeavePlan::fourteenDaysWarned()
{
    Plan f;
    LeavePlan* plan = f.open();
    QVERIFY(plan);
    const LeavePlanModel* m = plan->model();
    const int bak = f.rowOf(plan, "Bąk Adam"), cis = f.rowOf(plan, "Cis Beata");
    QCOMPARE(m->headerData(bak, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("Bąk Adam"));
    QCOMPARE(m->headerData(cis, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("Cis Beata  ⚠ 14 dni"));
    QCOMPARE(m->headerData(cis, Qt::Vertical, Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("W 2027 r. żadna część urlopu nie trwa 14 kolejnych dni (najdłuższa 1 dzień, 03.03.2027 – "
                            "03.03.2027), art. 162."));
    const QString warned = plan->planWarnings->text();
    QVERIFY2(warned.contains("Cis Beata (najdłuższa część 1 dzień)") &&
                 warned.contains("Dąb Celina (bez urlopu w "
                                 "planie)") &&
                 !warned.contains("Bąk Adam") && warned.contains("art. 162"),
             qPrintable(warned));
    QCOMPARE(QAccessible::queryAccessibleInterface(plan->planWarnings)->text(QAccessible::Name), warned);
    plan->close();
}

// "Zapisz jako PDF…": a month on one A4 page in landscape, the year on twelve, as pdfinfo and pdftotext read them.
void TestLeavePlan::printedOnA4Landscape()
{
    Plan f;
    LeavePlan* plan = f.open();
    QVERIFY(plan);
    QTemporaryDir out;
    ChosenFiles files({out.filePath("marzec"), out.filePath("rok.pdf")});
    QTest::mouseClick(plan->planPdf, Qt::LeftButton);
    QCOMPARE(files.asked.size(), 1);
    QVERIFY2(files.asked[0].suggestedPath.endsWith("Plan urlopów marzec 2027.pdf"),
             qPrintable(files.asked[0].suggestedPath));
    const QString month = out.filePath("marzec.pdf");
    const QString info = runTool("pdfinfo", {month});
    // A4 landscape: wider than high (Qt writes the size in whole points).
    QVERIFY2(info.contains(QRegularExpression("Page size:\\s+(841.89|842) x (595.276|595) pts \\(A4\\)")),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\b")), qPrintable(info));
    const QString text = runTool("pdftotext", {"-layout", month, "-"});
    for (const char* expected :
         {"Plan urlopów – marzec 2027", "Bąk Adam", "Cis Beata ⚠", "L4", "U – urlop wypoczynkowy", "art. 162"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
    plan->planView->setCurrentIndex(1);
    QTest::mouseClick(plan->planPdf, Qt::LeftButton);
    const QString year = runTool("pdfinfo", {out.filePath("rok.pdf")});
    QVERIFY2(year.contains(QRegularExpression("Pages:\\s+12\\b")) && year.contains("(A4)"), qPrintable(year));
    QVERIFY(runTool("pdftotext", {out.filePath("rok.pdf"), "-"}).contains("Plan urlopów – grudzień 2027"));
    plan->close();
}

void TestLeavePlan::optionOffHasNoPlan()
{
    Plan f(false);
    QVERIFY(!f.area().planButton);
    QVERIFY(!f.gl->findChild<QPushButton*>("planButton"));
    QVERIFY(!f.gl->findChild<LeavePlan*>());
}

QTEST_MAIN(TestLeavePlan)
#include "tst_leaveplan.moc"
