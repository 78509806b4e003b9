/*
 * Edits one policy row in a form that does not touch the dataset until "Ok". openNew() and
 * openCurrent() note the target through begin(), fill the inputs and return at once; ok() later
 * checks the input, writes the fields and posts the row. The column names come from the
 * PolicyTable, so the same form serves tables whose columns are named differently. For an existing
 * row the dataset must stay on that row while the form is open, since ok() edits whichever row is
 * current.
 */
#include "fdpolisa.h"

#include "appearance.h"
#include "clock.h"
#include "dataset.h"
#include "dateinput.h"
#include "fieldformat.h"
#include "messages.h"
#include "policytables.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

Tdpolisa::Tdpolisa(QWidget* parent) : OkCancelDialog(parent, QStringLiteral("ButtonOk"), QStringLiteral("ButtonAnuluj"))
{
    setUpDialogFrame(this, QStringLiteral("dpolisa"), QStringLiteral("Polisa"), 420, 250);
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(content());
    LabelPojazd = new QLabel(content());
    LabelPojazd->setObjectName(QStringLiteral("LabelPojazd"));
    LabelPojazd->setWordWrap(true);
    column->addWidget(LabelPojazd);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditWazna = new DateInput(content());
    EditWazna->setObjectName(QStringLiteral("EditWazna"));
    EditUbezp = new QLineEdit(content());
    EditUbezp->setObjectName(QStringLiteral("EditUbezp"));
    EditNr = new QLineEdit(content());
    EditNr->setObjectName(QStringLiteral("EditNr"));
    EditWartosc = new QLineEdit(content());
    EditWartosc->setObjectName(QStringLiteral("EditWartosc"));
    EditWartosc->setAlignment(Qt::AlignRight);
    EditWartosc->setPlaceholderText(QStringLiteral("0,00 zł"));
    const std::pair<QString, QWidget*> rows[] = {{QStringLiteral("Ważna do"), EditWazna},
                                                 {QStringLiteral("Ubezpieczyciel"), EditUbezp},
                                                 {QStringLiteral("Nr polisy"), EditNr},
                                                 {QStringLiteral("Wartość"), EditWartosc}};
    for (const auto& [caption, input] : rows) {
        auto* label = new QLabel(caption, content());
        label->setBuddy(input);
        input->setAccessibleName(caption);
        form->addRow(label, input);
    }
    column->addLayout(form);
    column->addStretch(1);
    // The amount as it will be shown, once typed.
    connect(EditWartosc, &QLineEdit::editingFinished, this, [this] {
        // Unreadable text is left as typed for ok() to report, and an empty input stays empty.
        if (const auto amount = parseZloty(EditWartosc->text()); amount && !amount->isNull())
            EditWartosc->setText(formatZloty(*amount));
    });
}

// Keeps the addresses of the dataset and the table, not copies, so both must outlive the open
// form. ok() depends on all four values, which is why both ways of opening start here.
void Tdpolisa::begin(Dataset& dataset, const PolicyTable& table, qint64 vehicle, bool inserting)
{
    m_dataset = &dataset;
    m_table = &table;
    m_vehicle = vehicle;
    m_inserting = inserting;
    setWindowTitle(QString::fromUtf8(table.title));
}

void Tdpolisa::openNew(Dataset& dataset, const PolicyTable& table, qint64 vehicle, const QString& vehicleName)
{
    begin(dataset, table, vehicle, true);
    // The last day of a year that begins today: opened on 10 March 2025, the form proposes 9 March
    // 2026.
    EditWazna->setDate(Clock::today().addYears(1).addDays(-1));
    EditUbezp->clear();
    EditNr->clear();
    EditWartosc->clear();
    LabelPojazd->setText(QStringLiteral("Pojazd: %1").arg(vehicleName));
    open();
}

void Tdpolisa::openCurrent(Dataset& dataset, const PolicyTable& table, qint64 vehicle, const QString& vehicleName)
{
    begin(dataset, table, vehicle, false);
    const auto field = [&](const char* name) { return dataset.fieldValue(QLatin1String(name)); };
    const QVariant until = field(table.until);
    // The column may hold a real date or a date written as text, and the text has to be parsed
    // first.
    const QDate date = until.typeId() == QMetaType::QDate ? until.toDate() : parseStoredDate(until.toString());
    EditWazna->setDate(date); // none stored: none shown
    EditUbezp->setText(field(table.insurer).toString());
    EditNr->setText(field(table.number).toString());
    EditWartosc->setText(formatZloty(field(table.value)));
    // ok() writes the vehicle into the row in either case, so the user is told beforehand when
    // that will give an untied policy an owner.
    LabelPojazd->setText(
        field(FleetColumns::vehicle).isNull()
            ? QStringLiteral("Ta pozycja nie jest przypisana do żadnego pojazdu. „Ok” przypisze ją do pojazdu %1.")
                  .arg(vehicleName)
            : QStringLiteral("Pojazd: %1").arg(vehicleName));
    open();
}

// Both checks come before insert() or edit(), so refused input leaves the dataset as it was and
// the form open, with the focus on the field to correct.
void Tdpolisa::ok()
{
    if (!EditWazna->isAcceptable()) {
        Messages::warning(this, QStringLiteral("Pole „Ważna do”: %1").arg(EditWazna->problem()));
        EditWazna->setFocus();
        return;
    }
    // Two kinds of nothing are told apart: no result means the text is not an amount and is
    // refused, while a null value inside the result is an amount left empty, which is accepted.
    const std::optional<QVariant> amount = parseZloty(EditWartosc->text());
    if (!amount) {
        Messages::warning(this, QStringLiteral("„%1” nie jest kwotą w złotych. Wpisz wartość z najwyżej dwoma "
                                               "miejscami po przecinku, np. 1 234,50.")
                                    .arg(EditWartosc->text()));
        EditWartosc->setFocus();
        return;
    }
    Dataset& d = *m_dataset;
    const PolicyTable& t = *m_table;
    // Spaces around the text are cut, and an input left blank is stored as null, not as empty
    // text.
    const auto text = [](const QLineEdit* input) {
        const QString typed = input->text().trimmed();
        return typed.isEmpty() ? QVariant() : QVariant(typed);
    };
    if (m_inserting)
        d.insert();
    else
        d.edit();
    // An exception from a field or from post() would leave the dataset in the middle of an edit.
    // The row is cancelled and the exception passed on, so closeWith() is not reached and the form
    // keeps what was typed.
    try {
        d.setFieldValue(QLatin1String(t.until), EditWazna->date(), QStringLiteral("Ważna do"));
        d.setFieldValue(QLatin1String(t.insurer), text(EditUbezp), QStringLiteral("Ubezpieczyciel"));
        d.setFieldValue(QLatin1String(t.number), text(EditNr), QStringLiteral("Nr polisy"));
        d.setFieldValue(QLatin1String(t.value), *amount, QStringLiteral("Wartość"));
        // Set for edited rows too; this is the line that ties a policy without a vehicle to the
        // card's one.
        d.setFieldValue(QLatin1String(FleetColumns::vehicle), m_vehicle);
        d.post();
    } catch (...) {
        d.cancel();
        throw;
    }
    closeWith(QDialog::Accepted);
}

// The dataset needs no cancelling: it is put into edit or insert state only inside ok(), which
// ends that state itself by post() or cancel().
void Tdpolisa::cancel()
{
    closeWith(QDialog::Rejected);
}
