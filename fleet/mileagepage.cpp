/*
 * Lets the user keep a vehicle's mileage log on its card: the log's start and end, its numbered
 * entries and the closing of its months. follow() points three datasets at one vehicle and
 * remembers the stored header. Entries and closings then change in the datasets, while the header
 * stays in the input fields until apply() checks it, writes it and sends the pending rows. The
 * rules come from MileageLog, which gets the current header, entries and periods at each question.
 * A small dialog asks for the odometer reading when a month is closed.
 */
#include "mileagepage.h"

#include "appearance.h"
#include "applyreport.h"
#include "clock.h"
#include "dateinput.h"
#include "dbgrid.h"
#include "fdprzejazd.h"
#include "ffdb.h"
#include "filechooser.h"
#include "messages.h"
#include "mileagelogpdf.h"
#include "schema.h"
#include "vehiclecosts.h"
#include "vehiclerows.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

Tdokres::Tdokres(QWidget* parent) : OkCancelDialog(parent, QStringLiteral("ButtonOk"), QStringLiteral("ButtonAnuluj"))
{
    setUpDialogFrame(this, QStringLiteral("dokres"), QStringLiteral("Zamknięcie okresu"), 460, 240);
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(content());
    LabelOkres = new QLabel(content());
    LabelOkres->setObjectName(QStringLiteral("LabelOkres"));
    LabelOkres->setWordWrap(true);
    column->addWidget(LabelOkres);
    EditLicznik = new QLineEdit(content());
    EditLicznik->setObjectName(QStringLiteral("EditLicznik"));
    EditZatwierdzil = new QLineEdit(content());
    EditZatwierdzil->setObjectName(QStringLiteral("EditZatwierdzil"));
    auto* form = new QFormLayout;
    const std::pair<QString, QWidget*> rows[] = {{QStringLiteral("Stan licznika na koniec okresu"), EditLicznik},
                                                 {QStringLiteral("Wpisy potwierdza (podatnik)"), EditZatwierdzil}};
    for (const auto& [caption, input] : rows) {
        auto* label = new QLabel(caption, content());
        label->setBuddy(input);
        input->setAccessibleName(caption);
        form->addRow(label, input);
    }
    column->addLayout(form);
    auto* hint = new QLabel(QStringLiteral("Po zamknięciu wpisów okresu nie można zmienić: błąd poprawia się korektą "
                                           "wpisu."),
                            content());
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addStretch(1);
}

// Keeps the action for ok() to run later. The odometer field is emptied, while the confirming
// person's name stays from the last time, so closing several months in a row does not need it
// typed again.
void Tdokres::openFor(const QString& text, std::function<QString(qint64, const QString&)> close)
{
    m_close = std::move(close);
    LabelOkres->setText(text);
    EditLicznik->clear();
    open();
}

// The dialog closes only when m_close returns an empty text. A refusal leaves both inputs as
// typed, and an exception from m_close skips closeWith() too, so the figures can be put right and
// tried again.
void Tdokres::ok()
{
    const std::optional<qint64> km = parseKilometres(EditLicznik->text());
    if (!km || *km < 0) {
        Messages::warning(this, QStringLiteral("Wpisz stan licznika na koniec okresu w kilometrach."));
        EditLicznik->setFocus();
        return;
    }
    if (const QString problem = m_close(*km, EditZatwierdzil->text()); !problem.isEmpty()) {
        Messages::warning(this, problem);
        EditLicznik->setFocus();
        return;
    }
    closeWith(QDialog::Accepted);
}

void Tdokres::cancel()
{
    closeWith(QDialog::Rejected);
}

namespace
{

QString shownMonth(const QString& month)
{
    return month.mid(5, 2) + QLatin1Char('.') + month.left(4);
}

} // namespace

// The widgets are built inside page, but this object and both dialogs belong to card. The
// vehicle's name and plate come as functions, so they are read at the moment of use and not fixed
// here.
MileageLogPage::MileageLogPage(Tfdb& fdb, QWidget* page, std::function<QString()> vehicleName,
                               std::function<QString()> plate, QWidget* card)
    : QObject(card), m_fdb(fdb), m_card(card), m_vehicleName(std::move(vehicleName)), m_plate(std::move(plate)),
      m_dialog(new Tdprzejazd(card)), m_closing(new Tdokres(card))
{
    auto* column = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("Ewidencja przebiegu pojazdu (art. 86a ust. 7 ustawy o VAT)"), page);
    auto* grid = new QGridLayout(box);
    EditEwidOd = new DateInput(box);
    EditEwidOd->setObjectName(QStringLiteral("EditEwidOd"));
    EditEwidLicznikOd = new QLineEdit(box);
    EditEwidLicznikOd->setObjectName(QStringLiteral("EditEwidLicznikOd"));
    EditEwidDo = new DateInput(box);
    EditEwidDo->setObjectName(QStringLiteral("EditEwidDo"));
    EditEwidLicznikDo = new QLineEdit(box);
    EditEwidLicznikDo->setObjectName(QStringLiteral("EditEwidLicznikDo"));
    // The numbers are the row and column of the caption; the input goes one column to the right.
    // The entry with 0, 2 has its label in column 2 and its field in column 3, which is why
    // columns step by two.
    const std::tuple<QString, QWidget*, int, int> inputs[] = {
        {QStringLiteral("Dzień rozpoczęcia"), EditEwidOd, 0, 0},
        {QStringLiteral("Stan licznika na ten dzień"), EditEwidLicznikOd, 0, 2},
        {QStringLiteral("Dzień zakończenia"), EditEwidDo, 1, 0},
        {QStringLiteral("Stan licznika na dzień zakończenia"), EditEwidLicznikDo, 1, 2}};
    for (const auto& [caption, input, row, col] : inputs) {
        auto* label = new QLabel(caption, box);
        label->setBuddy(input);
        input->setAccessibleName(caption);
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(input, row, col + 1);
    }
    column->addWidget(box);

    auto* buttons = new QHBoxLayout;
    ButtonZamknijOkres = glowButton(QStringLiteral("ButtonZamknijOkres"), QStringLiteral("Zamknij okres…"), page);
    ButtonDrukujEwidencje =
        glowButton(QStringLiteral("ButtonDrukujEwidencje"), QStringLiteral("Drukuj ewidencję (PDF)…"), page);
    buttons->addWidget(ButtonZamknijOkres);
    buttons->addWidget(ButtonDrukujEwidencje);
    buttons->addStretch(1);
    przejazdyCorrect = VehicleRows::button(page, buttons, "przejazdyCorrect", "edit-undo", QStringLiteral("Korekta"));
    przejazdyCorrect->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    przejazdyAdd = VehicleRows::button(page, buttons, "przejazdyAdd", "list-add", QStringLiteral("Dodaj wpis"));
    przejazdyEdit =
        VehicleRows::button(page, buttons, "przejazdyEdit", "document-properties", QStringLiteral("Edytuj wpis"));
    przejazdyDelete = VehicleRows::button(page, buttons, "przejazdyDelete", "list-remove", QStringLiteral("Usuń wpis"));
    column->addLayout(buttons);

    przejazdyList = new DBGrid(QStringLiteral("przejazdyList"), page);
    przejazdyList->setAccessibleName(QStringLiteral("Wpisy ewidencji"));
    przejazdyList->bind(fdb.Dataprzejazdy, {{QStringLiteral("LP"), QStringLiteral("Nr"), 40, true},
                                            {QStringLiteral("DATA"), QStringLiteral("Data"), 80},
                                            {QStringLiteral("CEL"), QStringLiteral("Cel"), 160},
                                            {QStringLiteral("SKAD"), QStringLiteral("Skąd"), 100},
                                            {QStringLiteral("DOKAD"), QStringLiteral("Dokąd"), 100},
                                            {QStringLiteral("KM"), QStringLiteral("Km"), 50},
                                            {QStringLiteral("KIEROWCA"), QStringLiteral("Kierowca"), 140},
                                            {QStringLiteral("KORYGUJE"), QStringLiteral("Koryguje"), 60}});
    przejazdyList->verticalHeader()->setFixedWidth(20);
    column->addWidget(przejazdyList, 1);
    LabelOkresy = new QLabel(page);
    LabelOkresy->setObjectName(QStringLiteral("LabelOkresy"));
    LabelOkresy->setWordWrap(true);
    LabelOkresy->setMinimumHeight(LabelOkresy->fontMetrics().lineSpacing() * 4); // wrapped lines stay in sight
    column->addWidget(LabelOkresy);

    connectGuarded(przejazdyAdd, &QToolButton::clicked, m_card, [this] { add(); });
    connectGuarded(przejazdyEdit, &QToolButton::clicked, m_card, [this] { edit(); });
    connectGuarded(przejazdyDelete, &QToolButton::clicked, m_card, [this] { remove(); });
    connectGuarded(przejazdyCorrect, &QToolButton::clicked, m_card, [this] { correct(); });
    // A double click reaches edit() without passing the button, so edit() tests the button's state
    // itself.
    connectGuarded(przejazdyList, &DBGrid::rowDoubleClicked, m_card, [this] { edit(); });
    connectGuarded(ButtonZamknijOkres, &QPushButton::clicked, m_card, [this] { closePeriod(); });
    connectGuarded(ButtonDrukujEwidencje, &QPushButton::clicked, m_card, [this] { print(); });
    m_dialog->setPosted([this] { updatePeriods(); });
}

// Switches the page to another vehicle, or to none when vehicle is null. The datasets are filtered
// first, because headerOf() and periods() read the rows they then show. Header values typed but
// not applied are overwritten.
void MileageLogPage::follow(const QVariant& vehicle)
{
    m_vehicle = vehicle;
    const QString only = QStringLiteral("IDAUTA = %1").arg(vehicle.isNull() ? -1 : vehicle.toLongLong());
    for (Dataset* d : {&m_fdb.adewid, &m_fdb.adprzejazdy, &m_fdb.adokresy})
        d->refilter(only);
    przejazdyList->sortRowsBy(0, Qt::AscendingOrder);
    // The state as loaded: pendingCount() and writeHeader() compare the fields with m_stored, and
    // headerAccepted() uses the number of closed periods to freeze the log's start.
    m_stored = MileageLog::headerOf(m_fdb.adewid, vehicle.toLongLong());
    m_storedPeriods = static_cast<int>(periods().size());
    EditEwidOd->setDate(m_stored.start);
    EditEwidLicznikOd->setText(m_stored.startKm >= 0 ? QString::number(m_stored.startKm) : QString());
    EditEwidDo->setDate(m_stored.end);
    EditEwidLicznikDo->setText(m_stored.endKm >= 0 ? QString::number(m_stored.endKm) : QString());
    for (QWidget* w : std::initializer_list<QWidget*>{przejazdyAdd, przejazdyEdit, przejazdyDelete, przejazdyCorrect,
                                                      ButtonZamknijOkres, ButtonDrukujEwidencje})
        w->setEnabled(!vehicle.isNull());
    updatePeriods();
}

void MileageLogPage::release()
{
    VehicleRows::release({&m_fdb.adewid, &m_fdb.adprzejazdy, &m_fdb.adokresy});
}

// A changed header counts as one more change, because it sits in the input fields until
// writeHeader() puts it in its dataset. With two pending changes in the datasets and a new end day
// the result is 3.
int MileageLogPage::pendingCount() const
{
    int pending = VehicleRows::pendingCount({&m_fdb.adewid, &m_fdb.adprzejazdy, &m_fdb.adokresy});
    const MileageLog::Header typed = header();
    if (typed.start != m_stored.start || typed.startKm != m_stored.startKm || typed.end != m_stored.end ||
        typed.endKm != m_stored.endKm)
        ++pending;
    return pending;
}

// Reaches only the datasets; the header fields keep what was typed until follow() fills them
// again.
void MileageLogPage::cancel()
{
    VehicleRows::cancel({&m_fdb.adewid, &m_fdb.adprzejazdy, &m_fdb.adokresy});
}

// The header as typed, saved or not. A reading that cannot be parsed becomes -1, the mark for
// none, so headerAccepted() parses the texts again to refuse it.
MileageLog::Header MileageLogPage::header() const
{
    MileageLog::Header h;
    // The plate saved with the log wins over the card's present one; the card is asked only while
    // the log has none.
    h.plate = m_stored.plate.isEmpty() ? m_plate() : m_stored.plate;
    h.start = EditEwidOd->date();
    const auto startKm = parseKilometres(EditEwidLicznikOd->text()), endKm = parseKilometres(EditEwidLicznikDo->text());
    h.startKm = startKm.value_or(-1);
    h.end = EditEwidDo->date();
    h.endKm = endKm.value_or(-1);
    return h;
}

std::vector<MileageLog::Entry> MileageLogPage::entries() const
{
    return MileageLog::entriesOf(m_fdb.adprzejazdy, m_vehicle.toLongLong());
}

std::vector<MileageLog::Period> MileageLogPage::periods() const
{
    return MileageLog::periodsOf(m_fdb.adokresy, m_vehicle.toLongLong());
}

// The label holds plain text, so this must run again after entries or periods change; the dialog's
// posted callback, remove() and closePeriod() see to it.
void MileageLogPage::updatePeriods()
{
    if (m_vehicle.isNull()) {
        LabelOkresy->clear();
        return;
    }
    const MileageLog::Header h = header();
    const std::vector<MileageLog::Period> closed = periods();
    QStringList lines;
    for (const MileageLog::Period& p : closed)
        lines << QStringLiteral("Okres %1 zamknięty %2: stan licznika %3, w okresie %4; potwierdził(a) %5.")
                     .arg(shownMonth(p.month), DateInput::format(p.closed), MileageLog::km(p.endKm),
                          MileageLog::km(p.km), p.confirmedBy);
    // Without a start day and reading there is no first month to offer, so the line asks for them.
    // With January closed at 11 250 km, the next line offers February from 11 250 km.
    if (h.start.isValid() && h.startKm >= 0) {
        const QString next = MileageLog::nextToClose(h, closed);
        lines << QStringLiteral("Następny do zamknięcia: %1 (od %2, wpisy dają %3).")
                     .arg(shownMonth(next), MileageLog::km(MileageLog::startKmOf(h, closed, next)),
                          MileageLog::km(MileageLog::monthKm(entries(), next)));
    } else {
        lines << QStringLiteral("Aby prowadzić ewidencję, wpisz dzień jej rozpoczęcia i stan licznika na ten dzień.");
    }
    LabelOkresy->setText(lines.join(QLatin1Char('\n')));
}

namespace
{
// A snapshot taken as the entry dialog opens, with the header as typed. Names are kept twice:
// drivers is the list to choose from, driverIds finds the id for a name, so sorting the list
// cannot upset the pairing.
Tdprzejazd::Log logOf(const MileageLogPage& page, Tfdb& fdb, qint64 vehicle, const QString& name)
{
    Tdprzejazd::Log log;
    log.vehicle = vehicle;
    log.vehicleName = name;
    log.header = page.header();
    log.entries = page.entries();
    log.periods = page.periods();
    // The employees; for a login that may not read their register, the drivers the log's entries name.
    const bool fromRegister = fdb.rights().mayRead(QLatin1String(Tables::employees));
    const Dataset& staff = fromRegister ? fdb.adprac : fdb.adprzejazdy;
    // The two sources name their columns differently, so the loop works with indexes. Below 0 the
    // column is absent: without names the loop does not run; without ids a name from the register
    // gets 0 and one from the entries is skipped.
    const int id = staff.columnIndex(fromRegister ? QStringLiteral("id") : QStringLiteral("IDPRAC")),
              who = staff.columnIndex(fromRegister ? QStringLiteral("NAZWISKOIMIE") : QStringLiteral("KIEROWCA"));
    for (int r = 0; r < staff.recordCount() && who >= 0; ++r) {
        // Surplus spaces are removed first, so names that differ only there count as one. The
        // first row with a name gives its id, and a driver with many trips appears in the list
        // once.
        const QString n = staff.value(r, who).toString().simplified();
        if (n.isEmpty() || log.driverIds.contains(n) || (!fromRegister && (id < 0 || staff.value(r, id).isNull())))
            continue; // a driver from outside the firm, whom a lent vehicle names, is no employee
        log.drivers << n;
        log.driverIds.insert(n, id >= 0 ? staff.value(r, id).toLongLong() : 0);
    }
    log.drivers.sort(Qt::CaseInsensitive);
    if (!fromRegister)
        log.driversNote = QStringLiteral("Lista kierowców to osoby z wpisów tej ewidencji: użytkownik „%1” nie ma "
                                         "prawa odczytu rejestru pracowników (rola %2). Kierowcę spoza listy wpisz.")
                              .arg(fdb.rights().login(), QLatin1String(RegisterRoles::kadry));
    return log;
}
} // namespace

// A typed start day and reading are enough to begin adding entries; the header need not be saved
// first, since the dialog gets the values from the fields.
void MileageLogPage::add()
{
    if (!przejazdyAdd->isEnabled())
        return;
    const MileageLog::Header h = header();
    if (!h.start.isValid() || h.startKm < 0) {
        Messages::information(m_card, QStringLiteral("Najpierw wpisz dzień rozpoczęcia ewidencji i stan licznika na "
                                                     "ten dzień."));
        EditEwidOd->setFocus();
        return;
    }
    m_dialog->openNew(m_fdb.adprzejazdy, logOf(*this, m_fdb, m_vehicle.toLongLong(), m_vehicleName()));
}

namespace
{
// Finds the entry of the dataset's current row by its LP number, so it does not depend on the
// order of either list. Empty when there are no rows or no entry has that number.
std::optional<MileageLog::Entry> current(const Dataset& trips, const std::vector<MileageLog::Entry>& entries)
{
    if (trips.recordCount() < 1)
        return std::nullopt;
    const int number = trips.fieldValue(QStringLiteral("LP")).toInt();
    for (const MileageLog::Entry& e : entries)
        if (e.number == number)
            return e;
    return std::nullopt;
}
} // namespace

// The entry is checked before the dialog opens, so a refusal costs the user no typing.
// openCurrent() then works on the dataset's current row, the same one that current() looked up.
void MileageLogPage::edit()
{
    if (!przejazdyEdit->isEnabled())
        return;
    const std::optional<MileageLog::Entry> e = current(m_fdb.adprzejazdy, entries());
    if (!e) {
        Messages::information(m_card, QStringLiteral("Wybierz wpis"));
        return;
    }
    if (const QString problem = MileageLog::changeProblem(entries(), periods(), *e, false); !problem.isEmpty()) {
        Messages::information(m_card, problem);
        return;
    }
    m_dialog->openCurrent(m_fdb.adprzejazdy, logOf(*this, m_fdb, m_vehicle.toLongLong(), m_vehicleName()));
}

// Deletion is stricter than editing, as the true passed to changeProblem() asks for: of entries 1
// to 5 only number 5 may go, which leaves 1 to 4 without a gap.
void MileageLogPage::remove()
{
    if (!przejazdyDelete->isEnabled())
        return;
    const std::optional<MileageLog::Entry> e = current(m_fdb.adprzejazdy, entries());
    if (!e) {
        Messages::information(m_card, QStringLiteral("Wybierz wpis"));
        return;
    }
    if (const QString problem = MileageLog::changeProblem(entries(), periods(), *e, true); !problem.isEmpty()) {
        Messages::information(m_card, problem);
        return;
    }
    m_fdb.adprzejazdy.remove(); // pending like every change of the card
    updatePeriods();
}

// The counterpart of edit(), for entries of closed periods only. If 2026-01 is closed and 2026-02
// is not, an entry of January gets a correction, while one of February is sent back to the edit
// button.
void MileageLogPage::correct()
{
    if (!przejazdyCorrect->isEnabled())
        return;
    const std::optional<MileageLog::Entry> e = current(m_fdb.adprzejazdy, entries());
    if (!e) {
        Messages::information(m_card, QStringLiteral("Wybierz wpis"));
        return;
    }
    if (!MileageLog::isClosed(periods(), MileageLog::monthOf(e->date))) {
        Messages::information(m_card, QStringLiteral("Wpis nr %1 należy do okresu, który nie jest zamknięty: popraw go "
                                                     "przyciskiem „Edytuj wpis”.")
                                          .arg(e->number));
        return;
    }
    m_dialog->openCorrection(m_fdb.adprzejazdy, logOf(*this, m_fdb, m_vehicle.toLongLong(), m_vehicleName()));
}

// Opens the dialog with the figures of the next month; the closing itself happens in the callback,
// on OK. The text is fixed at opening, whereas the callback reads the header, entries and periods
// again, so MileageLog::close() judges the state at that moment.
void MileageLogPage::closePeriod()
{
    if (!ButtonZamknijOkres->isEnabled())
        return;
    const MileageLog::Header h = header();
    if (!h.start.isValid() || h.startKm < 0) {
        Messages::information(m_card, QStringLiteral("Najpierw wpisz dzień rozpoczęcia ewidencji i stan licznika na "
                                                     "ten dzień."));
        return;
    }
    const std::vector<MileageLog::Period> closed = periods();
    const QString next = MileageLog::nextToClose(h, closed);
    m_closing->openFor(QStringLiteral("Okres %1: stan licznika na początku %2; wpisy okresu dają %3.")
                           .arg(shownMonth(next), MileageLog::km(MileageLog::startKmOf(h, closed, next)),
                                MileageLog::km(MileageLog::monthKm(entries(), next))),
                       [this](qint64 endKm, const QString& confirmedBy) {
                           const MileageLog::Closing c =
                               MileageLog::close(header(), entries(), periods(), endKm, Clock::today(), confirmedBy);
                           // The refusal goes back to Tdokres::ok(), which shows it and keeps the
                           // dialog open; the empty text returned at the end means that the
                           // closing was added.
                           if (!c.period)
                               return c.problem;
                           Dataset& d = m_fdb.adokresy;
                           d.insert();
                           // If setting a field or posting throws, the unfinished row is cancelled
                           // and the exception goes on. After post() the closing is still a
                           // pending change, sent later by apply().
                           try {
                               d.setFieldValue(QStringLiteral("IDAUTA"), m_vehicle.toLongLong());
                               d.setFieldValue(QStringLiteral("OKRES"), c.period->month);
                               d.setFieldValue(QStringLiteral("LICZNIK"), c.period->endKm);
                               d.setFieldValue(QStringLiteral("KM"), c.period->km);
                               d.setFieldValue(QStringLiteral("ZAMKNIETO"), c.period->closed);
                               d.setFieldValue(QStringLiteral("ZATWIERDZIL"), c.period->confirmedBy);
                               d.post();
                           } catch (...) {
                               d.cancel();
                               throw;
                           }
                           updatePeriods();
                           return QString();
                       });
}

// Checks the whole log before apply() writes the header, from plain input errors to the sums of
// closed periods. The first failure fills problem and ends the checks; success leaves it empty.
// The caller must pass a valid pointer.
bool MileageLogPage::headerAccepted(QString* problem) const
{
    const MileageLog::Header h = header();
    const std::vector<MileageLog::Period> closed = periods();
    if (!EditEwidOd->isAcceptable() || !EditEwidDo->isAcceptable()) {
        *problem = QStringLiteral("Popraw daty ewidencji przebiegu: %1")
                       .arg(EditEwidOd->isAcceptable() ? EditEwidDo->problem() : EditEwidOd->problem());
        return false;
    }
    if (!parseKilometres(EditEwidLicznikOd->text()) || !parseKilometres(EditEwidLicznikDo->text())) {
        *problem = QStringLiteral("Stan licznika w ewidencji przebiegu wpisz w kilometrach.");
        return false;
    }
    // True when just one of the two is given. Both missing gets past this test, as for a vehicle
    // without a log.
    if (h.start.isValid() != (h.startKm >= 0)) {
        *problem = QStringLiteral("Wpisz i dzień rozpoczęcia ewidencji, i stan licznika na ten dzień.");
        return false;
    }
    // Counts the periods present when the log was loaded or last fully applied, so a closing still
    // pending does not freeze the start. The first period's kilometres are reckoned from startKm,
    // which is why it must hold once periods are stored.
    if (m_storedPeriods > 0 && (h.start != m_stored.start || h.startKm != m_stored.startKm)) {
        *problem = QStringLiteral("Ewidencja ma zamknięte okresy: dnia jej rozpoczęcia ani stanu licznika na ten dzień "
                                  "nie można już zmienić.");
        return false;
    }
    // Also catches a start day that was cleared while entries exist. An entry on the start day
    // itself passes.
    for (const MileageLog::Entry& e : entries())
        if (!h.start.isValid() || e.date < h.start) {
            *problem = QStringLiteral("Wpis nr %1 jest wcześniejszy niż dzień rozpoczęcia ewidencji.").arg(e.number);
            return false;
        }
    *problem = MileageLog::endProblem(h, entries(), closed);
    // Corrections are entered one at a time, so their joint effect is judged here. If a closed
    // month holds 300 km and a correction lowers an entry from 120 to 100, the sum falls to 280
    // and saving is refused; another correction that adds 20 within the month restores it.
    if (problem->isEmpty()) {
        const QStringList broken = MileageLog::closedProblems(h, entries(), closed);
        if (!broken.isEmpty())
            *problem = QStringLiteral("Korekta nie może zmienić sumy kilometrów zamkniętego okresu. ") +
                       broken.join(QLatin1Char('\n'));
    }
    return problem->isEmpty();
}

// Moves the header from the fields into its dataset, where apply() finds it as a pending row. An
// unchanged header returns early, so it does not become a change. Missing values are stored as
// null, not as the -1 that marks them in memory.
void MileageLogPage::writeHeader()
{
    const MileageLog::Header h = header();
    if (h.start == m_stored.start && h.startKm == m_stored.startKm && h.end == m_stored.end &&
        h.endKm == m_stored.endKm)
        return;
    Dataset& d = m_fdb.adewid;
    // The dataset is filtered to this vehicle, so an existing row is its header; a log saved for
    // the first time has none yet.
    if (d.recordCount() > 0)
        d.edit();
    else
        d.insert();
    try {
        d.setFieldValue(QStringLiteral("IDAUTA"), m_vehicle.toLongLong());
        d.setFieldValue(QStringLiteral("NRREJ"), h.plate.isEmpty() ? QVariant() : QVariant(h.plate));
        d.setFieldValue(QStringLiteral("DATAOD"), h.start.isValid() ? QVariant(h.start) : QVariant());
        d.setFieldValue(QStringLiteral("LICZNIKOD"), h.startKm >= 0 ? QVariant(h.startKm) : QVariant());
        d.setFieldValue(QStringLiteral("DATADO"), h.end.isValid() ? QVariant(h.end) : QVariant());
        d.setFieldValue(QStringLiteral("LICZNIKDO"), h.endKm >= 0 ? QVariant(h.endKm) : QVariant());
        d.post();
    } catch (...) {
        d.cancel();
        throw;
    }
}

// True means that nothing was pending or that no row was refused. A failed check returns before
// the header is written and leaves the pending entries and closings for another try.
bool MileageLogPage::apply()
{
    if (m_vehicle.isNull() || pendingCount() == 0)
        return true;
    QString problem;
    if (!headerAccepted(&problem)) {
        Messages::warning(m_card, QStringLiteral("Nie zapisano ewidencji przebiegu: %1").arg(problem));
        return false;
    }
    writeHeader();
    int refused = 0;
    // The header goes first, then the entries, then the periods. Refusals in one dataset do not
    // stop the next; they are added up.
    for (Dataset* d : {&m_fdb.adewid, &m_fdb.adprzejazdy, &m_fdb.adokresy})
        if (d->pendingCount() > 0)
            refused += applyReported(*d, m_card);
    // The remembered state moves on only after full success. Otherwise a changed header still
    // differs from m_stored, so the next apply() goes through writeHeader() again.
    if (refused == 0) {
        m_stored = header();
        m_storedPeriods = static_cast<int>(periods().size());
    }
    return refused == 0;
}

// Spaces in the plate become hyphens in the suggested name: "WE 111" gives
// "ewidencja-przebiegu-WE-111.pdf". An empty path prints nothing.
void MileageLogPage::print()
{
    const QString path = FileChooser::askSave(
        m_card, QStringLiteral("Drukuj ewidencję przebiegu"),
        QDir(FileChooser::documentsFolder())
            .filePath(QStringLiteral("ewidencja-przebiegu-%1.pdf").arg(header().plate.simplified().replace(' ', '-'))),
        QStringLiteral("Dokument PDF (*.pdf)"), QStringLiteral("pdf"));
    if (!path.isEmpty())
        printTo(path);
}

// Prints the log as it stands on the page, with changes not yet applied. write() reports a failure
// by throwing Error, which passes through here to the caller.
void MileageLogPage::printTo(const QString& path)
{
    MileageLogPdf::Document document{m_vehicleName(), header(), entries(), periods()};
    MileageLogPdf::write(path, document);
}
