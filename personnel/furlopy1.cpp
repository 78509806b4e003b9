#include "furlopy1.h"

#include "appearance.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"
#include "heldrows.h"
#include "messages.h"
#include "schema.h"

#include <QCheckBox>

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

void Turlopy1::setExtended(bool on)
{
    if (on && !checkNaZadanie) {
        checkNaZadanie = new QCheckBox(QStringLiteral("Urlop na żądanie"), content());
        checkNaZadanie->setObjectName(QStringLiteral("RODZAJ"));
        checkNaZadanie->setAccessibleName(QStringLiteral("Urlop na żądanie"));
        checkNaZadanie->setAccessibleDescription(QStringLiteral("Do 4 dni w roku, w ramach wymiaru urlopu."));
        auto* grid = static_cast<QGridLayout*>(content()->layout());
        grid->addWidget(checkNaZadanie, 2, 0, 1, 2);
        const QString kind = QString::fromUtf8(PersonnelColumns::onDemand);
        auto* link = new FieldLink(
            checkNaZadanie, m_fdb.Dataurlopy, QLatin1String(PersonnelColumns::kind),
            [this, kind] { return checkNaZadanie->isChecked() ? QVariant(kind) : QVariant(); },
            [this, kind](const QVariant& v) {
                checkNaZadanie->setChecked(v.toString().trimmed().compare(kind, Qt::CaseInsensitive) == 0);
            });
        connect(checkNaZadanie, &QCheckBox::clicked, link, &FieldLink::userChanged);
        resize(width(), height() + 32);
    }
    if (checkNaZadanie)
        checkNaZadanie->setVisible(on);
}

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
