#pragma once
// One favorite or one group of the favorites tree, shared between the lists the window
// keeps (favorites, groups) and the tree nodes that show it.
//
//   field       favorite                          group
//   Title       its name                          the group's own name
//   GroupPath   path of the group holding it      the group's full path, each name
//               (empty at the top level)          followed by "\" ("A\B\")
//   Url         the address                       empty
//   SearchKey   see searchKeyOf()                 empty
//
// The root item has all four fields empty. A node is a favorite when its Url is not empty.

#include <QList>
#include <QString>

#include <memory>

struct TBookMarkItem {
    QString Title;
    QString GroupPath;
    QString Url;
    QString SearchKey;

    bool isFavorite() const { return !Url.isEmpty(); }
    bool isRoot() const { return Title.isEmpty() && GroupPath.isEmpty() && Url.isEmpty(); }
};

using TBookMarkItemRef = std::shared_ptr<TBookMarkItem>;
using TBookMarkItems = QList<TBookMarkItemRef>;

// The search key of a title: ASCII characters as they are, every Chinese character replaced
// by the capital initial of its reading, characters outside the initial table left out.
QString searchKeyOf(const QString& title);

// Whether path lies in the group tree of group (group itself or below it). Both are full
// group paths ending in "\".
bool isInGroupTree(const QString& path, const QString& group);
