/*
 * Holds the lists of the parts of a personnel file and of the document types in each, and the
 * dialog that asks for a part, a type and a date. The part box shows the titles but carries the
 * letters as item data; each change of part refills the type box from types(), so the type on
 * offer belongs to the part chosen. The choices are read straight from the fields, and Ok accepts
 * only a valid date.
 */
#include "documentparts.h"

#include "clock.h"
#include "dateinput.h"
#include "formlayout.h"
#include "messages.h"
#include "registerroles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace DocumentParts
{

QStringList parts()
{
    // The order is that of the dialog's part box, which preselects by position: index 1 is "B".
    return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")};
}

// § 3 ust. 1 of the regulation of the Minister of Family, Labour and Social Policy of 10 December 2018 on employee
// documentation (Dz.U. 2018 poz. 2369; part E added with effect from 2023): what each part of the file holds.
QString title(const QString& part)
{
    if (part == QLatin1String("A"))
        return QStringLiteral("Część A – dokumenty związane z ubieganiem się o zatrudnienie");
    if (part == QLatin1String("B"))
        return QStringLiteral("Część B – dokumenty dotyczące nawiązania stosunku pracy i przebiegu zatrudnienia");
    if (part == QLatin1String("C"))
        return QStringLiteral("Część C – dokumenty związane z ustaniem zatrudnienia");
    if (part == QLatin1String("D"))
        return QStringLiteral("Część D – dokumenty dotyczące odpowiedzialności porządkowej lub innej");
    if (part == QLatin1String("E"))
        return QStringLiteral("Część E – dokumenty związane z kontrolą trzeźwości lub na obecność środków "
                              "działających podobnie do alkoholu");
    // Any other text, an empty one too, ends here, so a document without a part still gets a
    // heading.
    return QStringLiteral("Bez części akt");
}

QStringList types(const QString& part)
{
    // The types taken from RegisterRoles are not spelled out here, so that they stay the same as
    // wherever else those constants are used.
    if (part == QLatin1String("A"))
        return {QStringLiteral("Kwestionariusz osobowy osoby ubiegającej się o zatrudnienie"),
                QStringLiteral("Świadectwo pracy z poprzedniego zatrudnienia"),
                QStringLiteral("Dokument potwierdzający kwalifikacje"), QLatin1String(RegisterRoles::fitForWork),
                QStringLiteral("Inny dokument związany z ubieganiem się o zatrudnienie")};
    if (part == QLatin1String("B"))
        return {QStringLiteral("Umowa o pracę"),
                QStringLiteral("Informacja o warunkach zatrudnienia"),
                QStringLiteral("Kwestionariusz osobowy pracownika"),
                QStringLiteral("Potwierdzenie zapoznania się z regulaminem i przepisami BHP"),
                QLatin1String(RegisterRoles::periodicExamination),
                QStringLiteral("Porozumienie lub aneks zmieniający warunki zatrudnienia"),
                QStringLiteral("Wniosek dotyczący urlopu związanego z rodzicielstwem"),
                QStringLiteral("Inny dokument dotyczący przebiegu zatrudnienia")};
    if (part == QLatin1String("C"))
        return {QStringLiteral("Wypowiedzenie albo rozwiązanie umowy o pracę"),
                QStringLiteral("Porozumienie stron o rozwiązaniu umowy o pracę"),
                QStringLiteral("Kopia świadectwa pracy"),
                QStringLiteral("Informacja o okresie przechowywania dokumentacji pracowniczej"),
                QStringLiteral("Inny dokument związany z ustaniem zatrudnienia")};
    if (part == QLatin1String("D"))
        return {QStringLiteral("Odpis zawiadomienia o ukaraniu karą porządkową"),
                QStringLiteral("Inny dokument dotyczący odpowiedzialności pracownika")};
    if (part == QLatin1String("E"))
        return {QStringLiteral("Informacja o kontroli trzeźwości przeprowadzonej przez pracodawcę"),
                QStringLiteral("Informacja o badaniu stanu trzeźwości przez uprawniony organ"),
                QStringLiteral("Informacja o kontroli na obecność środków działających podobnie do alkoholu"),
                QStringLiteral("Inny dokument związany z kontrolą")};
    // An unknown part has no types, which would leave the type box empty.
    return {};
}

} // namespace DocumentParts

PersonnelDocumentDialog::PersonnelDocumentDialog(const QString& documentName, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("ButtonOk"), QStringLiteral("ButtonAnuluj"))
{
    setObjectName(QStringLiteral("dokumentAkt"));
    setWindowTitle(QStringLiteral("Dokument akt osobowych"));
    auto* grid = new QGridLayout(content());
    auto* name = new QLabel(QStringLiteral("Dokument: %1").arg(documentName), content());
    name->setObjectName(QStringLiteral("NazwaDokumentu"));
    grid->addWidget(name, 0, 0, 1, 2);
    m_part = new QComboBox(content());
    m_part->setObjectName(QStringLiteral("CzescAkt"));
    // The letter goes in as item data, for chosenPart() and the refill of types; the title is only
    // for show.
    for (const QString& p : DocumentParts::parts())
        m_part->addItem(DocumentParts::title(p), p);
    m_type = new QComboBox(content());
    m_type->setObjectName(QStringLiteral("RodzajDokumentu"));
    m_date = new DateInput(content());
    m_date->setObjectName(QStringLiteral("DataDokumentu"));
    // Only a starting value: the user is to replace it with the date on the document.
    m_date->setDate(Clock::today());
    captionAbove(grid, 1, 0, QStringLiteral("Część akt"), m_part, 2);
    captionAbove(grid, 2, 0, QStringLiteral("Rodzaj dokumentu"), m_type, 2);
    captionAbove(grid, 3, 0, QStringLiteral("Data dokumentu"), m_date);
    // The spare height goes to row 8, so the fields stay together at the top when the dialog
    // grows.
    grid->setRowStretch(8, 1);
    // Clears first, as addItems() appends. A type picked earlier is lost when the part changes,
    // and the first of the new list is selected.
    const auto fill = [this] {
        m_type->clear();
        m_type->addItems(DocumentParts::types(m_part->currentData().toString()));
    };
    // Connected after the parts are added, as the first one added becomes current and would set
    // off a refill of its own.
    connect(m_part, &QComboBox::currentIndexChanged, this, fill);
    m_part->setCurrentIndex(1); // most documents of a file are of its employment
    // The change of index above has filled the list already; this call fills it again without
    // doubling it, and covers the case where the index did not change.
    fill();
    resize(560, 260);
}

QString PersonnelDocumentDialog::chosenPart() const
{
    // The letter ("B"), not the title shown.
    return m_part->currentData().toString();
}

QString PersonnelDocumentDialog::chosenType() const
{
    // Types have no code of their own: the wording shown is the value the caller gets.
    return m_type->currentText();
}

QDate PersonnelDocumentDialog::chosenDate() const
{
    return m_date->date();
}

void PersonnelDocumentDialog::ok()
{
    // An empty or unfinished date keeps the dialog open, with the focus back in the field, so
    // after an accepted dialog chosenDate() is valid. Part and type need no check, being picked
    // from lists.
    if (!m_date->date().isValid()) {
        Messages::warning(this, QStringLiteral("„Data dokumentu”: wpisz datę, którą nosi dokument (dd.mm.rrrr)."));
        m_date->setFocus(Qt::OtherFocusReason);
        return;
    }
    closeWith(QDialog::Accepted);
}
