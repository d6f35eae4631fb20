/*
 * Turns mouse input on the contact tree into controller signals and keeps Qt's own selection
 * handling only for Ctrl/Shift gestures. A press records the row in m_pressed, and the release
 * emits rowClicked only when it lands on that same row. Pointer moves select the row under the
 * pointer and report it as hovered, unless a modifier is held or several rows are selected;
 * m_multiple is refreshed on every selection change. Both m_pressed and m_hovered are persistent
 * indexes, so a model reset invalidates them and the next move reports the row again.
 */
#include "contacts/ContactTreeView.h"

#include "contacts/ContactRowDelegate.h"
#include "contacts/ContactTreeModel.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace {

bool withCtrlOrShift(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

ContactTreeView::ContactTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(19);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    // The delegate is given the view as its parent, so the view owns it.
    setItemDelegate(new ContactRowDelegate(this));
}

void ContactTreeView::setContactModel(ContactTreeModel* model)
{
    m_model = model;
    setModel(model);
}

// The rectangle spans the viewport's full width rather than the item's, then is mapped to global
// coordinates for placing the hover card.
QRect ContactTreeView::rowOnScreen(const QModelIndex& index) const
{
    const QRect rect = visualRect(index);
    const QRect full(0, rect.top(), viewport()->width(), rect.height());
    return QRect(viewport()->mapToGlobal(full.topLeft()), full.size());
}

void ContactTreeView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressed = index;
    // The base handler is skipped, so a right press only changes the selection when the row is not
    // already selected, which keeps a multiple selection for the context menu.
    if (event->button() == Qt::RightButton) {
        if (index.isValid() && !selectionModel()->isSelected(index)) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // The group is deselected right after Qt extends the selection, here and on release.
    if (withCtrlOrShift(event->modifiers())) {
        QTreeView::mousePressEvent(event);
        dropGroupFromMultipleSelection();
        return;
    }
    // A plain click is the controller's (rowClicked on release).
    event->accept();
}

void ContactTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (withCtrlOrShift(event->modifiers())) {
        QTreeView::mouseReleaseEvent(event);
        dropGroupFromMultipleSelection();
        m_pressed = QPersistentModelIndex();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // A release on a different row than the press, or outside every row, emits nothing.
    if (event->button() == Qt::LeftButton && index.isValid() && index == m_pressed) {
        emit rowClicked(index);
    }
    m_pressed = QPersistentModelIndex();
    event->accept();
}

// Without calling the base handler, the double click never expands the group or emits
// doubleClicked. The release that follows emits rowClicked again.
void ContactTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second click counts as one more click, as a single one does.
    mousePressEvent(event);
}

void ContactTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag with a modifier goes to Qt for range selection. Otherwise hover tracking pauses while
    // a modifier is held or several rows are selected.
    if (event->buttons() != Qt::NoButton && withCtrlOrShift(event->modifiers())) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    if (withCtrlOrShift(event->modifiers()) || m_multiple) {
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || index == m_hovered) {
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_hovered = index;
    emit hoveredRowChanged(index, rowOnScreen(index));
}

void ContactTreeView::leaveEvent(QEvent* event)
{
    QTreeView::leaveEvent(event);
    emit pointerLeft();
}

void ContactTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuWanted(event->globalPos());
    event->accept();
}

// The viewport is repainted only when the selection switches between one row and several, because
// the delegate draws rows differently in the two states.
void ContactTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    const bool multiple = selectionModel()->selectedIndexes().size() > 1;
    if (multiple != m_multiple) {
        m_multiple = multiple;
        viewport()->update();
    }
}

void ContactTreeView::dropGroupFromMultipleSelection()
{
    // Only a selection of two or more rows loses the group; the group alone stays selectable.
    if (!m_model || selectionModel()->selectedIndexes().size() < 2) {
        return;
    }
    const QModelIndex group = m_model->groupIndex();
    if (selectionModel()->isSelected(group)) {
        selectionModel()->select(group, QItemSelectionModel::Deselect);
    }
}
