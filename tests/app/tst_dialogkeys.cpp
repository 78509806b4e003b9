// Every record dialog as a keyboard user meets it, through the real window over registers with rows: Enter is
// "Ok" and stores what was typed, Escape is "Anuluj" and drops it, Enter in a memo breaks the line, Tab walks the
// inputs in the order the layout shows them; and the windows' titles with the extended features and without.
#include "appfixture.h"
#include "clock.h"
#include "contractorsarea.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdpolisa.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "fl44.h"
#include "fleetarea.h"
#include "fspozn.h"
#include "fszukdok.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "personnelfilesarea.h"
#include "policylists.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "registerdialogs.h"
#include "schema.h"
#include "userinput.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace
{

// Three of everything, each with its dependent rows; the middle ones are opened.
const char* const personnelRows =
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, forma, DATAZAT, URLOP, URLOPUZAOST) VALUES "
    "(1, 'Nowak Anna', 'Księgowa', '2020-01-10', '26', '20'), "
    "(2, 'Wiśniewski Łukasz', 'Magazynier', '2021-03-01', '26', '26'), "
    "(3, 'Zając Żaneta', 'Kierowca', '2019-05-06', '20', '4');"
    "INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (1, '2026-11-02', 'korek'), (2, '2026-12-14', 'autobus'), "
    "(3, '2026-10-01', 'zaspał');"
    "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (1, '2026-02-09', '2026-02-13', '5'), "
    "(2, '2026-11-16', '2026-11-20', '5'), (3, '2026-03-02', '2026-03-03', '2');"
    "INSERT INTO urlopy (idprac, od, do) VALUES (1, '2026-07-13', '2026-07-24'), (2, '2026-12-21', '2026-12-22'), "
    "(3, '2026-08-03', '2026-08-07');"
    "INSERT INTO akta (id, NAZWISKOIMIE, MIEJSCEZAMELD, WYKSZTUZUP) VALUES (11, 'Akta Pierwsze', 'Opole', NULL), "
    "(12, 'Akta Środkowe', 'Kraków', 'Kurs BHP'), (13, 'Akta Trzecie', 'Radom', NULL);"
    "INSERT INTO zatrudnienie (id, PRACODAWCA, STANOWISKO, OD, DOZAT) VALUES "
    "(11, 'Firma A', 'Referent', '2001-01-01', '2002-01-01'), (12, 'Firma B', 'Kasjer', '2010-02-01', '2015-06-30'), "
    "(13, 'Firma C', 'Kierowca', '2003-03-03', '2004-04-04');"
    "INSERT INTO kontrahenci (NAZWA, MIASTO, NOTATKI) VALUES ('Alfa', 'Kraków', NULL), ('Beta', 'Gdańsk', "
    "'Płaci w terminie'), ('Gamma', 'Łódź', NULL);";

// The third car has no registration number, so a title built from the record has to fall back on
// its make and type; titles() opens it for that. Of the three cars only the middle one has text in
// UWAGI, which the memo tests append to.
const char* const vehicleRows =
    "INSERT INTO auta (id, NRREJ, MARKA, TYP, UWAGI) VALUES (11, 'WA 11111', 'Fiat', 'Ducato', NULL), "
    "(12, 'WA 12345', 'Ford', 'Transit', 'Hak holowniczy'), (13, NULL, 'Škoda', 'Fabia', NULL);";
// With the extended features the policies belong to their vehicles.
const char* const policyRows =
    "INSERT INTO oc (IDAUTA, WAZNADO, UBEZPIECZYCIEL, NRPOLISY, WART) VALUES (11, '2027-04-01', 'PZU SA', 'OC-11', "
    "1500), (12, '2027-05-01', 'TUiR Warta', 'OC-12', 1200.5), (13, '2027-06-01', 'Allianz', 'OC-13', 900);";

// The window of the edition that shows every register, with every record dialog, today 16 December 2026.
struct Window : AppFixture, RegisterDialogs {
    // Builds the whole state in order: the fixed day, the rows of both database files, the
    // dialogs, the feature switches, then the window itself. The rows must be in place before
    // start(), so that the window comes up over registers already filled. With extended set, the
    // fleet file also gets its additional columns and one policy for each car.
    explicit Window(bool extended, const QString& edition = Editions::halvik) : AppFixture(edition, Store::File)
    {
        // The clock is shared by the whole process, not owned by this window. It is fixed before
        // anything else is built, so that code asking for today gets the same day on any machine.
        Clock::setToday(QDate(2026, 12, 16));
        seed(QStringLiteral("halvik.db"), QString::fromUtf8(personnelRows));
        Connection fleet(QStringLiteral("seed"), Connection::Schema::Fleet);
        // The fleet lives in a file of its own, auta.db, beside halvik.db, so it is seeded through
        // a separate connection opened with the fleet schema. That connection is closed again
        // before the dialogs and the window are made.
        fleet.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath("auta.db")});
        fleet.connect();
        fleet.exec(QString::fromUtf8(vehicleRows));
        if (extended) {
            // The columns come first and the policies after them, since the policy rows name their
            // vehicle through IDAUTA. A failure here aborts the run: later checks on missing
            // columns would point at the dialogs and not at the seeding.
            if (!addExtendedColumns(fleet))
                qFatal("the fleet file did not take the extended columns");
            fleet.exec(QString::fromUtf8(policyRows));
        }
        fleet.disconnect();
        // The document search is made here and not by makeDialogs(), so its pointer has to be put
        // into the set before start() receives it. mainWindowTitle() opens it.
        szukdok = std::make_unique<Tszukdok>(*fdb, gl.get());
        Dialogs d = makeDialogs(*fdb, gl.get());
        d.szukdok = szukdok.get();
        // The first switch is on in both kinds of run; only the second follows extended. Both are
        // set before start(), so the window starts with its features already decided.
        gl->setFeatures({true, extended});
        start(d);
        gl->resize(1280, 760);
        gl->show();
        // The tests rely on real focus and active windows, which need a window on the screen. A
        // failure only warns here, because the dialogs are waited for with checks of their own
        // later.
        if (!QTest::qWaitForWindowExposed(gl.get()))
            qWarning("the main window was not exposed");
    }
    // Passes a null date, so that the day fixed in the constructor does not outlive this window
    // and reach the next test.
    ~Window() { Clock::setToday({}); }

    // Runs a select straight against the database, past the datasets and grids, so a test sees
    // what was really stored and not what an input or a list still holds.
    QStringList rows(const QString& sql)
    {
        // Picks the connection by the table's name in the query text. The leading space and the
        // lower case matter: "select MARKA from auta where id = 12" goes to the fleet connection,
        // while "select BADANIADO from akta where id = 12" goes to the main one. A query with a
        // lower-case column or alias beginning with "oc" or "auta" after a space would also go to
        // the fleet.
        const bool fleet = sql.contains(QLatin1String(" auta")) || sql.contains(QLatin1String(" oc"));
        return stored(fleet ? fdb->aDConnection4 : fdb->adConnection1, sql);
    }
    EmployeesArea& employees() { return *gl->employees(); }

    // The grid that lists what the dialog edits.
    QAbstractItemView* grid(const QString& dialog)
    {
        if (dialog == QLatin1String("dprac"))
            return employees().DBGrid1;
        if (dialog == QLatin1String("spozn"))
            return employees().DBAdvGrid2;
        if (dialog == QLatin1String("l44"))
            return employees().DBAdvGrid3;
        if (dialog == QLatin1String("urlopy1"))
            return employees().DBAdvGrid1;
        if (dialog == QLatin1String("akta"))
            return gl->personnelFiles()->DBGrid5;
        // Employment entries and policies are listed inside another dialog, so these two lists are
        // reached through akta and dauta. The tests read them after those dialogs have closed,
        // when the widgets still exist but are hidden.
        if (dialog == QLatin1String("zatrud"))
            return akta->historyGrid;
        if (dialog == QLatin1String("dkontr"))
            return gl->contractors()->DBGrid3;
        if (dialog == QLatin1String("dpolisa"))
            return dauta->ocList;
        // Taken for "dauta", and also for a name that matches no branch above, so a new dialog
        // needs its own branch or its checks will look at the vehicle list.
        return gl->fleet()->DBGrid6;
    }

    // Opens the dialog on the middle record (or a new one), as a user does, and runs work while it is up. A dialog
    // work left open is closed with "Anuluj"; the employment dialog is left from its personnel file with
    // "Anuluj" (the entry was written by its own "Ok"), the policy dialog from its card with "Ok" (which writes
    // what the policy dialog posted).
    void inDialog(const QString& dialog, const std::function<void(OkCancelDialog&)>& work, bool adding = false)
    {
        // Makes the callback that whenShown() runs once the dialog is up. The callback is
        // registered before the button is clicked, because that click does not return until the
        // modal dialog has closed. Both lambdas hold work by value, so the callback does not
        // depend on this function's locals.
        const auto run = [work](OkCancelDialog* d) {
            return [d, work] {
                // Also when a check failed half-way: the modal run must end.
                const auto close = qScopeGuard([d] {
                    if (d->isVisible())
                        d->cancelButton()->click();
                });
                // Waits until the dialog is active, since keys and focus mean nothing before that.
                // A failed check returns from this lambda only, and the guard above then closes
                // the dialog so that the click which opened it can return.
                QTRY_VERIFY(d->isActiveWindow());
                work(*d);
            };
        };
        if (dialog == QLatin1String("akta") || dialog == QLatin1String("zatrud")) {
            gl->showWorkArea(3);
            DBGrid* files = gl->personnelFiles()->DBGrid5;
            // The edit button opens the current record, so the row is selected first. With adding
            // the selection plays no part in which record opens.
            pick(files, QStringLiteral("Akta Środkowe"));
            if (dialog == QLatin1String("akta")) {
                whenShown(akta.get(), run(akta.get()));
            } else {
                // Two callbacks are nested here: the outer one runs when the personnel file is up
                // and registers the inner one for the employment dialog. The inner click returns
                // once that dialog has closed, and only then does the guard cancel the personnel
                // file.
                whenShown(akta.get(), [this, run] {
                    const auto close = qScopeGuard([this] {
                        if (akta->isVisible())
                            akta->cancelButton()->click();
                    });
                    QTRY_VERIFY(akta->isActiveWindow());
                    akta->PageControl1->setCurrentIndex(1); // "Zatrudnienie"
                    whenShown(zatrud.get(), run(zatrud.get()));
                    // This button is the same whatever adding says; adding chooses only between
                    // the two buttons that open the personnel file. The middle file has a single
                    // employment entry, so no row has to be picked first.
                    akta->AdvGlowButton17->click();
                });
            }
            (adding ? gl->personnelFiles()->AdvGlowButton15 : gl->personnelFiles()->AdvGlowButton17)->click();
            return;
        }
        if (dialog == QLatin1String("dkontr")) {
            gl->showWorkArea(2);
            DBGrid* list = gl->contractors()->DBGrid3;
            pick(list, QStringLiteral("Beta"));
            whenShown(dkontr.get(), run(dkontr.get()));
            (adding ? gl->contractors()->AdvGlowButton10 : gl->contractors()->AdvGlowButton12)->click();
            return;
        }
        if (dialog == QLatin1String("dauta") || dialog == QLatin1String("dpolisa")) {
            gl->showWorkArea(7);
            DBGrid* cars = gl->fleet()->DBGrid6;
            pick(cars, QStringLiteral("WA 12345"));
            if (dialog == QLatin1String("dauta")) {
                whenShown(dauta.get(), run(dauta.get()));
            } else {
                whenShown(dauta.get(), [this, work] {
                    // Decides how the card is left. It turns true only after work has run and the
                    // policy dialog is gone, and then the card's "Ok" writes what was posted.
                    // After a failed check it is still false, so the card is cancelled and nothing
                    // half done is written.
                    bool finished = false;
                    // Closes from the inside out, the policy dialog first and then the card
                    // beneath it. Both pointers on the way to the policy dialog are tested,
                    // because a check may fail before that dialog was made.
                    const auto close = qScopeGuard([this, &finished] {
                        if (Tdpolisa* polisa = dauta->policies() ? dauta->policies()->dialog() : nullptr;
                            polisa && polisa->isVisible())
                            polisa->cancelButton()->click();
                        if (dauta->isVisible())
                            (finished ? dauta->okButton() : dauta->cancelButton())->click();
                    });
                    QTRY_VERIFY(dauta->isActiveWindow());
                    dauta->PageControl1->setCurrentIndex(5); // "Ubezpieczenia/Winiety"
                    pick(dauta->ocList, QStringLiteral("OC-12"));
                    // The buttons beside each policy list are named by the list's prefix and their
                    // action, so "ocEdit" belongs to ocList. The same pattern builds the insurance
                    // page's tab order further down.
                    dauta->findChild<QToolButton*>(QStringLiteral("ocEdit"))->click();
                    // Unlike the other dialogs, this one leaves the click at once and stays up, so
                    // work runs directly after it and not from a whenShown() callback. The pointer
                    // is asked for after the click, and checked before use.
                    Tdpolisa* polisa = dauta->policies()->dialog();
                    QVERIFY(polisa);
                    QTRY_VERIFY(polisa->isActiveWindow());
                    work(*polisa);
                    if (polisa->isVisible())
                        polisa->cancelButton()->click();
                    // The card's "Ok" must not be pressed while the policy dialog is still over
                    // it, so its closing is waited for here.
                    QTRY_VERIFY(!polisa->isVisible());
                    finished = true;
                });
            }
            (adding ? gl->fleet()->AdvGlowButton40 : gl->fleet()->AdvGlowButton42)->click();
            return;
        }
        // What remains are the employee dialog and the three whose records depend on an employee.
        // The employee is picked first in each case, since the lower lists follow the selected
        // row; then the lower page is turned to, and its own button opens the dialog.
        gl->showWorkArea(1);
        DBGrid* staff = employees().DBGrid1;
        pick(staff, QStringLiteral("Wiśniewski Łukasz"));
        if (dialog == QLatin1String("dprac")) {
            whenShown(dprac.get(), run(dprac.get()));
            (adding ? employees().AdvGlowButton3 : employees().AdvGlowButton5)->click();
        } else if (dialog == QLatin1String("spozn")) {
            employees().PageControl2->setCurrentIndex(0);
            whenShown(spozn.get(), run(spozn.get()));
            (adding ? employees().AdvGlowButton20 : employees().AdvGlowButton21)->click();
        } else if (dialog == QLatin1String("l44")) {
            employees().PageControl2->setCurrentIndex(1);
            whenShown(l44.get(), run(l44.get()));
            (adding ? employees().AdvGlowButton23 : employees().AdvGlowButton24)->click();
        } else {
            employees().PageControl2->setCurrentIndex(2);
            whenShown(urlopy1.get(), run(urlopy1.get()));
            (adding ? employees().AdvGlowButton31 : employees().AdvGlowButton32)->click();
        }
    }

    // Clicks the first row of a list with a cell showing the text, as a user selects it.
    static void pick(QAbstractItemView* grid, const QString& text)
    {
        // A text that is not listed fails the test with that text as the message. The failure
        // returns from this function only, so the caller still goes on to its click.
        const int row = rowHolding(grid, text);
        QVERIFY2(row >= 0, qPrintable(text));
        clickRow(grid, row);
    }
    // The first row of a list with a cell showing the text; -1 when none does.
    static int rowHolding(const QAbstractItemView* grid, const QString& text)
    {
        // Compares the whole displayed text of a cell, not a part of it, and goes row by row, so
        // with duplicates the topmost row wins. A date would have to be given as the list shows
        // it, such as 01.02.2027.
        const QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString() == text)
                    return r;
        return -1;
    }

    // A member of the derived struct is destroyed before its bases. The search dialog therefore
    // goes before the window and the database module it was built on, both of which are inherited.
    std::unique_ptr<Tszukdok> szukdok;
};

// The name a test reads for the widget with the focus: its object name; a tab widget's tabs by the tab widget's.
QString focusName()
{
    // Returns a plain marker when nothing has the focus, so a walk that loses it shows up as a
    // wrong name in the compared list instead of a crash on a null pointer.
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("(none)");
    // A tab bar is an internal child of its tab widget, so the parent's name is the useful one:
    // the tabs of PageControl1 read as "PageControl1:tabs". That also keeps them apart from the
    // tabs of PageControl2.
    if (qobject_cast<QTabBar*>(w) && w->parentWidget())
        return w->parentWidget()->objectName() + QStringLiteral(":tabs");
    return w->objectName();
}

// The single-line inputs typed into, and where their value is stored and listed.
struct Typed {
    const char* dialog;
    // Must be true for the policy dialog, because the policies are seeded only then, and for
    // inputs that the extended features add.
    bool extended;
    // The object name of a QLineEdit in the dialog, as typedInto() looks it up.
    const char* input;
    // Dates are typed as bare digits, day first: "01022027" is stored as 2027-02-01 and listed as
    // 01.02.2027.
    const char* text;   // typed over what the input shows
    // Has to give exactly one row with one value, because the result is compared with a list of
    // one string.
    const char* select; // the stored value of the record opened
    const char* stored; // the value stored after "Ok"
    // When this is empty the list is not looked at; that is for inputs whose value the list does
    // not show.
    const char* shown;  // as the dialog's list shows it after "Ok"
};

// Each entry serves both the Enter and the Escape test. The stored value must differ from the
// seeded one, and the shown value must not occur anywhere in the list beforehand, not even inside
// another cell, as the lookup is by substring. For "l44" the typed "4" works because no seeded
// sick leave has a 4 in its dates or its number of days.
const Typed typedInputs[] = {
    {"dprac", false, "DBEdit4", "Kierownik zmiany", "select forma from pracownicy where id = 2", "Kierownik zmiany",
     "Kierownik zmiany"},
    {"dprac", false, "AdvDBDateTimePicker1", "01022027", "select DATAZAT from pracownicy where id = 2", "2027-02-01",
     "01.02.2027"},
    {"spozn", false, "OPIS", "tramwaj", "select OPIS from spoznienia where idprac = 2", "tramwaj", "tramwaj"},
    {"l44", false, "ILEDNI", "4", "select ILEDNI from zwolnienia where id = 2", "4", "4"},
    {"urlopy1", false, "do", "23122026", "select do from urlopy where idprac = 2", "2026-12-23", "23.12.2026"},
    {"akta", false, "MIEJSCEZAMELD", "Tarnów", "select MIEJSCEZAMELD from akta where id = 12", "Tarnów", "Tarnów"},
    {"zatrud", false, "STANOWISKO", "Kierownik", "select STANOWISKO from zatrudnienie where id = 12", "Kierownik",
     "Kierownik"},
    {"zatrud", false, "OD", "01032010", "select OD from zatrudnienie where id = 12", "2010-03-01", "01.03.2010"},
    {"dkontr", false, "MIASTO", "Sopot", "select MIASTO from kontrahenci where NAZWA = 'Beta'", "Sopot", "Sopot"},
    {"dauta", false, "MARKA", "Opel", "select MARKA from auta where id = 12", "Opel", "Opel"},
    // With the extended features: the inputs they add, and the policy dialog over the card.
    {"dprac", true, "WYMIARETATU", "1/2", "select WYMIARETATU from pracownicy where id = 2", "1/2", ""},
    {"akta", true, "BADANIADO", "31012027", "select BADANIADO from akta where id = 12", "2027-01-31", ""},
    {"dauta", true, "PRZEBIEG", "150000", "select PRZEBIEG from auta where id = 12", "150000", "150000"},
    {"dpolisa", true, "EditUbezp", "Generali", "select UBEZPIECZYCIEL from oc where IDAUTA = 12", "Generali",
     "Generali"},
};

// Declares the columns and fills them from the table. Values are matched to columns by position,
// so both orders have to stay the same. The row names read like "dprac WYMIARETATU, extended",
// which is also how a single case is picked on the command line.
void addTypedRows()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    for (const Typed& t : typedInputs)
        QTest::addRow("%s %s%s", t.dialog, t.input, t.extended ? ", extended" : "")
            << t.dialog << t.extended << t.input << QString::fromUtf8(t.text) << t.select << QString::fromUtf8(t.stored)
            << QString::fromUtf8(t.shown);
}

// What the list shows, one string, for looking a value up in it.
QString listed(QAbstractItemView* grid)
{
    // The line break between rows keeps a value from matching across the end of one row and the
    // start of the next.
    return gridRows(grid).join(QLatin1Char('\n'));
}

// Shows the memo's page, and the inner page of "Edukacja", as a user clicks them, and gives the memo the focus at
// the end of its text.
void focusMemo(OkCancelDialog& d, DBMemo* memo)
{
    // Goes through the nested tab widgets as well as the outer one. A page that holds an inner tab
    // widget is an ancestor of the memo too, so both levels get turned, in whatever order they are
    // found.
    for (QTabWidget* pages : d.findChildren<QTabWidget*>())
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(memo))
                pages->setCurrentIndex(i);
    // A widget on a hidden page cannot take the focus, so the page must be in front before the
    // next step.
    QTRY_VERIFY(memo->isVisible());
    memo->setFocus(Qt::MouseFocusReason);
    // Puts the cursor at the very end of the text with Ctrl+End, so what is typed next follows the
    // seeded text and the expected value is a plain concatenation.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
}

// The rows for both memo tests. The column before repeats the seeded text; the Enter test compares
// it with the database first, so a change to the seed is noticed there.
void addMemoRows()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("before");
    QTest::newRow("contractor, Notatki") << "dkontr"
                                         << "NOTATKI"
                                         << "select NOTATKI from kontrahenci where NAZWA = 'Beta'"
                                         << "Płaci w terminie";
    QTest::newRow("vehicle, Uwagi") << "dauta"
                                    << "UWAGI"
                                    << "select UWAGI from auta where id = 12"
                                    << "Hak holowniczy";
    QTest::newRow("personnel file, Wykształcenie uzupełniające") << "akta"
                                                                 << "WYKSZTUZUP"
                                                                 << "select WYKSZTUZUP from akta where id = 12"
                                                                 << "Kurs BHP";
    // The seed leaves KURSY out, so this row covers a memo that starts empty, on an inner page.
    // The database value then has to read as an empty text, and no line break is typed before the
    // first word.
    QTest::newRow("personnel file, Kursy") << "akta"
                                           << "KURSY"
                                           << "select KURSY from akta where id = 12"
                                           << "";
}

} // namespace

// Shows the page of the dialog that holds the input, and types the text over what the input holds; null when the
// dialog has no such input.
QLineEdit* typedInto(OkCancelDialog& d, const QString& input, const QString& text)
{
    // A missing input gives null and no failure here; the callers check the pointer, so the
    // failure is reported in the test itself.
    auto* in = d.findChild<QLineEdit*>(input);
    if (!in)
        return nullptr;
    // Turns the outer pages only, unlike focusMemo(), so an input on an inner page of PageControl2
    // would stay hidden. Dialogs without PageControl1 skip this step. It comes before the typing
    // because a hidden input cannot take the focus.
    if (auto* pages = d.findChild<QTabWidget*>(QStringLiteral("PageControl1")))
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(in))
                pages->setCurrentIndex(i);
    retype(in, text);
    return in;
}

// Every test builds its own message recorder and its own Window with freshly seeded files, so the
// tests share no records and may run in any order or alone. Qt Test pairs a test with its rows by
// name: the slot ending in _data runs first and fills the table for the one without the ending.
class TestDialogKeys : public QObject
{
    Q_OBJECT
private slots:
    void enterStoresLikeOk_data() { addTypedRows(); }
    void enterStoresLikeOk();
    void escapeDropsLikeAnuluj_data() { addTypedRows(); }
    void escapeDropsLikeAnuluj();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterInAMemoBreaksTheLine_data() { addMemoRows(); }
    void enterInAMemoBreaksTheLine();
    void escapeInAMemoDropsLikeAnuluj_data() { addMemoRows(); }
    void escapeInAMemoDropsLikeAnuluj();
    void aDateTypedAfterTheName();
    void tabWalksTheLayout_data();
    void tabWalksTheLayout();
    void titles_data();
    void titles();
    void mainWindowTitle_data();
    void mainWindowTitle();
};

// Types one value, presses Enter in the same input and then looks in three places: the dialog must
// be gone, the database must hold the new value, and the list must show it.
void TestDialogKeys::enterStoresLikeOk()
{
    QFETCH(QString, dialog);
    QFETCH(bool, extended);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, select);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // Created before the window, so that it also collects messages shown while the window starts,
    // and destroyed after it.
    RecordingMessages messages;
    Window f(extended);
    // Without this a typed value equal to the seeded one would let the test pass although nothing
    // was written.
    QVERIFY(f.rows(select) != QStringList{stored});
    // Noted inside the callback, straight after the key. By the time inDialog() returns, its guard
    // has closed any dialog still open, so asking then would prove nothing.
    bool closed = false;
    f.inDialog(dialog, [&](OkCancelDialog& d) {
        QLineEdit* in = typedInto(d, input, text);
        QVERIFY(in);
        QVERIFY(in->hasFocus());
        QTest::keyClick(in, Qt::Key_Return);
        closed = !d.isVisible();
    });
    // Checked before the results, because the text of an unexpected message usually explains why
    // the dialog stayed open or the value was not stored.
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    QVERIFY(closed);
    QCOMPARE(f.rows(select), QStringList{stored});
    if (!shown.isEmpty())
        QVERIFY2(listed(f.grid(dialog)).contains(shown), qPrintable(listed(f.grid(dialog))));
    // Whichever dialog was used, the employees' dataset must not be left in the middle of an edit.
    QCOMPARE(f.fdb->adprac.state(), Dataset::State::Browse);
}

// The counterpart of the Enter test over the same inputs. For the policy dialog it shows more:
// inDialog() leaves the card with "Ok" afterwards, and the dropped policy change must not be
// written along with it.
void TestDialogKeys::escapeDropsLikeAnuluj()
{
    QFETCH(QString, dialog);
    QFETCH(bool, extended);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, select);
    QFETCH(QString, shown);
    RecordingMessages messages;
    Window f(extended);
    // Read from the database and not from the table of rows, so the comparison afterwards is with
    // the actual state before the typing.
    const QStringList before = f.rows(select);
    bool closed = false;
    f.inDialog(dialog, [&](OkCancelDialog& d) {
        QLineEdit* in = typedInto(d, input, text);
        QVERIFY(in);
        QTest::keyClick(in, Qt::Key_Escape);
        closed = !d.isVisible();
    });
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    QVERIFY(closed);
    QCOMPARE(f.rows(select), before);
    if (!shown.isEmpty())
        QVERIFY2(!listed(f.grid(dialog)).contains(shown), qPrintable(listed(f.grid(dialog))));
    // The select alone cannot show a dropped change that still sits in a dataset. So the datasets
    // of all the record dialogs are looked at, not just the one used: none may still be editing,
    // and none may hold changes waiting to be written.
    for (Dataset* d : {&f.fdb->adprac, &f.fdb->adspoz, &f.fdb->adl4, &f.fdb->adurlopy, &f.fdb->adakta, &f.fdb->adzatr,
                       &f.fdb->adkontr, &f.fdb->adauta, &f.fdb->adoc}) {
        QCOMPARE(d->state(), Dataset::State::Browse);
        QCOMPARE(d->pendingCount(), 0);
    }
}

// Four dialogs with two buttons each give eight rows. They include inputs of both kinds, plain
// text and a date.
void TestDialogKeys::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("button"); // "ok" or "cancel"
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("select");
    for (const char* button : {"ok", "cancel"}) {
        QTest::addRow("dprac, %s", button) << "dprac" << button << "DBEdit4"
                                           << "select forma from pracownicy where id = 2";
        QTest::addRow("dkontr, %s", button) << "dkontr" << button << "MIASTO"
                                            << "select MIASTO from kontrahenci where NAZWA = 'Beta'";
        QTest::addRow("dauta, %s", button) << "dauta" << button << "MARKA"
                                           << "select MARKA from auta where id = 12";
        QTest::addRow("urlopy1, %s", button) << "urlopy1" << button << "do"
                                             << "select do from urlopy where idprac = 2";
    }
}

// Tab to a button and Enter presses that button, whatever it is: "Anuluj" with the focus drops the change.
void TestDialogKeys::enterPressesTheFocusedButton()
{
    QFETCH(QString, dialog);
    QFETCH(QString, button);
    QFETCH(QString, input);
    QFETCH(QString, select);
    RecordingMessages messages;
    Window f(false);
    const QStringList before = f.rows(select);
    QString typed;
    bool closed = false;
    f.inDialog(dialog, [&](OkCancelDialog& d) {
        auto* in = d.findChild<QLineEdit*>(input);
        QVERIFY(in);
        // The typed value depends on the kind of input: digits for a date, a word for the others.
        // 30 December 2026 lies after the start of the leave being edited, 21 December, so the
        // range stays in order.
        retype(in, qobject_cast<DateInput*>(in) ? QStringLiteral("30122026") : QStringLiteral("Zmienione"));
        // Read back as the input displays it, since that is the form the list is searched for
        // later.
        typed = in->displayText();
        QPushButton* target = button == QLatin1String("ok") ? d.okButton() : d.cancelButton();
        // Each step sends Tab to whatever has the focus now. The limit of 40 ends the loop when
        // the button cannot be reached, and the comparison below then fails instead of the test
        // hanging.
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        closed = !d.isVisible();
    });
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    QVERIFY(closed);
    if (button == QLatin1String("cancel")) {
        QCOMPARE(f.rows(select), before);
        QVERIFY(!listed(f.grid(dialog)).contains(typed));
    } else {
        // Tells the two kinds of value apart again by parsing. A displayed 30.12.2026 is expected
        // in the database as 2026-12-30, while "Zmienione" is no date and is expected just as it
        // was typed.
        const QDate date = DateInput::parse(typed);
        QCOMPARE(f.rows(select), QStringList{date.isValid() ? date.toString(Qt::ISODate) : typed});
        QVERIFY2(listed(f.grid(dialog)).contains(typed), qPrintable(listed(f.grid(dialog))));
    }
}

// The new line stays in the memo and the dialog open; Tab leaves the memo for "Ok", and Enter there stores the
// text with its lines.
void TestDialogKeys::enterInAMemoBreaksTheLine()
{
    QFETCH(QString, dialog);
    QFETCH(QString, memo);
    QFETCH(QString, select);
    QFETCH(QString, before);
    RecordingMessages messages;
    Window f(false);
    // Makes sure of the starting text, on which the expected result below is built.
    QCOMPARE(f.rows(select), QStringList{before});
    f.inDialog(dialog, [&](OkCancelDialog& d) {
        auto* edit = d.findChild<DBMemo*>(memo);
        QVERIFY(edit);
        focusMemo(d, edit);
        // Starts a new line only where there is text to separate from. "Kurs BHP" becomes three
        // lines, "Kurs BHP", "Pierwsza" and "druga"; an empty memo gets two, with no blank line in
        // front.
        if (!before.isEmpty())
            QTest::keyClick(edit, Qt::Key_Return);
        typeText(edit, QStringLiteral("Pierwsza"));
        QTest::keyClick(edit, Qt::Key_Return);
        typeText(edit, QStringLiteral("druga"));
        // Checked after the Enter keys, which would have closed the dialog had they reached its
        // default button.
        QVERIFY(d.isVisible());
        QCOMPARE(edit->toPlainText(), (before.isEmpty() ? QString() : before + '\n') + "Pierwsza\ndruga");
        // Tab has to move on and not put a tab character into the text. The comparison of the
        // memo's text stands before this key, and the stored value checked at the end would show a
        // stray character.
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d.okButton());
        QTest::keyClick(d.okButton(), Qt::Key_Return);
        QVERIFY(!d.isVisible());
    });
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    // One stored value holding both lines.
    QCOMPARE(f.rows(select), QStringList{(before.isEmpty() ? QString() : before + '\n') + "Pierwsza\ndruga"});
}

// As it was found: a new employee's name, Tab, the date of employment, Enter. The date is the date of employment,
// the leave counts stay empty.
void TestDialogKeys::aDateTypedAfterTheName()
{
    RecordingMessages messages;
    Window f(false);
    // The last argument, true, opens the dialog through the button for a new record.
    f.inDialog(
        "dprac",
        [&](OkCancelDialog& d) {
            // The focus is checked, not set, so the test fails if the dialog no longer opens on
            // the name or if Tab stops leading from it to the date.
            QCOMPARE(QApplication::focusWidget(), f.dprac->DBEdit1);
            typeText(f.dprac->DBEdit1, QStringLiteral("Testowy Adam"));
            QTest::keyClick(f.dprac->DBEdit1, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), f.dprac->AdvDBDateTimePicker1);
            // The digits go into the input just as Tab left it, with nothing cleared or selected
            // first, which is what a user would do.
            QTest::keyClicks(QApplication::focusWidget(), "01022027");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!d.isVisible());
        },
        true);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    // The employee is looked up by name, as the new id is not known. ifnull turns the two unset
    // counts into empty texts, so the joined row "2027-02-01||" means the date followed by two
    // empty values.
    QCOMPARE(f.rows("select DATAZAT, ifnull(URLOP, ''), ifnull(URLOPUZAOST, '') from pracownicy where NAZWISKOIMIE = "
                    "'Testowy Adam'"),
             QStringList{"2027-02-01||"});
    bool shown = false;
    // Name and date have to stand in the same row. The bar after the name ends the first cell, so
    // a longer name with the same beginning would not match.
    for (const QString& row : gridRows(f.grid("dprac")))
        shown = shown || (row.startsWith("Testowy Adam|") && row.contains("01.02.2027"));
    QVERIFY2(shown, qPrintable(listed(f.grid("dprac"))));
}

// Escape must reach the dialog although the memo has the focus and handles Enter itself. The
// dialog is opened a second time at the end, because text dropped from the database could still be
// left in the widget.
void TestDialogKeys::escapeInAMemoDropsLikeAnuluj()
{
    QFETCH(QString, dialog);
    QFETCH(QString, memo);
    QFETCH(QString, select);
    QFETCH(QString, before);
    RecordingMessages messages;
    Window f(false);
    f.inDialog(dialog, [&](OkCancelDialog& d) {
        auto* edit = d.findChild<DBMemo*>(memo);
        QVERIFY(edit);
        focusMemo(d, edit);
        // Both a change within the line and a new line are made before Escape, so there is
        // something of each kind to drop.
        typeText(edit, QStringLiteral(" i coś jeszcze"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
    });
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(f.rows(select), QStringList{before});
    // The datasets behind the three dialogs that have memos in these rows.
    for (Dataset* d : {&f.fdb->adakta, &f.fdb->adkontr, &f.fdb->adauta}) {
        QCOMPARE(d->state(), Dataset::State::Browse);
        QCOMPARE(d->pendingCount(), 0);
    }
    // Opened again, the memo shows what is stored.
    f.inDialog(dialog, [&](OkCancelDialog& d) { QCOMPARE(d.findChild<DBMemo*>(memo)->toPlainText(), before); });
}

// Each order begins at the stop that has the focus when the walk starts. For a dialog as it opens
// that is its first input, with the tabs as the last stop; for a page chosen from the tabs it is
// the tabs themselves, so they stand first.
void TestDialogKeys::tabWalksTheLayout_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<int>("page"); // -1: as the dialog opens; else that page of PageControl1, from its tabs
    QTest::addColumn<QStringList>("order");
    const QString tabs = QStringLiteral("PageControl1:tabs");
    QTest::newRow("employee") << "dprac" << false << -1
                              << QStringList{
                                     "DBEdit1", "AdvDBDateTimePicker1", "AdvDBDateTimePicker2", "DBEdit2", "DBEdit3",
                                     "DBEdit4", "AdvGlowButton2",       "AdvGlowButton1",       tabs};
    QTest::newRow("employee, extended")
        << "dprac" << true << -1
        << QStringList{"DBEdit1", "AdvDBDateTimePicker1", "AdvDBDateTimePicker2", "DBEdit2",        "DBEdit3",
                       "DBEdit4", "WYMIARETATU",          "HistoryButton",        "AdvGlowButton2", "AdvGlowButton1",
                       tabs};
    QTest::newRow("lateness") << "spozn" << false << -1
                              << QStringList{"DATA", "OPIS", "AdvGlowButton1", "AdvGlowButton2"};
    QTest::newRow("sick leave") << "l44" << false << -1
                                << QStringList{"DATAROZ", "DATAZAK", "ILEDNI", "AdvGlowButton1", "AdvGlowButton2"};
    QTest::newRow("sick leave, extended")
        << "l44" << true << -1
        << QStringList{"DATAROZ", "DATAZAK",       "ILEDNI",         "ListaZalacznikow", "DodajPlik",
                       "Skanuj",  "HistoryButton", "AdvGlowButton1", "AdvGlowButton2"};
    QTest::newRow("leave") << "urlopy1" << false << -1 << QStringList{"od", "do", "AdvGlowButton1", "AdvGlowButton2"};
    QTest::newRow("leave, extended")
        << "urlopy1" << true << -1
        << QStringList{"od",        "do",     "RODZAJ",        "RODZAJNIEOBECNOSCI", "ListaZalacznikow",
                       "DodajPlik", "Skanuj", "HistoryButton", "AdvGlowButton1",     "AdvGlowButton2"};
    QTest::newRow("employment") << "zatrud" << false << -1
                                << QStringList{"PRACODAWCA", "STANOWISKO",     "OD",
                                               "DOZAT",      "AdvGlowButton1", "AdvGlowButton2"};
    // These two dialogs, like the employee's, put AdvGlowButton2 before AdvGlowButton1, while the
    // lateness, leave and employment dialogs have them the other way round. The numbers therefore
    // do not tell which button is "Ok".
    const QStringList aktaButtons{"AdvGlowButton2", "AdvGlowButton1"};
    QTest::newRow("personnel file, Dane podstawowe")
        << "akta" << false << -1
        << QStringList{"NAZWISKOIMIE", "NAZWISKOROD", "IMIONARODZ", "NAZWISKORODMATKI", "DATAURODZ", "MIEJSCEURODZ",
                       "OBYWATELSTWO", "NIP",         "PESEL",      "MIEJSCEZAMELD",    "TELEFON",   "FAX",
                       "EMAIL",        "SERIADOW",    "NRDOW"} +
               aktaButtons + QStringList{tabs};
    QTest::newRow("personnel file, Zatrudnienie")
        << "akta" << false << 1
        << QStringList{tabs, "AdvGlowButton15", "AdvGlowButton17", "AdvGlowButton16", "historyGrid"} + aktaButtons;
    // The inner tab widget is a stop of its own, between the outer tabs and the inputs of the
    // inner page in front.
    QTest::newRow("personnel file, Edukacja")
        << "akta" << false << 2
        << QStringList{tabs,    "PageControl2:tabs", "WYKSZTAUCENIE", "NAZWASZKOLY",
                       "ZAWOD", "SPECJALNOSC",       "STOPIEN",       "TYTUL"} +
               aktaButtons;
    QTest::newRow("personnel file, Wojsko")
        << "akta" << false << 3
        << QStringList{tabs, "STOSUNEKDOWOJSKA", "STOPIENWOJ", "NUMSPECWOJ", "WKU", "NRKSWOJ", "PRZYDZIALMOB"} +
               aktaButtons;
    QTest::newRow("personnel file, Inne") << "akta" << false << 4 << QStringList{tabs, "OSOBADOWYP"} + aktaButtons;
    // The inputs added by the extended features carry the names of their database columns, so the
    // column constants serve here as object names.
    QTest::newRow("personnel file, Badania i uprawnienia") << "akta" << true << 5
                                                           << QStringList{tabs,
                                                                          PersonnelColumns::medical,
                                                                          PersonnelColumns::safety,
                                                                          PersonnelColumns::licence,
                                                                          PersonnelColumns::qualification,
                                                                          "HistoryButton"} +
                                                                  aktaButtons;
    const QStringList kontrButtons{"AdvGlowButton2", "AdvGlowButton1"};
    QTest::newRow("contractor, Dane kontrahenta")
        << "dkontr" << false << -1
        << QStringList{"NAZWA", "ULICA", "KOD", "MIASTO", "NUP", "REGON", "BANK", "NRRACH", "TELEFON", "FAX"} +
               kontrButtons + QStringList{tabs};
    QTest::newRow("contractor, Notatki") << "dkontr" << false << 1 << QStringList{tabs, "NOTATKI"} + kontrButtons;
    const QStringList cardButtons{"AdvGlowButton25", "AdvGlowButton26"};
    QTest::newRow("vehicle, Ogólne") << "dauta" << false << -1
                                     << QStringList{"NRREJ", "NRREJWEW", "MARKA", "TYP",   "PRZEZNACZENIE",
                                                    "NRSIL", "NRNAD",    "NRINW", "NRDOW", "NRKARTY",
                                                    "ROKPR", "DATAREJ",  "KOLOR"} +
                                            cardButtons + QStringList{tabs};
    // The groups one after the other: "Masy" and "Inne" on the left, then "Paliwo" on the right.
    QTest::newRow("vehicle, Dane techniczne")
        << "dauta" << false << 1
        << QStringList{tabs,      "DOPMASA",   "MASAWL",  "LADOWNOSC", "UDZWIG",  "RODZAJOPP",
                       "RODZOPT", "POJEMNOSC", "LICZPAS", "RODZPAL",   "SPALANIE"} +
               cardButtons;
    QTest::newRow("vehicle, Uwagi") << "dauta" << false << 10 << QStringList{tabs, "UWAGI"} + cardButtons;
    QTest::newRow("vehicle, Eksploatacja")
        << "dauta" << true << 2
        << QStringList{tabs, FleetColumns::mileage, FleetColumns::reading, FleetColumns::inspection, "HistoryButton"} +
               cardButtons;
    // Four lists with three buttons and the list itself make sixteen stops after the tabs: ocAdd,
    // ocEdit, ocDelete, ocList, then acAdd and so on. With the history button and the two card
    // buttons the whole round has twenty.
    QStringList insurance{tabs};
    for (const char* list : {"oc", "ac", "nw", "wineta"})
        insurance << QString(list) + "Add" << QString(list) + "Edit" << QString(list) + "Delete"
                  << QString(list) + "List";
    // With the extended features, the record's "Historia zmian" before Ok and Anuluj.
    QTest::newRow("vehicle, Ubezpieczenia/Winiety")
        << "dauta" << true << 5 << insurance + QStringList{"HistoryButton"} + cardButtons;
    // The documents below the inputs, with the extended features.
    QTest::newRow("policy") << "dpolisa" << true << -1
                            << QStringList{"EditWazna", "EditUbezp", "EditNr",        "EditWartosc", "ListaZalacznikow",
                                           "DodajPlik", "Skanuj",    "HistoryButton", "ButtonOk",    "ButtonAnuluj"};
}

// From where the focus starts, Tab walks every stop once, in the order given, and comes back; Shift+Tab walks
// them backwards.
void TestDialogKeys::tabWalksTheLayout()
{
    QFETCH(QString, dialog);
    QFETCH(bool, extended);
    QFETCH(int, page);
    QFETCH(QStringList, order);
    RecordingMessages messages;
    Window f(extended);
    // Both lists are filled inside the dialog and compared after it has closed, so a wrong order
    // is reported with the full walk already recorded.
    QStringList forwards, backwards;
    f.inDialog(dialog, [&](OkCancelDialog& d) {
        if (page >= 0) {
            // The page as a keyboard user reaches it: Shift+Tab from the first input to the tabs, then the arrows.
            auto* pages = d.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
            QVERIFY(pages);
            // The arrow keys pass over hidden tabs, so a page that is not shown could not be
            // reached below; this fails with a clearer reason.
            QVERIFY(pages->isTabVisible(page));
            // The tabs are the last stop of the round, so one step back from the first input wraps
            // round to them.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), pages->tabBar());
            // One arrow key moves one tab on. The page count bounds the loop, and the comparison
            // after it catches a page that was not reached.
            for (int i = 0; i < pages->count() && pages->currentIndex() != page; ++i)
                QTest::keyClick(pages->tabBar(), Qt::Key_Right);
            QCOMPARE(pages->currentIndex(), page);
            QCOMPARE(QApplication::focusWidget(), pages->tabBar());
        }
        // The starting stop is noted first and then one name for each Tab, so a round of four
        // stops gives five names, such as DATA, OPIS, AdvGlowButton1, AdvGlowButton2 and DATA
        // again. A stop that is missing, added or visited twice shifts the rest.
        forwards << focusName();
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forwards << focusName();
        }
        // The way back starts where the way forward ended. Each name is put in front of the last
        // one, so the finished list reads forwards and can be compared with the same expectation.
        backwards << focusName();
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            backwards.prepend(focusName());
        }
        QVERIFY(d.isVisible()); // Tab only moves the focus
    });
    QCOMPARE(forwards, order + QStringList{order.first()});
    QCOMPARE(backwards, order + QStringList{order.first()});
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
}

// Every entry of the table gives two rows, one without the extended features and one with them.
// Where the record is part of the extended title, the expected text comes from the middle record
// that inDialog() opens.
void TestDialogKeys::titles_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("title");
    const struct {
        const char* dialog;
        bool adding;
        const char* plain; // as the editions' windows have it
        const char* words; // with the extended features
    } titles[] = {
        {"dprac", false, "Pracownik", "Pracownik"},
        {"spozn", false, "Spóźnienia", "Spóźnienie"},
        {"l44", false, "Zwolnienia L4", "Zwolnienie lekarskie (L4)"},
        {"urlopy1", false, "urlopy1", "Urlop"},
        {"urlopy1", true, "urlopy1", "Urlop"},
        {"akta", false, "Akta osobowe", "Akta osobowe – Akta Środkowe"},
        {"akta", true, "Akta osobowe", "Nowe akta osobowe"},
        {"zatrud", false, "Zatrudnienie", "Zatrudnienie"},
        {"dkontr", false, "Kontrahenci", "Kontrahent"},
        {"dauta", false, "Samochody", "Karta pojazdu – WA 12345"},
        {"dauta", true, "Samochody", "Karta pojazdu – nowy pojazd"},
    };
    for (const auto& t : titles) {
        QTest::addRow("%s%s", t.dialog, t.adding ? ", new" : "")
            << t.dialog << t.adding << false << QString::fromUtf8(t.plain);
        QTest::addRow("%s%s, extended", t.dialog, t.adding ? ", new" : "")
            << t.dialog << t.adding << true << QString::fromUtf8(t.words);
    }
    // Added on its own, because the loop would also make a row without the extended features, and
    // there no policy is seeded to open.
    QTest::newRow("policy, extended") << "dpolisa" << false << true << "Polisa OC";
}

void TestDialogKeys::titles()
{
    QFETCH(QString, dialog);
    QFETCH(bool, adding);
    QFETCH(bool, extended);
    QFETCH(QString, title);
    RecordingMessages messages;
    Window f(extended);
    // Taken while the dialog is up and compared after it has closed. The callback presses nothing,
    // so inDialog() leaves the dialog by "Anuluj".
    QString shown;
    QString accessible;
    f.inDialog(
        dialog,
        [&](OkCancelDialog& d) {
            shown = d.windowTitle();
            // There may be no accessible interface; the name then stays empty and the comparison
            // fails, instead of the test crashing.
            QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&d);
            accessible = window ? window->text(QAccessible::Name) : QString();
        },
        adding);
    QCOMPARE(shown, title);
    QCOMPARE(accessible, title); // what a screen reader says of the window
    // The titles without the extended features name no record, so there is nothing more to
    // compare.
    if (!extended)
        return;
    // Another record opened: its own title, not the last one's.
    if (dialog == QLatin1String("dauta") && !adding) {
        f.gl->showWorkArea(7);
        DBGrid* cars = f.gl->fleet()->DBGrid6;
        f.pick(cars, QStringLiteral("Škoda"));
        // No guard is needed to end the modal run, because this callback holds no check that could
        // return early. The variables may be captured by reference, as the click below returns
        // only after the callback has run.
        f.whenShown(f.dauta.get(), [&] {
            shown = f.dauta->windowTitle();
            f.dauta->cancelButton()->click();
        });
        f.gl->fleet()->AdvGlowButton42->click();
        QCOMPARE(shown, QStringLiteral("Karta pojazdu – Škoda Fabia")); // no number yet: its make and type
    }
}

// Three editions, each without and with the extended features, give six rows. Only the extended
// main title contains the edition's name; the other expected texts are the same for all three.
void TestDialogKeys::mainWindowTitle_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("search"); // the document search's title
    for (const QString& edition : {Editions::mirvos, Editions::transport, Editions::halvik}) {
        QTest::addRow("%s", qPrintable(edition)) << edition << false << "gl"
                                                 << "Szukaj";
        QTest::addRow("%s, extended", qPrintable(edition))
            << edition << true << QStringLiteral("Rendo2 – %1").arg(edition) << "Szukaj dokumentu";
    }
}

// The one test that runs the window in editions other than the default one.
void TestDialogKeys::mainWindowTitle()
{
    QFETCH(QString, edition);
    QFETCH(bool, extended);
    QFETCH(QString, title);
    QFETCH(QString, search);
    RecordingMessages messages;
    Window f(extended, edition);
    QCOMPARE(f.gl->windowTitle(), title);
    f.gl->showWorkArea(1);
    QCOMPARE(f.gl->windowTitle(), title); // whichever work area is in front
    // The document search, as the ribbon opens it; its Enter runs the search.
    QString shown;
    // Registered before the search is opened, as with the record dialogs.
    f.whenShown(f.szukdok.get(), [&] {
        shown = f.szukdok->windowTitle();
        // Nothing else in this test closes the search, so the check at the end shows that this
        // Enter did it.
        QTest::keyClick(f.szukdok->Edit1, Qt::Key_Return);
    });
    // Called directly and not through a click, so the test needs no ribbon button to be visible.
    f.gl->AdvToolBarButton12Click();
    QCOMPARE(shown, search);
    QVERIFY(!f.szukdok->isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDialogKeys)
#include "tst_dialogkeys.moc"
