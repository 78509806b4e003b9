/*
 * Edits one contractor, with the data on one tab and the notes on another, all bound to the
 * register's dataset. The caller begins the insert or edit before running the dialog; confirming
 * applies it and closes only if nothing is refused, and cancelling withdraws it.
 */
#include "fdkontr.h"

#include "appearance.h"
#include "applyreport.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"
#include "heldrows.h"
#include "identifiers.h"

#include <QTabWidget>
#include <QVBoxLayout>

Tdkontr::Tdkontr(Tfdb& fdb, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("AdvGlowButton2"), QStringLiteral("AdvGlowButton1")), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("dkontr"), QStringLiteral("Kontrahenci"), 527, 384);
    DataSource& source = fdb.DataKONTR;
    new HeldRows(this, {&fdb.adkontr});
    auto* layout = new QVBoxLayout(content());
    PageControl1 = new QTabWidget(content());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    auto* data = new QWidget(PageControl1);
    auto* grid = new QGridLayout(data);
    // The column's name also serves as the input's object name, by which setIdentifierChecks()
    // finds it.
    auto edit = [&](const char* column) {
        return new DBEdit(QLatin1String(column), source, QLatin1String(column), data);
    };
    captionAbove(grid, 0, 0, QStringLiteral("Nazwa firmy"), edit("NAZWA"), 2);
    captionAbove(grid, 1, 0, QStringLiteral("Ulica"), edit("ULICA"), 2);
    DBEdit* postCode = edit("KOD");
    postCode->setMaximumWidth(90);
    captionAbove(grid, 2, 0, QStringLiteral("Kod"), postCode);
    captionAbove(grid, 2, 1, QStringLiteral("Miejscowość"), edit("MIASTO"));
    captionAbove(grid, 3, 0, QStringLiteral("NIP"), edit("NUP"));
    captionAbove(grid, 3, 1, QStringLiteral("Regon"), edit("REGON"));
    captionAbove(grid, 4, 0, QStringLiteral("Bank"), edit("BANK"));
    captionAbove(grid, 4, 1, QStringLiteral("Nr rachunku"), edit("NRRACH"));
    captionAbove(grid, 5, 0, QStringLiteral("Telefon"), edit("TELEFON"));
    captionAbove(grid, 5, 1, QStringLiteral("Fax"), edit("FAX"));
    // The two columns share the width evenly: an input's red frame, which widens what it asks for, moves nothing.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Row 12 lies below the last one used, 5, and takes the spare height, so the inputs stay
    // together at the top.
    grid->setRowStretch(12, 1);
    PageControl1->addTab(data, QStringLiteral("Dane kontrahenta"));

    auto* notes = new QWidget(PageControl1);
    auto* notesLayout = new QVBoxLayout(notes);
    auto* memo = new DBMemo(QStringLiteral("NOTATKI"), source, QStringLiteral("NOTATKI"), notes);
    memo->setAccessibleName(QStringLiteral("Notatki"));
    notesLayout->addWidget(memo);
    PageControl1->addTab(notes, QStringLiteral("Notatki"));
}

// Works once: a second call returns early, so the dialog does not grow by another 72 pixels, and
// false does not remove checks already added.
void Tdkontr::setIdentifierChecks(bool on)
{
    if (!on || m_checks)
        return;
    m_checks = std::make_unique<InputChecks>();
    resize(width(), height() + 72); // room for two lines of reasons in each of two rows
    const std::pair<const char*, QString (*)(QStringView)> checked[] = {
        {"NUP", &Identifiers::nipProblem},
        {"REGON", &Identifiers::regonProblem},
        {"NRRACH", &Identifiers::bankAccountProblem},
    };
    for (const auto& [column, check] : checked) {
        // The names must match those given in the constructor; an input not found would be a null
        // pointer, used on the next line.
        auto* input = findChild<DBEdit*>(QLatin1String(column));
        m_checks->add(input, check, input->accessibleName());
    }
}

// The checks come before the write, so a number the user wants to correct never reaches the
// database.
void Tdkontr::AdvGlowButton2Click()
{
    if (m_checks && !m_checks->confirmStore(this))
        return; // back to the inputs for a correction
    if (applyReported(m_fdb.adkontr, this) > 0)
        return; // the typed record stays for a correction or "Anuluj"
    closeWith(QDialog::Accepted);
}

// Withdraws what the caller began, so that no half-typed record stays pending in the register.
void Tdkontr::AdvGlowButton1Click()
{
    m_fdb.adkontr.cancelUpdates();
    closeWith(QDialog::Rejected);
}
