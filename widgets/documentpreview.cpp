/*
 * Holds the bytes of one document and draws its current page into a label, with two buttons to
 * turn the pages. showDocument resets the widget, checks type and size, loads the bytes and asks
 * for page 0; showPage and resizeEvent both lead to present, which renders afresh from the kept
 * bytes. An empty m_bytes means there is nothing to draw, and both check it first.
 */
#include "documentpreview.h"

#include "appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Pages count from 0 inside and from 1 on screen: page 0 of 3 reads "Strona 1 z 3".
QString pagesText(int page, int pages)
{
    return QStringLiteral("Strona %1 z %2").arg(page + 1).arg(pages);
}

} // namespace

DocumentPreview::DocumentPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PodgladDokumentu"));
    setAccessibleName(QStringLiteral("Podgląd dokumentu"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 0, 0);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("ObrazPodgladu"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(160, 160);
    // The label must not take its size from the pixmap, or a drawn page could push the layout and
    // so set off another drawing.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_picture->setWordWrap(true);
    m_picture->setStyleSheet(QStringLiteral("QLabel { background: #f4f5f7; border: 1px solid #c9ced6; }"));
    column->addWidget(m_picture, 1);
    auto* row = new QHBoxLayout;
    m_previous = glowButton(QStringLiteral("PoprzedniaStrona"), QStringLiteral("◀"), this);
    m_previous->setAccessibleName(QStringLiteral("Poprzednia strona"));
    m_previous->setToolTip(m_previous->accessibleName());
    m_next = glowButton(QStringLiteral("NastepnaStrona"), QStringLiteral("▶"), this);
    m_next->setAccessibleName(QStringLiteral("Następna strona"));
    m_next->setToolTip(m_next->accessibleName());
    for (QPushButton* b : {m_previous, m_next})
        b->setFixedWidth(36);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("OpisPodgladu"));
    m_caption->setAlignment(Qt::AlignCenter);
    row->addWidget(m_previous);
    row->addWidget(m_caption, 1);
    row->addWidget(m_next);
    column->addLayout(row);
    // No range check is needed here: showPage stops at 0 and present at the last page.
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    clear();
}

void DocumentPreview::clear()
{
    m_bytes.clear();
    m_type.clear();
    m_name.clear();
    m_page = 0;
    m_pages = 0;
    m_picture->setPixmap({});
    m_picture->setText(QStringLiteral("Brak podglądu"));
    m_caption->clear();
    m_previous->setEnabled(false);
    m_next->setEnabled(false);
}

void DocumentPreview::showDocument(const QString& name, const QString& type, qint64 size, Loader load)
{
    // Cleared first, so that an early return leaves nothing of the previous document and both
    // buttons off.
    clear();
    m_name = name;
    m_type = type;
    if (!shows(type)) {
        m_picture->setText(QStringLiteral("Podgląd tego rodzaju plików nie jest dostępny. Otwórz go („Otwórz”)."));
        return;
    }
    if (size > maxBytes) {
        m_picture->setText(QStringLiteral("Dokument jest zbyt duży na podgląd."));
        return;
    }
    QString why;
    m_bytes = load(&why);
    // An empty file ends here too, with whatever reason the loader gave.
    if (m_bytes.isEmpty()) {
        m_picture->setText(QStringLiteral("Nie można pokazać dokumentu: %1.").arg(why));
        return;
    }
    showPage(0);
}

void DocumentPreview::showPage(int page)
{
    if (m_bytes.isEmpty())
        return;
    // The upper end is left to present, as the page count is known only after rendering.
    m_page = std::max(0, page);
    present();
}

void DocumentPreview::present()
{
    const qreal ratio = devicePixelRatioF();
    // In device pixels: at a ratio of 2, a free area of 300 × 400 is rendered as 600 × 800, and
    // the pixmap's ratio brings it back to 300 × 400 on screen.
    const QSize box = (m_picture->contentsRect().size() - QSize(8, 8)) * ratio;
    const Rendered r = render(m_bytes, m_type, m_page, box);
    m_pages = r.pages;
    // Asked for page 7 of 3 pages, render draws the last one, and m_page becomes 2 to match.
    if (m_pages > 0)
        m_page = std::min(m_page, m_pages - 1);
    if (r.image.isNull()) {
        m_picture->setPixmap({});
        m_picture->setText(r.problem);
    } else {
        QPixmap pixmap = QPixmap::fromImage(r.image);
        pixmap.setDevicePixelRatio(ratio);
        m_picture->setPixmap(pixmap);
    }
    m_picture->setAccessibleDescription(
        r.image.isNull() ? r.problem : QStringLiteral("%1, %2").arg(m_name, pagesText(m_page, m_pages)));
    m_caption->setText(m_pages > 1 ? pagesText(m_page, m_pages) : QString());
    // When one page fails but the count is known, the buttons still lead to the others.
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < m_pages);
}

void DocumentPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_bytes.isEmpty())
        present();
}
