#pragma once

#include "attachments.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// "Skanowanie": pages scanned in turn on a scanner the desktop knows, at 300 dpi, in grey or colour, become one PDF
// with the words Tesseract read on each page beneath its picture (a text layer, so that the scan is found by what it
// says). The scanner works on a thread of its own: the window goes on answering while a page comes in.
class ScanDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int dpi = 300;

    explicit ScanDialog(QWidget* parent = nullptr);
    ~ScanDialog() override;

    QComboBox* scanner() const { return m_scanner; }
    QComboBox* mode() const { return m_mode; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* status() const { return m_status; }
    const QList<QImage>& pages() const { return m_pages; }
    bool scanning() const { return m_busy; }

    // The pages as one document, made when "Gotowe" was pressed.
    std::optional<Attachments::Incoming> document() const { return m_document; }

    // Pages with the words found on them, as one PDF at `dpi`; the words lie beneath each page's picture.
    struct Made {
        QByteArray pdf;
        QString text;
        QString problem; // the recognition's, when it gave no words
    };
    static Made toPdf(const QList<QImage>& pages, int dpi);

signals:
    void pageScanned();

private:
    void scanPage();
    void finish();
    void updateStatus();

    QComboBox* m_scanner;
    QComboBox* m_mode;
    QPushButton *m_scan, *m_done, *m_cancel;
    QLabel* m_status;
    QList<QImage> m_pages;
    bool m_busy = false;
    std::optional<Attachments::Incoming> m_document;
    class QThread* m_worker = nullptr;
};
