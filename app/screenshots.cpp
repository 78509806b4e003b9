// Renders the main window of every edition to PNG files in the given folder, for a look without a desktop.
#include "appearance.h"
#include "clock.h"
#include "contractorimport.h"
#include "contractorimportdialog.h"
#include "contractorsarea.h"
#include "dbgrid.h"
#include "demoinstallation.h"
#include "downloaddialog.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "ffdb.h"
#include "fgl.h"
#include "finstr.h"
#include "fl44.h"
#include "fleetarea.h"
#include "fspozn.h"
#include "fszukdok.h"
#include "fterminy.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "leaveplan.h"
#include "messages.h"
#include "readmepictures.h"
#include "reportpreview.h"
#include "ribbon.h"
#include "shell.h"
#include "updatewizard.h"
#include "webcopy.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>

namespace
{

// The program as make run starts it, over a demo installation in a folder of its own.
struct DemoProgram {
    // The window and the data module are constructed over the still empty folder; the demo is
    // written there before the two are joined. The working folder must follow, as the category
    // tree is read from it. Both features are switched on here because setFeatures() has to come
    // before the first show.
    DemoProgram(const QString& demo, Shell& shell) : gl(Editions::mirvos, dir.path(), shell), fdb(dir.path())
    {
        buildDemoInstallation(demo, dir.path());
        QDir::setCurrent(dir.path());
        gl.setFeatures({true, true});
        gl.attachDataModule(fdb);
    }
    // Declared first on purpose: members are constructed in this order, so the path exists when gl
    // and fdb take it, and they are destroyed in reverse, so the folder is removed last.
    QTemporaryDir dir;
    Tgl gl;
    Tfdb fdb;
};

// The program as make run shows it, on the whole of a screen scaled as the desktop scales it (QT_SCALE_FACTOR):
// each work area, each ribbon page and the print preview. Says so, and fails, when the window does not fit.
int scaledScreen(const QString& out, const QString& demo, QTextStream& log)
{
    QDir().mkpath(out);
    DesktopShell shell;
    DemoProgram program(demo, shell);
    Tgl& gl = program.gl;
    Tfdb& fdb = program.fdb;
    gl.attachDialogs(gl.dialogsOnFirstUse());
    // In logical pixels, after scaling: with QT_SCALE_FACTOR=2 a screen of 1920x1080 offers at
    // most 960x540, and that is what the sizes below are measured against.
    const QRect screen = gl.screen()->availableGeometry();
    gl.setGeometry(screen);
    // Where the layout needs more than the screen offers, this makes the window grow past it,
    // which the check at the end of the function then finds.
    gl.setMinimumSize(gl.minimumSizeHint());
    runGuarded(&gl, [&] { gl.FormShow(); });
    gl.show();
    // Pending events are handled first, so that layout and painting asked for by the last change
    // are done before the widget is grabbed. The name comes without its extension.
    const auto save = [&](QWidget* widget, const QString& name) {
        QApplication::processEvents();
        const QString file = QDir(out).filePath(name + QStringLiteral(".png"));
        widget->grab().save(file);
        log << file << '\n';
    };
    save(&gl, QStringLiteral("gl"));
    // Areas 5 and 8 are left out; by the order in which Tgl lists its sheets these are the web
    // browser and the empty page.
    for (int area : {0, 1, 2, 3, 4, 6, 7}) {
        gl.showWorkArea(area);
        save(&gl, QStringLiteral("area-%1").arg(area));
    }
    // Only the ribbon is grabbed here, not the window around it.
    for (int page = 0; page < gl.AdvToolBarPager1->pageCount(); ++page) {
        gl.AdvToolBarPager1->setActivePage(page);
        save(gl.AdvToolBarPager1, QStringLiteral("ribbon-%1").arg(page));
    }
    // The leave summary and the leave plan, which the extended features add to the employees' page.
    gl.showWorkArea(1);
    // planButton serves as the sign that the extended leave pages are there; without it this part
    // is skipped.
    if (EmployeesArea* employees = gl.employees(); employees && employees->planButton) {
        employees->PageControl2->setCurrentIndex(2);
        save(&gl, QStringLiteral("area-1-Urlopy"));
        LeavePlan* plan = employees->showLeavePlan(QDate(Clock::today().year(), 7, 1));
        save(plan, QStringLiteral("dialog-planUrlopow"));
        // A plan that is too large is only logged; unlike the dialogs below, it does not change
        // the returned code.
        if (plan->frameGeometry().width() > screen.width() || plan->frameGeometry().height() > screen.height())
            log << "The leave plan (" << plan->frameGeometry().width() << "x" << plan->frameGeometry().height()
                << ") is larger than the screen.\n";
        plan->hide();
        employees->PageControl2->setCurrentIndex(0);
    }
    gl.showWorkArea(7);
    if (ReportPreview* preview = gl.fleet()->DBGrid6->printPreview()) {
        save(preview, QStringLiteral("dialog-ReportPreview"));
        preview->close();
    }
    QStringList faults;
    const Dialogs& dialogs = gl.dialogs();
    // The vehicle dialog is shown over a record being edited. The edit stays open for the whole
    // loop and is cancelled after it, so nothing is stored.
    fdb.adauta.first();
    fdb.adauta.edit();
    // Dereferencing a FirstUse makes its dialog, and the list is built before the loop starts, so
    // all six exist before the first is shown. The element type is spelled out because pointers to
    // different dialog classes give no common type to deduce.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&*dialogs.dauta, &*dialogs.dprac, &*dialogs.dkontr,
                                                           &*dialogs.akta, &*dialogs.l44, &*dialogs.zatrud}) {
        dialog->show();
        save(dialog, QStringLiteral("dialog-") + dialog->objectName());
        // frameGeometry() includes the window frame, so a dialog whose contents just fit can still
        // be reported.
        if (dialog->frameGeometry().width() > screen.width() || dialog->frameGeometry().height() > screen.height())
            faults << QStringLiteral("%1 (%2x%3)").arg(dialog->objectName()).arg(dialog->width()).arg(dialog->height());
        dialog->hide();
    }
    fdb.adauta.cancel();
    if (!faults.isEmpty())
        log << "Larger than the screen: " << faults.join(QStringLiteral(", ")) << ".\n";
    // A window that is too large ends in 1 whatever the dialogs gave; otherwise a single dialog in
    // faults is enough for 1.
    if (gl.width() > screen.width() || gl.height() > screen.height()) {
        log << "The window (" << gl.width() << "x" << gl.height() << ") is larger than the screen (" << screen.width()
            << "x" << screen.height() << ").\n";
        return 1;
    }
    return faults.isEmpty() ? 0 : 1;
}

} // namespace

// Takes an output folder, then optionally the demo sources and the folder for the read-me's
// pictures; or "--scaled" with an output folder and the demo sources. The ordinary run draws each
// edition's window, then the parts that need the demo, each over a fresh DemoProgram so that no
// part sees another's changes, and last the dialogs over empty tables, which need no demo.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    applySilverStyle(app);
    loadSubstituteFonts();
    useIconTheme();
    usePolishInterface(app);
    if (app.arguments().value(1) == QLatin1String("--scaled")) {
        QTextStream log(stdout);
        // Made absolute before DemoProgram changes the working folder, after which a relative path
        // would point into the temporary one. A missing argument becomes the current folder.
        return scaledScreen(QDir(app.arguments().value(2)).absolutePath(),
                            QDir(app.arguments().value(3)).absolutePath(), log);
    }
    // The same holds here: the loop below changes the working folder for each edition, so "shots"
    // must be resolved once, now, against the folder the tool was started in.
    const QString out = QDir(app.arguments().value(1, QStringLiteral("."))).absolutePath();
    // the demo sources, for windows with data in them
    const QString demo = app.arguments().size() > 2 ? QDir(app.arguments().at(2)).absolutePath() : QString();
    // the read-me's pictures
    const QString docs = app.arguments().size() > 3 ? QDir(app.arguments().at(3)).absolutePath() : QString();
    QDir().mkpath(out);
    const QStringList titles{Editions::centrum,   Editions::przetargi, Editions::deklaracje,
                             Editions::transport, Editions::wyceny,    Editions::dodatki,
                             Editions::mirvos,    Editions::rendo,     Editions::halvik};
    DesktopShell shell;
    QTextStream log(stdout);
    for (const QString& title : titles) {
        // One folder for each edition, declared before the window and the data module so that it
        // is deleted after them. Without the demo sources it stays empty and the registers have no
        // records.
        QTemporaryDir dir;
        if (!demo.isEmpty())
            buildDemoInstallation(demo, dir.path());
        QDir::setCurrent(dir.path());
        // setFeatures() is not called, so both features stay off and the picture shows the
        // edition's own window.
        Tgl gl(title, dir.path(), shell);
        Tfdb fdb(dir.path());
        gl.attachDataModule(fdb);
        gl.resize(1280, 760);
        runGuarded(&gl, [&] { gl.FormShow(); });
        gl.show();
        QApplication::processEvents();
        // Spaces are replaced in the file name only: a title "A B" gives gl-A_B.png.
        QString name = title;
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString file = QDir(out).filePath(QStringLiteral("gl-%1.png").arg(name));
        gl.grab().save(file);
        log << file << '\n';
        // One edition is enough for the other areas, the print preview and the settings page.
        if (title == Editions::halvik) {
            // The other work areas of the same window.
            for (int area : {0, 1, 2, 3, 7}) {
                gl.showWorkArea(area);
                QApplication::processEvents();
                const QString areaFile = QDir(out).filePath(QStringLiteral("area-%1.png").arg(area));
                gl.grab().save(areaFile);
                log << areaFile << '\n';
            }
            // The print preview of the vehicle register, and the settings page with the backup buttons.
            if (ReportPreview* preview = gl.fleet()->DBGrid6->printPreview()) {
                QApplication::processEvents();
                const QString previewFile = QDir(out).filePath(QStringLiteral("dialog-ReportPreview.png"));
                preview->grab().save(previewFile);
                log << previewFile << '\n';
                preview->close();
            }
            // Index 5 in ribbonPages() is AdvPage5, whose toolbar AdvToolBar7 holds the backup and
            // restore buttons.
            gl.AdvToolBarPager1->setActivePage(5);
            QApplication::processEvents();
            const QString settingsFile = QDir(out).filePath(QStringLiteral("ribbon-Ustawienia.png"));
            gl.AdvToolBarPager1->grab().save(settingsFile);
            log << settingsFile << '\n';
        }
    }
    // The read-me's pictures: the whole program as make run shows it, over the demo installation.
    if (!docs.isEmpty() && !demo.isEmpty()) {
        QDir().mkpath(docs);
        DemoProgram program(demo, shell);
        Tgl& gl = program.gl;
        Tfdb& fdb = program.fdb;
        // A local dialog with the window as its parent must be declared after the window. It is
        // then destroyed first and leaves the parent's list of children; the other way round the
        // window would delete an object that lives on the stack.
        Tdauta dauta(fdb, &gl);
        dauta.setExtended(true);
        // The widget is laid out at `window` and the picture shrunk to `saved`. The aspect ratio
        // may be ignored because each pair keeps it: 1280x760 to 960x570 is 0.75 both ways,
        // 900x640 to 720x512 is 0.8. picture.file already has its extension.
        const auto save = [&](QWidget* widget, const ReadmePicture& picture) {
            widget->resize(picture.window);
            QApplication::processEvents();
            const QString file = QDir(docs).filePath(QLatin1String(picture.file));
            widget->grab().toImage().scaled(picture.saved, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(file);
            log << file << '\n';
        };
        runGuarded(&gl, [&] { gl.FormShow(); });
        gl.show();
        gl.AdvToolBarPager1->setActivePage(0);
        gl.showWorkArea(1);
        fdb.adprac.first();
        fdb.adprac.next(); // an employee with lateness records
        save(&gl, readmePictures[0]);
        fdb.adauta.first();
        fdb.adauta.edit();
        dauta.show();
        // The vehicle's policies: the page the extended features add.
        for (int page = 0; page < dauta.PageControl1->count(); ++page)
            if (dauta.PageControl1->tabText(page).startsWith(QLatin1String("Ubezpieczenia")))
                dauta.PageControl1->setCurrentIndex(page);
        save(&dauta, readmePictures[1]);
        dauta.hide();
        fdb.adauta.cancel();
        gl.showWorkArea(2);
        if (ReportPreview* preview = gl.contractors()->DBGrid3->printPreview()) {
            save(preview, readmePictures[2]);
            preview->close();
        }
    }

    // The contractor dialog with its checks, a NIP mistyped, and the import's preview of the demo's file.
    if (!demo.isEmpty()) {
        DemoProgram program(demo, shell);
        Tgl& gl = program.gl;
        Tfdb& fdb = program.fdb;
        // The first-show steps run although the window itself is not shown in this part; only the
        // dialogs are pictured.
        runGuarded(&gl, [&] { gl.FormShow(); });
        Tdkontr dkontr(fdb, &gl);
        dkontr.setIdentifierChecks(true);
        fdb.adkontr.first();
        fdb.adkontr.edit();
        dkontr.show();
        QApplication::processEvents();
        // The place of the BANK input within the dialog, taken before the number is mistyped and
        // compared afterwards: the reason shown for a bad number must not push the inputs about.
        const QPoint before = dkontr.findChild<QWidget*>(QStringLiteral("BANK"))->mapTo(&dkontr, QPoint());
        // The last digit is wrong: the weights 6, 5, 7, 2, 3, 4, 5, 6, 7 over the first nine
        // digits give 245, and 245 mod 11 is 3, not 4.
        if (auto* nip = dkontr.findChild<QLineEdit*>(QStringLiteral("NUP")))
            nip->setText(QStringLiteral("649-565-45-44"));
        QApplication::processEvents();
        const QPoint after = dkontr.findChild<QWidget*>(QStringLiteral("BANK"))->mapTo(&dkontr, QPoint());
        if (before != after)
            log << "the contractor dialog's inputs moved when a reason appeared\n";
        QString file = QDir(out).filePath(QStringLiteral("dialog-dkontr-checked.png"));
        dkontr.grab().save(file);
        log << file << '\n';
        dkontr.hide();
        // Drops the edit, so the mistyped number is not stored.
        fdb.adkontr.cancel();
        ContractorImport import;
        import.load(QDir(program.dir.path()).filePath(QStringLiteral("kontrahenci-do-importu.csv")));
        import.check();
        // Made after load() and check(), so the preview has the rows and their results to show.
        ContractorImportDialog preview(import, QStringLiteral("kontrahenci-do-importu.csv"), &gl);
        preview.show();
        QApplication::processEvents();
        file = QDir(out).filePath(QStringLiteral("dialog-ContractorImport.png"));
        preview.grab().save(file);
        log << file << '\n';
    }

    // The extended personnel windows over the demo: the leave summary, "Wymiar etatu", the personnel file's dates
    // and the deadlines they give.
    if (!demo.isEmpty()) {
        DemoProgram program(demo, shell);
        Tgl& gl = program.gl;
        Tfdb& fdb = program.fdb;
        gl.resize(1280, 760);
        runGuarded(&gl, [&] { gl.FormShow(); });
        gl.show();
        const auto save = [&](QWidget* widget, const QString& name) {
            QApplication::processEvents();
            const QString file = QDir(out).filePath(name + QStringLiteral(".png"));
            widget->grab().save(file);
            log << file << '\n';
        };
        // Moves the dataset to the record with that name. columnIndex() below 0 skips the loop,
        // and a name not found leaves the current record as it was. The search does not stop at a
        // match, so of several the last one wins.
        const auto pick = [](Dataset& d, const QString& name) {
            const int column = d.columnIndex(QStringLiteral("NAZWISKOIMIE"));
            for (int r = 0; column >= 0 && r < d.recordCount(); ++r)
                if (d.value(r, column).toString() == name)
                    d.setCurrentRow(r);
        };
        if (Tterminy* deadlines = gl.deadlines()) {
            deadlines->refresh();
            deadlines->show();
            save(deadlines, QStringLiteral("extended-Terminy"));
            deadlines->hide();
        }
        gl.showWorkArea(1);
        EmployeesArea& employees = *gl.employees();
        employees.PageControl2->setCurrentIndex(2);
        for (const char* name : {"Pawlak Ewa", "Sikora Marek", "Kamińska Katarzyna", "Nowak Anna"}) {
            pick(fdb.adprac, QString::fromUtf8(name));
            // Called after each move to another employee, so that the leave page shows the one
            // just picked.
            employees.showLeave();
            save(&gl, QStringLiteral("extended-Urlopy-%1").arg(QString::fromUtf8(name).section(' ', 0, 0)));
        }
        // Shows the employee the loop above picked last, whose surname is written into the file
        // name: a change to the order of that list has to be matched here.
        employees.PageControl2->setCurrentIndex(1); // L4, marked where it falls in a leave
        save(&gl, QStringLiteral("extended-L4-Nowak"));
        employees.PageControl2->setCurrentIndex(2);
        // The leave plan: this month, and the whole year.
        if (LeavePlan* plan = employees.showLeavePlan(QDate(Clock::today().year(), 7, 1))) {
            // The plan opens at July of the current year, whatever the present month; the same
            // window is then switched to the whole year.
            save(plan, QStringLiteral("extended-Plan-urlopow-miesiac"));
            plan->showYear(Clock::today().year());
            save(plan, QStringLiteral("extended-Plan-urlopow-rok"));
            plan->hide();
        }
        Turlopy1 urlopy1(fdb, &gl);
        urlopy1.setExtended(true);
        fdb.adurlopy.edit();
        urlopy1.show();
        save(&urlopy1, QStringLiteral("extended-dialog-urlopy1"));
        urlopy1.hide();
        fdb.adurlopy.cancel();
        Tdprac dprac(fdb, &gl);
        dprac.setExtended(true);
        // The record is picked before edit(), so that the edit opens on this employee.
        pick(fdb.adprac, QStringLiteral("Pawlak Ewa"));
        fdb.adprac.edit();
        dprac.show();
        save(&dprac, QStringLiteral("extended-dialog-dprac"));
        dprac.PageControl1->setCurrentWidget(dprac.leavePage);
        save(&dprac, QStringLiteral("extended-dialog-dprac-Urlop"));
        dprac.PageControl1->setCurrentIndex(0);
        dprac.hide();
        fdb.adprac.cancel();
        Takta akta(fdb, &gl);
        // Has to come before deadlinePage is made the current page. The leave fields are switched
        // on later, with the dialog already open, so the first picture is taken without them.
        akta.setDeadlinePage(true);
        pick(fdb.adakta, QStringLiteral("Kowalczyk Jan"));
        fdb.adakta.edit();
        akta.PageControl1->setCurrentWidget(akta.deadlinePage);
        akta.show();
        save(&akta, QStringLiteral("extended-dialog-akta"));
        akta.setLeaveFields(true);
        akta.PageControl1->setCurrentWidget(akta.educationPages);
        save(&akta, QStringLiteral("extended-dialog-akta-Edukacja"));
        akta.hide();
        fdb.adakta.cancel();
    }

    // The dialogs, over an empty data module.
    QTemporaryDir dir;
    Tgl gl(Editions::transport, dir.path(), shell);
    Tfdb fdb(dir.path());
    gl.attachDataModule(fdb);
    runGuarded(&gl, [&] { gl.FormShow(); });
    // These dialogs are declared after the window and the data module they refer to, and so are
    // destroyed before them.
    Tdauta dauta(fdb, &gl);
    Tszukdok szukdok(fdb, &gl);
    Tdprac dprac(fdb, &gl);
    Tdkontr dkontr(fdb, &gl);
    Takta akta(fdb, &gl);
    Tzatrud zatrud(fdb, &gl);
    Tspozn spozn(fdb, &gl);
    Tl44 l44(fdb, &gl);
    Turlopy1 urlopy1(fdb, &gl);
    Tinstr instr(shell, &gl);
    instr.resize(1000, 640);
    WebUpdate update;
    update.currentVersion = QStringLiteral("1.0");
    UpdateWizard wizard(update, &gl);
    DownloadDialog download(&gl);
    download.start(QStringLiteral("Umowa najmu lokalu mieszkalnego.rtf"));
    // 734003 is half of 1468006, so the picture shows a download half done.
    download.progress(734003, 1468006, 245000.0, 3000);
    DownloadDialog failed(&gl);
    // The file name comes from the object name; without a name of its own this dialog would
    // overwrite the picture of the one above.
    failed.setObjectName(QStringLiteral("WebCopyDialog-failed"));
    failed.start(QStringLiteral("Umowa najmu lokalu mieszkalnego.rtf"));
    failed.finish(false, WebCopy::failureText(404, 0, QString()));
    // The tables are empty, so a new record is begun to give the vehicle dialog something to show.
    fdb.adauta.insert();
    for (QDialog* dialog : std::initializer_list<QDialog*>{&dauta, &szukdok, &dprac, &dkontr, &akta, &zatrud, &spozn,
                                                           &l44, &urlopy1, &instr, &wizard, &download, &failed}) {
        dialog->show();
        QApplication::processEvents();
        const QString file = QDir(out).filePath(QStringLiteral("dialog-%1.png").arg(dialog->objectName()));
        dialog->grab().save(file);
        log << file << '\n';
        dialog->hide();
    }
    return 0;
}
