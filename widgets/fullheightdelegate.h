#pragma once

#include <QStyledItemDelegate>

// Draws items like the standard delegate in rows tall enough for Polish capitals with accents and for
// descenders. Some fonts (the Tahoma substitute among them) draw "Ś" above their own ascent, and a row only
// as tall as the font's height would cut the accent off.
class FullHeightDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height a row needs for text in this font: the font's height and what its glyphs draw beyond it on
    // either side, since the text is centred in the row.
    static int rowHeight(const QFont& font);
};
