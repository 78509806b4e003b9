// Every date input of the personnel dialogs, typed as people type: what the input shows when "Ok" is pressed is
// what the register holds and what the grid shows; a text that is no date is refused and nothing is written.
#include "personnelfixture.h"
#include "clock.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "fl44.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "personnelfilesarea.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QMessageBox>
#include <QPushButton>

namespace
{

// Three of everything; the middle employee and the middle personnel file are the ones edited, every date of theirs
// is 16.12.2026.
const char* const rows =
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, DATAKONCAUMOWY) VALUES "
    "(1, 'Nowak Anna', '2020-01-10', NULL), (2, 'Wiśniewski Łukasz', '2026-12-16', '2026-12-16'), "
    "(3, 'Zając Żaneta', '2019-05-06', '2027-05-31');"
    "INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (1, '2026-11-02', 'a'), (2, '2026-12-16', 'b'), "
    "(3, '2026-10-01', 'c');"
    "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (1, '2026-02-09', '2026-02-13', '5'), "
    "(2, '2026-12-16', '2026-12-16', NULL), (3, '2026-03-02', '2026-03-03', '2');"
    "INSERT INTO urlopy (idprac, od, do) VALUES (1, '2026-07-13', '2026-07-24'), (2, '2026-12-16', '2026-12-16'), "
    "(3, '2026-08-03', '2026-08-07');"
    "INSERT INTO akta (id, NAZWISKOIMIE, DATAURODZ) VALUES (11, 'Akta Pierwsze', '1980-01-01'), "
    "(12, 'Akta Środkowe', '2026-12-16'), (13, 'Akta Trzecie', '1990-09-09');"
    "INSERT INTO zatrudnienie (id, PRACODAWCA, OD, DOZAT) VALUES (11, 'Firma A', '2001-01-01', '2002-01-01'), "
    "(12, 'Firma B', '2026-12-16', '2026-12-16'), (13, 'Firma C', '2003-03-03', '2004-04-04');";

// Ties the seeded rows to the windows: a test makes one Personnel, lets inDialog drive a dialog on
// the middle record, then reads the registers back through stored to see what "Ok" wrote.
struct Personnel : PersonnelFixture {
    explicit Personnel(bool extended) : PersonnelFixture(QString::fromUtf8(rows), extended) { showWindow(); }
    // Hides the fixture's function of the same name and asks adConnection1. Each row comes back as
    // one string with its columns joined by '|', so a single empty column gives a list holding one
    // empty string, not an empty list.
    QStringList stored(const QString& sql) { return AppFixture::stored(fdb->adConnection1, sql); }

    // Opens the dialog of the input on the middle record, as a user does, and runs work in it; the dialog is closed
    // afterwards if work left it open.
    void inDialog(const QString& dialog, const std::function<void(OkCancelDialog&)>& work)
    {
        // Makes the callback handed to whenShown for a given dialog. work is copied into it, so it
        // does not depend on the caller's reference.
        const auto run = [work](OkCancelDialog* d) {
            return [d, work] {
                // Keys and clicks are meant for the active window, so work waits until the dialog
                // is that.
                QTRY_VERIFY(d->isActiveWindow());
                work(*d);
                // A refused date leaves the dialog open, and the click that opened it returns only
                // when it closes. A QVERIFY failing in work returns from work alone, so this
                // cancel still runs then.
                if (d->isVisible())
                    d->cancelButton()->click();
            };
        };
        // Both dialogs start from the personnel files in work area 3; the other names belong to
        // the employees in work area 1.
        if (dialog == QLatin1String("akta") || dialog == QLatin1String("zatrud")) {
            gl->showWorkArea(3);
            DBGrid* grid = gl->personnelFiles()->DBGrid5;
            clickRow(grid, rowOf(grid, QStringLiteral("Akta Środkowe")));
            if (dialog == QLatin1String("akta")) {
                // The callback is set before the button is clicked, here and in the branches
                // below, because the click does not return until the dialog has closed.
                whenShown(akta.get(), run(akta.get()));
            } else {
                // zatrud is opened from inside akta, so two dialogs are nested: the outer callback
                // finds the tab, arms the inner callback, then clicks the button that opens
                // zatrud.
                whenShown(akta.get(), [this, run] {
                    QTRY_VERIFY(akta->isActiveWindow());
                    // The page is found by its title, so its position among the tabs does not
                    // matter.
                    for (int i = 0; i < akta->PageControl1->count(); ++i)
                        if (akta->PageControl1->tabText(i) == QLatin1String("Zatrudnienie"))
                            akta->PageControl1->setCurrentIndex(i);
                    whenShown(zatrud.get(), run(zatrud.get()));
                    akta->AdvGlowButton17->click();
                    // Reached once zatrud has closed. It closes akta too, so that the outer click
                    // that opened it can return.
                    akta->okButton()->click();
                });
            }
            gl->personnelFiles()->AdvGlowButton17->click();
            return;
        }
        gl->showWorkArea(1);
        DBGrid* grid = area().DBGrid1;
        // The selected employee decides which rows the lower pages list and which record the
        // buttons edit, so the click comes before either.
        clickRow(grid, rowOf(grid, QStringLiteral("Wiśniewski Łukasz")));
        if (dialog == QLatin1String("dprac")) {
            whenShown(dprac.get(), run(dprac.get()));
            area().AdvGlowButton5->click();
        } else if (dialog == QLatin1String("spozn")) {
            // The page must be in front before its edit button is clicked: 0 for spozn, 1 for l44,
            // 2 for urlopy1.
            area().PageControl2->setCurrentIndex(0);
            whenShown(spozn.get(), run(spozn.get()));
            area().AdvGlowButton21->click();
        } else if (dialog == QLatin1String("l44")) {
            area().PageControl2->setCurrentIndex(1);
            whenShown(l44.get(), run(l44.get()));
            area().AdvGlowButton24->click();
        } else {
            // Every name not matched above ends here, so a misspelt dialog name in the table would
            // open urlopy1 and then fail to find its input.
            area().PageControl2->setCurrentIndex(2);
            whenShown(urlopy1.get(), run(urlopy1.get()));
            area().AdvGlowButton32->click();
        }
    }

};

// One date input and the two queries that judge it. The data functions combine each entry with
// ways of typing, so a new date input needs just one more entry here.
struct Input {
    // One of the names inDialog compares with.
    const char* dialog;
    const char* name;   // the input's object name
    const char* select; // the stored value of the edited record
    const char* others; // the other records' values, which nothing may change
};

// The edited record is 2 for employees and 12 for personnel files, under idprac where the table
// names it so. The others queries are ordered, since their results are compared as lists before
// and after.
const Input inputs[] = {
    {"dprac", "AdvDBDateTimePicker1", "select DATAZAT from pracownicy where id = 2",
     "select DATAZAT from pracownicy where id <> 2 order by id"},
    {"dprac", "AdvDBDateTimePicker2", "select DATAKONCAUMOWY from pracownicy where id = 2",
     "select DATAKONCAUMOWY from pracownicy where id <> 2 order by id"},
    {"spozn", "DATA", "select DATA from spoznienia where idprac = 2",
     "select DATA from spoznienia where idprac <> 2 order by idprac"},
    {"l44", "DATAROZ", "select DATAROZ from zwolnienia where id = 2",
     "select DATAROZ from zwolnienia where id <> 2 order by id"},
    {"l44", "DATAZAK", "select DATAZAK from zwolnienia where id = 2",
     "select DATAZAK from zwolnienia where id <> 2 order by id"},
    {"urlopy1", "od", "select od from urlopy where idprac = 2",
     "select od from urlopy where idprac <> 2 order by idprac"},
    {"urlopy1", "do", "select do from urlopy where idprac = 2",
     "select do from urlopy where idprac <> 2 order by idprac"},
    {"akta", "DATAURODZ", "select DATAURODZ from akta where id = 12",
     "select DATAURODZ from akta where id <> 12 order by id"},
    {"zatrud", "OD", "select OD from zatrudnienie where id = 12",
     "select OD from zatrudnienie where id <> 12 order by id"},
    {"zatrud", "DOZAT", "select DOZAT from zatrudnienie where id = 12",
     "select DOZAT from zatrudnienie where id <> 12 order by id"},
};

} // namespace

// Qt Test runs each slot once for every row its _data partner adds, and every row builds its own
// Personnel, so no row sees dates stored by another.
class TestDateInputs : public QObject
{
    Q_OBJECT
private slots:
    void typedOverAStoredDate_data();
    void typedOverAStoredDate();
    void aClickStartsItsSection_data();
    void aClickStartsItsSection();
    void sickLeaveCountsTheShownDates_data();
    void sickLeaveCountsTheShownDates();
};

// Crosses 10 inputs with 10 ways of typing, 100 rows in all.
void TestDateInputs::typedOverAStoredDate_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("others");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("stored"); // "refused": the dialog stays, 16.12.2026 stays stored
    // Each way starts from 16.12.2026, and sections not typed over keep their value: a click at
    // character 4 lands in the month, so "03.2027" gives 16.03.2027. In "26.12.20265" the last 5
    // finds no place and is dropped. An empty stored value means the date was cleared.
    const struct {
        const char* name;
        QStringList steps;
        const char* stored;
    } ways[] = {
        {"Ctrl+A, with dots", {"ctrl+a", "21.12.2026"}, "2026-12-21"},
        {"Ctrl+A, without dots", {"ctrl+a", "21122026"}, "2026-12-21"},
        {"Ctrl+A, one-digit day and month", {"ctrl+a", "8.1.2027"}, "2027-01-08"},
        {"the day, reached with Tab", {"tab", "21"}, "2026-12-21"},
        {"a click in the day", {"click:1", "21"}, "2026-12-21"},
        {"a click in the month", {"click:4", "03.2027"}, "2027-03-16"},
        {"typed past the end", {"tab", "26.12.20265"}, "2026-12-26"},
        {"emptied", {"ctrl+a", "del"}, ""},
        {"31 February", {"ctrl+a", "31.02.2026"}, "refused"},
        {"a year cut short", {"end", "bs"}, "refused"},
    };
    for (const Input& in : inputs)
        for (const auto& way : ways)
            QTest::addRow("%s %s: %s", in.dialog, in.name, way.name)
                << in.dialog << in.name << in.select << in.others << way.steps << way.stored;
}

void TestDateInputs::typedOverAStoredDate()
{
    QFETCH(QString, dialog);
    QFETCH(QString, input);
    QFETCH(QString, select);
    QFETCH(QString, others);
    QFETCH(QStringList, steps);
    QFETCH(QString, stored);
    RecordingMessages messages;
    Personnel f(false);
    // Read before the dialog opens, to show afterwards that only the edited record changed.
    const QStringList othersBefore = f.stored(others);
    QString shown;
    bool stayed = false;
    f.inDialog(dialog, [&](OkCancelDialog& d) {
        auto* date = d.findChild<DBDatePicker*>(input);
        QVERIFY(date);
        QCOMPARE(date->displayText(), QStringLiteral("16.12.2026"));
        // This way has no Tab, Ctrl+A or click among its steps, so the input is given the focus
        // here.
        if (steps.first() == QLatin1String("end"))
            date->setFocus(Qt::MouseFocusReason);
        dateSteps(date, steps);
        // Taken before "Ok", so it is the text the user saw when pressing it.
        shown = date->displayText();
        d.okButton()->click();
        // Must be read here: inDialog cancels a dialog still open as soon as this function
        // returns, and afterwards it would look closed in either case.
        stayed = d.isVisible();
    });
    // A refusal means all of this together: the dialog stayed, the old date is still stored, and
    // exactly one message came, beginning with the word for the field.
    if (stored == QLatin1String("refused")) {
        QVERIFY(stayed);
        QCOMPARE(f.stored(select), QStringList{"2026-12-16"});
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.last().startsWith(QStringLiteral("Pole „")), qPrintable(messages.last()));
    } else {
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
        QVERIFY(!stayed);
        // For a cleared date the row still exists with an empty value, hence a list of one empty
        // string. The input then shows only its mask, and without the '_' places just the two dots
        // remain.
        QCOMPARE(f.stored(select), QStringList{stored});
        // What was shown is what is stored.
        QCOMPARE(shown.remove(QLatin1Char('_')), stored.isEmpty()
                                                     ? QStringLiteral("..")
                                                     : QDate::fromString(stored, Qt::ISODate).toString("dd.MM.yyyy"));
    }
    // Checked after a refusal as well as after a save.
    QCOMPARE(f.stored(others), othersBefore);
}

// Eight digits, two halves of each and 10 inputs make 160 rows.
void TestDateInputs::aClickStartsItsSection_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    const struct {
        const char* name;
        // Positions in "dd.MM.yyyy": the day is at 0 and 1, the month at 3 and 4, the year at 6 to
        // 9; the dots at 2 and 5 are not clicked.
        int first, digits;
        const char* typed;
        const char* stored; // typed over 16.12.2026
    } sections[] = {
        {"day", 0, 2, "21", "2026-12-21"}, {"month", 3, 2, "03", "2026-03-16"}, {"year", 6, 4, "2027", "2027-12-16"}};
    // For example, the month's second digit gives n = 4, and its right half the step
    // "char:4:right"; "03" typed after it must store 2026-03-16.
    for (const Input& in : inputs)
        for (const auto& section : sections)
            for (int n = section.first; n < section.first + section.digits; ++n)
                for (const char* half : {"left", "right"})
                    QTest::addRow("%s %s: %s, digit %d, %s half", in.dialog, in.name, section.name,
                                  n - section.first + 1, half)
                        << in.dialog << in.name << in.select << QStringLiteral("char:%1:%2").arg(n).arg(half)
                        << section.typed << section.stored;
}

// A click on any digit of the day, the month or the year, then the digits of that section: the date shown, and
// stored by "Ok", has that section changed and the others kept.
void TestDateInputs::aClickStartsItsSection()
{
    QFETCH(QString, dialog);
    QFETCH(QString, input);
    QFETCH(QString, select);
    QFETCH(QString, click);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    RecordingMessages messages;
    Personnel f(false);
    QString shown;
    f.inDialog(dialog, [&](OkCancelDialog& d) {
        auto* date = d.findChild<DBDatePicker*>(input);
        QVERIFY(date);
        QCOMPARE(date->displayText(), QStringLiteral("16.12.2026"));
        // The typed digits must fill the section from its first digit, even when the click landed
        // on a later one.
        dateSteps(date, {click, typed});
        shown = date->displayText();
        d.okButton()->click();
        QVERIFY(!d.isVisible());
    });
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(shown, QDate::fromString(stored, Qt::ISODate).toString("dd.MM.yyyy"));
    QCOMPARE(f.stored(select), QStringList{stored});
}

// Here an empty stored value means that no sick leave was added, unlike the first test, where it
// means an emptied date.
void TestDateInputs::sickLeaveCountsTheShownDates_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QStringList>("end");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<bool>("asked"); // about an end before the start
    QTest::addColumn<QString>("stored");
    // Both end days count: 21 to 31 December are 11 days and 1 to 8 January are 8, together 19.
    QTest::newRow("start typed over today with Ctrl+A")
        << QStringList{"ctrl+a", "21.12.2026"} << QStringList{"ctrl+a", "08.01.2027"} << "19 (z dat)" << false
        << "2026-12-21|2027-01-08|19";
    // Typing only the day keeps December 2026 in both inputs, so the leave would run from
    // 21.12.2026 to 08.12.2026. No number of days is proposed for that.
    QTest::newRow("only the days clicked and typed: the end before the start is asked about")
        << QStringList{"click:1", "21"} << QStringList{"click:1", "08"} << "" << true << "";
    // The start is typed without any click or selection first, so the opened dialog must take the
    // digits as a whole new date. From 21 to 23 December is 3 days.
    QTest::newRow("typed at once as the dialog opens")
        << QStringList{"21122026"} << QStringList{"tab", "23"} << "3 (z dat)" << false << "2026-12-21|2026-12-23|3";
}

// The days proposed and the question about reversed dates come from the dates the inputs show.
void TestDateInputs::sickLeaveCountsTheShownDates()
{
    QFETCH(QStringList, start);
    QFETCH(QStringList, end);
    QFETCH(QString, proposed);
    QFETCH(bool, asked);
    QFETCH(QString, stored);
    RecordingMessages messages;
    // Queued beforehand because the question comes up during the click on "Ok". Answering No keeps
    // the dialog open, which is why stayed is later compared with asked.
    if (asked)
        messages.answers.enqueue(QMessageBox::No);
    Personnel f(true);
    f.gl->showWorkArea(1);
    DBGrid* grid = f.area().DBGrid1;
    clickRow(grid, rowOf(grid, QStringLiteral("Wiśniewski Łukasz")));
    f.area().PageControl2->setCurrentIndex(1);
    bool stayed = false;
    f.whenShown(f.l44.get(), [&] {
        QTRY_VERIFY(f.l44->isActiveWindow());
        QVERIFY(f.l44->dateDATAROZ->hasFocus()); // the first input of a new sick leave
        QCOMPARE(f.l44->dateDATAROZ->displayText(), QStringLiteral("16.12.2026"));
        dateSteps(f.l44->dateDATAROZ, start);
        dateSteps(f.l44->dateDATAZAK, end);
        // The count is a placeholder and nothing is typed into the field, yet the stored row is
        // expected to hold the same number: "Ok" stores the proposal.
        QCOMPARE(f.l44->editILEDNI->placeholderText(), proposed);
        f.l44->okButton()->click();
        stayed = f.l44->isVisible();
        if (stayed)
            f.l44->cancelButton()->click();
    });
    f.area().AdvGlowButton23->click();
    QCOMPARE(stayed, asked);
    QCOMPARE(messages.shown.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY2(messages.last().contains("kończy się (08.12.2026) przed dniem, w którym się zaczyna (21.12.2026)"),
                 qPrintable(messages.last()));
    // Employee 2 already has a seeded sick leave, so the id alone would find two rows; the three
    // seeded rows take rowids 1 to 3, and a higher one is the row added here.
    const QStringList added = f.stored("select DATAROZ, DATAZAK, ILEDNI from zwolnienia where id = 2 and rowid > 3");
    QCOMPARE(added, stored.isEmpty() ? QStringList{} : QStringList{stored});
    // The list shows the stored sick leave as the dialog showed it.
    if (!stored.isEmpty()) {
        const QStringList parts = stored.split('|');
        const QString row = QDate::fromString(parts[0], Qt::ISODate).toString("dd.MM.yyyy") + '|' +
                            QDate::fromString(parts[1], Qt::ISODate).toString("dd.MM.yyyy");
        // Every row is searched, as the new one may stand before or after the seeded leave. Only
        // the start of a row is compared, because more columns follow the two dates.
        bool listed = false;
        for (const QString& r : gridRows(f.area().DBAdvGrid3))
            listed = listed || r.startsWith(row);
        QVERIFY2(listed, qPrintable(gridRows(f.area().DBAdvGrid3).join('\n')));
    }
}

QTEST_MAIN(TestDateInputs)
#include "tst_dateinputs.moc"
