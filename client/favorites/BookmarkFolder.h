#pragma once
// Bookmarks read from a browser or a folder of link files, in one shape for the import:
// a folder holds named links and subfolders, in the order the source keeps them. The top
// folder's name is not used.

#include <QList>
#include <QString>

struct BookmarkLink {
    QString name;
    QString url;

    bool operator==(const BookmarkLink&) const = default;
};

struct BookmarkFolder {
    QString name;
    QList<BookmarkFolder> folders;
    QList<BookmarkLink> links;

    int linkCount() const;
    bool operator==(const BookmarkFolder&) const = default;
};
