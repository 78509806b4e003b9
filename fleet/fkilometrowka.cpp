/*
 * Keeps a register of business trips made in employees' own vehicles, with a monthly refund and a
 * printed PDF. Choosing an employee runs follow(), which narrows the shared trips dataset, sorts
 * the grid and ends in updateSum(). The trip dialog writes into that same dataset and reports back
 * through its m_posted callback, which brings the sum up to date. The sum and the printout both
 * take their totals from month(). The window's constructor leaves the employee list empty, so
 * refresh() has to be called before the window is of use, and again after done() has removed the
 * filter.
 */
#include "fkilometrowka.h"

#include "appearance.h"
#include "applyreport.h"
#include "clock.h"
#include "dataset.h"
#include "dateinput.h"
#include "dbgrid.h"
#include "error.h"
#include "ffdb.h"
#include "filechooser.h"
#include "messages.h"
#include "pdfpages.h"
#include "schema.h"
#include "vehiclecosts.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace
{

// The locale is built on first use and then shared by the number and month formatting below.
const QLocale& polish()
{
    static const QLocale locale(QLocale::Polish, QLocale::Poland);
    return locale;
}

// Uses the standalone form of the month, the one Polish needs without a day number: 5 March 2024
// gives "marzec 2024", not "marca 2024".
QString monthName(const QDate& day)
{
    return polish().standaloneMonthName(day.month()) + QLatin1Char(' ') + QString::number(day.year());
}

} // namespace

Tdkilometr::Tdkilometr(QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("ButtonOk"), QStringLiteral("ButtonAnuluj"))
{
    setUpDialogFrame(this, QStringLiteral("dkilometr"), QStringLiteral("Przejazd"), 440, 380);
    setWindowModality(Qt::WindowModal);
    auto* form = new QFormLayout(content());
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto line = [this](const char* name) {
        auto* edit = new QLineEdit(content());
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    EditData = new DateInput(content());
    EditData->setObjectName(QStringLiteral("EditData"));
    EditSkad = line("EditSkad");
    EditDokad = line("EditDokad");
    EditCel = line("EditCel");
    EditKm = line("EditKm");
    EditNrRej = line("EditNrRej");
    ComboRodzaj = new QComboBox(content());
    ComboRodzaj->setObjectName(QStringLiteral("ComboRodzaj"));
    // The order of kinds() matters: index 0 is treated as the car, both for enabling the engine
    // input and for the check in ok().
    ComboRodzaj->addItems(PrivateCars::kinds());
    EditPojemnosc = line("EditPojemnosc");
    EditPojemnosc->setPlaceholderText(QStringLiteral("cm³"));
    const std::pair<QString, QWidget*> rows[] = {{QStringLiteral("Data"), EditData},
                                                 {QStringLiteral("Skąd"), EditSkad},
                                                 {QStringLiteral("Dokąd"), EditDokad},
                                                 {QStringLiteral("Cel wyjazdu"), EditCel},
                                                 {QStringLiteral("Kilometry"), EditKm},
                                                 {QStringLiteral("Nr rejestracyjny pojazdu"), EditNrRej},
                                                 {QStringLiteral("Rodzaj pojazdu"), ComboRodzaj},
                                                 {QStringLiteral("Pojemność silnika (cm³)"), EditPojemnosc}};
    for (const auto& [caption, input] : rows) {
        auto* label = new QLabel(caption, content());
        label->setBuddy(input);
        input->setAccessibleName(caption);
        form->addRow(label, input);
    }
    // Connected after the items are added, so the automatic selection of index 0 does not call it.
    // The engine input is enabled from the start, which already fits index 0.
    connect(ComboRodzaj, &QComboBox::currentIndexChanged, this,
            [this] { EditPojemnosc->setEnabled(ComboRodzaj->currentIndex() == 0); });
}

// Plate, kind and engine come from the last trip, while route, purpose and distance start blank.
// For an employee without trips the caller passes a default Trip, so each of the three needs a
// sensible fallback.
void Tdkilometr::openNew(Dataset& trips, qint64 employee, const QString& name, const PrivateCars::Trip& last)
{
    m_trips = &trips;
    m_employee = employee;
    m_name = name;
    m_inserting = true;
    setWindowTitle(QStringLiteral("Nowy przejazd – %1").arg(name));
    EditData->setDate(Clock::today());
    for (QLineEdit* e : {EditSkad, EditDokad, EditCel, EditKm})
        e->clear();
    EditNrRej->setText(last.plate);
    // indexOf() gives -1 for an unknown or empty kind; max() turns that into 0, the first kind, so
    // the box is not left without a selection.
    ComboRodzaj->setCurrentIndex(std::max<qsizetype>(0, PrivateCars::kinds().indexOf(last.kind)));
    EditPojemnosc->setText(last.engine > 0 ? QString::number(last.engine) : QString());
    open();
}

// Takes the employee and the name from the row itself, not from the window's selection, so that
// ok() writes back the same owner. As ok() edits the current row, that row must stay current until
// then.
void Tdkilometr::openCurrent(Dataset& trips)
{
    m_trips = &trips;
    m_inserting = false;
    const auto field = [&](const char* f) { return trips.fieldValue(QLatin1String(f)); };
    m_employee = field("IDPRAC").toLongLong();
    m_name = field("PRACOWNIK").toString();
    setWindowTitle(QStringLiteral("Przejazd – %1").arg(m_name));
    EditData->setDate(field("DATA").toDate());
    EditSkad->setText(field("SKAD").toString());
    EditDokad->setText(field("DOKAD").toString());
    EditCel->setText(field("CEL").toString());
    EditKm->setText(field("KM").toString());
    EditNrRej->setText(field("NRREJ").toString());
    ComboRodzaj->setCurrentIndex(std::max<qsizetype>(0, PrivateCars::kinds().indexOf(field("POJAZD").toString())));
    EditPojemnosc->setText(field("POJEMNOSC").isNull() ? QString() : field("POJEMNOSC").toString());
    open();
}

// Checks the inputs one by one, stopping at the first bad one with a warning and the focus on it.
// Then it posts the row to the dataset, applies it to the database and, if that succeeds, closes
// and calls m_posted.
void Tdkilometr::ok()
{
    const auto refuse = [this](QWidget* input, const QString& text) {
        Messages::warning(this, text);
        input->setFocus();
    };
    if (!EditData->isDate())
        return refuse(EditData, QStringLiteral("Wpisz datę przejazdu."));
    if (EditSkad->text().trimmed().isEmpty() || EditDokad->text().trimmed().isEmpty())
        return refuse(EditSkad, QStringLiteral("Wpisz trasę: skąd i dokąd."));
    if (EditCel->text().trimmed().isEmpty())
        return refuse(EditCel, QStringLiteral("Wpisz cel wyjazdu."));
    const std::optional<qint64> km = parseKilometres(EditKm->text());
    // The empty optional is tested first, since reading it would be undefined. Zero is refused as
    // well: a trip needs a distance.
    if (!km || *km <= 0)
        return refuse(EditKm, QStringLiteral("Wpisz liczbę przejechanych kilometrów."));
    if (EditNrRej->text().trimmed().isEmpty())
        return refuse(EditNrRej, QStringLiteral("Wpisz numer rejestracyjny pojazdu."));
    bool engineOk = true;
    // Blank gives 0 and leaves engineOk true, whereas text such as "1,6" clears it. The result
    // counts for a car alone; for other kinds neither a blank nor a bad entry stops the user.
    const int engine = EditPojemnosc->text().trimmed().isEmpty() ? 0 : EditPojemnosc->text().trimmed().toInt(&engineOk);
    const bool car = ComboRodzaj->currentIndex() == 0;
    if (car && (!engineOk || engine <= 0))
        return refuse(EditPojemnosc, QStringLiteral("Wpisz pojemność skokową silnika samochodu w cm³: od niej zależy "
                                                    "stawka za kilometr."));
    // The rate depends on both the vehicle and the trip's date, so a trip is refused when either
    // the vehicle cannot be resolved or no rate is known for that day. The focus goes to the date
    // in both cases.
    const std::optional<PrivateCars::Vehicle> vehicle = PrivateCars::vehicleOf(ComboRodzaj->currentText(), engine);
    if (!vehicle || !PrivateCars::rate(*vehicle, EditData->date()))
        return refuse(
            EditData,
            QStringLiteral("Na dzień %1 program nie zna stawki za kilometr.").arg(DateInput::format(EditData->date())));
    Dataset& d = *m_trips;
    if (m_inserting)
        d.insert();
    else
        d.edit();
    // Covers field values and post() together: on any exception the pending row is dropped and the
    // exception passed on, leaving the dialog open.
    try {
        d.setFieldValue(QStringLiteral("IDPRAC"), m_employee);
        // The name is stored beside the id on purpose: refresh() builds the employee list from
        // these two columns when the login may not read the employee register.
        d.setFieldValue(QStringLiteral("PRACOWNIK"), m_name);
        d.setFieldValue(QStringLiteral("NRREJ"), EditNrRej->text().simplified(), QStringLiteral("Nr rejestracyjny"));
        d.setFieldValue(QStringLiteral("POJAZD"), ComboRodzaj->currentText());
        // Stored as null for anything but a car, even if the disabled input still holds a number
        // from an earlier choice.
        d.setFieldValue(QStringLiteral("POJEMNOSC"), car ? QVariant(engine) : QVariant(), QStringLiteral("Pojemność"));
        d.setFieldValue(QStringLiteral("DATA"), EditData->date(), QStringLiteral("Data"));
        d.setFieldValue(QStringLiteral("SKAD"), EditSkad->text().simplified(), QStringLiteral("Skąd"));
        d.setFieldValue(QStringLiteral("DOKAD"), EditDokad->text().simplified(), QStringLiteral("Dokąd"));
        d.setFieldValue(QStringLiteral("CEL"), EditCel->text().simplified(), QStringLiteral("Cel wyjazdu"));
        d.setFieldValue(QStringLiteral("KM"), *km, QStringLiteral("Kilometry"));
        d.post();
    } catch (...) {
        d.cancel();
        throw;
    }
    // Written at once: a refused row keeps the dialog open with what was typed.
    if (applyReported(d, this) > 0)
        return;
    closeWith(QDialog::Accepted);
    if (m_posted)
        m_posted();
}

void Tdkilometr::cancel()
{
    closeWith(QDialog::Rejected);
}

// Lays out the window and connects it, but loads no employees. The trip dialog is a child of this
// window, which therefore also destroys it.
Tkilometrowka::Tkilometrowka(Tfdb& fdb, QWidget* parent) : QDialog(parent), m_fdb(fdb), m_dialog(new Tdkilometr(this))
{
    setObjectName(QStringLiteral("kilometrowka"));
    setWindowTitle(QStringLiteral("Kilometrówka"));
    setModal(false);
    resize(900, 520);
    auto* column = new QVBoxLayout(this);
    auto* choice = new QHBoxLayout;
    ComboPracownik = new QComboBox(this);
    ComboPracownik->setObjectName(QStringLiteral("ComboPracownik"));
    ComboPracownik->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboPracownik->setMinimumContentsLength(24);
    EditMiesiac = new DateInput(this);
    EditMiesiac->setObjectName(QStringLiteral("EditMiesiac"));
    const std::pair<QString, QWidget*> inputs[] = {{QStringLiteral("Pracownik"), ComboPracownik},
                                                   {QStringLiteral("Miesiąc (dowolny jego dzień)"), EditMiesiac}};
    for (const auto& [caption, input] : inputs) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(input);
        input->setAccessibleName(caption);
        choice->addWidget(label);
        choice->addWidget(input);
    }
    choice->addStretch(1);
    column->addLayout(choice);
    GridKilometrowka = new DBGrid(QStringLiteral("GridKilometrowka"), this);
    GridKilometrowka->setAccessibleName(QStringLiteral("Przejazdy"));
    // DATA has to stay the first column, because follow() sorts by column 0 to put the trips in
    // date order.
    GridKilometrowka->bind(fdb.Datakilom, {{QStringLiteral("DATA"), QStringLiteral("Data"), 80},
                                           {QStringLiteral("SKAD"), QStringLiteral("Skąd"), 120},
                                           {QStringLiteral("DOKAD"), QStringLiteral("Dokąd"), 120},
                                           {QStringLiteral("CEL"), QStringLiteral("Cel wyjazdu"), 200},
                                           {QStringLiteral("KM"), QStringLiteral("Km"), 50},
                                           {QStringLiteral("NRREJ"), QStringLiteral("Pojazd"), 90},
                                           {QStringLiteral("POJEMNOSC"), QStringLiteral("cm³"), 50}});
    GridKilometrowka->setReportTitle(
        [this] { return QStringLiteral("Kilometrówka – %1").arg(ComboPracownik->currentText()); });
    column->addWidget(GridKilometrowka, 1);
    LabelSuma = new QLabel(this);
    LabelSuma->setObjectName(QStringLiteral("LabelSuma"));
    LabelSuma->setWordWrap(true);
    column->addWidget(LabelSuma);
    auto* bar = new QHBoxLayout;
    ButtonDodaj = glowButton(QStringLiteral("ButtonDodaj"), QStringLiteral("Dodaj "), this);
    ButtonEdytuj = glowButton(QStringLiteral("ButtonEdytuj"), QStringLiteral("Edytuj"), this);
    ButtonUsun = glowButton(QStringLiteral("ButtonUsun"), QStringLiteral("Usuń "), this);
    ButtonDrukuj = glowButton(QStringLiteral("ButtonDrukuj"), QStringLiteral("Drukuj miesiąc (PDF)…"), this);
    ButtonZamknij = glowButton(QStringLiteral("ButtonZamknij"), QStringLiteral("Zamknij"), this);
    for (QPushButton* b : {ButtonDodaj, ButtonEdytuj, ButtonUsun, ButtonDrukuj})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(ButtonZamknij);
    column->addLayout(bar);

    // Set before the signal below is connected, so that updateSum() does not run during
    // construction.
    EditMiesiac->setDate(Clock::today());
    connectGuarded(ComboPracownik, &QComboBox::currentIndexChanged, this, [this] { follow(); });
    connectGuarded(EditMiesiac, &DateInput::dateChanged, this, [this] { updateSum(); });
    connectGuarded(ButtonDodaj, &QPushButton::clicked, this, [this] { ButtonDodajClick(); });
    connectGuarded(ButtonEdytuj, &QPushButton::clicked, this, [this] { ButtonEdytujClick(); });
    connectGuarded(ButtonUsun, &QPushButton::clicked, this, [this] { ButtonUsunClick(); });
    connectGuarded(GridKilometrowka, &DBGrid::rowDoubleClicked, this, [this] { ButtonEdytujClick(); });
    connectGuarded(ButtonDrukuj, &QPushButton::clicked, this, [this] { ButtonDrukujClick(); });
    connect(ButtonZamknij, &QPushButton::clicked, this, &QDialog::close);
    // The grid shows the dataset itself, but the sum is plain text and has to be recomputed after
    // each trip written by the dialog.
    m_dialog->setPosted([this] { updateSum(); });
}

// Rebuilds the employee list while keeping the selection by id, not by position, since the list
// may have changed. If the former employee is gone, the combo box stays on its first item.
void Tkilometrowka::refresh()
{
    const qint64 chosen = employee();
    // Without the block, clearing and filling the list would run follow() for passing selections.
    // It is called once at the end instead.
    ComboPracownik->blockSignals(true);
    ComboPracownik->clear();
    // The employees; for a login that may not read their register, the ones the kilometrówka's entries name (the
    // list of the chosen employee's entries is narrowed, so the whole table is read).
    const bool fromRegister = m_fdb.rights().mayRead(QLatin1String(Tables::employees));
    // Built in both cases because staff below may refer to it, but opened, and so queried, just
    // when the register cannot be read. It must live as long as staff is in use.
    Dataset entries(m_fdb.adkilom.connection(), QStringLiteral("kilometrowka-osoby"),
                    QStringLiteral("select * from %1").arg(QLatin1String(FleetTables::privateTrips)), false);
    if (!fromRegister)
        entries.open();
    const Dataset& staff = fromRegister ? m_fdb.adprac : entries;
    // The two sources name their columns differently. A column that is not found has a negative
    // index, and the loop condition then leaves the list empty.
    const int id = staff.columnIndex(fromRegister ? QStringLiteral("id") : QStringLiteral("IDPRAC")),
              name = staff.columnIndex(fromRegister ? QStringLiteral("NAZWISKOIMIE") : QStringLiteral("PRACOWNIK"));
    const QString note = fromRegister
                             ? QString()
                             : QStringLiteral("Lista to pracownicy z wpisów kilometrówki: użytkownik „%1” nie ma prawa "
                                              "odczytu rejestru pracowników (rola %2), więc pierwszy przejazd nowego "
                                              "pracownika wpisuje stanowisko kadr.")
                                   .arg(m_fdb.rights().login(), QLatin1String(RegisterRoles::kadry));
    // Set on each refresh, also when empty, so that an earlier note does not linger.
    ComboPracownik->setToolTip(note);
    ComboPracownik->setAccessibleDescription(note);
    for (int r = 0; r < staff.recordCount() && id >= 0 && name >= 0; ++r) {
        // The trips table has a row for each trip, so an employee already listed is skipped: ids
        // 7, 7 and 9 give two items, with the name taken from the first row for 7. Rows without an
        // id are skipped from either source.
        if (staff.value(r, id).isNull() ||
            (!fromRegister && ComboPracownik->findData(staff.value(r, id).toLongLong()) >= 0))
            continue;
        ComboPracownik->addItem(staff.value(r, name).toString().simplified(), staff.value(r, id).toLongLong());
        if (staff.value(r, id).toLongLong() == chosen)
            ComboPracownik->setCurrentIndex(ComboPracownik->count() - 1);
    }
    ComboPracownik->blockSignals(false);
    follow();
}

// Gives -1 when nothing is selected; the other methods take any negative value as "no employee".
qint64 Tkilometrowka::employee() const
{
    return ComboPracownik->currentData().isValid() ? ComboPracownik->currentData().toLongLong() : -1;
}

// Brings the grid, the buttons and the sum in line with the selected employee. The filter is set
// first because the later steps work on the narrowed rows; without a selection it becomes IDPRAC =
// -1 and the four trip buttons are disabled.
void Tkilometrowka::follow()
{
    m_fdb.adkilom.refilter(QStringLiteral("IDPRAC = %1").arg(employee()));
    GridKilometrowka->sortRowsBy(0, Qt::AscendingOrder);
    for (QPushButton* b : {ButtonDodaj, ButtonEdytuj, ButtonUsun, ButtonDrukuj})
        b->setEnabled(employee() >= 0);
    updateSum();
}

// Accepting, rejecting and closing a QDialog all pass through here, which makes it the one place
// to take the filter off. The dataset belongs to m_fdb, and other users of it would otherwise see
// a single employee's trips.
void Tkilometrowka::done(int result)
{
    Dataset& d = m_fdb.adkilom;
    if (d.isActive()) {
        d.setFiltered(false);
        d.setFilter(QString());
    }
    QDialog::done(result);
}

// Passes the employee explicitly and does not lean on the filter alone. A blank or invalid date
// falls back to today; updateSum() and printTo() repeat the same fallback, and they must agree or
// the heading would name another month than the figures.
PrivateCars::Month Tkilometrowka::month() const
{
    return PrivateCars::month(PrivateCars::tripsOf(m_fdb.adkilom), employee(),
                              EditMiesiac->isDate() ? EditMiesiac->date() : Clock::today());
}

// Shows the month's total, then in brackets one part for each line of the month, then any
// problems; the last two are left out when empty. The values go into the text in a single arg()
// call, so a percent sign within one of them is not taken for a placeholder.
void Tkilometrowka::updateSum()
{
    if (employee() < 0) {
        LabelSuma->setText(QStringLiteral("Wybierz pracownika."));
        return;
    }
    const PrivateCars::Month m = month();
    const QDate day = EditMiesiac->isDate() ? EditMiesiac->date() : Clock::today();
    QStringList parts;
    for (const PrivateCars::Line& line : m.lines)
        parts << QStringLiteral("%1 km × %2 = %3")
                     .arg(polish().toString(line.km), PrivateCars::rateText(line.rate),
                          VehicleCosts::zloty(line.grosze));
    LabelSuma->setText(
        QStringLiteral("%1: %2 km, do zwrotu %3%4%5")
            .arg(monthName(day), polish().toString(m.km), VehicleCosts::zloty(m.grosze),
                 parts.isEmpty() ? QString() : QStringLiteral(" (") + parts.join(QStringLiteral("; ")) + ")",
                 m.problems.isEmpty() ? QString() : QStringLiteral(". Uwaga: ") + m.problems.join(", ")));
}

// Finds the employee's latest trip so that the dialog can start with the same vehicle.
void Tkilometrowka::ButtonDodajClick()
{
    if (employee() < 0)
        return;
    PrivateCars::Trip last;
    // The first match is taken because last.date is still invalid, and >= lets a later row win a
    // tie: for trips on 3, 10 and 10 March the second one of the 10th is used. Without any match,
    // last stays a default Trip.
    for (const PrivateCars::Trip& t : PrivateCars::tripsOf(m_fdb.adkilom))
        if (t.employee == employee() && (!last.date.isValid() || t.date >= last.date))
            last = t;
    m_dialog->openNew(m_fdb.adkilom, employee(), ComboPracownik->currentText(), last);
}

// Also reached by a double click on a row. The record count is checked first, as openCurrent()
// reads the current row.
void Tkilometrowka::ButtonEdytujClick()
{
    if (m_fdb.adkilom.recordCount() < 1) {
        Messages::information(this, QStringLiteral("Wybierz przejazd"));
        return;
    }
    m_dialog->openCurrent(m_fdb.adkilom);
}

void Tkilometrowka::ButtonUsunClick()
{
    if (m_fdb.adkilom.recordCount() < 1) {
        Messages::information(this, QStringLiteral("Wybierz przejazd"));
        return;
    }
    if (!Messages::confirm(this, QStringLiteral("Usunąć przejazd?")))
        return;
    // Needs its own updateSum() afterwards, because the m_posted callback runs just for trips
    // saved in the dialog.
    removeApplied(m_fdb.adkilom, this, GridKilometrowka->datasetModel());
    updateSum();
}

void Tkilometrowka::ButtonDrukujClick()
{
    const QString path =
        FileChooser::askSave(this, QStringLiteral("Drukuj kilometrówkę"),
                             QDir(FileChooser::documentsFolder()).filePath(QStringLiteral("kilometrowka.pdf")),
                             QStringLiteral("Dokument PDF (*.pdf)"), QStringLiteral("pdf"));
    // An empty path means no file was chosen, so nothing is written.
    if (!path.isEmpty())
        printTo(path);
}

// Writes the selected employee's month as a landscape A4 table with a summary and signature lines.
// Throws Error if the file cannot be opened or committed; until the commit succeeds, an existing
// file at the path keeps its content.
void Tkilometrowka::printTo(const QString& path)
{
    const QDate day = EditMiesiac->isDate() ? EditMiesiac->date() : Clock::today();
    std::vector<PrivateCars::Trip> trips;
    // Year and month are both compared, so that March of another year is left out.
    for (const PrivateCars::Trip& t : PrivateCars::tripsOf(m_fdb.adkilom))
        if (t.employee == employee() && t.date.year() == day.year() && t.date.month() == day.month())
            trips.push_back(t);
    // A stable sort keeps trips of the same day in their dataset order, which also fixes their
    // entry numbers.
    std::stable_sort(trips.begin(), trips.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    const PrivateCars::Month m = month();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(
            QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    {
        // The inner block has a purpose: its end destroys the painter and the writer, which
        // finishes the PDF data, and this has to happen before file.commit() below. Declaration
        // order matters too, as the painter must go before the writer it paints on.
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(12, 12, 12, 16), QPageLayout::Millimeter);
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("Kilometrówka %1 %2").arg(ComboPracownik->currentText(), monthName(day)));
        QPainter painter(&pdf);
        PdfPages pages(pdf, painter);
        pages.paragraph(QStringLiteral("EWIDENCJA PRZEBIEGU POJAZDU NIEBĘDĄCEGO WŁASNOŚCIĄ PRACODAWCY"), pages.title(),
                        0.2);
        pages.paragraph(QStringLiteral("Zwrot kosztów używania pojazdu do celów służbowych (rozporządzenie Ministra "
                                       "Infrastruktury z dnia 25 marca 2002 r., § 2) za %1")
                            .arg(monthName(day)),
                        pages.text());
        QStringList vehicles;
        // Lists each distinct vehicle once, in order of first use. Two trips with the same plate
        // but different engine sizes count as two vehicles.
        for (const PrivateCars::Trip& t : trips) {
            const QString v = t.kind == QStringLiteral("samochód")
                                  ? QStringLiteral("%1, %2, %3 cm³").arg(t.plate, t.kind).arg(t.engine)
                                  : QStringLiteral("%1, %2").arg(t.plate, t.kind);
            if (!vehicles.contains(v))
                vehicles << v;
        }
        pages.paragraph(QStringLiteral("Pracownik (używający pojazdu): %1        Pojazd: %2")
                            .arg(ComboPracownik->currentText(), vehicles.join(QStringLiteral("; "))),
                        pages.bold(), 0.8);
        // Shares of the row width that add up to 1. There must be as many as there are headings
        // and cells in a row, seven here.
        const std::vector<double> widths{0.05, 0.09, 0.30, 0.26, 0.09, 0.10, 0.11};
        const QStringList headings{QStringLiteral("Nr kolejny wpisu"),
                                   QStringLiteral("Data wyjazdu"),
                                   QStringLiteral("Opis trasy wyjazdu (skąd – dokąd)"),
                                   QStringLiteral("Cel wyjazdu"),
                                   QStringLiteral("Liczba faktycznie przejechanych kilometrów"),
                                   QStringLiteral("Stawka za 1 km przebiegu"),
                                   QStringLiteral("Wartość (km × stawka)")};
        // The callback draws the headings for pages that follow; the first page gets its own from
        // the next statement. It captures headings and widths by reference, so they have to
        // outlive pages' use of it.
        pages.setHeader([&] { pages.row(headings, widths, pages.bold(), true); });
        pages.row(headings, widths, pages.bold(), true);
        int n = 0;
        for (const PrivateCars::Trip& t : trips) {
            const auto vehicle = PrivateCars::vehicleOf(t.kind, t.engine);
            // 0 stands for "no rate", whether the vehicle or the date is the cause; the row then
            // prints "brak" and leaves the amount blank.
            const int r = vehicle ? PrivateCars::rate(*vehicle, t.date).value_or(0) : 0;
            pages.row({QString::number(++n), DateInput::format(t.date), QStringLiteral("%1 – %2").arg(t.from, t.to),
                       t.purpose, polish().toString(t.km), r > 0 ? PrivateCars::rateText(r) : QStringLiteral("brak"),
                       r > 0 ? VehicleCosts::zloty((t.km * r + 50) / 100) : QString()},
                      widths, pages.text());
        }
        pages.space(0.4);
        QStringList lines;
        // The summary uses the lines and totals from month(); it does not add up the rounded
        // amounts of the rows above.
        for (const PrivateCars::Line& line : m.lines)
            lines << QStringLiteral("%1: %2 km × %3 = %4")
                         .arg(PrivateCars::kindName(line.vehicle), polish().toString(line.km),
                              PrivateCars::rateText(line.rate), VehicleCosts::zloty(line.grosze));
        pages.paragraph(QStringLiteral("Podsumowanie miesiąca: %1 km, do zwrotu %2.%3")
                            .arg(polish().toString(m.km), VehicleCosts::zloty(m.grosze),
                                 lines.isEmpty() ? QString() : QStringLiteral(" ") + lines.join(QStringLiteral("; "))),
                        pages.bold(), 2.5);
        pages.paragraph(QStringLiteral("....................................................                 "
                                       "...................................................."),
                        pages.text(), 0.1);
        pages.paragraph(QStringLiteral("podpis pracownika                                                             "
                                       "  podpis pracodawcy"),
                        pages.text());
        // Must be called while the painter is still active, so it stays inside this block as the
        // last drawing step.
        pages.footer();
    }
    // QSaveFile has written to a temporary file so far; commit() moves it into place, and its
    // failure is the last chance to report a write error.
    if (!file.commit())
        throw Error(
            QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}
