// The program on a 1600×1000 screen scaled 2× (800×500 to the program): the window fits with its caption
// buttons, the ribbon's captions are whole and its pages scroll, every dialog fits with Ok and Anuluj in sight.
#include "appearance.h"
#include "dbgrid.h"
#include "demoinstallation.h"
#include "editionprofile.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "ffdb.h"
#include "fgl.h"
#include "fl44.h"
#include "fleetarea.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "okcanceldialog.h"
#include "recordingshell.h"
#include "reportpreview.h"
#include "ribbon.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace
{

// Members are built in declaration order, whatever the initializer list says, so dir and shell are
// ready when the window and the data module are given them. They go down in reverse, and the
// folder is deleted last.
struct Program {
    Program() : gl(Editions::mirvos, dir.path(), shell), fdb(dir.path())
    {
        buildDemoInstallation(QStringLiteral(RENDO_DEMO_SOURCES), dir.path());
        gl.setFeatures({true, true});
        gl.attachDataModule(fdb);
        gl.attachDialogs(gl.dialogsOnFirstUse());
        // As the program places itself.
        gl.setMinimumSize(gl.minimumSizeHint());
        gl.setGeometry(gl.screen()->availableGeometry());
        gl.FormShow();
        gl.finishDeadlineCount(); // the list it shows comes before the window, as this test reads it
        gl.showMaximized();
        if (!QTest::qWaitForWindowExposed(&gl))
            qWarning("the window was not shown");
    }
    QTemporaryDir dir;
    RecordingShell shell;
    Tgl gl;
    Tfdb fdb;
};

// size() leaves out a window's frame, so this suits widgets inside a window; whole windows are
// measured with frameGeometry().
QRect onScreen(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// An empty string means the widget lies wholly on the screen, edges included. On the 800×500
// screen a button 40 wide at x 770 ends at 809, past the last column 799, and comes back as its
// name, place and size.
QString faultOf(const QWidget* w, const QRect& screen)
{
    return screen.contains(onScreen(w)) ? QString()
                                        : QStringLiteral("%1 at %2,%3 %4x%5")
                                              .arg(w->objectName())
                                              .arg(onScreen(w).x())
                                              .arg(onScreen(w).y())
                                              .arg(w->width())
                                              .arg(w->height());
}

} // namespace

class TestHighDpi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowFitsTheScreen();
    void ribbonCaptionsAreWholeAndPagesScroll();
    void dialogsFitTheScreen();
};

// QtTest runs this first and skips the other tests if it fails, so no size is judged on a wrong
// screen. 1600×1000 divided by the factor 2 gives the 800×500 expected here.
void TestHighDpi::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 500));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

void TestHighDpi::windowFitsTheScreen()
{
    Program p;
    const QRect screen = p.gl.screen()->availableGeometry();
    QStringList faults;
    for (int area = 0; area < p.gl.PageControl1->count(); ++area) {
        p.gl.showWorkArea(area);
        // Pending layout events are handled first, as a page with a larger minimum size could
        // still push the window wider.
        QApplication::processEvents();
        if (!screen.contains(p.gl.frameGeometry()))
            faults << QStringLiteral("area %1: %2x%3").arg(area).arg(p.gl.width()).arg(p.gl.height());
    }
    QCOMPARE(faults.join(", "), QString());
    for (auto* button : p.gl.AdvToolBarPager1->findChildren<QToolButton*>(QRegularExpression("^RibbonC")))
        if (button->isVisible())
            faults << faultOf(button, screen);
    // faultOf() gives an empty string for each button that fits, and two of those would join to ",
    // " and fail the comparison.
    faults.removeAll(QString());
    QCOMPARE(faults.join(", "), QString());
    // Every page's tab can be reached: the tab row scrolls where it cannot show them all.
    auto* tabs = p.gl.AdvToolBarPager1->findChild<QTabBar*>("RibbonTabs");
    QVERIFY(tabs->width() <= screen.width());
    QVERIFY(tabs->usesScrollButtons());
}

void TestHighDpi::ribbonCaptionsAreWholeAndPagesScroll()
{
    Program p;
    Ribbon* ribbon = p.gl.AdvToolBarPager1;
    auto* row = ribbon->findChild<QScrollArea*>("RibbonPages");
    QStringList cut;
    int scrolled = 0;
    for (int page = 0; page < ribbon->pageCount(); ++page) {
        if (!ribbon->isPageVisible(page))
            continue;
        // A page must be active and laid out before its widths mean anything.
        ribbon->setActivePage(page);
        QApplication::processEvents();
        QList<QToolButton*> buttons;
        for (QToolButton* b : ribbon->page(page)->findChildren<QToolButton*>())
            if (b->isVisibleTo(ribbon->page(page)))
                buttons << b;
        // A button narrower than its size hint has no room for its whole caption, so its text is
        // listed as cut.
        for (QToolButton* b : buttons)
            if (b->width() < b->sizeHint().width())
                cut << b->text();
        if (row->widget()->width() <= row->viewport()->width())
            continue;
        // Wider than the window: the arrow shows, and a button reached with Tab is brought into sight.
        ++scrolled;
        auto* right = ribbon->findChild<QToolButton*>("RibbonScrollArrow", Qt::FindChildrenRecursively);
        QVERIFY(right);
        QToolButton* last = buttons.last();
        last->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // The place is taken relative to the viewport after scrolling, so a button off to the left
        // has a negative x. In a viewport 760 wide, a button 60 wide at x 720 would end at 779 and
        // fail.
        const QRect shown(last->mapTo(row->viewport(), QPoint(0, 0)), last->size());
        QVERIFY2(row->viewport()->rect().contains(shown), qPrintable(last->text()));
    }
    QCOMPARE(cut.join(", "), QString());
    // Without this the scrolling checks could be skipped on every page and the test would still
    // pass.
    QVERIFY(scrolled > 0); // "Dodatki" alone is wider than 800 pixels
}

void TestHighDpi::dialogsFitTheScreen()
{
    Program p;
    const QRect screen = p.gl.screen()->availableGeometry();
    const Dialogs& d = p.gl.dialogs();
    p.fdb.adauta.first();
    QStringList faults;
    // Faults are gathered rather than asserted: QVERIFY inside a lambda would leave only the
    // lambda, and this way one run names every dialog that fails.
    const auto check = [&](QDialog* dialog, const QList<QPushButton*>& buttons) {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            faults << dialog->objectName() + QStringLiteral(" not shown");
        if (!screen.contains(dialog->frameGeometry()))
            faults << QStringLiteral("%1: %2x%3").arg(dialog->objectName()).arg(dialog->width()).arg(dialog->height());
        for (QPushButton* b : buttons)
            if (!b->isVisible() || !screen.contains(onScreen(b)))
                faults << dialog->objectName() + QLatin1Char(' ') + b->text();
        dialog->hide();
    };
    check(&*d.dauta, {d.dauta->AdvGlowButton25, d.dauta->AdvGlowButton26});
    for (OkCancelDialog* dialog : std::initializer_list<OkCancelDialog*>{&*d.dprac, &*d.dkontr, &*d.akta, &*d.zatrud,
                                                                         &*d.spozn, &*d.l44, &*d.urlopy1})
        check(dialog, {dialog->okButton(), dialog->cancelButton()});
    p.gl.showWorkArea(7);
    QVERIFY(QTest::qWaitForWindowExposed(&p.gl));
    ReportPreview* preview = p.gl.fleet()->DBGrid6->printPreview();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    if (!screen.contains(preview->frameGeometry()))
        faults << QStringLiteral("ReportPreview: %1x%2").arg(preview->width()).arg(preview->height());
    // Closed before the comparison, which returns from the test on a mismatch and would leave the
    // preview open.
    preview->close();
    QCOMPARE(faults.join(", "), QString());
}

// Written out instead of QTEST_MAIN, because the platform and the scale are read while
// QApplication is built, and the environment must be ready by then. The result of qExec() is the
// exit code, 0 when nothing failed.
int main(int argc, char** argv)
{
    // A screen of 1600×1000 pixels scaled 2×, set before the application starts, as a desktop sets it.
    QTemporaryDir dir;
    const QString screen = dir.filePath(QStringLiteral("screen.json"));
    QFile file(screen);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "1600x1000", "x": 0, "y": 0, "width": 1600, "height": 1000,
                       "logicalDpi": 96}]})") < 0)
        qFatal("cannot write %s", qPrintable(screen));
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screen.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    // Style, fonts and the language of the captions all change size hints, so they are set before
    // a widget is built.
    applySilverStyle(app);
    loadSubstituteFonts();
    useIconTheme();
    usePolishInterface(app);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
