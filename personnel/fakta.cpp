/*
 * Edits one personnel file through inputs bound to the current record of adakta, with the person's
 * employment entries from adzatr in a grid. The constructor builds the fixed tabs; the setters add
 * further checks, pages and a button when first switched on. Showing the dialog refreshes the
 * employee list, the retention text and the checks from the current record. Ok stores the record
 * and only then calls advanceId, while Cancel also takes back entries written for a new file that
 * is being dropped. The entry dialog has to be handed over with setEmploymentDialog before an
 * entry is added or edited.
 */
#include "fakta.h"

#include "attachments.h"
#include "clock.h"
#include "filechooser.h"
#include "retention.h"
#include "retentionnotice.h"

#include "accesslog.h"
#include "accesslogwindow.h"
#include "appearance.h"
#include "applyreport.h"
#include "dbgrid.h"
#include "employeedata.h"
#include "ffdb.h"
#include "fieldlinks.h"
#include "formlayout.h"
#include "fzatrud.h"
#include "heldrows.h"
#include "identifiers.h"
#include "messages.h"
#include "modalseam.h"
#include "schema.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// One input on a page made by fieldsPage. The strings are held by pointer and not owned; the
// callers pass string literals.
struct Field {
    // UTF-8 text, converted with fromUtf8 because the captions hold Polish letters that a Latin-1
    // conversion would garble.
    const char* caption;
    // Serves both as the bound column and as the name the input is looked up by later, for example
    // "PESEL" in setIdentifierChecks. Changing it here means changing that lookup too.
    const char* column;
};

// Single-line inputs, so many to a row, in the given order; the birth date is a date picker.
QWidget* fieldsPage(QWidget* parent, DataSource& source, const std::vector<std::vector<Field>>& rows)
{
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    int r = 0;
    int widest = 1;
    // The widest row must be known before the first input is placed, because a row with a single
    // field is spread over all the columns. On the first page the widest row has three fields, so
    // the name spans three columns.
    for (const auto& row : rows)
        widest = std::max(widest, static_cast<int>(row.size()));
    for (const auto& row : rows) {
        int c = 0;
        for (const Field& f : row) {
            QWidget* input;
            if (QLatin1String(f.column) == QLatin1String("DATAURODZ"))
                input = new DBDatePicker(QLatin1String(f.column), source, QLatin1String(f.column), page);
            else
                input = new DBEdit(QLatin1String(f.column), source, QLatin1String(f.column), page);
            // Only a single field is spread. A row of two on a three-column page, such as the
            // identity card's series and number, takes one column each and leaves the third empty.
            const int span = row.size() == 1 ? widest : 1;
            captionAbove(grid, r, c, QString::fromUtf8(f.caption), input, span);
            c += span;
        }
        ++r;
    }
    // A caption and its input take two grid rows, so r rows of fields fill grid rows 0 to 2r - 1
    // and row 2r takes the spare height, which keeps the inputs together at the top. The first
    // page has six rows of fields, so its stretch is on grid row 12.
    grid->setRowStretch(r * 2, 1);
    // Even columns: an input's red frame, which widens what it asks for, moves nothing beside it.
    for (int c = 0; c < widest; ++c)
        grid->setColumnStretch(c, 1);
    return page;
}

// Builds a page that is one memo bound to the column. No caption is drawn, so the text goes to the
// accessible name, where a screen reader can still find it.
QWidget* memoPage(QWidget* parent, DataSource& source, const char* column, const QString& caption)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* memo = new DBMemo(QLatin1String(column), source, QLatin1String(column), page);
    memo->setAccessibleName(caption);
    layout->addWidget(memo);
    return page;
}

} // namespace

Takta::Takta(Tfdb& fdb, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("AdvGlowButton2"), QStringLiteral("AdvGlowButton1")), m_fdb(fdb)
{
    setUpDialogFrame(this, QStringLiteral("akta"), QStringLiteral("Akta osobowe"), 745, 447);
    new HeldRows(this, {&fdb.adakta, &fdb.adzatr});
    DataSource& source = fdb.Datakta;
    auto* layout = new QVBoxLayout(content());
    PageControl1 = new QTabWidget(content());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    PageControl1->addTab(
        fieldsPage(
            PageControl1, source,
            {{{"Nazwisko, imię (imiona)", "NAZWISKOIMIE"}},
             {{"Nazwisko rodowe", "NAZWISKOROD"},
              {"Imiona rodziców", "IMIONARODZ"},
              {"Nazwisko rodowe matki", "NAZWISKORODMATKI"}},
             {{"Data urodzenia", "DATAURODZ"}, {"Miejsce urodzenia", "MIEJSCEURODZ"}, {"Obywatelstwo", "OBYWATELSTWO"}},
             {{"NIP", "NIP"}, {"PESEL", "PESEL"}, {"Miejsce zameldowania", "MIEJSCEZAMELD"}},
             {{"Telefon", "TELEFON"}, {"Fax", "FAX"}, {"Email", "EMAIL"}},
             {{"Seria dowodu osobistego", "SERIADOW"}, {"Nr dowodu osobistego", "NRDOW"}}}),
        QStringLiteral("Dane podstawowe"));

    auto* employment = new QWidget(PageControl1);
    auto* employmentLayout = new QVBoxLayout(employment);
    auto* strip = new QHBoxLayout;
    AdvGlowButton15 = glowButton(QStringLiteral("AdvGlowButton15"), QStringLiteral("Dodaj "), employment);
    AdvGlowButton17 = glowButton(QStringLiteral("AdvGlowButton17"), QStringLiteral("Edytuj"), employment);
    AdvGlowButton16 = glowButton(QStringLiteral("AdvGlowButton16"), QStringLiteral("Usuń "), employment);
    strip->addWidget(AdvGlowButton15);
    strip->addWidget(AdvGlowButton17);
    strip->addWidget(AdvGlowButton16);
    strip->addStretch(1);
    employmentLayout->addLayout(strip);
    historyGrid = new DBGrid(QStringLiteral("historyGrid"), employment);
    historyGrid->setAccessibleName(QStringLiteral("Zatrudnienie"));
    historyGrid->bind(fdb.Datazatr, {{QStringLiteral("PRACODAWCA"), QStringLiteral("PRACODAWCA"), 300},
                                     {QStringLiteral("STANOWISKO"), QStringLiteral("STANOWISKO"), 220},
                                     {QStringLiteral("OD"), QStringLiteral("OD"), 100},
                                     {QStringLiteral("DOZAT"), QStringLiteral("DO"), 100}});
    employmentLayout->addWidget(historyGrid);
    PageControl1->addTab(employment, QStringLiteral("Zatrudnienie"));

    educationPages = new QTabWidget(PageControl1);
    educationPages->setObjectName(QStringLiteral("PageControl2"));
    // This page has to stay the first tab with exactly four rows of fields: setLeaveFields fetches
    // it by index 0 and places its own input right below the fourth row.
    educationPages->addTab(fieldsPage(educationPages, source,
                                      {{{"Wykształcenie", "WYKSZTAUCENIE"}},
                                       {{"Nazwa szkoły i rok jej ukończenia", "NAZWASZKOLY"}},
                                       {{"Zawód", "ZAWOD"}, {"Specjalność", "SPECJALNOSC"}},
                                       {{"Stopień", "STOPIEN"}, {"Tytuł zawodowy - naukowy", "TYTUL"}}}),
                           QStringLiteral("Wykształcenie"));
    educationPages->addTab(
        memoPage(educationPages, source, "WYKSZTUZUP", QStringLiteral("Wykształcenie uzupełniające")),
        QStringLiteral("Wykształcenie uzupełniające"));
    educationPages->addTab(memoPage(educationPages, source, "KURSY", QStringLiteral("Kursy")), QStringLiteral("Kursy"));
    educationPages->addTab(memoPage(educationPages, source, "STUDIAPOD", QStringLiteral("Studia podyplomowe")),
                           QStringLiteral("Studia podyplomowe"));
    PageControl1->addTab(educationPages, QStringLiteral("Edukacja"));

    PageControl1->addTab(
        fieldsPage(
            PageControl1, source,
            {{{"Stosunek do powszechnego obowiązku obrony", "STOSUNEKDOWOJSKA"}, {"Stopień wojskowy", "STOPIENWOJ"}},
             {{"Numer specjalności wojskowej", "NUMSPECWOJ"}, {"Przynależność ewidencyjna do WKU", "WKU"}},
             {{"Numer książeczki wojskowej", "NRKSWOJ"},
              {"Przydział mobilizacyjny do sił zbrojnych RP", "PRZYDZIALMOB"}}}),
        QStringLiteral("Wojsko"));
    PageControl1->addTab(
        fieldsPage(PageControl1, source, {{{"Osoba, którą należy zawiadomić w razie wypadku", "OSOBADOWYP"}}}),
        QStringLiteral("Inne"));

    connectGuarded(AdvGlowButton15, &QPushButton::clicked, this, [this] { AdvGlowButton15Click(); });
    connectGuarded(AdvGlowButton17, &QPushButton::clicked, this, [this] { AdvGlowButton17Click(); });
    connectGuarded(AdvGlowButton16, &QPushButton::clicked, this, [this] { AdvGlowButton16Click(); });
}

// The tab widget keeps its current page while the dialog is hidden, so the first page is selected
// again before each run. The result is the one given to closeWith by Ok or Cancel, as exec returns
// it.
int Takta::showOnFirstPage()
{
    PageControl1->setCurrentIndex(0);
    return exec();
}

// Puts a check on the PESEL, NIP and identity card inputs, which it finds by their column names.
// The checks that depend on a second input are also run again when that other input changes.
void Takta::setIdentifierChecks(bool on)
{
    // The switch works one way: once the checks are made, a later call with either value returns
    // here. That also keeps the dialog from growing twice and the signals from being connected
    // twice.
    if (!on || m_checks)
        return;
    m_checks = std::make_unique<InputChecks>();
    resize(width(), height() + 72); // room for two lines of reasons in each of two rows
    auto* birth = findChild<DBDatePicker*>(QStringLiteral("DATAURODZ"));
    auto* pesel = findChild<DBEdit*>(QStringLiteral("PESEL"));
    auto* nip = findChild<DBEdit*>(QStringLiteral("NIP"));
    auto* series = findChild<DBEdit*>(QStringLiteral("SERIADOW"));
    auto* number = findChild<DBEdit*>(QStringLiteral("NRDOW"));
    // The birth date is read from the picker each time the check runs, not when it is set up, so
    // the PESEL is compared with the date now shown.
    CheckedInput* peselCheck = m_checks->add(
        pesel, [birth](const QString& text) { return Identifiers::peselProblem(text, birth->value()); },
        pesel->accessibleName());
    m_checks->add(nip, &Identifiers::nipProblem, nip->accessibleName());
    // A check digit that does not fit is told once, under the number.
    CheckedInput* seriesCheck = m_checks->add(
        series,
        [number](const QString& text) {
            // Series and number are judged together. If both get the same reason, the series
            // returns an empty string and the number alone shows it; if the reasons differ, each
            // input shows its own. Two empty reasons are equal as well, and the result is empty
            // either way.
            const Identifiers::IdCardProblems p = Identifiers::idCardProblems(text, number->text());
            return p.series == p.number ? QString() : p.series;
        },
        series->accessibleName());
    CheckedInput* numberCheck = m_checks->add(
        number, [series](const QString& text) { return Identifiers::idCardProblems(series->text(), text).number; },
        number->accessibleName());
    // Typing in one input can make the other right or wrong without touching its text. A new birth
    // date therefore rechecks the PESEL, and the card's series and number recheck each other.
    connect(birth, &DateInput::dateChanged, peselCheck, &CheckedInput::recheck);
    connect(series, &QLineEdit::textChanged, numberCheck, &CheckedInput::recheck);
    connect(number, &QLineEdit::textChanged, seriesCheck, &CheckedInput::recheck);
    // Another file shown: the birth date may change while the PESEL's text stays.
    const auto recheck = [this] { m_checks->recheckAll(); };
    connect(&m_fdb.adakta, &Dataset::reset, this, recheck);
    connect(&m_fdb.adakta, &Dataset::rowChanged, this, recheck);
    connect(&m_fdb.adakta, &Dataset::currentChanged, this, recheck);
    connect(&m_fdb.adakta, &Dataset::stateChanged, this, recheck);
}

// The page is made at the first call with true and afterwards only shown or hidden, so its inputs
// stay bound to the record. A call with false before that does nothing. New pages go to the end,
// so the order in which the setters are first switched on decides the order of the tabs.
void Takta::setDeadlinePage(bool on)
{
    if (on && !deadlinePage) {
        deadlinePage = new QWidget(PageControl1);
        deadlinePage->setObjectName(QStringLiteral("deadlinePage"));
        auto* grid = new QGridLayout(deadlinePage);
        const std::pair<const char*, const char*> dates[] = {
            {PersonnelColumns::medical, "Badania lekarskie ważne do"},
            {PersonnelColumns::safety, "Szkolenie BHP ważne do"},
            {PersonnelColumns::licence, "Prawo jazdy ważne do"},
            {PersonnelColumns::qualification, "Karta kwalifikacji kierowcy ważna do"}};
        int at = 0;
        for (const auto& [column, caption] : dates) {
            auto* input = new DBDatePicker(QLatin1String(column), m_fdb.Datakta, QLatin1String(column), deadlinePage);
            // Two dates to a row: at = 0, 1, 2, 3 gives the places (0,0), (0,1), (1,0) and (1,1).
            captionAbove(grid, at / 2, at % 2, QString::fromUtf8(caption), input);
            ++at;
        }
        auto* note = new QLabel(QStringLiteral("Terminy z tej strony są na liście „Terminy” i w eksporcie do "
                                               "kalendarza. Prawo jazdy i kartę kwalifikacji wpisuje się kierowcom."),
                                deadlinePage);
        note->setWordWrap(true);
        // The two rows of dates take grid rows 0 to 3, caption and input each, so the note goes on
        // row 4 across both columns and row 5 takes the spare height. A fifth date would land on
        // the note unless both numbers move.
        grid->addWidget(note, 4, 0, 1, 2);
        grid->setRowStretch(5, 1);
        PageControl1->addTab(deadlinePage, QStringLiteral("Badania i uprawnienia"));
    }
    if (deadlinePage)
        PageControl1->setTabVisible(PageControl1->indexOf(deadlinePage), on);
}

// Works like setDeadlinePage: made once, then shown or hidden. The page mixes pickers bound to the
// record with an employee list that is not bound, so fillEmployees loads the list and the handler
// below writes the choice back.
void Takta::setRetentionPage(bool on)
{
    if (on && !retentionPage) {
        retentionPage = new QWidget(PageControl1);
        retentionPage->setObjectName(QStringLiteral("retentionPage"));
        auto* grid = new QGridLayout(retentionPage);
        employeeChoice = new QComboBox(retentionPage);
        employeeChoice->setObjectName(QLatin1String(PersonnelColumns::employee));
        captionAbove(grid, 0, 0, QStringLiteral("Pracownik"), employeeChoice, 2);
        const std::pair<const char*, const char*> dates[] = {
            {PersonnelColumns::hired, "Zatrudniony od (pierwsze zatrudnienie)"},
            {PersonnelColumns::ended, "Ustanie zatrudnienia"},
            {PersonnelColumns::zusReport, "Raport informacyjny ZUS złożono"}};
        int at = 0;
        for (const auto& [column, caption] : dates) {
            auto* input = new DBDatePicker(QLatin1String(column), m_fdb.Datakta, QLatin1String(column), retentionPage);
            // The employee list has row 0 to itself, so the dates start one row lower: at = 0, 1,
            // 2 gives (1,0), (1,1) and (2,0).
            captionAbove(grid, 1 + at / 2, at % 2, QString::fromUtf8(caption), input);
            // The retention text depends on all three dates, so a change in one of them works it
            // out again at once, before anything is stored.
            connect(input, &DateInput::dateChanged, this, [this] { showKeeping(); });
            ++at;
        }
        keptUntilLabel = new QLabel(retentionPage);
        keptUntilLabel->setObjectName(QStringLiteral("PrzechowywacDo"));
        keptUntilLabel->setWordWrap(true);
        // Room for three lines is kept from the start, so a text that wraps to one, two or three
        // lines does not push the button and the note up and down.
        keptUntilLabel->setMinimumHeight(keptUntilLabel->fontMetrics().lineSpacing() * 3 + 6);
        // Each caption above its input takes two rows of the grid: the dates end at its sixth.
        grid->addWidget(keptUntilLabel, 6, 0, 1, 2);
        noticeButton = glowButton(QStringLiteral("InformacjaPrzechowywanie"),
                                  QStringLiteral("Informacja o okresie przechowywania…"), retentionPage);
        noticeButton->setAccessibleName(
            QStringLiteral("Informacja o okresie przechowywania dokumentacji pracowniczej"));
        grid->addWidget(noticeButton, 7, 0, 1, 1, Qt::AlignLeft);
        auto* note = new QLabel(QStringLiteral("Ponowne zatrudnienie kontynuuje te same akta: wpisz wtedy datę "
                                               "ustania nowego zatrudnienia, a data pierwszego zostaje."),
                                retentionPage);
        note->setWordWrap(true);
        grid->addWidget(note, 8, 0, 1, 2);
        grid->setRowStretch(9, 1);
        PageControl1->addTab(retentionPage, QStringLiteral("Przechowywanie"));
        // QComboBox emits activated only for a choice made by the user. The setCurrentIndex call
        // in fillEmployees therefore writes nothing to the record and does not start an edit.
        connect(employeeChoice, &QComboBox::activated, this, [this] {
            Dataset& files = m_fdb.adakta;
            if (files.isEmpty())
                return;
            // A record being browsed has to be put into edit before a field is set. One already
            // being edited or inserted is left in its state.
            if (files.state() == Dataset::State::Browse)
                files.edit();
            const QVariant id = employeeChoice->currentData();
            // The first item carries no data, so choosing it yields an invalid variant and clears
            // the link to an employee.
            files.setFieldValue(QLatin1String(PersonnelColumns::employee), id.isValid() ? id : QVariant());
        });
        connectGuarded(noticeButton, &QPushButton::clicked, this, [this] { noticeClick(); });
    }
    if (retentionPage)
        PageControl1->setTabVisible(PageControl1->indexOf(retentionPage), on);
}

// Rebuilds the list from the rows of adprac and selects the employee stored in the current file.
// It runs each time the dialog is shown, so employees added in the meantime appear; before the
// retention page is made there is nothing to fill.
void Takta::fillEmployees()
{
    if (!employeeChoice)
        return;
    employeeChoice->clear();
    // Must stay the first item: it is the one selected when no employee matches.
    employeeChoice->addItem(QStringLiteral("(nie wybrano)"));
    const Dataset& staff = m_fdb.adprac;
    const int id = staff.columnIndex(QStringLiteral("id")), name = staff.columnIndex(QStringLiteral("NAZWISKOIMIE"));
    // If either column is missing, its index is negative and the loop never starts, leaving just
    // the first item. Rows with a null identifier are passed over, since they could not be stored
    // as a link.
    for (int r = 0; id >= 0 && name >= 0 && r < staff.recordCount(); ++r)
        if (!staff.value(r, id).isNull())
            employeeChoice->addItem(QStringLiteral("%1 (nr %2)")
                                        .arg(staff.value(r, name).toString().simplified())
                                        .arg(staff.value(r, id).toLongLong()),
                                    staff.value(r, id).toLongLong());
    const Dataset& files = m_fdb.adakta;
    const int tied = files.columnIndex(QLatin1String(PersonnelColumns::employee));
    const QVariant key =
        files.isEmpty() || tied < 0 ? QVariant() : files.fieldValue(QLatin1String(PersonnelColumns::employee));
    // Gives -1 for a null key, for a key of zero or less, and for an employee who is not in the
    // list, since findData also returns -1 when nothing matches. The items were stored with
    // toLongLong, and the key is searched in the same type.
    const int at = key.isNull() || key.toLongLong() <= 0 ? -1 : employeeChoice->findData(key.toLongLong());
    // Turns -1 into 0, the item without an employee, and leaves a found position such as 3 as it
    // is. The key stored in the file is not changed by this.
    employeeChoice->setCurrentIndex(std::max(0, at));
}

// Works out the retention dates of the current file without changing it. With no file, or without
// the column for the end of employment, the result has invalid dates and an empty rule; callers
// test keptUntil for validity.
Takta::Keeping Takta::keeping() const
{
    Keeping k;
    const Dataset& files = m_fdb.adakta;
    if (files.isEmpty() || files.columnIndex(QLatin1String(PersonnelColumns::ended)) < 0)
        return k;
    // What the inputs show is what Ok stores.
    const auto date = [this, &files](const char* column) {
        // The picker is found by its object name, which is the column name. Until the retention
        // page is made, the date comes from the record instead, so the method works without the
        // page.
        if (auto* input = retentionPage ? retentionPage->findChild<DBDatePicker*>(QLatin1String(column)) : nullptr)
            return input->value();
        return files.fieldValue(QLatin1String(column)).toDate();
    };
    // The file is passed as a single period from the first day of employment to its end, together
    // with the date of the report.
    Retention::File file{{{date(PersonnelColumns::hired), date(PersonnelColumns::ended)}},
                         date(PersonnelColumns::zusReport)};
    k.ended = date(PersonnelColumns::ended);
    k.keptUntil = Retention::keptUntil(file);
    // Derived from keptUntil, so it has to be computed after it.
    k.pickUp = Retention::pickUpUntil(k.keptUntil);
    k.rule = Retention::ruleInWords(file);
    return k;
}

void Takta::showKeeping()
{
    if (!keptUntilLabel)
        return;
    const Keeping k = keeping();
    keptUntilLabel->setText(
        k.keptUntil.isValid()
            ? QStringLiteral("Akta przechowuje się do %1: %2. Odbiór dokumentacji możliwy do %3.")
                  .arg(k.keptUntil.toString(QStringLiteral("dd.MM.yyyy")), k.rule,
                       k.pickUp.toString(QStringLiteral("dd.MM.yyyy")))
            : QStringLiteral("Okres przechowywania liczy się od ustania zatrudnienia: wpisz datę pierwszego "
                             "zatrudnienia i datę jego ustania."));
    // Uses the same condition as the text above and as noticeClick, so the button is enabled just
    // when there is a date to print.
    noticeButton->setEnabled(k.keptUntil.isValid());
}

// Asks for a file name and writes the notice as a PDF. Dates still unsaved in the inputs are used
// too, because keeping reads the pickers.
void Takta::noticeClick()
{
    const Keeping k = keeping();
    if (!k.keptUntil.isValid())
        return;
    const QString person = m_fdb.adakta.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified();
    // The suggested name holds the person's name, which is passed through cleanName first because
    // it becomes part of a file name.
    const QString path = FileChooser::askSave(
        this, QStringLiteral("Informacja o okresie przechowywania dokumentacji pracowniczej"),
        QDir(FileChooser::documentsFolder())
            .filePath(QStringLiteral("Informacja o przechowywaniu akt – %1.pdf").arg(Attachments::cleanName(person))),
        QStringLiteral("Dokument PDF (*.pdf)"), QStringLiteral("pdf"));
    // An empty path means no file was chosen, so nothing is written.
    if (path.isEmpty())
        return;
    RetentionNotice::write(path,
                           RetentionNotice::Facts{person, k.ended, k.keptUntil, k.pickUp, k.rule, Clock::today()});
}

// Adds the input to the existing education page at the first call with true; later calls show or
// hide it together with its caption, which is why the caption is kept in a member.
void Takta::setLeaveFields(bool on)
{
    if (on && !editCzasNauki) {
        QWidget* page = educationPages->widget(0);
        // The cast holds because the first education tab comes from fieldsPage, which lays out its
        // page with a QGridLayout.
        auto* grid = static_cast<QGridLayout*>(page->layout());
        editCzasNauki = new DBEdit(QLatin1String(PersonnelColumns::programme), m_fdb.Datakta,
                                   QLatin1String(PersonnelColumns::programme), page);
        editCzasNauki->setMaxLength(2);
        m_programmeCaption =
            captionAbove(grid, 4, 0, QStringLiteral("Czas nauki według programu (lata)"), editCzasNauki);
        editCzasNauki->setAccessibleDescription(
            QStringLiteral("Ile lat trwa nauka według programu szkoły: zasadnicza szkoła zawodowa liczy się do "
                           "urlopu najwyżej 3 lata, średnia zawodowa najwyżej 5 (art. 155 § 1)."));
        editCzasNauki->setToolTip(editCzasNauki->accessibleDescription());
        // The page's four rows of fields fill grid rows 0 to 7 and had their stretch on row 8. The
        // new caption and input now take rows 8 and 9, so the stretch moves to row 10; left on row
        // 8, it would pull the caption away from the rows above.
        grid->setRowStretch(8, 0);
        grid->setRowStretch(10, 1);
    }
    if (editCzasNauki) {
        editCzasNauki->setVisible(on);
        m_programmeCaption->setVisible(on);
    }
}

// Makes the button once and otherwise only records the wish. Whether the button is seen is decided
// in showEvent, so a change made while the dialog is open shows at its next opening.
void Takta::setAccessLog(bool on)
{
    if (on && !accessButton) {
        accessButton = glowButton(QStringLiteral("AccessButton"), QStringLiteral("Kto przeglądał"), this);
        accessButton->setAccessibleDescription(
            QStringLiteral("Kto i kiedy otwierał akta osobowe tej osoby, jej zwolnienia lekarskie i jej dane."));
        addStripButton(accessButton);
        connectGuarded(accessButton, &QPushButton::clicked, this, [this] { showAccessLog(); });
    }
    m_accessLog = on;
}

void Takta::showAccessLog()
{
    const Dataset& files = m_fdb.adakta;
    // A file still being inserted has not been stored under its key, so there is no log to look up
    // and a message is shown instead.
    if (files.isEmpty() || files.state() == Dataset::State::Insert) {
        Messages::information(this, QStringLiteral("Nowych akt nikt jeszcze nie przeglądał."));
        return;
    }
    // The log is asked for by the row's key, not by the name, which is used only for the window.
    const int64_t key = files.rowKey(files.currentRow());
    const QString name = files.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified();
    AccessLogWindow window(name, AccessLog::of(files.connection(), EmployeeData::recordsOfFile(m_fdb, key), true),
                           this);
    ModalSeam<AccessLogWindow>::run(window);
}

// Refreshes what is not bound to the record by itself. This is needed at each showing, because the
// current file may have changed while the dialog was hidden.
void Takta::showEvent(QShowEvent* event)
{
    fillEmployees();
    showKeeping();
    // Only where the server keeps the log and lets this login read it; a desk on files shows what it always did.
    if (accessButton)
        accessButton->setVisible(m_accessLog && m_fdb.usesServer() && m_fdb.rights().readsAccessLog());
    OkCancelDialog::showEvent(event);
    if (m_checks)
        m_checks->recheckAll();
}

QString Takta::titleInWords() const
{
    const Dataset& files = m_fdb.adakta;
    const QString name =
        files.isEmpty() ? QString() : files.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified();
    // The name comes before the state: a new file that already has a name is titled with it, and
    // the wording for a new file is used only while the name is blank.
    if (!name.isEmpty())
        return QStringLiteral("Akta osobowe – %1").arg(name);
    return files.state() == Dataset::State::Insert ? QStringLiteral("Nowe akta osobowe")
                                                   : QStringLiteral("Akta osobowe");
}

// With file 12 current, the filter is "id=12". With no file, or an identifier of zero or less, no
// condition is passed at all. It has to be called again whenever another file becomes current, as
// nothing here does so by itself.
void Takta::filterHistoryToCurrentFile()
{
    Dataset& history = m_fdb.adzatr;
    const qint64 id = m_fdb.adakta.isEmpty() ? 0 : m_fdb.adakta.fieldValue(QStringLiteral("id")).toLongLong();
    history.refilter(id > 0 ? std::optional(QStringLiteral("id=") + QString::number(id)) : std::nullopt);
}

// The order matters: first the checks, then the store, and only after a successful store
// advanceId, the history filter and closing. Either early return leaves the dialog open with the
// typed values in place.
void Takta::AdvGlowButton2Click()
{
    if (m_checks && !m_checks->confirmStore(this))
        return; // back to the inputs for a correction
    if (applyReported(m_fdb.adakta, this) > 0)
        return; // the typed record stays for a correction or "Anuluj"
    m_fdb.advanceId();
    filterHistoryToCurrentFile();
    closeWith(QDialog::Accepted);
}

void Takta::AdvGlowButton1Click()
{
    // Entries written for a file that is now dropped would turn up under the next file given the same
    // identifier; they go with it.
    if (m_fdb.adakta.state() == Dataset::State::Insert) {
        // Read before cancelUpdates below, which drops the inserted record that holds this
        // identifier.
        const qint64 file = m_fdb.adakta.fieldValue(QStringLiteral("id")).toLongLong();
        Dataset& history = m_fdb.adzatr;
        bool removed = false;
        // Goes from the last row to the first, so a removal does not shift rows still to be
        // visited. With matches at rows 1 and 2, going upwards would remove row 1, find the old
        // row 2 in its place and step past it.
        for (int row = history.recordCount() - 1; row >= 0; --row) {
            // fieldValue and remove both act on the current row, so each row is made current
            // before it is tested.
            history.setCurrentRow(row);
            if (history.fieldValue(QStringLiteral("id")).toLongLong() == file) {
                history.remove();
                removed = true;
            }
        }
        if (removed)
            applyReported(history, this);
    }
    m_fdb.adakta.cancelUpdates();
    closeWith(QDialog::Rejected);
}

// The new entry is tied to the file by copying the file's identifier into it before the entry
// dialog opens. This works for a file not yet stored as well, which is why Cancel has to look for
// such entries.
void Takta::AdvGlowButton15Click()
{
    const QVariant id = m_fdb.adakta.fieldValue(QStringLiteral("id"));
    m_fdb.adzatr.insert();
    m_fdb.adzatr.setFieldValue(QStringLiteral("id"), id);
    m_zatrud->exec();
}

void Takta::AdvGlowButton17Click()
{
    // Without an entry there is no current row to edit, so the click does nothing.
    if (m_fdb.adzatr.recordCount() < 1)
        return;
    m_fdb.adzatr.edit();
    m_zatrud->exec();
}

void Takta::AdvGlowButton16Click()
{
    if (m_fdb.adzatr.recordCount() < 1)
        return;
    // The grid's model is passed along with the dataset, so the removal works with the rows as the
    // grid shows them.
    removeApplied(m_fdb.adzatr, this, historyGrid->datasetModel());
}
