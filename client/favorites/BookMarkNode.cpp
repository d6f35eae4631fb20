/*
 * Children are owned by their parent and each one points back to it, which row() and the model
 * rely on.
 */
#include "favorites/BookMarkNode.h"

BookMarkNode* BookMarkNode::insertFirst(TBookMarkItemRef shown)
{
    children.insert(children.begin(), std::make_unique<BookMarkNode>(std::move(shown), this));
    return children.front().get();
}

BookMarkNode* BookMarkNode::append(TBookMarkItemRef shown)
{
    children.push_back(std::make_unique<BookMarkNode>(std::move(shown), this));
    return children.back().get();
}

int BookMarkNode::row() const
{
    // Finds the place among the siblings by a linear search; with no parent the answer is 0.
    if (!parent) {
        return 0;
    }
    for (std::size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return 0;
}
