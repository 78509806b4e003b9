/*
 * Drives the vehicle register of the transport edition through its own widgets and reads the
 * outcome back with SQL, so that what a click shows and what the database keeps are both checked.
 * Each test builds its own Fleet, hands work to withCard to run inside the opened card, and then
 * compares the rows, the dataset's state and the identifier counter. The backend is chosen before
 * the test body runs, since the fixture opens the registers as it is built. Where a file and a
 * server count identifiers differently, the expected value branches on onServer().
 */
#include "appfixture.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fieldlinks.h"
#include "fleetarea.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

namespace
{

// The card has to exist before start(), which receives it as a plain pointer in Dialogs. As a
// member of the derived struct it is destroyed before the database and main window of AppFixture,
// with which it was built.
struct Fleet : AppFixture {
    Fleet() : AppFixture(Editions::transport)
    {
        card = std::make_unique<Tdauta>(*fdb, gl.get());
        Dialogs d;
        d.dauta = card.get();
        start(d);
    }
    FleetArea& area() { return *gl->fleet(); }
    QStringList rows(const QString& sql) { return stored(fdb->aDConnection4, sql); }
    // Inputs are found by object name, which is the name of the field they edit. The type must
    // match as well: "UWAGI" is found as a DBMemo, "DATAREJ" as a DBDatePicker. A wrong name or
    // type gives null, which the callers use unchecked.
    template <typename T = DBEdit> T* input(const char* field) { return card->findChild<T*>(field); }
    // Gives "id|NRREJ|TYP|MARKA" per vehicle with null as empty text, so a vehicle without a make
    // ends in a bar: "1|WE 1|Transit|".
    QStringList vehicles() { return rows("select id, NRREJ, TYP, MARKA from auta order by rowid"); }
    // Presses a button of the register and runs work inside the card it opens.
    void withCard(QPushButton* button, std::function<void()> work)
    {
        // The work is registered before the click, because the click is what opens the card. The
        // callers' lambdas capture by reference and the lines after withCard read the stored
        // result, so the work has to be over when it returns; each one therefore ends by closing
        // the card.
        whenShown(card.get(), std::move(work));
        button->click();
    }
    void addVehicle(const QString& plate, const QString& type)
    {
        withCard(area().AdvGlowButton40, [&] {
            QTest::keyClicks(input("NRREJ"), plate);
            QTest::keyClicks(input("TYP"), type);
            card->AdvGlowButton25->click();
        });
    }
    std::unique_ptr<Tdauta> card;
};

} // namespace

class TestFleet : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test builds its global data from this function, and each test runs once for every row of
    // it, multiplied by the test's own rows.
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void layout();
    void addAndOkStoresTheVehicle();
    void okOnAnEmptyCardStoresTheIdentifier();
    void addAndCancelLeavesNothing();
    void editAndCancelRestoresEveryInput();
    void emptyRegister_data();
    void emptyRegister();
    void deleteIsWrittenAtOnce();
    void ctrlDelete_data();
    void ctrlDelete();
    void refusedValueKeepsTheCardOpen();
    void cardKeepsItsPage();
    void usedWithRows();

private:
    RegisterBackends m_backends;
};

void TestFleet::layout()
{
    Fleet f;
    QCOMPARE(f.gl->PageControl1->currentIndex(), 7);
    // A fixed size and an exposed window come before any width is read, as the columns are fitted
    // to the viewport.
    f.gl->resize(1280, 760);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    DBGrid* grid = f.area().DBGrid6;
    QStringList titles;
    int total = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        total += grid->columnWidth(c);
    }
    QCOMPARE(titles, QStringList({"MARKA", "ROK PROUKCJI", "NR REJESTRACYJNY", "NR DOWODU", "POJEMNOSC", "NR SILNIKA",
                                  "PRZEBIEG"}));
    // The columns fill the grid in the designed proportions, 300 for the make to 200 for each of the others.
    QCOMPARE(total, grid->viewport()->width());
    // With 300 to 200 the first width times 2 equals another width times 3: 240 and 160 give 480
    // on both sides. The 3 pixels allow for rounding, so 241 beside 160 (482 and 480) passes. The
    // last column is checked only through the total above.
    for (int c = 1; c < grid->model()->columnCount() - 1; ++c)
        QVERIFY2(qAbs(grid->columnWidth(0) * 2 - grid->columnWidth(c) * 3) <= 3,
                 qPrintable(QStringLiteral("%1: %2 beside %3").arg(titles[c]).arg(grid->columnWidth(c)).arg(
                     grid->columnWidth(0))));
    QVERIFY(f.area().AdvGlowButton43->isHidden());
    QVERIFY(f.area().AdvGlowButton44->isHidden());
    QCOMPARE(f.area().AdvGlowButton40->text(), QStringLiteral("Dodaj "));
    QCOMPARE(f.area().AdvGlowButton41->text(), QStringLiteral("Usuń "));
    QCOMPARE(f.card->windowTitle(), QStringLiteral("Samochody"));
    QStringList shown;
    // Hidden pages keep their index, so the visible ones are collected by asking each tab.
    for (int i = 0; i < f.card->PageControl1->count(); ++i)
        if (f.card->PageControl1->isTabVisible(i))
            shown << f.card->PageControl1->tabText(i);
    QCOMPARE(shown, QStringList({"Ogólne", "Dane techniczne", "Uwagi"}));
    QCOMPARE(f.card->ocList->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Ważna do"));
    QCOMPARE(f.card->nwList->datasetModel()->columns().at(3).field, QStringLiteral("WARTOSC"));
    QCOMPARE(f.card->acList->datasetModel()->columns().at(2).field, QStringLiteral("NR"));
    QVERIFY(f.input<DBMemo>("UWAGI")->lineWrapMode() == QPlainTextEdit::NoWrap);
}

void TestFleet::addAndOkStoresTheVehicle()
{
    Fleet f;
    // The counter holds the next identifier to give: 1 on an empty register, 2 once vehicle 1 is
    // stored.
    QCOMPARE(f.counter(), QStringLiteral("1"));
    f.addVehicle("WE 12345", "Ducato");
    QVERIFY(!f.card->isVisible());
    QCOMPARE(f.vehicles(), QStringList{"1|WE 12345|Ducato|"});
    QCOMPARE(f.counter(), QStringLiteral("2"));
    f.addVehicle("KR 777", "Octavia");
    QCOMPARE(f.vehicles(), QStringList({"1|WE 12345|Ducato|", "2|KR 777|Octavia|"}));
    QCOMPARE(f.counter(), QStringLiteral("3"));

    // The text typed into "Typ" shows again when the vehicle is reopened.
    f.fdb->adauta.last();
    // The dataset lists the newest vehicle first, so its last record is the Ducato, which was
    // added first.
    f.withCard(f.area().AdvGlowButton42, [&] {
        QCOMPARE(f.input("TYP")->text(), QStringLiteral("Ducato"));
        f.card->AdvGlowButton26->click();
    });
}

void TestFleet::okOnAnEmptyCardStoresTheIdentifier()
{
    Fleet f;
    f.withCard(f.area().AdvGlowButton40, [&] {
        QVERIFY(f.input<DBDatePicker>("DATAREJ")->isEmpty());
        f.card->AdvGlowButton25->click();
    });
    QCOMPARE(f.vehicles(), QStringList{"1|||"});
    // typeof tells a null from an empty string, which would look the same in the row read above.
    QCOMPARE(f.rows("select typeof(DATAREJ) from auta"), QStringList{"null"});

    // A date picked in the calendar is stored as a date.
    f.withCard(f.area().AdvGlowButton42, [&] {
        auto* picker = f.input<DBDatePicker>("DATAREJ");
        picker->setDate(QDate(2020, 3, 9));
        // setDate is a change made by the program; the signal reports it as the user's own choice.
        emit picker->userEdited();
        f.card->AdvGlowButton25->click();
    });
    QCOMPARE(f.rows("select DATAREJ from auta"), QStringList{"2020-03-09"});
    // Every Ok advances a file's counter, an edit's too; a server's moves only when a vehicle is added.
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("2") : QStringLiteral("3"));
}

void TestFleet::addAndCancelLeavesNothing()
{
    Fleet f;
    f.withCard(f.area().AdvGlowButton40, [&] {
        QTest::keyClicks(f.input("MARKA"), "Fiat");
        f.card->AdvGlowButton26->click();
    });
    QCOMPARE(f.vehicles(), QStringList{});
    // The dataset is checked besides the table, since an abandoned insert could stay in memory
    // without ever being written.
    QCOMPARE(f.fdb->adauta.recordCount(), 0);
    // A server takes the identifier when the vehicle is added, and keeps it taken when it is abandoned.
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("2") : QStringLiteral("1"));
    f.addVehicle("A1", "B");
    QCOMPARE(f.vehicles(), QStringList{f.onServer() ? "2|A1|B|" : "1|A1|B|"}); // on a file the same one again
}

void TestFleet::editAndCancelRestoresEveryInput()
{
    Fleet f;
    f.addVehicle("WE 1", "Transit");
    f.withCard(f.area().AdvGlowButton42, [&] {
        // "Edytuj" has put the record into editing before the card's work begins, so "Anuluj" has
        // a state to go back from.
        QCOMPARE(f.fdb->adauta.state(), Dataset::State::Edit);
        f.input("TYP")->clear();
        QTest::keyClicks(f.input("TYP"), "Zmieniony");
        QTest::keyClicks(f.input("MARKA"), "Ford");
        QTest::keyClicks(f.input<DBMemo>("UWAGI"), "www.przyklad.pl");
        f.card->AdvGlowButton26->click();
    });
    QCOMPARE(f.fdb->adauta.state(), Dataset::State::Browse);
    // Three places could keep an abandoned edit: the dataset's record, the table, and the inputs
    // of the card, which is reused. The inputs are checked last by opening it again.
    QCOMPARE(f.fdb->adauta.fieldValue("TYP").toString(), QStringLiteral("Transit"));
    QCOMPARE(f.vehicles(), QStringList{"1|WE 1|Transit|"});
    f.withCard(f.area().AdvGlowButton42, [&] {
        QCOMPARE(f.input("TYP")->text(), QStringLiteral("Transit"));
        QCOMPARE(f.input("MARKA")->text(), QString());
        QCOMPARE(f.input<DBMemo>("UWAGI")->toPlainText(), QString());
        f.card->AdvGlowButton26->click();
    });
}

void TestFleet::emptyRegister_data()
{
    // The rows hold the object names of the buttons, by which the test looks them up in the
    // register's panel.
    QTest::addColumn<QString>("button");
    QTest::newRow("Edytuj") << "AdvGlowButton42";
    QTest::newRow("Usuń ") << "AdvGlowButton41";
}

void TestFleet::emptyRegister()
{
    QFETCH(QString, button);
    // Made before the fixture, so a message shown while the program starts would be recorded too
    // and fail the comparison with the single expected text.
    RecordingMessages messages;
    Fleet f;
    f.area().Panel->findChild<QPushButton*>(button)->click();
    QCOMPARE(messages.texts(), QStringList{"Wybierz pojazd"});
    QVERIFY(!f.card->isVisible());
}

void TestFleet::deleteIsWrittenAtOnce()
{
    RecordingMessages messages;
    Fleet f;
    f.addVehicle("A", "1");
    f.addVehicle("B", "2");
    f.fdb->adauta.first(); // B
    f.area().AdvGlowButton41->click();
    // Read straight after the click with no Ok or other saving step between. The newest vehicle,
    // B, was the first record and is the one gone.
    QCOMPARE(f.vehicles(), QStringList{"1|A|1|"});
    QVERIFY(messages.shown.isEmpty()); // no question asked
}

void TestFleet::ctrlDelete_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("refused") << false;
}

void TestFleet::ctrlDelete()
{
    QFETCH(bool, confirmed);
    RecordingMessages messages;
    // The answer is queued before the question is asked, as the key press below brings up the
    // question and acts on the reply at once.
    messages.answers.enqueue(confirmed ? QMessageBox::Ok : QMessageBox::Cancel);
    Fleet f;
    f.addVehicle("A", "1");
    QTest::keyClick(f.area().DBGrid6, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(messages.texts(), QStringList{"Usunąć rekord?"});
    QCOMPARE(f.vehicles(), confirmed ? QStringList{} : QStringList{"1|A|1|"});
    // Neither answer may leave a deletion waiting in the dataset to be written later.
    QCOMPARE(f.fdb->adauta.pendingCount(), 0);
}

void TestFleet::refusedValueKeepsTheCardOpen()
{
    RecordingMessages messages;
    Fleet f;
    f.withCard(f.area().AdvGlowButton40, [&] {
        QTest::keyClicks(f.input("ROKPR"), "dwa tysiace");
        f.card->AdvGlowButton25->click();
        QCOMPARE(messages.texts(),
                 QStringList{"„dwa tysiace” nie jest poprawną liczbą całkowitą dla pola „Rok produkcji”."});
        QVERIFY(f.card->isVisible());
        QCOMPARE(f.fdb->adauta.state(), Dataset::State::Insert);
        QCOMPARE(f.vehicles(), QStringList{});
        QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("2") : QStringLiteral("1")); // taken at "Dodaj" there
        // The refused text is still in the input, so it is removed before the number is typed.
        f.input("ROKPR")->clear();
        QTest::keyClicks(f.input("ROKPR"), "2019");
        f.card->AdvGlowButton25->click();
    });
    // The second Ok finishes the same insert, so the vehicle keeps identifier 1 on a file and on a
    // server alike.
    QCOMPARE(f.rows("select id, ROKPR from auta"), QStringList{"1|2019"});
}

void TestFleet::cardKeepsItsPage()
{
    Fleet f;
    f.addVehicle("A", "1");
    f.withCard(f.area().AdvGlowButton42, [&] {
        f.card->PageControl1->setCurrentIndex(1);
        QTest::keyClick(f.card.get(), Qt::Key_Escape); // "Anuluj"
    });
    QVERIFY(!f.card->isVisible());
    f.fdb->adauta.first();
    f.withCard(f.area().AdvGlowButton42, [&] {
        // The same card object serves each opening and stays on the page it was left on. Tests
        // that need a certain page therefore set it themselves.
        QCOMPARE(f.card->PageControl1->currentIndex(), 1);
        QCOMPARE(f.card->PageControl1->tabText(1), QStringLiteral("Dane techniczne"));
        f.card->AdvGlowButton26->click();
    });
}

// The register with rows in it: add, add and "Anuluj", typing into the middle vehicle (also a picked date),
// deleting the middle one; the grid and the file agree, identifiers are unique and the counter moves once per
// stored vehicle.
void TestFleet::usedWithRows()
{
    Fleet f;
    f.gl->resize(1200, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    DBGrid* grid = f.area().DBGrid6;
    QCOMPARE(grid->font().pixelSize(), 11);
    // Compares the grid with the table after each step. The select names its columns in the grid's
    // order, and both sides are sorted because only the content has to match. The grid's current
    // row must also be the dataset's, or a button would act on another vehicle than the one
    // highlighted.
    auto agree = [&](int count) {
        const QStringList shown = gridRows(grid);
        QCOMPARE(sorted(shown), sorted(f.rows("select MARKA, ROKPR, NRREJ, NRDOW, "
                                              "POJEMNOSC, NRSIL, PRZEBIEG from auta")));
        QCOMPARE(shown.size(), count);
        QCOMPARE(grid->currentIndex().row(), f.fdb->adauta.currentRow());
        QVERIFY(unique(f.rows("select id from auta")));
    };
    f.addVehicle("WE 1", "Ducato");
    f.addVehicle("WE 2", "Octavia");
    f.addVehicle("WE 3", "Transit");
    agree(3);
    QCOMPARE(f.counter(), QStringLiteral("4"));

    clickRow(grid, 1);
    f.withCard(f.area().AdvGlowButton40, [&] {
        // Focus may arrive only after events have run, hence the waiting comparison. The plate is
        // then typed into whatever has the focus, as a user would.
        QTRY_COMPARE(QApplication::focusWidget(), f.input("NRREJ")); // not the tab bar
        typeText(QApplication::focusWidget(), "KR 999");
        f.card->AdvGlowButton26->click();
    });
    agree(3);
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("5") : QStringLiteral("4")); // the server's is taken
    f.addVehicle("WE 4", "Sprinter");
    agree(4);
    QCOMPARE(f.fdb->adauta.fieldValue("NRREJ").toString(), QStringLiteral("WE 4")); // the new one is current
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 2).data().toString(), QStringLiteral("WE 4"));
    // From 4 after three vehicles: a file skips the abandoned one and reaches 5, while the server
    // spent 4 on it and 5 on this one, which leaves 6.
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("6") : QStringLiteral("5"));

    clickRow(grid, 1);
    // The plate is read from the current record instead of being assumed, as which vehicle is in
    // row 1 depends on the dataset's order.
    const QString plate = f.fdb->adauta.fieldValue("NRREJ").toString();
    f.withCard(f.area().AdvGlowButton42, [&] {
        f.card->PageControl1->setCurrentIndex(0);
        retype(f.input("MARKA"), "Fiat");
        pickDate(f.input<DBDatePicker>("DATAREJ"), 2);
        f.card->AdvGlowButton25->click();
    });
    QCOMPARE(f.rows(QString("select MARKA, case when DATAREJ is null then 0 else 1 end from auta where NRREJ = '%1'")
                        .arg(plate)),
             QStringList{"Fiat|1"});
    agree(4);

    clickRow(grid, 2);
    const QString doomed = f.fdb->adauta.fieldValue("NRREJ").toString();
    f.area().AdvGlowButton41->click();
    agree(3);
    QCOMPARE(f.rows(QString("select count(*) from auta where NRREJ = '%1'").arg(doomed)), QStringList{"0"});
}

QTEST_MAIN(TestFleet)
#include "tst_fleet.moc"
