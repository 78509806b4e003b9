/*
 * Edits one leave row: its first and last day and, once extended, the kind of absence. A single
 * link on the combo box stores the kind, and the check box is a second view of it: a user's change
 * in either control updates the other and is then reported to that link. Before storing, the
 * function given through setRefusal may turn the leave down with a reason.
 */
#include "furlopy1.h"

#include "appearance.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"
#include "heldrows.h"
#include "messages.h"
#include "schema.h"

#include "leaverules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

// The reference to fdb is kept because setExtended needs the data source again, when it makes the
// link for the kind.
Turlopy1::Turlopy1(Tfdb& fdb, QWidget* parent) : AbsenceDialog(fdb.adurlopy, parent), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("urlopy1"), QStringLiteral("urlopy1"), 438, 157);
    new HeldRows(this, {&fdb.adurlopy});
    DataSource& source = fdb.Dataurlopy;
    auto* grid = new QGridLayout(content());
    dateOd = new DBDatePicker(QStringLiteral("od"), source, QStringLiteral("od"), content());
    dateDo = new DBDatePicker(QStringLiteral("do"), source, QStringLiteral("do"), content());
    captionAbove(grid, 0, 0, QStringLiteral("Data rozpoczęcia"), dateOd);
    captionAbove(grid, 0, 1, QStringLiteral("Data zakończenia"), dateDo);
}

void Turlopy1::presetDates(const QDate& today)
{
    dateOd->preset(today);
    dateDo->preset(today);
}

// The controls are built at the first switch on; later calls only show or hide them.
void Turlopy1::setExtended(bool on)
{
    if (on && !checkNaZadanie) {
        checkNaZadanie = new QCheckBox(QStringLiteral("Urlop na żądanie"), content());
        checkNaZadanie->setObjectName(QStringLiteral("RODZAJ"));
        checkNaZadanie->setAccessibleName(QStringLiteral("Urlop na żądanie"));
        checkNaZadanie->setAccessibleDescription(QStringLiteral("Do 4 dni w roku, w ramach wymiaru urlopu."));
        // The constructor put a QGridLayout on content(), which is what makes this cast valid.
        auto* grid = static_cast<QGridLayout*>(content()->layout());
        grid->addWidget(checkNaZadanie, 2, 0, 1, 2);
        comboRodzaj = new QComboBox(content());
        comboRodzaj->setObjectName(QStringLiteral("RODZAJNIEOBECNOSCI"));
        // Each item carries its kind as data, so the lookups by findData depend neither on the
        // order of the items nor on their wording.
        for (LeaveRules::Absence kind : LeaveRules::absences())
            comboRodzaj->addItem(LeaveRules::absenceName(kind), static_cast<int>(kind));
        m_kindCaption = new QLabel(QStringLiteral("Rodzaj"), content());
        m_kindCaption->setBuddy(comboRodzaj);
        comboRodzaj->setAccessibleName(QStringLiteral("Rodzaj"));
        grid->addWidget(m_kindCaption, 3, 0, 1, 2);
        grid->addWidget(comboRodzaj, 4, 0, 1, 2);
        comboRodzaj->setAccessibleDescription(
            QStringLiteral("Urlop wypoczynkowy, na żądanie albo inna nieobecność, która zmienia urlop."));
        // One link writes the kind; the box only says "on demand" or not.
        const auto shown = [this] { return static_cast<LeaveRules::Absence>(comboRodzaj->currentData().toInt()); };
        // The first function reads the control for the record, the second shows the record's value
        // in both controls.
        auto* link = new FieldLink(
            comboRodzaj, m_fdb.Dataurlopy, QLatin1String(PersonnelColumns::kind),
            [shown] {
                // A kind whose stored form is empty goes into the record as null, not as an empty
                // text.
                const QString stored = LeaveRules::storedKind(shown());
                return stored.isEmpty() ? QVariant() : QVariant(stored);
            },
            [this](const QVariant& v) {
                const LeaveRules::Absence kind = LeaveRules::absenceOf(v.toString());
                comboRodzaj->setCurrentIndex(comboRodzaj->findData(static_cast<int>(kind)));
                checkNaZadanie->setChecked(kind == LeaveRules::Absence::OnDemand);
                checkNaZadanie->setEnabled(LeaveRules::isLeave(kind));
            });
        // activated and clicked are not emitted by setCurrentIndex and setChecked. Loading a row
        // or matching the other control therefore does not count as a user's change.
        connect(comboRodzaj, &QComboBox::activated, link, [this, link, shown] {
            checkNaZadanie->setChecked(shown() == LeaveRules::Absence::OnDemand);
            // With a kind that is not leave the box is disabled, so that a click cannot replace it
            // with one of the two leave kinds.
            checkNaZadanie->setEnabled(LeaveRules::isLeave(shown()));
            link->userChanged();
        });
        connect(checkNaZadanie, &QCheckBox::clicked, link, [this, link](bool on) {
            // Clearing the box goes back to the ordinary yearly leave.
            const auto kind = on ? LeaveRules::Absence::OnDemand : LeaveRules::Absence::Leave;
            comboRodzaj->setCurrentIndex(comboRodzaj->findData(static_cast<int>(kind)));
            link->userChanged();
        });
        // Room for the new rows, added inside the block so that switching off and on again does
        // not enlarge the dialog further.
        resize(width(), height() + 32 + 52);
    }
    if (checkNaZadanie)
        checkNaZadanie->setVisible(on);
    if (comboRodzaj) {
        comboRodzaj->setVisible(on);
        m_kindCaption->setVisible(on);
    }
}

// Without a refusal function, or with the extended controls not built or hidden, the leave passes
// unchecked. isHidden looks at the box's own state, so the answer does not depend on the dialog
// being on screen.
bool Turlopy1::beforeApply()
{
    if (!m_refusal || !checkNaZadanie || checkNaZadanie->isHidden())
        return true;
    const QString refused = m_refusal(dateOd->value(), dateDo->value(), checkNaZadanie->isChecked());
    if (refused.isEmpty())
        return true;
    Messages::warning(this, refused);
    checkNaZadanie->setFocus(Qt::OtherFocusReason);
    return false;
}
