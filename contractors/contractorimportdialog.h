#pragma once

#include "contractorimport.h"
#include "okcanceldialog.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The preview of a contractor import: how the file was read (encoding, separator, header row, each changeable),
// its first rows with a field of the register chosen for each column, the rows that fail a check or repeat a
// NIP, and what "Importuj" will store.
class ContractorImportDialog : public OkCancelDialog
{
    Q_OBJECT
public:
    ContractorImportDialog(ContractorImport& import, const QString& fileName, QWidget* parent = nullptr);

    // Rows shown; the checks and counts cover the whole file.
    static constexpr int previewRows = ContractorImport::keptRows;

    QComboBox* encodingBox;
    QComboBox* separatorBox;
    QCheckBox* headerBox;
    QTableWidget* previewGrid;
    QLabel* summaryLabel;
    QLabel* readProblemLabel;
    QCheckBox* importInvalidBox;
    QCheckBox* importDuplicatesBox;
    QCheckBox* importIncompleteBox; // shown while some row has too few fields
    // Above the grid, one chooser over each column of the file: real controls of the window, which a screen reader
    // finds (it reads a grid's cells, never the widgets put into them).
    QWidget* fieldStrip;
    // The field chosen for a column of the file (the combo box above it).
    QComboBox* fieldBox(int column) const;

    // Shows the preview modally and returns QDialog::Accepted for "Importuj".
    int run();
    // Tests answer the preview instead of the user: the answerer works the dialog's own controls and presses one
    // of its buttons. An empty one brings the modal window back.
    using Answerer = std::function<void(ContractorImportDialog&)>;
    static void setAnswerer(Answerer answerer);

protected:
    void ok() override;
    void cancel() override { closeWith(QDialog::Rejected); }
    bool eventFilter(QObject* watched, QEvent* event) override; // the strip's size, a chooser's focus

private:
    // A change of the reading or of the columns, then the checks; "Anuluj" on their progress ends the preview.
    void change(const std::function<void()>& how);
    void fill();
    void showRows();
    void showCounts();
    // Puts each chooser over its column as the grid's columns are now sized and scrolled.
    void placeFieldBoxes();
    void orderFocus();

    ContractorImport& m_import;
    QList<QComboBox*> m_fieldBoxes;
    QList<QLabel*> m_fieldLabels;
    QLabel* m_fieldCaption = nullptr;
    QWidget* m_fieldArea = nullptr;
};

// The progress of a long step of the import — reading the file, checking its rows, storing them — shown with
// "Anuluj" once the step has taken a second. Meanwhile the windows repaint and "Anuluj" is heard; the server's
// notices wait until the step ends, since they would read the register in the middle of the import's transaction.
class ImportProgress : public QDialog
{
    Q_OBJECT
public:
    explicit ImportProgress(QWidget* owner);

    // The import's progress (ContractorImport::Progress): false once "Anuluj" was pressed.
    bool step(ContractorImport::Step step, qint64 done, qint64 total);
    bool cancelled() const { return m_cancelled; }

    QLabel* stepLabel;
    QProgressBar* bar;
    QPushButton* cancelButton;

    // Tests: the window shows at a step's first report rather than after a second, and the watcher is called at
    // each report while it shows; it may press "Anuluj". An empty one brings the second back.
    using Watcher = std::function<void(ImportProgress&)>;
    static void setWatcher(Watcher watcher);

    // Escape, as "Anuluj".
    void reject() override;

private:
    QElapsedTimer m_clock, m_events;
    int m_step = -1;
    bool m_cancelled = false;
};
