// Each desk sees what its work needs. On a server started by the test, with the desks' roles made by the README's
// statements as they stand there, four logins (personnel, personnel with health data, fleet, secretary) and the
// owner each have a desk: each shows exactly its work areas and writes, and what it does not show psql under the same
// login cannot read either; a write the server refuses names the missing role; the history's rows of other
// registers are invisible, also to "select *"; each opening of personnel data writes an access row the login can
// neither read nor delete, on files too; and an employee's data on request is one ZIP with a PDF of everything about
// the person and nobody else, read back with Python's zipfile and pdftotext.
#include "accesslog.h"
#include "accesslogwindow.h"
#include "appfixture.h"
#include "attachments.h"
#include "attachmentspanel.h"
#include "calendarexport.h"
#include "chosenfiles.h"
#include "clock.h"
#include "contractorsarea.h"
#include "costlist.h"
#include "dberror.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdkoszt.h"
#include "fdprac.h"
#include "fdprzejazd.h"
#include "fieldlinks.h"
#include "fkilometrowka.h"
#include "fl44.h"
#include "fleetarea.h"
#include "fspozn.h"
#include "fterminy.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "history.h"
#include "leaveplan.h"
#include "mileagepage.h"
#include "modalseam.h"
#include "personnelfilesarea.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "registercopy.h"
#include "registerdialogs.h"
#include "registerroles.h"
#include "ribbon.h"
#include "userinput.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace
{

const char* const database = "firma";

const char* const personnelRows =
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, forma, DATAZAT, DATAKONCAUMOWY) VALUES (1, 'Adamska Anna', "
    "'Księgowa', '2020-01-10', '2027-01-20'), (2, 'Borek Jan', 'Magazynier', '2019-03-01', '2027-01-25'), (3, "
    "'Cichy Piotr', 'Kierowca', '2021-05-04', NULL);"
    "INSERT INTO spoznienia (idprac, DATA, OPIS) VALUES (1, '2026-11-05', 'Korek na moście'), (2, '2026-11-06', "
    "'Zaspał na pociąg');"
    "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (1, '2026-07-08', '2026-07-10', '3'), (2, "
    "'2026-09-01', '2026-09-03', '3');"
    "INSERT INTO urlopy (idprac, od, do) VALUES (1, '2026-07-06', '2026-07-17'), (2, '2026-08-03', '2026-08-07');"
    "INSERT INTO akta (id, NAZWISKOIMIE, PESEL, MIEJSCEZAMELD, OSOBADOWYP) VALUES (10, 'Adamska Anna', '85010112345', "
    "'Radom, ul. Lipowa 3', 'Adamski Tomasz'), (11, 'Borek Jan', '79020254321', 'Kielce, ul. Długa 7', 'Borek "
    "Maria');"
    "INSERT INTO zatrudnienie (id, PRACODAWCA, STANOWISKO, OD, DOZAT) VALUES (10, 'Biuro Rachunkowe Lipa', "
    "'Księgowa', '2015-01-01', '2019-12-31'), (11, 'Hurtownia Zorza', 'Magazynier', '2010-01-01', '2019-02-28');"
    "INSERT INTO kontrahenci (NAZWA, NUP, MIASTO) VALUES ('Serwis Motoexpert', '5260300327', 'Radom'), ('Biuro "
    "Tusz', '7740001454', 'Płock');";

const char* const fleetRows =
    "INSERT INTO auta (id, NRREJ, MARKA, TYP, BADANIEDO) VALUES (21, 'WE 111', 'Fiat', 'Ducato', '2027-01-10');"
    "INSERT INTO ewidencje (IDAUTA, NRREJ, DATAOD, LICZNIKOD) VALUES (21, 'WE 111', '2026-12-01', 10000);"
    "INSERT INTO przejazdy (IDAUTA, LP, DATA, CEL, SKAD, DOKAD, KM, KIEROWCA, IDPRAC) VALUES (21, 1, '2026-12-01', "
    "'Dostawa', 'Radom', 'Kielce', 80, 'Adamska Anna', 1), (21, 2, '2026-12-02', 'Odbiór', 'Kielce', 'Radom', 82, "
    "'Cichy Piotr', 3);"
    "INSERT INTO kilometrowka (IDPRAC, PRACOWNIK, NRREJ, POJAZD, POJEMNOSC, DATA, SKAD, DOKAD, CEL, KM) VALUES (1, "
    "'Adamska Anna', 'WR 5555', 'Skoda Fabia', 999, '2026-11-20', 'Radom', 'Warszawa', 'Szkolenie kadrowe', 105), "
    "(2, 'Borek Jan', 'WR 6666', 'Opel Astra', 1400, '2026-11-21', 'Radom', 'Lublin', 'Targi', 110);"
    "INSERT INTO koszty (IDAUTA, DATA, RODZAJ, BRUTTO, DOSTAWCA, NIPDOSTAWCY) VALUES (21, '2026-11-30', 'Paliwo', "
    "300, 'Stacja Paliw Radom', '7740001454');";

const QStringList personnel{"pracownicy", "spoznienia", "urlopy", "akta", "zatrudnienie"};
const QStringList fleet{"auta",    "oc",        "ac",        "nw",     "wineta",      "koszty",
                        "serwisy", "ewidencje", "przejazdy", "okresy", "kilometrowka"};
const QStringList everyRegister = personnel + fleet + QStringList{"zwolnienia", "kontrahenci", "id"};

// The tables each desk's login may read, as the README's roles give them.
QStringList readableBy(const QString& login)
{
    if (login == QLatin1String("marta"))
        return personnel + QStringList{"id"};
    if (login == QLatin1String("ewa"))
        return personnel + QStringList{"zwolnienia", "id"};
    if (login == QLatin1String("piotr"))
        return fleet + QStringList{"id"};
    if (login == QLatin1String("basia"))
        return {"kontrahenci", "id"};
    return everyRegister;
}

// The administrator's statements of the README's step "Each desk what its work needs", as they stand there.
QString readmeRoles()
{
    QFile readme(QStringLiteral(RENDO_README));
    if (!readme.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", RENDO_README);
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype roles = text.indexOf(QStringLiteral("CREATE ROLE rendo_kadry NOLOGIN;"));
    const qsizetype start = text.lastIndexOf(QStringLiteral("<<'EOF'\n"), roles);
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("\n *EOF\n")), roles);
    if (roles < 0 || start < 0 || end < 0)
        qFatal("the README has no statements of the desks' roles");
    QStringList lines;
    for (const QString& line : text.mid(start + 8, end - start - 8).split(QLatin1Char('\n')))
        lines << line.trimmed();
    return lines.join(QLatin1Char('\n'));
}

struct Firm {
    PgServer server;
    QString error;
    bool ready = false;
    QStringList params(const QString& login) const
    {
        QStringList p = server.params(QLatin1String(database));
        for (QString& line : p)
            if (line.startsWith(QLatin1String("User_Name=")))
                line = QStringLiteral("User_Name=") + login;
        return p;
    }
    QString psql(const QString& sql) const { return server.psql(QLatin1String(database), sql); }
};

Firm& firm()
{
    static Firm f;
    return f;
}

// A desk of the firm, its window first-shown over the server as `login`, with every dialog; or a desk on files of
// its own with the same registers.
struct Desk : AppFixture, RegisterDialogs {
    explicit Desk(const QString& login) : AppFixture(Editions::mirvos, Store::Server)
    {
        joinServer(firm().params(login));
        open();
    }
    struct Files {
    };
    explicit Desk(Files) : AppFixture(Editions::mirvos, Store::File)
    {
        seedFiles(dir.path());
        open();
    }
    static void seedFiles(const QString& folder)
    {
        Connection staff(QStringLiteral("seed"), Connection::Schema::Documents);
        staff.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + folder + "/halvik.db"});
        staff.connect();
        staff.exec(QString::fromUtf8(personnelRows));
        Connection cars(QStringLiteral("seed"), Connection::Schema::Fleet);
        cars.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + folder + "/auta.db"});
        cars.connect();
        if (!addExtendedColumns(cars))
            qFatal("the fleet's extended columns were not added");
        cars.exec(QString::fromUtf8(fleetRows));
    }
    void open()
    {
        Dialogs d = makeDialogs(*fdb, gl.get());
        gl->setFeatures({true, true});
        start(d);
        gl->resize(1280, 760);
        gl->show();
        if (!QTest::qWaitForWindowExposed(gl.get()))
            qFatal("the main window was not shown");
    }
    QToolButton* ribbon(const char* name) const { return gl->ribbonButton(QLatin1String(name)); }
    // Shows the employees' page on an employee.
    void showEmployee(const QString& name)
    {
        gl->showWorkArea(1);
        DBGrid* grid = gl->employees()->DBGrid1;
        const int row = rowOf(grid, name);
        QVERIFY2(row >= 0, qPrintable(name));
        clickRow(grid, row);
        QCOMPARE(fdb->adprac.fieldValue("NAZWISKOIMIE").toString(), name);
    }
};

// psql on the test's server under a login: the rows, or the error as the only row.
QStringList asLogin(const QString& login, const QString& sql)
{
    return serverRows(firm().params(login), sql);
}

bool refused(const QStringList& rows)
{
    return rows.size() == 1 && rows.first().contains(QLatin1String("permission denied"));
}

// The access rows written since the one numbered `after`, "kto|tabela|osoba|co" each.
QStringList accessesAfter(qint64 after)
{
    return firm()
        .psql(QStringLiteral("select kto, tabela, coalesce(osoba, ''), co from dostepy where _klucz > %1 order by "
                             "_klucz")
                  .arg(after))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qint64 lastAccess()
{
    return firm().psql(QStringLiteral("select coalesce(max(_klucz), 0) from dostepy")).toLongLong();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000))
        return QStringLiteral("%1 did not finish").arg(program);
    if (p.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the export holds, read by programs this project did not write: the archive's names with Python's zipfile,
// and its PDF's text with pdftotext.
struct Exported {
    QStringList names;
    QString text;
};
Exported readExport(const QString& zip, const QString& folder)
{
    Exported e;
    const QString pdf = folder + QStringLiteral("/wyjete.pdf");
    const QString listed =
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint('\\n'.join("
                            "z.namelist()))\nopen(sys.argv[2], 'wb').write(z.read("
                            "'dane-pracownika.pdf'))"),
             zip, pdf});
    e.names = listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    e.text = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}).simplified();
    return e;
}

} // namespace

class TestRights : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachDeskShowsItsWorkAreas_data();
    void eachDeskShowsItsWorkAreas();
    void aRefusedWriteNamesTheMissingRole_data();
    void aRefusedWriteNamesTheMissingRole();
    void historyOfOtherRegistersIsInvisible_data();
    void historyOfOtherRegistersIsInvisible();
    void documentsFollowTheRoles_data();
    void documentsFollowTheRoles();
    void leaveIsCountedWithoutTheSickLeave();
    void deadlinesAndCalendarListWhatTheLoginReads_data();
    void deadlinesAndCalendarListWhatTheLoginReads();
    void choosersOfOtherRegistersCope();
    void openingsAreRecordedAndKeptFromTheLogins();
    void whoLookedIsShownToWhomTheAdministratorLets();
    void filesKeepTheAccessRowsAndTheMoveTakesThem();
    void employeeDataOnRequest_data();
    void employeeDataOnRequest();
    void employeeDataIsRefusedWithoutEverything();
    void cleanupTestCase();

private:
    RegisterBackends m_backends; // for the files' move in one case
};

void TestRights::initTestCase()
{
    Firm& f = firm();
    QVERIFY2(f.server.start(&f.error), qPrintable(f.error));
    QVERIFY2(f.server.createDatabase(QLatin1String(database), &f.error), qPrintable(f.error));
    // The registers of an installation on files, moved to the server by its owner (the test's login "rendo").
    QTemporaryDir folder;
    Desk::seedFiles(folder.path());
    {
        Connection server(QStringLiteral("przeniesienie"), Connection::Schema::Registers);
        server.setParams(f.params(QStringLiteral("rendo")));
        server.connect();
        RegisterCopy::moveToServer({{folder.filePath("halvik.db"), Connection::Schema::Documents},
                                    {folder.filePath("auta.db"), Connection::Schema::Fleet}},
                                   server);
    }
    Clock::setToday(QDate(2026, 12, 16));
    // The owner's desk starts first, as after an update: the columns of the extended features are added.
    {
        RecordingMessages messages;
        Desk owner(QStringLiteral("rendo"));
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(" / ")));
    }
    // The logins of the README's example firm, and the administrator's statements as the README has them.
    QString error;
    f.server.psql(QLatin1String(database),
                  QStringLiteral("create role marta login; create role ewa login; create role piotr login; create "
                                 "role basia login; create role iod login"),
                  &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    f.server.psql(QLatin1String(database), readmeRoles(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The data-protection officer reads the access log and, with every role, everything.
    f.server.psql(QLatin1String(database),
                  QStringLiteral("grant rendo_zdrowie, rendo_flota, rendo_sekretariat to iod; grant select on dostepy "
                                 "to iod"),
                  &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A change in each desk's register, by the owner, each its own event: the history holds rows of every one.
    for (const char* change :
         {"update pracownicy set forma = 'Główna księgowa' where id = 1",
          "update zwolnienia set \"ILEDNI\" = '3 dni' where id = 1",
          "update auta set \"UWAGI\" = 'Nowe opony' where id = 21",
          "update kontrahenci set \"MIASTO\" = 'Radom-Wschód' where \"NAZWA\" = 'Serwis Motoexpert'"}) {
        f.server.psql(QLatin1String(database), QString::fromUtf8(change), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QCOMPARE(f.psql("select string_agg(distinct tabela, ',' order by tabela) from historia"),
             QStringLiteral("auta,kontrahenci,pracownicy,zwolnienia"));
}

void TestRights::cleanupTestCase()
{
    Clock::setToday({});
}

void TestRights::eachDeskShowsItsWorkAreas_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QStringList>("areas"); // the ribbon buttons of the registers' work areas
    QTest::addColumn<bool>("sickLeave");    // the employees' "L4" tab
    QTest::addColumn<bool>("fleetPage");    // the ribbon page "Flota samochodowa"
    const QStringList all{"AdvToolBarButton2", "AdvToolBarButton3", "AdvToolBarButton1", "AdvToolBarButton4"};
    QTest::newRow("kadry") << "marta" << QStringList{"AdvToolBarButton2", "AdvToolBarButton1"} << false << false;
    QTest::newRow("kadry i zdrowie") << "ewa" << QStringList{"AdvToolBarButton2", "AdvToolBarButton1"} << true << false;
    QTest::newRow("flota") << "piotr" << QStringList{"AdvToolBarButton4"} << false << true;
    QTest::newRow("sekretariat") << "basia" << QStringList{"AdvToolBarButton3"} << false << false;
    QTest::newRow("właściciel: jak dotąd") << "rendo" << all << true << true;
}

// Each desk's window shows the work areas and writes of its registers and no other; psql under its login reads
// exactly those registers too.
void TestRights::eachDeskShowsItsWorkAreas()
{
    QFETCH(QString, login);
    QFETCH(QStringList, areas);
    QFETCH(bool, sickLeave);
    QFETCH(bool, fleetPage);
    RecordingMessages messages;
    Desk desk(login);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(" / ")));
    QCOMPARE(desk.fdb->rights().login(), login);
    const QStringList readable = readableBy(login);
    for (const QString& table : everyRegister) {
        QCOMPARE(desk.fdb->rights().mayRead(table), readable.contains(table));
        // What the program does not offer, the server does not give either.
        const QStringList rows = asLogin(login, QStringLiteral("select count(*) from %1").arg(table));
        QVERIFY2(refused(rows) != readable.contains(table), qPrintable(table + ": " + rows.join(' ')));
    }
    const std::pair<const char*, int> buttons[] = {
        {"AdvToolBarButton2", 1}, {"AdvToolBarButton3", 2}, {"AdvToolBarButton1", 3}, {"AdvToolBarButton4", 7}};
    for (const auto& [name, area] : buttons) {
        const bool shown = areas.contains(QLatin1String(name));
        QVERIFY2(desk.ribbon(name)->isHidden() != shown, name);
        QCOMPARE(desk.gl->PageControl1->isTabVisible(area), shown);
        QCOMPARE(desk.gl->mayShowWorkArea(area), shown);
        if (!shown) {
            // Asked for anyway (a deadline's double-click): refused with the role that gives it.
            try {
                desk.gl->showWorkArea(area);
                QFAIL("a work area the login may not read was shown");
            } catch (const Error& e) {
                QVERIFY2(e.text().contains(QRegularExpression("rola rendo_(kadry|flota|sekretariat)")),
                         qPrintable(e.text()));
                QVERIFY2(e.text().contains("\nGRANT rendo_"), qPrintable(e.text()));
            }
        }
    }
    QCOMPARE(desk.gl->AdvToolBarPager1->isPageVisible(3), fleetPage);
    QCOMPARE(!desk.ribbon("TerminyButton1")->isHidden(), login != QLatin1String("basia"));
    // A backup holds every register: only the owner's desk makes one.
    QCOMPARE(!desk.ribbon("BackupButton1")->isHidden(), login == QLatin1String("rendo"));
    QCOMPARE(!desk.ribbon("RestoreButton1")->isHidden(), login == QLatin1String("rendo"));
    // The work areas' writes: where the register is the login's.
    EmployeesArea& staff = *desk.gl->employees();
    const bool personnelDesk = readable.contains("pracownicy");
    for (QPushButton* b : {staff.AdvGlowButton3, staff.AdvGlowButton5, staff.AdvGlowButton4, staff.AdvGlowButton20,
                           staff.AdvGlowButton31})
        QCOMPARE(!b->isHidden(), personnelDesk);
    for (QPushButton* b : {staff.AdvGlowButton23, staff.AdvGlowButton24, staff.AdvGlowButton25})
        QCOMPARE(!b->isHidden(), sickLeave);
    QCOMPARE(staff.PageControl2->isTabVisible(1), sickLeave);
    QCOMPARE(staff.PageControl2->isTabVisible(0), personnelDesk);
    PersonnelFilesArea& files = *desk.gl->personnelFiles();
    for (QPushButton* b : {files.AdvGlowButton15, files.AdvGlowButton17, files.AdvGlowButton16})
        QCOMPARE(!b->isHidden(), personnelDesk);
    ContractorsArea& contractors = *desk.gl->contractors();
    for (QPushButton* b : {contractors.AdvGlowButton10, contractors.AdvGlowButton12, contractors.AdvGlowButton11,
                           contractors.ImportCsvButton})
        QCOMPARE(!b->isHidden(), readable.contains("kontrahenci"));
    FleetArea& cars = *desk.gl->fleet();
    for (QPushButton* b : {cars.AdvGlowButton40, cars.AdvGlowButton42, cars.AdvGlowButton41, cars.ButtonKosztyFloty,
                           cars.ButtonKilometrowka})
        QCOMPARE(!b->isHidden(), fleetPage);
    // The datasets of the others' registers stay closed and say why, in the user's words.
    for (Dataset* d : {&desk.fdb->adprac, &desk.fdb->adl4, &desk.fdb->adkontr, &desk.fdb->adauta}) {
        QCOMPARE(d->isActive(), readable.contains(d->tableName()));
        if (!d->isActive()) {
            try {
                d->first();
                d->insert();
                QFAIL("a closed register took a row");
            } catch (const DbError& e) {
                QVERIFY2(e.text().startsWith(QStringLiteral("Użytkownik „%1” nie może odczytać").arg(login)),
                         qPrintable(e.text()));
            }
        }
    }
    // The employee's data on request is for a login that reads all of it (here the owner).
    QVERIFY(staff.dataButton);
    QCOMPARE(!staff.dataButton->isHidden(), login == QLatin1String("rendo"));
}

void TestRights::aRefusedWriteNamesTheMissingRole_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("table");
    QTest::newRow("sekretariat: Dodaj kontrahenta") << "basia"
                                                    << "rendo_sekretariat"
                                                    << "kontrahenci";
    QTest::newRow("kadry: Edytuj pracownika") << "marta"
                                              << "rendo_kadry"
                                              << "pracownicy";
}

// The administrator takes the role away while the desk works: the write the window still offers is refused by the
// server, and the message names the role missing and the line that gives it back; psql under the login is refused
// likewise.
void TestRights::aRefusedWriteNamesTheMissingRole()
{
    QFETCH(QString, login);
    QFETCH(QString, role);
    QFETCH(QString, table);
    RecordingMessages messages;
    Desk desk(login);
    QVERIFY(messages.shown.isEmpty());
    const QString before = firm().psql(QStringLiteral("select count(*) from %1").arg(table));
    firm().psql(QStringLiteral("revoke %1 from %2").arg(role, login));
    const auto restore = qScopeGuard([&] { firm().psql(QStringLiteral("grant %1 to %2").arg(role, login)); });
    QString told, reread;
    bool stayed = false;
    if (table == QLatin1String("kontrahenci")) {
        desk.gl->showWorkArea(2);
        AppFixture::whenShown(desk.dkontr.get(), [&] {
            retype(desk.dkontr->findChild<QWidget*>("NAZWA"), QStringLiteral("Drukarnia Nowa"));
            desk.dkontr->okButton()->click();
            stayed = desk.dkontr->isVisible();
            told = messages.texts().join(" / ");
            // "Anuluj" reads the register again, which the server refuses now too: said, and the next one closes.
            messages.clear();
            for (int i = 0; i < 2 && desk.dkontr->isVisible(); ++i)
                desk.dkontr->cancelButton()->click();
            reread = messages.texts().join(" / ");
        });
        desk.gl->contractors()->AdvGlowButton10->click();
    } else {
        desk.showEmployee(QStringLiteral("Borek Jan"));
        AppFixture::whenShown(desk.dprac.get(), [&] {
            retype(desk.dprac->DBEdit4, QStringLiteral("Kierownik magazynu"));
            desk.dprac->okButton()->click();
            stayed = desk.dprac->isVisible();
            told = messages.texts().join(" / ");
            messages.clear();
            for (int i = 0; i < 2 && desk.dprac->isVisible(); ++i)
                desk.dprac->cancelButton()->click();
            reread = messages.texts().join(" / ");
        });
        desk.gl->employees()->AdvGlowButton5->click();
    }
    QVERIFY(stayed); // what was typed stays for another try
    QVERIFY2(told.contains(QStringLiteral("Użytkownik „%1” nie może").arg(login)), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("(tabela %1)").arg(table)), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("daje to rola %1, którą miał przy połączeniu z serwerem").arg(role)),
             qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("\nGRANT %1 TO %2;\n").arg(role, login)), qPrintable(told));
    QVERIFY2(told.contains("\n\nSzczegóły: "), qPrintable(told));
    QVERIFY2(reread.isEmpty() || (reread.contains(QStringLiteral("nie może odczytać")) && reread.contains(role)),
             qPrintable(reread));
    QVERIFY(!desk.dkontr->isVisible() && !desk.dprac->isVisible());
    QCOMPARE(firm().psql(QStringLiteral("select count(*) from %1").arg(table)), before);
    QVERIFY(refused(asLogin(login, QStringLiteral("select count(*) from %1").arg(table))));
}

void TestRights::historyOfOtherRegistersIsInvisible_data()
{
    QTest::addColumn<QString>("login");
    for (const char* login : {"marta", "ewa", "piotr", "basia"})
        QTest::newRow(login) << login;
}

// Row-level security: a login sees the history's rows of the registers it reads, whatever it asks, and the events of
// those rows; the program's history shows no more.
void TestRights::historyOfOtherRegistersIsInvisible()
{
    RecordingMessages messages;
    QFETCH(QString, login);
    const QStringList readable = readableBy(login);
    QStringList expected;
    for (const char* table : {"auta", "kontrahenci", "pracownicy", "zwolnienia"})
        if (readable.contains(table))
            expected << table;
    // "select *", as a curious user would ask: the third column is the table.
    QStringList seen;
    for (const QString& row : asLogin(login, QStringLiteral("select * from historia"))) {
        QVERIFY2(row.count('|') >= 5, qPrintable(row));
        const QString table = row.section('|', 2, 2);
        if (!seen.contains(table))
            seen << table;
    }
    seen.sort();
    QCOMPARE(seen, expected);
    // The events: of the other registers' changes none is there.
    const QString others = firm().psql(
        QStringLiteral("select string_agg(z._klucz::text, ',' order by z._klucz) from historia_zdarzenia z where "
                       "exists (select 1 from historia h where h.zdarzenie = z._klucz) and not exists (select 1 from "
                       "historia h where h.zdarzenie = z._klucz and h.tabela in ('%1'))")
            .arg(readable.join("', '")));
    const QStringList hidden = others.split(',', Qt::SkipEmptyParts);
    QVERIFY(!hidden.isEmpty());
    QCOMPARE(
        asLogin(login,
                QStringLiteral("select count(*) from historia_zdarzenia where _klucz in (%1)").arg(hidden.join(','))),
        QStringList{"0"});
    // The move, an event without records, is everybody's.
    QCOMPARE(asLogin(login, QStringLiteral("select count(*) from historia_zdarzenia where rodzaj = 'przeniesienie'")),
             QStringList{"1"});
    // Nothing of it can be changed.
    QVERIFY(refused(asLogin(login, QStringLiteral("delete from historia"))));
    // The program's history of every register.
    Desk desk(login);
    QStringList program;
    for (const History::Change& c : History::ofRegister(desk.fdb->adSerwer, {}))
        if (!program.contains(c.table))
            program << c.table;
    program.sort();
    QCOMPARE(program, expected);
}

void TestRights::documentsFollowTheRoles_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QStringList>("seen"); // the names of the documents the login sees, in order
    QTest::newRow("marta: personnel") << "marta" << QStringList{"umowa-adamska.pdf"};
    QTest::newRow("ewa: personnel with health data")
        << "ewa" << QStringList{"l4-adamska.pdf", "orzeczenie-adamska.pdf", "umowa-adamska.pdf"};
    QTest::newRow("piotr: fleet") << "piotr" << QStringList{"dowod-we111.pdf"};
    QTest::newRow("basia: secretary") << "basia" << QStringList{"umowa-motoexpert.pdf"};
    QTest::newRow("iod: every role") << "iod"
                                     << QStringList{"dowod-we111.pdf", "l4-adamska.pdf", "orzeczenie-adamska.pdf",
                                                    "umowa-adamska.pdf", "umowa-motoexpert.pdf"};
}

// The documents kept with the records follow the registers: a login sees (also with "select *" in psql) the rows,
// the content and the history of the documents of the registers it reads, a physician's certificate only with the
// sick leave's rights; a certificate added without them is refused before anything is stored, and a login cannot
// take content away.
void TestRights::documentsFollowTheRoles()
{
    QFETCH(QString, login);
    QFETCH(QStringList, seen);
    static bool added = false;
    if (!added) {
        added = true;
        Desk owner(QStringLiteral("rendo"));
        Attachments::Store store(owner.fdb->adSerwer, owner.fdb->adSerwer);
        const auto key = [](const QString& sql) { return firm().psql(sql).toLongLong(); };
        const qint64 file = key("select _klucz from akta where id = 10");
        const qint64 sick = key("select _klucz from zwolnienia where id = 1 order by _klucz limit 1");
        const qint64 contractor = key("select _klucz from kontrahenci where \"NAZWA\" = 'Serwis Motoexpert'");
        const qint64 vehicle = key("select _klucz from auta where id = 21");
        const auto document = [](const char* name, const QString& kind) {
            Attachments::Incoming in = Attachments::fromBytes(QByteArray("%PDF-1.4 ") + name, QString::fromUtf8(name));
            in.kind = kind;
            return in;
        };
        store.add(QStringLiteral("akta"), file, document("umowa-adamska.pdf", QStringLiteral("Umowa o pracę")));
        store.add(QStringLiteral("akta"), file,
                  document("orzeczenie-adamska.pdf", QLatin1String(RegisterRoles::periodicExamination)));
        store.add(QStringLiteral("zwolnienia"), sick, document("l4-adamska.pdf", QStringLiteral("Skan")));
        store.add(QStringLiteral("kontrahenci"), contractor, document("umowa-motoexpert.pdf", QStringLiteral("Umowa")));
        store.add(QStringLiteral("auta"), vehicle, document("dowod-we111.pdf", QStringLiteral("Dowód rejestracyjny")));
    }
    // What psql shows the login: a table it has no grant for shows nothing either.
    const auto rows = [&](const QString& sql) {
        const QStringList r = asLogin(login, sql);
        return refused(r) ? QStringList{} : r;
    };
    QStringList names = rows("select * from zalaczniki") + rows("select * from zalaczniki_pojazdow");
    for (QString& row : names) {
        QVERIFY2(row.count('|') >= 5, qPrintable(row));
        row = row.section('|', 4, 4); // the columns: the key, REJESTR, KLUCZ, RODZAJ, NAZWA, …
    }
    names.sort();
    QCOMPARE(names, seen);
    QCOMPARE(rows("select count(distinct \"SHA256\") from zalaczniki_tresci").value(0).toInt(), seen.size());
    QCOMPARE(
        rows("select count(*) from historia where tabela in ('zalaczniki', 'zalaczniki_pojazdow')").value(0).toInt(),
        seen.size());
    // Nothing of the content goes, whatever the login asks.
    const QString contents = firm().psql("select count(*) from zalaczniki_tresci");
    rows("delete from zalaczniki_tresci");
    QCOMPARE(firm().psql("select count(*) from zalaczniki_tresci"), contents);

    // The program lists the same, and refuses a certificate to a login without the sick leave before storing it.
    RecordingMessages messages;
    Desk desk(login);
    QStringList listed;
    for (const char* table : {"akta", "zwolnienia", "kontrahenci", "auta"}) {
        if (!desk.fdb->rights().mayRead(QLatin1String(table)))
            continue; // its dialogs do not open
        for (const QString& r : firm()
                                    .psql(QStringLiteral("select _klucz from %1").arg(QLatin1String(table)))
                                    .split('\n', Qt::SkipEmptyParts))
            for (const Attachments::Document& d : Attachments::Store(desk.fdb->adSerwer, desk.fdb->adSerwer)
                                                      .documents(QLatin1String(table), r.toLongLong()))
                listed << d.name;
    }
    listed.sort();
    QCOMPARE(listed, seen);
    if (login != QLatin1String("marta"))
        return;
    const QString before = firm().psql("select count(*) from zalaczniki") + firm().psql("select count(*) from "
                                                                                        "zalaczniki_tresci");
    Attachments::Incoming in = Attachments::fromBytes("%PDF-1.4 nowe orzeczenie", QStringLiteral("orzeczenie.pdf"));
    in.kind = QLatin1String(RegisterRoles::fitForWork);
    try {
        Attachments::Store(desk.fdb->adSerwer, desk.fdb->adSerwer)
            .add(QStringLiteral("akta"), firm().psql("select _klucz from akta where id = 11").toLongLong(), in);
        QFAIL("a certificate was stored for a login without the sick leave");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains(QLatin1String("dane o zdrowiu")) &&
                     e.text().contains("GRANT rendo_zdrowie TO marta;"),
                 qPrintable(e.text()));
    }
    QCOMPARE(firm().psql("select count(*) from zalaczniki") + firm().psql("select count(*) from zalaczniki_tresci"),
             before);
    // psql under the same login is refused by the server itself.
    QVERIFY(asLogin(login, QStringLiteral("insert into zalaczniki (\"REJESTR\", \"KLUCZ\", \"RODZAJ\", \"NAZWA\") "
                                          "values ('akta', 10, '%1', 'x')")
                               .arg(QLatin1String(RegisterRoles::fitForWork)))
                .value(0)
                .contains(QLatin1String("row-level security")));
}

// Without the sick leave the employees' page has no L4 tab, and the leave summary counts without it, says so and
// does not write the days left; with it everything is as before.
void TestRights::leaveIsCountedWithoutTheSickLeave()
{
    RecordingMessages messages;
    for (const QString& login : {QStringLiteral("marta"), QStringLiteral("ewa")}) {
        Desk desk(login);
        desk.showEmployee(QStringLiteral("Adamska Anna"));
        EmployeesArea& staff = *desk.gl->employees();
        staff.PageControl2->setCurrentIndex(2);
        const QString summary = staff.leaveSummary->text();
        const bool withSick = login == QLatin1String("ewa");
        QCOMPARE(summary.contains(QStringLiteral("Policzono bez zwolnień lekarskich (L4): użytkownik „marta” nie ma "
                                                 "prawa ich odczytu (rola rendo_zdrowie)")),
                 !withSick);
        // The sick leave during the leave (8–10 July) gives three days back: counted only where it is read.
        QCOMPARE(summary.contains(QStringLiteral("Zwolnienie L4 w czasie urlopu: 3 dni")), withSick);
        QCOMPARE(!staff.leaveWriteButton->isHidden(), withSick);
        QCOMPARE(staff.PageControl2->isTabVisible(1), withSick);
        // The plan says what it leaves out.
        LeavePlan* plan = staff.showLeavePlan(QDate(2026, 7, 1));
        QCOMPARE(plan->planWarnings->text().startsWith(QStringLiteral("Bez zwolnień lekarskich (L4)")), !withSick);
        plan->close();
    }
}

void TestRights::deadlinesAndCalendarListWhatTheLoginReads_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QStringList>("kinds"); // what the listed deadlines are
    QTest::addColumn<QString>("note");
    QTest::newRow("kadry") << "marta" << QStringList{"Koniec umowy"}
                           << "Bez terminów pojazdów (rola rendo_flota): użytkownik „marta” nie ma prawa ich odczytu. "
                              "Urlop zaległy policzono bez zwolnień lekarskich (L4)";
    QTest::newRow("flota") << "piotr" << QStringList{"Badanie techniczne"}
                           << "Bez terminów pracowników i akt osobowych (rola rendo_kadry): użytkownik „piotr” nie ma "
                              "prawa ich odczytu.";
    QTest::newRow("właściciel") << "rendo" << QStringList{"Badanie techniczne", "Koniec umowy"} << "";
}

// "Terminy" and its calendar export list the deadlines of the registers the login reads, and say what they leave out.
void TestRights::deadlinesAndCalendarListWhatTheLoginReads()
{
    QFETCH(QString, login);
    QFETCH(QStringList, kinds);
    QFETCH(QString, note);
    RecordingMessages messages;
    Desk desk(login);
    Tterminy* deadlines = desk.gl->deadlines();
    deadlines->refresh();
    QStringList shown;
    for (int r = 0; r < deadlines->GridTerminy->model()->rowCount(); ++r)
        for (int c = 0; c < deadlines->GridTerminy->model()->columnCount(); ++c) {
            const QString text = deadlines->GridTerminy->model()->index(r, c).data().toString();
            for (const char* kind : {"Badanie techniczne", "Koniec umowy", "Badania lekarskie"})
                if (text == QLatin1String(kind) && !shown.contains(QLatin1String(kind)))
                    shown << kind;
        }
    shown.sort();
    QCOMPARE(shown, kinds);
    QCOMPARE(deadlines->LabelOpis->text().contains(note), true);
    if (note.isEmpty())
        QVERIFY2(!deadlines->LabelOpis->text().contains("Bez terminów"), qPrintable(deadlines->LabelOpis->text()));
    // The calendar holds what the list holds, and the message says what it left out.
    QTemporaryDir out;
    const QString path = out.filePath("terminy.ics");
    ChosenFiles chosen({path});
    messages.clear();
    deadlines->ButtonKalendarzClick();
    QFile ics(path);
    QVERIFY(ics.open(QIODevice::ReadOnly));
    const QString calendar = QString::fromUtf8(ics.readAll());
    QCOMPARE(calendar.contains("Koniec umowy"), kinds.contains("Koniec umowy"));
    QCOMPARE(calendar.contains("Badanie techniczne"), kinds.contains("Badanie techniczne"));
    QVERIFY2(messages.last().contains(note), qPrintable(messages.last()));
}

// The fleet's choosers that read another register, for the fleet's login: the mileage log's drivers and the
// kilometrówka's employees are the ones its entries name, the costs' suppliers the ones earlier costs name, each
// saying why.
void TestRights::choosersOfOtherRegistersCope()
{
    RecordingMessages messages;
    Desk desk(QStringLiteral("piotr"));
    desk.gl->showWorkArea(7);
    QStringList drivers, suppliers;
    QString driversNote, suppliersNote;
    AppFixture::whenShown(desk.dauta.get(), [&] {
        desk.dauta->PageControl1->setCurrentIndex(Tdauta::logPage);
        desk.dauta->mileageLog()->przejazdyAdd->click();
        Tdprzejazd& trip = *desk.dauta->mileageLog()->dialog();
        QTRY_VERIFY(trip.isVisible());
        for (int i = 0; i < trip.ComboKierowca->count(); ++i)
            drivers << trip.ComboKierowca->itemText(i);
        driversNote = trip.ComboKierowca->accessibleDescription();
        trip.cancelButton()->click();
        desk.dauta->PageControl1->setCurrentIndex(Tdauta::costsPage);
        desk.dauta->costs()->kosztyAdd->click();
        Tdkoszt& cost = *desk.dauta->costs()->dialog();
        QTRY_VERIFY(cost.isVisible());
        for (int i = 0; i < cost.ComboDostawca->count(); ++i)
            suppliers << cost.ComboDostawca->itemText(i);
        suppliersNote = cost.ComboDostawca->accessibleDescription();
        cost.cancelButton()->click();
        desk.dauta->reject();
    });
    desk.gl->fleet()->AdvGlowButton42->click();
    QCOMPARE(drivers, (QStringList{"Adamska Anna", "Cichy Piotr"}));
    QVERIFY2(driversNote.contains("nie ma prawa odczytu rejestru pracowników (rola rendo_kadry)"),
             qPrintable(driversNote));
    QCOMPARE(suppliers, QStringList{"Stacja Paliw Radom"});
    QVERIFY2(suppliersNote.contains("nie ma prawa odczytu rejestru kontrahentów (rola rendo_sekretariat)"),
             qPrintable(suppliersNote));
    Tkilometrowka* own = desk.gl->fleet()->ButtonKilometrowkaClick();
    QStringList employees;
    for (int i = 0; i < own->ComboPracownik->count(); ++i)
        employees << own->ComboPracownik->itemText(i);
    QCOMPARE(employees, (QStringList{"Adamska Anna", "Borek Jan"}));
    QVERIFY(own->ComboPracownik->accessibleDescription().contains("rola rendo_kadry"));
    own->close();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(" / ")));
    // With the registers read, the choosers are the registers as before.
    Desk owner(QStringLiteral("rendo"));
    Tkilometrowka* all = owner.gl->fleet()->ButtonKilometrowkaClick();
    QCOMPARE(all->ComboPracownik->count(), 3);
    QVERIFY(all->ComboPracownik->accessibleDescription().isEmpty());
    all->close();
}

// Each opening of a personnel file, an employee's sick leave and the leave plan writes its access row under the
// login first; the login can neither read nor change the rows. Without the sick leave none is written for it.
void TestRights::openingsAreRecordedAndKeptFromTheLogins()
{
    RecordingMessages messages;
    for (const QString& login : {QStringLiteral("ewa"), QStringLiteral("marta")}) {
        const bool health = login == QLatin1String("ewa");
        const qint64 before = lastAccess();
        Desk desk(login);
        desk.showEmployee(QStringLiteral("Adamska Anna"));
        EmployeesArea& staff = *desk.gl->employees();
        if (health) {
            staff.PageControl2->setCurrentIndex(1); // "L4"
            QCOMPARE(staff.DBAdvGrid3->model()->rowCount(), 1);
            // Another employee on the same tab: one row more; back to the first: one more again.
            desk.showEmployee(QStringLiteral("Borek Jan"));
            desk.showEmployee(QStringLiteral("Adamska Anna"));
            AppFixture::whenShown(desk.l44.get(), [&] { desk.l44->cancelButton()->click(); });
            staff.AdvGlowButton24->click();
        }
        staff.showLeavePlan(QDate(2026, 7, 1))->close();
        desk.gl->showWorkArea(3);
        PersonnelFilesArea& files = *desk.gl->personnelFiles();
        clickRow(files.DBGrid5, rowOf(files.DBGrid5, QStringLiteral("Adamska Anna")));
        AppFixture::whenShown(desk.akta.get(), [&] {
            const auto closed = qScopeGuard([&] { // also after a failed check
                if (desk.akta->isVisible())
                    desk.akta->cancelButton()->click();
            });
            // Not for this login: the access log is not its to read.
            QVERIFY(desk.akta->accessButton);
            QVERIFY(desk.akta->accessButton->isHidden());
            // The file's documents: each looked at is recorded once, a certificate seen by the health desk only.
            auto* panel = desk.akta->findChild<AttachmentsPanel*>();
            QVERIFY(panel);
            desk.akta->PageControl1->setCurrentWidget(panel);
            QStringList shown;
            for (QTreeWidgetItemIterator it(panel->list()); *it; ++it)
                if ((*it)->childCount() == 0)
                    shown << (*it)->text(0);
            shown.sort();
            const QStringList documents =
                health ? QStringList{"orzeczenie-adamska.pdf", "umowa-adamska.pdf"} : QStringList{"umowa-adamska.pdf"};
            QCOMPARE(shown, documents);
            for (const QString& name : shown + shown)
                for (QTreeWidgetItemIterator it(panel->list()); *it; ++it)
                    if ((*it)->text(0) == name)
                        panel->list()->setCurrentItem(*it);
            desk.akta->cancelButton()->click();
        });
        files.AdvGlowButton17->click();
        const QStringList expected =
            health ? QStringList{"ewa|pracownicy|Adamska Anna|zwolnienia lekarskie (L4)",
                                 "ewa|pracownicy|Borek Jan|zwolnienia lekarskie (L4)",
                                 "ewa|pracownicy|Adamska Anna|zwolnienia lekarskie (L4)",
                                 "ewa|zwolnienia|Adamska Anna|zwolnienie lekarskie (L4)",
                                 // the L4's dialog shows its first document at once
                                 "ewa|zwolnienia|Adamska Anna|dokument „l4-adamska.pdf” (podgląd)",
                                 "ewa|zwolnienia||plan urlopów ze zwolnieniami lekarskimi (L4) wszystkich pracowników",
                                 "ewa|akta|Adamska Anna|akta osobowe",
                                 "ewa|akta|Adamska Anna|dokument „umowa-adamska.pdf” (podgląd)",
                                 "ewa|akta|Adamska Anna|dokument „orzeczenie-adamska.pdf” (podgląd)"}
                   : QStringList{"marta|akta|Adamska Anna|akta osobowe",
                                 "marta|akta|Adamska Anna|dokument „umowa-adamska.pdf” (podgląd)"};
        QCOMPARE(accessesAfter(before), expected);
        // The rows are the owner's: the login neither reads nor changes them, not even with psql.
        for (const char* statement :
             {"select count(*) from dostepy", "delete from dostepy", "update dostepy set kto = 'ktos'",
              "truncate dostepy", "insert into dostepy (tabela, co) values ('akta', 'podrobiony')"})
            QVERIFY2(refused(asLogin(login, QLatin1String(statement))), statement);
        // The function records the caller, and only what it may read.
        QVERIFY(asLogin(login, "select rendo_dostep('kontrahenci', 1, 'x', 'bez prawa')")
                    .value(0)
                    .contains("brak prawa odczytu tabeli kontrahenci"));
        QCOMPARE(accessesAfter(before), expected);
    }
}

// "Kto przeglądał" in the personnel file's dialog, for a login the administrator lets read the access log: every
// opening of the person's data, newest first.
void TestRights::whoLookedIsShownToWhomTheAdministratorLets()
{
    RecordingMessages messages;
    {
        Desk desk(QStringLiteral("ewa"));
        desk.showEmployee(QStringLiteral("Adamska Anna"));
        desk.gl->employees()->PageControl2->setCurrentIndex(1);
    }
    const QString last = firm().psql("select to_char(czas, 'YYYY-MM-DD') from dostepy order by _klucz desc limit 1");
    QVERIFY(!last.isEmpty());
    Desk desk(QStringLiteral("iod"));
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(" / ")));
    desk.gl->showWorkArea(3);
    PersonnelFilesArea& files = *desk.gl->personnelFiles();
    clickRow(files.DBGrid5, rowOf(files.DBGrid5, QStringLiteral("Adamska Anna")));
    QStringList rows;
    QString title;
    ModalSeam<AccessLogWindow>::answerer() = [&](AccessLogWindow& window) {
        title = window.windowTitle();
        rows = gridRows(window.list());
        window.accept();
    };
    const auto done = qScopeGuard([] { ModalSeam<AccessLogWindow>::answerer() = {}; });
    AppFixture::whenShown(desk.akta.get(), [&] {
        QVERIFY(!desk.akta->accessButton->isHidden());
        desk.akta->accessButton->click();
        desk.akta->cancelButton()->click();
    });
    files.AdvGlowButton17->click();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(" / ")));
    QCOMPARE(title, QStringLiteral("Kto przeglądał – Adamska Anna"));
    QVERIFY(rows.size() >= 2);
    // Newest first: the opening iod just made, then ewa's look at the sick leave.
    QVERIFY2(rows[0].contains("|iod|") && rows[0].endsWith("|akta osobowe|Akta osobowe"), qPrintable(rows[0]));
    QVERIFY2(rows[1].contains("|ewa|") && rows[1].contains("|zwolnienia lekarskie (L4)|Pracownicy"),
             qPrintable(rows[1]));
    for (const QString& row : rows)
        QVERIFY2(!row.contains("Borek Jan"), qPrintable(row));
}

// On files the one desk keeps the same rows in its file; it shows nothing new; the move to a server takes them.
void TestRights::filesKeepTheAccessRowsAndTheMoveTakesThem()
{
    RecordingMessages messages;
    Desk desk{Desk::Files{}};
    QVERIFY(!desk.fdb->usesServer());
    desk.showEmployee(QStringLiteral("Adamska Anna"));
    desk.gl->employees()->PageControl2->setCurrentIndex(1);
    desk.gl->showWorkArea(3);
    PersonnelFilesArea& files = *desk.gl->personnelFiles();
    clickRow(files.DBGrid5, rowOf(files.DBGrid5, QStringLiteral("Adamska Anna")));
    AppFixture::whenShown(desk.akta.get(), [&] {
        QVERIFY(desk.akta->accessButton->isHidden()); // a desk on files shows what it always did
        desk.akta->cancelButton()->click();
    });
    files.AdvGlowButton17->click();
    const QString who = History::currentLogin();
    const QStringList expected{who + "|pracownicy|Adamska Anna|zwolnienia lekarskie (L4)",
                               who + "|akta|Adamska Anna|akta osobowe"};
    QCOMPARE(fileRows(desk.fdb->adConnection1, "select kto, tabela, osoba, co from dostepy order by _klucz"), expected);
    desk.fdb->closeConnections(
        {&desk.fdb->adConnection1, &desk.fdb->adConnection2, &desk.fdb->aDConnection3, &desk.fdb->aDConnection4});
    // The file's log is read with sqlite3 as well: its rows name the records by their keys.
    const QString keys = run(QStringLiteral("sqlite3"),
                             {desk.dir.filePath("halvik.db"), "select count(*) from dostepy d join akta a on a.rowid = "
                                                              "d.klucz where d.tabela = 'akta' and a.id = 10"})
                             .trimmed();
    QCOMPARE(keys, QStringLiteral("1"));
    // The move of these files to an empty server takes the rows along.
    const QString moved = QStringLiteral("przeniesione");
    QString error;
    QVERIFY2(firm().server.createDatabase(moved, &error), qPrintable(error));
    Connection server(QStringLiteral("przeniesienie"), Connection::Schema::Registers);
    QStringList params = firm().server.params(moved);
    server.setParams(params);
    server.connect();
    RegisterCopy::moveToServer({{desk.dir.filePath("halvik.db"), Connection::Schema::Documents},
                                {desk.dir.filePath("auta.db"), Connection::Schema::Fleet}},
                               server);
    QCOMPARE(firm().server.psql(moved, "select kto || '|' || tabela || '|' || osoba || '|' || co from dostepy order by "
                                       "_klucz"),
             expected.join('\n'));
}

void TestRights::employeeDataOnRequest_data()
{
    QTest::addColumn<QString>("login"); // empty: a desk on files
    QTest::newRow("pliki") << QString();
    QTest::newRow("serwer, inspektor danych") << "iod";
}

// "Dane pracownika (RODO)": one ZIP with a PDF of every record of the person (the employee, lateness, sick leave,
// leave, the personnel file by part with its employment, the trips they drove, their kilometrówka, the changes of
// those records, who looked at them) and of nobody else; the export itself is recorded.
void TestRights::employeeDataOnRequest()
{
    QFETCH(QString, login);
    RecordingMessages messages;
    std::unique_ptr<Desk> desk =
        login.isEmpty() ? std::make_unique<Desk>(Desk::Files{}) : std::make_unique<Desk>(login);
    // A change of her record and an opening of her file before the export: both are in it.
    desk->showEmployee(QStringLiteral("Adamska Anna"));
    AppFixture::whenShown(desk->dprac.get(), [&] {
        retype(desk->dprac->DBEdit2, QStringLiteral("26"));
        desk->dprac->okButton()->click();
    });
    desk->gl->employees()->AdvGlowButton5->click();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(" / ")));
    desk->gl->employees()->PageControl2->setCurrentIndex(1);
    EmployeesArea& staff = *desk->gl->employees();
    QVERIFY(!staff.dataButton->isHidden());
    QTemporaryDir out;
    const QString zip = out.filePath("anna.zip");
    ChosenFiles chosen({zip});
    staff.dataButton->click();
    QCOMPARE(chosen.asked.size(), 1);
    QCOMPARE(QFileInfo(chosen.asked[0].suggestedPath).fileName(),
             QStringLiteral("Dane pracownika Adamska Anna 2026-12-16.zip"));
    QVERIFY2(messages.last().startsWith("Zapisano dane pracownika Adamska Anna w pliku"), qPrintable(messages.last()));
    QCOMPARE(QFile(zip).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const Exported e = readExport(zip, out.path());
    // On the server her file and her L4 have documents (those of the roles' case), each whole in the archive.
    const QStringList documents = login.isEmpty() ? QStringList{}
                                                  : QStringList{"dokumenty/Zwolnienia lekarskie L4/l4-adamska.pdf",
                                                                "dokumenty/Akta osobowe/umowa-adamska.pdf",
                                                                "dokumenty/Akta osobowe/orzeczenie-adamska.pdf"};
    QCOMPARE(e.names, QStringList{"dane-pracownika.pdf"} + documents);
    for (const QString& name : documents) {
        QCOMPARE(run(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])"
                                     ".decode())"),
                      zip, name}),
                 QStringLiteral("%PDF-1.4 ") + name.section('/', -1) + '\n');
        QVERIFY2(e.text.contains(name.section('/', -1)), qPrintable(name + " in " + e.text));
    }
    for (const char* hers : {"Dane pracownika: Adamska Anna",
                             "Korek na moście",
                             "08.07.2026",
                             "10.07.2026",
                             "06.07.2026",
                             "17.07.2026",
                             "Dane podstawowe",
                             "85010112345",
                             "Radom, ul. Lipowa 3",
                             "Adamski Tomasz",
                             "Edukacja",
                             "Wojsko",
                             "Badania i uprawnienia",
                             "Biuro Rachunkowe Lipa",
                             "Dostawa",
                             "Szkolenie kadrowe",
                             "WR 5555",
                             "Historia zmian tych danych",
                             "Liczba dni urlopu: → 26",
                             "zwolnienia lekarskie (L4)",
                             "dane pracownika (RODO): eksport do pliku anna.zip",
                             "Kto przeglądał te dane"})
        QVERIFY2(e.text.contains(QString::fromUtf8(hers)), qPrintable(QString::fromUtf8(hers) + " in " + e.text));
    for (const char* others :
         {"Borek", "Cichy", "Zaspał na pociąg", "79020254321", "Kielce, ul. Długa 7", "Hurtownia Zorza", "Odbiór",
          "Targi", "WR 6666", "01.09.2026", "Serwis Motoexpert", "umowa-motoexpert.pdf", "dowod-we111.pdf"})
        QVERIFY2(!e.text.contains(QString::fromUtf8(others)), qPrintable(QString::fromUtf8(others) + " in " + e.text));
    // The export is in the access log, with the L4 look before it.
    const QStringList recorded =
        login.isEmpty() ? fileRows(desk->fdb->adConnection1, "select osoba, co from dostepy order by _klucz")
                        : serverRows(firm().params("rendo"), "select osoba, co from dostepy where kto = 'iod' order by "
                                                             "_klucz desc limit 1");
    QVERIFY2(recorded.last() == QStringLiteral("Adamska Anna|dane pracownika (RODO): eksport do pliku anna.zip"),
             qPrintable(recorded.join('\n')));
}

// A login that may not read everything about the person gets no export: the button is not there, and asked anyway
// the program says which registers and rights are missing.
void TestRights::employeeDataIsRefusedWithoutEverything()
{
    RecordingMessages messages;
    const qint64 before = lastAccess();
    Desk desk(QStringLiteral("ewa"));
    EmployeesArea& staff = *desk.gl->employees();
    QVERIFY(staff.dataButton->isHidden());
    desk.showEmployee(QStringLiteral("Adamska Anna"));
    try {
        staff.exportEmployeeData();
        QFAIL("the export went on without the rights");
    } catch (const Error& e) {
        QVERIFY2(
            e.text().contains("użytkownik „ewa” nie może odczytać: przejazdów w ewidencji przebiegu, kilometrówki"),
            qPrintable(e.text()));
        QVERIFY2(e.text().contains("\nGRANT rendo_flota TO ewa;\nGRANT SELECT ON dostepy TO ewa;"),
                 qPrintable(e.text()));
    }
    QCOMPARE(accessesAfter(before), QStringList{});
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
