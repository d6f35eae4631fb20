/*
 * Paints each channel tree row by hand rather than through the style. It fills a full-width
 * background, draws a 16x16 icon chosen by the row's KindRole and expansion state, then draws the
 * caption elided to the remaining width. The icons are drawn into pixmaps on first use and kept in
 * function statics. sizeHint keeps rows at least 20 pixels high so the icon fits.
 */
#include "feeds/ChannelTreeDelegate.h"

#include "feeds/ChannelTreeModel.h"

#include <QApplication>
#include <QPainter>
#include <QTreeView>

namespace feeds {

namespace {

const QColor SelectedFill(0xEB, 0xE7, 0xE4);

// Kind 1 is a channel. Any other kind gets a folder, drawn open only when the tree reports the row
// expanded.
QPixmap icon(int kind, bool open)
{
    // Drawn once: a small orange feed mark for a channel, a folder for a group.
    static const QPixmap channel = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xF2, 0x8C, 0x28));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        p.setPen(QPen(Qt::white, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(-2, 5, 14, 14), 0, 90 * 16);
        p.drawArc(QRectF(-6, 1, 22, 22), 0, 90 * 16);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(4.5, 11.5), 1.6, 1.6);
        return pixmap;
    }();
    auto folder = [](bool opened) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0xB0, 0x8A, 0x2E));
        p.setBrush(QColor(0xF5, 0xD2, 0x6E));
        p.drawRect(QRectF(1.5, 3.5, 6, 2));
        if (opened) {
            p.drawRect(QRectF(1.5, 5.5, 12, 8));
            p.setBrush(QColor(0xFA, 0xE3, 0x9A));
            QPolygonF lid;
            lid << QPointF(3.5, 8.5) << QPointF(15.0, 8.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
            p.drawPolygon(lid);
        } else {
            p.drawRect(QRectF(1.5, 5.5, 13, 8));
        }
        return pixmap;
    };
    // Both folder pixmaps are built on the first call, even if only one is ever needed.
    static const QPixmap closedGroup = folder(false);
    static const QPixmap openGroup = folder(true);
    if (kind == 1) {
        return channel;
    }
    return open ? openGroup : closedGroup;
}

} // namespace

void ChannelTreeDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // The fill covers the whole row, also left of the node (the indentation).
    QRect row = option.rect;
    // Starting at x 0 instead of option.rect.left() paints over the indentation too, so a selected
    // nested row is filled to the view's left edge.
    row.setLeft(0);
    painter->fillRect(row, selected ? SelectedFill : option.palette.base().color());

    const int kind = index.data(ChannelTreeModel::KindRole).toInt();
    bool open = false;
    // In any widget other than a QTreeView, groups are always drawn closed.
    if (const auto* view = qobject_cast<const QTreeView*>(option.widget)) {
        open = view->isExpanded(index);
    }
    const QPixmap picture = icon(kind, open);
    const bool nested = index.parent().isValid();
    // Child rows pull the icon 4 pixels left, and the wider gap below puts their text where
    // top-level text starts, 19 pixels right of option.rect.left(). Nested: right() is left+11,
    // plus 8 gives left+19. Top level: right() is left+15, plus 4 gives left+19. In a 20-pixel row
    // the icon's top sits 2 pixels down.
    QRect iconRect(
        option.rect.left() + (nested ? -4 : 0), option.rect.top() + (option.rect.height() - 16) / 2, 16, 16);
    painter->drawPixmap(iconRect, picture);
    QRect textRect = option.rect;
    textRect.setLeft(iconRect.right() + (nested ? 8 : 4));
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    const QString text = option.fontMetrics.elidedText(
        index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    // restore undoes the pen, font and render state set here, so later painting by the view is
    // unaffected.
    painter->restore();
}

QSize ChannelTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // 20 pixels leave 2 above and 2 below the 16-pixel icon; a taller hint from the style is kept.
    size.setHeight(std::max(size.height(), 20));
    return size;
}

} // namespace feeds
