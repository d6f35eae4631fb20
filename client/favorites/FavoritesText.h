#pragma once
// The favorites text: the tree the service answers with, and the texts the client sends
// to change it.
//
// The service's text (UTF-8, after the empty get element) nests groups and names each one
// by its own name:
//
//   <group name="A"><item url="X" name="P"/><group name="B"/></group><item url="Y" name="Q"/>
//
// It is read tag by tag, as the service writes it: "<group ...>" opens a group under the
// current one, "<group .../>" is an empty group, "<item url=.. name=../>" is a favorite of
// the current group, and any other tag ("</group>", or anything else) goes back up one
// level. A tag above the top level ends the reading there: a wrapper element around the
// whole tree therefore shows nothing. Groups are inserted before their siblings, favorites
// after them. Names and addresses are XML-unescaped once.
//
// The texts sent are built from six forms (N, U, T inserted as they are given):
//   open(N)    <group name="N">          close       </group>
//   empty(N)   <group name="N"/>         pair(N)     <group name="N"></group>
//   item(U, T) <item url="U" name="T"/>  named(T)    <item name="T"/>
// where a group is named by its path without the final "\". Inside a group element an
// address is escaped twice: the service unescapes it once more there.

#include "favorites/BookMarkNode.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct FavoritesTree {
    std::unique_ptr<BookMarkNode> root;
    TBookMarkItems favorites; // in the order read
    TBookMarkItems groups; // in the order read
    int total = 0;
};

namespace FavoritesText {

// Reads the service's text (UTF-8 bytes). Never fails: unreadable tags are read as far as
// they go.
FavoritesTree read(QByteArrayView utf8);
// The tree written back in the service's form, so that reading it gives the same tree
// (groups come before favorites among the children, as reading puts them).
QByteArray write(const BookMarkNode& root);

QString open(const QString& name);
QString close();
QString empty(const QString& name);
QString pair(const QString& name);
QString item(const QString& url, const QString& title);
QString named(const QString& title);

// Adding a favorite; groupPath is the chosen group's path ("A\B\") or empty for the top.
QString addItem(const QString& title, const QString& url, const QString& groupPath);
// Adding a group named name below the group parentPath (empty for the top).
QString addGroup(const QString& name, const QString& parentPath);
// Deleting a favorite.
QString deleteItem(const TBookMarkItem& favorite);
// Deleting the group of path groupPath ("A\B\").
QString deleteGroup(const QString& groupPath);

} // namespace FavoritesText
