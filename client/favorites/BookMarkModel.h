#pragma once
// The favorites tree as an item model: one root row captioned with the count ("12个收藏",
// or "找到3个收藏" while searching), groups and favorites below it. The model shows a tree
// it does not read itself: the controller hands it a tree (the whole favorites, or the
// search result) and tells it about every node it adds or removes.

#include "favorites/BookMarkNode.h"

#include <QAbstractItemModel>

class BookMarkModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // What a row shows, for the view's icons and clicks.
    enum Role { KindRole = Qt::UserRole + 1, UrlRole, GroupPathRole };
    enum class Kind { Root, Group, Favorite };

    explicit BookMarkModel(QObject* parent = nullptr);

    // Shows root (the model does not own it) with the given caption.
    void show(BookMarkNode* root, const QString& caption);
    void setCaption(const QString& caption);
    BookMarkNode* root() const { return m_root; }
    QString caption() const { return m_caption; }

    // Adds a node (first or last child of parent) and announces it.
    BookMarkNode* insertFirst(BookMarkNode* parent, TBookMarkItemRef item);
    BookMarkNode* append(BookMarkNode* parent, TBookMarkItemRef item);
    // Removes a node shown by this model, with its subtree.
    void remove(BookMarkNode* node);

    BookMarkNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const BookMarkNode* node) const;
    QModelIndex rootIndex() const { return m_root ? createIndex(0, 0, m_root) : QModelIndex(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    BookMarkNode* m_root = nullptr;
    QString m_caption;
};
