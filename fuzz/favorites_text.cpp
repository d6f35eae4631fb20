// Arbitrary bytes as the service's favorites text: the tree reader, writing the tree back
// and reading it again, the search keys, and the import text against that tree.
#include "favorites/FavoritesText.h"
#include "favorites/ImportText.h"

#include <cstddef>
#include <cstdint>

namespace {

BookmarkFolder folderOf(const BookMarkNode& node, int depth)
{
    BookmarkFolder folder;
    folder.name = node.item->Title;
    for (const auto& child : node.children) {
        if (child->isFavorite()) {
            folder.links.append({ child->item->Title, child->item->Url });
        } else if (depth < 16) {
            folder.folders.append(folderOf(*child, depth + 1));
        }
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const FavoritesTree tree = FavoritesText::read(text);
    if (tree.total != tree.favorites.size()) {
        __builtin_trap();
    }
    const FavoritesTree again = FavoritesText::read(FavoritesText::write(*tree.root));
    if (again.groups.size() > tree.groups.size() + tree.favorites.size()) {
        __builtin_trap();
    }
    // The same bookmarks offered for import against the tree they came from: every link
    // with a name and an address is known already.
    const BookmarkFolder local = folderOf(*tree.root, 0);
    ImportText::build(local, tree.favorites, tree.groups);
    ImportText::build(local, {}, {});
    for (const TBookMarkItemRef& favorite : tree.favorites) {
        FavoritesText::deleteItem(*favorite);
        FavoritesText::addItem(favorite->Title, favorite->Url, favorite->GroupPath);
    }
    return 0;
}
