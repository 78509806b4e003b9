/*
 * Lets the user settle how a CSV file of contractors is read, which register field each column
 * fills and which doubtful rows are taken, and shows how far the long steps have come. Choices go
 * straight into the ContractorImport: a new way of reading runs through change(), check() and
 * fill(), a new field assignment through check() and showRows(), an option for doubtful rows
 * through showCounts() alone. Nothing is stored by the dialog itself; it ends as accepted or
 * rejected. ImportProgress::step() has the shape of ContractorImport::Progress and is called from
 * inside the running step, so it handles events itself and answers false once the user cancels. A
 * function set beforehand can answer the dialog or watch the progress in the user's place.
 */
#include "contractorimportdialog.h"

#include "appearance.h"
#include "contractorimport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// Shared by setAnswerer() and run(). Being local to the function, the object is built at the first
// call, so it can be set at any time, even while other static objects are being built.
ContractorImportDialog::Answerer& answerer()
{
    static ContractorImportDialog::Answerer a;
    return a;
}

// Used for cells with a failing identifier and for cells the row does not have; the tooltip tells
// the two apart.
const QColor invalidColour(0xfb, 0xdc, 0xd8);
const QColor duplicateColour(0xfd, 0xf0, 0xc4);

// The file's cells on one line each, cut where they do not fit (a tooltip and the screen reader have them whole);
// the notes, in the last column, wrapped.
class OneLineDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The grid has word wrap on for all its cells, so it is taken off here for each column but the
    // last. Row heights are measured through the same option, so a long cell of the file does not
    // make its row tall.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() < index.model()->columnCount() - 1)
            option->features &= ~QStyleOptionViewItem::WrapText;
    }
};

// The notes as sentences for a screen reader, which reads no line breaks.
QString spoken(const QStringList& notes)
{
    // A full stop is added where a note ends in neither "." nor "!", so that the reader pauses
    // between reasons: "Brak NIP" and "Za krótki." become "Brak NIP. Za krótki."
    QStringList sentences;
    for (QString note : notes) {
        note = note.trimmed();
        if (!note.isEmpty() && !note.endsWith(QLatin1Char('.')) && !note.endsWith(QLatin1Char('!')))
            note += QLatin1Char('.');
        sentences << note;
    }
    return sentences.join(QLatin1Char(' '));
}

// The Polish plural of "row" for n: 1 takes "wiersz"; numbers ending in 2 to 4 take "wiersze",
// except those ending in 12 to 14; the rest, 0 included, take "wierszy". So 22 gives "wiersze"
// (ones 2, tens 22), while 112 (tens 12) and 21 (ones 1, but not 1 itself) give "wierszy".
QString rowsWord(int n)
{
    const int tens = n % 100, ones = n % 10;
    if (n == 1)
        return QStringLiteral("wiersz");
    return ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? QStringLiteral("wiersze") : QStringLiteral("wierszy");
}

} // namespace

// The order matters here: widgets are built, then set from the import, then connected, and only
// then filled. fill() reaches the summary label and the check boxes through showCounts(), so it
// has to come after them all.
ContractorImportDialog::ContractorImportDialog(ContractorImport& import, const QString& fileName, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("ImportButton"), QStringLiteral("CancelButton")), m_import(import)
{
    setUpDialogFrame(this, QStringLiteral("importKontrahentow"), QStringLiteral("Import kontrahentów z pliku CSV"), 940,
                     580);
    okButton()->setText(QStringLiteral("Importuj"));
    okButton()->setAccessibleName(okButton()->text()); // the frame named it for its caption "Ok"
    auto* column = new QVBoxLayout(content());

    auto* file = new QLabel(QStringLiteral("Plik: %1").arg(fileName), content());
    file->setObjectName(QStringLiteral("fileLabel"));
    column->addWidget(file);

    auto* reading = new QHBoxLayout;
    encodingBox = new QComboBox(content());
    encodingBox->setObjectName(QStringLiteral("encodingBox"));
    // The enum value travels as an int in the item's data, so the box can be searched by encoding
    // and the choice cast back whatever the order of the entries.
    for (const Csv::Encoding e : {Csv::Encoding::Utf8, Csv::Encoding::Utf8Bom, Csv::Encoding::Utf16,
                                  Csv::Encoding::Windows1250, Csv::Encoding::Iso88592})
        encodingBox->addItem(Csv::encodingName(e), static_cast<int>(e));
    separatorBox = new QComboBox(content());
    separatorBox->setObjectName(QStringLiteral("separatorBox"));
    for (const QChar s : {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')})
        separatorBox->addItem(Csv::separatorName(s), QString(s));
    headerBox = new QCheckBox(QStringLiteral("Pierwszy wiersz zawiera nagłówki kolumn"), content());
    headerBox->setObjectName(QStringLiteral("headerBox"));
    auto* encodingCaption = new QLabel(QStringLiteral("Kodowanie:"), content());
    encodingCaption->setBuddy(encodingBox);
    encodingBox->setAccessibleName(QStringLiteral("Kodowanie"));
    auto* separatorCaption = new QLabel(QStringLiteral("Separator:"), content());
    separatorCaption->setBuddy(separatorBox);
    separatorBox->setAccessibleName(QStringLiteral("Separator"));
    reading->addWidget(encodingCaption);
    reading->addWidget(encodingBox);
    reading->addSpacing(12);
    reading->addWidget(separatorCaption);
    reading->addWidget(separatorBox);
    reading->addSpacing(12);
    reading->addWidget(headerBox);
    reading->addStretch(1);
    column->addLayout(reading);

    readProblemLabel = new QLabel(content());
    readProblemLabel->setObjectName(QStringLiteral("readProblemLabel"));
    readProblemLabel->setStyleSheet(QStringLiteral("color: #a5281b;"));
    readProblemLabel->setWordWrap(true);
    column->addWidget(readProblemLabel);

    auto* previewCaption =
        new QLabel(QStringLiteral("Pierwsze wiersze pliku. Nad każdą kolumną wybierz pole rejestru, do którego trafi:"),
                   content());
    column->addWidget(previewCaption);
    fieldStrip = new QWidget(content());
    fieldStrip->setObjectName(QStringLiteral("fieldStrip"));
    fieldStrip->setAccessibleName(QStringLiteral("Pola rejestru dla kolumn pliku"));
    // A combo box made for this one expression gives the height the choosers will need in the
    // dialog's font and style.
    fieldStrip->setFixedHeight(QComboBox(this).sizeHint().height());
    m_fieldCaption = new QLabel(QStringLiteral("Pole"), fieldStrip);
    m_fieldCaption->setAlignment(Qt::AlignCenter);
    m_fieldArea = new QWidget(fieldStrip); // over the columns: a chooser scrolled aside is cut at the row numbers
    m_fieldArea->setObjectName(QStringLiteral("fieldArea"));
    auto* gridColumn = new QVBoxLayout; // the strip sits on the grid's headings
    gridColumn->setSpacing(0);
    gridColumn->addWidget(fieldStrip);
    previewGrid = new QTableWidget(content());
    previewGrid->setObjectName(QStringLiteral("previewGrid"));
    previewGrid->setAccessibleName(QStringLiteral("Podgląd pliku"));
    previewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the notes wrap, and each row is as tall as its notes.
    previewGrid->setWordWrap(true);
    // A view does not take ownership of its delegate; the grid as its parent deletes it.
    previewGrid->setItemDelegate(new OneLineDelegate(previewGrid));
    previewGrid->horizontalHeader()->setStretchLastSection(true);
    // Room for the strip's caption "Pole" above the row numbers.
    previewGrid->verticalHeader()->setMinimumWidth(
        previewGrid->fontMetrics().horizontalAdvance(QStringLiteral("Pole")) + 10);
    previewCaption->setBuddy(previewGrid);
    gridColumn->addWidget(previewGrid, 1);
    column->addLayout(gridColumn, 1);
    // The strip's own resizing is seen in eventFilter(), the grid's movements through the header
    // and scroll bar signals below; together they keep each chooser over its column.
    fieldStrip->installEventFilter(this);
    connect(previewGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        placeFieldBoxes();
        if (section == previewGrid->columnCount() - 1)
            previewGrid->resizeRowsToContents(); // the notes wrap anew
    });
    connect(previewGrid->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &ContractorImportDialog::placeFieldBoxes);
    // The row numbers' width sets where the first column begins, so a change of it shifts all the
    // choosers.
    connect(previewGrid->verticalHeader(), &QHeaderView::geometriesChanged, this,
            &ContractorImportDialog::placeFieldBoxes);
    connect(previewGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &ContractorImportDialog::placeFieldBoxes);

    summaryLabel = new QLabel(content());
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel->setWordWrap(true);
    summaryLabel->setTextFormat(Qt::PlainText);
    column->addWidget(summaryLabel);
    importInvalidBox = new QCheckBox(QStringLiteral("Importuj także wiersze z błędnym NIP-em, REGON-em lub numerem "
                                                    "rachunku"),
                                     content());
    importInvalidBox->setObjectName(QStringLiteral("importInvalidBox"));
    importDuplicatesBox = new QCheckBox(QStringLiteral("Importuj także kontrahentów, których NIP już jest w rejestrze "
                                                       "lub powtarza się w pliku"),
                                        content());
    importDuplicatesBox->setObjectName(QStringLiteral("importDuplicatesBox"));
    importIncompleteBox = new QCheckBox(QStringLiteral("Importuj także wiersze, w których brakuje pól (brakujące pola "
                                                       "pozostaną puste)"),
                                        content());
    importIncompleteBox->setObjectName(QStringLiteral("importIncompleteBox"));
    column->addWidget(importInvalidBox);
    column->addWidget(importDuplicatesBox);
    column->addWidget(importIncompleteBox);

    // Set before the signals are connected: otherwise showing the current values would count as a
    // change and read the file again.
    encodingBox->setCurrentIndex(encodingBox->findData(static_cast<int>(import.encoding())));
    separatorBox->setCurrentIndex(separatorBox->findData(QString(import.separator())));
    headerBox->setChecked(import.hasHeaderRow());
    importInvalidBox->setChecked(import.importInvalid);
    importDuplicatesBox->setChecked(import.importDuplicates);
    importIncompleteBox->setChecked(import.importIncomplete);

    connect(encodingBox, &QComboBox::currentIndexChanged, this, [this] {
        change([this] { m_import.setEncoding(static_cast<Csv::Encoding>(encodingBox->currentData().toInt())); });
    });
    connect(separatorBox, &QComboBox::currentIndexChanged, this,
            [this] { change([this] { m_import.setSeparator(separatorBox->currentData().toString().at(0)); }); });
    connect(headerBox, &QCheckBox::toggled, this,
            [this](bool on) { change([this, on] { m_import.setHeaderRow(on); }); });
    // The three options change which rows are taken, not what is found wrong with them, so neither
    // a new check nor new notes are needed, just the counts.
    connect(importInvalidBox, &QCheckBox::toggled, this, [this](bool on) {
        m_import.importInvalid = on;
        showCounts();
    });
    connect(importDuplicatesBox, &QCheckBox::toggled, this, [this](bool on) {
        m_import.importDuplicates = on;
        showCounts();
    });
    connect(importIncompleteBox, &QCheckBox::toggled, this, [this](bool on) {
        m_import.importIncomplete = on;
        showCounts();
    });
    fill();
    // Wide enough for every column of the file; the screen bounds it as it opens.
    int columns = previewGrid->verticalHeader()->sizeHint().width() + 2 * previewGrid->frameWidth() + 4 +
                  previewGrid->verticalScrollBar()->sizeHint().width();
    // Adds the columns as fill() left them, notes included; the dialog is widened to hold them but
    // never made narrower than it already is.
    for (int c = 0; c < previewGrid->columnCount(); ++c)
        columns += previewGrid->columnWidth(c);
    resize(std::max(width(), columns + 40), height());
}

// Runs a change to how the file is read, then checks the rows and rebuilds the preview. A cancel
// can come as an exception or as false from check(); either way the import may be half renewed, so
// the dialog closes as rejected rather than show it. Other exceptions pass through to the caller.
void ContractorImportDialog::change(const std::function<void()>& how)
{
    try {
        how();
        if (!m_import.check()) {
            closeWith(QDialog::Rejected);
            return;
        }
        fill();
    } catch (const ContractorImport::Cancelled&) {
        closeWith(QDialog::Rejected);
    }
}

// Null for a column without a chooser, until fill() has made them or past the last column.
QComboBox* ContractorImportDialog::fieldBox(int column) const
{
    return m_fieldBoxes.value(column);
}

// Watches the strip for resizing and the choosers for focus. A watched object that is no combo box
// casts to null, which is not in the list, so it gives -1 and scrolls nothing. Without rows there
// is no cell to scroll to, hence the check of rowCount(). Events are not swallowed but go on to
// the base class.
bool ContractorImportDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fieldStrip && event->type() == QEvent::Resize)
        placeFieldBoxes();
    if (event->type() == QEvent::FocusIn && previewGrid->rowCount() > 0)
        if (const qsizetype c = m_fieldBoxes.indexOf(qobject_cast<QComboBox*>(watched)); c >= 0)
            previewGrid->scrollTo(previewGrid->model()->index(0, static_cast<int>(c))); // its column in sight
    return OkCancelDialog::eventFilter(watched, event);
}

// Lays each chooser exactly over its column. Positions are relative to the scrolled view, so they
// can be negative: a column 100 wide at x = -30 keeps its chooser, cut to its right 70 pixels by
// m_fieldArea, while at x = -120 it ends at -20 and the chooser is hidden.
void ContractorImportDialog::placeFieldBoxes()
{
    const QHeaderView* header = previewGrid->horizontalHeader();
    // The strip spans the grid's width: the grid's frame and row numbers first, then the columns as they scroll.
    const int left = previewGrid->frameWidth() +
                     (previewGrid->verticalHeader()->isVisible() ? previewGrid->verticalHeader()->width() : 0);
    const int height = fieldStrip->height();
    m_fieldCaption->setGeometry(0, 0, left, height);
    m_fieldArea->setGeometry(left, 0, std::max(0, header->width()), height);
    for (int c = 0; c < m_fieldBoxes.size(); ++c) {
        const int x = header->sectionViewportPosition(c);
        m_fieldBoxes[c]->setGeometry(x, 0, header->sectionSize(c), height);
        m_fieldBoxes[c]->setVisible(x + header->sectionSize(c) > 0 && x < m_fieldArea->width());
    }
}

// New choosers would otherwise come last in the tab order, after the check boxes made before them,
// so fill() calls this each time it has made them. The pairs are linked from front to back, as
// each call places its second widget right after its first.
void ContractorImportDialog::orderFocus()
{
    QList<QWidget*> chain{headerBox};
    for (QComboBox* box : std::as_const(m_fieldBoxes))
        chain << box;
    chain << previewGrid << importInvalidBox << importDuplicatesBox << importIncompleteBox;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// Rebuilds the whole preview for a new reading of the file, whose number of columns and headings
// may differ. It deletes the choosers, so it must not be called from a chooser's own signal.
void ContractorImportDialog::fill()
{
    const int columns = m_import.columnCount();
    // cell() answers just for the first keptRows rows, so previewRows must not exceed that.
    const int rows = std::min(m_import.rowCount(), previewRows);
    // This removes the items and headings but keeps the grid's size, which is set anew next, with
    // one column more for the notes.
    previewGrid->clear();
    previewGrid->setColumnCount(columns + 1);
    previewGrid->setRowCount(rows);
    QStringList headings;
    for (int c = 0; c < columns; ++c)
        headings << m_import.heading(c);
    headings << QStringLiteral("Uwagi");
    previewGrid->setHorizontalHeaderLabels(headings);
    QStringList numbers;
    for (int r = 0; r < rows; ++r)
        numbers << QString::number(m_import.fileRowNumber(r));
    previewGrid->setVerticalHeaderLabels(numbers);

    // The connections go with the old boxes, so no handler is left with a column number from the
    // former reading.
    qDeleteAll(m_fieldBoxes);
    m_fieldBoxes.clear();
    qDeleteAll(m_fieldLabels);
    m_fieldLabels.clear();
    for (int c = 0; c < columns; ++c) {
        auto* box = new QComboBox(m_fieldArea);
        box->setObjectName(QStringLiteral("fieldBox%1").arg(c));
        box->setAccessibleName(QStringLiteral("Pole rejestru dla kolumny „%1”").arg(m_import.heading(c)));
        const QString first = rows > 0 ? m_import.cell(0, c).trimmed().left(60) : QString();
        // Text from the file is put in last, or joined on afterwards: a heading or cell that holds
        // "%1" is then not taken for a place to fill in.
        box->setAccessibleDescription(
            QStringLiteral("Kolumna %1 z %2 pliku, „%3”").arg(c + 1).arg(columns).arg(m_import.heading(c)) +
            (first.isEmpty() ? QString() : QStringLiteral("; w pierwszym wierszu: %1").arg(first)));
        box->setToolTip(box->accessibleName());
        // On Linux a screen reader names a combo box by its label (and reads its choice as its name): a label of its
        // own, unseen, since the grid's heading right below names the column on the screen.
        auto* label = new QLabel(box->accessibleName(), m_fieldArea);
        label->setObjectName(QStringLiteral("fieldLabel%1").arg(c));
        label->setBuddy(box);
        label->hide();
        m_fieldLabels << label;
        // Its data is an empty field name, as assignment() gives for a column not imported, so
        // findData() finds this entry for such columns.
        box->addItem(QStringLiteral("(pomiń)"), QString());
        for (const ContractorImport::Field& f : ContractorImport::fields())
            box->addItem(f.caption, f.column);
        box->setCurrentIndex(box->findData(m_import.assignment(c)));
        // Connected after the index is set, so filling does not assign. The handler refreshes
        // through showRows(), not fill(), which would delete this very box while its signal is
        // still being handled.
        connect(box, &QComboBox::currentIndexChanged, this, [this, c, box] {
            m_import.assign(c, box->currentData().toString());
            if (!m_import.check()) {
                closeWith(QDialog::Rejected);
                return;
            }
            showRows(); // another column may have given the field up, and the checks follow the assignment
        });
        box->installEventFilter(this);
        // A child added to a window already on screen stays hidden until shown, as happens when
        // the file is read again with the dialog open.
        box->show();
        m_fieldBoxes << box;
    }
    // From here the order counts: showRows() needs a chooser for each column, the column widths
    // need the cells it makes, and the row heights need the final width of the notes.
    orderFocus();
    showRows();
    previewGrid->resizeColumnsToContents();
    // Measured widths are kept between 80 and 220 pixels: a column needing 30 gets 80, one needing
    // 400 gets 220 and its cells are cut.
    for (int c = 0; c < columns; ++c)
        previewGrid->setColumnWidth(c, std::clamp(previewGrid->columnWidth(c), 80, 220));
    previewGrid->setColumnWidth(columns, 320); // the notes, wrapped within; the last column takes what is left
    previewGrid->resizeRowsToContents();
    placeFieldBoxes();
    readProblemLabel->setText(m_import.readProblem());
    readProblemLabel->setVisible(!m_import.readProblem().isEmpty());
}

// Refreshes choosers, cells and notes for the grid as fill() sized it, without remaking the
// choosers; also used alone after an assignment.
void ContractorImportDialog::showRows()
{
    const int columns = m_import.columnCount();
    const int rows = previewGrid->rowCount();
    for (int c = 0; c < columns; ++c) {
        QComboBox* box = fieldBox(c);
        // Without this, setting a box would run its handler, which assigns, checks the file again
        // and comes back here.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(box->findData(m_import.assignment(c)));
    }
    for (int r = 0; r < rows; ++r) {
        // verdict() returns by value; binding it to a const reference keeps the object alive to
        // the end of this pass.
        const ContractorImport::Verdict& verdict = m_import.verdict(r);
        QStringList notes;
        if (!verdict.incomplete.isEmpty())
            notes << verdict.incomplete;
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(m_import.cell(r, c));
            // One mark a cell, the gravest first: a missing field, then a failing identifier, then
            // the colour for a repeated NIP, which covers the remaining cells of the row. A
            // missing field adds no note of its own, since verdict.incomplete already gives the
            // reason for the row.
            if (verdict.missing.contains(c)) {
                item->setBackground(invalidColour);
                item->setToolTip(QStringLiteral("Tego pola nie ma w wierszu pliku."));
                item->setData(Qt::AccessibleTextRole, QStringLiteral("brak pola"));
            } else if (verdict.invalid.contains(c)) {
                item->setBackground(invalidColour);
                item->setToolTip(verdict.invalid.value(c));
                item->setData(Qt::AccessibleDescriptionRole, verdict.invalid.value(c));
                notes << verdict.invalid.value(c);
            } else if (!verdict.duplicate.isEmpty()) {
                item->setBackground(duplicateColour);
            }
            // The grid owns the item and deletes the one it replaces, so repeated calls do not
            // pile up items.
            previewGrid->setItem(r, c, item);
        }
        if (!verdict.duplicate.isEmpty())
            notes << verdict.duplicate;
        if (verdict.empty)
            notes << QStringLiteral("Brak danych w wybranych kolumnach");
        // Whole, one reason a line: wrapped in the column, in the tooltip, and for a screen reader.
        auto* note = new QTableWidgetItem(notes.join(QLatin1Char('\n')));
        note->setToolTip(notes.join(QLatin1Char('\n')));
        note->setData(Qt::AccessibleTextRole, spoken(notes));
        previewGrid->setItem(r, columns, note);
    }
    // Other notes may take more or fewer lines than before.
    previewGrid->resizeRowsToContents();
    showCounts();
}

// Builds the summary from the counts and settles whether the import can go ahead. Kinds of skipped
// rows with a count of 0 are left out, and the list as a whole when all are 0.
void ContractorImportDialog::showCounts()
{
    const ContractorImport::Counts n = m_import.counts();
    QString text =
        QStringLiteral("Wierszy danych w pliku: %1. Zostanie zaimportowanych: %2.").arg(n.rows).arg(n.imported);
    QStringList skipped;
    if (n.invalid > 0)
        skipped << QStringLiteral("%1 z błędnym identyfikatorem").arg(n.invalid);
    if (n.duplicates > 0)
        skipped << QStringLiteral("%1 z NIP-em już obecnym w rejestrze lub w pliku").arg(n.duplicates);
    if (n.empty > 0)
        skipped << QStringLiteral("%1 bez danych w wybranych kolumnach").arg(n.empty);
    if (n.incomplete > 0)
        skipped << QStringLiteral("%1 z brakującymi polami").arg(n.incomplete);
    // With 10 rows of which 7 are imported, skipped() is 3 and the sentence begins "Pominięte
    // wiersze:".
    if (!skipped.isEmpty())
        text += QStringLiteral(" Pominięte %1: %2.").arg(rowsWord(n.skipped()), skipped.join(QStringLiteral(", ")));
    if (m_import.storedColumns().isEmpty())
        text += QStringLiteral(" Żadnej kolumnie nie wybrano pola rejestru.");
    if (n.incompleteInFile > 0)
        text += QStringLiteral(" W wierszach z brakującymi polami mógł zginąć separator i wtedy wartości stoją w "
                               "niewłaściwych kolumnach: sprawdź je w podglądzie, zanim je zaimportujesz.");
    summaryLabel->setText(text);
    // Goes by the short rows in the file, skipped or not: going by the skipped ones, the box would
    // vanish as soon as it was ticked and could not be unticked.
    importIncompleteBox->setVisible(n.incompleteInFile > 0);
    // Needs a file read to its end, at least one row to import and at least one column with a
    // field.
    okButton()->setEnabled(m_import.readWhole() && n.imported > 0 && !m_import.storedColumns().isEmpty());
}

// Holds for each later dialog until replaced; an empty function brings back the ordinary exec().
void ContractorImportDialog::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

// With an answerer the dialog is not run as a modal window: the function works on it directly. The
// result starts as rejected, so an answerer that returns without closing the dialog imports
// nothing by accident.
int ContractorImportDialog::run()
{
    if (!answerer())
        return exec();
    setResult(QDialog::Rejected);
    answerer()(*this);
    return result();
}

void ContractorImportDialog::ok()
{
    closeWith(QDialog::Accepted);
}

namespace
{

// Kept like the answerer, and read by step() on each call that gets that far.
ImportProgress::Watcher& watcher()
{
    static ImportProgress::Watcher w;
    return w;
}

} // namespace

ImportProgress::ImportProgress(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("importProgress"));
    setWindowTitle(QStringLiteral("Import kontrahentów"));
    // step() handles user input while the import is at work. Blocking the other windows keeps a
    // chooser in the import dialog from starting a second check within the first.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    auto* column = new QVBoxLayout(this);
    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("stepLabel"));
    column->addWidget(stepLabel);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("progressBar"));
    bar->setAccessibleName(QStringLiteral("Postęp importu"));
    // Thousandths rather than bytes: the bar counts in int, which a file beyond 2 GB would
    // overflow.
    bar->setRange(0, 1000);
    bar->setMinimumWidth(360);
    column->addWidget(bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    cancelButton->setAccessibleName(QStringLiteral("Anuluj"));
    buttons->addWidget(cancelButton);
    column->addLayout(buttons);
    // Only notes the wish; the work stops when step() next returns false. The disabled button and
    // the new text show meanwhile that the click was taken.
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        cancelButton->setEnabled(false);
        stepLabel->setText(QStringLiteral("Przerywanie…"));
    });
}

void ImportProgress::setWatcher(Watcher w)
{
    watcher() = std::move(w);
}

// Escape comes here. It counts as a click on the cancel button and does not close the window,
// which would vanish while the work was still going on.
void ImportProgress::reject()
{
    if (!m_cancelled)
        cancelButton->click();
}

// Called over and over by the running step; false asks it to stop. step() does not clear
// m_cancelled, so after a cancel each later call is refused at once.
bool ImportProgress::step(ContractorImport::Step step, qint64 done, qint64 total)
{
    if (m_cancelled)
        return false;
    // A new step, or the same one begun again while the window is hidden, such as a second check
    // after another assignment, starts the clock afresh.
    if (static_cast<int>(step) != m_step || (done == 0 && isHidden())) {
        m_step = static_cast<int>(step);
        m_clock.start();
        // Indexed by the enum's value, so the order must stay that of Step: Reading, Checking,
        // Storing.
        static const QString texts[] = {QStringLiteral("Odczyt pliku…"), QStringLiteral("Sprawdzanie wierszy…"),
                                        QStringLiteral("Zapisywanie kontrahentów…")};
        stepLabel->setText(texts[m_step]);
    }
    // A total of 0 also ends here, so an empty step shows no window.
    if (done >= total) { // the step ended: the window goes until the next long one
        hide();
        return true;
    }
    if (isHidden()) {
        // Work done within a second shows no window, which would only flicker; a watcher gets it
        // at once.
        if (!watcher() && m_clock.elapsed() < 1000)
            return true;
        bar->setValue(0);
        show();
        m_events.start();
        // Clicks must be let in for the cancel button to work, but socket notifiers wait, so that
        // arriving network data is not handled in the middle of a step.
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
    // For example, 300 of 1200 rows give 250 of the bar's 1000.
    bar->setValue(static_cast<int>(total > 0 ? done * 1000 / total : 0));
    if (watcher())
        watcher()(*this);
    // Handling events at each call would slow a step that reports often, so it is done at most
    // every 50 ms, or each time for a watcher.
    if (watcher() || m_events.elapsed() >= 50) {
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        m_events.start();
    }
    // Read again after the events, so a click just handled stops the step with this call, not the
    // next.
    return !m_cancelled;
}
