/*
 * Raises the standard size hint to a row height measured from accented and descending Polish
 * glyphs.
 */
#include "fullheightdelegate.h"

#include <QFontMetrics>

int FullHeightDelegate::rowHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QRect ink = metrics.tightBoundingRect(QStringLiteral("ŚŹŻÓŁĄĘĆŃ ąęgjpyżł"));
    const int above = qMax(0, -ink.top() - metrics.ascent());
    const int below = qMax(0, ink.bottom() - metrics.descent());
    // The larger overshoot counts twice because centring splits the extra: height 16, above 3 and
    // below 1 give 24.
    return metrics.height() + 2 * qMax(above, below) + 2;
}

QSize FullHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(qMax(size.height(), rowHeight(option.font)));
    return size;
}
