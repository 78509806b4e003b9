// A desk whose registers are on a server it cannot reach, through its window: the registers' buttons say why they
// are not there, a backup or a restore is refused rather than made of files the desk does not use, and the files of
// registers alone are never created; and a server that stops while a dialog is open.
#include "appfixture.h"
#include "contractorsarea.h"
#include "databackup.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fieldlinks.h"
#include "fleetarea.h"
#include "personnelfixture.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QPushButton>

namespace
{

const QStringList unreachable{QStringLiteral("DriverID=PG"), QStringLiteral("Server=127.0.0.1"),
                              QStringLiteral("Port=1"), QStringLiteral("Database=firma"),
                              QStringLiteral("User_Name=kadry")};

// The window of a desk on a server nobody answers at, first-shown: its start-up stops at the server.
struct Desk : AppFixture {
    Desk() : AppFixture(Editions::halvik, Store::Server)
    {
        joinServer(unreachable);
        try {
            start(gl->dialogsOnFirstUse());
        } catch (const Error& e) {
            startError = e.text();
        }
        gl->show();
    }
    QString startError;
};

const char* const threeEmployees = "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT) VALUES (1, 'Nowak Anna', "
                                   "'2020-01-10'), (2, 'Wiśniewski Łukasz', '2026-12-16'), (3, 'Zając Żaneta', "
                                   "'2019-05-06')";

// The cells of a grid's row under a column's header.
QString cell(const DBGrid* grid, int row, const QString& header)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == header)
            return grid->model()->index(row, c).data().toString();
    return QStringLiteral("(no column %1)").arg(header);
}

} // namespace

class TestServerDesk : public QObject
{
    Q_OBJECT
private slots:
    void registerButtonsSayWhyTheRegistersAreMissing_data();
    void registerButtonsSayWhyTheRegistersAreMissing();
    void noBackupAndNoRestoreWithoutTheServer();
    void serverStopsWhileTheDialogIsOpen_data();
    void serverStopsWhileTheDialogIsOpen();

private:
    RegisterBackends m_backends;
};

void TestServerDesk::registerButtonsSayWhyTheRegistersAreMissing_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("button");
    QTest::newRow("Dodaj pracownika") << 1 << "AdvGlowButton3";
    QTest::newRow("Dodaj kontrahenta") << 2 << "AdvGlowButton10";
    QTest::newRow("Dodaj (pojazd)") << 7 << "AdvGlowButton40";
}

void TestServerDesk::registerButtonsSayWhyTheRegistersAreMissing()
{
    QFETCH(int, area);
    QFETCH(QString, button);
    RecordingMessages messages;
    Desk desk;
    QVERIFY2(desk.startError.startsWith("Nie można połączyć się z serwerem baz danych 127.0.0.1:1/firma"),
             qPrintable(desk.startError));
    desk.gl->showWorkArea(area);
    auto* add = desk.gl->findChild<QPushButton*>(button);
    QVERIFY(add);
    QTRY_VERIFY(add->isVisible());
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Error);
    const QString& told = messages.shown[0].text;
    QVERIFY2(told.startsWith("Rejestry (pracownicy, akta osobowe, kontrahenci, pojazdy) nie są dostępne: są na "
                             "serwerze baz danych, z którym program nie nawiązał połączenia. Usuń przyczynę i "
                             "uruchom program ponownie.\n\nPrzyczyna: Nie można połączyć się z serwerem baz danych "
                             "127.0.0.1:1/firma."),
             qPrintable(told));
    QVERIFY2(!told.contains("Zbiór danych") && !told.contains(QRegularExpression("\\bad(id|prac|kontr|auta)\\b")),
             qPrintable(told));
    for (QDialog* dialog : desk.gl->findChildren<QDialog*>())
        QVERIFY2(!dialog->isVisible(), qPrintable(dialog->objectName()));
    // The document database holds the catalogue; the files of registers alone are not made.
    QVERIFY(QFile::exists(desk.dir.filePath("halvik.db")));
    QVERIFY(!QFile::exists(desk.dir.filePath("rendo.db")));
    QVERIFY(!QFile::exists(desk.dir.filePath("auta.db")));
}

// Without its server a desk's backup would hold none of its registers, and a restore would put them into files it
// does not read: both are refused, saying why, and nothing is written.
void TestServerDesk::noBackupAndNoRestoreWithoutTheServer()
{
    RecordingMessages messages;
    QTemporaryDir out;
    const QString archive = out.filePath("kopia.zip");
    {
        AppFixture files(Editions::halvik, AppFixture::Store::File);
        files.seed("halvik.db", "INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (1, 'Nowak Anna')");
        files.start({});
        QVERIFY(files.gl->dataBackup()->backUpTo(archive));
    }
    Desk desk;
    QVERIFY(!desk.startError.isEmpty());
    const QByteArray catalogue = [&] {
        QFile f(desk.dir.filePath("halvik.db"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString again = out.filePath("z-serwera.zip");
    for (const bool restore : {false, true}) {
        try {
            if (restore)
                desk.gl->dataBackup()->restoreFrom(archive);
            else
                desk.gl->dataBackup()->backUpTo(again);
            QFAIL(restore ? "a restore went on without the server" : "a backup went on without the server");
        } catch (const Error& e) {
            QVERIFY2(e.text().startsWith(restore ? "Nie przywrócono kopii zapasowej: rejestry tej instalacji są na "
                                                   "serwerze baz danych, a program nie może się z nim połączyć."
                                                 : "Nie zapisano kopii zapasowej: rejestry tej instalacji są na "
                                                   "serwerze baz danych, a program nie może się z nim połączyć."),
                     qPrintable(e.text()));
            QVERIFY2(e.text().contains("\n\nPrzyczyna: Nie można połączyć się z serwerem baz danych 127.0.0.1:1/firma"),
                     qPrintable(e.text()));
        }
    }
    QVERIFY(!QFile::exists(again));
    QFile f(desk.dir.filePath("halvik.db"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), catalogue);
    QVERIFY(!QFile::exists(desk.dir.filePath("rendo.db")));
    QVERIFY(messages.shown.isEmpty()); // no question was asked
}

void TestServerDesk::serverStopsWhileTheDialogIsOpen_data()
{
    QTest::addColumn<bool>("beforeTyping"); // the server stops before the date is typed, else after
    QTest::newRow("stopped, then a date typed over the date") << true;
    QTest::newRow("a date typed over the date, then stopped") << false;
}

// The server stops while an employee's dialog is open: "Ok" says that the change waits, and the dialog stays with
// what was typed; with the server back, "Ok" stores it, and the grid shows what the server holds.
void TestServerDesk::serverStopsWhileTheDialogIsOpen()
{
    QFETCH(bool, beforeTyping);
    RecordingMessages messages;
    m_backends.chooseServer(true);
    PersonnelFixture desk(QString::fromUtf8(threeEmployees), false);
    desk.showWindow();
    PgServer& server = m_backends.server();
    const QString database = desk.serverParams.filter(QRegularExpression("^Database=")).value(0).mid(9);
    const auto dates = [&] { return server.psql(database, "select id, \"DATAZAT\" from pracownicy order by id"); };
    const QString before = dates();
    desk.gl->showWorkArea(1);
    DBGrid* grid = desk.area().DBGrid1;
    clickRow(grid, rowOf(grid, QStringLiteral("Wiśniewski Łukasz")));

    QString refusal, shown, heldMeanwhile, afterwards;
    bool stayed = false, closed = false;
    const auto work = [&] {
        QTRY_VERIFY(desk.dprac->isActiveWindow());
        DBDatePicker* date = desk.dprac->AdvDBDateTimePicker1;
        QCOMPARE(date->displayText(), QStringLiteral("16.12.2026"));
        if (beforeTyping)
            server.stop();
        dateSteps(date, {"ctrl+a", "21.12.2026"});
        if (!beforeTyping)
            server.stop();
        desk.dprac->okButton()->click();
        stayed = desk.dprac->isVisible();
        refusal = messages.texts().join(" / ");
        shown = date->displayText();
        QString error;
        QVERIFY2(server.resume(&error), qPrintable(error));
        heldMeanwhile = dates();
        messages.clear();
        desk.dprac->okButton()->click();
        closed = !desk.dprac->isVisible();
        afterwards = messages.texts().join(" / ");
    };
    AppFixture::whenShown(desk.dprac.get(), [&] {
        work();
        if (desk.dprac->isVisible())
            desk.dprac->cancelButton()->click();
    });
    desk.area().AdvGlowButton5->click();

    QVERIFY(stayed);
    QVERIFY2(refusal.startsWith("Nie zapisano zmian (1): Utracono połączenie z serwerem baz danych 127.0.0.1:" +
                                QString::number(server.port()) + "/" + database + ". Zmiany czekają na zapis"),
             qPrintable(refusal));
    QVERIFY2(refusal.contains("\n\nSzczegóły: "), qPrintable(refusal));
    QCOMPARE(shown, QStringLiteral("21.12.2026"));
    QCOMPARE(heldMeanwhile, before);
    QVERIFY2(closed, qPrintable(afterwards));
    QCOMPARE(afterwards, QString());
    QCOMPARE(dates(), QStringLiteral("1|2020-01-10\n2|2026-12-21\n3|2019-05-06"));
    const int row = rowOf(grid, QStringLiteral("Wiśniewski Łukasz"));
    QCOMPARE(cell(grid, row, QStringLiteral("DATA ZATRUDNIENIA")), QStringLiteral("21.12.2026"));
    QCOMPARE(grid->model()->rowCount(), 3);
}

QTEST_MAIN(TestServerDesk)
#include "tst_serverdesk.moc"
