#pragma once

#include "okcanceldialog.h"

#include <functional>

class ContractorImport;
class QCheckBox;
class QComboBox;
class QLabel;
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
    static constexpr int previewRows = 100;

    QComboBox* encodingBox;
    QComboBox* separatorBox;
    QCheckBox* headerBox;
    QTableWidget* previewGrid;
    QLabel* summaryLabel;
    QLabel* readProblemLabel;
    QCheckBox* importInvalidBox;
    QCheckBox* importDuplicatesBox;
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

private:
    void fill();
    void showRows();
    void showCounts();

    ContractorImport& m_import;
};
