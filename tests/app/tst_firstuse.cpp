// The program's dialogs are made by the window the first time they are needed and kept from then on.
#include "appfixture.h"
#include "contractorsarea.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "finstr.h"
#include "fl44.h"
#include "fleetarea.h"
#include "fspozn.h"
#include "fszukdok.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "personnelfilesarea.h"
#include "recordingmessages.h"
#include "ribbon.h"

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace
{

const QStringList allDialogs{"dprac", "dkontr", "instr", "szukdok", "akta",
                             "dauta", "spozn",  "l44",   "urlopy1", "zatrud"};

// The program's main window over an installation with one employee, its dialogs left to be made on first use.
struct Program : AppFixture {
    explicit Program(bool extended = false) : AppFixture(Editions::halvik)
    {
        seed(QStringLiteral("halvik.db"), QStringLiteral("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES "
                                                         "(7, 'Nowak Jan')"));
        gl->setFeatures({true, extended});
        start(gl->dialogsOnFirstUse());
    }
    // The dialogs that exist, by name.
    QStringList made() const
    {
        QStringList names;
        for (const QString& name : allDialogs)
            if (gl->findChild<QDialog*>(name, Qt::FindDirectChildrenOnly))
                names << name;
        return names;
    }
    // Runs work in a dialog each time it is shown, from its making on.
    template <class T> static void answer(const FirstUse<T>& dialog, std::function<void(T&)> work)
    {
        dialog.whenMade([work](T& made) { whenShown(&made, [&made, work] { work(made); }); });
    }
    // Opens a dialog as its user would, and closes it again with its cancel.
    void open(const QString& name)
    {
        const Dialogs& d = gl->dialogs();
        auto cancel = [](QDialog& dialog) { dialog.reject(); };
        if (name == "dprac") {
            answer<Tdprac>(d.dprac, cancel);
            gl->employees()->AdvGlowButton3->click();
        } else if (name == "dkontr") {
            answer<Tdkontr>(d.dkontr, cancel);
            gl->contractors()->AdvGlowButton10->click();
        } else if (name == "instr") {
            answer<Tinstr>(d.instr, cancel);
            gl->ribbonButton("AdvToolBarButton13")->click();
        } else if (name == "szukdok") {
            RecordingMessages messages; // nothing is found for an empty phrase, and the user is told
            answer<Tszukdok>(d.szukdok, cancel);
            gl->ribbonButton("AdvToolBarButton12")->click();
        } else if (name == "akta") {
            answer<Takta>(d.akta, cancel);
            gl->personnelFiles()->AdvGlowButton15->click();
        } else if (name == "dauta") {
            answer<Tdauta>(d.dauta, cancel);
            gl->fleet()->AdvGlowButton40->click();
        } else if (name == "spozn") {
            answer<Tspozn>(d.spozn, cancel);
            gl->employees()->AdvGlowButton20->click();
        } else if (name == "l44") {
            answer<Tl44>(d.l44, cancel);
            gl->employees()->AdvGlowButton23->click();
        } else if (name == "urlopy1") {
            answer<Turlopy1>(d.urlopy1, cancel);
            gl->employees()->AdvGlowButton31->click();
        } else if (name == "zatrud") {
            // The employment entry is reached from inside a personnel file.
            answer<Takta>(d.akta, [zatrud = d.zatrud, cancel](Takta& akta) {
                answer<Tzatrud>(zatrud, cancel);
                akta.AdvGlowButton15->click();
                akta.reject();
            });
            gl->personnelFiles()->AdvGlowButton15->click();
        }
    }
};

} // namespace

class TestFirstUse : public QObject
{
    Q_OBJECT
private slots:
    void madeOnFirstUseAndKept_data();
    void madeOnFirstUseAndKept();
    void vehicleCardReopensOnThePageLastShown();
    void settingsReachADialogMadeLater_data();
    void settingsReachADialogMadeLater();
    void theWindowTakesItsDialogsAlong();
};

void TestFirstUse::madeOnFirstUseAndKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("alsoMade");
    for (const QString& name : allDialogs)
        QTest::newRow(qPrintable(name)) << name << (name == "zatrud" ? QStringList{"akta"} : QStringList{});
}

void TestFirstUse::madeOnFirstUseAndKept()
{
    QFETCH(QString, name);
    QFETCH(QStringList, alsoMade);
    Program p;
    QCOMPARE(p.made(), QStringList{});
    p.open(name);
    QStringList expected = alsoMade << name;
    expected.sort();
    QStringList made = p.made();
    made.sort();
    QCOMPARE(made, expected);
    QPointer<QDialog> first = p.gl->findChild<QDialog*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(!first->isVisible());
    QCOMPARE(first->parent(), p.gl.get());

    p.open(name);
    QCOMPARE(p.gl->findChildren<QDialog*>(name, Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(p.gl->findChild<QDialog*>(name, Qt::FindDirectChildrenOnly), first.data());
}

// A dialog made on its first use keeps what the user left in it, as one made at start-up does.
void TestFirstUse::vehicleCardReopensOnThePageLastShown()
{
    Program p;
    p.gl->showWorkArea(7);
    QList<int> pagesShown;
    auto addVehicle = [&] {
        Program::answer<Tdauta>(p.gl->dialogs().dauta, [&](Tdauta& card) {
            pagesShown << card.PageControl1->currentIndex();
            for (int page = 0; page < card.PageControl1->count(); ++page)
                if (card.PageControl1->tabText(page) == QStringLiteral("Uwagi"))
                    card.PageControl1->setCurrentIndex(page);
            card.AdvGlowButton26->click();
        });
        p.gl->fleet()->AdvGlowButton40->click();
    };
    addVehicle();
    addVehicle();
    QCOMPARE(pagesShown.size(), 2);
    QCOMPARE(pagesShown[0], 0);
    QCOMPARE(p.gl->dialogs().dauta.made()->PageControl1->tabText(pagesShown[1]), QStringLiteral("Uwagi"));
    QCOMPARE(p.fdb->adauta.recordCount(), 0); // both cancelled
}

void TestFirstUse::settingsReachADialogMadeLater_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("extended features") << true;
    QTest::newRow("an edition's window") << false;
}

// What the first show sets on the dialogs reaches those made after it.
void TestFirstUse::settingsReachADialogMadeLater()
{
    QFETCH(bool, extended);
    Program p(extended);
    QCOMPARE(p.made(), QStringList{});
    p.open("akta");
    p.open("dkontr");
    QCOMPARE(p.gl->dialogs().akta.made()->identifierChecks() != nullptr, extended);
    QCOMPARE(p.gl->dialogs().dkontr.made()->identifierChecks() != nullptr, extended);
}

void TestFirstUse::theWindowTakesItsDialogsAlong()
{
    Program p;
    p.open("dauta");
    p.open("instr");
    QPointer<QDialog> card = p.gl->dialogs().dauta.made(), instructions = p.gl->dialogs().instr.made();
    QVERIFY(card && instructions);
    p.gl.reset();
    QVERIFY(!card);
    QVERIFY(!instructions);
}

QTEST_MAIN(TestFirstUse)
#include "tst_firstuse.moc"
