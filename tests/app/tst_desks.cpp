// Two program processes on one server, through their windows: this test is desk A; the same program started with
// "--drugie-stanowisko <parameters>" is desk B, which does what A asks on its standard input, a line at a time,
// and answers each request with one line.
#include "appfixture.h"
#include "contractorsarea.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "fleetarea.h"
#include "policyinput.h"
#include "policylists.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QToolButton>
#include <unistd.h>

namespace
{

const QString secondDeskOption = QStringLiteral("--drugie-stanowisko");

const char* const employeesAndContractors =
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, forma, DATAZAT) VALUES (1, 'Adamska Anna', 'Księgowa', '2020-01-10'),"
    " (2, 'Borek Jan', 'Magazynier', '2021-06-01'), (3, 'Cichy Piotr', 'Kierowca', '2019-03-04');"
    "INSERT INTO kontrahenci (NAZWA, ULICA, MIASTO) VALUES ('Biuro Rachunkowe Bilans', 'Polna 1', 'Warszawa'),"
    " ('Hurtownia Ołówek', 'Długa 7', 'Gdańsk'), ('Transport Żuraw', 'Leśna 3', 'Łódź');";

const char* const vehiclesAndPolicies =
    "INSERT INTO auta (id, NRREJ, MARKA, TYP) VALUES (11, 'WE 111', 'Fiat', 'Ducato'), (12, 'WE 222', 'Ford', "
    "'Transit'), (13, 'WE 333', 'Iveco', 'Daily');"
    "INSERT INTO oc (IDAUTA, WAZNADO, UBEZPIECZYCIEL, NRPOLISY, WART) VALUES (11, '2028-04-01', 'PZU SA', 'OC-11', "
    "1500), (12, '2028-05-01', 'TUiR Warta', 'OC-12', 1200.5), (13, '2028-06-01', 'Allianz', 'OC-13', 900);";

// A register as both desks reach it: its work area, the dialog that edits a row in place, and the row the cases
// work on, found by the grid's first column; `typed` is the input typed into and its column.
struct Register {
    QPointer<DBGrid> grid;
    QPointer<QPushButton> edit, remove;
    QPointer<QDialog> dialog;
    QPointer<QPushButton> ok, cancel;
    QPointer<QLineEdit> typed;
    Dataset* dataset = nullptr;
    int area = 0;
};

// The window of one desk with the three registers' dialogs and the program's extended features (the card's
// policies), its registers on the server. `params`: the server another desk filled.
struct Desk : AppFixture {
    explicit Desk(const QStringList& params = {}) : AppFixture(Editions::halvik, Store::Server)
    {
        if (params.isEmpty()) {
            seed(QStringLiteral("halvik.db"), employeesAndContractors);
            Connection fleet(QStringLiteral("seed"), Connection::Schema::Fleet);
            fleet.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath("auta.db")});
            fleet.connect();
            if (!addExtendedColumns(fleet))
                qFatal("the fleet file did not take the extended columns");
            fleet.exec(QString::fromUtf8(vehiclesAndPolicies));
        } else {
            joinServer(params);
        }
        dprac = std::make_unique<Tdprac>(*fdb, gl.get());
        dkontr = std::make_unique<Tdkontr>(*fdb, gl.get());
        dauta = std::make_unique<Tdauta>(*fdb, gl.get());
        gl->setFeatures({false, true});
        Dialogs d;
        d.dprac = dprac.get();
        d.dkontr = dkontr.get();
        d.dauta = dauta.get();
        start(d);
        gl->showWorkArea(1);
        gl->resize(1200, 700);
        gl->show();
        QObject::connect(&fdb->adSerwer, &Connection::tableChanged, gl.get(),
                         [this](const QString& table) { ++heard[table]; });
    }
    DBGrid* grid() { return gl->employees()->DBGrid1; }
    Register reg(const QString& kind)
    {
        Register r;
        if (kind == QLatin1String("employee")) {
            r = {gl->employees()->DBGrid1,
                 gl->employees()->AdvGlowButton5,
                 gl->employees()->AdvGlowButton4,
                 dprac.get(),
                 dprac->okButton(),
                 dprac->cancelButton(),
                 dprac->DBEdit4,
                 &fdb->adprac,
                 1};
        } else if (kind == QLatin1String("vehicle")) {
            r = {gl->fleet()->DBGrid6,
                 gl->fleet()->AdvGlowButton42,
                 gl->fleet()->AdvGlowButton41,
                 dauta.get(),
                 dauta->AdvGlowButton25,
                 dauta->AdvGlowButton26,
                 dauta->findChild<DBEdit*>(QStringLiteral("NRREJ")),
                 &fdb->adauta,
                 7};
        } else {
            r = {gl->contractors()->DBGrid3,
                 gl->contractors()->AdvGlowButton12,
                 gl->contractors()->AdvGlowButton11,
                 dkontr.get(),
                 dkontr->okButton(),
                 dkontr->cancelButton(),
                 dkontr->findChild<DBEdit*>(QStringLiteral("MIASTO")),
                 &fdb->adkontr,
                 2};
        }
        gl->showWorkArea(r.area);
        return r;
    }
    // Adds a policy on the open vehicle card's OC list, as a user does; it waits for the card's "Ok".
    void addPolicy(const QString& number)
    {
        dauta->findChild<QToolButton*>(QStringLiteral("ocAdd"))->click();
        typePolicy(*dauta->policies()->dialog(), {}, QStringLiteral("Ergo Hestia"), number, QStringLiteral("700"));
    }
    std::unique_ptr<Tdprac> dprac;
    std::unique_ptr<Tdkontr> dkontr;
    std::unique_ptr<Tdauta> dauta;
    QHash<QString, int> heard; // tables another desk changed, as this desk was told
};

// Desk B: reads requests from its standard input and answers on its standard output.
//   rows <kind>           → the grid's rows of that register ("employee", "vehicle", "contractor"), joined by ';'
//   open <kind>\t<row>    → opens the dialog on the row whose first column shows that text: "opened"
//   type <text>           → types the text over the open dialog's typed input: "typed" (not stored)
//   shown                 → what that input shows
//   ok / cancel           → presses the open dialog's button; "open" or "closed", a tab and what the user was told
//   delete <kind>\t<row>  → deletes the row with the work area's button: "done", a tab and what the user was told
//   heard <table>         → how many times the desk was told that another desk changed the table
//   quit                  → "bye"
int secondDesk(const QStringList& params)
{
    RecordingMessages messages;
    Desk desk(params);
    if (!QTest::qWaitForWindowExposed(desk.gl.get()))
        return 3;
    auto answer = [](const QString& text) {
        const QByteArray line = text.toUtf8() + '\n';
        return ::write(STDOUT_FILENO, line.constData(), static_cast<size_t>(line.size())) == line.size();
    };
    Register open; // the register whose dialog is open
    QSocketNotifier requests(STDIN_FILENO, QSocketNotifier::Read);
    // One request a time: the desk answers before the next is sent, so a line is read whole, byte by byte.
    QObject::connect(&requests, &QSocketNotifier::activated, &requests, [&] {
        QByteArray line;
        char c = 0;
        while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
            line += c;
        if (line.isEmpty()) { // A went away
            requests.setEnabled(false);
            QApplication::exit(4);
            return;
        }
        const QString request = QString::fromUtf8(line);
        const QString verb = request.section(QLatin1Char(' '), 0, 0);
        const QStringList parts = request.section(QLatin1Char(' '), 1).split(QLatin1Char('\t'));
        if (verb == QLatin1String("rows")) {
            answer(gridRows(desk.reg(parts.value(0)).grid).join(QLatin1Char(';')));
        } else if (verb == QLatin1String("open")) {
            const Register r = desk.reg(parts.value(0));
            clickRow(r.grid, rowOf(r.grid, parts.value(1)));
            open = r;
            // Shown by the time the dialog's own loop runs this.
            QTimer::singleShot(0, r.dialog, [&] { answer(QStringLiteral("opened")); });
            r.edit->click(); // returns when the dialog closes, on a later request
        } else if (verb == QLatin1String("type")) {
            retype(open.typed, request.mid(5));
            answer(QStringLiteral("typed"));
        } else if (request == QLatin1String("shown")) {
            answer(open.typed->text());
        } else if (request == QLatin1String("ok") || request == QLatin1String("cancel")) {
            messages.clear();
            (request == QLatin1String("ok") ? open.ok : open.cancel)->click();
            answer((open.dialog->isVisible() ? QStringLiteral("open\t") : QStringLiteral("closed\t")) +
                   messages.texts().join(QLatin1String(" / ")));
        } else if (verb == QLatin1String("delete")) {
            const Register r = desk.reg(parts.value(0));
            clickRow(r.grid, rowOf(r.grid, parts.value(1)));
            messages.clear();
            r.remove->click();
            answer(QStringLiteral("done\t") + messages.texts().join(QLatin1String(" / ")));
        } else if (verb == QLatin1String("heard")) {
            answer(QString::number(desk.heard.value(parts.value(0))));
        } else if (request == QLatin1String("quit")) {
            answer(QStringLiteral("bye"));
            QApplication::quit();
        } else {
            answer(QStringLiteral("unknown request: ") + request);
        }
    });
    answer(QStringLiteral("ready"));
    return QApplication::exec();
}

// Desk B seen from A: a process of this program, asked and answered a line at a time.
class SecondDesk
{
public:
    explicit SecondDesk(const QStringList& params)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {secondDeskOption, params.join(QLatin1Char(';'))});
    }
    ~SecondDesk()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The next line B writes; empty when B said nothing within a minute or ended.
    QString answer()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000))
                return {};
        return QString::fromUtf8(m_process.readLine()).chopped(1);
    }
    QString ask(const QString& request)
    {
        m_process.write(request.toUtf8() + '\n');
        m_process.waitForBytesWritten();
        return answer();
    }
    QStringList rows(const QString& kind = QStringLiteral("employee"))
    {
        return ask(QStringLiteral("rows ") + kind).split(QLatin1Char(';'));
    }
    bool finish()
    {
        return ask(QStringLiteral("quit")) == QLatin1String("bye") && m_process.waitForFinished(60000) &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// What the cases of a register work on: its table in the file whose rows moved to the server, the row by the
// grid's first column, and the typed column with its value before anyone typed and where the grid shows it.
struct Subject {
    QString table;
    Connection* file;
    QString keyColumn, key, typedColumn, before;
    int shownAt;
};

Subject subject(Desk& desk, const QString& kind)
{
    if (kind == QLatin1String("employee"))
        return {"pracownicy", &desk.fdb->adConnection1, "NAZWISKOIMIE", "Borek Jan", "forma", "Magazynier", 1};
    if (kind == QLatin1String("vehicle"))
        return {"auta", &desk.fdb->aDConnection4, "MARKA", "Ford", "NRREJ", "WE 222", 2};
    return {"kontrahenci", &desk.fdb->adConnection1, "NAZWA", "Hurtownia Ołówek", "MIASTO", "Gdańsk", 3};
}

// The rows of a grid as "first column|typed column", sorted.
QStringList shownPairs(const DBGrid* grid, int typedAt)
{
    QStringList pairs;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        pairs << grid->model()->index(r, 0).data().toString() + '|' +
                     grid->model()->index(r, typedAt).data().toString();
    return sorted(pairs);
}

} // namespace

class TestDesks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_backends.chooseServer(true); }
    void secondSaveIsRefusedAndChangesReachTheOtherDesk();
    void openDialogKeepsItsRecord_data();
    void openDialogKeepsItsRecord();
    void cardKeepsPoliciesOfVehicleDeletedElsewhere();

private:
    RegisterBackends m_backends;
};

// A and B edit the same employee: A stores first, B's Ok is refused and B is told, the dialog staying for
// "Anuluj"; A's change then shows in B's grid, and a change B stores shows in A's.
void TestDesks::secondSaveIsRefusedAndChangesReachTheOtherDesk()
{
    Desk a;
    QVERIFY(QTest::qWaitForWindowExposed(a.gl.get()));
    const QString sql = "select NAZWISKOIMIE, forma, strftime('%d.%m.%Y', DATAZAT), "
                        "strftime('%d.%m.%Y', DATAKONCAUMOWY), URLOP from pracownicy";
    QCOMPARE(sorted(gridRows(a.grid())), sorted(a.stored(a.fdb->adConnection1, sql)));
    SecondDesk b(a.serverParams);
    QCOMPARE(b.answer(), QStringLiteral("ready"));
    QCOMPARE(b.rows(), gridRows(a.grid()));

    QCOMPARE(b.ask("open employee\tBorek Jan"), QStringLiteral("opened"));
    QCOMPARE(b.ask("type Magazynier B"), QStringLiteral("typed"));
    clickRow(a.grid(), rowOf(a.grid(), "Borek Jan"));
    a.whenShown(a.dprac.get(), [&] {
        retype(a.dprac->DBEdit4, "Kierownik A");
        a.dprac->okButton()->click();
    });
    a.gl->employees()->AdvGlowButton5->click();
    const QString borek = "select forma from pracownicy where NAZWISKOIMIE = 'Borek Jan'";
    QCOMPARE(a.stored(a.fdb->adConnection1, borek), QStringList{"Kierownik A"});

    const QString refused = b.ask("ok");
    QVERIFY2(refused.startsWith(QStringLiteral("open\tNie zapisano zmian (1): Inny użytkownik zmienił lub usunął ten "
                                               "rekord")),
             qPrintable(refused));
    QCOMPARE(a.stored(a.fdb->adConnection1, borek), QStringList{"Kierownik A"}); // nothing overwritten
    QCOMPARE(b.ask("cancel"), QStringLiteral("closed\t"));
    QTRY_VERIFY_WITH_TIMEOUT(b.rows().contains("Borek Jan|Kierownik A|01.06.2021||"), 30000);

    QCOMPARE(b.ask("open employee\tCichy Piotr"), QStringLiteral("opened"));
    QCOMPARE(b.ask("type Kierowca B"), QStringLiteral("typed"));
    QCOMPARE(b.ask("ok"), QStringLiteral("closed\t"));
    QCOMPARE(a.stored(a.fdb->adConnection1, "select forma from pracownicy where NAZWISKOIMIE = 'Cichy Piotr'"),
             QStringList{"Kierowca B"});
    QTRY_VERIFY_WITH_TIMEOUT(gridRows(a.grid()).contains("Cichy Piotr|Kierowca B|04.03.2019||"), 30000);

    const QStringList server = sorted(a.stored(a.fdb->adConnection1, sql));
    QCOMPARE(sorted(gridRows(a.grid())), server);
    QCOMPARE(sorted(b.rows()), server);
    QVERIFY(b.finish());
}

void TestDesks::openDialogKeepsItsRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("deleting"); // B deletes the row; else B stores a change of it
    QTest::addColumn<QString>("when");  // B's change comes before A types, after A typed, or after A's "Ok"
    for (const char* kind : {"employee", "vehicle", "contractor"})
        for (const bool deleting : {false, true})
            for (const char* when : {"before typing", "after typing", "after ok"})
                QTest::addRow("%s, %s %s", kind, deleting ? "deleted" : "changed", when)
                    << QString::fromLatin1(kind) << deleting << QString::fromLatin1(when);
}

// A's dialog holds its row from the moment it opens: B's change or delete neither moves it nor shows in it; A's
// "Ok" against a row B changed or deleted is refused and told, the dialog keeping what A typed, and nothing of
// A's is written anywhere (on the vehicle card neither the vehicle nor the policy added). In the other order B's
// dialog, open since before A's "Ok", is refused in the same way. Both grids then show what the server holds.
void TestDesks::openDialogKeepsItsRecord()
{
    QFETCH(QString, kind);
    QFETCH(bool, deleting);
    QFETCH(QString, when);
    Desk a;
    QVERIFY(QTest::qWaitForWindowExposed(a.gl.get()));
    const Subject s = subject(a, kind);
    const Register r = a.reg(kind);
    const QString pairsSql = QStringLiteral("select %1, %2 from %3").arg(s.keyColumn, s.typedColumn, s.table);
    const QStringList before = sorted(a.stored(*s.file, pairsSql));
    QVERIFY(before.contains(s.key + '|' + s.before));
    QCOMPARE(shownPairs(r.grid, s.shownAt), before);
    const QString policiesSql = "select NRPOLISY from oc where IDAUTA = 12";
    SecondDesk b(a.serverParams);
    QCOMPARE(b.answer(), QStringLiteral("ready"));
    const QString typedByA = s.before + " A", typedByB = s.before + " B";
    const QString row = kind + '\t' + s.key;
    if (!deleting) // B's dialog is open from the start; its "Ok" comes at the case's moment
        QCOMPARE(b.ask("open " + row), QStringLiteral("opened"));

    // B's change; after A's "Ok" B's open dialog is refused, keeping what B typed and never showing A's value.
    const auto changeOnB = [&](bool afterA) {
        if (deleting) {
            QCOMPARE(b.ask("delete " + row), QStringLiteral("done\t"));
            return;
        }
        if (afterA) {
            QTRY_VERIFY_WITH_TIMEOUT(b.ask("heard " + s.table) != QLatin1String("0"), 30000);
            QCOMPARE(b.ask("shown"), s.before);
        }
        QCOMPARE(b.ask("type " + typedByB), QStringLiteral("typed"));
        const QString stored = b.ask("ok");
        if (!afterA) {
            QCOMPARE(stored, QStringLiteral("closed\t"));
            return;
        }
        QCOMPARE(stored, QStringLiteral("open\tNie zapisano zmian (1): Inny użytkownik zmienił lub usunął ten rekord, "
                                        "zanim zapisano zmiany. Okno pokazuje nadal wpisane dane, których nie "
                                        "zapisano: wybierz „Anuluj”, otwórz rekord ponownie i wprowadź zmiany "
                                        "jeszcze raz."));
        QCOMPARE(b.ask("shown"), typedByB);
        QCOMPARE(b.ask("cancel"), QStringLiteral("closed\t"));
    };
    // A has been told of B's change, so a refresh had its chance to reach the open dialog.
    QSignalSpy heard(&a.fdb->adSerwer, &Connection::tableChanged);
    const auto heardOfB = [&] {
        QTRY_VERIFY_WITH_TIMEOUT(heard.contains(QVariantList{s.table}), 30000);
        QCOMPARE(r.dataset->fieldValue(s.keyColumn).toString(), s.key);
    };

    RecordingMessages messages;
    clickRow(r.grid, rowOf(r.grid, s.key));
    bool checked = false;
    a.whenShown(r.dialog, [&] {
        const auto closeAnyway = qScopeGuard([&] {
            if (r.dialog->isVisible()) // a failed check left it open
                r.cancel->click();
        });
        if (when == QLatin1String("before typing")) {
            changeOnB(false);
            heardOfB();
            QCOMPARE(r.typed->text(), s.before);
        }
        retype(r.typed, typedByA);
        if (kind == QLatin1String("vehicle"))
            a.addPolicy(QStringLiteral("OC-A"));
        if (when == QLatin1String("after typing")) {
            changeOnB(false);
            heardOfB();
        }
        QCOMPARE(r.typed->text(), typedByA);
        messages.clear();
        r.ok->click();
        if (when == QLatin1String("after ok")) {
            QCOMPARE(messages.texts(), QStringList());
            QVERIFY(!r.dialog->isVisible());
            checked = true;
            return;
        }
        QVERIFY(r.dialog->isVisible());
        QCOMPARE(messages.texts(),
                 QStringList{deleting ? QStringLiteral("Nie zapisano zmian (1): Rekord usunięto na innym stanowisku, "
                                                       "zanim zapisano zmiany: wybierz „Anuluj”, a jeśli rekord jest "
                                                       "nadal potrzebny, dodaj go ponownie.")
                                      : QStringLiteral("Nie zapisano zmian (1): Inny użytkownik zmienił lub usunął ten "
                                                       "rekord, zanim zapisano zmiany. Okno pokazuje nadal wpisane "
                                                       "dane, których nie zapisano: wybierz „Anuluj”, otwórz rekord "
                                                       "ponownie i wprowadź zmiany jeszcze raz.")});
        QCOMPARE(r.typed->text(), typedByA);
        QCOMPARE(r.dataset->fieldValue(s.keyColumn).toString(), s.key);
        // A second "Ok" is refused as well: the version the dialog writes against is still the one it opened on.
        messages.clear();
        r.ok->click();
        QVERIFY(r.dialog->isVisible());
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(r.typed->text(), typedByA);
        r.cancel->click();
        QVERIFY(!r.dialog->isVisible());
        checked = true;
    });
    r.edit->click();
    QVERIFY(checked);

    QStringList expected = before;
    expected.removeOne(s.key + '|' + s.before);
    const bool aStored = when == QLatin1String("after ok");
    if (aStored) {
        QCOMPARE(sorted(a.stored(*s.file, pairsSql)), sorted(expected + QStringList{s.key + '|' + typedByA}));
        if (deleting) // B deletes what it sees: A's value
            QTRY_VERIFY_WITH_TIMEOUT(b.rows(kind).join(';').contains(typedByA), 30000);
        changeOnB(true);
    }
    if (!deleting)
        expected << s.key + '|' + (aStored ? typedByA : typedByB);
    expected = sorted(expected);
    QCOMPARE(sorted(a.stored(*s.file, pairsSql)), expected);
    const QStringList policies = aStored ? QStringList({"OC-12", "OC-A"}) : QStringList("OC-12");
    if (kind == QLatin1String("vehicle"))
        QCOMPARE(sorted(a.stored(*s.file, policiesSql)), policies);
    QTRY_COMPARE_WITH_TIMEOUT(shownPairs(r.grid, s.shownAt), expected, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(b.rows(kind), gridRows(r.grid), 30000);
    QVERIFY(b.finish());
}

// A adds a policy on a vehicle's card and types nothing else; B deletes the vehicle: A's "Ok" stores no policy
// for a vehicle that is gone, tells A, and the card keeps the policy until "Anuluj".
void TestDesks::cardKeepsPoliciesOfVehicleDeletedElsewhere()
{
    Desk a;
    QVERIFY(QTest::qWaitForWindowExposed(a.gl.get()));
    const Register r = a.reg("vehicle");
    const QString policiesSql = "select NRPOLISY from oc";
    const QStringList policies = {"OC-11", "OC-12", "OC-13"};
    QCOMPARE(sorted(a.stored(a.fdb->aDConnection4, policiesSql)), policies);
    SecondDesk b(a.serverParams);
    QCOMPARE(b.answer(), QStringLiteral("ready"));
    RecordingMessages messages;
    clickRow(r.grid, rowOf(r.grid, "Ford"));
    bool checked = false;
    a.whenShown(r.dialog, [&] {
        const auto closeAnyway = qScopeGuard([&] {
            if (r.dialog->isVisible())
                r.cancel->click();
        });
        a.addPolicy(QStringLiteral("OC-A"));
        QVERIFY(policyRow(a.dauta->ocList, "OC-A") >= 0);
        QCOMPARE(b.ask("delete vehicle\tFord"), QStringLiteral("done\t"));
        messages.clear();
        r.ok->click();
        QVERIFY(r.dialog->isVisible());
        QCOMPARE(messages.texts(), QStringList{"Nie zapisano zmian (1): Rekord usunięto na innym stanowisku, zanim "
                                               "zapisano zmiany: wybierz „Anuluj”, a jeśli rekord jest nadal "
                                               "potrzebny, dodaj go ponownie."});
        QVERIFY(policyRow(a.dauta->ocList, "OC-A") >= 0);
        QCOMPARE(sorted(a.stored(a.fdb->aDConnection4, policiesSql)), policies);
        r.cancel->click();
        QVERIFY(!r.dialog->isVisible());
        checked = true;
    });
    r.edit->click();
    QVERIFY(checked);
    QCOMPARE(sorted(a.stored(a.fdb->aDConnection4, policiesSql)), policies);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(r.grid, "Ford") < 0, 30000);
    QCOMPARE(b.rows("vehicle"), gridRows(r.grid));
    QVERIFY(b.finish());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == secondDeskOption)
        return secondDesk(QString::fromLocal8Bit(argv[2]).split(QLatin1Char(';')));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDesks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desks.moc"
