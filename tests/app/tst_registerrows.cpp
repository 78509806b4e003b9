// Every register used as an office uses it: rows deleted at every place of the list, with and without the rows
// that depend on them, in the stored and in a sorted order; a record added or edited stays the current one. What
// the grid shows, what the store holds and which row is current agree after every step, on files and on a server.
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
#include "recordingmessages.h"
#include "userinput.h"

#include <QPushButton>
#include <QTabWidget>

namespace
{

// The full edition with every register and every dialog of them.
struct Registers : AppFixture {
    Registers(const QString& personnel, const QString& fleet, bool extended) : AppFixture(Editions::mirvos)
    {
        Clock::setToday(QDate(2026, 12, 16));
        seed(QStringLiteral("halvik.db"), personnel);
        Connection c(QStringLiteral("seed"), Connection::Schema::Fleet);
        c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath("auta.db")});
        c.connect();
        if (!addExtendedColumns(c))
            qFatal("the fleet's extended columns were not added");
        c.exec(fleet);
        c.disconnect();
        dprac = std::make_unique<Tdprac>(*fdb, gl.get());
        spozn = std::make_unique<Tspozn>(*fdb, gl.get());
        l44 = std::make_unique<Tl44>(*fdb, gl.get());
        urlopy1 = std::make_unique<Turlopy1>(*fdb, gl.get());
        akta = std::make_unique<Takta>(*fdb, gl.get());
        zatrud = std::make_unique<Tzatrud>(*fdb, gl.get());
        dkontr = std::make_unique<Tdkontr>(*fdb, gl.get());
        dauta = std::make_unique<Tdauta>(*fdb, gl.get());
        Dialogs d;
        d.dprac = dprac.get();
        d.spozn = spozn.get();
        d.l44 = l44.get();
        d.urlopy1 = urlopy1.get();
        d.akta = akta.get();
        d.zatrud = zatrud.get();
        d.dkontr = dkontr.get();
        d.dauta = dauta.get();
        gl->setFeatures({true, extended});
        start(d);
        setCounter(50);
        gl->resize(1280, 760);
        gl->show();
        if (!QTest::qWaitForWindowExposed(gl.get()))
            qFatal("the main window was not shown");
    }
    ~Registers() { Clock::setToday({}); }
    std::unique_ptr<Tdprac> dprac;
    std::unique_ptr<Tspozn> spozn;
    std::unique_ptr<Tl44> l44;
    std::unique_ptr<Turlopy1> urlopy1;
    std::unique_ptr<Takta> akta;
    std::unique_ptr<Tzatrud> zatrud;
    std::unique_ptr<Tdkontr> dkontr;
    std::unique_ptr<Tdauta> dauta;
};

// One register as the test drives it: where its rows are, how its grid is reached and how a row is deleted.
struct Register {
    QString name;
    QString personnel, fleet; // the rows (three, or one) and, with dependents, theirs
    QString table;            // in the store
    QString label;            // the column the grid shows first, which tells the rows apart
    QString dependents;       // a statement counting the rows that stay under the deleted key
    bool onFleet = false;
    std::function<DBGrid*(Registers&)> open;    // shows the grid, on the page or the dialog it is on
    std::function<Dataset&(Registers&)> rows;   // the grid's dataset
    std::function<void(Registers&)> remove;     // the user's delete
    std::function<void(Registers&)> afterwards; // closes what open() opened
    // Presses "Dodaj" (or "Edytuj" on the current row), types the label into the dialog's input and presses Ok.
    std::function<void(Registers&, const QString&, bool adding)> write;
    bool searchable = false; // the grid has the search line above it
};

// Types a text into a dialog's input over what it holds, key by key; a date over a date input.
void typeOver(QWidget* input, const QString& text)
{
    if (auto* date = qobject_cast<DateInput*>(input)) {
        date->setFocus(Qt::TabFocusReason);
        typeText(date, text);
        return;
    }
    retype(input, text);
}

// Opens a dialog with a button and, once it is up, types the label over its input and presses Ok.
void writeIn(QDialog* dialog, QPushButton* button, const std::function<QWidget*()>& input, QPushButton* ok,
             const QString& label)
{
    AppFixture::whenShown(dialog, [input, ok, label] {
        typeOver(input(), label);
        ok->click();
    });
    button->click();
}

QString employeesSeed(int n, bool dependents)
{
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

QString filesSeed(int n, bool dependents)
{
    QString sql = QStringLiteral("INSERT INTO akta (id, NAZWISKOIMIE, MIEJSCEZAMELD) VALUES (21, 'Dąbrowska Ewa', "
                                 "'Kraków')");
    if (n > 1)
        sql += QStringLiteral(", (22, 'Lis Marek', 'Poznań'), (23, 'Żak Olga', 'Gdańsk')");
    sql += QLatin1Char(';');
    if (dependents)
        for (int id = 21; id < 21 + n; ++id)
            sql += QStringLiteral("INSERT INTO zatrudnienie (id, PRACODAWCA, STANOWISKO, OD, DOZAT) VALUES (%1, "
                                  "'Huta', 'Spawacz', '2001-09-01', '2005-08-31');")
                       .arg(id);
    return sql;
}

QString contractorsSeed(int n)
{
    QString sql = QStringLiteral("INSERT INTO kontrahenci (NAZWA, MIASTO) VALUES ('Alfa Sp. z o.o.', 'Łódź')");
    if (n > 1)
        sql += QStringLiteral(", ('Beta SA', 'Opole'), ('Gamma s.c.', 'Radom')");
    return sql + QLatin1Char(';');
}

QString vehiclesSeed(int n, bool dependents)
{
    QString sql = QStringLiteral("INSERT INTO auta (id, MARKA, NRREJ) VALUES (31, 'Fiat', 'WE 111')");
    if (n > 1)
        sql += QStringLiteral(", (32, 'Ford', 'WE 222'), (33, 'Iveco', 'WE 333')");
    sql += QLatin1Char(';');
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
QString absencesSeed(const QString& table, int n)
{
    QString sql = QStringLiteral("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (1, 'Adamska Anna'), (2, 'Borek "
                                 "Jan');");
    // The other employee's row is listed first in the table, and stays.
    if (table == QLatin1String("spoznienia")) {
        sql += QStringLiteral("INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (2, '2026-01-05', 'inny')");
        for (int i = 1; i <= n; ++i)
            sql += QStringLiteral(", (1, '2026-03-0%1', 'spóźnienie %1')").arg(i);
    } else if (table == QLatin1String("zwolnienia")) {
        sql += QStringLiteral("INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (2, '2026-01-05', "
                              "'2026-01-06', '2')");
        for (int i = 1; i <= n; ++i)
            sql += QStringLiteral(", (1, '2026-0%1-02', '2026-0%1-04', '3')").arg(i);
    } else {
        sql += QStringLiteral("INSERT INTO urlopy (idprac, od, do) VALUES (2, '2026-01-05', '2026-01-06')");
        for (int i = 1; i <= n; ++i)
            sql += QStringLiteral(", (1, '2026-0%1-06', '2026-0%1-08')").arg(i);
    }
    return sql + QLatin1Char(';');
}

QString employmentSeed(int n)
{
    QString sql = QStringLiteral("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (21, 'Dąbrowska Ewa'), (22, 'Lis "
                                 "Marek');"
                                 "INSERT INTO zatrudnienie (id, PRACODAWCA, OD) VALUES (22, 'Inny zakład', "
                                 "'1999-01-01')");
    const char* employers[] = {"Huta", "Kopalnia", "Stocznia"};
    for (int i = 0; i < n; ++i)
        sql += QStringLiteral(", (21, '%1', '200%2-01-01')").arg(QLatin1String(employers[i])).arg(i);
    return sql + QLatin1Char(';');
}

DBGrid* onPage(Registers& f, int page, DBGrid* grid)
{
    f.gl->showWorkArea(page);
    return grid;
}

DBGrid* absenceList(Registers& f, int tab, DBGrid* grid)
{
    f.gl->showWorkArea(1);
    clickRow(f.gl->employees()->DBGrid1, 0); // Adamska Anna
    f.gl->employees()->PageControl2->setCurrentIndex(tab);
    return grid;
}

// A register by its name, with three rows (or one) and dependents when asked.
Register registerOf(const QString& name, int n, bool dependents)
{
    Register r;
    r.name = name;
    r.afterwards = [](Registers&) {};
    if (name == QLatin1String("employees")) {
        r.personnel = employeesSeed(n, dependents);
        r.table = QStringLiteral("pracownicy");
        r.label = QStringLiteral("NAZWISKOIMIE");
        r.dependents = QStringLiteral("select (select count(*) from spoznienia) + (select count(*) from zwolnienia) "
                                      "+ (select count(*) from urlopy)");
        r.open = [](Registers& f) { return onPage(f, 1, f.gl->employees()->DBGrid1); };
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
            writeIn(
                f.dauta.get(), adding ? a.AdvGlowButton40 : a.AdvGlowButton42,
                [&f] { return f.dauta->findChild<DBEdit*>("MARKA"); }, f.dauta->AdvGlowButton25, label);
        };
    } else if (name == QLatin1String("lateness") || name == QLatin1String("sick leave") ||
               name == QLatin1String("leave")) {
        const int tab = name == QLatin1String("lateness") ? 0 : name == QLatin1String("sick leave") ? 1 : 2;
        r.table = QString::fromLatin1(tab == 0 ? "spoznienia" : tab == 1 ? "zwolnienia" : "urlopy");
        r.personnel = absencesSeed(r.table, n);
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
        r.label = QStringLiteral("PRACODAWCA");
        // The dialog of the first file, open on its page of employment; closed with "Anuluj", which keeps what the
        // page's own delete wrote.
        r.open = [](Registers& f) {
            f.gl->showWorkArea(3);
            clickRow(f.gl->personnelFiles()->DBGrid5, 0);
            f.akta->setModal(false); // shown without its own loop, so the test goes on inside it
            f.akta->filterHistoryToCurrentFile();
            f.fdb->adakta.edit();
            f.akta->show();
            f.akta->PageControl1->setCurrentIndex(f.akta->PageControl1->indexOf(f.akta->historyGrid->parentWidget()));
            return f.akta->historyGrid;
        };
        r.rows = [](Registers& f) -> Dataset& { return f.fdb->adzatr; };
        r.remove = [](Registers& f) { f.akta->AdvGlowButton16->click(); };
        r.write = [](Registers& f, const QString& label, bool adding) {
            writeIn(
                f.zatrud.get(), adding ? f.akta->AdvGlowButton15 : f.akta->AdvGlowButton17,
                [&f] { return f.zatrud->editPRACODAWCA; }, f.zatrud->okButton(), label);
        };
        r.afterwards = [](Registers& f) { f.akta->cancelButton()->click(); };
    }
    return r;
}

// The first column of each row the grid shows.
QStringList shownLabels(const DBGrid* grid)
{
    QStringList labels;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        labels << grid->model()->index(row, 0).data().toString();
    return labels;
}

// What a grid's first column shows of a stored value: dates as the grid writes them.
QString shownOf(const QString& stored)
{
    const QDate date = QDate::fromString(stored, Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : stored;
}

} // namespace

class TestRegisterRows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void deleteAtEveryPlace_data();
    void deleteAtEveryPlace();
    void writtenRowStaysCurrent_data();
    void writtenRowStaysCurrent();
    void nextAbsenceGoesToTheAddedEmployee();

private:
    RegisterBackends m_backends;
};

void TestRegisterRows::deleteAtEveryPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("dependents");
    QTest::addColumn<bool>("sorted");
    const char* const withDependents[] = {"employees", "personnel files", "vehicles"};
    const char* const without[] = {"contractors", "lateness", "sick leave", "leave", "employment"};
    for (const char* place : {"first", "middle", "last", "only"}) {
        for (bool sorted : {false, true}) {
            const char* order = sorted ? "sorted" : "stored";
            for (const char* name : withDependents)
                for (bool dependents : {true, false})
                    QTest::addRow("%s, %s, %s, %s", name, place, dependents ? "with dependents" : "alone", order)
                        << QString::fromLatin1(name) << QString::fromLatin1(place) << dependents << sorted;
            for (const char* name : without)
                QTest::addRow("%s, %s, %s", name, place, order)
                    << QString::fromLatin1(name) << QString::fromLatin1(place) << false << sorted;
        }
    }
}

// The row the user picked is gone from the grid and from the store, the rows that depend on it stay under its key
// (no other record takes that key), nothing is said, and the row next to it where it was shown is current.
void TestRegisterRows::deleteAtEveryPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, place);
    QFETCH(bool, dependents);
    QFETCH(bool, sorted);
    RecordingMessages messages;
    const int n = place == QLatin1String("only") ? 1 : 3;
    Register r = registerOf(name, n, dependents);
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    Dataset& rows = r.rows(f);
    if (sorted) // the other way round: what is shown next is not what the dataset holds next
        grid->sortRowsBy(0, Qt::DescendingOrder);
    Connection& file = r.onFleet ? f.fdb->aDConnection4 : f.fdb->adConnection1;
    const QString labels = QStringLiteral("select %1 from %2").arg(r.label, r.table);
    const QStringList storedBefore = f.stored(file, labels);
    const QString counted = r.dependents.isEmpty() ? QString() : f.stored(file, r.dependents).join(',');
    QStringList before = shownLabels(grid);
    QCOMPARE(before.size(), n);

    const int at = place == QLatin1String("first") ? 0 : place == QLatin1String("middle") ? 1 : n - 1;
    clickRow(grid, at);
    QCOMPARE(rows.fieldValue(r.label).toString().isEmpty(), false);
    const QString picked = before[at];
    r.remove(f);

    QCOMPARE(messages.texts(), QStringList());
    QStringList expected = before;
    expected.removeAt(at);
    QCOMPARE(shownLabels(grid), expected);
    QStringList stored;
    for (const QString& value : f.stored(file, labels))
        stored << shownOf(value);
    QStringList storedExpected;
    for (const QString& value : storedBefore)
        if (shownOf(value) != picked)
            storedExpected << shownOf(value);
    QCOMPARE(stored, storedExpected);
    if (!counted.isEmpty())
        QCOMPARE(f.stored(file, r.dependents).join(','), counted);
    // The neighbour where the row was shown: the one after it, or at the end the one before.
    if (expected.isEmpty()) {
        QCOMPARE(rows.recordCount(), 0);
        QVERIFY(!grid->currentIndex().isValid());
    } else {
        const QString next = expected[std::min(at, static_cast<int>(expected.size()) - 1)];
        QCOMPARE(grid->currentIndex().data().toString(), next);
        QCOMPARE(grid->datasetModel()->datasetRow(grid->currentIndex().row()), rows.currentRow());
        QCOMPARE(shownOf(rows.fieldValue(r.label).toString()), next);
    }
    r.afterwards(f);
    QCOMPARE(messages.texts(), QStringList());
}

void TestRegisterRows::writtenRowStaysCurrent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("label"); // what is typed: a name, or a date for the lists of dates
    const std::pair<const char*, const char*> registers[] = {
        {"employees", "Nowicka Zofia"}, {"contractors", "Omega SA"}, {"personnel files", "Nowicka Zofia"},
        {"vehicles", "Opel"},           {"lateness", "15.03.2026"},  {"sick leave", "01.01.2026"},
        {"leave", "17.08.2026"},        {"employment", "Odlewnia"},
    };
    for (const auto& [name, label] : registers)
        for (const char* order : {"stored", "sorted", "searched"})
            for (bool adding : {true, false}) {
                if (qstrcmp(order, "searched") == 0 && !registerOf(QString::fromLatin1(name), 3, false).searchable)
                    continue; // a list with no search line
                QTest::addRow("%s, %s, %s", name, order, adding ? "added" : "edited")
                    << QString::fromLatin1(name) << QString::fromLatin1(order) << adding << QString::fromUtf8(label);
            }
}

// After Ok the record just added, or just edited, is the current one and in sight, whatever order the grid shows
// and whatever it searches; the store holds it as typed.
void TestRegisterRows::writtenRowStaysCurrent()
{
    QFETCH(QString, name);
    QFETCH(QString, order);
    QFETCH(bool, adding);
    QFETCH(QString, label);
    Register r = registerOf(name, 3, false);
    RecordingMessages messages;
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    Dataset& rows = r.rows(f);
    if (order == QLatin1String("sorted"))
        grid->sortRowsBy(0, Qt::DescendingOrder);
    if (order == QLatin1String("searched")) {
        // A text that the typed label does not hold: the grid shows the row only once the search is dropped.
        auto* search = grid->window()->findChild<QLineEdit*>(grid->objectName() + QStringLiteral("Search"));
        QVERIFY(search);
        QTest::keyClicks(search, shownLabels(grid).at(1).left(3));
        QCOMPARE(shownLabels(grid).size(), 1);
    }
    // Edited: the row in the middle of what is shown (or the only row the search shows).
    clickRow(grid, grid->model()->rowCount() > 1 ? 1 : 0);
    Connection& file = r.onFleet ? f.fdb->aDConnection4 : f.fdb->adConnection1;
    const QString labels = QStringLiteral("select %1 from %2").arg(r.label, r.table);
    const qsizetype before = f.stored(file, labels).size();
    r.write(f, label, adding);

    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(shownOf(rows.fieldValue(r.label).toString()), label);
    QVERIFY(grid->currentIndex().isValid());
    QCOMPARE(grid->currentIndex().data().toString(), label);
    QCOMPARE(grid->datasetModel()->datasetRow(grid->currentIndex().row()), rows.currentRow());
    QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
    QStringList stored;
    for (const QString& value : f.stored(file, labels))
        stored << shownOf(value);
    QCOMPARE(stored.count(label), 1);
    QCOMPARE(stored.size(), before + (adding ? 1 : 0));
    r.afterwards(f);
}

// The trap of a register read again after Ok: the next absence typed went to its first employee. The added
// employee stays current, and the lateness typed next is hers.
void TestRegisterRows::nextAbsenceGoesToTheAddedEmployee()
{
    RecordingMessages messages;
    Register r = registerOf(QStringLiteral("employees"), 3, true);
    Registers f(r.personnel, r.fleet, true);
    r.open(f);
    r.write(f, QStringLiteral("Testowy Adam"), true);
    const QString id =
        f.stored(f.fdb->adConnection1, "select id from pracownicy where NAZWISKOIMIE = 'Testowy Adam'").join(',');
    QCOMPARE(id, QStringLiteral("50"));
    EmployeesArea& a = *f.gl->employees();
    a.PageControl2->setCurrentIndex(0);
    f.whenShown(f.spozn.get(), [&f] { f.spozn->okButton()->click(); });
    a.AdvGlowButton20->click();
    QCOMPARE(f.stored(f.fdb->adConnection1, "select count(*) from spoznienia where idprac = 50"), QStringList{"1"});
    QCOMPARE(messages.texts(), QStringList());
}

QTEST_MAIN(TestRegisterRows)
#include "tst_registerrows.moc"
