#pragma once
// A node of the favorites tree: the item it shows and its children, in the order shown.

#include "favorites/TBookMarkItem.h"

#include <memory>
#include <vector>

struct BookMarkNode {
    TBookMarkItemRef item;
    BookMarkNode* parent = nullptr;
    std::vector<std::unique_ptr<BookMarkNode>> children;

    explicit BookMarkNode(TBookMarkItemRef shown, BookMarkNode* above = nullptr)
        : item(std::move(shown))
        , parent(above)
    {
    }

    bool isFavorite() const { return item && item->isFavorite(); }
    BookMarkNode* insertFirst(TBookMarkItemRef shown);
    BookMarkNode* append(TBookMarkItemRef shown);
    int row() const;
};
