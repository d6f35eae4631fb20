#pragma once
// What reading a source of bookmarks gave: the folder tree, or why there is none.

#include "favorites/BookmarkFolder.h"

#include <QString>

struct BookmarkRead {
    BookmarkFolder top;
    QString error; // empty when the source could be read

    bool ok() const { return error.isEmpty(); }
    static BookmarkRead failed(QString why)
    {
        BookmarkRead read;
        read.error = std::move(why);
        return read;
    }
};
