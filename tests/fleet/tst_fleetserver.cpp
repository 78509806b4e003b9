// The fleet's extended columns on an installation whose registers a PostgreSQL server keeps, read back with psql.
#include "appfixture.h"
#include "clock.h"
#include "databackup.h"
#include "dbgrid.h"
#include "deadlines.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fdpolisa.h"
#include "fieldlinks.h"
#include "fleetarea.h"
#include "pgserver.h"
#include "policyinput.h"
#include "policylists.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "servermove.h"
#include "userinput.h"

#include <QCryptographicHash>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>

namespace
{

// Three vehicles and their policies as a server keeps them before any desk used the extended features: no column
// ties a policy to its vehicle.
const char* const olderServerRows =
    "INSERT INTO auta (id, \"NRREJ\", \"MARKA\", \"TYP\", \"PRZEBIEG\") VALUES (11, 'WE 111', 'Fiat', 'Ducato', "
    "'120000'), (12, 'WE 222', 'Ford', 'Transit', '80 500'), (13, 'WE 333', 'Iveco', 'Daily', NULL);"
    "INSERT INTO oc (\"WAZNADO\", \"UBEZPIECZYCIEL\", \"NRPOLISY\", \"WART\") VALUES ('2026-04-01', 'PZU SA', "
    "'OC-1', 1500), ('2026-05-01', 'TUiR Warta', 'OC-2', 1200.5), ('2026-06-01', 'Allianz', 'OC-3', 900);"
    "INSERT INTO ac (\"WAZNA\", \"UBEZP\", \"NR\", \"WART\") VALUES ('2026-04-01', 'PZU SA', 'AC-1', 2500);"
    "INSERT INTO wineta (\"WAZNA\", \"UBEZP\", \"NRPOLISY\", \"WARTOSC\") VALUES ('2026-03-20', 'ASFINAG', "
    "'AT-1', 456.3);";

// The same vehicles in a file of an installation that used the extended features: policies tied, an inspection
// and a mileage reading.
const char* const fileRowsTied =
    "INSERT INTO auta (id, NRREJ, MARKA, TYP, PRZEBIEG, DATAPRZEBIEGU, BADANIEDO) VALUES (11, 'WE 111', 'Fiat', "
    "'Ducato', '120000', '2026-02-01', '2026-09-30'), (12, 'WE 222', 'Ford', 'Transit', '80 500', NULL, "
    "'2027-01-15'), (13, 'WE 333', 'Iveco', 'Daily', NULL, NULL, NULL);"
    "INSERT INTO oc (IDAUTA, WAZNADO, UBEZPIECZYCIEL, NRPOLISY, WART) VALUES (11, '2026-04-01', 'PZU SA', 'OC-11', "
    "1500), (12, '2026-05-01', 'TUiR Warta', 'OC-12', 1200.5), (NULL, '2025-01-01', 'Allianz', 'OC-stara', 900);"
    "INSERT INTO ac (IDAUTA, WAZNA, UBEZP, NR, WART) VALUES (12, '2026-05-01', 'TUiR Warta', 'AC-12', 3100);"
    "INSERT INTO nw (IDAUTA, WAZNA, UBEZP, NRPOLISY, WARTOSC) VALUES (13, '2026-07-01', 'Compensa', 'NW-13', 80);"
    "INSERT INTO wineta (IDAUTA, WAZNA, UBEZP, NRPOLISY, WARTOSC) VALUES (11, '2026-03-20', 'ASFINAG', 'AT-11', "
    "456.3);";

// The extended columns a server's database holds, "table.column type" in order.
// The optional columns of the tables made before them (the extended tables are made with theirs).
const char* const extendedColumnsSql =
    "select table_name || '.' || column_name || ' ' || data_type from information_schema.columns where "
    "column_name in ('IDAUTA', 'BADANIEDO', 'DATAPRZEBIEGU') and table_name in ('auta', 'oc', 'ac', 'nw', 'wineta') "
    "order by 1";

// What extendedColumnsSql gives when all six columns are there, a row per line without a final
// line break; an empty string means none of them. The two texts change together: a column added to
// the query needs its line here, at its place in the sorted order.
const QString allExtendedColumns = "ac.IDAUTA bigint\nauta.BADANIEDO date\nauta.DATAPRZEBIEGU date\n"
                                   "nw.IDAUTA bigint\noc.IDAUTA bigint\nwineta.IDAUTA bigint";

// What the sqlite3 program reads from a database file, "a|b" per row.
QStringList sqliteRows(const QString& file, const QString& sql)
{
    // Reads the file with a separate program, so the result does not depend on the connection
    // classes under test. It opens the file read-only.
    QProcess p;
    p.start("sqlite3", {"-batch", "-readonly", file, sql});
    // A failure comes back as a row of text, so the caller's comparison fails and shows the
    // reason. waitForFinished is also false when the program cannot be started at all.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {"sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())};
    // Skipping empty parts removes the end of the last line, but also any row that is one empty
    // column; the queries here select two.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

void writeSettings(const QString& folder, const QStringList& params)
{
    // One parameter per line in the file the program looks for in its folder. Opening for writing
    // replaces whatever file of that name was there.
    QFile settings(QDir(folder).filePath(Tfdb::serverSettingsFile()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(params.join('\n').toUtf8() + '\n');
}

// A desk of the transport edition with the vehicle card; its registers on the server the parameters name (none:
// in its files).
struct Desk : AppFixture {
    // The order matters. prepare fills the folder first, then the server's settings are written,
    // replacing any that prepare copied; the card and the features must be set before start(),
    // which brings the program up with them. An empty server list writes no settings and leaves
    // the desk on its files.
    Desk(bool extended, const QStringList& server, const std::function<void(const QString&)>& prepare = {})
        : AppFixture(Editions::transport)
    {
        if (prepare)
            prepare(dir.path());
        if (!server.isEmpty())
            writeSettings(dir.path(), server);
        card = std::make_unique<Tdauta>(*fdb, gl.get());
        // The second flag switches the extended features on or off.
        gl->setFeatures({false, extended});
        Dialogs d;
        d.dauta = card.get();
        start(d);
    }
    FleetArea& area() { return *gl->fleet(); }
    Tdpolisa& dialog() { return *card->policies()->dialog(); }
    QToolButton* button(const char* name) { return card->findChild<QToolButton*>(name); }
    template <typename T = DBEdit> T* input(const char* field) { return card->findChild<T*>(field); }

    // Opens the card of a vehicle with "Edytuj" and runs work inside it.
    void withVehicle(qint64 id, const std::function<void()>& work)
    {
        // The row is searched by identifier because its place in the grid depends on the dataset's
        // order.
        Dataset& cars = fdb->adauta;
        for (int row = 0; row < cars.recordCount(); ++row)
            if (cars.value(row, cars.columnIndex("id")).toLongLong() == id)
                clickRow(area().DBGrid6, row);
        // Ensures the click made the wanted vehicle current; otherwise the function returns here
        // and no card is opened on a wrong record.
        QCOMPARE(cars.fieldValue("id").toLongLong(), id);
        // A failed QCOMPARE inside work only leaves that lambda, so the card would stay open with
        // nothing to close it. The wrapper rejects it then, and the test can go on to its end.
        whenShown(card.get(), [this, work] {
            work();
            if (card->isVisible()) // a failed check left it open
                card->reject();
        });
        area().AdvGlowButton42->click();
    }
    // A policy list as its grid's model holds it, sorted.
    static QStringList listRows(const DBGrid* grid)
    {
        // A row reads "date|insurer|number|value|vehicle", as in "2026-05-01|TUiR
        // Warta|OC-2|1200.50|12"; a policy tied to no vehicle ends in the bar. With the ISO date
        // in front, sorting the text sorts by date.
        QStringList rows = policyListRows(grid);
        rows.sort();
        return rows;
    }
    // The date is typed as day, month and year without separators, and the value with a decimal
    // comma: "15052027" and "1234,5" are stored as 2027-05-15 and 1234.5. The member hides the
    // free function of the same name, hence the leading colons in the call.
    void typePolicy(const QString& date, const QString& insurer, const QString& number, const QString& value)
    {
        ::typePolicy(dialog(), date, insurer, number, value);
    }
    std::unique_ptr<Tdauta> card;
};

} // namespace

// One PostgreSQL server runs for the whole class, and each test, or each row of its data, gets a
// database of its own. The desks work through the program while psql() looks at the same database
// from outside, so a value that only the program's memory holds does not pass for a stored one.
class TestFleetServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { Clock::setToday({}); }
    void serverGainsTheColumnsOnlyWithTheOption_data();
    void serverGainsTheColumnsOnlyWithTheOption();
    void cardWorksOnTheServer();
    void deskWithoutTheRightIsTold_data();
    void deskWithoutTheRightIsTold();
    void movedInstallationKeepsItsColumns_data();
    void movedInstallationKeepsItsColumns();
    void moveFinishesAnInterruptedRestoreFirst_data();
    void moveFinishesAnInterruptedRestoreFirst();
    void serverBackupRestoresIntoFilesAndBack();

private:
    // A fresh database with the registers of a desk that never used the extended features, and its rows.
    QStringList seededDatabase();
    // Always asks the database m_database names at that moment, so changing the name moves the
    // later checks to another database.
    QString psql(const QString& sql, QString* error = nullptr) { return m_server.psql(m_database, sql, error); }

    PgServer m_server;
    QString m_database;
    // Raised by init() for each run, which gives the names flota1, flota2 and so on; no run meets
    // the tables of an earlier one.
    int m_serial = 0;
};

void TestFleetServer::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable("the PostgreSQL server of the tests did not start: " + error));
    // A desk's own login that may read and write the registers but not alter their tables.
    m_server.psql("postgres", "create role kasia login", &error);
}

void TestFleetServer::init()
{
    // The date is fixed because the card stores today as the day of a mileage reading;
    // cardWorksOnTheServer expects 2026-03-10 there.
    Clock::setToday(QDate(2026, 3, 10));
    m_database = QStringLiteral("flota%1").arg(++m_serial);
    QString error;
    QVERIFY2(m_server.createDatabase(m_database, &error), qPrintable(error));
}

QStringList TestFleetServer::seededDatabase()
{
    const QStringList params = m_server.params(m_database);
    // Connecting with the Registers schema makes the tables in the empty database, without the
    // extended columns. The connection ends with this function, so the desks that get the returned
    // parameters open their own.
    Connection seed("seed", Connection::Schema::Registers);
    seed.setParams(params);
    seed.connect();
    // Splitting at semicolons works as long as no value in the rows contains one.
    for (const QString& statement : QString::fromUtf8(olderServerRows).split(';', Qt::SkipEmptyParts))
        seed.exec(statement); // one statement at a time, as the server takes them
    return params;
}

void TestFleetServer::serverGainsTheColumnsOnlyWithTheOption_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("extended") << true;
    QTest::newRow("as designed") << false;
}

// The columns reach the server with the option only, and no row is written for them: each keeps its
// transaction stamp. The installation makes no fleet file of its own, since the server keeps the fleet.
void TestFleetServer::serverGainsTheColumnsOnlyWithTheOption()
{
    QFETCH(bool, extended);
    const QStringList params = seededDatabase();
    // xmin is the transaction that wrote a row's present version. An UPDATE changes it, while
    // adding a column without a default does not, so equal stamps before and after prove that no
    // row was rewritten.
    const QString stamps = "select 'auta', xmin::text, id::text from auta union all select 'oc', xmin::text, "
                           "\"NRPOLISY\" from oc union all select 'wineta', xmin::text, \"NRPOLISY\" from wineta "
                           "order by 1, 3";
    const QString before = psql(stamps);
    // Seven rows, three vehicles, three OC policies and one vignette, have six line breaks between
    // them. The count shows that the seed arrived, as two empty results would also compare equal.
    QCOMPARE(before.count('\n'), 6);
    RecordingMessages messages;
    QString local;
    // Set up outside the inner block, so the folder goes even when a check returns early. The desk
    // no longer removes it by itself once setAutoRemove(false) is called.
    const auto removeLocal = qScopeGuard([&] {
        if (!local.isEmpty())
            QDir(QFileInfo(local).path()).removeRecursively();
    });
    {
        Desk desk(extended, params);
        QVERIFY(desk.fdb->usesServer());
        desk.dir.setAutoRemove(false); // its file is read once the program let go of it
        local = desk.dir.filePath("auta.db");
        QCOMPARE(psql(extendedColumnsSql), extended ? allExtendedColumns : QString());
        QCOMPARE(psql(stamps), before);
        // The fifth column is the policy's vehicle, shown with the option only.
        QCOMPARE(desk.card->ocList->model()->columnCount(), extended ? 5 : 4);
        QCOMPARE(gridRows(desk.area().DBGrid6).size(), 3);
        desk.withVehicle(12, [&] {
            // Page 5 holds the policies and is hidden without the option. The lists behind it are
            // filled either way.
            QCOMPARE(desk.card->PageControl1->isTabVisible(5), extended);
            QCOMPARE(desk.card->ocList->model()->rowCount(), 3); // no policy is tied yet
            desk.card->AdvGlowButton26->click();
        });
        QVERIFY(messages.shown.isEmpty());
    }
    // Asked after the desk is gone, so a file made while the program was closing would be noticed
    // too.
    QVERIFY2(!QFile::exists(local), qPrintable(local));
}

// On the server the card ties policies, stores the inspection and the mileage's date, and another desk reads them
// back; the deadlines come from the server too.
void TestFleetServer::cardWorksOnTheServer()
{
    RecordingMessages messages;
    const QStringList params = seededDatabase();
    {
        Desk desk(true, params);
        // Vehicle 12 takes the second OC policy, which no vehicle had.
        desk.withVehicle(12, [&] {
            desk.card->PageControl1->setCurrentIndex(5);
            clickRow(desk.card->ocList, policyRow(desk.card->ocList, "OC-2"));
            desk.button("ocEdit")->click();
            // The dialog says before anything is changed that its Ok will tie the policy. The row
            // is written to the server only after the dialog's Ok and then the card's.
            QCOMPARE(desk.dialog().LabelPojazd->text(),
                     QString::fromUtf8("Ta pozycja nie jest przypisana do żadnego pojazdu. „Ok” przypisze ją do "
                                       "pojazdu Ford Transit (WE 222)."));
            desk.dialog().okButton()->click();
            desk.card->AdvGlowButton25->click();
        });
        // Vehicle 11 gets a new AC policy typed in.
        desk.withVehicle(11, [&] {
            desk.card->PageControl1->setCurrentIndex(5);
            desk.button("acAdd")->click();
            desk.typePolicy("15052027", "Ergo Hestia", "EH/2027/5", "1234,5");
            // The new policy carries vehicle 11 without anyone choosing it, while AC-1, which came
            // with the seed, stays in the list untied.
            QCOMPARE(Desk::listRows(desk.card->acList),
                     QStringList({"2026-04-01|PZU SA|AC-1|2500.00|", "2027-05-15|Ergo Hestia|EH/2027/5|1234.50|11"}));
            desk.card->AdvGlowButton25->click();
        });
        // Vehicle 13: its mileage read today and its inspection.
        desk.withVehicle(13, [&] {
            desk.card->PageControl1->setCurrentIndex(2);
            // Only the mileage is typed here. The day of the reading, DATAPRZEBIEGU, is filled in
            // by the program, as the check on the stored row below shows.
            retype(desk.input("PRZEBIEG"), "1000");
            auto* inspection = desk.input<DBDatePicker>("BADANIEDO");
            // Focus comes as if by the Tab key, so the eight digits run through day, month and
            // year: 31082026 becomes 31 August 2026.
            inspection->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(inspection, "31082026");
            desk.card->AdvGlowButton25->click();
        });
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
        // coalesce gives a null vehicle as empty text: OC-2 alone was tied, and its neighbours
        // were left as they were.
        QCOMPARE(psql("select \"NRPOLISY\", coalesce(\"IDAUTA\"::text, '') from oc order by \"NRPOLISY\""),
                 QStringLiteral("OC-1|\nOC-2|12\nOC-3|"));
        QCOMPARE(psql("select \"NR\", \"UBEZP\", \"WAZNA\", \"WART\", coalesce(\"IDAUTA\"::text, '') from ac order "
                      "by \"NR\""),
                 QStringLiteral("AC-1|PZU SA|2026-04-01|2500|\nEH/2027/5|Ergo Hestia|2027-05-15|1234.5|11"));
        // Vehicles 11 and 12 were also saved with Ok during this test, yet have no dates, so
        // saving a card alone does not set the day of a reading.
        QCOMPARE(psql("select id, coalesce(\"PRZEBIEG\", ''), coalesce(\"DATAPRZEBIEGU\"::text, ''), "
                      "coalesce(\"BADANIEDO\"::text, '') from auta order by id"),
                 QStringLiteral("11|120000||\n12|80 500||\n13|1000|2026-03-10|2026-08-31"));
        const QStringList listed = gridRows(desk.area().DBGrid6).filter("|WE 333|");
        QCOMPARE(listed.size(), 1);
        // Section 6 is the grid's seventh column, PRZEBIEG; the register shows the new mileage
        // without being reopened.
        QCOMPARE(listed[0].section('|', 6, 6), QStringLiteral("1000"));
    }

    // Another desk reads it all from the server.
    Desk other(true, params);
    other.withVehicle(12, [&] {
        other.card->PageControl1->setCurrentIndex(5);
        QCOMPARE(Desk::listRows(other.card->ocList),
                 QStringList({"2026-04-01|PZU SA|OC-1|1500.00|", "2026-05-01|TUiR Warta|OC-2|1200.50|12",
                              "2026-06-01|Allianz|OC-3|900.00|"}));
        // The model's column 4 holds the vehicle's identifier, 12, and shownText turns it into the
        // plate a user reads.
        QCOMPARE(other.card->policies()->shownText(
                     other.card->ocList->model()->index(policyRow(other.card->ocList, "OC-2"), 4)),
                 QStringLiteral("WE 222"));
        other.card->AdvGlowButton26->click();
    });
    other.withVehicle(13, [&] {
        QCOMPARE(other.input<DBDatePicker>("BADANIEDO")->value(), QDate(2026, 8, 31));
        QCOMPARE(other.input<DBDatePicker>("DATAPRZEBIEGU")->value(), QDate(2026, 3, 10));
        other.card->AdvGlowButton26->click();
    });
    QStringList deadlines;
    // Only what belongs to a vehicle becomes a deadline here: OC-1, OC-3 and AC-1 and the vignette
    // AT-1 are tied to none and do not appear, though some of them end earlier.
    for (const Deadline& d : Deadlines::sorted(Deadlines::read(*other.fdb).all))
        deadlines << d.what() + '|' + d.subject + '|' + d.date.toString(Qt::ISODate);
    QCOMPARE(deadlines, QStringList({"Polisa OC|Ford Transit (WE 222)|2026-05-01",
                                     "Badanie techniczne|Iveco Daily (WE 333)|2026-08-31",
                                     "Polisa AC|Fiat Ducato (WE 111)|2027-05-15"}));
    QVERIFY(messages.shown.isEmpty());
}

void TestFleetServer::deskWithoutTheRightIsTold_data()
{
    QTest::addColumn<QString>("owned");  // a table the desk's login owns
    QTest::addColumn<QString>("owners"); // who may alter the others, as the message names them
    QTest::newRow("owns none") << QString() << "rendo";
    // Owning one of the tables must not lead to a half-changed database, so this row expects the
    // same full list of statements as the first.
    QTest::newRow("owns auta") << "auta"
                               << "rendo";
}

// A login that may write the rows but not alter the tables is told what its administrator should run; nothing is
// added, not even to a table it owns. Once the administrator ran it, the desk ties policies without a word.
void TestFleetServer::deskWithoutTheRightIsTold()
{
    QFETCH(QString, owned);
    QFETCH(QString, owners);
    QStringList params = seededDatabase();
    QString error;
    // Writing rows takes rights on the sequences as well as on the tables. Neither grant allows
    // altering a table, which PostgreSQL leaves to its owner.
    psql("grant select, insert, update, delete on all tables in schema public to kasia; grant usage, select on all "
         "sequences in schema public to kasia");
    if (!owned.isEmpty())
        psql("alter table " + owned + " owner to kasia");
    // Only the login changes, and only after the seeding, so that the tables belong to the first
    // user and not to kasia.
    params.replaceInStrings(QRegularExpression("^User_Name=.*"), "User_Name=kasia");

    RecordingMessages messages;
    QString told;
    {
        Desk desk(true, params);
        // One warning covers all the missing columns, however many tables they are spread over.
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].kind, Messages::Kind::Warning);
        told = messages.shown[0].text;
        // The order is that of the column names in the message. These statements are compared as
        // text here and run as they stand further down, so they have to be both exact and valid
        // SQL.
        const QString statements = "ALTER TABLE \"auta\" ADD COLUMN IF NOT EXISTS \"BADANIEDO\" date;\n"
                                   "ALTER TABLE \"auta\" ADD COLUMN IF NOT EXISTS \"DATAPRZEBIEGU\" date;\n"
                                   "ALTER TABLE \"oc\" ADD COLUMN IF NOT EXISTS \"IDAUTA\" bigint;\n"
                                   "ALTER TABLE \"ac\" ADD COLUMN IF NOT EXISTS \"IDAUTA\" bigint;\n"
                                   "ALTER TABLE \"nw\" ADD COLUMN IF NOT EXISTS \"IDAUTA\" bigint;\n"
                                   "ALTER TABLE \"wineta\" ADD COLUMN IF NOT EXISTS \"IDAUTA\" bigint;\n"
                                   "ALTER TABLE \"pracownicy\" ADD COLUMN IF NOT EXISTS \"WYMIARETATU\" text;\n"
                                   "ALTER TABLE \"urlopy\" ADD COLUMN IF NOT EXISTS \"RODZAJ\" text;\n"
                                   "ALTER TABLE \"akta\" ADD COLUMN IF NOT EXISTS \"BADANIADO\" date;\n"
                                   "ALTER TABLE \"akta\" ADD COLUMN IF NOT EXISTS \"BHPDO\" date;\n"
                                   "ALTER TABLE \"akta\" ADD COLUMN IF NOT EXISTS \"PRAWOJAZDYDO\" date;\n"
                                   "ALTER TABLE \"akta\" ADD COLUMN IF NOT EXISTS \"KWALIFIKACJADO\" date;\n"
                                   "ALTER TABLE \"pracownicy\" ADD COLUMN IF NOT EXISTS \"EWIDENCJAOD\" bigint;\n"
                                   "ALTER TABLE \"pracownicy\" ADD COLUMN IF NOT EXISTS \"URLOPPOPRZEDNI\" bigint;\n"
                                   "ALTER TABLE \"pracownicy\" ADD COLUMN IF NOT EXISTS \"NAZADANIEPOPRZEDNI\" bigint;\n"
                                   "ALTER TABLE \"akta\" ADD COLUMN IF NOT EXISTS \"CZASNAUKI\" bigint;\n"
                                   "ALTER TABLE \"pracownicy\" ADD COLUMN IF NOT EXISTS \"GODZINYPRACY\" text;\n"
                                   "ALTER TABLE \"akta\" ADD COLUMN IF NOT EXISTS \"IDPRAC\" bigint;\n"
                                   "ALTER TABLE \"akta\" ADD COLUMN IF NOT EXISTS \"ZATRUDNIONY\" date;\n"
                                   "ALTER TABLE \"akta\" ADD COLUMN IF NOT EXISTS \"USTANIE\" date;\n"
                                   "ALTER TABLE \"akta\" ADD COLUMN IF NOT EXISTS \"RAPORTZUS\" date;";
        // The port is put in first, for %1; the second call then fills %2, %3 and %4 in one pass
        // with the database, the owners and the statements. The database and the owners each
        // appear twice in the text, and both places are filled.
        QCOMPARE(told, QString::fromUtf8(
                           "Nie można dodać kolumn auta.BADANIEDO, auta.DATAPRZEBIEGU, oc.IDAUTA, ac.IDAUTA, "
                           "nw.IDAUTA, wineta.IDAUTA, pracownicy.WYMIARETATU, urlopy.RODZAJ, akta.BADANIADO, "
                           "akta.BHPDO, akta.PRAWOJAZDYDO, akta.KWALIFIKACJADO, pracownicy.EWIDENCJAOD, "
                           "pracownicy.URLOPPOPRZEDNI, pracownicy.NAZADANIEPOPRZEDNI, akta.CZASNAUKI, "
                           "pracownicy.GODZINYPRACY, akta.IDPRAC, akta.ZATRUDNIONY, akta.USTANIE, akta.RAPORTZUS na "
                           "serwerze baz danych 127.0.0.1:%1/%2: użytkownik „kasia” nie "
                           "ma prawa zmieniać tabel bazy „%2” (może to tylko ich właściciel: %3). Administrator "
                           "serwera powinien raz wykonać w tej bazie, jako właściciel tabel:\n\n%4\n\nalbo nadać "
                           "użytkownikowi „kasia” prawa właściciela: GRANT \"%3\" TO \"kasia\"; Potem wystarczy "
                           "uruchomić program ponownie.\n\nDo tego czasu karta pojazdu nie wiąże polis z pojazdami i "
                           "nie zapisuje przeglądu ani daty odczytu licznika, a kadry nie zapisują wymiaru etatu, "
                           "rodzaju urlopu, roku początku ewidencji urlopów, urlopu u poprzedniego pracodawcy, czasu "
                           "nauki, dobowego czasu pracy ani terminów badań i uprawnień, ani nie wiążą akt osobowych z "
                           "pracownikami i nie liczą okresu ich przechowywania.")
                           .arg(m_server.port())
                           .arg(m_database, owners, statements));
        // Still empty in the row where kasia owns auta: the two columns she could have added
        // herself were not added either.
        QCOMPARE(psql(extendedColumnsSql), QString());
        // The register goes on as before.
        desk.withVehicle(11, [&] {
            desk.card->PageControl1->setCurrentIndex(0);
            // A plain field is saved as before, since the missing columns stop only the features
            // that need them.
            retype(desk.input("NRREJ"), "WE 111A");
            desk.card->AdvGlowButton25->click();
        });
        QCOMPARE(psql("select \"NRREJ\" from auta where id = 11"), QStringLiteral("WE 111A"));
        QCOMPARE(desk.card->ocList->model()->rowCount(), 3);
    }

    // The administrator runs what the message says, as the tables' owner.
    const QStringList lines = told.split('\n').filter(QRegularExpression("^ALTER TABLE"));
    // Each statement stands on a line of its own, which is what lets the filter pick them out: six
    // for the fleet and fifteen for the staff registers. The GRANT is offered inside a sentence
    // and is not taken.
    QCOMPARE(lines.size(), 21);
    psql(lines.join(' '), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(psql(extendedColumnsSql), allExtendedColumns);

    // Emptied so that the check after the new desk starts sees only that desk's messages.
    messages.clear();
    Desk desk(true, params);
    QVERIFY(messages.shown.isEmpty());
    desk.withVehicle(13, [&] {
        desk.card->PageControl1->setCurrentIndex(5);
        desk.button("winetaAdd")->click();
        desk.typePolicy("01012028", "GDDKiA", "W-13", "");
        desk.card->AdvGlowButton25->click();
    });
    // The policy got vehicle 13 from the card it was added in, so kasia's login now uses the new
    // column without owning the table.
    QCOMPARE(psql("select \"IDAUTA\", \"WAZNA\" from wineta where \"NRPOLISY\" = 'W-13'"),
             QStringLiteral("13|2028-01-01"));
    QVERIFY(messages.shown.isEmpty());
}

void TestFleetServer::moveFinishesAnInterruptedRestoreFirst_data()
{
    QTest::addColumn<bool>("serverStep");
    QTest::newRow("a restore of files") << false;
    QTest::newRow("a restore that was changing a server") << true;
}

// A restore killed with the backup's auta.db in place and the installation's kept aside: the move puts the
// installation's file back and moves its registers; where it cannot tell what the restore did, it moves nothing.
void TestFleetServer::moveFinishesAnInterruptedRestoreFirst()
{
    QFETCH(bool, serverStep);
    QTemporaryDir folder;
    const QDir dir(folder.path());
    // Makes one database file with the tables of its schema and, unless rows is null, its rows.
    // The connection closes when the lambda returns, which has to happen before the file is
    // renamed or hashed.
    const auto seed = [&](const QString& file, Connection::Schema schema, const char* rows) {
        Connection c("seed", schema);
        c.setParams({"DriverID=sqlite", "Database=" + file});
        c.connect();
        if (rows)
            c.exec(QString::fromUtf8(rows).remove('"'));
    };
    seed(folder.filePath("auta.db"), Connection::Schema::Fleet, olderServerRows);
    seed(folder.filePath("rendo.db"), Connection::Schema::Ids, "INSERT INTO id (id) VALUES (40)");
    seed(folder.filePath(editionProfile(Editions::transport).documentDatabase), Connection::Schema::Documents, nullptr);
    // The restore's state: the old file kept aside, the backup's (one vehicle) in its place, the journal.
    const QString staging = ".przywracanie-abc123";
    QVERIFY(dir.mkpath(staging + "/poprzednie"));
    // The installation's own file, with three vehicles, is moved aside first; the seed that
    // follows then makes a new auta.db instead of opening the old one.
    QVERIFY(QFile::rename(folder.filePath("auta.db"), folder.filePath(staging + "/poprzednie/auta.db")));
    seed(folder.filePath("auta.db"), Connection::Schema::Fleet,
         "INSERT INTO auta (id, \"NRREJ\") VALUES (1, 'KR 00001')");
    QFile placed(folder.filePath("auta.db"));
    QVERIFY(placed.open(QIODevice::ReadOnly));
    // Hashed after the last write to the placed file, as the journal has to describe the file
    // exactly as it lies in the folder.
    const QString digest = QCryptographicHash::hash(placed.readAll(), QCryptographicHash::Sha256).toHex();
    // The journal names the folder of the files kept aside and says for auta.db that an old file
    // was there and that the backup's was staged. The state "replacing" marks a restore that was
    // stopped between the two.
    QJsonObject record{
        {"staging", staging},
        {"state", "replacing"},
        {"files", QJsonArray{QJsonObject{{"name", "auta.db"}, {"old", true}, {"staged", true}, {"sha256", digest}}}}};
    // This entry records that the restore was also changing a server, which the files in the
    // folder cannot confirm or undo.
    if (serverStep)
        record["extra"] = QJsonObject{{"server", "0f0e0d0c-0000-4000-8000-000000000001"}};
    QFile journal(folder.filePath(".przywracanie.json"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write(QJsonDocument(record).toJson());
    journal.close();
    writeSettings(folder.path(), m_server.params(m_database));

    if (serverStep) {
        // Refusing gives 1 and leaves everything as found: the journal, the file kept aside, and a
        // database without even the table auta.
        QCOMPARE(moveRegistersToServer(folder.path(), Editions::transport), 1);
        QVERIFY(journal.exists());
        QVERIFY(QFile::exists(folder.filePath(staging + "/poprzednie/auta.db")));
        QCOMPARE(psql("select count(*) from information_schema.tables where table_name = 'auta'"), QStringLiteral("0"));
        return;
    }
    QCOMPARE(moveRegistersToServer(folder.path(), Editions::transport), 0);
    QVERIFY(!journal.exists());
    QVERIFY(!QFileInfo::exists(folder.filePath(staging)));
    // Vehicles 11, 12 and 13 come from the file put back. Had the move used the backup's file, the
    // answer would be 1.
    QCOMPARE(psql("select string_agg(id::text, ',' order by id) from auta"), QStringLiteral("11,12,13"));
    QCOMPARE(psql("select count(*) from oc"), QStringLiteral("3"));
}

void TestFleetServer::movedInstallationKeepsItsColumns_data()
{
    QTest::addColumn<bool>("tied");
    QTest::newRow("extended file") << true;
    QTest::newRow("older file") << false;
}

// "--przenies-na-serwer" takes the extended columns with their values; from a file without them the server gains
// none.
void TestFleetServer::movedInstallationKeepsItsColumns()
{
    QFETCH(bool, tied);
    QTemporaryDir folder;
    {
        Connection fleet("seed", Connection::Schema::Fleet);
        fleet.setParams({"DriverID=sqlite", "Database=" + folder.filePath("auta.db")});
        fleet.connect();
        // The columns must be there before the rows, because fileRowsTied names them in its INSERT
        // statements. The older rows do not, and their file is left without the columns.
        if (tied)
            QVERIFY(addExtendedColumns(fleet));
        // The two sets of rows are written for different databases; dropping the double quotes
        // lets the server's rows go through the same call as the file's.
        fleet.exec(QString::fromUtf8(tied ? fileRowsTied : olderServerRows).remove('"'));
        Connection ids("seed", Connection::Schema::Ids);
        ids.setParams({"DriverID=sqlite", "Database=" + folder.filePath("rendo.db")});
        ids.connect();
        ids.exec("INSERT INTO id (id) VALUES (40)");
        Connection documents("seed", Connection::Schema::Documents);
        documents.setParams(
            {"DriverID=sqlite", "Database=" + folder.filePath(editionProfile(Editions::transport).documentDatabase)});
        documents.connect();
    }
    // The settings tell the move which server to fill. They are written once the block above has
    // closed its connections to the three files.
    writeSettings(folder.path(), m_server.params(m_database));
    QCOMPARE(moveRegistersToServer(folder.path(), Editions::transport), 0);

    if (!tied) {
        QCOMPARE(psql(extendedColumnsSql), QString());
        QCOMPARE(psql("select count(*) from oc"), QStringLiteral("3"));
        return;
    }
    QCOMPARE(psql(extendedColumnsSql), allExtendedColumns);
    // Nulls move as nulls: vehicle 12 has an inspection but no reading date, and 13 has neither.
    QCOMPARE(psql("select id, coalesce(\"DATAPRZEBIEGU\"::text, ''), coalesce(\"BADANIEDO\"::text, '') from auta "
                  "order by id"),
             QStringLiteral("11|2026-02-01|2026-09-30\n12||2027-01-15\n13||"));
    // OC-stara had no vehicle in the file and has none on the server. Only its table needs
    // coalesce, as every row of the other three is tied.
    QCOMPARE(psql("select 'oc', \"NRPOLISY\", coalesce(\"IDAUTA\"::text, '') from oc union all select 'ac', \"NR\", "
                  "\"IDAUTA\"::text from ac union all select 'nw', \"NRPOLISY\", \"IDAUTA\"::text from nw union all "
                  "select 'wineta', \"NRPOLISY\", \"IDAUTA\"::text from wineta order by 1, 2"),
             QStringLiteral("ac|AC-12|12\nnw|NW-13|13\noc|OC-11|11\noc|OC-12|12\noc|OC-stara|\nwineta|AT-11|11"));

    // A desk of the moved installation sees the same.
    RecordingMessages messages;
    // The copy runs before the desk starts, so the program finds the moved installation's files in
    // its own folder from the beginning.
    Desk desk(true, m_server.params(m_database), [&](const QString& into) {
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QFile::copy(folder.filePath(name), QDir(into).filePath(name));
    });
    QVERIFY(desk.fdb->usesServer());
    desk.withVehicle(12, [&] {
        QCOMPARE(desk.input<DBDatePicker>("BADANIEDO")->value(), QDate(2027, 1, 15));
        desk.card->PageControl1->setCurrentIndex(5);
        // The untied policy is listed beside the vehicle's own even though it ended in 2025, so it
        // can still be assigned.
        QCOMPARE(Desk::listRows(desk.card->ocList),
                 QStringList({"2025-01-01|Allianz|OC-stara|900.00|", "2026-05-01|TUiR Warta|OC-12|1200.50|12"}));
        QCOMPARE(Desk::listRows(desk.card->acList), QStringList{"2026-05-01|TUiR Warta|AC-12|3100.00|12"});
        desk.card->AdvGlowButton26->click();
    });
    QVERIFY(messages.shown.isEmpty());
}

// A backup of a server installation restores into one on files with the columns and their values; a change made
// there goes back to a server whose tables lacked them.
void TestFleetServer::serverBackupRestoresIntoFilesAndBack()
{
    RecordingMessages messages;
    const QStringList params = seededDatabase();
    QTemporaryDir out;
    const QString fromServer = out.filePath("z-serwera.zip"), fromFiles = out.filePath("z-plikow.zip");
    {
        Desk desk(true, params);
        // The update follows the start of the desk, because it is the extended desk that adds
        // these columns to the seeded tables.
        psql("update oc set \"IDAUTA\" = 12 where \"NRPOLISY\" = 'OC-2'; update wineta set \"IDAUTA\" = 11; update "
             "auta set \"BADANIEDO\" = '2026-09-30', \"DATAPRZEBIEGU\" = '2026-02-01' where id = 11");
        QVERIFY(desk.gl->dataBackup()->backUpTo(fromServer));
    }

    QString files;
    const auto removeFiles = qScopeGuard([&] {
        if (!files.isEmpty())
            QDir(QFileInfo(files).path()).removeRecursively();
    });
    {
        // No server parameters, so this desk keeps its registers in its own folder until the
        // restore replaces their content.
        Desk desk(true, {});
        desk.dir.setAutoRemove(false); // its file is read once the program let go of it
        files = desk.dir.filePath("auta.db");
        QVERIFY(desk.gl->dataBackup()->restoreFrom(fromServer));
        desk.withVehicle(12, [&] {
            desk.card->PageControl1->setCurrentIndex(5);
            // The ties survived the way from server to file: OC-2 still belongs to vehicle 12, and
            // the other two to none.
            QCOMPARE(Desk::listRows(desk.card->ocList),
                     QStringList({"2026-04-01|PZU SA|OC-1|1500.00|", "2026-05-01|TUiR Warta|OC-2|1200.50|12",
                                  "2026-06-01|Allianz|OC-3|900.00|"}));
            desk.card->AdvGlowButton26->click();
        });
        desk.withVehicle(11, [&] {
            QCOMPARE(desk.input<DBDatePicker>("BADANIEDO")->value(), QDate(2026, 9, 30));
            desk.card->PageControl1->setCurrentIndex(2);
            auto* inspection = desk.input<DBDatePicker>("BADANIEDO");
            inspection->setFocus(Qt::TabFocusReason);
            // Only the year differs from the restored date. The later checks look for 2027-09-30,
            // which tells this desk's change from the value the first backup brought.
            QTest::keyClicks(inspection, "30092027");
            desk.card->AdvGlowButton25->click();
        });
        QVERIFY(desk.gl->dataBackup()->backUpTo(fromFiles));
        // The reading date stays 2026-02-01, since the inspection alone was changed and the
        // mileage was not touched.
        QCOMPARE(desk.fileRows(desk.fdb->aDConnection4, "select id, ifnull(DATAPRZEBIEGU, ''), ifnull(BADANIEDO, '') "
                                                        "from auta order by id"),
                 QStringList({"11|2026-02-01|2027-09-30", "12||", "13||"}));
    }
    // Read by sqlite3 after the block, when the desk has closed the file, to see what was really
    // left on disk.
    QCOMPARE(sqliteRows(files, "select NRPOLISY, ifnull(IDAUTA, '') from oc order by NRPOLISY"),
             QStringList({"OC-1|", "OC-2|12", "OC-3|"}));
    QCOMPARE(sqliteRows(files, "select NRPOLISY, IDAUTA from wineta"), QStringList{"AT-1|11"});

    // Back onto a fresh server whose desk runs without the option: the restored registers bring their columns.
    m_database += "b";
    QString error;
    // psql() follows m_database, so from here on the checks read the new database and not the one
    // the first backup came from.
    QVERIFY2(m_server.createDatabase(m_database, &error), qPrintable(error));
    Desk desk(false, m_server.params(m_database));
    // Starting without the option adds nothing, so the columns found after the restore can only
    // have come with it.
    QCOMPARE(psql(extendedColumnsSql), QString());
    QVERIFY(desk.gl->dataBackup()->restoreFrom(fromFiles));
    QCOMPARE(psql(extendedColumnsSql), allExtendedColumns);
    // The date typed on the files has reached the server, and the empty ones are still null.
    QCOMPARE(psql("select id, coalesce(\"DATAPRZEBIEGU\"::text, ''), coalesce(\"BADANIEDO\"::text, '') from auta "
                  "order by id"),
             QStringLiteral("11|2026-02-01|2027-09-30\n12||\n13||"));
    QCOMPARE(psql("select \"NRPOLISY\", coalesce(\"IDAUTA\"::text, '') from oc order by 1"),
             QStringLiteral("OC-1|\nOC-2|12\nOC-3|"));
    QCOMPARE(gridRows(desk.area().DBGrid6).size(), 3);
    // Checks the whole test at once: a warning or an error from any of the three desks would be of
    // another kind.
    for (const Messages::Shown& shown : std::as_const(messages.shown))
        QCOMPARE(shown.kind, Messages::Kind::Question); // only the restores' questions
}

QTEST_MAIN(TestFleetServer)
#include "tst_fleetserver.moc"
