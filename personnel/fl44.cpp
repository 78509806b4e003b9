/*
 * Edits one sick leave row through three linked inputs: the start, the end and the number of days.
 * With the extended features on, a change of a date, of the typed count or of the dataset's
 * current row leads to proposeDays, which refreshes the warning and the proposed count. The
 * proposal stays a placeholder until beforeApply, which may stop the save over reversed dates or
 * put the count into the empty input.
 */
#include "fl44.h"

#include "appearance.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"
#include "heldrows.h"
#include "messages.h"
#include "workingdays.h"

#include <QLabel>

Tl44::Tl44(Tfdb& fdb, QWidget* parent) : AbsenceDialog(fdb.adl4, parent)
{
    setUpDialogFrame(this, QStringLiteral("l44"), QStringLiteral("Zwolnienia L4"), 418, 179);
    new HeldRows(this, {&fdb.adl4});
    DataSource& source = fdb.Datal4;
    auto* grid = new QGridLayout(content());
    dateDATAROZ = new DBDatePicker(QStringLiteral("DATAROZ"), source, QStringLiteral("DATAROZ"), content());
    dateDATAZAK = new DBDatePicker(QStringLiteral("DATAZAK"), source, QStringLiteral("DATAZAK"), content());
    editILEDNI = new DBEdit(QStringLiteral("ILEDNI"), source, QStringLiteral("ILEDNI"), content());
    editILEDNI->setMaxLength(255);
    captionAbove(grid, 0, 0, QStringLiteral("Data rozpoczęcia"), dateDATAROZ);
    captionAbove(grid, 0, 1, QStringLiteral("Data zakończenia"), dateDATAZAK);
    captionAbove(grid, 1, 0, QStringLiteral("Ile dni"), editILEDNI);
    m_grid = grid;
}

// Both dates get the same day, which counts as a leave of one day because both ends are counted.
void Tl44::presetDates(const QDate& today)
{
    dateDATAROZ->preset(today);
    dateDATAZAK->preset(today);
}

// The label and the connections are made at the first switch on. Later calls find datesProblem set
// and skip that block, so no signal is connected twice.
void Tl44::setExtended(bool on)
{
    m_extended = on;
    if (on && !datesProblem) {
        datesProblem = new QLabel(content());
        datesProblem->setObjectName(QStringLiteral("datesProblem"));
        datesProblem->setWordWrap(true);
        datesProblem->setStyleSheet(QStringLiteral("color: #a5281b;"));
        datesProblem->setAccessibleName(QStringLiteral("Daty zwolnienia – uwaga"));
        m_grid->addWidget(datesProblem, 3, 1);
        // The same widths whether the warning shows or not.
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
        for (DBDatePicker* picker : {dateDATAROZ, dateDATAZAK})
            connect(picker, &DateInput::dateChanged, this, &Tl44::proposeDays);
        connect(editILEDNI, &QLineEdit::textChanged, this, &Tl44::proposeDays);
        const auto follow = [this] { proposeDays(); };
        // Another row or another edit state can change the shown values without a keystroke in
        // these inputs.
        connect(&m_dataset, &Dataset::currentChanged, this, follow);
        connect(&m_dataset, &Dataset::stateChanged, this, follow);
    }
    // proposeDays returns at once when the features are off, so the warning has to be hidden here.
    if (datesProblem)
        datesProblem->setVisible(on && !datesProblem->text().isEmpty());
    proposeDays();
}

int Tl44::daysFromDates() const
{
    return WorkingDays::calendarDays(dateDATAROZ->value(), dateDATAZAK->value());
}

// Dates of 3 and 7 March give 5 days and the placeholder "5 (z dat)". With 7 and 3 March the count
// is 0, so the placeholder is cleared and the warning shows.
void Tl44::proposeDays()
{
    if (!m_extended)
        return;
    const QDate start = dateDATAROZ->value(), end = dateDATAZAK->value();
    // Equal dates are a leave of one day, not a reversed one. While either date is missing there
    // is nothing to compare and no warning.
    const bool reversed = start.isValid() && end.isValid() && end < start;
    const QString problem =
        reversed ? QStringLiteral("Data zakończenia jest wcześniejsza niż data rozpoczęcia.") : QString();
    datesProblem->setText(problem);
    datesProblem->setVisible(!problem.isEmpty());
    dateDATAZAK->setAccessibleDescription(problem);
    const int days = daysFromDates();
    // What "Ok" stores when nothing is typed, shown in the empty input.
    editILEDNI->setPlaceholderText(days > 0 ? QStringLiteral("%1 (z dat)").arg(days) : QString());
    editILEDNI->setAccessibleDescription(
        days > 0 && editILEDNI->text().trimmed().isEmpty()
            ? QStringLiteral("Puste: zostanie zapisana liczba dni kalendarzowych z dat, %1.").arg(days)
            : QString());
}

// Recomputed at each showing, so the warning and the proposal match the values the inputs hold by
// then.
void Tl44::showEvent(QShowEvent* event)
{
    AbsenceDialog::showEvent(event);
    proposeDays();
}

// Answers false only when the user declines to store reversed dates; the focus then goes to the
// end date.
bool Tl44::beforeApply()
{
    if (!m_extended)
        return true;
    const QDate start = dateDATAROZ->value(), end = dateDATAZAK->value();
    if (start.isValid() && end.isValid() && end < start &&
        !Messages::askDefaultNo(
            this, QStringLiteral("Zwolnienie kończy się (%1) przed dniem, w którym się zaczyna (%2)."
                                 "\n\nZapisać mimo to? („Nie” wraca do poprawiania dat.)")
                      .arg(end.toString(QStringLiteral("dd.MM.yyyy")), start.toString(QStringLiteral("dd.MM.yyyy"))))) {
        dateDATAZAK->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Dates accepted in reverse order give 0 here, so the count is left as the user had it.
    const int days = daysFromDates();
    if (days > 0 && editILEDNI->text().trimmed().isEmpty()) {
        // As if typed: posting the record writes it.
        editILEDNI->setText(QString::number(days));
        editILEDNI->link()->markTyped();
    }
    return true;
}
