/*
 * Describes each register as seed rows plus functions, so that one test body can drive different
 * ones. registerOf() takes a name and fills a Register with SQL from the seed functions and with
 * lambdas that open the grid, give its dataset, write a row or delete one. The seeds are made for
 * a Registers fixture, which fills both databases, starts the window and is then the argument of
 * the lambdas. open() comes before write and remove, since it brings up the page, and for the
 * nested lists the parent row, that they work on; afterwards() closes what it opened.
 */
#pragma once

#include "appfixture.h"
#include "clock.h"
#include "contractorsarea.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "fl44.h"
#include "fleetarea.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "personnelfilesarea.h"
#include "policytables.h"
#include "registerdialogs.h"
#include "userinput.h"

#include <QPushButton>
#include <QTabWidget>

// The full edition with every register and every dialog of them.
struct Registers : AppFixture, RegisterDialogs {
    Registers(const QString& personnel, const QString& fleet, bool extended) : AppFixture(Editions::mirvos)
    {
        Clock::setToday(QDate(2026, 12, 16));
        seed(QStringLiteral("halvik.db"), personnel);
        // The fleet has a database file of its own, filled over a connection that is closed before
        // start(). The extended columns are added whatever `extended` says, since that only sets
        // the window's features, and they come before the rows so that a seed may fill them.
        Connection c(QStringLiteral("seed"), Connection::Schema::Fleet);
        c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath("auta.db")});
        c.connect();
        if (!addExtendedColumns(c))
            qFatal("the fleet's extended columns were not added");
        c.exec(fleet);
        c.disconnect();
        Dialogs d = makeDialogs(*fdb, gl.get());
        gl->setFeatures({true, extended});
        start(d);
        setCounter(50);
        gl->resize(1280, 760);
        gl->show();
        // qFatal ends the program here; a QVERIFY would only leave the constructor, and the test
        // would go on with a window that is not up.
        if (!QTest::qWaitForWindowExposed(gl.get()))
            qFatal("the main window was not shown");
    }
    ~Registers() { Clock::setToday({}); }
};

// One register as the test drives it: where its rows are, how its grid is reached and how a row is deleted.
struct Register {
    QString name;
    // SQL scripts for the two parameters of the Registers constructor; a register fills one and
    // leaves the other empty.
    QString personnel, fleet; // the rows (three, or one) and, with dependents, theirs
    QString table;            // in the store
    QString label;            // the column the grid shows first, which tells the rows apart
    QString dependents;       // a statement counting the rows that stay under the deleted key
    bool onFleet = false;
    // The functions take the fixture as an argument instead of capturing it, because a Register
    // exists first: its seeds are what the fixture is built from.
    std::function<DBGrid*(Registers&)> open;    // shows the grid, on the page or the dialog it is on
    std::function<Dataset&(Registers&)> rows;   // the grid's dataset
    std::function<void(Registers&)> remove;     // the user's delete
    std::function<void(Registers&)> afterwards; // closes what open() opened
    // Presses "Dodaj" (or "Edytuj" on the current row), types the label into the dialog's input and presses Ok.
    std::function<void(Registers&, const QString&, bool adding)> write;
    bool searchable = false; // the grid has the search line above it
    QString shownWhere;      // the rows of the table the grid shows (a list of one employee's or one file's)
};

// Types a text into a dialog's input over what it holds, key by key; a date over a date input.
inline void typeOver(QWidget* input, const QString& text)
{
    // The focus is given with the reason a Tab key would give, as for a user who reaches the date
    // by keyboard.
    if (auto* date = qobject_cast<DateInput*>(input)) {
        date->setFocus(Qt::TabFocusReason);
        typeText(date, text);
        return;
    }
    retype(input, text);
}

// Opens a dialog with a button and, once it is up, types the label over its input and presses Ok.
inline void writeIn(QDialog* dialog, QPushButton* button, const std::function<QWidget*()>& input, QPushButton* ok,
                    const QString& label)
{
    // Set up before the click, because a modal dialog can run its own loop inside click() and
    // return only once closed. `input` is a function so that the widget is looked up when the
    // dialog is up, and the captures are copies because the callback may run later than the
    // caller's temporaries live.
    AppFixture::whenShown(dialog, [input, ok, label] {
        typeOver(input(), label);
        ok->click();
    });
    button->click();
}

inline QString employeesSeed(int n, bool dependents)
{
    // n is 1 or 3: anything above 1 adds both further rows, while the loop for the dependents goes
    // by n itself.
    QString sql = QStringLiteral("INSERT INTO pracownicy (id, NAZWISKOIMIE, forma) VALUES (1, 'Adamska Anna', "
                                 "'Księgowa')");
    if (n > 1)
        sql += QStringLiteral(", (2, 'Borek Jan', 'Magazynier'), (3, 'Cichy Piotr', 'Kierowca')");
    sql += QLatin1Char(';');
    if (dependents)
        for (int id = 1; id <= n; ++id)
            sql += QStringLiteral("INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (%1, '2026-03-0%1', 'korek');"
                                  "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (%1, '2026-02-02', "
                                  "'2026-02-06', '5');"
                                  "INSERT INTO urlopy (idprac, od, do) VALUES (%1, '2026-07-06', '2026-07-10');")
                       .arg(id);
    return sql;
}

inline QString filesSeed(int n, bool dependents)
{
    QString sql = QStringLiteral("INSERT INTO akta (id, NAZWISKOIMIE, MIEJSCEZAMELD) VALUES (21, 'Dąbrowska Ewa', "
                                 "'Kraków')");
    if (n > 1)
        sql += QStringLiteral(", (22, 'Lis Marek', 'Poznań'), (23, 'Żak Olga', 'Gdańsk')");
    sql += QLatin1Char(';');
    // The keys start at 21, so n = 3 runs over 21, 22 and 23, the same ids as above. The id of
    // zatrudnienie is the file's key, not a number of its own.
    if (dependents)
        for (int id = 21; id < 21 + n; ++id)
            sql += QStringLiteral("INSERT INTO zatrudnienie (id, PRACODAWCA, STANOWISKO, OD, DOZAT) VALUES (%1, "
                                  "'Huta', 'Spawacz', '2001-09-01', '2005-08-31');")
                       .arg(id);
    return sql;
}

inline QString contractorsSeed(int n)
{
    // Unlike the other seeds this one gives no ids, as it writes no rows that would refer to them.
    QString sql = QStringLiteral("INSERT INTO kontrahenci (NAZWA, MIASTO) VALUES ('Alfa Sp. z o.o.', 'Łódź')");
    if (n > 1)
        sql += QStringLiteral(", ('Beta SA', 'Opole'), ('Gamma s.c.', 'Radom')");
    return sql + QLatin1Char(';');
}

inline QString vehiclesSeed(int n, bool dependents)
{
    QString sql = QStringLiteral("INSERT INTO auta (id, MARKA, NRREJ) VALUES (31, 'Fiat', 'WE 111')");
    if (n > 1)
        sql += QStringLiteral(", (32, 'Ford', 'WE 222'), (33, 'Iveco', 'WE 333')");
    sql += QLatin1Char(';');
    // Each vehicle gets one row in oc and one in wineta, so three vehicles make six dependents.
    // The policy numbers carry the key, for example OC-31 and AT-31 for the first.
    if (dependents)
        for (int id = 31; id < 31 + n; ++id)
            sql += QStringLiteral("INSERT INTO oc (IDAUTA, WAZNADO, UBEZPIECZYCIEL, NRPOLISY, WART) VALUES (%1, "
                                  "'2027-04-01', 'PZU SA', 'OC-%1', 1500);"
                                  "INSERT INTO wineta (IDAUTA, WAZNA, UBEZP, NRPOLISY, WARTOSC) VALUES (%1, "
                                  "'2027-03-20', 'ASFINAG', 'AT-%1', 456.3);")
                       .arg(id);
    return sql;
}

// One employee's lateness, sick leave or leave: the list beside the register, of the first employee.
inline QString absencesSeed(const QString& table, int n)
{
    // Each branch below leaves its INSERT open after the other employee's row; the loop appends
    // one more tuple per pass and the semaphore of the statement, its semicolon, comes at the end.
    // With n = 0 the SQL is still valid.
    QString sql = QStringLiteral("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (1, 'Adamska Anna'), (2, 'Borek "
                                 "Jan');");
    // The other employee's row is listed first in the table, and stays.
    if (table == QLatin1String("spoznienia")) {
        sql += QStringLiteral("INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (2, '2026-01-05', 'inny')");
        // The digit stands behind a fixed zero, so n has to stay below 10; i = 3 gives 2026-03-03.
        for (int i = 1; i <= n; ++i)
            sql += QStringLiteral(", (1, '2026-03-0%1', 'spóźnienie %1')").arg(i);
    } else if (table == QLatin1String("zwolnienia")) {
        sql += QStringLiteral("INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (2, '2026-01-05', "
                              "'2026-01-06', '2')");
        // Here the digit is the month: i = 2 gives a sick leave from 2026-02-02 to 2026-02-04.
        for (int i = 1; i <= n; ++i)
            sql += QStringLiteral(", (1, '2026-0%1-02', '2026-0%1-04', '3')").arg(i);
    } else {
        sql += QStringLiteral("INSERT INTO urlopy (idprac, od, do) VALUES (2, '2026-01-05', '2026-01-06')");
        for (int i = 1; i <= n; ++i)
            sql += QStringLiteral(", (1, '2026-0%1-06', '2026-0%1-08')").arg(i);
    }
    return sql + QLatin1Char(';');
}

inline QString employmentSeed(int n)
{
    // The row of file 22 belongs to somebody else's history, so a list that is not narrowed to
    // file 21 shows one row too many.
    QString sql = QStringLiteral("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (21, 'Dąbrowska Ewa'), (22, 'Lis "
                                 "Marek');"
                                 "INSERT INTO zatrudnienie (id, PRACODAWCA, OD) VALUES (22, 'Inny zakład', "
                                 "'1999-01-01')");
    // n must not go above 3, the length of this array. The first pass gives 'Huta' from
    // 2000-01-01, the third 'Stocznia' from 2002-01-01.
    const char* employers[] = {"Huta", "Kopalnia", "Stocznia"};
    for (int i = 0; i < n; ++i)
        sql += QStringLiteral(", (21, '%1', '200%2-01-01')").arg(QLatin1String(employers[i])).arg(i);
    return sql + QLatin1Char(';');
}

// The caller reads the grid pointer before the page is switched, so the page's widgets have to
// exist by then.
inline DBGrid* onPage(Registers& f, int page, DBGrid* grid)
{
    f.gl->showWorkArea(page);
    return grid;
}

inline DBGrid* absenceList(Registers& f, int tab, DBGrid* grid)
{
    f.gl->showWorkArea(1);
    // The list follows the employee picked in the register, so this click is what makes it agree
    // with the condition in shownWhere.
    clickRow(f.gl->employees()->DBGrid1, 0); // Adamska Anna
    f.gl->employees()->PageControl2->setCurrentIndex(tab);
    return grid;
}

// A register by its name, with three rows (or one) and dependents when asked.
inline Register registerOf(const QString& name, int n, bool dependents)
{
    // An unknown name matches no branch and leaves the functions empty, except afterwards();
    // calling an empty std::function throws std::bad_function_call. `dependents` has an effect
    // only for employees, personnel files and vehicles.
    Register r;
    r.name = name;
    // Does nothing by default, so a test can call it for any register without asking first.
    r.afterwards = [](Registers&) {};
    if (name == QLatin1String("employees")) {
        r.personnel = employeesSeed(n, dependents);
        r.table = QStringLiteral("pracownicy");
        r.label = QStringLiteral("NAZWISKOIMIE");
        // Counts whole tables, not one key's rows: with three employees and dependents it gives 9,
        // and it gives 9 again after a delete that leaves the employee's rows in place.
        r.dependents = QStringLiteral("select (select count(*) from spoznienia) + (select count(*) from zwolnienia) "
                                      "+ (select count(*) from urlopy)");
        r.open = [](Registers& f) { return onPage(f, 1, f.gl->employees()->DBGrid1); };
        // The return type is written out because a lambda would otherwise deduce a plain Dataset
        // and not a reference to the fixture's own.
        r.rows = [](Registers& f) -> Dataset& { return f.fdb->adprac; };
        r.remove = [](Registers& f) { f.gl->employees()->AdvGlowButton4->click(); };
        r.searchable = true;
        r.write = [](Registers& f, const QString& label, bool adding) {
            EmployeesArea& a = *f.gl->employees();
            writeIn(
                f.dprac.get(), adding ? a.AdvGlowButton3 : a.AdvGlowButton5, [&f] { return f.dprac->DBEdit1; },
                f.dprac->okButton(), label);
        };
    } else if (name == QLatin1String("contractors")) {
        r.personnel = contractorsSeed(n);
        r.table = QStringLiteral("kontrahenci");
        r.label = QStringLiteral("NAZWA");
        r.open = [](Registers& f) { return onPage(f, 2, f.gl->contractors()->DBGrid3); };
        r.rows = [](Registers& f) -> Dataset& { return f.fdb->adkontr; };
        r.remove = [](Registers& f) { f.gl->contractors()->AdvGlowButton11->click(); };
        r.searchable = true;
        r.write = [](Registers& f, const QString& label, bool adding) {
            ContractorsArea& a = *f.gl->contractors();
            // The input is found by its object name, here the same as the column in r.label.
            // findChild gives null when no child has that name, so renaming the input in the
            // dialog breaks this.
            writeIn(
                f.dkontr.get(), adding ? a.AdvGlowButton10 : a.AdvGlowButton12,
                [&f] { return f.dkontr->findChild<DBEdit*>("NAZWA"); }, f.dkontr->okButton(), label);
        };
    } else if (name == QLatin1String("personnel files")) {
        r.personnel = filesSeed(n, dependents);
        r.table = QStringLiteral("akta");
        r.label = QStringLiteral("NAZWISKOIMIE");
        r.dependents = QStringLiteral("select count(*) from zatrudnienie");
        r.open = [](Registers& f) { return onPage(f, 3, f.gl->personnelFiles()->DBGrid5); };
        r.rows = [](Registers& f) -> Dataset& { return f.fdb->adakta; };
        r.remove = [](Registers& f) { f.gl->personnelFiles()->AdvGlowButton16->click(); };
        r.searchable = true;
        r.write = [](Registers& f, const QString& label, bool adding) {
            PersonnelFilesArea& a = *f.gl->personnelFiles();
            writeIn(
                f.akta.get(), adding ? a.AdvGlowButton15 : a.AdvGlowButton17,
                [&f] { return f.akta->findChild<DBEdit*>("NAZWISKOIMIE"); }, f.akta->okButton(), label);
        };
    } else if (name == QLatin1String("vehicles")) {
        // The rows go into r.fleet, so r.personnel stays empty and the personnel database gets
        // none.
        r.fleet = vehiclesSeed(n, dependents);
        r.onFleet = true;
        r.table = QStringLiteral("auta");
        r.label = QStringLiteral("MARKA");
        r.dependents = QStringLiteral("select (select count(*) from oc) + (select count(*) from wineta)");
        r.open = [](Registers& f) { return onPage(f, 7, f.gl->fleet()->DBGrid6); };
        r.rows = [](Registers& f) -> Dataset& { return f.fdb->adauta; };
        r.remove = [](Registers& f) { f.gl->fleet()->AdvGlowButton41->click(); };
        r.searchable = true;
        r.write = [](Registers& f, const QString& label, bool adding) {
            FleetArea& a = *f.gl->fleet();
            // The button that accepts this dialog is a named member, where the other dialogs are
            // asked for okButton().
            writeIn(
                f.dauta.get(), adding ? a.AdvGlowButton40 : a.AdvGlowButton42,
                [&f] { return f.dauta->findChild<DBEdit*>("MARKA"); }, f.dauta->AdvGlowButton25, label);
        };
    } else if (name == QLatin1String("lateness") || name == QLatin1String("sick leave") ||
               name == QLatin1String("leave")) {
        // The number is the index of the list's tab in PageControl2 and also picks the table, the
        // grid, the dataset and the buttons below. The lambdas capture it by value, since they
        // outlive this call.
        const int tab = name == QLatin1String("lateness") ? 0 : name == QLatin1String("sick leave") ? 1 : 2;
        r.table = QString::fromLatin1(tab == 0 ? "spoznienia" : tab == 1 ? "zwolnienia" : "urlopy");
        // Sick leave refers to its employee by id, the other two by idprac; employee 1 is the one
        // absenceList() clicks.
        r.shownWhere = QString::fromLatin1(tab == 1 ? "id = 1" : "idprac = 1");
        r.personnel = absencesSeed(r.table, n);
        // The label is a date in these three, so what is stored and what the grid shows are
        // written differently; shownOf() turns one into the other.
        r.label = QString::fromLatin1(tab == 0 ? "DATA" : tab == 1 ? "DATAROZ" : "od");
        r.open = [tab](Registers& f) {
            EmployeesArea& a = *f.gl->employees();
            return absenceList(f, tab, tab == 0 ? a.DBAdvGrid2 : tab == 1 ? a.DBAdvGrid3 : a.DBAdvGrid1);
        };
        r.rows = [tab](Registers& f) -> Dataset& {
            return tab == 0 ? f.fdb->adspoz : tab == 1 ? f.fdb->adl4 : f.fdb->adurlopy;
        };
        r.remove = [tab](Registers& f) {
            EmployeesArea& a = *f.gl->employees();
            (tab == 0 ? a.AdvGlowButton22 : tab == 1 ? a.AdvGlowButton25 : a.AdvGlowButton33)->click();
        };
        r.write = [tab](Registers& f, const QString& label, bool adding) {
            EmployeesArea& a = *f.gl->employees();
            // All three branches give writeIn() the date input that belongs to r.label, so the
            // label handed in has to be a date as a user would type it.
            if (tab == 0)
                writeIn(
                    f.spozn.get(), adding ? a.AdvGlowButton20 : a.AdvGlowButton21, [&f] { return f.spozn->dateDATA; },
                    f.spozn->okButton(), label);
            else if (tab == 1)
                writeIn(
                    f.l44.get(), adding ? a.AdvGlowButton23 : a.AdvGlowButton24, [&f] { return f.l44->dateDATAROZ; },
                    f.l44->okButton(), label);
            else
                writeIn(
                    f.urlopy1.get(), adding ? a.AdvGlowButton31 : a.AdvGlowButton32, [&f] { return f.urlopy1->dateOd; },
                    f.urlopy1->okButton(), label);
        };
    } else if (name == QLatin1String("employment")) {
        r.personnel = employmentSeed(n);
        r.table = QStringLiteral("zatrudnienie");
        r.shownWhere = QStringLiteral("id = 21");
        r.label = QStringLiteral("PRACODAWCA");
        // The dialog of the first file, open on its page of employment; closed with "Anuluj", which keeps what the
        // page's own delete wrote.
        r.open = [](Registers& f) {
            f.gl->showWorkArea(3);
            clickRow(f.gl->personnelFiles()->DBGrid5, 0);
            f.akta->setModal(false); // shown without its own loop, so the test goes on inside it
            // The dialog is shown directly and not through the page's button, so the history is
            // narrowed to the clicked file and the file's row is put into editing here, before
            // show().
            f.akta->filterHistoryToCurrentFile();
            f.fdb->adakta.edit();
            f.akta->show();
            // The page is found through the grid's parent, not by a fixed number, so it is still
            // right if the pages change places. The grid has to lie directly on its page for this,
            // as indexOf() gives -1 for any other widget.
            f.akta->PageControl1->setCurrentIndex(f.akta->PageControl1->indexOf(f.akta->historyGrid->parentWidget()));
            return f.akta->historyGrid;
        };
        r.rows = [](Registers& f) -> Dataset& { return f.fdb->adzatr; };
        r.remove = [](Registers& f) { f.akta->AdvGlowButton16->click(); };
        r.write = [](Registers& f, const QString& label, bool adding) {
            // This dialog opens over the file's own, which therefore has to be up already through
            // open().
            writeIn(
                f.zatrud.get(), adding ? f.akta->AdvGlowButton15 : f.akta->AdvGlowButton17,
                [&f] { return f.zatrud->editPRACODAWCA; }, f.zatrud->okButton(), label);
        };
        r.afterwards = [](Registers& f) { f.akta->cancelButton()->click(); };
    }
    return r;
}

// The first column of each row the grid shows.
inline QStringList shownLabels(const DBGrid* grid)
{
    // Reads the text as displayed, so a date comes out in the grid's form; pass an expected stored
    // value through shownOf() before comparing.
    QStringList labels;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        labels << grid->model()->index(row, 0).data().toString();
    return labels;
}

// What a grid's first column shows of a stored value: dates as the grid writes them.
inline QString shownOf(const QString& stored)
{
    // Only text that parses as an ISO date is rewritten: 2026-03-01 becomes 01.03.2026, while
    // 'Fiat' or an empty text comes back as it is.
    const QDate date = QDate::fromString(stored, Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : stored;
}
