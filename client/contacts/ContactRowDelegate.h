#pragma once
// Draws the rows of the contact tree: the group row with its open/closed glyph and its
// caption in the group colour; a contact row with its presence icon, the marker and the
// multiple-selection tick, and the name in black. A selected row is filled across the whole
// width with the selection colour; a contact row only while it is the single selection.

#include <QStyledItemDelegate>

class ContactTreeView;

class ContactRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;

    explicit ContactRowDelegate(ContactTreeView* view);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ContactTreeView* m_view;
};
