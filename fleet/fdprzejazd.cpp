/*
 * Fills a form with one mileage log entry, checks the result against the log's rules and posts it.
 * The three openers share begin() and show() and differ in what they leave in m_inserting,
 * m_number and m_corrects; ok() relies on these to choose between insert and edit and to number
 * the row. begin() has to run before show(), because refilling the driver list changes the driver
 * text. The dataset is kept by pointer, so it must outlive the open dialog and, for an edit,
 * remain on the same row.
 */
#include "fdprzejazd.h"

#include "appearance.h"
#include "clock.h"
#include "dataset.h"
#include "dateinput.h"
#include "messages.h"
#include "vehiclecosts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

Tdprzejazd::Tdprzejazd(QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("ButtonOk"), QStringLiteral("ButtonAnuluj"))
{
    setUpDialogFrame(this, QStringLiteral("dprzejazd"), QStringLiteral("Wpis ewidencji przebiegu"), 480, 400);
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(content());
    LabelWpis = new QLabel(content());
    LabelWpis->setObjectName(QStringLiteral("LabelWpis"));
    LabelWpis->setWordWrap(true);
    column->addWidget(LabelWpis);
    const auto line = [this](const char* name) {
        auto* edit = new QLineEdit(content());
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    EditData = new DateInput(content());
    EditData->setObjectName(QStringLiteral("EditData"));
    EditCel = line("EditCel");
    EditSkad = line("EditSkad");
    EditDokad = line("EditDokad");
    EditKm = line("EditKm");
    ComboKierowca = new QComboBox(content());
    ComboKierowca->setObjectName(QStringLiteral("ComboKierowca"));
    ComboKierowca->setEditable(true);
    ComboKierowca->setInsertPolicy(QComboBox::NoInsert);
    // The combo has a completer only once it is editable, so these calls must follow
    // setEditable(true).
    ComboKierowca->completer()->setCompletionMode(QCompleter::PopupCompletion);
    ComboKierowca->completer()->setFilterMode(Qt::MatchContains);
    ComboKierowca->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    CheckUdostepnienie =
        new QCheckBox(QStringLiteral("udostępnienie osobie niebędącej pracownikiem (art. 86a ust. 8)"), content());
    CheckUdostepnienie->setObjectName(QStringLiteral("CheckUdostepnienie"));
    CheckUdostepnienie->setAccessibleName(CheckUdostepnienie->text());
    EditLicznikWyd = line("EditLicznikWyd");
    EditLicznikZwr = line("EditLicznikZwr");
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(CheckUdostepnienie);
    const std::pair<QString, QWidget*> rows[] = {{QStringLiteral("Data"), EditData},
                                                 {QStringLiteral("Cel"), EditCel},
                                                 {QStringLiteral("Skąd"), EditSkad},
                                                 {QStringLiteral("Dokąd"), EditDokad},
                                                 {QStringLiteral("Stan licznika przy udostępnieniu"), EditLicznikWyd},
                                                 {QStringLiteral("Stan licznika przy zwrocie"), EditLicznikZwr},
                                                 {QStringLiteral("Kilometry"), EditKm},
                                                 {QStringLiteral("Kierowca"), ComboKierowca}};
    for (const auto& [caption, input] : rows) {
        auto* label = new QLabel(caption, content());
        label->setBuddy(input);
        input->setAccessibleName(caption);
        form->addRow(label, input);
    }
    column->addLayout(form);
    column->addStretch(1);
    connect(CheckUdostepnienie, &QCheckBox::toggled, this, [this] { lentChanged(); });
    // A lent vehicle's kilometres are the odometer's difference.
    for (QLineEdit* reading : {EditLicznikWyd, EditLicznikZwr})
        connect(reading, &QLineEdit::textEdited, this, [this] {
            // textEdited fires for typing but not for setText, so show() can load a stored entry
            // without its kilometres being recomputed. Readings of 10 000 and 10 250 give 250;
            // while one is missing, unreadable or the return is lower, the kilometres stay as they
            // are.
            const auto out = parseKilometres(EditLicznikWyd->text()), back = parseKilometres(EditLicznikZwr->text());
            if (out && back && *out >= 0 && *back >= *out)
                EditKm->setText(QString::number(*back - *out));
        });
    lentChanged();
}

// Switches fields without clearing them, so unticking the box brings the typed places or readings
// back into use. ok() drops whatever belongs to the other case.
void Tdprzejazd::lentChanged()
{
    const bool lent = CheckUdostepnienie->isChecked();
    EditSkad->setEnabled(!lent);
    EditDokad->setEnabled(!lent);
    EditLicznikWyd->setEnabled(lent);
    EditLicznikZwr->setEnabled(lent);
    ComboKierowca->setAccessibleName(lent ? QStringLiteral("Komu udostępniono") : QStringLiteral("Kierowca"));
}

// The log is copied, so ok() checks against the entries and periods as they were when the dialog
// opened.
void Tdprzejazd::begin(Dataset& trips, const Log& log)
{
    m_trips = &trips;
    m_log = log;
    ComboKierowca->clear();
    ComboKierowca->addItems(log.drivers);
    ComboKierowca->setToolTip(log.driversNote);
    ComboKierowca->setAccessibleDescription(log.driversNote);
}

// Only fills the fields. Within this class the name hides QWidget::show(), so the openers display
// the dialog with open().
void Tdprzejazd::show(const MileageLog::Entry& e)
{
    EditData->setDate(e.date);
    EditCel->setText(e.purpose);
    EditSkad->setText(e.from);
    EditDokad->setText(e.to);
    // Zero kilometres show as an empty field for a trip, but as 0 for a lent vehicle, where an
    // unchanged odometer is a real result.
    EditKm->setText(e.km > 0 || e.lent ? QString::number(e.km) : QString());
    ComboKierowca->setCurrentText(e.driver);
    CheckUdostepnienie->setChecked(e.lent);
    // A negative reading stands for none and leaves the field empty; 0 is a valid reading and is
    // shown.
    EditLicznikWyd->setText(e.out >= 0 ? QString::number(e.out) : QString());
    EditLicznikZwr->setText(e.back >= 0 ? QString::number(e.back) : QString());
    // Needed even after setChecked, which emits toggled only when the state really changes.
    lentChanged();
}

void Tdprzejazd::openNew(Dataset& trips, const Log& log)
{
    begin(trips, log);
    m_inserting = true;
    // Zero marks an entry that corrects nothing; ok() stores it as null.
    m_corrects = 0;
    m_number = MileageLog::nextNumber(log.entries);
    setWindowTitle(QStringLiteral("Nowy wpis"));
    LabelWpis->setText(QStringLiteral("%1 – wpis nr %2").arg(log.vehicleName).arg(m_number));
    MileageLog::Entry e;
    e.date = Clock::today();
    show(e);
    open();
}

namespace
{
// Finds the entry of the dataset's current row by its LP number among the vehicle's entries. If
// none matches, a default entry is returned, so callers get its default number too.
MileageLog::Entry currentEntry(const Dataset& trips, qint64 vehicle)
{
    const int number = trips.fieldValue(QStringLiteral("LP")).toInt();
    for (const MileageLog::Entry& e : MileageLog::entriesOf(trips, vehicle))
        if (e.number == number)
            return e;
    return {};
}
} // namespace

void Tdprzejazd::openCurrent(Dataset& trips, const Log& log)
{
    begin(trips, log);
    m_inserting = false;
    const MileageLog::Entry e = currentEntry(trips, log.vehicle);
    // The number and the corrected entry are carried over, so saving an edit keeps the row's place
    // in the log and its link.
    m_number = e.number;
    m_corrects = e.corrects;
    setWindowTitle(QStringLiteral("Wpis"));
    LabelWpis->setText(
        e.corrects > 0
            ? QStringLiteral("%1 – wpis nr %2, korekta wpisu nr %3").arg(log.vehicleName).arg(e.number).arg(e.corrects)
            : QStringLiteral("%1 – wpis nr %2").arg(log.vehicleName).arg(e.number));
    show(e);
    open();
}

// Inserts a new row and leaves the corrected one untouched. If entry 7 already corrects entry 3,
// correcting 7 gives another entry that corrects 3. The fields start with the current entry's
// values, so only the wrong ones need retyping.
void Tdprzejazd::openCorrection(Dataset& trips, const Log& log)
{
    begin(trips, log);
    m_inserting = true;
    const MileageLog::Entry e = currentEntry(trips, log.vehicle);
    // A correction of a correction corrects the entry both are about.
    m_corrects = e.corrects > 0 ? e.corrects : e.number;
    m_number = MileageLog::nextNumber(log.entries);
    setWindowTitle(QStringLiteral("Korekta wpisu"));
    // arg() replaces every occurrence of the lowest marker, so one argument fills both places of
    // %2.
    LabelWpis->setText(QStringLiteral("%1 – korekta wpisu nr %2, zapisana jako wpis nr %3. Wpisz wartości poprawne; "
                                      "korekta zastąpi wpis nr %2.")
                           .arg(log.vehicleName)
                           .arg(m_corrects)
                           .arg(m_number));
    show(e);
    open();
}

void Tdprzejazd::ok()
{
    const auto refuse = [this](QWidget* input, const QString& text) {
        Messages::warning(this, text);
        input->setFocus();
    };
    if (!EditData->isAcceptable())
        return refuse(EditData, QStringLiteral("Pole „Data”: %1").arg(EditData->problem()));
    const std::optional<qint64> km = parseKilometres(EditKm->text()), out = parseKilometres(EditLicznikWyd->text()),
                                back = parseKilometres(EditLicznikZwr->text());
    if (!km)
        return refuse(EditKm, QStringLiteral("„%1” nie jest liczbą kilometrów.").arg(EditKm->text()));
    // The issue reading is tested first: if both are unreadable, the focus goes there.
    if (!out || !back)
        return refuse(out ? EditLicznikZwr : EditLicznikWyd, QStringLiteral("Stan licznika wpisz w kilometrach."));
    MileageLog::Entry e;
    e.number = m_number;
    e.date = EditData->date();
    e.purpose = EditCel->text().simplified();
    e.lent = CheckUdostepnienie->isChecked();
    // Places are kept only for a trip and readings only for a lent vehicle, whatever the disabled
    // fields still hold.
    e.from = e.lent ? QString() : EditSkad->text().simplified();
    e.to = e.lent ? QString() : EditDokad->text().simplified();
    // A negative result, meaning no kilometres given, becomes 0 here; whether 0 is allowed is left
    // to entryProblem.
    e.km = std::max<qint64>(0, *km);
    e.driver = ComboKierowca->currentText().simplified();
    e.out = e.lent ? *out : -1;
    e.back = e.lent ? *back : -1;
    e.corrects = m_corrects;
    // An edited entry must not be checked against its own old version: editing number 5 among 4, 5
    // and 6 leaves 4 and 6. A new entry is compared with all of them.
    std::vector<MileageLog::Entry> others;
    for (const MileageLog::Entry& other : m_log.entries)
        if (m_inserting || other.number != m_number)
            others.push_back(other);
    // An empty text means the entry is accepted. The check has to come before insert() or edit(),
    // so a refusal leaves the dataset untouched. The focus goes to the date whichever rule failed.
    if (const QString problem = MileageLog::entryProblem(m_log.header, others, m_log.periods, e); !problem.isEmpty())
        return refuse(EditData, problem);

    Dataset& d = *m_trips;
    const auto text = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    const auto reading = [](qint64 v) { return v < 0 ? QVariant() : QVariant(v); };
    if (m_inserting)
        d.insert();
    else
        d.edit();
    // On an exception the pending insert or edit is cancelled before the error travels on, and the
    // dialog stays open with its values.
    try {
        d.setFieldValue(QStringLiteral("IDAUTA"), m_log.vehicle);
        d.setFieldValue(QStringLiteral("LP"), e.number);
        d.setFieldValue(QStringLiteral("DATA"), e.date, QStringLiteral("Data"));
        d.setFieldValue(QStringLiteral("CEL"), text(e.purpose), QStringLiteral("Cel"));
        d.setFieldValue(QStringLiteral("SKAD"), text(e.from), QStringLiteral("Skąd"));
        d.setFieldValue(QStringLiteral("DOKAD"), text(e.to), QStringLiteral("Dokąd"));
        d.setFieldValue(QStringLiteral("KM"), e.km, QStringLiteral("Kilometry"));
        d.setFieldValue(QStringLiteral("KIEROWCA"), text(e.driver), QStringLiteral("Kierowca"));
        // The employee's id is stored only for a trip whose driver name matches the map exactly. A
        // typed name outside it, or the person a vehicle was lent to, is kept as text in KIEROWCA
        // with a null id.
        d.setFieldValue(QStringLiteral("IDPRAC"), !e.lent && m_log.driverIds.contains(e.driver)
                                                      ? QVariant(m_log.driverIds.value(e.driver))
                                                      : QVariant());
        d.setFieldValue(QStringLiteral("UDOSTEPNIENIE"), e.lent ? 1 : 0);
        d.setFieldValue(QStringLiteral("LICZNIKWYD"), reading(e.out));
        d.setFieldValue(QStringLiteral("LICZNIKZWR"), reading(e.back));
        d.setFieldValue(QStringLiteral("KORYGUJE"), e.corrects > 0 ? QVariant(e.corrects) : QVariant());
        d.post();
    } catch (...) {
        d.cancel();
        throw;
    }
    // The row is already posted and the dialog closed when the callback runs, so it can read the
    // new state.
    closeWith(QDialog::Accepted);
    if (m_posted)
        m_posted();
}

// Closing is enough, since the fields are not copied to the dataset before ok().
void Tdprzejazd::cancel()
{
    closeWith(QDialog::Rejected);
}
