/*
 * Shows one cost row in a form, checks what was typed and writes it to the dataset. openNew and
 * openCurrent both start with begin(), fill the fields, call kindChanged() and open the dialog,
 * which then works through its buttons. ok() refuses bad input, completes the net, VAT and gross
 * amounts, asks about a doubtful odometer reading, and only then starts an insert or edit and
 * posts it. The dataset is held by pointer between opening and Ok, so it must live that long and,
 * for an edit, stay on the same row.
 */
#include "fdkoszt.h"

#include "appearance.h"
#include "clock.h"
#include "dataset.h"
#include "dateinput.h"
#include "fieldformat.h"
#include "messages.h"
#include "policytables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace
{

// Fixed to Polish, so numbers get a decimal comma whatever the system locale is.
const QLocale& polish()
{
    static const QLocale locale(QLocale::Polish, QLocale::Poland);
    return locale;
}

QString decimalText(const QVariant& v, int decimals)
{
    return v.isNull() ? QString() : polish().toString(v.toDouble(), 'f', decimals);
}

// The grouped text is read back by parseKilometres in ok(), so that parser has to accept the
// separator used here.
QString kmText(const QVariant& v)
{
    return v.isNull() ? QString() : polish().toString(v.toLongLong());
}

} // namespace

Tdkoszt::Tdkoszt(QWidget* parent) : OkCancelDialog(parent, QStringLiteral("ButtonOk"), QStringLiteral("ButtonAnuluj"))
{
    setUpDialogFrame(this, QStringLiteral("dkoszt"), QStringLiteral("Koszt"), 480, 560);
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
    EditData = new DateInput(content());
    EditData->setObjectName(QStringLiteral("EditData"));
    EditPrzebieg = line("EditPrzebieg");
    EditPrzebieg->setPlaceholderText(QStringLiteral("km"));
    ComboRodzaj = new QComboBox(content());
    ComboRodzaj->setObjectName(QStringLiteral("ComboRodzaj"));
    ComboRodzaj->addItems(VehicleCosts::kinds());
    ComboZakres = new QComboBox(content());
    ComboZakres->setObjectName(QStringLiteral("ComboZakres"));
    ComboZakres->setEditable(true);
    // NoInsert keeps typed text out of the list, yet a scope or supplier that is not listed is
    // still accepted.
    ComboZakres->setInsertPolicy(QComboBox::NoInsert);
    ComboDostawca = new QComboBox(content());
    ComboDostawca->setObjectName(QStringLiteral("ComboDostawca"));
    ComboDostawca->setEditable(true);
    ComboDostawca->setInsertPolicy(QComboBox::NoInsert);
    // completer() is null until the combo is editable, so setEditable must come first. The default
    // completer works inline from the beginning of the text; a popup with MatchContains finds a
    // supplier by any part of its name.
    ComboDostawca->completer()->setCompletionMode(QCompleter::PopupCompletion);
    ComboDostawca->completer()->setFilterMode(Qt::MatchContains);
    ComboDostawca->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    EditNetto = line("EditNetto");
    EditVat = line("EditVat");
    EditBrutto = line("EditBrutto");
    for (QLineEdit* amount : {EditNetto, EditVat, EditBrutto}) {
        amount->setAlignment(Qt::AlignRight);
        amount->setPlaceholderText(QStringLiteral("0,00 zł"));
    }
    EditOpis = line("EditOpis");

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto addRow = [this](QFormLayout* to, const QString& caption, QWidget* input) {
        auto* label = new QLabel(caption, content());
        label->setBuddy(input);
        input->setAccessibleName(caption);
        to->addRow(label, input);
    };
    addRow(form, QStringLiteral("Data"), EditData);
    addRow(form, QStringLiteral("Przebieg (km)"), EditPrzebieg);
    addRow(form, QStringLiteral("Rodzaj"), ComboRodzaj);
    addRow(form, QStringLiteral("Zakres serwisu"), ComboZakres);
    addRow(form, QStringLiteral("Dostawca"), ComboDostawca);
    addRow(form, QStringLiteral("Netto"), EditNetto);
    addRow(form, QStringLiteral("VAT"), EditVat);
    addRow(form, QStringLiteral("Brutto"), EditBrutto);
    column->addLayout(form);

    GroupPaliwo = new QGroupBox(QStringLiteral("Tankowanie"), content());
    GroupPaliwo->setObjectName(QStringLiteral("GroupPaliwo"));
    auto* fuel = new QFormLayout(GroupPaliwo);
    fuel->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Created under content(), but adding them to the layout installed on GroupPaliwo makes the
    // group their parent. That is why kindChanged() can switch them all through the group.
    EditLitry = line("EditLitry");
    EditCena = line("EditCena");
    EditLitry->setAlignment(Qt::AlignRight);
    EditCena->setAlignment(Qt::AlignRight);
    addRow(fuel, QStringLiteral("Litry"), EditLitry);
    addRow(fuel, QStringLiteral("Cena za litr"), EditCena);
    CheckPelny = new QCheckBox(QStringLiteral("pełny bak"), GroupPaliwo);
    CheckPelny->setObjectName(QStringLiteral("CheckPelny"));
    CheckPelny->setAccessibleName(QStringLiteral("pełny bak"));
    CheckPominiete = new QCheckBox(QStringLiteral("pominięte tankowanie"), GroupPaliwo);
    CheckPominiete->setObjectName(QStringLiteral("CheckPominiete"));
    CheckPominiete->setAccessibleName(QStringLiteral("pominięte tankowanie"));
    CheckPominiete->setToolTip(QStringLiteral("Poprzednie tankowanie nie zostało zapisane: spalanie od ostatniego "
                                              "pełnego baku nie jest liczone."));
    fuel->addRow(CheckPelny);
    fuel->addRow(CheckPominiete);
    column->addWidget(GroupPaliwo);

    auto* rest = new QFormLayout;
    rest->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addRow(rest, QStringLiteral("Opis"), EditOpis);
    column->addLayout(rest);
    // The invoice scan's panel comes here when records have attachments.
    attachmentsPlace = new QVBoxLayout;
    attachmentsPlace->setObjectName(QStringLiteral("attachmentsPlace"));
    column->addLayout(attachmentsPlace);
    column->addStretch(1);

    // Connected after addItems, so filling the list triggers nothing; the direct call at the end
    // of the constructor sets the first state.
    connect(ComboRodzaj, &QComboBox::currentIndexChanged, this, [this] { kindChanged(); });
    // Leaving an amount field rewrites a readable amount in the common format. Empty or unreadable
    // text stays as typed for ok() to judge.
    for (QLineEdit* amount : {EditNetto, EditVat, EditBrutto})
        connect(amount, &QLineEdit::editingFinished, this, [amount] {
            if (const auto value = parseZloty(amount->text()); value && !value->isNull())
                amount->setText(formatZloty(*value));
        });
    kindChanged();
}

// Only enables and disables: text typed for one kind stays in the disabled fields and is there
// again if the kind is switched back. ok() stores nulls for fields that do not belong to the
// chosen kind.
void Tdkoszt::kindChanged()
{
    const QString kind = ComboRodzaj->currentText();
    GroupPaliwo->setEnabled(kind == VehicleCosts::fuelKind());
    ComboZakres->setEnabled(kind == VehicleCosts::serviceKind());
}

// Keeps the dataset by pointer but the vehicle by copy, so later changes to the caller's readings
// or suppliers do not reach an open dialog.
void Tdkoszt::begin(Dataset& costs, const Vehicle& vehicle, bool inserting)
{
    m_costs = &costs;
    m_vehicle = vehicle;
    m_inserting = inserting;
    LabelPojazd->setText(QStringLiteral("Pojazd: %1").arg(vehicle.name));
    // Adding items to an empty combo selects the first one, so both openers must set the supplier
    // and scope text after begin(); otherwise a new entry would start with the first supplier
    // filled in.
    ComboDostawca->clear();
    ComboDostawca->addItems(vehicle.suppliers);
    ComboDostawca->setToolTip(vehicle.suppliersNote);
    ComboDostawca->setAccessibleDescription(vehicle.suppliersNote);
    ComboZakres->clear();
    ComboZakres->addItems(vehicle.services);
}

void Tdkoszt::openNew(Dataset& costs, const Vehicle& vehicle, const QString& serviceScope)
{
    begin(costs, vehicle, true);
    setWindowTitle(QStringLiteral("Nowy koszt"));
    EditData->setDate(Clock::today());
    for (QLineEdit* e : {EditPrzebieg, EditNetto, EditVat, EditBrutto, EditLitry, EditCena, EditOpis})
        e->clear();
    ComboRodzaj->setCurrentIndex(serviceScope.isEmpty() ? 0 : ComboRodzaj->findText(VehicleCosts::serviceKind()));
    ComboZakres->setCurrentText(serviceScope);
    ComboDostawca->setCurrentText(QString());
    CheckPelny->setChecked(true);
    CheckPominiete->setChecked(false);
    // Called directly because currentIndexChanged stays silent when the index is the same as
    // before.
    kindChanged();
    open();
}

void Tdkoszt::openCurrent(Dataset& costs, const Vehicle& vehicle)
{
    begin(costs, vehicle, false);
    setWindowTitle(QStringLiteral("Koszt"));
    const auto field = [&](const char* name) { return costs.fieldValue(QLatin1String(name)); };
    const QVariant date = field("DATA");
    // The stored date may arrive as a QDate or as text; whatever is not a QDate goes through
    // parseStoredDate.
    EditData->setDate(date.typeId() == QMetaType::QDate ? date.toDate() : parseStoredDate(date.toString()));
    EditPrzebieg->setText(kmText(field("PRZEBIEG")));
    // A stored kind missing from the list is shown as "inne", and Ok then stores that in its
    // place.
    const int kind = ComboRodzaj->findText(field("RODZAJ").toString());
    ComboRodzaj->setCurrentIndex(kind < 0 ? ComboRodzaj->findText(QStringLiteral("inne")) : kind);
    ComboZakres->setCurrentText(field("ZAKRES").toString());
    ComboDostawca->setCurrentText(field("DOSTAWCA").toString());
    EditNetto->setText(formatZloty(field("NETTO")));
    EditVat->setText(formatZloty(field("VAT")));
    EditBrutto->setText(formatZloty(field("BRUTTO")));
    EditLitry->setText(decimalText(field("LITRY"), 2));
    EditCena->setText(decimalText(field("CENALITRA"), 3));
    CheckPelny->setChecked(field("PELNYBAK").toInt() != 0);
    CheckPominiete->setChecked(field("POMINIETE").toInt() != 0);
    EditOpis->setText(field("OPIS").toString());
    kindChanged();
    open();
}

// Returns false in every case. ok() returns nothing, so it wraps the call in void(...) to warn and
// leave in one statement; the dialog stays open with the typed text.
bool Tdkoszt::refuse(QWidget* input, const QString& text)
{
    Messages::warning(this, text);
    input->setFocus();
    return false;
}

// True when the reading fits between its neighbours or the user confirms it. An equal reading
// fits. If the earlier neighbour is already contradicted, that question alone decides and the
// later one is not checked.
bool Tdkoszt::odometerAccepted(qint64 km, const QDate& date)
{
    // The reading nearest before this day (the highest of that day too) and nearest after it.
    std::optional<VehicleCosts::Reading> before, after;
    // Neighbours are picked by kilometres: the highest up to this day and the lowest after it.
    // With 12 000 km on 1 May, 11 000 on 3 May and 15 000 on 9 May, an entry of 5 May is held
    // between 12 000 and 15 000. Readings without a valid date cannot be placed and are skipped.
    for (const VehicleCosts::Reading& r : m_vehicle.readings) {
        if (!r.date.isValid())
            continue;
        if (r.date <= date && (!before || r.km > before->km))
            before = r;
        if (r.date > date && (!after || r.km < after->km))
            after = r;
    }
    const QString shown = polish().toString(km);
    if (before && km < before->km)
        return Messages::confirm(this, QStringLiteral("Przebieg %1 km jest mniejszy niż poprzedni odczyt licznika "
                                                      "(%2 km z dnia %3). Zapisać mniejszy przebieg?")
                                           .arg(shown, polish().toString(before->km), DateInput::format(before->date)));
    if (after && km > after->km)
        return Messages::confirm(this, QStringLiteral("Przebieg %1 km jest większy niż późniejszy odczyt licznika "
                                                      "(%2 km z dnia %3). Zapisać ten przebieg?")
                                           .arg(shown, polish().toString(after->km), DateInput::format(after->date)));
    return true;
}

void Tdkoszt::ok()
{
    if (!EditData->isDate())
        return void(refuse(EditData, EditData->isEmpty() ? QStringLiteral("Wpisz datę kosztu.")
                                                         : QStringLiteral("Pole „Data”: %1").arg(EditData->problem())));
    // No value means unreadable text; a negative number means no reading, which skips the odometer
    // check and is stored as null.
    const std::optional<qint64> km = parseKilometres(EditPrzebieg->text());
    if (!km)
        return void(refuse(EditPrzebieg, QStringLiteral("„%1” nie jest przebiegiem w kilometrach. Wpisz liczbę, np. "
                                                        "184 200.")
                                             .arg(EditPrzebieg->text())));
    // There are two kinds of absence: an empty optional is text that could not be read, a null
    // QVariant inside it is an amount not given. Only the first is refused here, since a missing
    // amount may be worked out below.
    std::optional<QVariant> amounts[3];
    QLineEdit* inputs[] = {EditNetto, EditVat, EditBrutto};
    for (int i = 0; i < 3; ++i) {
        amounts[i] = parseZloty(inputs[i]->text());
        if (!amounts[i])
            return void(refuse(inputs[i], QStringLiteral("„%1” nie jest kwotą w złotych. Wpisz kwotę z najwyżej dwoma "
                                                         "miejscami po przecinku, np. 1 234,50.")
                                              .arg(inputs[i]->text())));
    }
    const bool fuel = ComboRodzaj->currentText() == VehicleCosts::fuelKind();
    // Parsed for every kind but checked only for fuel, so leftovers in the disabled fields cannot
    // block another kind. Litres must be above zero because the price may later be found by
    // dividing by them.
    std::optional<QVariant> litres = parseDecimal(EditLitry->text()), price = parseDecimal(EditCena->text());
    if (fuel && (!litres || litres->isNull() || litres->toDouble() <= 0))
        return void(refuse(EditLitry, QStringLiteral("Wpisz, ile litrów zatankowano, np. 45,5.")));
    if (fuel && !price)
        return void(refuse(EditCena, QStringLiteral("„%1” nie jest ceną za litr, np. 6,49.").arg(EditCena->text())));
    // In grosze: what was typed, the missing one of three from the other two.
    std::optional<qint64> net, vat, gross;
    // Whole grosze keep the sum check below exact, which doubles would not guarantee.
    if (!amounts[0]->isNull())
        net = VehicleCosts::grosze(amounts[0]->toDouble());
    if (!amounts[1]->isNull())
        vat = VehicleCosts::grosze(amounts[1]->toDouble());
    if (!amounts[2]->isNull())
        gross = VehicleCosts::grosze(amounts[2]->toDouble());
    // Litres times price supplies the gross only when neither net nor gross was typed: 40 l at
    // 6,50 gives 26000. It must precede the steps below, which derive net and VAT from it.
    if (fuel && !gross && !net && price && !price->isNull())
        gross = std::llround(litres->toDouble() * price->toDouble() * 100.0);
    // Net 100,00 and VAT 23,00 give a gross of 12300. A missing VAT counts as 0, so gross then
    // equals net.
    if (!gross && net)
        gross = *net + vat.value_or(0);
    // Gross 123,00 and VAT 23,00 give a net of 10000; gross alone gives net 12300 and VAT 0.
    if (!net && gross)
        net = *gross - vat.value_or(0);
    if (!vat && net && gross)
        vat = *gross - *net;
    // Gross is still missing only if net is too, for instance when just VAT was typed. Past this
    // point all three have values, which the dereferences below rely on.
    if (!gross)
        return void(refuse(EditBrutto, QStringLiteral("Wpisz kwotę brutto albo netto.")));
    // Can fail only when all three were typed, since a derived amount fits by construction.
    if (*net + *vat != *gross)
        return void(refuse(EditBrutto, QStringLiteral("Netto %1 i VAT %2 dają %3, a nie %4 brutto. Popraw kwoty.")
                                           .arg(VehicleCosts::zloty(*net), VehicleCosts::zloty(*vat),
                                                VehicleCosts::zloty(*net + *vat), VehicleCosts::zloty(*gross))));
    // VAT 30,00 against gross 20,00 derives a net of -1000, which passes the sum check and is
    // caught here.
    if (*net < 0)
        return void(refuse(EditNetto, QStringLiteral("VAT jest większy niż kwota brutto. Popraw kwoty.")));
    // Gross per litre, rounded to a whole grosz: 29530 / 45.5 is about 649.01, so the price
    // becomes 6.49.
    if (fuel && (!price || price->isNull()))
        price = QVariant(std::round(double(*gross) / litres->toDouble()) / 100.0);
    // Asked last, so the user is questioned only about an entry that is otherwise ready to be
    // saved.
    if (*km >= 0 && !odometerAccepted(*km, EditData->date())) {
        EditPrzebieg->setFocus();
        return;
    }

    Dataset& d = *m_costs;
    const auto text = [](const QString& typed) {
        const QString t = typed.trimmed();
        return t.isEmpty() ? QVariant() : QVariant(t);
    };
    const auto money = [](qint64 g) { return QVariant(double(g) / 100.0); };
    if (m_inserting)
        d.insert();
    else
        d.edit();
    // A failure in any field or in post() cancels the started insert or edit, so the dataset is
    // not left halfway, and is then passed on. closeWith is not reached, so the typed values stay
    // in the dialog.
    try {
        d.setFieldValue(QStringLiteral("IDAUTA"), m_vehicle.id);
        d.setFieldValue(QStringLiteral("DATA"), EditData->date(), QStringLiteral("Data"));
        d.setFieldValue(QStringLiteral("PRZEBIEG"), *km < 0 ? QVariant() : QVariant(*km), QStringLiteral("Przebieg"));
        d.setFieldValue(QStringLiteral("RODZAJ"), ComboRodzaj->currentText(), QStringLiteral("Rodzaj"));
        d.setFieldValue(QStringLiteral("ZAKRES"),
                        ComboRodzaj->currentText() == VehicleCosts::serviceKind() ? text(ComboZakres->currentText())
                                                                                  : QVariant(),
                        QStringLiteral("Zakres serwisu"));
        d.setFieldValue(QStringLiteral("NETTO"), money(*net), QStringLiteral("Netto"));
        d.setFieldValue(QStringLiteral("VAT"), money(*vat), QStringLiteral("VAT"));
        d.setFieldValue(QStringLiteral("BRUTTO"), money(*gross), QStringLiteral("Brutto"));
        // The tax number is looked up again at each save by the exact trimmed name; a supplier
        // absent from the map gets null.
        const QString supplier = ComboDostawca->currentText().trimmed();
        d.setFieldValue(QStringLiteral("DOSTAWCA"), text(supplier), QStringLiteral("Dostawca"));
        d.setFieldValue(QStringLiteral("NIPDOSTAWCY"), text(m_vehicle.supplierNip.value(supplier)));
        d.setFieldValue(QStringLiteral("OPIS"), text(EditOpis->text()), QStringLiteral("Opis"));
        d.setFieldValue(QStringLiteral("LITRY"), fuel ? *litres : QVariant(), QStringLiteral("Litry"));
        d.setFieldValue(QStringLiteral("CENALITRA"), fuel ? *price : QVariant(), QStringLiteral("Cena za litr"));
        d.setFieldValue(QStringLiteral("PELNYBAK"), fuel ? QVariant(CheckPelny->isChecked() ? 1 : 0) : QVariant());
        d.setFieldValue(QStringLiteral("POMINIETE"), fuel ? QVariant(CheckPominiete->isChecked() ? 1 : 0) : QVariant());
        d.post();
    } catch (...) {
        d.cancel();
        throw;
    }
    closeWith(QDialog::Accepted);
    // The callback is optional, and calling an empty std::function would throw.
    if (m_posted)
        m_posted();
}

// There is nothing to undo in the dataset: ok() alone starts an insert or edit, and it ends it
// with post() or cancel().
void Tdkoszt::cancel()
{
    closeWith(QDialog::Rejected);
}
