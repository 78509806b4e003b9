// Two program processes on one server, through their windows: this test is desk A; the same program started with
// "--drugie-stanowisko <parameters>" is desk B, which does what A asks on its standard input, a line at a time,
// and answers each request with one line.
#include "appfixture.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <unistd.h>

namespace
{

const QString secondDeskOption = QStringLiteral("--drugie-stanowisko");

const char* const threeEmployees =
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, forma, DATAZAT) VALUES (1, 'Adamska Anna', 'Księgowa', '2020-01-10'),"
    " (2, 'Borek Jan', 'Magazynier', '2021-06-01'), (3, 'Cichy Piotr', 'Kierowca', '2019-03-04');";

// The employees' window of one desk, its registers on the server. `params`: the server another desk filled.
struct Desk : AppFixture {
    explicit Desk(const QStringList& params = {}) : AppFixture(Editions::halvik, Store::Server)
    {
        if (params.isEmpty())
            seed(QStringLiteral("halvik.db"), threeEmployees);
        else
            joinServer(params);
        dprac = std::make_unique<Tdprac>(*fdb, gl.get());
        Dialogs d;
        d.dprac = dprac.get();
        start(d);
        gl->showWorkArea(1);
        gl->resize(1200, 700);
        gl->show();
    }
    DBGrid* grid() { return gl->employees()->DBGrid1; }
    std::unique_ptr<Tdprac> dprac;
};

// Desk B: reads requests from its standard input and answers on its standard output.
//   rows                  → the grid's rows, joined by ';'
//   edit <name>\t<text>   → opens that employee, types the text over "Stanowisko", answers "typed" (not stored)
//   ok / cancel           → presses the open dialog's button; "open" or "closed", a tab and what the user was told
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
        Tdprac* dialog = desk.dprac.get();
        if (request == QLatin1String("rows")) {
            answer(gridRows(desk.grid()).join(QLatin1Char(';')));
        } else if (request.startsWith(QLatin1String("edit "))) {
            const QStringList parts = request.mid(5).split(QLatin1Char('\t'));
            clickRow(desk.grid(), rowOf(desk.grid(), parts.value(0)));
            // Shown by the time the dialog's own loop runs this.
            QTimer::singleShot(0, dialog, [&, dialog, parts] {
                retype(dialog->DBEdit4, parts.value(1));
                answer(QStringLiteral("typed"));
            });
            desk.gl->employees()->AdvGlowButton5->click(); // returns when the dialog closes, on a later request
        } else if (request == QLatin1String("ok") || request == QLatin1String("cancel")) {
            messages.clear();
            (request == QLatin1String("ok") ? dialog->okButton() : dialog->cancelButton())->click();
            answer((dialog->isVisible() ? QStringLiteral("open\t") : QStringLiteral("closed\t")) +
                   messages.texts().join(QLatin1String(" / ")));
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
    QStringList rows() { return ask(QStringLiteral("rows")).split(QLatin1Char(';')); }
    bool finish()
    {
        return ask(QStringLiteral("quit")) == QLatin1String("bye") && m_process.waitForFinished(60000) &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

} // namespace

class TestEmployeeDesks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_backends.chooseServer(true); }
    void secondSaveIsRefusedAndChangesReachTheOtherDesk();

private:
    RegisterBackends m_backends;
};

// A and B edit the same employee: A stores first, B's Ok is refused and B is told, the dialog staying for
// "Anuluj"; A's change then shows in B's grid, and a change B stores shows in A's.
void TestEmployeeDesks::secondSaveIsRefusedAndChangesReachTheOtherDesk()
{
    Desk a;
    QVERIFY(QTest::qWaitForWindowExposed(a.gl.get()));
    const QString sql = "select NAZWISKOIMIE, forma, strftime('%d.%m.%Y', DATAZAT), "
                        "strftime('%d.%m.%Y', DATAKONCAUMOWY), URLOP from pracownicy";
    QCOMPARE(sorted(gridRows(a.grid())), sorted(a.stored(a.fdb->adConnection1, sql)));
    SecondDesk b(a.serverParams);
    QCOMPARE(b.answer(), QStringLiteral("ready"));
    QCOMPARE(b.rows(), gridRows(a.grid()));

    QCOMPARE(b.ask("edit Borek Jan\tMagazynier B"), QStringLiteral("typed"));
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

    QCOMPARE(b.ask("edit Cichy Piotr\tKierowca B"), QStringLiteral("typed"));
    QCOMPARE(b.ask("ok"), QStringLiteral("closed\t"));
    QCOMPARE(a.stored(a.fdb->adConnection1, "select forma from pracownicy where NAZWISKOIMIE = 'Cichy Piotr'"),
             QStringList{"Kierowca B"});
    QTRY_VERIFY_WITH_TIMEOUT(gridRows(a.grid()).contains("Cichy Piotr|Kierowca B|04.03.2019||"), 30000);

    const QStringList server = sorted(a.stored(a.fdb->adConnection1, sql));
    QCOMPARE(sorted(gridRows(a.grid())), server);
    QCOMPARE(sorted(b.rows()), server);
    QVERIFY(b.finish());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == secondDeskOption)
        return secondDesk(QString::fromLocal8Bit(argv[2]).split(QLatin1Char(';')));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestEmployeeDesks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_employeedesks.moc"
