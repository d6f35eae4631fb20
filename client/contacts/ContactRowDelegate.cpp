/*
 * Paints the rows of ContactTreeView at a fixed height. A row whose KindRole is -1 is a group and
 * gets the open or closed triangle with its text in the group colour. Any other row is a contact
 * with its presence icon and, when set, the mark and the multi-selection icons. The view supplies
 * the expanded state, the multiple-selection state and the viewport width that the background fill
 * covers.
 */
#include "contacts/ContactRowDelegate.h"

#include "common/PresenceIcons.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactTreeView.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor SelectedFill(228, 231, 235);
const QColor GroupText(52, 83, 117);
constexpr int MarkerIcon = 3;
constexpr int MultiSelectionIcon = 4;

// The group's glyph: a triangle pointing down when open, right when closed.
void drawGlyph(QPainter* painter, const QPoint& at, bool open)
{
    QPainterPath path;
    if (open) {
        path.moveTo(at.x() + 1, at.y() + 3);
        path.lineTo(at.x() + 10, at.y() + 3);
        path.lineTo(at.x() + 5.5, at.y() + 8);
    } else {
        path.moveTo(at.x() + 3, at.y() + 1);
        path.lineTo(at.x() + 8, at.y() + 5.5);
        path.lineTo(at.x() + 3, at.y() + 10);
    }
    path.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(GroupText);
    painter->drawPath(path);
    painter->restore();
}

} // namespace

ContactRowDelegate::ContactRowDelegate(ContactTreeView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

// Every row has the same height whatever its content; only the width follows the option.
QSize ContactRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), RowHeight);
}

void ContactRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool group = index.data(ContactTreeModel::KindRole).toInt() == -1;
    const bool selected = option.state & QStyle::State_Selected;
    const bool multiple = m_view->hasMultipleSelection();
    const QRect row = option.rect;
    // The fill runs from x 0 to the viewport's right edge, so it also covers the indentation left
    // of the row.
    const QRect fullRow(0, row.top(), m_view->viewport()->width(), row.height());

    painter->save();
    // In a multiple selection, selected contact rows keep the base colour and show the
    // multi-selection icon; groups still get the fill.
    painter->fillRect(
        fullRow, selected && (group || !multiple) ? SelectedFill : option.palette.base().color());
    painter->setFont(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    const int textTop = row.top() + 1;
    const int textHeight = row.height() - 1;
    if (group) {
        const bool open = m_view->isExpanded(index);
        // The open triangle sits 2 pixels lower than the closed one.
        drawGlyph(painter, QPoint(row.left() + 2, row.top() + (open ? 4 : 2)), open);
        painter->setPen(GroupText);
        painter->drawText(QRect(row.left() + 15, textTop, row.right() - row.left() - 15, textHeight),
            Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
        const int icon = index.data(ContactTreeModel::PresenceIconRole).toInt();
        // The contact icons are drawn at fixed x positions 0 and 15 of the viewport, not relative
        // to the row's left edge; icon 9 is drawn one pixel lower than the others.
        painter->drawPixmap(15, row.top() + (icon == 9 ? 3 : 2), PresenceIcons::icon(icon));
        if (index.data(ContactTreeModel::MarkRole).toBool()) {
            painter->drawPixmap(0, row.top() + 1, PresenceIcons::icon(MarkerIcon));
        }
        if (multiple && selected) {
            painter->drawPixmap(0, row.top(), PresenceIcons::icon(MultiSelectionIcon));
        }
        painter->setPen(Qt::black);
        // Contact text starts 18 pixels in, after the presence icon; group text starts at 15,
        // after the triangle.
        painter->drawText(QRect(row.left() + 18, textTop, row.right() - row.left() - 18, textHeight),
            Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter->restore();
}
