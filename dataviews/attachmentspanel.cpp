/*
 * Shows the documents of a dataset's current record in a list beside a preview, and adds, scans,
 * opens, saves and removes them. reload() is the centre: it takes the record's key, fills
 * m_documents and builds list items that carry indexes into it, so a pointer from selected() does
 * not outlive a reload. Files, scans, pasted images and drops all pass through addIncoming(),
 * which stores the document, reloads and emits changed(). Before content is shown, opened or
 * saved, recordLooking() logs the access for personnel tables, and a failure there stops the
 * action.
 */
#include "attachmentspanel.h"

#include "accesslog.h"
#include "appearance.h"
#include "dataset.h"
#include "dberror.h"
#include "documentpreview.h"
#include "ffdb.h"
#include "filechooser.h"
#include "messages.h"
#include "okcanceldialog.h"
#include "schema.h"
#include "shell.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <sys/stat.h>

namespace
{

// One scanner for the whole process, built at the first call, so setScanner() works before any
// panel exists. Until it is set it is empty, and scanClick() tells the user so.
AttachmentsPanel::Scanner& scanner()
{
    static AttachmentsPanel::Scanner s;
    return s;
}

// Shared by all panels like the scanner. While it is empty, only documents that bring their own
// text get words for the search line.
AttachmentsPanel::Reader& textReader()
{
    static AttachmentsPanel::Reader r;
    return r;
}

QString shownSize(qint64 bytes)
{
    // Units of 1024 with one decimal and the Polish comma, whatever the system's locale: 1536
    // bytes are shown as 1,5 kB.
    return QLocale(QLocale::Polish, QLocale::Poland).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// The extensions the copy handed to the desktop may keep: documents and pictures. Any other name gets the extension
// of what its bytes are, so that no name ("faktura.pdf.desktop", "skan.sh") makes the desktop run it.
QString openedName(const Attachments::Document& d)
{
    static const QStringList documents{
        QStringLiteral("pdf"),  QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("gif"),  QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("bmp"),
        QStringLiteral("webp"), QStringLiteral("txt"),  QStringLiteral("csv"),  QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("odp"),  QStringLiteral("doc"),  QStringLiteral("docx"),
        QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("ppt"),  QStringLiteral("pptx"),
        QStringLiteral("rtf"),  QStringLiteral("zip"),  QStringLiteral("xml")};
    const QString name = Attachments::cleanName(d.name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a hidden file's name, not an extension, so ".pdf" counts as
    // having none and gets one added.
    const QString suffix = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    if (documents.contains(suffix))
        return name;
    // The extension is appended, not exchanged, so the user still recognises the name: "skan.sh"
    // holding image/png becomes "skan.sh.png". mid(6) cuts off "image/".
    const QString own = d.type == QLatin1String("application/pdf")   ? QStringLiteral("pdf")
                        : d.type.startsWith(QLatin1String("image/")) ? d.type.mid(6)
                        : d.type == QLatin1String("text/plain")      ? QStringLiteral("txt")
                        : d.type == QLatin1String("application/zip") ? QStringLiteral("zip")
                                                                     : QStringLiteral("bin");
    return name + QLatin1Char('.') + own;
}

} // namespace

AttachmentsPanel::AttachmentsPanel(Tfdb& fdb, Dataset& records, Shell& shell, QWidget* parent)
    : QWidget(parent), m_fdb(fdb), m_records(&records), m_shell(shell)
{
    setObjectName(QStringLiteral("Zalaczniki"));
    setAccessibleName(QStringLiteral("Załączniki"));
    auto* column = new QVBoxLayout(this);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("UwagaZalacznikow"));
    m_note->setWordWrap(false);
    m_note->hide();
    column->addWidget(m_note);

    auto* split = new QSplitter(Qt::Horizontal, this);
    m_list = new QTreeWidget(split);
    m_list->setObjectName(QStringLiteral("ListaZalacznikow"));
    m_list->setAccessibleName(QStringLiteral("Lista załączników"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Rodzaj"), QStringLiteral("Data"),
                             QStringLiteral("Rozmiar"), QStringLiteral("Dodał(a)")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 2; c < 5; ++c)
        m_list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // A personnel file's document types are long: the name keeps its room.
    m_list->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    m_list->header()->resizeSection(1, 150);
    m_list->installEventFilter(this);
    m_preview = new DocumentPreview(split);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    column->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    m_add = glowButton(QStringLiteral("DodajPlik"), QStringLiteral("Dodaj plik…"), this);
    m_scan = glowButton(QStringLiteral("Skanuj"), QStringLiteral("Skanuj…"), this);
    m_open = glowButton(QStringLiteral("Otworz"), QStringLiteral("Otwórz"), this);
    m_save = glowButton(QStringLiteral("ZapiszJako"), QStringLiteral("Zapisz jako…"), this);
    m_remove = glowButton(QStringLiteral("UsunZalacznik"), QStringLiteral("Usuń"), this);
    m_remove->setAccessibleName(QStringLiteral("Usuń załącznik"));
    m_open->setAccessibleName(QStringLiteral("Otwórz załącznik"));
    for (QPushButton* b : {m_add, m_scan, m_open, m_save, m_remove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connectGuarded(m_add, &QPushButton::clicked, this, [this] { addClick(); });
    connectGuarded(m_scan, &QPushButton::clicked, this, [this] { scanClick(); });
    connectGuarded(m_open, &QPushButton::clicked, this, [this] { openClick(); });
    connectGuarded(m_save, &QPushButton::clicked, this, [this] { saveClick(); });
    connectGuarded(m_remove, &QPushButton::clicked, this, [this] { removeClick(); });
    connectGuarded(m_list, &QTreeWidget::itemActivated, this, [this] { openClick(); });
    // The buttons are set first, outside the guarded call, so they match the selection even when
    // showing the document fails.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        updateButtons();
        runGuarded(this, [this] { showSelected(); });
    });
    updateButtons();
}

AttachmentsPanel::~AttachmentsPanel() = default;

AttachmentsPanel* AttachmentsPanel::addTo(OkCancelDialog& dialog, Tfdb& fdb, Dataset& records, Shell& shell)
{
    QTabWidget* pages = nullptr;
    // findChildren() also returns tab widgets nested deeper; only one placed directly in the
    // dialog's content takes the panel as a page. Without one the panel goes below the content.
    for (QTabWidget* t : dialog.content()->findChildren<QTabWidget*>())
        if (t->parentWidget() == dialog.content()) {
            pages = t;
            break;
        }
    AttachmentsPanel* panel = nullptr;
    if (pages) {
        panel = new AttachmentsPanel(fdb, records, shell, pages);
        pages->addTab(panel, QStringLiteral("Załączniki"));
        // Room for the list beside the preview.
        dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 470));
    } else {
        panel = new AttachmentsPanel(fdb, records, shell);
        panel->setMinimumHeight(250);
        dialog.addBelowContent(panel);
        dialog.resize(std::max(dialog.width(), 720), dialog.height());
    }
    // Files dropped anywhere on the dialog go to its record.
    dialog.setAcceptDrops(true);
    // The dialog's events reach eventFilter() together with those of the list, which is why the
    // filter checks the watched object only for keys.
    dialog.installEventFilter(panel);
    return panel;
}

void AttachmentsPanel::setScanner(Scanner s)
{
    scanner() = std::move(s);
}

void AttachmentsPanel::setTextReader(Reader reader)
{
    textReader() = std::move(reader);
}

// The folder is made at the first call and shared by all panels. QTemporaryDir deletes it with the
// copies in it when the program ends normally. The result is empty when it could not be made,
// which openClick() reports as an error.
QString AttachmentsPanel::openedFolder()
{
    // Its owner's alone: the documents are personal data.
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("rendo2-zalaczniki-XXXXXX")));
    if (folder.isValid())
        ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
    return folder.isValid() ? folder.path() : QString();
}

// The key documents are attached to, or 0 when there is none: the dataset is closed or empty, no
// row is current, or the row is still being inserted and has no stored key yet. Callers treat 0
// and below as no record.
qint64 AttachmentsPanel::currentRecord() const
{
    if (!m_records->isActive() || m_records->isEmpty() || m_records->currentRow() < 0 ||
        m_records->state() == Dataset::State::Insert)
        return 0;
    return m_records->rowKey(m_records->currentRow());
}

// The documents are read each time the panel becomes visible, so a tab that is not opened costs no
// query. The call is guarded because Qt calls this method and an exception must not travel through
// its event handling.
void AttachmentsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    runGuarded(this, [this] { reload(); });
}

// Rebuilds everything shown from the current record. It runs after each change as well as on
// showing, and leaves through two early exits, no saved record and no attachments file, each with
// a note in place of the list. Both exits still update the buttons, which would otherwise keep the
// state of the previous record.
void AttachmentsPanel::reload()
{
    // The dataset may change between calls; when the callback gives none, the last one stays in
    // use.
    if (m_follow)
        if (Dataset* d = m_follow())
            m_records = d;
    const qint64 record = currentRecord();
    // Copied before m_documents is cleared, since selected() points into it. The selection is
    // restored by name.
    const QString keptName = selected() ? selected()->name : QString();
    m_documents.clear();
    m_list->clear();
    m_preview->clear();
    // The log remembers what was looked at only while the same record is shown: coming back to a
    // record after another logs its documents again, a plain reload does not.
    if (record != m_shownRecord)
        m_looked.clear();
    m_shownRecord = record;
    if (record <= 0) {
        m_note->setText(QStringLiteral("Załączniki można dodać po zapisaniu nowego rekordu („Ok”)."));
        m_note->show();
        updateButtons();
        return;
    }
    if (!m_fdb.keepsAttachments()) {
        m_note->setText(
            QStringLiteral("Załączniki nie są dostępne: plik „%1” nie jest otwarty.").arg(Tfdb::attachmentsFile()));
        m_note->show();
        updateButtons();
        return;
    }
    m_note->hide();
    m_documents = m_fdb.attachments(m_records->tableName()).documents(m_records->tableName(), record);
    // Documents with a part come first, ordered by part and then by date, and those without a part
    // last: parts "B", "" and "A" end up as "A", "B", "". Being stable, the sort keeps the store's
    // order for equal dates.
    if (m_groups)
        std::stable_sort(m_documents.begin(), m_documents.end(), [](const auto& a, const auto& b) {
            if (a.part != b.part)
                return !a.part.isEmpty() && (b.part.isEmpty() || a.part < b.part);
            return a.date < b.date;
        });
    QHash<QString, QTreeWidgetItem*> heads;
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        const Attachments::Document& d = m_documents[i];
        const QDate date = d.date.isValid() ? d.date : d.added.toLocalTime().date();
        QTreeWidgetItem* parent = nullptr;
        if (m_groups) {
            QTreeWidgetItem*& head = heads[d.part];
            // head refers to the entry in heads, so assigning it here stores the heading for the
            // later documents of the same part.
            if (!head) {
                head = new QTreeWidgetItem(m_list, {m_groups(d.part)});
                m_list->setFirstColumnSpanned(m_list->indexOfTopLevelItem(head), QModelIndex(), true);
                head->setFlags(Qt::ItemIsEnabled);
                QFont bold = head->font(0);
                bold.setBold(true);
                head->setFont(0, bold);
                head->setToolTip(0, head->text(0)); // a part's title is longer than the list is wide
                // No document has the index -1, so a heading that becomes current counts as
                // nothing selected and itemOf() passes over it.
                head->setData(0, Qt::UserRole, -1);
                head->setExpanded(true);
            }
            parent = head;
        }
        const QStringList cells{d.name, d.kind, date.toString(QStringLiteral("dd.MM.yyyy")), shownSize(d.size), d.who};
        auto* item = parent ? new QTreeWidgetItem(parent, cells) : new QTreeWidgetItem(m_list, cells);
        // The index is valid only for the m_documents of this reload; both are always rebuilt
        // together.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setToolTip(
            0, QStringLiteral("Dodano %1").arg(d.added.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
        item->setToolTip(1, d.kind);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        if (d.name == keptName)
            m_list->setCurrentItem(item);
    }
    m_list->setRootIsDecorated(false);
    if (m_groups)
        m_list->expandAll();
    // Nothing was kept, as on a new record or after a removal: the first document is selected,
    // which also fills the preview through currentItemChanged. The item is looked up by key
    // because with groups the first top-level item is a heading.
    if (!m_list->currentItem() && !m_documents.isEmpty())
        m_list->setCurrentItem(itemOf(m_documents.first().key));
    updateButtons();
}

// Null when nothing or a heading is current. The pointer leads into m_documents, so callers that
// go on after a reload or a dialog take a copy.
const Attachments::Document* AttachmentsPanel::selected() const
{
    const int row = m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toInt() : -1;
    return row >= 0 && row < m_documents.size() ? &m_documents[row] : nullptr;
}

QTreeWidgetItem* AttachmentsPanel::itemOf(qint64 documentKey) const
{
    for (QTreeWidgetItemIterator it(m_list); *it; ++it) {
        const int row = (*it)->data(0, Qt::UserRole).toInt();
        if (row >= 0 && row < m_documents.size() && m_documents[row].key == documentKey)
            return *it;
    }
    return nullptr;
}

// Works from the record last shown by reload(), not from the dataset's present row, so the buttons
// agree with the list.
void AttachmentsPanel::updateButtons()
{
    const bool record = m_shownRecord > 0 && m_fdb.keepsAttachments();
    const bool one = record && selected();
    m_add->setEnabled(record);
    m_scan->setEnabled(record);
    m_open->setEnabled(one);
    m_save->setEnabled(one);
    m_remove->setEnabled(one);
}

void AttachmentsPanel::showSelected()
{
    const Attachments::Document* d = selected();
    if (!d) {
        m_preview->clear();
        return;
    }
    // A copy, because the callback below keeps it and must not depend on m_documents, which a
    // reload replaces.
    const Attachments::Document document = *d;
    // The access is logged before any content is fetched; when the entry cannot be written, the
    // preview stays empty and the user learns why.
    try {
        recordLooking(document, QStringLiteral("podgląd"));
    } catch (const DbError& e) {
        m_preview->clear();
        Messages::warning(this, QStringLiteral("Podgląd dokumentu „%1” nie jest dostępny: nie udało się zapisać, kto "
                                               "go przegląda.\n\n%2")
                                    .arg(document.name, e.text()));
        return;
    }
    // Only the description is handed over here; the bytes are read when the preview calls back, up
    // to its own limit, with the reason for a failure returned in why.
    m_preview->showDocument(document.name, document.type, document.size, [this, document](QString* why) {
        return m_fdb.attachments(document.table).bytes(document, DocumentPreview::maxBytes, why);
    });
}

// Writes who looks at a document into the access log, for the personnel tables only and only where
// the log is kept. Errors are passed on, so callers run it before they touch the content.
void AttachmentsPanel::recordLooking(const Attachments::Document& document, const QString& what)
{
    static const QStringList personnel{QLatin1String(Tables::employees),      QLatin1String(Tables::lateness),
                                       QLatin1String(Tables::sickLeave),      QLatin1String(Tables::vacations),
                                       QLatin1String(Tables::personnelFiles), QLatin1String(Tables::employment)};
    Connection& connection = m_records->connection();
    if (!personnel.contains(document.table) || !AccessLog::kept(connection))
        return;
    // Document 17 previewed gives "17 podgląd". The action is part of the entry, so opening the
    // same document later is logged separately, while selecting it again is not.
    const QString done = QString::number(document.key) + QLatin1Char(' ') + what;
    if (m_looked.contains(done))
        return;
    // Whose it is: the personnel file's or the employee's name; an absence is the current employee's.
    const Dataset& named = m_records->columnIndex(QStringLiteral("NAZWISKOIMIE")) >= 0 ? *m_records : m_fdb.adprac;
    const QString person = named.isEmpty() || named.columnIndex(QStringLiteral("NAZWISKOIMIE")) < 0
                               ? QString()
                               : named.fieldValue(QStringLiteral("NAZWISKOIMIE")).toString().simplified();
    AccessLog::opened(connection, document.table, document.record, person,
                      QStringLiteral("dokument „%1” (%2)").arg(document.name, what));
    // Remembered only after the entry was written, so a failed attempt is logged at the next try.
    m_looked.insert(done);
}

// The common end of every way to add a document. It does nothing without a saved record, and lets
// the m_details callback, when set, complete the document or call the addition off before anything
// is stored.
void AttachmentsPanel::addIncoming(Attachments::Incoming incoming)
{
    const qint64 record = currentRecord();
    if (record <= 0) {
        Messages::information(this, QStringLiteral("Załączniki można dodać po zapisaniu nowego rekordu („Ok”)."));
        return;
    }
    if (m_details && !m_details(this, incoming))
        return;
    const QString table = m_records->tableName();
    Attachments::Store store = m_fdb.attachments(table);
    const Attachments::Document added = store.add(table, record, incoming);
    // The words of the document for the search line, read once now; a document without any is found by its name.
    if (!incoming.text.isEmpty() || textReader()) {
        const QString text = incoming.text.isEmpty() ? textReader()(incoming) : incoming.text;
        // Texts are kept by the hash of the content, so the same file added a second time keeps
        // the words already stored for it.
        if (!text.isEmpty() && store.text(added.sha256).isEmpty())
            store.setText(added.sha256, text);
    }
    if (!incoming.given.isEmpty())
        Messages::information(this, QStringLiteral("Nazwa pliku zawierała ścieżkę albo znaki sterujące, których nazwa "
                                                   "załącznika nie może mieć: zapisano go jako „%1”.")
                                        .arg(incoming.name));
    // The new document is in the list only after the reload, and selecting it comes after that
    // because reload() restores the earlier selection.
    reload();
    if (QTreeWidgetItem* item = itemOf(added.key))
        m_list->setCurrentItem(item);
    emit changed(table);
}

// A file that fails with an Error does not stop the ones after it; the reasons are gathered and
// shown in one message at the end.
void AttachmentsPanel::addFiles(const QStringList& paths)
{
    QStringList refused;
    for (const QString& path : paths) {
        try {
            addIncoming(Attachments::readFile(path));
        } catch (const Error& e) {
            refused << e.text();
        }
    }
    if (!refused.isEmpty())
        Messages::warning(this, refused.join(QLatin1Char('\n')));
}

void AttachmentsPanel::addClick()
{
    const QStringList paths =
        FileChooser::askOpenMany(this, QStringLiteral("Dodaj plik"), QStringLiteral("Wszystkie pliki (*)"));
    if (!paths.isEmpty())
        addFiles(paths);
}

void AttachmentsPanel::scanClick()
{
    // Checked before the scanner starts, so that nobody scans pages that addIncoming() would then
    // turn away.
    if (currentRecord() <= 0) {
        Messages::information(this, QStringLiteral("Załączniki można dodać po zapisaniu nowego rekordu („Ok”)."));
        return;
    }
    if (!scanner()) {
        Messages::warning(this, QStringLiteral("Skanowanie nie jest dostępne w tej instalacji."));
        return;
    }
    // An empty result means the scanner delivered nothing, and nothing is added.
    if (std::optional<Attachments::Incoming> scanned = scanner()(this))
        addIncoming(std::move(*scanned));
}

// Writes a copy of the document into the temporary folder and hands it to the desktop's program.
// The order matters: log entry, folder, restricted permissions, content, read-only, and only then
// the opening.
void AttachmentsPanel::openClick()
{
    const Attachments::Document* d = selected();
    if (!d)
        return;
    recordLooking(*d, QStringLiteral("otwarcie"));
    const QString folder = openedFolder();
    if (folder.isEmpty())
        throw Error(QStringLiteral("Nie można przygotować folderu tymczasowego dla otwieranego dokumentu."));
    // A folder of its own for each document: two of the same name do not meet.
    const QString own =
        QDir(folder).filePath(QString::number(d->key) + QLatin1Char('-') + QString::fromLatin1(d->sha256.left(12)));
    QDir().mkpath(own);
    const QString path = QDir(own).filePath(openedName(*d));
    // A copy from an earlier opening has the same path and was left read-only, so it could not be
    // opened for writing.
    QFile::remove(path);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(
            QStringLiteral("Nie można zapisać kopii dokumentu „%1” do otwarcia: %2").arg(d->name, out.errorString()));
    // Readable by its owner, never executable, whatever it holds.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString why;
    // On failure the partly written copy is deleted, so no damaged document stays behind to be
    // opened.
    if (!m_fdb.attachments(d->table).write(*d, out, &why)) {
        out.close();
        out.remove();
        throw Error(QStringLiteral("Dokument „%1” nie został otwarty: %2.").arg(d->name, why));
    }
    out.close();
    // Read-only from here on: changes made in the other program would not come back to the stored
    // attachment, so saving over the copy is refused to it.
    out.setPermissions(QFileDevice::ReadOwner);
    if (!m_shell.open(path, Shell::Show::Normal, this))
        Messages::warning(this, QStringLiteral("Nie można otworzyć dokumentu „%1”: w systemie nie ma programu do "
                                               "otwierania plików tego rodzaju (%2). Zapisz go („Zapisz jako…”) i "
                                               "otwórz w wybranym programie.")
                                    .arg(d->name, d->kind));
}

void AttachmentsPanel::saveClick()
{
    const Attachments::Document* d = selected();
    if (!d)
        return;
    // Copied because the file dialog runs before the document is used again.
    const Attachments::Document document = *d;
    const qsizetype dot = document.name.lastIndexOf(QLatin1Char('.'));
    const QString path = FileChooser::askSave(
        this, QStringLiteral("Zapisz jako"), QDir(FileChooser::documentsFolder()).filePath(document.name),
        QStringLiteral("Wszystkie pliki (*)"), dot > 0 ? document.name.mid(dot + 1) : QString());
    if (path.isEmpty())
        return;
    // After the dialog, so that a cancelled save leaves no entry, and before the file is written,
    // so that no copy is made without one.
    recordLooking(document, QStringLiteral("zapis kopii"));
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // read or a full disk leaves an existing file of that name as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw Error(
            QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(QDir::toNativeSeparators(path), out.errorString()));
    QString why;
    if (!m_fdb.attachments(document.table).write(document, out, &why)) {
        out.cancelWriting();
        throw Error(QStringLiteral("Dokument „%1” nie został zapisany: %2.").arg(document.name, why));
    }
    if (!out.commit())
        throw Error(
            QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(QDir::toNativeSeparators(path), out.errorString()));
}

void AttachmentsPanel::removeClick()
{
    const Attachments::Document* d = selected();
    if (!d)
        return;
    // Needed after reload(), which empties m_documents, for the table name in changed().
    const Attachments::Document document = *d;
    if (!Messages::confirmAction(this,
                                 QStringLiteral("Usunąć załącznik „%1”?\n\nUsunięty załącznik można przywrócić z "
                                                "kosza („Kosz” na stronie „Ustawienia”).")
                                     .arg(document.name),
                                 QStringLiteral("Usuń")))
        return;
    // Even a failed removal reloads, as the list may no longer match the store; the error then
    // goes on to the caller and changed() is not emitted.
    try {
        m_fdb.attachments(document.table).remove(document);
    } catch (...) {
        reload();
        throw;
    }
    reload();
    emit changed(document.table);
}

void AttachmentsPanel::paste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    // Files win over an image when the clipboard offers both, so a copied file keeps its name and
    // bytes. Addresses that are not local are left out, and if no file remains the image is tried.
    if (mime->hasUrls()) {
        QStringList paths;
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        if (!paths.isEmpty()) {
            addFiles(paths);
            return;
        }
    }
    if (mime->hasImage()) {
        // The clipboard holds pixels, not a file, so they are encoded as PNG, which loses nothing,
        // and given a fixed name. An image that is null or cannot be encoded adds nothing.
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG"))
            addIncoming(Attachments::fromBytes(png, QStringLiteral("wklejony obraz.png")));
    }
}

// Handles paste and delete keys of the list, and drags and drops on the watched widgets. Returning
// true ends the event there; everything else is passed on unchanged.
bool AttachmentsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            runGuarded(this, [this] { paste(); });
            return true;
        }
        // Without a selected document the key is not consumed and stays with the list.
        if (key->matches(QKeySequence::Delete) && selected()) {
            runGuarded(this, [this] { removeClick(); });
            return true;
        }
    }
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Enter and move events both derive from QDropEvent, so one cast serves the two. Moves are
        // accepted as well as the entry, since Qt asks again while the pointer travels.
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasUrls() && currentRecord() > 0) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList paths;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        // A drop without local files, such as a link from a browser, is left to the other
        // handlers.
        if (!paths.isEmpty()) {
            drop->acceptProposedAction();
            // As a tab page the panel sits in the tab widget's inner stack, so the QTabWidget is
            // its grandparent. Placed below the content, the cast normally gives null and no page
            // is switched.
            runGuarded(this, [this, paths] {
                if (QTabWidget* pages =
                        qobject_cast<QTabWidget*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
                    pages->setCurrentWidget(this); // the user sees where the files went
                addFiles(paths);
            });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
