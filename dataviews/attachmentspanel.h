#pragma once

#include "attachments.h"

#include <QWidget>
#include <functional>
#include <optional>

class Dataset;
class DocumentPreview;
class OkCancelDialog;
class QLabel;
class QPushButton;
class QTreeWidget;
class Shell;
class Tfdb;

// "Załączniki": the documents of the record a dialog edits, with the buttons to add a file (or files dropped onto
// the dialog or pasted into the list), to scan pages, to open one in the desktop's program for its type (a copy in a
// private temporary folder, never executed), to save a copy and to remove one (to the bin). A document is stored at
// once, apart from the dialog's Ok; a new record gets documents once it is stored.
class AttachmentsPanel : public QWidget
{
    Q_OBJECT
public:
    AttachmentsPanel(Tfdb& fdb, Dataset& records, Shell& shell, QWidget* parent = nullptr);
    ~AttachmentsPanel() override;

    // Puts a panel into the dialog: a page "Załączniki" of its pages, or below its inputs when it has none.
    static AttachmentsPanel* addTo(OkCancelDialog& dialog, Tfdb& fdb, Dataset& records, Shell& shell);

    // The register whose current record the panel shows (a dialog of several registers changes it as it opens).
    void setRecords(Dataset& records) { m_records = &records; }
    // … or the register a function names at each reading of the list.
    void followRecords(std::function<Dataset*()> records) { m_follow = std::move(records); }
    QTreeWidget* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* removeButton() const { return m_remove; }
    DocumentPreview* preview() const { return m_preview; }
    const QList<Attachments::Document>& documents() const { return m_documents; }

    // The documents of the dataset's current record, read again.
    void reload();
    // Adds each file (told one by one when refused), then reads the list again.
    void addFiles(const QStringList& paths);
    void addIncoming(Attachments::Incoming incoming);

    // What "Skanuj…" asks for pages: a PDF of them, or nothing when the user gave up (the scanning window).
    using Scanner = std::function<std::optional<Attachments::Incoming>(QWidget* parent)>;
    static void setScanner(Scanner scanner);
    // What a document's details are asked with before it is stored (a personnel file's part, type and date); false:
    // the user gave up.
    using Details = std::function<bool(QWidget* parent, Attachments::Incoming& incoming)>;
    void setDetails(Details details) { m_details = std::move(details); }
    // The list by parts, as a personnel clerk reads a file: under each part's title its documents in their date's
    // order; those without a part at the end.
    void setGroups(std::function<QString(const QString& part)> title) { m_groups = std::move(title); }
    // The list's item of a document (nullptr when it is not listed).
    class QTreeWidgetItem* itemOf(qint64 documentKey) const;
    // The words of a document, read when it is added (the text of a PDF, a scan's recognised text).
    using Reader = std::function<QString(const Attachments::Incoming& incoming)>;
    static void setTextReader(Reader reader);

    // The private temporary folder "Otwórz" puts its copies in, made on first use and gone when the program ends.
    static QString openedFolder();

signals:
    // The register's documents changed (added, removed): its grid's marks follow.
    void changed(const QString& table);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    qint64 currentRecord() const;
    const Attachments::Document* selected() const;
    void addClick();
    void scanClick();
    void openClick();
    void saveClick();
    void removeClick();
    void paste();
    void updateButtons();
    void showSelected();
    // Writes the access row of a document of the personnel registers before its content is shown, opened or saved,
    // once a document while the list shows the record; raises DbError when the row cannot be written.
    void recordLooking(const Attachments::Document& document, const QString& what);

    Tfdb& m_fdb;
    Dataset* m_records;
    Shell& m_shell;
    QTreeWidget* m_list;
    QPushButton *m_add, *m_scan, *m_open, *m_save, *m_remove;
    QLabel* m_note;
    DocumentPreview* m_preview;
    QList<Attachments::Document> m_documents;
    QSet<QString> m_looked; // "key what": the lookings of the record shown that are recorded already
    Details m_details;
    std::function<Dataset*()> m_follow;
    std::function<QString(const QString&)> m_groups;
    qint64 m_shownRecord = -1;
};
