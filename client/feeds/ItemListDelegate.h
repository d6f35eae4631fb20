#pragma once

#include <QStyledItemDelegate>

namespace feeds {

// Draws an item list row: a read/unread dot, the title (grey once read, word-wrapped to two
// lines) and the age below it; the current row filled light grey.
class ItemListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int RowHeight = 43;
    static inline const QColor ReadColour = QColor(0x6E, 0x6E, 0x6E);
    static inline const QColor SelectedFill = QColor(0xE4, 0xE7, 0xEB);

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace feeds
