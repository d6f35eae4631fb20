/*
 * Maps tree nodes to model indexes: each index stores its node as the internal pointer, and a
 * node's row is its place among its parent's children. The top level has one row, the root, whose
 * display text is the caption. The edit methods wrap each node change in the matching begin and
 * end calls so that views update.
 */
#include "favorites/BookMarkModel.h"

BookMarkModel::BookMarkModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void BookMarkModel::show(BookMarkNode* root, const QString& caption)
{
    // A full reset, because the whole tree is swapped; a null root leaves the model empty.
    beginResetModel();
    m_root = root;
    m_caption = caption;
    endResetModel();
}

void BookMarkModel::setCaption(const QString& caption)
{
    m_caption = caption;
    const QModelIndex at = rootIndex();
    // Only the root row displays the caption, so only that row is refreshed, and nothing is
    // emitted when there is no root.
    if (at.isValid()) {
        emit dataChanged(at, at, { Qt::DisplayRole });
    }
}

BookMarkNode* BookMarkModel::insertFirst(BookMarkNode* parent, TBookMarkItemRef item)
{
    beginInsertRows(indexOf(parent), 0, 0);
    BookMarkNode* node = parent->insertFirst(std::move(item));
    endInsertRows();
    return node;
}

BookMarkNode* BookMarkModel::append(BookMarkNode* parent, TBookMarkItemRef item)
{
    // The new row is the child count read before the node is added: three children give row 3.
    const int row = static_cast<int>(parent->children.size());
    beginInsertRows(indexOf(parent), row, row);
    BookMarkNode* node = parent->append(std::move(item));
    endInsertRows();
    return node;
}

void BookMarkModel::remove(BookMarkNode* node)
{
    BookMarkNode* parent = node->parent;
    // The root has no parent and is never removed this way.
    if (!parent) {
        return;
    }
    const int row = node->row();
    beginRemoveRows(indexOf(parent), row, row);
    parent->children.erase(parent->children.begin() + row);
    endRemoveRows();
}

BookMarkNode* BookMarkModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<BookMarkNode*>(index.internalPointer()) : nullptr;
}

QModelIndex BookMarkModel::indexOf(const BookMarkNode* node) const
{
    if (!node) {
        return {};
    }
    // For the root, row() gives 0 because it has no parent, which matches rootIndex.
    return createIndex(node->row(), 0, const_cast<BookMarkNode*>(node));
}

QModelIndex BookMarkModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || !m_root) {
        return {};
    }
    if (!parent.isValid()) {
        // The invisible top has one row, row 0, which is the root.
        return row == 0 ? rootIndex() : QModelIndex();
    }
    const BookMarkNode* above = nodeOf(parent);
    if (row >= static_cast<int>(above->children.size())) {
        return {};
    }
    return createIndex(row, 0, above->children[static_cast<std::size_t>(row)].get());
}

QModelIndex BookMarkModel::parent(const QModelIndex& child) const
{
    const BookMarkNode* node = nodeOf(child);
    // The root's parent is null, so the root maps to the invalid top index.
    return node ? indexOf(node->parent) : QModelIndex();
}

int BookMarkModel::rowCount(const QModelIndex& parent) const
{
    if (!m_root) {
        return 0;
    }
    if (!parent.isValid()) {
        return 1;
    }
    if (parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(nodeOf(parent)->children.size());
}

int BookMarkModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant BookMarkModel::data(const QModelIndex& index, int role) const
{
    const BookMarkNode* node = nodeOf(index);
    if (!node) {
        return {};
    }
    const TBookMarkItem& item = *node->item;
    // The shown root is recognised by its pointer, whatever its item holds.
    const Kind kind = node == m_root ? Kind::Root : item.isFavorite() ? Kind::Favorite : Kind::Group;
    switch (role) {
    case Qt::DisplayRole:
        return kind == Kind::Root ? m_caption : item.Title;
    case Qt::ToolTipRole:
        return kind == Kind::Favorite ? item.Url : QVariant();
    case KindRole:
        return static_cast<int>(kind);
    case UrlRole:
        return item.Url;
    case GroupPathRole:
        return item.GroupPath;
    default:
        return {};
    }
}
