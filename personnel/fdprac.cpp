/*
 * Edits one employee of the register through inputs bound to the current record of adprac. The
 * constructor builds the basic page, and setExtended adds the fraction of full time and a leave
 * page when first switched on, then shows or hides them. Ok tests the values of the added inputs,
 * stores the record, calls advanceId, emits saved and closes; a refused value or a failed store
 * leaves the dialog open. The extended flag also decides whether the register is read again after
 * storing.
 */
#include "fdprac.h"

#include "appearance.h"
#include "applyreport.h"
#include "clock.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"
#include "heldrows.h"
#include "leaverules.h"
#include "messages.h"
#include "schema.h"

#include <QTabWidget>
#include <QVBoxLayout>

Tdprac::Tdprac(Tfdb& fdb, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("AdvGlowButton2"), QStringLiteral("AdvGlowButton1")), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("dprac"), QStringLiteral("Pracownik"), 462, 336);
    auto* layout = new QVBoxLayout(content());
    PageControl1 = new QTabWidget(content());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget(PageControl1);
    auto* grid = new QGridLayout(page);
    DataSource& source = fdb.Dataprac;
    new HeldRows(this, {&fdb.adprac});
    DBEdit1 = new DBEdit(QStringLiteral("DBEdit1"), source, QStringLiteral("NAZWISKOIMIE"), page);
    AdvDBDateTimePicker1 =
        new DBDatePicker(QStringLiteral("AdvDBDateTimePicker1"), source, QStringLiteral("DATAZAT"), page);
    AdvDBDateTimePicker2 =
        new DBDatePicker(QStringLiteral("AdvDBDateTimePicker2"), source, QStringLiteral("DATAKONCAUMOWY"), page);
    DBEdit2 = new DBEdit(QStringLiteral("DBEdit2"), source, QStringLiteral("URLOP"), page);
    DBEdit3 = new DBEdit(QStringLiteral("DBEdit3"), source, QStringLiteral("URLOPUZAOST"), page);
    DBEdit4 = new DBEdit(QStringLiteral("DBEdit4"), source, QStringLiteral("forma"), page);
    captionAbove(grid, 0, 0, QStringLiteral("Nazwisko i imię"), DBEdit1, 2);
    captionAbove(grid, 1, 0, QStringLiteral("Data zatrudnienia"), AdvDBDateTimePicker1);
    Label3 = captionAbove(grid, 1, 1, QStringLiteral("Data końca umowy"), AdvDBDateTimePicker2);
    captionAbove(grid, 2, 0, QStringLiteral("Liczba dni urlopu"), DBEdit2);
    captionAbove(grid, 2, 1, QStringLiteral("Pozostała liczba dni urlopu"), DBEdit3);
    captionAbove(grid, 3, 0, QStringLiteral("Stanowisko"), DBEdit4, 2);
    // Each caption and its input take two grid rows, so the four rows of fields fill rows 0 to 7
    // and row 8 takes the spare height. setExtended uses row 8 for its own caption and moves the
    // stretch.
    grid->setRowStretch(8, 1);
    // Kept so that setExtended can add a row to this page and later find its caption again.
    m_grid = grid;
    PageControl1->addTab(page, QStringLiteral("Dane pracownika"));
    layout->addWidget(PageControl1);
}

// The inputs are made once, at the first call with true; a call with false before that only sets
// the flag. They are hidden rather than deleted when switched off, so they stay bound to the
// record and can be shown again.
void Tdprac::setExtended(bool on)
{
    m_extended = on;
    if (on && !editWymiarEtatu) {
        // The first page is not kept in a member, so it is reached through one of its inputs.
        QWidget* page = DBEdit4->parentWidget();
        editWymiarEtatu =
            new DBEdit(QStringLiteral("WYMIARETATU"), m_fdb.Dataprac, QLatin1String(PersonnelColumns::fraction), page);
        editWymiarEtatu->setPlaceholderText(QStringLiteral("pełny etat"));
        editWymiarEtatu->setMaxLength(20);
        captionAbove(m_grid, 4, 0, QStringLiteral("Wymiar etatu"), editWymiarEtatu);
        // The new caption and input are on grid rows 8 and 9. The stretch leaves row 8, where it
        // would open a gap above the input, and goes to row 10.
        m_grid->setRowStretch(8, 0);
        m_grid->setRowStretch(10, 1);
        editWymiarEtatu->setAccessibleDescription(
            QStringLiteral("Część pełnego etatu, np. 1/2 albo 3/4; puste pole to pełny etat."));
        editWymiarEtatu->setToolTip(editWymiarEtatu->accessibleDescription());
        // Makes room for the added row. It happens once, along with the making of the input, so
        // switching off and on again does not make the dialog grow further.
        resize(width(), height() + 52);

        leavePage = new QWidget(PageControl1);
        leavePage->setObjectName(QStringLiteral("leavePage"));
        auto* leaveGrid = new QGridLayout(leavePage);
        editEwidencjaOd = new DBEdit(QLatin1String(PersonnelColumns::registerFrom), m_fdb.Dataprac,
                                     QLatin1String(PersonnelColumns::registerFrom), leavePage);
        editEwidencjaOd->setMaxLength(4);
        captionAbove(leaveGrid, 0, 0, QStringLiteral("Ewidencja urlopów od roku"), editEwidencjaOd);
        editEwidencjaOd->setAccessibleDescription(
            QStringLiteral("Rok, od którego urlopy tego pracownika są wpisywane w programie: od niego rok bez wpisów "
                           "to rok bez wykorzystanego urlopu."));
        editEwidencjaOd->setToolTip(editEwidencjaOd->accessibleDescription());
        editUrlopPoprzedni = new DBEdit(QLatin1String(PersonnelColumns::previousDays), m_fdb.Dataprac,
                                        QLatin1String(PersonnelColumns::previousDays), leavePage);
        editNaZadaniePoprzedni = new DBEdit(QLatin1String(PersonnelColumns::previousOnDemand), m_fdb.Dataprac,
                                            QLatin1String(PersonnelColumns::previousOnDemand), leavePage);
        // Two characters are enough for the largest values accepted on Ok, 26 and 4, but they also
        // let in 27 to 99, so the range is still tested there.
        for (DBEdit* edit : {editUrlopPoprzedni, editNaZadaniePoprzedni})
            edit->setMaxLength(2);
        captionAbove(leaveGrid, 1, 0, QStringLiteral("Urlop u poprzedniego pracodawcy (dni)"), editUrlopPoprzedni);
        captionAbove(leaveGrid, 1, 1, QStringLiteral("w tym na żądanie (dni)"), editNaZadaniePoprzedni);
        editUrlopPoprzedni->setAccessibleDescription(
            QStringLiteral("Dni urlopu wykorzystane w roku zatrudnienia u poprzedniego pracodawcy, ze świadectwa "
                           "pracy: ponad tamtejszą część obniżają wymiar tutaj (art. 155¹ § 2)."));
        editNaZadaniePoprzedni->setAccessibleDescription(
            QStringLiteral("Z nich dni urlopu na żądanie: liczą się do 4 dni w roku (art. 167³)."));
        editGodzinyPracy = new DBEdit(QLatin1String(PersonnelColumns::dailyHours), m_fdb.Dataprac,
                                      QLatin1String(PersonnelColumns::dailyHours), leavePage);
        editGodzinyPracy->setMaxLength(12);
        editGodzinyPracy->setPlaceholderText(QStringLiteral("8 – urlop w dniach"));
        captionAbove(leaveGrid, 0, 1, QStringLiteral("Dobowy wymiar czasu pracy (godz.)"), editGodzinyPracy);
        editGodzinyPracy->setAccessibleDescription(
            QStringLiteral("Godziny pracy w dniu, np. 4 albo 7,5: urlop liczy się wtedy w godzinach, dzień urlopu to 8 "
                           "godzin (art. 154²); puste pole to urlop w dniach."));
        // The same text serves as description and tooltip, so it is copied after all three
        // descriptions are set; done earlier, the tooltip would be empty.
        for (DBEdit* edit : {editUrlopPoprzedni, editNaZadaniePoprzedni, editGodzinyPracy})
            edit->setToolTip(edit->accessibleDescription());
        leaveGrid->setColumnStretch(1, 1);
        // The inputs fill grid rows 0 to 3. With the stretch as far down as row 20, rows can be
        // added in between without moving it.
        leaveGrid->setRowStretch(20, 1);
        m_leaveGrid = leaveGrid;
        PageControl1->addTab(leavePage, QStringLiteral("Urlop"));
    }
    if (leavePage)
        PageControl1->setTabVisible(PageControl1->indexOf(leavePage), on);
    if (editWymiarEtatu) {
        editWymiarEtatu->setVisible(on);
        // The caption was not stored, so it is found by its place: row 4 of the fields puts it on
        // grid row 8, column 0. If the input is moved to another row, this number has to follow.
        if (QWidget* label = m_grid->itemAtPosition(8, 0) ? m_grid->itemAtPosition(8, 0)->widget() : nullptr)
            label->setVisible(on);
    }
}

// Tests come before the store, and the first refused value ends the method with a warning and the
// focus on its input, so the user deals with one problem at a time. Nothing has been written by
// then.
void Tdprac::AdvGlowButton2Click()
{
    if (editWymiarEtatu && editWymiarEtatu->isVisible() && !LeaveRules::parseFraction(editWymiarEtatu->text())) {
        Messages::warning(this, QStringLiteral("„Wymiar etatu”: „%1” nie jest częścią pełnego etatu. Wpisz np. 1/2 "
                                               "albo 3/4, a przy pełnym etacie zostaw pole puste.")
                                    .arg(editWymiarEtatu->text()));
        editWymiarEtatu->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (editEwidencjaOd && editEwidencjaOd->isVisibleTo(this) && !editEwidencjaOd->text().trimmed().isEmpty()) {
        bool ok = false;
        const int year = editEwidencjaOd->text().trimmed().toInt(&ok);
        // Accepts whole years from 1950 to the current one, both included. "1949", next year and a
        // text such as "20a4", for which toInt reports failure, are refused. A blank field never
        // gets here.
        if (!ok || year < 1950 || year > Clock::today().year()) {
            Messages::warning(this, QStringLiteral("„Ewidencja urlopów od roku”: „%1” nie jest rokiem od 1950 do %2. "
                                                   "Wpisz rok, od którego urlopy są wpisywane w programie, albo "
                                                   "zostaw pole puste.")
                                        .arg(editEwidencjaOd->text())
                                        .arg(Clock::today().year()));
            PageControl1->setCurrentWidget(leavePage);
            editEwidencjaOd->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Blank is let through before parsing, since an empty field stands for leave counted in days.
    if (editGodzinyPracy && editGodzinyPracy->isVisibleTo(this) && !editGodzinyPracy->text().trimmed().isEmpty() &&
        !LeaveRules::parseDailyHours(editGodzinyPracy->text())) {
        Messages::warning(this, QStringLiteral("„Dobowy wymiar czasu pracy”: „%1” nie jest liczbą godzin pracy w "
                                               "dniu. Wpisz np. 4, 7,5 albo 7:35, a przy 8 godzinach możesz zostawić "
                                               "pole puste.")
                                    .arg(editGodzinyPracy->text()));
        PageControl1->setCurrentWidget(leavePage);
        editGodzinyPracy->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (editUrlopPoprzedni && editUrlopPoprzedni->isVisibleTo(this)) {
        // Reads a blank field as 0 and a text that is no number as -1, so the range tests below
        // refuse it like any negative value: "" gives 0, "5" gives 5 and "x" gives -1.
        const auto number = [](const DBEdit* edit) {
            bool ok = false;
            const int n = edit->text().trimmed().toInt(&ok);
            return edit->text().trimmed().isEmpty() ? 0 : ok ? n : -1;
        };
        // Both inputs are made together in setExtended, so the test of the first one for null
        // covers the second.
        const int used = number(editUrlopPoprzedni), onDemand = number(editNaZadaniePoprzedni);
        QString refused;
        DBEdit* wrong = nullptr;
        // The total is tested first because the days on demand are then compared with it. A total
        // of 3 with 4 on demand passes the limit of 4 but is refused for exceeding the total; 26
        // with 4 is accepted.
        if (used < 0 || used > 26) {
            refused = QStringLiteral("„Urlop u poprzedniego pracodawcy”: wpisz liczbę dni od 0 do 26 ze świadectwa "
                                     "pracy albo zostaw pole puste.");
            wrong = editUrlopPoprzedni;
        } else if (onDemand < 0 || onDemand > 4 || onDemand > used) {
            refused = QStringLiteral("„w tym na żądanie”: wpisz od 0 do 4 dni, nie więcej niż dni urlopu u "
                                     "poprzedniego pracodawcy, albo zostaw pole puste.");
            wrong = editNaZadaniePoprzedni;
        }
        // Set only when a value was refused, so it serves both as the sign of a failure and as the
        // input to return to.
        if (wrong) {
            Messages::warning(this, refused);
            PageControl1->setCurrentWidget(leavePage);
            wrong->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (applyReported(m_fdb.adprac, this) > 0)
        return; // the typed record stays for a correction or "Anuluj"
    // The register as stored. Read again whole, its first employee would become current, and the next absence
    // typed would go to that employee rather than to the one just saved: with the extended features the saved
    // employee stays current, as the dataset already holds what was written.
    if (!m_extended) {
        // Closing and opening reads the whole register again, after which the saved employee need
        // not be the current one.
        m_fdb.adprac.close();
        m_fdb.adprac.open();
    }
    m_fdb.advanceId();
    // Emitted only after the store has succeeded and the register has been read again where
    // needed, and before the dialog closes.
    emit saved();
    closeWith(QDialog::Accepted);
}

// Drops what was typed and closes. Neither advanceId nor saved is reached, so listeners hear
// nothing of a cancelled edit.
void Tdprac::AdvGlowButton1Click()
{
    m_fdb.adprac.cancelUpdates();
    closeWith(QDialog::Rejected);
}
