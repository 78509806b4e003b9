#pragma once

#include <array>

#include "aboutbox.h"
#include "editionprofile.h"
#include "firstuse.h"
#include "updatecheck.h"
#include "weblinks.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;
class QTabWidget;
class QToolButton;
class DeclarationsArea;
class DocumentFetcher;
class ContractorsArea;
class DataBackup;
class DocumentsArea;
class DownloadsArea;
class PersonnelFilesArea;
class EmployeesArea;
class FleetArea;
class WebCopy;
class QUrl;
class Ribbon;
class Shell;
class Tfdb;
class Tdprac;
class Tdkontr;
class Tinstr;
class Tszukdok;
class Takta;
class Tdauta;
class Tspozn;
class Tl44;
class Turlopy1;
class Tzatrud;
class Tterminy;
struct Deadline;

// The ten dialogs of the window. The program has each made on its first use (Tgl::dialogsOnFirstUse); tests hand
// over the ones they made.
struct Dialogs {
    FirstUse<Tdprac> dprac{};
    FirstUse<Tdkontr> dkontr{};
    FirstUse<Tinstr> instr{};
    FirstUse<Tszukdok> szukdok{};
    FirstUse<Takta> akta{};
    FirstUse<Tdauta> dauta{};
    FirstUse<Tspozn> spozn{};
    FirstUse<Tl44> l44{};
    FirstUse<Turlopy1> urlopy1{};
    FirstUse<Tzatrud> zatrud{};
};

// The main window: the ribbon standing in for the title bar, and below it the nine work areas.
class Tgl : public QWidget
{
    Q_OBJECT
public:
    Tgl(const QString& buildTitle, const QString& executableFolder, Shell& shell, QWidget* parent = nullptr);
    ~Tgl() override;

    // What a build shows beyond an edition's own window; none of it unless a build option asks.
    struct Features {
        bool showDatabases = false; // the ribbon page "Bazy danych"
        bool extended = false;      // the program's features beyond the editions' windows
    };
    // Before the first show.
    void setFeatures(const Features& features) { m_features = features; }
    const Features& features() const { return m_features; }

    // Nothing in the window's creation uses the data module; it is attached once it exists.
    void attachDataModule(Tfdb& fdb);
    void attachDialogs(const Dialogs& dialogs);
    // Each dialog made by the window the first time it is needed, over the attached data module, and kept for the
    // rest of the run: it opens again as it was left. Most sessions never open most of them.
    Dialogs dialogsOnFirstUse();
    const Dialogs& dialogs() const { return m_dialogs; }

    QString soft; // the edition title, fixed by the first show

    Ribbon* AdvToolBarPager1;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;  // documents
    QWidget* TabSheet2;  // employees
    QWidget* TabSheet3;  // contractors
    QWidget* TabSheet4;  // personnel files
    QWidget* TabSheet5;  // declaration forms
    QWidget* TabSheet6;  // web browser
    QWidget* TabSheet9;  // downloaded files
    QWidget* TabSheet8;  // vehicles
    QWidget* TabSheet10; // empty
    QWidget* Panel5;
    QPushButton* Button1;

    // The first-show sequence; raises on the first failing step, leaving the later ones undone.
    void FormShow();
    // How many steps of the last first show completed.
    int firstShowSteps() const { return m_stepsDone; }

    // Shows a work area; one of a register the login may not read is refused (Error) with the role it lacks.
    void showWorkArea(int index);
    // Whether the login may read the register of that work area (every area on files).
    bool mayShowWorkArea(int index) const;
    QToolButton* ribbonButton(const QString& name) const;

    // The orb: with the extended features "O programie" (opened window-modal and returned; nullptr without them).
    AboutBox* AdvShapeButton1Click();
    AboutFacts aboutFacts() const;

    // Advances the identifier counter after a dialog stored its record.
    void dodajid();

    // How the program ends; tests replace it.
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

    // Ribbon handlers.
    DocumentsArea* documents() const { return m_documents; }
    DeclarationsArea* declarations() const { return m_declarations; }
    FleetArea* fleet() const { return m_fleet; }
    EmployeesArea* employees() const { return m_employees; }
    PersonnelFilesArea* personnelFiles() const { return m_personnelFiles; }
    ContractorsArea* contractors() const { return m_contractors; }
    DownloadsArea* downloads() const { return m_downloads; }
    WebCopy* WebCopy1 = nullptr;

    // The publisher's document server, ending with a slash.
    void setDocumentServer(const QString& address);
    QString downloadsFolder() const;
    QString declarationsFolder() const;

    // The addresses of the web links and the update check's settings; the build's unless a test sets others.
    void setWebLinks(const WebLinks& links) { m_links = links; }
    void setUpdateSettings(const UpdateSettings& settings) { m_update = settings; }
    // The embedded browser, made on first use from its plugin; nullptr (and the user told why) when the
    // plugin cannot be loaded. It has the property "url" and the signal loadFinished(bool).
    QWidget* webBrowser();
    void navigate(const QUrl& address);

    void DBGrid2DblClick();
    void DBGrid4DblClick();
    void AdvToolBarButton10Click();
    void AdvToolBarButton9Click();
    void AdvToolBarButton8Click();
    void AdvToolBarButton7Click();
    void AdvToolBarButton6Click();
    void AdvToolBarButton5Click();

    void AdvToolBarButton11Click();
    void AdvToolBarButton12Click();
    void AdvToolBarButton14Click();
    void AdvToolBarButton13Click();
    void AdvToolBarButton2Click();
    void AdvToolBarButton3Click();
    void AdvToolBarButton1Click();
    void AdvToolBarButton4Click();
    void AdvToolBarPager1CloseButtonClick();

    void AdvGlowButton26Click(); // translator
    void AdvGlowButton27Click(); // maps
    void AdvGlowButton28Click(); // legal acts
    void AdvGlowButton38Click(); // news
    void AdvGlowButton29Click(); // portal
    void AdvGlowButton50Click(); // CPV codes
    void AdvGlowButton52Click(); // EU procurement
    void AdvGlowButton53Click(); // e-auctions
    void AdvGlowButton54Click(); // e-bidding
    void AdvGlowButton56Click(); // Polish procurement
    void AdvGlowButton36Click(); // scheduler
    void AdvGlowButton37Click(); // text editor
    void AdvGlowButton39Click(); // estimating
    void AdvGlowButton48Click(); // calculations
    void AdvGlowButton45Click(); // update check
    void Button1Click();
    void BackupButtonClick();
    void RestoreButtonClick();
    DataBackup* dataBackup() const { return m_backup; }

    // Extended features: the deadlines window ("Terminy"), made on first use; it shows itself at start-up when
    // anything is overdue or due within 14 days, once they are counted on another thread after the window shows.
    void TerminyButtonClick();
    void KoszButtonClick();
    Tterminy* deadlines();
    // Waits for that count and does what it does now, rather than when it tells the window (nothing when none is
    // under way).
    void finishDeadlineCount();
    void openDeadline(const Deadline& deadline);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildRibbon();
    // What the login of the registers may do, as the server said at connect: the work areas and ribbon buttons of
    // the registers it may not read go, and each area offers only the writes it may make.
    void applyRights();
    QHash<QString, std::function<void()>> handlers();
    void step(int number, const std::function<void()>& work);
    void resumeStartUp(); // the steps after the one that failed
    static constexpr int lastStartUpStep = 13;
    void showFamily(const QString& letters);

    QString m_buildTitle;
    QString m_folder;
    Shell& m_shell;
    Tfdb* m_fdb = nullptr;
    DocumentsArea* m_documents = nullptr;
    DeclarationsArea* m_declarations = nullptr;
    FleetArea* m_fleet = nullptr;
    EmployeesArea* m_employees = nullptr;
    PersonnelFilesArea* m_personnelFiles = nullptr;
    ContractorsArea* m_contractors = nullptr;
    bool m_searchLines = false; // the registers' search lines are in place
    void setUpHistory(const std::array<class GridFilter*, 4>& searchLines);
    void setUpAttachments();
    std::vector<class AttachmentMarks*> m_attachmentMarks;
    std::vector<class AttachmentSearch*> m_attachmentSearches;
    std::function<void(Tdauta&)> m_attachVehicle;
    DownloadsArea* m_downloads = nullptr;
    DataBackup* m_backup = nullptr;
    std::unique_ptr<DocumentFetcher> m_fetcher;
    QString m_documentServer;
    WebLinks m_links = WebLinks::fromBuild();
    UpdateSettings m_update = UpdateSettings::fromBuild();
    QWidget* m_browser = nullptr;
    void launch(const QString& program);
    Dialogs m_dialogs;
    EditionProfile m_profile;
    Features m_features;
    Tterminy* m_deadlines = nullptr;
    QList<QToolButton*> m_extendedButtons;
    int m_stepsDone = 0;
    bool m_keysOffered = false; // the files without an employee's key were offered theirs
    bool m_reclaimAll = false;  // a restore was finished at start-up: every content is looked at
    int m_resumeFrom = 0;       // while resuming: the first step to run
    bool m_shown = false;
    std::function<void()> m_terminate;
};
