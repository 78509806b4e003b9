#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// A look at a document without leaving the program: the first page of a PDF (Qt's PDF module renders it) or a
// picture, scaled into the space beside the list, and every other page on request. Nothing the file says is trusted:
// its size, its page count and its pixel size are bounded before anything is allocated for them, and what cannot be
// shown is said in words.
class DocumentPreview : public QWidget
{
    Q_OBJECT
public:
    // A document over this is not read for a look: 100 MB.
    static constexpr qint64 maxBytes = 100LL * 1024 * 1024;
    // A picture is decoded only when its width × height is at most this (the memory of 16 megapixels at most is
    // asked for, scaled down while it is decoded where the format allows).
    static constexpr qint64 maxPixels = 100LL * 1000 * 1000;

    explicit DocumentPreview(QWidget* parent = nullptr);

    // What a page became: its picture, or the reason there is none; the pages the document has (1 for a picture).
    struct Rendered {
        QImage image;
        int pages = 0;
        QString problem;
    };
    // The page (from 0) of a document's bytes of that type, fitted into `box` (device pixels).
    static Rendered render(const QByteArray& bytes, const QString& type, int page, const QSize& box);
    // The text of a PDF's pages (its first 2,000, at most 4 MB of it), for the search; empty for anything else.
    static QString textOf(const QByteArray& bytes, const QString& type);

    // Shows the first page; `load` reads the content (the reason when it cannot). Nothing of a type it does not show
    // is read.
    using Loader = std::function<QByteArray(QString* why)>;
    void showDocument(const QString& name, const QString& type, qint64 size, Loader load);
    void clear();
    void showPage(int page);

    int page() const { return m_page; }
    int pageCount() const { return m_pages; }
    QLabel* picture() const { return m_picture; }
    QLabel* caption() const { return m_caption; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* previousButton() const { return m_previous; }
    // Whether a type is shown (PDF and the pictures Qt reads).
    static bool shows(const QString& type);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void present();

    QLabel* m_picture;
    QLabel* m_caption;
    QPushButton* m_previous;
    QPushButton* m_next;
    QByteArray m_bytes;
    QString m_type, m_name;
    int m_page = 0;
    int m_pages = 0;
};
