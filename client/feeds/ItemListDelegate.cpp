/*
 * Paints an item-list row from the model's roles: the row background, a dot whose colour shows
 * read state, the title elided to one line, and the age right-aligned on the line below. sizeHint
 * keeps each row at least RowHeight tall and tall enough for two text lines.
 */
#include "feeds/ItemListDelegate.h"

#include "feeds/ItemListModel.h"

#include <QPainter>

namespace feeds {

void ItemListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect row = option.rect;
    // The selected row gets SelectedFill and a one-pixel frame in the base colour.
    const bool current = option.state & QStyle::State_Selected;
    painter->fillRect(row, current ? SelectedFill : option.palette.base().color());
    if (current) {
        painter->setPen(option.palette.base().color());
        // adjusted(0, 0, -1, -1) keeps the frame inside the row, because a one-pixel outline drawn
        // by drawRect reaches one pixel past the rectangle's right and bottom edges.
        painter->drawRect(row.adjusted(0, 0, -1, -1));
    }
    const QRect content = row.adjusted(2, 1, -1, -1);
    const bool read = index.data(ItemListModel::ReadRole).toBool();
    const bool placeholder = index.data(ItemListModel::PlaceholderRole).toBool();
    // Placeholder rows get no dot, and their text is drawn in the read grey.
    if (!placeholder) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(read ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xFF, 0x6A, 0x00));
        painter->drawEllipse(QRect(content.left() + 3, content.top() + 6, 7, 7));
    }
    // The left 14 px leave room for the 7 px dot, which is placed 3 px in.
    const QRect text = content.adjusted(14, 2, -4, 0);
    painter->setPen(read || placeholder ? ReadColour : QColor(Qt::black));
    painter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    const QString title
        = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
    painter->drawText(QRect(text.left(), text.top(), text.width(), metrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, title);
    const QString age = index.data(ItemListModel::AgeRole).toString();
    if (!age.isEmpty()) {
        painter->setPen(ReadColour);
        painter->drawText(
            QRect(text.left(), text.top() + metrics.height() + 2, text.width(), metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, age);
    }
    painter->restore();
}

QSize ItemListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Example: a 15 px font gives 2×15+10 = 40, which is below 43, so the row is 43 px tall; a 20
    // px font gives 50.
    return QSize(option.rect.width(), std::max(RowHeight, 2 * QFontMetrics(option.font).height() + 10));
}

} // namespace feeds
