#pragma once

#include "feeds/OpmlOutline.h"

#include <QAbstractItemModel>
#include <QList>

namespace feeds {

// What a confirmed import sends: the checked top-level feeds (group id 0) at once, then one
// group per distinct checked folder name, in tree order, with the checked feeds directly
// inside every folder node of that name. Feeds of folders nested in other folders are sent
// like all others: every checked feed of the tree is in the plan exactly once.
struct OpmlImportPlan {
    struct Feed {
        QString name;
        QString address;
        friend bool operator==(const Feed&, const Feed&) = default;
    };
    struct Group {
        QString name;
        QList<Feed> feeds;
        friend bool operator==(const Group&, const Group&) = default;
    };
    QList<Feed> topLevel;
    QList<Group> groups;

    int feedCount() const;
};

// The import tree with its check boxes. Everything starts checked. Flipping a node gives
// its whole subtree the new state (so an unchecked folder leaves no checked feed behind in a
// folder nested inside it); checking a node also checks its parent, whose group the feed
// needs. The model is flat inside: nodes by index, each with its parent and children.
class OpmlImportModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit OpmlImportModel(QObject* parent = nullptr);

    void setOutlines(const OpmlOutlines& outlines);
    void clear();
    bool isEmpty() const { return m_nodes.isEmpty(); }

    // Flips the node's check mark by the rules above.
    void toggle(const QModelIndex& index);
    OpmlImportPlan plan() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node {
        QString name;
        QString address;
        int parent = -1;
        int row = 0;
        QList<int> children;
        bool checked = true;
    };
    void add(const OpmlOutline& outline, int parent);
    int nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(int node) const;
    void setChecked(int node, bool checked);
    const QList<int>& childrenOf(int node) const { return node < 0 ? m_top : m_nodes[node].children; }

    QList<Node> m_nodes;
    QList<int> m_top;
};

} // namespace feeds
