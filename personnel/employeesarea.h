#pragma once

#include <functional>

#include "firstuse.h"
#include "leaverules.h"

#include <QHash>
#include <QObject>
#include <optional>

class DBGrid;
class UndoBar;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Tdprac;
class Tfdb;
class Tl44;
class Tspozn;
class Turlopy1;

// Work area 1: the employee register, and beside it the lateness, sick-leave and vacation lists of the
// current employee.
class EmployeesArea : public QObject
{
    Q_OBJECT
public:
    // The bar that offers to take back what the user just did (the extended features); none: nothing offered.
    void setUndoBar(UndoBar* bar) { m_undo = bar; }
    UndoBar* undoBar() const { return m_undo; }
    EmployeesArea(QWidget* tabSheet, Tfdb& fdb);
    void setDialogs(FirstUse<Tdprac> dprac, FirstUse<Tspozn> spozn, FirstUse<Tl44> l44, FirstUse<Turlopy1> urlopy1);
    // The features beyond the edition's window: the leave used and left on "Urlopy", the leave plan and "Dane
    // pracownika (RODO)".
    void setExtended(bool on);
    // What the login may do, as the server said at connect: the lists it may not read are not shown, "Dodaj",
    // "Edytuj" and "Usuń" only where it may write, and without the sick leave the leave is counted without it.
    void followRights();
    // "Dane pracownika (RODO)": everything the registers hold about the current employee in one ZIP file.
    QPushButton* dataButton = nullptr;
    void exportEmployeeData();
    // Why this login may not export an employee's data; empty when it may.
    QString employeeDataRefusal() const;
    // "Plan urlopów": the plan of every employee, opened on the month of `day`.
    QPushButton* planButton = nullptr;
    class LeavePlan* showLeavePlan(const QDate& day);
    class LeavePlan* leavePlan() const { return m_plan; }

    DBGrid* DBGrid1;
    QPushButton* AdvGlowButton3; // "Dodaj pracownika"
    QPushButton* AdvGlowButton5; // "Edytuj pracownika"
    QPushButton* AdvGlowButton4; // "Usuń pracownika"
    QPushButton* AdvGlowButton9; // "Drukuj"
    QTabWidget* PageControl2;
    DBGrid* DBAdvGrid2;                                               // lateness
    DBGrid* DBAdvGrid3;                                               // sick leave
    DBGrid* DBAdvGrid1;                                               // vacations
    QPushButton *AdvGlowButton20, *AdvGlowButton21, *AdvGlowButton22; // lateness: add, edit, delete
    QPushButton *AdvGlowButton23, *AdvGlowButton24, *AdvGlowButton25; // sick leave
    QPushButton *AdvGlowButton31, *AdvGlowButton32, *AdvGlowButton33; // vacations

    void AdvGlowButton3Click();
    void AdvGlowButton5Click();
    void AdvGlowButton4Click();
    void DBGrid1DblClick() { AdvGlowButton5Click(); }
    void DBGrid1CellClick() { refilterAbsences(); }
    // The three absence lists show the current employee's records. A list whose table lacks the link column
    // (a file of an older installation) stays empty and the engine's message is shown.
    void refilterAbsences();
    // The lists are filtered from the first time the work area is shown on: editions that never show it never
    // read the employee tables' link columns, which older files may lack.
    void setInUse();
    bool isInUse() const { return m_inUse; }

    void AdvGlowButton20Click();
    void AdvGlowButton21Click();
    void AdvGlowButton22Click();
    void AdvGlowButton23Click();
    void AdvGlowButton24Click();
    void AdvGlowButton25Click();
    void AdvGlowButton31Click();
    void AdvGlowButton32Click();
    void AdvGlowButton33Click();

    // With the extended features: the current employee's leave this year as the Labour Code counts it.
    QWidget* leavePanel = nullptr;
    QLabel* leaveSummary = nullptr;
    QPushButton* leaveWriteButton = nullptr; // writes what is left into "Pozostała liczba dni urlopu"
    QPushButton* leavePrintButton = nullptr; // "Drukuj wyjaśnienie": the explanation, line by line, printed
    // The explanation of the summary in the report preview, with its PDF, CSV and spreadsheet.
    class ReportPreview* printLeaveLedger();
    const QList<LeaveRules::LedgerLine>& leaveLedger() const { return m_ledger; }
    // Asked while the year the leave register is kept from is not known and the employee worked before the first
    // year with entries: "Ewidencja urlopów od roku".
    QWidget* registerQuestion = nullptr;
    QLineEdit* registerYear = nullptr;
    QCheckBox* registerForAll = nullptr; // the same year for every employee without one
    QPushButton* registerSave = nullptr;
    void writeRegisterYear();
    struct Leave {
        bool known = false; // an employee is current and the lists are theirs
        int year = 0;
        bool computed = false; // the allowance from the Code: the joining date is known
        LeaveRules::Year counted;
        std::optional<int> typed;    // URLOP as typed
        std::optional<int> recorded; // URLOPUZAOST as typed
        QString fileNote;            // why the personnel file's history is not counted
        bool registerKnown = false;  // the register has the column of the year it is kept from
        LeaveRules::Employee employee;
        // The year's allowance: counted, or else the typed "Liczba dni urlopu".
        std::optional<int> allowance() const;
        // Left of this year's allowance and of the carried-over days, at the year's end and by today.
        std::optional<int> left() const; // in whole days; none when hours are left over
        std::optional<int> leftMinutes() const;
        int leftTodayMinutes = 0;
    };
    Leave leave() const;
    void showLeave();
    void writeLeaveLeft();
    // Why a leave cannot be stored as it is (a fifth day on demand, on demand beyond the allowance); empty when it
    // can. The row being edited in the vacation list is left out of what was taken before.
    QString leaveRefusal(const QDate& first, const QDate& last, bool onDemand) const;
    // The personnel file of the current employee (the one file of the same name), its history and education.
    LeaveRules::Employee employeeRecord(QString* note) const;

private:
    QWidget* absenceTab(const QString& caption, DBGrid* grid, QPushButton* add, QPushButton* edit, QPushButton* remove,
                        bool printShown);
    bool beginAbsence(class Dataset& dataset, const QString& linkColumn);
    void deleteAbsence(class Dataset& dataset, DBGrid* grid);

    QWidget* m_sheet;
    Tfdb& m_fdb;
    FirstUse<Tdprac> m_dprac;
    FirstUse<Tspozn> m_spozn;
    FirstUse<Tl44> m_l44;
    FirstUse<Turlopy1> m_urlopy1;
    bool m_inUse = false;
    QList<LeaveRules::LedgerLine> m_ledger;   // the explanation the summary shows
    class QTableView* m_ledgerView = nullptr; // the same as a table, which the report prints
    class LeavePlan* m_plan = nullptr;
    class QScrollArea* m_leaveArea = nullptr; // holds the leave panel
    bool m_planStale = false;                 // the plan on screen is read again once the change in progress is done
    bool m_writing = false; // several rows of the register are being changed: the lists follow afterwards
    void showNotes();
    // Writes the access row for the sick leave the work area shows of the current employee (on "L4", and on
    // "Urlopy" where the leave is counted with it), once for each employee shown; when it cannot be written the
    // sick leave is not shown. Raises DbError then.
    void recordHealthShown();
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::pair<int64_t, int> m_healthShown{0, -1}; // the employee's row and the tab last recorded
    bool readsSickLeave() const;
    QList<LeaveRules::Entry> leaveEntries(int skipRow = -1) const;
    QList<LeaveRules::Span> sickLeaves() const;
    // The employment history of every personnel file, read apart from the dialog's list (which shows one file) and
    // read again after a change.
    mutable QHash<qint64, QList<LeaveRules::Span>> m_history;
    mutable bool m_historyRead = false;
    // Runs a user's work on the register as one event of the history, offered for undo.
    void undoable(const std::function<void()>& work);
    UndoBar* m_undo = nullptr;
};
