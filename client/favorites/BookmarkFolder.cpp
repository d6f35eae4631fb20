/*
 * Counts the links in this folder and, recursively, in all its subfolders.
 */
#include "favorites/BookmarkFolder.h"

int BookmarkFolder::linkCount() const
{
    int count = static_cast<int>(links.size());
    for (const BookmarkFolder& folder : folders) {
        count += folder.linkCount();
    }
    return count;
}
