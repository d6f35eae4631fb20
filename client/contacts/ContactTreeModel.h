#pragma once
// The contact tree as an item model: one group node ("通讯录好友( N )", the address book)
// whose children are the contacts that match the search, sorted.
//
// The node list holds every contact node since the sign-in in arrival order; the tree's
// rows point into it. Records arriving with the address book are appended under the group
// unsorted; setFilter() (run at the end of the list and on every keystroke of the search
// box) rebuilds the group's children: the nodes that match, in sort order. The order is
// kept in a list of its own, sorted again only after a node's text or updated flag
// changed, so a keystroke costs one pass over the nodes.
//
// Sort order: a node with the updated flag before one without; then the zh_CN collation
// (pinyin for Chinese, case-insensitive) of the row texts, each node's key made once.
// A node matches a non-empty filter when its display text contains the filter (ignoring
// case), or its initials contain the filter in upper case ("zs" finds 张三).

#include "contacts/RContactNode.h"

#include <QAbstractItemModel>
#include <QCollator>

#include <memory>
#include <vector>

class ContactTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole, // int: the contact id, or the group number
        KindRole, // int: RContactNode::Kind
        PresenceIconRole, // int: the presence icon index of a contact row
        MarkRole, // bool: the marker icon is drawn
    };
    static constexpr int AddressBookGroup = 1;

    explicit ContactTreeModel(QObject* parent = nullptr);
    ~ContactTreeModel() override;

    // No rows at all (signed out).
    void clear();
    // A fresh book: the node list emptied, the count 0, the group node alone.
    void startBook();
    bool hasGroup() const { return m_hasGroup; }
    QModelIndex groupIndex() const;

    // An address-book record: a node appended to the node list and to the group's rows.
    const RContactNode* appendContact(const RContactItem& record);
    // A contact the user just added, whose record is still to come: a node with the id and
    // empty texts, appended like a record.
    const RContactNode* appendPending(int id);
    // Fills the first contact node with the record's id from the record and moves its row
    // to its sorted place; false when there is no such node.
    bool fillContact(const RContactItem& record);
    // Removes the first contact node with that id from the tree and the node list (the
    // count goes down by one); false when there is none.
    bool removeContact(int id);
    // Sets the updated flag of the first contact whose service account is account.
    bool markUpdated(const QString& account);

    // The search: the group's rows become the matching nodes, sorted.
    void setFilter(const QString& text);
    const QString& filter() const { return m_filter; }

    int contactCount() const { return m_count; }
    QString groupText() const;
    // All contact nodes in arrival order.
    const std::vector<std::unique_ptr<RContactNode>>& nodes() const { return m_nodes; }
    const RContactNode* nodeAt(const QModelIndex& index) const;
    const RContactNode* nodeById(int id) const;
    // The row of the contact with that id, invalid when it is not shown.
    QModelIndex indexOfId(int id) const;
    bool isGroup(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Whether a comes before b in the tree.
    static bool sortsBefore(const RContactNode& a, const RContactNode& b);

private:
    const RContactNode* append(std::unique_ptr<RContactNode> node);
    bool matches(const RContactNode& node) const;
    void sortIfNeeded();
    void countChanged();
    int visibleRow(const RContactNode* node) const;

    QCollator m_collator;
    std::vector<std::unique_ptr<RContactNode>> m_nodes;
    std::vector<RContactNode*> m_sorted; // every node, sorted when m_sortedValid
    bool m_sortedValid = true;
    std::vector<RContactNode*> m_rows; // the group's rows
    bool m_hasGroup = false;
    int m_count = 0;
    QString m_filter;
    QString m_filterUpper;
};
