#pragma once

#include <QStyledItemDelegate>

namespace feeds {

// Draws a row of the channel tree: the whole row light grey (EBE7E4) when selected, black
// text, the channel icon or the open or closed group icon before the caption.
class ChannelTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace feeds
