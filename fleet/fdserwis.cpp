/*
 * Builds and runs the form for one service interval of a vehicle: a name, a distance or month
 * interval, and the day and reading it counts from. openNew() or openCurrent() must come first, as
 * they store the dataset pointer, the vehicle and the insert-or-edit choice that ok() acts on.
 * Nothing reaches the dataset while the user types; ok() checks the inputs, writes the row in one
 * go, closes the dialog and calls the m_posted callback. A refused input leaves the dialog open
 * with its text intact.
 */
#include "fdserwis.h"

#include "appearance.h"
#include "clock.h"
#include "dataset.h"
#include "dateinput.h"
#include "fieldformat.h"
#include "messages.h"
#include "vehiclecosts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

Tdserwis::Tdserwis(QWidget* parent) : OkCancelDialog(parent, QStringLiteral("ButtonOk"), QStringLiteral("ButtonAnuluj"))
{
    setUpDialogFrame(this, QStringLiteral("dserwis"), QStringLiteral("Serwis"), 440, 320);
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(content());
    LabelPojazd = new QLabel(content());
    LabelPojazd->setObjectName(QStringLiteral("LabelPojazd"));
    LabelPojazd->setWordWrap(true);
    column->addWidget(LabelPojazd);
    const auto line = [this](const char* name) {
        auto* edit = new QLineEdit(content());
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    EditNazwa = line("EditNazwa");
    EditNazwa->setPlaceholderText(QStringLiteral("np. Olej"));
    EditCoKm = line("EditCoKm");
    EditCoKm->setPlaceholderText(QStringLiteral("km, np. 15 000"));
    EditCoMies = line("EditCoMies");
    EditCoMies->setPlaceholderText(QStringLiteral("miesięcy, np. 12"));
    CheckStaly = new QCheckBox(QStringLiteral("stały harmonogram (terminy od planu, nie od wykonania)"), content());
    CheckStaly->setObjectName(QStringLiteral("CheckStaly"));
    CheckStaly->setAccessibleName(CheckStaly->text());
    EditOdData = new DateInput(content());
    EditOdData->setObjectName(QStringLiteral("EditOdData"));
    EditOdKm = line("EditOdKm");
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const std::pair<QString, QWidget*> rows[] = {{QStringLiteral("Nazwa"), EditNazwa},
                                                 {QStringLiteral("Co ile km"), EditCoKm},
                                                 {QStringLiteral("Co ile miesięcy"), EditCoMies},
                                                 {QStringLiteral("Liczone od dnia"), EditOdData},
                                                 {QStringLiteral("Liczone od przebiegu (km)"), EditOdKm}};
    // The caption serves twice, as the visible label with its buddy link and as the input's
    // accessible name, so the two cannot drift apart.
    for (const auto& [caption, input] : rows) {
        auto* label = new QLabel(caption, content());
        label->setBuddy(input);
        input->setAccessibleName(caption);
        form->addRow(label, input);
    }
    form->addRow(CheckStaly);
    column->addLayout(form);
    auto* hint = new QLabel(QStringLiteral("Następny termin: od ostatniego wpisu kosztu „serwis” o tej nazwie, a bez "
                                           "niego od dnia i przebiegu powyżej; co nastąpi pierwsze – kilometry czy "
                                           "data."),
                            content());
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addStretch(1);
}

// Keeps a pointer to the dataset without owning it, so the dataset must outlive the open dialog.
// Each input is reset, because the same dialog object can be opened again after another interval.
void Tdserwis::openNew(Dataset& services, qint64 vehicle, const QString& vehicleName, qint64 currentKm)
{
    m_services = &services;
    m_vehicle = vehicle;
    m_inserting = true;
    setWindowTitle(QStringLiteral("Nowy serwis"));
    LabelPojazd->setText(QStringLiteral("Pojazd: %1").arg(vehicleName));
    for (QLineEdit* e : {EditNazwa, EditCoKm, EditCoMies, EditOdKm})
        e->clear();
    // 0 is a real reading and is shown; a negative value leaves the input blank.
    if (currentKm >= 0)
        EditOdKm->setText(QLocale(QLocale::Polish, QLocale::Poland).toString(currentKm));
    EditOdData->setDate(Clock::today());
    CheckStaly->setChecked(false);
    open();
}

// Copies the dataset's current row into the inputs. ok() later edits whichever row is current at
// that moment, so the current row must not move while the dialog is open.
void Tdserwis::openCurrent(Dataset& services, qint64 vehicle, const QString& vehicleName)
{
    m_services = &services;
    m_vehicle = vehicle;
    m_inserting = false;
    setWindowTitle(QStringLiteral("Serwis"));
    LabelPojazd->setText(QStringLiteral("Pojazd: %1").arg(vehicleName));
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    const auto field = [&](const char* name) { return services.fieldValue(QLatin1String(name)); };
    // An interval of 0 means the same as none, so both null and 0 give a blank input, while 15000
    // is shown with its digits grouped.
    const auto number = [&](const char* name) {
        const QVariant v = field(name);
        return v.isNull() || v.toLongLong() == 0 ? QString() : polish.toString(v.toLongLong());
    };
    EditNazwa->setText(field("NAZWA").toString());
    EditCoKm->setText(number("COKM"));
    EditCoMies->setText(number("COMIES"));
    // Not read through number(): a starting reading of 0 is valid and has to stay visible, so just
    // null becomes blank.
    EditOdKm->setText(field("ODKM").isNull() ? QString() : polish.toString(field("ODKM").toLongLong()));
    const QVariant from = field("ODDATA");
    // The column may hold a real date or its stored text; the type decides whether it is taken as
    // it is or parsed.
    EditOdData->setDate(from.typeId() == QMetaType::QDate ? from.toDate() : parseStoredDate(from.toString()));
    CheckStaly->setChecked(field("STALY").toInt() != 0);
    open();
}

// Warns, then puts the focus on the input to correct. The result is the constant false; ok()
// discards it with a void cast so that it can warn and leave in one statement.
bool Tdserwis::refuse(QWidget* input, const QString& text)
{
    Messages::warning(this, text);
    input->setFocus();
    return false;
}

// The checks run in a fixed order: km and from must be known to hold a value before they are
// dereferenced further down. A negative reading stands for "none entered".
void Tdserwis::ok()
{
    const QString name = EditNazwa->text().simplified();
    if (name.isEmpty())
        return void(refuse(EditNazwa, QStringLiteral("Wpisz nazwę serwisu, np. Olej.")));
    const std::optional<qint64> km = parseKilometres(EditCoKm->text()), from = parseKilometres(EditOdKm->text());
    bool monthsOk = true;
    // Blank counts as 0, meaning no interval by months, and leaves monthsOk true; text that is not
    // a whole number clears it.
    const int months = EditCoMies->text().trimmed().isEmpty() ? 0 : EditCoMies->text().trimmed().toInt(&monthsOk);
    if (!km)
        return void(refuse(EditCoKm, QStringLiteral("„%1” nie jest liczbą kilometrów.").arg(EditCoKm->text())));
    if (!monthsOk || months < 0 || months > 240)
        return void(
            refuse(EditCoMies, QStringLiteral("„%1” nie jest liczbą miesięcy (1–240).").arg(EditCoMies->text())));
    if (*km <= 0 && months <= 0)
        return void(refuse(EditCoKm, QStringLiteral("Wpisz, co ile kilometrów albo co ile miesięcy (albo jedno i "
                                                    "drugie) wykonuje się ten serwis.")));
    if (!from)
        return void(refuse(EditOdKm, QStringLiteral("„%1” nie jest przebiegiem w kilometrach.").arg(EditOdKm->text())));
    if (!EditOdData->isAcceptable())
        return void(refuse(EditOdData, QStringLiteral("Pole „Liczone od dnia”: %1").arg(EditOdData->problem())));
    // Each interval needs its own starting point: months need a day, kilometres need a reading.
    // With 12 months and no kilometres, a blank reading is accepted.
    if (months > 0 && !EditOdData->isDate())
        return void(refuse(EditOdData, QStringLiteral("Wpisz dzień, od którego liczą się miesiące.")));
    if (*km > 0 && *from < 0)
        return void(refuse(EditOdKm, QStringLiteral("Wpisz przebieg, od którego liczą się kilometry.")));
    Dataset& d = *m_services;
    if (m_inserting)
        d.insert();
    else
        d.edit();
    // A failure in any field or in post() takes the dataset out of its insert or edit state before
    // the exception goes on, so no half-filled row remains and the dialog stays open.
    try {
        d.setFieldValue(QStringLiteral("IDAUTA"), m_vehicle);
        d.setFieldValue(QStringLiteral("NAZWA"), name, QStringLiteral("Nazwa"));
        d.setFieldValue(QStringLiteral("COKM"), *km > 0 ? QVariant(*km) : QVariant(), QStringLiteral("Co ile km"));
        d.setFieldValue(QStringLiteral("COMIES"), months > 0 ? QVariant(months) : QVariant(),
                        QStringLiteral("Co ile miesięcy"));
        d.setFieldValue(QStringLiteral("STALY"), CheckStaly->isChecked() ? 1 : 0);
        d.setFieldValue(QStringLiteral("ODDATA"), EditOdData->isDate() ? QVariant(EditOdData->date()) : QVariant(),
                        QStringLiteral("Liczone od dnia"));
        d.setFieldValue(QStringLiteral("ODKM"), *from >= 0 ? QVariant(*from) : QVariant(),
                        QStringLiteral("Liczone od przebiegu"));
        d.post();
    } catch (...) {
        d.cancel();
        throw;
    }
    closeWith(QDialog::Accepted);
    if (m_posted)
        m_posted();
}

// There is nothing to undo in the dataset: insert() and edit() are called in ok() alone, which
// either posts or cancels.
void Tdserwis::cancel()
{
    closeWith(QDialog::Rejected);
}
