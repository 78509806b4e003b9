/*
 * Lets the user adjust how a contractor file is read before it is imported, and shows the progress
 * of the long steps. The preview's handlers write each choice straight into the shared
 * ContractorImport, and the display is then drawn again from that object. fill() rebuilds the
 * grid, showRows() renews its cells and showCounts() the summary and the import button; each of
 * the first two ends up calling the next. The preview holds the import by reference, so the import
 * must outlive it and be loaded and checked beforehand. The progress window is driven by step(),
 * whose false result tells the import to stop.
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
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// A static inside the function is built at the first call, so an answerer can be set at any point
// of the program's start. It is shared by all previews, not tied to one.
ContractorImportDialog::Answerer& answerer()
{
    static ContractorImportDialog::Answerer a;
    return a;
}

const QColor invalidColour(0xfb, 0xdc, 0xd8);
const QColor duplicateColour(0xfd, 0xf0, 0xc4);

QString rowsWord(int n)
{
    const int tens = n % 100, ones = n % 10;
    if (n == 1)
        return QStringLiteral("wiersz");
    // The test on tens keeps 12 to 14 out of the "wiersze" form: 22 gives "wiersze", while 112 has
    // ones 2 but tens 12 and gives "wierszy". 21 also gives "wierszy", since the singular is for
    // exactly 1.
    return ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? QStringLiteral("wiersze") : QStringLiteral("wierszy");
}

} // namespace

ContractorImportDialog::ContractorImportDialog(ContractorImport& import, const QString& fileName, QWidget* parent)
    : OkCancelDialog(parent, QStringLiteral("ImportButton"), QStringLiteral("CancelButton")), m_import(import)
{
    setUpDialogFrame(this, QStringLiteral("importKontrahentow"), QStringLiteral("Import kontrahentów z pliku CSV"), 940,
                     580);
    okButton()->setText(QStringLiteral("Importuj"));
    auto* column = new QVBoxLayout(content());

    auto* file = new QLabel(QStringLiteral("Plik: %1").arg(fileName), content());
    file->setObjectName(QStringLiteral("fileLabel"));
    column->addWidget(file);

    auto* reading = new QHBoxLayout;
    encodingBox = new QComboBox(content());
    encodingBox->setObjectName(QStringLiteral("encodingBox"));
    // The encoding's number travels as item data, so selecting and reading back an entry depend
    // neither on the order of this list nor on the captions.
    for (const Csv::Encoding e : {Csv::Encoding::Utf8, Csv::Encoding::Utf8Bom, Csv::Encoding::Utf16,
                                  Csv::Encoding::Windows1250, Csv::Encoding::Iso88592})
        encodingBox->addItem(Csv::encodingName(e), static_cast<int>(e));
    separatorBox = new QComboBox(content());
    separatorBox->setObjectName(QStringLiteral("separatorBox"));
    // Kept as a one-character string; the change handler takes its first character back out with
    // at(0).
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
    previewGrid = new QTableWidget(content());
    previewGrid->setObjectName(QStringLiteral("previewGrid"));
    previewGrid->setAccessibleName(QStringLiteral("Podgląd pliku"));
    previewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    previewGrid->setWordWrap(false);
    previewCaption->setBuddy(previewGrid);
    column->addWidget(previewGrid, 1);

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
    column->addWidget(importInvalidBox);
    column->addWidget(importDuplicatesBox);

    // The controls take over the import's state before any signal is connected. Done after the
    // connections, each of these calls that altered a control would read or check the file again.
    encodingBox->setCurrentIndex(encodingBox->findData(static_cast<int>(import.encoding())));
    separatorBox->setCurrentIndex(separatorBox->findData(QString(import.separator())));
    headerBox->setChecked(import.hasHeaderRow());
    importInvalidBox->setChecked(import.importInvalid);
    importDuplicatesBox->setChecked(import.importDuplicates);

    connect(encodingBox, &QComboBox::currentIndexChanged, this, [this] {
        change([this] { m_import.setEncoding(static_cast<Csv::Encoding>(encodingBox->currentData().toInt())); });
    });
    connect(separatorBox, &QComboBox::currentIndexChanged, this,
            [this] { change([this] { m_import.setSeparator(separatorBox->currentData().toString().at(0)); }); });
    connect(headerBox, &QCheckBox::toggled, this,
            [this](bool on) { change([this, on] { m_import.setHeaderRow(on); }); });
    // The two "import also" flags leave the grid alone: the rows keep their verdicts and colours,
    // and just the totals and the import button have to follow.
    connect(importInvalidBox, &QCheckBox::toggled, this, [this](bool on) {
        m_import.importInvalid = on;
        showCounts();
    });
    connect(importDuplicatesBox, &QCheckBox::toggled, this, [this](bool on) {
        m_import.importDuplicates = on;
        showCounts();
    });
    // Must come before the width is worked out below, which adds up the column widths that fill()
    // sets.
    fill();
    // Wide enough for every column of the file; the screen bounds it as it opens.
    int columns = previewGrid->verticalHeader()->sizeHint().width() + 2 * previewGrid->frameWidth() + 4 +
                  previewGrid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < previewGrid->columnCount(); ++c)
        columns += previewGrid->columnWidth(c);
    // std::max only widens. At a width of 940, five columns of 80 add 400 and change nothing,
    // while seven of 220 add 1540 and stretch the window.
    resize(std::max(width(), columns + 40), height());
}

// Cancelling reaches this point in two forms, a false from check() or a Cancelled exception out of
// the reading, and both reject the preview. fill() is skipped then, so the grid is not drawn from
// an interrupted reading. Other exceptions pass through to the caller.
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

// The boxes are cell widgets in row 0 of the grid. A column without one, such as the notes column,
// gives null. fill() makes new boxes, so don't keep the pointer across a change of the reading.
QComboBox* ContractorImportDialog::fieldBox(int column) const
{
    return qobject_cast<QComboBox*>(previewGrid->cellWidget(0, column));
}

// Builds the grid anew, because another separator or encoding can change the number of columns and
// their headings. Row 0 holds the field boxes, so row r of the import sits in grid row r + 1, and
// the extra last column holds the notes.
void ContractorImportDialog::fill()
{
    const int columns = m_import.columnCount();
    const int rows = std::min(m_import.rowCount(), previewRows);
    previewGrid->clear();
    previewGrid->setColumnCount(columns + 1);
    previewGrid->setRowCount(rows + 1);
    QStringList headings;
    for (int c = 0; c < columns; ++c)
        headings << m_import.heading(c);
    headings << QStringLiteral("Uwagi");
    previewGrid->setHorizontalHeaderLabels(headings);
    // Rows carry their number in the file, not their index in the preview, so that the user can
    // find them there.
    QStringList numbers{QStringLiteral("Pole")};
    for (int r = 0; r < rows; ++r)
        numbers << QString::number(m_import.fileRowNumber(r));
    previewGrid->setVerticalHeaderLabels(numbers);

    for (int c = 0; c < columns; ++c) {
        auto* box = new QComboBox(previewGrid);
        box->setObjectName(QStringLiteral("fieldBox%1").arg(c));
        box->setAccessibleName(QStringLiteral("Pole rejestru dla kolumny „%1”").arg(m_import.heading(c)));
        // assign() receives the item's data, not its caption; the skipping entry carries an empty
        // name.
        box->addItem(QStringLiteral("(pomiń)"), QString());
        for (const ContractorImport::Field& f : ContractorImport::fields())
            box->addItem(f.caption, f.column);
        // Set before the connection below, so that showing the present assignment does not count
        // as a new choice and start a check.
        box->setCurrentIndex(box->findData(m_import.assignment(c)));
        // Refreshes through showRows() rather than fill(), which would replace the very box whose
        // signal is being handled.
        connect(box, &QComboBox::currentIndexChanged, this, [this, c, box] {
            m_import.assign(c, box->currentData().toString());
            if (!m_import.check()) {
                closeWith(QDialog::Rejected);
                return;
            }
            showRows(); // another column may have given the field up, and the checks follow the assignment
        });
        previewGrid->setCellWidget(0, c, box);
    }
    // The cells have to be filled before the columns are fitted to their contents.
    showRows();
    previewGrid->resizeColumnsToContents();
    // Runs to columns inclusive to take in the notes column. A content width of 35 becomes 80 and
    // one of 600 becomes 220, so a long text cannot push the other columns out of view.
    for (int c = 0; c <= columns; ++c)
        previewGrid->setColumnWidth(c, std::clamp(previewGrid->columnWidth(c), 80, 220));
    readProblemLabel->setText(m_import.readProblem());
    readProblemLabel->setVisible(!m_import.readProblem().isEmpty());
}

// Works on a grid already sized by fill(), and can be repeated after each change of a field:
// setItem() deletes the item it replaces.
void ContractorImportDialog::showRows()
{
    const int columns = m_import.columnCount();
    const int rows = previewGrid->rowCount() - 1;
    for (int c = 0; c < columns; ++c) {
        QComboBox* box = fieldBox(c);
        // Without the blocker, setting the index would fire the box's handler, which assigns,
        // checks and calls this method again. It lasts for one pass of the loop.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(box->findData(m_import.assignment(c)));
    }
    for (int r = 0; r < rows; ++r) {
        const ContractorImport::Verdict& verdict = m_import.verdict(r);
        QStringList notes;
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(m_import.cell(r, c));
            // A failed check takes precedence over a repeated NIP within a cell. In a row with
            // both, the failing cell gets invalidColour and the others duplicateColour.
            if (verdict.invalid.contains(c)) {
                item->setBackground(invalidColour);
                item->setToolTip(verdict.invalid.value(c));
                notes << verdict.invalid.value(c);
            } else if (!verdict.duplicate.isEmpty()) {
                item->setBackground(duplicateColour);
            }
            previewGrid->setItem(r + 1, c, item);
        }
        if (!verdict.duplicate.isEmpty())
            notes << verdict.duplicate;
        if (verdict.empty)
            notes << QStringLiteral("Brak danych w wybranych kolumnach");
        // The cell joins the notes on one line, as the grid does not wrap, and the tooltip gives
        // each its own line.
        auto* note = new QTableWidgetItem(notes.join(QStringLiteral(" · ")));
        note->setToolTip(notes.join(QLatin1Char('\n')));
        previewGrid->setItem(r + 1, columns, note);
    }
    showCounts();
}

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
    // The noun agrees with the total from skipped(), not with the parts: for a total of 3 made of
    // 2 invalid and 1 duplicate it is "wiersze".
    if (!skipped.isEmpty())
        text += QStringLiteral(" Pominięte %1: %2.").arg(rowsWord(n.skipped()), skipped.join(QStringLiteral(", ")));
    if (m_import.storedColumns().isEmpty())
        text += QStringLiteral(" Żadnej kolumnie nie wybrano pola rejestru.");
    summaryLabel->setText(text);
    // All three conditions are needed: a file not read whole can be previewed but not imported,
    // and there must be at least one row to store and one column with a field.
    okButton()->setEnabled(m_import.readWhole() && n.imported > 0 && !m_import.storedColumns().isEmpty());
}

void ContractorImportDialog::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

int ContractorImportDialog::run()
{
    if (!answerer())
        return exec();
    // An answerer that presses no button thus leaves the preview rejected. It runs to its end
    // inside this call, so the result is read straight after it.
    setResult(QDialog::Rejected);
    answerer()(*this);
    return result();
}

// Stores nothing itself: importCsv() does that once run() has returned, using the choices already
// held by the import.
void ContractorImportDialog::ok()
{
    closeWith(QDialog::Accepted);
}

namespace
{

ImportProgress::Watcher& watcher()
{
    static ImportProgress::Watcher w;
    return w;
}

} // namespace

// The window is created hidden; step() decides when it appears.
ImportProgress::ImportProgress(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("importProgress"));
    setWindowTitle(QStringLiteral("Import kontrahentów"));
    // step() processes events in the middle of the import, so the other windows must be shut to
    // input or the user could start further work on the register.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    auto* column = new QVBoxLayout(this);
    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("stepLabel"));
    column->addWidget(stepLabel);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("progressBar"));
    bar->setAccessibleName(QStringLiteral("Postęp importu"));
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
    // Pressing the button just sets a flag, and the import stops when its next or current report
    // returns false. The flag is not cleared again, so one window serves one import.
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

// Does not call QDialog's own reject(), which would hide the window while the import was still
// running. A repeated Escape does nothing.
void ImportProgress::reject()
{
    if (!m_cancelled)
        cancelButton->click();
}

bool ImportProgress::step(ContractorImport::Step step, qint64 done, qint64 total)
{
    if (m_cancelled)
        return false;
    // A step also counts as new when the same one starts over at 0 with the window hidden, as when
    // the preview checks the rows again. Each run thus gets its own second of waiting.
    if (static_cast<int>(step) != m_step || (done == 0 && isHidden())) {
        m_step = static_cast<int>(step);
        m_clock.start();
        // Indexed by the number of the step, so the texts must keep the order of
        // ContractorImport::Step, and a new step needs a text here.
        static const QString texts[] = {QStringLiteral("Odczyt pliku…"), QStringLiteral("Sprawdzanie wierszy…"),
                                        QStringLiteral("Zapisywanie kontrahentów…")};
        stepLabel->setText(texts[m_step]);
    }
    // A total of 0 ends at once, since 0 >= 0, and so an empty step does not flash the window.
    if (done >= total) { // the step ended: the window goes until the next long one
        hide();
        return true;
    }
    if (isHidden()) {
        // A report at 800 ms goes back to work without showing anything or processing events; one
        // at 1200 ms opens the window.
        if (!watcher() && m_clock.elapsed() < 1000)
            return true;
        bar->setValue(0);
        show();
        m_events.start();
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
    // Scaled to the bar's range of 1000: 250 of 2000 gives 125. The product is taken in 64 bits,
    // as 3,000,000 * 1000 would already overflow an int.
    bar->setValue(static_cast<int>(total > 0 ? done * 1000 / total : 0));
    if (watcher())
        watcher()(*this);
    // Events are processed at most about every 50 ms, so frequent reports don't slow the import
    // down. With a watcher it happens at each report.
    if (watcher() || m_events.elapsed() >= 50) {
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        m_events.start();
    }
    // Read again because the watcher or the events just processed may have pressed the button.
    return !m_cancelled;
}
