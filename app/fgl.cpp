/*
 * Builds the main window and carries it through start-up and daily use. The constructor makes the
 * pages and the ribbon, attachDataModule puts the work areas on the pages, and attachDialogs hands
 * those areas their dialogs, so it has to come after. The first show queues FormShow, which runs
 * numbered steps; m_stepsDone remembers how far they got, so that a start-up that threw can go on
 * after a restore. Ribbon clicks are looked up by handler name in handlers() and run through
 * runGuarded, ending in showWorkArea, navigate, launch or a dialog. The data module's rights
 * decide which register pages and buttons stay within reach.
 */
#include "fgl.h"
#include "attachmentmarks.h"
#include "attachmentsearch.h"
#include "attachmentspanel.h"
#include "binwindow.h"
#include "deadlines.h"
#include "documentparts.h"
#include "documentpreview.h"
#include "filekeeping.h"
#include "history.h"
#include "historywindow.h"
#include "modalseam.h"
#include "registerwords.h"
#include "scandialog.h"
#include "undobar.h"

#include "accessibletabs.h"
#include "appearance.h"
#include "browserplugin.h"
#include "clock.h"
#include "connectioncheck.h"
#include "contractorsarea.h"
#include "databackup.h"
#include "dberror.h"
#include "dbgrid.h"
#include "declarationsarea.h"
#include "documentfetcher.h"
#include "documentsarea.h"
#include "downloadsarea.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdpolisa.h"
#include "fdprac.h"
#include "ffdb.h"
#include "fieldformat.h"
#include "finstr.h"
#include "fl44.h"
#include "fleetarea.h"
#include "fspozn.h"
#include "fszukdok.h"
#include "fterminy.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "gridfilter.h"
#include "icons.h"
#include "leaveregister.h"
#include "messages.h"
#include "personnelfilesarea.h"
#include "policylists.h"
#include "policytables.h"
#include "ribbon.h"
#include "ribbonlayout.h"
#include "schema.h"
#include "shell.h"
#include "webcopy.h"
#include "webupdate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPluginLoader>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// The work areas of the registers: the table each shows and the ribbon button that opens it.
struct RegisterArea {
    // The page's position in PageControl1, which follows the order of the addTabSheet calls in the
    // constructor and not the numbers in the sheets' names: 7 is TabSheet8, because TabSheet9 is
    // added before it and takes 6.
    int index;
    const char* table;
    const char* button;
};
// The one list that showWorkArea, mayShowWorkArea and applyRights go by. A page that is not listed
// here is open to every login, so a new page showing a register needs its row. The button must be
// an object name the ribbon has, since applyRights uses what it finds without a test for null.
const RegisterArea registerAreas[] = {
    {1, Tables::employees, "AdvToolBarButton2"},
    {2, Tables::contractors, "AdvToolBarButton3"},
    {3, Tables::personnelFiles, "AdvToolBarButton1"},
    {7, "auta", "AdvToolBarButton4"},
};

// Uses the one name both for findChild and as the tab's text. Each call appends a page, so the
// order of the calls fixes the indexes that the rest of the window passes to showWorkArea.
QWidget* addTabSheet(QTabWidget* pages, const char* name)
{
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QLatin1String(name));
    pages->addTab(sheet, QLatin1String(name));
    return sheet;
}

} // namespace

// Makes everything that needs no data, so the window can exist before the data module does; the
// areas come with attachDataModule. The order matters in places: the page-change handler is
// connected before the first page is added, and WebCopy1 is made before the fetcher that refers to
// it.
Tgl::Tgl(const QString& buildTitle, const QString& executableFolder, Shell& shell, QWidget* parent)
    : QWidget(parent), m_buildTitle(buildTitle), m_folder(executableFolder), m_shell(shell),
      m_terminate([] { QCoreApplication::quit(); })
{
    installAccessibleTabs(); // before any tab bar is asked for by a screen reader
    setObjectName(QStringLiteral("gl"));
    setWindowTitle(QStringLiteral("gl"));
    // Without a system frame there is no title bar to close the window by; the ribbon's
    // closeClicked signal, connected below, takes that place.
    setWindowFlag(Qt::FramelessWindowHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    AdvToolBarPager1 = new Ribbon(this);
    AdvToolBarPager1->setCaption(Editions::halvik);
    column->addWidget(AdvToolBarPager1);

    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panel1Layout = new QVBoxLayout(panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->setFont(tahomaPixels(13));
    // Adding the first page already emits this signal, when no area has been made yet, so the
    // tests for the areas must come first. For the staff's page it marks the area as in use, which
    // the handler of a restore asks later before it filters the absence lists again.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_employees && PageControl1->widget(index) == TabSheet2)
            m_employees->setInUse();
        // The files stored before they were tied to employees by key: proposed by name, confirmed once.
        if (m_personnelFiles && m_features.extended && !m_keysOffered && PageControl1->widget(index) == TabSheet4 &&
            m_stepsDone >= lastStartUpStep) {
            // Set before the offer is shown, so an error raised inside it or another change of
            // page does not bring the offer up a second time in this window.
            m_keysOffered = true;
            runGuarded(this, [this] { m_personnelFiles->showKeyOffer(); });
        }
    });
    TabSheet1 = addTabSheet(PageControl1, "TabSheet1");
    TabSheet2 = addTabSheet(PageControl1, "TabSheet2");
    TabSheet3 = addTabSheet(PageControl1, "TabSheet3");
    TabSheet4 = addTabSheet(PageControl1, "TabSheet4");
    TabSheet5 = addTabSheet(PageControl1, "TabSheet5");
    TabSheet6 = addTabSheet(PageControl1, "TabSheet6");
    TabSheet9 = addTabSheet(PageControl1, "TabSheet9");
    TabSheet8 = addTabSheet(PageControl1, "TabSheet8");
    TabSheet10 = addTabSheet(PageControl1, "TabSheet10");
    panel1Layout->addWidget(PageControl1);
    column->addWidget(panel1, 1);

    // Button1 sits on a panel that is hidden at once, and AdvGlowButton45Click presses it from
    // code. QPushButton::click() works on a hidden button as long as it is enabled, so disabling
    // Button1 would also silence that ribbon button.
    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Button1 = new QPushButton(QStringLiteral("Button1"), Panel5);
    Button1->setObjectName(QStringLiteral("Button1"));
    Panel5->hide();
    column->addWidget(Panel5);

    // Has to exist before setDocumentServer, which dereferences it to make the document fetcher.
    WebCopy1 = new WebCopy(m_shell, this, this);
    setDocumentServer(QStringLiteral(RENDO_DOCUMENT_SERVER));

    buildRibbon();
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(AdvToolBarPager1, &Ribbon::closeClicked, this,
            [this] { runGuarded(this, [this] { AdvToolBarPager1CloseButtonClick(); }); });
    connectGuarded(AdvToolBarPager1->orbButton(), &QToolButton::clicked, this, [this] { AdvShapeButton1Click(); });

    // Only looks: nothing here dials on request, and the window does not act on the answer.
    (void)hasInternetRoute();
}

// Defined here, where DocumentFetcher is a complete type: the smart pointer that owns the fetcher
// needs that to delete it.
Tgl::~Tgl() = default;

// Puts one area on each sheet that shows data and keeps a pointer to the data module, which
// therefore has to outlive the window. Call it once, before attachDialogs: a second call would lay
// a second set of areas over the first.
void Tgl::attachDataModule(Tfdb& fdb)
{
    m_fdb = &fdb;
    m_documents = new DocumentsArea(TabSheet1, fdb);
    m_declarations = new DeclarationsArea(TabSheet5, fdb);
    m_fleet = new FleetArea(TabSheet8, fdb);
    m_employees = new EmployeesArea(TabSheet2, fdb);
    m_personnelFiles = new PersonnelFilesArea(TabSheet4, fdb);
    m_contractors = new ContractorsArea(TabSheet3, fdb);
    m_downloads = new DownloadsArea(TabSheet9, downloadsFolder(), m_shell);
    m_backup = new DataBackup(fdb, this);
    connect(&fdb, &Tfdb::refreshFailed, this, [this](const QString& text) { Messages::warning(this, text); });
    // Comes at the end of DataBackup::restoreFrom, when the connections and datasets are open
    // again. What is left to do here is what the data module does not know of: the extended
    // columns, the filter of the absence lists, the category tree and a start-up that had stopped.
    connect(m_backup, &DataBackup::restored, this, [this] {
        if (m_features.extended && m_fdb->adauta.connection().isConnected() && addExtendedColumns(*m_fdb))
            for (Dataset* d : {&m_fdb->adauta, &m_fdb->adoc, &m_fdb->adac, &m_fdb->adnw, &m_fdb->adwin, &m_fdb->adprac,
                               &m_fdb->adurlopy, &m_fdb->adakta}) {
                d->close(); // a restored older file gained the columns after the datasets read it
                d->open();
            }
        if (m_employees->isInUse())
            m_employees->refilterAbsences(); // the absence lists reopened under the previous employee's filter
        // The tree file belongs to the backup when it lies in the data folder, so the restore may
        // have just replaced it; the tree on the screen would otherwise still be the old one.
        m_documents->loadCategoryTree(m_profile.treeFile);
        // A restore is the way to repair an installation whose start-up failed: the start-up goes on.
        if (m_stepsDone < lastStartUpStep)
            runGuarded(this, [this] { resumeStartUp(); });
    });
    connect(m_documents, &DocumentsArea::documentDoubleClicked, this,
            [this] { runGuarded(this, [this] { DBGrid2DblClick(); }); });
    connect(m_declarations, &DeclarationsArea::formDoubleClicked, this,
            [this] { runGuarded(this, [this] { DBGrid4DblClick(); }); });
}

// Replaces the fetcher as a whole, since the address is given to it when it is made. The previous
// one is deleted by the assignment.
void Tgl::setDocumentServer(const QString& address)
{
    m_documentServer = address;
    m_fetcher = std::make_unique<DocumentFetcher>(*WebCopy1, m_shell, address);
}

QString Tgl::downloadsFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("Pobrane"));
}

QString Tgl::declarationsFolder() const
{
    return QDir(downloadsFolder()).filePath(QStringLiteral("e-deklaracje"));
}

// Opens the current document of the list. A double click can also land on a grid without records,
// where there is no name or path to read, hence the test first.
void Tgl::DBGrid2DblClick()
{
    Dataset& addok = m_fdb->addok;
    if (addok.isEmpty())
        return;
    // The server's folder is derived from the ribbon's caption, so that caption is more than
    // decoration: step 2 of the start-up sets it from the edition's profile, and changing it
    // elsewhere would change where documents are fetched from.
    m_fetcher->fetchOrOpen(addok.fieldValue(QStringLiteral("nazwa")), addok.fieldValue(QStringLiteral("patch")),
                           DocumentFetcher::serverFolderFor(AdvToolBarPager1->caption()), downloadsFolder(), this);
}

// Works as DBGrid2DblClick does, but with a fixed server folder whatever the edition, and with its
// own subfolder of the downloads on the disk.
void Tgl::DBGrid4DblClick()
{
    Dataset& addekl = m_fdb->addekl;
    if (addekl.isEmpty())
        return;
    m_fetcher->fetchOrOpen(addekl.fieldValue(QStringLiteral("nazwa")), addekl.fieldValue(QStringLiteral("patch")),
                           QStringLiteral("deklaracje/"), declarationsFolder(), this);
}

// Shared by the six buttons of the declaration forms. Page 4 is not in registerAreas, so no right
// is asked for, and the page is changed first so that the filtered list appears on it.
void Tgl::showFamily(const QString& letters)
{
    showWorkArea(4);
    m_declarations->showFamily(letters);
}

void Tgl::AdvToolBarButton10Click()
{
    showFamily(QStringLiteral("CIT"));
}
void Tgl::AdvToolBarButton9Click()
{
    showFamily(QStringLiteral("PIT"));
}
void Tgl::AdvToolBarButton8Click()
{
    showFamily(QStringLiteral("UPL"));
}
void Tgl::AdvToolBarButton7Click()
{
    showFamily(QStringLiteral("UPO"));
}
void Tgl::AdvToolBarButton6Click()
{
    showFamily(QStringLiteral("VAT"));
}
void Tgl::AdvToolBarButton5Click()
{
    showFamily(QStringLiteral("INNE"));
}

// An area that does not exist yet is passed over without a word, and nothing hands it the dialogs
// later; that is why attachDataModule has to run first.
void Tgl::attachDialogs(const Dialogs& dialogs)
{
    m_dialogs = dialogs;
    if (m_fleet)
        m_fleet->setCard(dialogs.dauta);
    // The employee dialog's test stands for all four: a set without dprac gives the staff's area
    // none of the absence dialogs either.
    if (m_employees && dialogs.dprac)
        m_employees->setDialogs(dialogs.dprac, dialogs.spozn, dialogs.l44, dialogs.urlopy1);
    if (m_personnelFiles)
        m_personnelFiles->setDialog(dialogs.akta);
    // Goes through whenMade because the personnel file's dialog may not have been built at this
    // point. The lambda holds its own copy of the employment dialog's handle, so it does not
    // depend on the lifetime of the argument.
    dialogs.akta.whenMade([zatrud = dialogs.zatrud](Takta& akta) { akta.setEmploymentDialog(zatrud); });
    if (m_contractors)
        m_contractors->setDialog(dialogs.dkontr);
}

// Nothing is built here: each entry holds a function that makes its dialog when it is needed, with
// this window as the owner. The functions read m_fdb when they run, so the data module must be
// attached by the first use of a dialog, not necessarily by this call.
Dialogs Tgl::dialogsOnFirstUse()
{
    Dialogs d;
    d.dprac = FirstUse<Tdprac>([this] { return new Tdprac(*m_fdb, this); });
    d.dkontr = FirstUse<Tdkontr>([this] { return new Tdkontr(*m_fdb, this); });
    d.instr = FirstUse<Tinstr>([this] { return new Tinstr(m_shell, this); });
    d.szukdok = FirstUse<Tszukdok>([this] { return new Tszukdok(*m_fdb, this); });
    d.akta = FirstUse<Takta>([this] { return new Takta(*m_fdb, this); });
    d.dauta = FirstUse<Tdauta>([this] { return new Tdauta(*m_fdb, this); });
    d.spozn = FirstUse<Tspozn>([this] { return new Tspozn(*m_fdb, this); });
    d.l44 = FirstUse<Tl44>([this] { return new Tl44(*m_fdb, this); });
    d.urlopy1 = FirstUse<Turlopy1>([this] { return new Turlopy1(*m_fdb, this); });
    d.zatrud = FirstUse<Tzatrud>([this] { return new Tzatrud(*m_fdb, this); });
    return d;
}

// Ties the handler names written in the ribbon's layout to the methods. The key has to match the
// layout letter for letter: buildRibbon connects nothing for a name it does not find here, and the
// button is then there but does nothing.
QHash<QString, std::function<void()>> Tgl::handlers()
{
    return {
        {QStringLiteral("AdvToolBarButton11Click"), [this] { AdvToolBarButton11Click(); }},
        {QStringLiteral("AdvToolBarButton12Click"), [this] { AdvToolBarButton12Click(); }},
        {QStringLiteral("AdvToolBarButton14Click"), [this] { AdvToolBarButton14Click(); }},
        {QStringLiteral("AdvToolBarButton13Click"), [this] { AdvToolBarButton13Click(); }},
        {QStringLiteral("AdvGlowButton26Click"), [this] { AdvGlowButton26Click(); }},
        {QStringLiteral("AdvGlowButton27Click"), [this] { AdvGlowButton27Click(); }},
        {QStringLiteral("AdvGlowButton28Click"), [this] { AdvGlowButton28Click(); }},
        {QStringLiteral("AdvGlowButton38Click"), [this] { AdvGlowButton38Click(); }},
        {QStringLiteral("AdvGlowButton29Click"), [this] { AdvGlowButton29Click(); }},
        {QStringLiteral("AdvGlowButton50Click"), [this] { AdvGlowButton50Click(); }},
        {QStringLiteral("AdvGlowButton52Click"), [this] { AdvGlowButton52Click(); }},
        {QStringLiteral("AdvGlowButton53Click"), [this] { AdvGlowButton53Click(); }},
        {QStringLiteral("AdvGlowButton54Click"), [this] { AdvGlowButton54Click(); }},
        {QStringLiteral("AdvGlowButton56Click"), [this] { AdvGlowButton56Click(); }},
        {QStringLiteral("AdvGlowButton36Click"), [this] { AdvGlowButton36Click(); }},
        {QStringLiteral("AdvGlowButton37Click"), [this] { AdvGlowButton37Click(); }},
        {QStringLiteral("AdvGlowButton39Click"), [this] { AdvGlowButton39Click(); }},
        {QStringLiteral("AdvGlowButton48Click"), [this] { AdvGlowButton48Click(); }},
        {QStringLiteral("AdvGlowButton45Click"), [this] { AdvGlowButton45Click(); }},
        {QStringLiteral("AdvToolBarButton10Click"), [this] { AdvToolBarButton10Click(); }},
        {QStringLiteral("AdvToolBarButton9Click"), [this] { AdvToolBarButton9Click(); }},
        {QStringLiteral("AdvToolBarButton8Click"), [this] { AdvToolBarButton8Click(); }},
        {QStringLiteral("AdvToolBarButton7Click"), [this] { AdvToolBarButton7Click(); }},
        {QStringLiteral("AdvToolBarButton6Click"), [this] { AdvToolBarButton6Click(); }},
        {QStringLiteral("AdvToolBarButton5Click"), [this] { AdvToolBarButton5Click(); }},
        {QStringLiteral("AdvToolBarButton2Click"), [this] { AdvToolBarButton2Click(); }},
        {QStringLiteral("AdvToolBarButton3Click"), [this] { AdvToolBarButton3Click(); }},
        {QStringLiteral("AdvToolBarButton1Click"), [this] { AdvToolBarButton1Click(); }},
        {QStringLiteral("AdvToolBarButton4Click"), [this] { AdvToolBarButton4Click(); }},
        {QStringLiteral("BackupButtonClick"), [this] { BackupButtonClick(); }},
        {QStringLiteral("RestoreButtonClick"), [this] { RestoreButtonClick(); }},
        {QStringLiteral("TerminyButtonClick"), [this] { TerminyButtonClick(); }},
        {QStringLiteral("KoszButtonClick"), [this] { KoszButtonClick(); }},
    };
}

// Builds from the layout tables in three passes, pages, tool bars and buttons, each finding its
// holder among what the pass before made. Pages are keyed by their number: after the second
// addPage the count is 2, so that page is stored under "1", and a tool bar whose entry says page 1
// goes there, or into its inner page where it has one. An entry that names a holder not made would
// dereference null.
void Tgl::buildRibbon()
{
    const auto& pages = ribbonPages();
    QHash<QString, RibbonPage*> holders;
    for (const RibbonPageEntry& entry : pages) {
        RibbonPage* page = AdvToolBarPager1->addPage(QLatin1String(entry.name), QString::fromUtf8(entry.caption));
        holders.insert(QString::number(AdvToolBarPager1->pageCount() - 1),
                       entry.innerName
                           ? page->addInnerPage(QLatin1String(entry.innerName), QString::fromUtf8(entry.innerCaption))
                           : page);
    }
    // The first page starts hidden; step 2 of FormShow shows it again where the build has
    // showDatabases set.
    AdvToolBarPager1->setPageVisible(0, false);

    QHash<QString, RibbonToolBar*> bars;
    for (const RibbonToolBarEntry& entry : ribbonToolBars())
        bars.insert(QLatin1String(entry.name),
                    holders.value(QString::number(entry.page))
                        ->addToolBar(QLatin1String(entry.name), QString::fromUtf8(entry.caption)));

    const auto actions = handlers();
    for (const RibbonButtonEntry& entry : ribbonButtons()) {
        QToolButton* button = bars.value(QLatin1String(entry.toolbar))
                                  ->addButton(QLatin1String(entry.name), QString::fromUtf8(entry.caption),
                                              ribbonIcon(QLatin1String(entry.icon)),
                                              entry.accessible ? QString::fromUtf8(entry.accessible) : QString());
        const auto action = actions.value(QLatin1String(entry.handler));
        if (action)
            connect(button, &QToolButton::clicked, this, [this, action] { runGuarded(this, action); });
        // Kept in a list as well as hidden, so that step 2 can show them together once the
        // extended features are known to be on.
        if (entry.extended) {
            button->hide();
            m_extendedButtons << button;
        }
    }
    AdvToolBarPager1->setActivePage(2);
}

// Finds a button by its object name and gives null when there is none. The callers in this window
// use the result directly, so a button renamed in the layout has to be renamed in their strings
// too.
QToolButton* Tgl::ribbonButton(const QString& name) const
{
    return AdvToolBarPager1->findChild<QToolButton*>(name);
}

void Tgl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Set before the timer is started: the window can be hidden and shown again before the queued
    // call runs, and the start-up must not be queued twice.
    m_shown = true;
    // Runs once the window is on the screen, so an error box has a window to stand over.
    QTimer::singleShot(0, this, [this] { runGuarded(this, [this] { FormShow(); }); });
}

// Runs one numbered piece of the start-up and records it only after the work has returned. If step
// 7 throws, m_stepsDone stays 6; a resumed start-up then has m_resumeFrom at 7, passes over 1 to 6
// and runs 7 again from its beginning. The work of a step must therefore bear being repeated after
// it got halfway, and the numbers must rise in the order of the calls.
void Tgl::step(int number, const std::function<void()>& work)
{
    if (number < m_resumeFrom)
        return;
    work();
    m_stepsDone = number;
}

// Everything outside step() runs again when a stopped start-up is resumed, while finished steps
// are passed over. Code that may happen once only needs a step or a flag of its own, as the search
// lines have. An error leaves through the caller's runGuarded, with the later steps not done.
void Tgl::FormShow()
{
    m_shown = true; // once per window, also when called before the window shows
    // A resumed run arrives with m_resumeFrom at 1 or more and has to keep its count; a run from
    // the beginning starts counting at zero.
    if (m_resumeFrom == 0)
        m_stepsDone = 0;
    if (!m_fdb)
        throw Error(QStringLiteral("Brak modułu danych."));
    Tfdb& fdb = *m_fdb;
    // The registers' features beyond the editions' windows: leave counted, identifiers checked, the import.
    if (m_features.extended) {
        m_employees->setExtended(true);
        m_contractors->setExtended(true);
        m_fleet->setExtended(true);
        m_dialogs.akta.whenMade([](Takta& akta) {
            akta.setIdentifierChecks(true);
            akta.setDeadlinePage(true);
            akta.setRetentionPage(true);
            akta.setLeaveFields(true);
            akta.setAccessLog(true);
        });
        m_dialogs.dkontr.whenMade([](Tdkontr& dkontr) { dkontr.setIdentifierChecks(true); });
        m_dialogs.l44.whenMade([](Tl44& l44) { l44.setExtended(true); });
        // Every window titled in words a person reads, in the taskbar and to a screen reader.
        const auto inWords = [](OkCancelDialog& dialog) { dialog.setTitledInWords(true); };
        m_dialogs.dprac.whenMade(inWords);
        m_dialogs.dkontr.whenMade(inWords);
        m_dialogs.akta.whenMade(inWords);
        m_dialogs.dauta.whenMade(inWords);
        m_dialogs.spozn.whenMade(inWords);
        m_dialogs.l44.whenMade(inWords);
        m_dialogs.urlopy1.whenMade(inWords);
        m_dialogs.zatrud.whenMade(inWords);
        m_dialogs.szukdok.whenMade([](Tszukdok& szukdok) { szukdok.setTitledInWords(true); });
        // The deadlines are handed the function that finds leave carried over from the leave
        // register. It captures nothing, so it stays usable whatever becomes of this window.
        Deadlines::setCarriedLeave([](const Deadlines::Sources& s, const QDate& today) {
            return LeaveRegister::carriedLeft({s.employees, s.files, s.leave, s.sick, s.employment}, today);
        });
        // Turns each personnel file that is due into a line of the deadline list. The line's id is
        // the file's, which openDeadline passes on to editFileDeadlines, and its policy field
        // carries the document here, not a vehicle's policy.
        Deadlines::setFileKeeping([](Tfdb& fdb) {
            std::vector<Deadline> found;
            for (const FileKeeping::Due& d : FileKeeping::due(fdb)) {
                Deadline line{d.partE ? Deadline::Kind::PartE : Deadline::Kind::Retention, d.file, d.person, d.date};
                line.policy = d.document;
                line.note = d.note;
                found.push_back(line);
            }
            return found;
        });
        // A resumed start-up comes through here again, and without the flag each grid would get a
        // second search line, undo bar and history button.
        if (!m_searchLines) {
            m_searchLines = true;
            // The order of the four lines is a contract with setUpHistory, which takes them by
            // position: 0 staff, 1 contractors, 2 personnel files, 3 vehicles.
            setUpHistory({GridFilter::addAbove(m_employees->DBGrid1, QStringLiteral("pracownicy")),
                          GridFilter::addAbove(m_contractors->DBGrid3, QStringLiteral("kontrahenci")),
                          GridFilter::addAbove(m_personnelFiles->DBGrid5, QStringLiteral("akta osobowe")),
                          GridFilter::addAbove(m_fleet->DBGrid6, QStringLiteral("pojazdy"))});
            // Must come before step 2, because it leaves the vehicle card's part in
            // m_attachVehicle for that step to pick up.
            setUpAttachments();
        }
    }

    step(1, [this] {
        soft = m_buildTitle;
        if (m_features.extended)
            setWindowTitle(QStringLiteral("Rendo2 – %1").arg(soft));
    });
    step(2, [this] {
        m_profile = editionProfile(soft);
        AdvToolBarPager1->setCaption(m_profile.mainCaption);
        AdvToolBarPager1->setPageCaption(1, m_profile.page1Caption);
        for (int page : m_profile.hiddenPages)
            AdvToolBarPager1->setPageVisible(page, false);
        AdvToolBarPager1->setActivePage(m_profile.firstRibbonPage);
        // Stands after the loop over the profile's hidden pages, so the build option wins even
        // where a profile lists page 0.
        if (m_features.showDatabases)
            AdvToolBarPager1->setPageVisible(0, true); // a build option opens the registers to the user
        if (m_features.extended) {
            // Shown here, before step 7: applyRights only hides buttons, and showing them after it
            // would bring back those that the login has no right to.
            for (QToolButton* button : std::as_const(m_extendedButtons))
                button->show();
            m_dialogs.dauta.whenMade([](Tdauta& dauta) { dauta.setExtended(true); });
            // The exchange empties m_attachVehicle as it registers the function, so running step 2
            // once more does not put a second panel on the card.
            if (m_attachVehicle)
                m_dialogs.dauta.whenMade(std::exchange(m_attachVehicle, {}));
        }
    });
    {
        // Known from here on, so that a backup is possible also when a later step fails. The tree is read from
        // the working folder; it belongs to the backup where that is the installation's.
        const bool treeHere = QFileInfo(m_profile.treeFile).absoluteFilePath() == fdb.filePath(m_profile.treeFile);
        m_backup->setEdition(soft, WebUpdate::installedVersion(m_folder, m_update.version),
                             treeHere ? QStringList{m_profile.treeFile} : QStringList{});
        // Each connection is paired with the file it ends up on. In an edition that reopens on
        // rolnik.db, step 5 opens documentDatabase first and step 6 moves the same connection;
        // naming the first file here would make the backup take the connection for a closed one,
        // as it compares databasePath() with this name, and would make a restore reopen the wrong
        // file.
        std::vector<DataBackup::DatabaseFile> databases{
            {&fdb.adConnection1, m_profile.reopenOnRolnik ? QStringLiteral("rolnik.db") : m_profile.documentDatabase},
            {&fdb.adConnection2, QStringLiteral("rendo.db")},
            {&fdb.aDConnection3, DataBackup::declarationsFile()},
            {&fdb.aDConnection4, QStringLiteral("auta.db")}};
        if (m_features.extended) // the documents kept with the records
            databases.push_back({&fdb.adZalaczniki, Tfdb::attachmentsFile()});
        // Has to precede step 3: the recovery may move only the files that this list and
        // setEdition name.
        m_backup->setDatabases(databases);
    }
    step(3, [&] {
        // Before any file is opened: a connection would create an empty file where a restore keeps the real one.
        // An interrupted update first: its files are the program's, the restore's are the data.
        const QString updateNote = WebUpdate::recoveryMessage(WebUpdate::recover(m_folder));
        if (!updateNote.isEmpty())
            Messages::information(this, updateNote);
        const Backup::Recovery recovery = m_backup->recover();
        if (recovery.foundAnything())
            Messages::information(this, recovery.message());
        // Remembered for step 9, which passes it on to reclaimAttachments and clears it. As a
        // member it survives a failure in between: a resumed start-up passes over step 3 but still
        // knows that a restore was completed.
        m_reclaimAll = recovery.outcome == Backup::Recovery::Outcome::Completed;
        fdb.replaceDeclarations();
    });
    step(4, [this] { m_documents->createSplitter(); });
    step(5, [&] { fdb.setUpConnection(fdb.adConnection1, m_profile.documentDatabase); });
    step(6, [&] {
        QToolButton* portal = ribbonButton(QStringLiteral("AdvGlowButton29"));
        portal->setText(QStringLiteral("Potral budowlany"));
        if (m_profile.reopenOnRolnik) {
            fdb.setUpConnection(fdb.adConnection1, QStringLiteral("rolnik.db"));
            portal->setText(QStringLiteral("E-kontor QZ"));
        }
        // Set after the condition, so that a screen reader gets the final caption in either kind
        // of edition.
        portal->setAccessibleName(portal->text());
    });
    // The order inside this step is a chain: the files are opened, then the server where one is
    // set, then missing columns are added, then the login's rights are applied. Only after that
    // does step 8 open the datasets, which read the columns as they find them.
    step(7, [&] {
        fdb.setUpConnection(fdb.adConnection2, QStringLiteral("rendo.db"));
        fdb.setUpConnection(fdb.aDConnection3, QStringLiteral("deklaracje.db"));
        fdb.setUpConnection(fdb.aDConnection4, QStringLiteral("auta.db"));
        if (m_features.extended)
            fdb.setUpConnection(fdb.adZalaczniki, Tfdb::attachmentsFile());
        fdb.setUpServer(); // only where a setting file names a server for the registers
        // Before the datasets read the tables, where they are kept. A file that refuses keeps the card to the
        // columns it has; a server's refusal tells what its administrator should do.
        QString refused;
        if (m_features.extended && !addExtendedColumns(fdb, &refused) && fdb.usesServer())
            Messages::warning(this, refused);
        // Belongs after setUpServer, when it is settled whether the registers come from a server,
        // and before step 12, which chooses the first page by the same rights.
        applyRights();
    });
    step(8, [&] {
        fdb.openDatasets(); // nothing filtered yet: the absence lists are filtered when their area is first shown
    });
    step(9, [&] {
        fdb.seedIds();
        // What an add a crash or a full disk stopped left of a document's content (and, after a restore the start-up
        // finished, all that its files no longer name).
        if (m_features.extended)
            fdb.reclaimAttachments(std::exchange(m_reclaimAll, false));
    });
    step(10, [this] {
        m_documents->setStartFonts();
        m_declarations->setStartFonts();
    });
    // With the tab bar hidden, pages change through the ribbon and through code; the indexes stay
    // as they were, since hiding the bar removes no page.
    step(11, [this] {
        PageControl1->tabBar()->hide();
        PageControl1->setCurrentIndex(0);
    });
    // The edition's first area, or the empty one where the login may not read its register.
    step(12, [this] {
        // Asks mayShowWorkArea instead of calling showWorkArea, so that a missing right picks
        // another page and does not end the start-up with an error. Index 8 is TabSheet10, on
        // which attachDataModule places no area.
        PageControl1->setCurrentIndex(mayShowWorkArea(m_profile.firstWorkArea) ? m_profile.firstWorkArea : 8);
    });
    // The last step's number is what the restore handler and the offer of keys compare m_stepsDone
    // with to tell a finished start-up. A step added later must go before it and have a lower
    // number.
    step(lastStartUpStep, [this] { m_documents->loadCategoryTree(m_profile.treeFile); });
    // What is overdue or close shows itself, beside the window, without stopping anyone: counted on another thread
    // once the registers are read, while the window shows and takes the user's keys.
    if (m_features.extended && m_stepsDone == lastStartUpStep && deadlines()) {
        // Connected before the count is started, so its end cannot be missed, and for a single
        // signal: later refreshes, which the user asks for, do not make the window come up by
        // itself.
        connect(
            m_deadlines, &Tterminy::refreshed, this,
            [this] {
                if (!m_deadlines->anyUrgent())
                    return;
                // It comes while the user may be typing: the keys stay where they go.
                m_deadlines->setAttribute(Qt::WA_ShowWithoutActivating);
                // The attribute is on for this one show and taken off right after, so that
                // TerminyButtonClick, which opens the same window on request, still gives it the
                // keyboard.
                m_deadlines->show();
                m_deadlines->setAttribute(Qt::WA_ShowWithoutActivating, false);
            },
            Qt::SingleShotConnection);
        m_deadlines->refreshInBackground();
    }
}

// Called when a restore has replaced the data of an installation whose start-up had stopped. With
// m_stepsDone at 6 it sets m_resumeFrom to 7 and runs FormShow again. The guard puts m_resumeFrom
// back to 0 also when a step throws once more; m_stepsDone then still tells where the next attempt
// begins.
void Tgl::resumeStartUp()
{
    m_resumeFrom = m_stepsDone + 1;
    const auto done = qScopeGuard([this] { m_resumeFrom = 0; });
    FormShow();
}

// The right is asked for before the page is changed, so a refusal raised there leaves the user on
// the page they were on. Without a data module there are no rights to ask and the page simply
// changes.
void Tgl::showWorkArea(int index)
{
    for (const RegisterArea& area : registerAreas)
        if (area.index == index && m_fdb)
            m_fdb->rights().require(QLatin1String(area.table), Rights::Operation::Read);
    PageControl1->setCurrentIndex(index);
}

// The same question as in showWorkArea, answered with yes or no for code that has to choose. Pages
// outside registerAreas are allowed, and so is each page while no data module is attached.
bool Tgl::mayShowWorkArea(int index) const
{
    for (const RegisterArea& area : registerAreas)
        if (area.index == index && m_fdb)
            return m_fdb->rights().mayRead(QLatin1String(area.table));
    return true;
}

// Takes away the pages and buttons of registers that the login may not read. It only hides and
// never shows again, so it relies on running after step 2 has shown the extended buttons. Hiding
// is for the eye; showWorkArea still asks for the right itself.
void Tgl::applyRights()
{
    const Rights& rights = m_fdb->rights();
    for (const RegisterArea& area : registerAreas) {
        const bool may = rights.mayRead(QLatin1String(area.table));
        PageControl1->setTabVisible(area.index, may);
        if (!may)
            ribbonButton(QLatin1String(area.button))->hide();
    }
    // "Terminy" lists the deadlines of the registers the login reads: of none, there is nothing to list.
    const bool anyDeadlines = rights.mayRead(QStringLiteral("auta")) ||
                              rights.mayRead(QLatin1String(Tables::employees)) ||
                              rights.mayRead(QLatin1String(Tables::personnelFiles));
    if (!anyDeadlines)
        ribbonButton(QStringLiteral("TerminyButton1"))->hide();
    // The fleet's ribbon page is the fleet's.
    if (!rights.mayRead(QStringLiteral("auta"))) {
        ribbonButton(QStringLiteral("TerminyButton2"))->hide();
        AdvToolBarPager1->setPageVisible(3, false);
        // The ribbon must not be left standing on the page just hidden, so the first visible one
        // is taken: with pages 0 and 1 hidden as well, that is page 2. When the login stands on
        // another page, nothing moves.
        if (AdvToolBarPager1->activePage() == 3)
            for (int page = 0; page < AdvToolBarPager1->pageCount(); ++page)
                if (AdvToolBarPager1->isPageVisible(page)) {
                    AdvToolBarPager1->setActivePage(page);
                    break;
                }
    }
    // A backup holds every register, and a restore replaces every one.
    QStringList all;
    // Collected from the schema and not written out here, so a table added to the registers counts
    // at once. One table the login may not read is enough to hide all four buttons.
    for (const auto& [table, columns] : serverTables(Connection::Schema::Registers))
        all << table;
    if (!rights.mayReadAll(all))
        for (const char* name : {"BackupButton1", "BackupButton2", "RestoreButton1", "RestoreButton2"})
            ribbonButton(QLatin1String(name))->hide();
    m_employees->followRights();
    m_personnelFiles->followRights();
    m_contractors->followRights();
    m_fleet->followRights();
}

void Tgl::dodajid()
{
    if (m_fdb)
        m_fdb->advanceId();
}

void Tgl::AdvToolBarButton11Click()
{
    showWorkArea(0);
}
// Searches for documents by name. The box is emptied before each use, as the same dialog serves
// every search.
void Tgl::AdvToolBarButton12Click()
{
    if (!m_dialogs.szukdok || !m_documents)
        return;
    Tszukdok& szukdok = *m_dialogs.szukdok;
    szukdok.Edit1->clear();
    // The dialog's result is not asked for: whatever text stands in Edit1 when it closes is
    // searched, so how the dialog leaves that field on cancelling decides what the list shows.
    szukdok.exec();
    const int found = m_documents->searchByName(szukdok.Edit1->text());
    // The page is changed before the message, so the user sees the list behind it, also when
    // nothing was found.
    showWorkArea(0);
    if (found == 0)
        Messages::information(this, QStringLiteral("nie znalazłem żadnego dokumentu"));
}

void Tgl::AdvToolBarButton14Click()
{
    m_downloads->showDownloads();
    showWorkArea(6);
}

void Tgl::AdvToolBarButton13Click()
{
    if (m_dialogs.instr)
        m_dialogs.instr->showHelp();
}

void Tgl::AdvToolBarButton2Click()
{
    showWorkArea(1);
}
void Tgl::AdvToolBarButton3Click()
{
    showWorkArea(2);
}
void Tgl::AdvToolBarButton1Click()
{
    showWorkArea(3);
}
void Tgl::AdvToolBarButton4Click()
{
    showWorkArea(7);
}

AboutFacts Tgl::aboutFacts() const
{
    AboutFacts facts;
    // soft is filled by step 1, so before that, or when FormShow threw earlier, the title given to
    // the constructor stands in and the box still names the program.
    facts.edition = soft.isEmpty() ? m_buildTitle : soft;
    facts.version = WebUpdate::installedVersion(m_folder, m_update.version);
    facts.dataFolder = QDir::toNativeSeparators(m_folder);
    const bool onServer = m_fdb && m_fdb->usesServer();
    facts.registers = registersPlace(onServer, onServer ? m_fdb->adSerwer.params() : QStringList());
    facts.libraries = programLibraries();
    return facts;
}

// open() returns at once and the box deletes itself when it is closed, so the pointer returned is
// good only while the box is open. Without the extended features the result is null.
AboutBox* Tgl::AdvShapeButton1Click()
{
    if (!m_features.extended)
        return nullptr; // the orb of the editions' window does nothing
    auto* box = new AboutBox(aboutFacts(), this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

void Tgl::AdvToolBarPager1CloseButtonClick()
{
    if (m_fdb)
        m_fdb->adConnection2.disconnect();
    // A function held in a member, set by the constructor to QCoreApplication::quit(). That only
    // asks the event loop to end, so the code after such a call still runs.
    m_terminate();
}

// Gives the one browser of this window, or null after telling the user why there is none. A
// failure leaves m_browser null, so the next link tries to load the plugin again.
QWidget* Tgl::webBrowser()
{
    if (!m_browser) {
        // Made on first use, from a plugin: the browser engine is heavy, and most sessions never open a link.
        const QString name = QStringLiteral("librendo_browser.so");
        // Looked for beside the program first, and in the build's plugin folder only when no such
        // file is there. The loader may go out of scope after use: QPluginLoader does not unload
        // the library when it is destroyed, so the browser's code stays in place.
        QPluginLoader loader(QDir(QCoreApplication::applicationDirPath()).filePath(name));
        if (!QFile::exists(loader.fileName()))
            loader.setFileName(QDir(QStringLiteral(RENDO_BUILD_PLUGINS)).filePath(name));
        // Null in two cases, when the library did not load and when its object does not implement
        // BrowserFactory; both are caught by the one test below.
        auto* factory = qobject_cast<BrowserFactory*>(loader.instance());
        if (!factory) {
            Messages::error(this, QStringLiteral("Nie można uruchomić przeglądarki: %1").arg(loader.errorString()));
            return nullptr;
        }
        // The sheet is the browser's parent and owns it. The layout is made in the same block, so
        // TabSheet6 gets it once, together with the browser.
        m_browser = factory->createBrowser(TabSheet6);
        m_browser->setObjectName(QStringLiteral("WebBrowser1"));
        m_browser->setAccessibleName(QStringLiteral("Przeglądarka"));
        auto* layout = new QVBoxLayout(TabSheet6);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_browser);
    }
    return m_browser;
}

void Tgl::navigate(const QUrl& address)
{
    QWidget* browser = webBrowser();
    if (!browser)
        return;
    // The plugin's widget is a QWebEngineView, and setting its "url" property loads the page.
    // Going through the property lets this window hold a plain QWidget and do without the web
    // engine's headers.
    browser->setProperty("url", address);
    showWorkArea(5);
}

void Tgl::AdvGlowButton26Click()
{
    navigate(m_links.translator);
}
void Tgl::AdvGlowButton27Click()
{
    navigate(m_links.maps);
}
void Tgl::AdvGlowButton28Click()
{
    navigate(m_links.legalActs);
}
void Tgl::AdvGlowButton38Click()
{
    navigate(m_links.news);
}
void Tgl::AdvGlowButton29Click()
{
    navigate(m_links.portal);
} // whatever the button's caption reads
void Tgl::AdvGlowButton50Click()
{
    navigate(m_links.cpvCodes);
}
void Tgl::AdvGlowButton52Click()
{
    navigate(m_links.euProcurement);
}
void Tgl::AdvGlowButton53Click()
{
    navigate(m_links.eAuctions);
}
void Tgl::AdvGlowButton54Click()
{
    navigate(m_links.eBidding);
}
void Tgl::AdvGlowButton56Click()
{
    navigate(m_links.polishProcurement);
}

// An empty name means that AddOns::textEditor() found no editor, hence the first message; the
// other add-ons pass a path. The test comes first in the condition, so the shell is not asked to
// run an empty name.
void Tgl::launch(const QString& program)
{
    if (program.isEmpty() || !m_shell.run(program, Shell::Show::Normal, this))
        Messages::error(
            this, program.isEmpty()
                      ? QStringLiteral("Nie można uruchomić programu: nie znaleziono edytora tekstu.")
                      : QStringLiteral("Nie można uruchomić programu „%1”.").arg(QDir::toNativeSeparators(program)));
}

void Tgl::AdvGlowButton36Click()
{
    launch(AddOns::scheduler(m_folder));
}
void Tgl::AdvGlowButton37Click()
{
    launch(AddOns::textEditor());
}
void Tgl::AdvGlowButton39Click()
{
    launch(AddOns::estimating(m_folder));
}
void Tgl::AdvGlowButton48Click()
{
    launch(AddOns::calculations(m_folder));
}

void Tgl::AdvGlowButton45Click()
{
    Button1->click();
}

// The history of the registers, the bar that takes back the last change, the bin: the extended features.
void Tgl::setUpHistory(const std::array<GridFilter*, 4>& searchLines)
{
    Tfdb& fdb = *m_fdb;
    // Given to each undo bar, so that after a change is taken back the datasets over the tables
    // concerned are read again and the grids follow.
    const auto reread = [this](Connection& connection, const QStringList& tables) {
        m_fdb->reread(connection, tables);
    };
    const auto bar = [&reread](DBGrid* grid) {
        UndoBar* undo = UndoBar::addBelow(grid);
        undo->setReread(reread);
        return undo;
    };
    m_employees->setUndoBar(bar(m_employees->DBGrid1));
    m_contractors->setUndoBar(bar(m_contractors->DBGrid3));
    m_personnelFiles->setUndoBar(bar(m_personnelFiles->DBGrid5));
    m_fleet->setUndoBar(bar(m_fleet->DBGrid6));

    // "Historia zmian" of each register in its work area, at the end of its search line (the buttons' strip has
    // no room left on a small screen): every change of its tables, to be narrowed.
    const auto registerHistory = [this](GridFilter* line, const QString& name, Dataset& shown,
                                        const QStringList& tables) {
        QPushButton* button = glowButton(name, QStringLiteral("Historia zmian"), line);
        button->setAccessibleName(QStringLiteral("Historia zmian rejestru"));
        line->addButton(button);
        // The connection is asked for at the click and not here, because on a normal start this
        // runs before the steps that open the databases and set up the server. The dataset is held
        // by reference and has to live as long as the button.
        connectGuarded(button, &QPushButton::clicked, button, [this, &shown, tables] {
            Connection& connection = shown.connection();
            HistoryWindow window(
                {{&connection, tables}},
                [&connection](const QString& table, qint64 key) {
                    return RegisterWords::record(table, History::lastValues(connection, table, key));
                },
                this);
            ModalSeam<HistoryWindow>::run(window);
        });
    };
    registerHistory(searchLines[0], QStringLiteral("HistoryButton1"), fdb.adprac,
                    {Tables::employees, Tables::lateness, Tables::sickLeave, Tables::vacations});
    // The current employee's data on request, beside the register's history.
    if (m_employees->dataButton) {
        searchLines[0]->addButton(m_employees->dataButton);
        // The button appears only when the area has no reason to refuse; an empty text from
        // employeeDataRefusal means that it may be used.
        m_employees->dataButton->setVisible(m_employees->employeeDataRefusal().isEmpty());
    }
    registerHistory(searchLines[1], QStringLiteral("HistoryButton2"), fdb.adkontr, {Tables::contractors});
    registerHistory(searchLines[2], QStringLiteral("HistoryButton3"), fdb.adakta,
                    {Tables::personnelFiles, Tables::employment});
    registerHistory(searchLines[3], QStringLiteral("HistoryButton4"), fdb.adauta,
                    History::recordedTables(Connection::Schema::Fleet));

    // "Historia zmian" in each record's dialog: that record's changes.
    // The dialog's dataset is asked at the click: the policy dialog edits one of four tables.
    const auto recordHistory = [](OkCancelDialog& dialog, std::function<Dataset*()> shown) {
        auto* button = glowButton(QStringLiteral("HistoryButton"), QStringLiteral("Historia zmian"), &dialog);
        dialog.addStripButton(button);
        connectGuarded(button, &QPushButton::clicked, &dialog, [&dialog, shown] {
            Dataset* dataset = shown();
            // Zero stands for every case without a history to show: no dataset, no record, or a
            // record still being inserted, which has no stored key yet. All of them end in the
            // message below and not in an empty window.
            const qint64 key = !dataset || dataset->isEmpty() || dataset->state() == Dataset::State::Insert
                                   ? 0
                                   : dataset->rowKey(dataset->currentRow());
            if (key <= 0) {
                Messages::information(&dialog, QStringLiteral("Nowy rekord nie ma jeszcze historii zmian: zacznie się "
                                                              "ona, gdy rekord zostanie zapisany („Ok”)."));
                return;
            }
            HistoryWindow window(dataset->connection(), dataset->tableName(), key,
                                 RegisterWords::currentRecord(*dataset), &dialog);
            ModalSeam<HistoryWindow>::run(window);
        });
    };
    // Makes the callback for a dialog that edits the same dataset all its life. It is a function
    // returning a function: the inner one runs when the dialog is made and only then adds the
    // button.
    const auto fixed = [recordHistory](Dataset& dataset) {
        return [recordHistory, &dataset](OkCancelDialog& d) { recordHistory(d, [&dataset] { return &dataset; }); };
    };
    m_dialogs.dprac.whenMade(fixed(fdb.adprac));
    m_dialogs.dkontr.whenMade(fixed(fdb.adkontr));
    m_dialogs.akta.whenMade(fixed(fdb.adakta));
    m_dialogs.dauta.whenMade([&fdb, recordHistory](Tdauta& card) {
        recordHistory(card, [&fdb] { return &fdb.adauta; });
        card.setExtended(true); // its policy dialog, made with its extended pages
        if (Tdpolisa* policy = card.policies() ? card.policies()->dialog() : nullptr)
            recordHistory(*policy, [policy] { return policy->dataset(); });
    });
    m_dialogs.spozn.whenMade(fixed(fdb.adspoz));
    m_dialogs.l44.whenMade(fixed(fdb.adl4));
    m_dialogs.urlopy1.whenMade(fixed(fdb.adurlopy));
    m_dialogs.zatrud.whenMade(fixed(fdb.adzatr));
}

// The documents kept with the records: "Załączniki" in each record's dialog, the paper clip in the grids.
void Tgl::setUpAttachments()
{
    Tfdb& fdb = *m_fdb;
    // All seven grids get the paper clip, but only the four main registers get the search in the
    // documents below; the three absence lists have marks alone.
    for (DBGrid* grid : {m_employees->DBGrid1, m_employees->DBAdvGrid1, m_employees->DBAdvGrid2,
                         m_employees->DBAdvGrid3, m_contractors->DBGrid3, m_personnelFiles->DBGrid5, m_fleet->DBGrid6})
        m_attachmentMarks.push_back(AttachmentMarks::addTo(grid, fdb));
    for (DBGrid* grid : {m_employees->DBGrid1, m_contractors->DBGrid3, m_personnelFiles->DBGrid5, m_fleet->DBGrid6})
        m_attachmentSearches.push_back(AttachmentSearch::addTo(grid, fdb));
    const auto marksOf = [this](const QString& table) {
        const auto of = [&table](QObject* o) {
            // The cast is not checked: it relies on each mark and each search being a child of the
            // very grid it was added to. One with another kind of parent must not get into these
            // two lists.
            Dataset* d = o->parent() ? static_cast<DBGrid*>(o->parent())->datasetModel()->dataset() : nullptr;
            return d && d->tableName() == table;
        };
        for (AttachmentMarks* marks : m_attachmentMarks)
            if (of(marks))
                marks->reload();
        for (AttachmentSearch* search : m_attachmentSearches)
            if (of(search))
                search->invalidate();
    };
    // Pages from the scanners the desktop knows; the words of a PDF read once, when it is added.
    AttachmentsPanel::setScanner([](QWidget* parent) -> std::optional<Attachments::Incoming> {
        ScanDialog dialog(parent);
        // A cancelled scan gives an empty optional and not an empty document, so the panel can
        // tell that there is nothing to add.
        if (ModalSeam<ScanDialog>::run(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.document();
    });
    AttachmentsPanel::setTextReader(
        [](const Attachments::Incoming& in) { return DocumentPreview::textOf(in.bytes, in.type); });
    // Puts a panel into a dialog and links its changes to the marks, so that adding or removing a
    // document updates the clips and searches of each grid over that table. It returns the panel,
    // because the personnel file and the policy set it up further.
    const auto panel = [this, &fdb, marksOf](OkCancelDialog& dialog, Dataset& records) {
        AttachmentsPanel* p = AttachmentsPanel::addTo(dialog, fdb, records, m_shell);
        connect(p, &AttachmentsPanel::changed, this, marksOf);
        return p;
    };
    m_dialogs.dprac.whenMade([&fdb, panel](Tdprac& d) { panel(d, fdb.adprac); });
    m_dialogs.dkontr.whenMade([&fdb, panel](Tdkontr& d) { panel(d, fdb.adkontr); });
    m_dialogs.akta.whenMade([&fdb, panel](Takta& d) {
        // A personnel file's documents by its parts, each with its type and date.
        AttachmentsPanel* p = panel(d, fdb.adakta);
        p->setGroups(&DocumentParts::title);
        p->setDetails([](QWidget* parent, Attachments::Incoming& in) {
            PersonnelDocumentDialog dialog(in.name, parent);
            // On cancel the function returns false before it touches the incoming document, whose
            // part, type and date are filled in only after the user accepts.
            if (ModalSeam<PersonnelDocumentDialog>::run(dialog) != QDialog::Accepted)
                return false;
            in.part = dialog.chosenPart();
            in.kind = dialog.chosenType();
            in.date = dialog.chosenDate();
            return true;
        });
    });
    m_dialogs.spozn.whenMade([&fdb, panel](Tspozn& d) { panel(d, fdb.adspoz); });
    m_dialogs.l44.whenMade([&fdb, panel](Tl44& d) { panel(d, fdb.adl4); });
    m_dialogs.urlopy1.whenMade([&fdb, panel](Turlopy1& d) { panel(d, fdb.adurlopy); });
    m_dialogs.zatrud.whenMade([&fdb, panel](Tzatrud& d) { panel(d, fdb.adzatr); });
    // The card's pages are there once its extended features are (the next step of the start-up).
    m_attachVehicle = [&fdb, panel](Tdauta& d) {
        panel(d, fdb.adauta);
        // The policy of the card's lists: the register of the list it was opened from.
        if (Tdpolisa* policy = d.policies() ? d.policies()->dialog() : nullptr)
            panel(*policy, fdb.adoc)->followRecords([policy] { return policy->dataset(); });
    };
}

void Tgl::KoszButtonClick()
{
    if (!m_fdb)
        return;
    // The bin takes connections, not registers. With files, the staff and the vehicles have one
    // each and both are listed; where both datasets share one connection, the search keeps it from
    // being listed twice. A connection that is not open is left out.
    std::vector<Connection*> stores;
    for (Connection* c : {&m_fdb->adprac.connection(), &m_fdb->adauta.connection()})
        if (c->isConnected() && std::find(stores.begin(), stores.end(), c) == stores.end())
            stores.push_back(c);
    BinWindow bin(
        stores, [this](Connection& c, const QStringList& tables) { m_fdb->reread(c, tables); }, this);
    ModalSeam<BinWindow>::run(bin);
}

void Tgl::BackupButtonClick()
{
    m_backup->backUp();
}

void Tgl::RestoreButtonClick()
{
    m_backup->restore();
}

// Makes the deadline window at the first call and returns the same one afterwards; null only while
// no data module is attached. FormShow's condition relies on this to create the window at
// start-up.
Tterminy* Tgl::deadlines()
{
    if (!m_deadlines && m_fdb) {
        m_deadlines = new Tterminy(*m_fdb, this);
        m_deadlines->setOpener([this](const Deadline& d) { openDeadline(d); });
        m_deadlines->setDoneOpener([this](const Deadline& d) {
            // A false answer means that the vehicle was removed after the list was counted, so the
            // user is told instead of getting a card without a record.
            if (!m_fleet->recordService(d.id, d.service))
                Messages::information(m_deadlines, QStringLiteral("Tego pojazdu nie ma już w ewidencji."));
        });
    }
    return m_deadlines;
}

// Looks at the member and does not call deadlines(), so a window that was never needed is not made
// just to finish its count.
void Tgl::finishDeadlineCount()
{
    if (m_deadlines)
        m_deadlines->finishRefresh();
}

void Tgl::TerminyButtonClick()
{
    if (!deadlines())
        return;
    m_deadlines->refresh();
    m_deadlines->show();
    m_deadlines->raise();
    m_deadlines->activateWindow();
}

// Leads from a line of the list to the record behind it. The branches depend on their order:
// holidays and personnel files return first, so a line that is not an employee's can afterwards be
// taken for a vehicle's. The list may be older than the registers, so each branch that looks for a
// record has a message for one that is gone.
void Tgl::openDeadline(const Deadline& d)
{
    if (d.isHoliday()) {
        // The staff's page, and the plan of that month, where the days off are set.
        showWorkArea(1);
        m_employees->showLeavePlan(d.date);
        return;
    }
    if (d.isPersonnelFile()) {
        if (!m_personnelFiles->editFileDeadlines(d.id))
            Messages::information(m_deadlines, QStringLiteral("Tych akt osobowych nie ma już w rejestrze."));
        return;
    }
    if (!d.isEmployee()) {
        // The page of the card the deadline is on, and of a policy the very row the deadline names.
        const int page = d.kind == Deadline::Kind::Inspection ? 2
                         : d.kind == Deadline::Kind::Service  ? Tdauta::servicePage
                                                              : 5;
        // An inspection opens page 2 and a service Tdauta::servicePage, while any other kind goes
        // to page 5, where the list and the policy's key also matter. A vehicle that is still
        // there but has lost that policy gets an answer of its own.
        switch (m_fleet->editVehicle(d.id, page, d.policyList(), d.policy)) {
        case FleetArea::Opened::Card:
            break;
        case FleetArea::Opened::NoVehicle:
            Messages::information(m_deadlines, QStringLiteral("Tego pojazdu nie ma już w ewidencji."));
            break;
        case FleetArea::Opened::NoPolicy:
            Messages::information(m_deadlines,
                                  QStringLiteral("Na karcie pojazdu nie ma już tej pozycji (%1, ważna do %2). Lista "
                                                 "terminów zostanie odczytana ponownie.")
                                      .arg(d.what(), d.date.toString(shortDateFormat())));
            break;
        }
        return;
    }
    Dataset& staff = m_fdb->adprac;
    const int key = staff.columnIndex(QStringLiteral("id"));
    // Goes through the rows by hand to find the employee's key. Without an "id" column key is -1,
    // the loop does not start, and the message at the end is shown.
    for (int row = 0; row < staff.recordCount() && key >= 0 && m_dialogs.dprac; ++row) {
        // The null test is needed because a null value converts to 0, which would match a deadline
        // whose id is 0.
        if (staff.value(row, key).isNull() || staff.value(row, key).toLongLong() != d.id)
            continue;
        // AdvGlowButton5Click takes no argument, so the row has to be made the current one before
        // it is called.
        staff.setCurrentRow(row);
        m_employees->AdvGlowButton5Click();
        return;
    }
    Messages::information(m_deadlines, QStringLiteral("Tego pracownika nie ma już w ewidencji."));
}

// With the extended features a check that installed nothing returns to the work at hand, and one
// that did tells the user about the restart first. Without them the outcome is not looked at: the
// updater starts and the program ends after every check.
void Tgl::Button1Click()
{
    const UpdateOutcome outcome = runUpdateCheck(soft, m_folder, m_update, this);
    if (m_features.extended) {
        // Every installed update replaced files of the running program (the program itself, its libraries or the
        // databases it holds open), so only then must it end; after any other check the user carries on.
        if (!outcome.installed)
            return;
        Messages::information(this, restartMessage(outcome));
    }
    startUpdater(m_shell, this);
    m_terminate();
}
