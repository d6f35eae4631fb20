#pragma once
// The contact tree's view (TreeView1): uniform 20-pixel rows drawn by ContactRowDelegate,
// extended selection with Ctrl and Shift, the pointer followed for the hover card.
//
// Mouse rules:
//   - Ctrl or Shift with the left button: the group row never joins a multiple selection.
//   - Right button: the row under the pointer becomes the selection unless it is already
//     part of it; then the context menu (contextMenuWanted).
//   - Left click without Ctrl or Shift: rowClicked (the controller opens the card, or
//     closes the hover card, or toggles the group).
//   - Moving without Ctrl or Shift, with at most one row selected, onto another row: that
//     row alone is selected and becomes the hovered row (hoveredRowChanged, with the row's
//     rectangle on the screen). Leaving the tree: pointerLeft.

#include <QTreeView>

class ContactTreeModel;

class ContactTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit ContactTreeView(QWidget* parent = nullptr);

    void setContactModel(ContactTreeModel* model);
    ContactTreeModel* contactModel() const { return m_model; }

    bool hasMultipleSelection() const { return m_multiple; }
    // The hovered row (-1 style reset after a sign-in or a search).
    QPersistentModelIndex hoveredRow() const { return m_hovered; }
    void setHoveredRow(const QModelIndex& index) { m_hovered = index; }
    void clearHoveredRow() { m_hovered = QPersistentModelIndex(); }
    // The row's rectangle in screen coordinates.
    QRect rowOnScreen(const QModelIndex& index) const;

signals:
    void rowClicked(const QModelIndex& index);
    void hoveredRowChanged(const QModelIndex& index, const QRect& rowOnScreen);
    void pointerLeft();
    void contextMenuWanted(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void dropGroupFromMultipleSelection();

    ContactTreeModel* m_model = nullptr;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_pressed;
    bool m_multiple = false;
};
