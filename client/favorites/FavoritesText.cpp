/*
 * Parses the service's favorites text into a BookMarkNode tree, writes a tree back, and builds the
 * texts that add or delete favorites and groups. read keeps one current parent node. It moves that
 * node down on an opening group tag and up on any unrecognised tag, filling the flat favorites and
 * groups lists as it goes. The change texts are assembled from the six element forms, with paths
 * stripped of their final backslash.
 */
#include "favorites/FavoritesText.h"

#include "common/XmlEscape.h"

namespace {

QString textOf(QByteArrayView bytes)
{
    // Unescaping is skipped when there is no '&', since then no entity can be present.
    return bytes.contains('&') ? QString::fromUtf8(XmlEscape::unescape(bytes.toByteArray()))
                               : QString::fromUtf8(bytes);
}

// The bytes between from (exclusive) and to (exclusive), or nothing when they cross.
QByteArrayView between(QByteArrayView tag, qsizetype from, qsizetype to)
{
    // Example: for <group name="A">, from is the quote at 12 and to is size 16 minus 2, which
    // gives the one byte "A". A missing quote (from -1) or two adjacent quotes give an empty view.
    if (from < 0 || to <= from + 1 || to > tag.size()) {
        return {};
    }
    return tag.sliced(from + 1, to - from - 1);
}

QString childPath(const BookMarkNode& parent, const QString& name)
{
    // The root's path is empty, so a top group A gets "A\" and a group B inside it gets "A\B\".
    return parent.item->GroupPath + name + QLatin1Char('\\');
}

QString withoutLast(const QString& path)
{
    return path.left(path.size() - 1);
}

} // namespace

namespace FavoritesText {

FavoritesTree read(QByteArrayView text)
{
    FavoritesTree tree;
    tree.root = std::make_unique<BookMarkNode>(std::make_shared<TBookMarkItem>());
    BookMarkNode* parent = tree.root.get();
    qsizetype at = 0;
    while (parent && text.indexOf('<', at) >= 0) {
        const qsizetype end = text.indexOf('>', at);
        if (end < 0) {
            break; // a tag cut short: nothing more can be read
        }
        const QByteArrayView tag = text.sliced(at, end - at + 1);
        at = end + 1;
        const qsizetype quote = tag.indexOf('"');
        if (tag.contains("<group")) {
            const bool isEmpty = tag.contains("/>");
            auto group = std::make_shared<TBookMarkItem>();
            // An empty group ends in "/>" and a normal one in ">", so the name ends 3 or 2 bytes
            // before the end of the tag.
            group->Title = textOf(between(tag, quote, tag.size() - (isEmpty ? 3 : 2)));
            group->GroupPath = childPath(*parent, group->Title);
            BookMarkNode* node = parent->insertFirst(group);
            tree.groups.append(group);
            if (!isEmpty) {
                // Only a group that is not self-closing becomes the parent of the tags that
                // follow.
                parent = node;
            }
        } else if (tag.contains("<item")) {
            const qsizetype second = quote < 0 ? -1 : tag.indexOf('"', quote + 1);
            const qsizetype third = second < 0 ? -1 : tag.indexOf('"', second + 1);
            auto favorite = std::make_shared<TBookMarkItem>();
            favorite->Url = textOf(between(tag, quote, second));
            // For <item url="X" name="P"/> the address lies between the first two quotes, and the
            // name lies between the third quote and the closing "/>, that is, up to size minus 3.
            favorite->Title = textOf(between(tag, third, tag.size() - 3));
            favorite->GroupPath = parent->item->GroupPath;
            favorite->SearchKey = searchKeyOf(favorite->Title);
            parent->append(favorite);
            tree.favorites.append(favorite);
            ++tree.total;
        } else {
            // Any other tag, normally "</group>", climbs back one level.
            parent = parent->parent;
        }
    }
    return tree;
}

namespace {

void writeChildren(const BookMarkNode& node, QByteArray& out)
{
    using XmlEscape::escape;
    for (const auto& child : node.children) {
        if (child->isFavorite()) {
            out += "<item url=\"" + escape(child->item->Url.toUtf8()) + "\" name=\""
                + escape(child->item->Title.toUtf8()) + "\"/>";
        }
    }
    // Groups go out in reverse because reading inserts each group first. Children [G2, G1, F1] are
    // written as F1, G1, G2, and reading that back inserts G1 and then G2 before F1, which gives
    // [G2, G1, F1] again.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
        const BookMarkNode& group = **it;
        if (group.isFavorite()) {
            continue;
        }
        const QByteArray name = escape(group.item->Title.toUtf8());
        // A childless group is written self-closing, so reading it back does not descend into it.
        if (group.children.empty()) {
            out += "<group name=\"" + name + "\"/>";
        } else {
            out += "<group name=\"" + name + "\">";
            writeChildren(group, out);
            out += "</group>";
        }
    }
}

} // namespace

QByteArray write(const BookMarkNode& root)
{
    QByteArray out;
    writeChildren(root, out);
    return out;
}

QString open(const QString& name)
{
    return QStringLiteral("<group name=\"") + name + QStringLiteral("\">");
}

QString close()
{
    return QStringLiteral("</group>");
}

QString empty(const QString& name)
{
    return QStringLiteral("<group name=\"") + name + QStringLiteral("\"/>");
}

QString pair(const QString& name)
{
    return open(name) + close();
}

QString item(const QString& url, const QString& title)
{
    return QStringLiteral("<item url=\"") + url + QStringLiteral("\" name=\"") + title
        + QStringLiteral("\"/>");
}

QString named(const QString& title)
{
    return QStringLiteral("<item name=\"") + title + QStringLiteral("\"/>");
}

QString addItem(const QString& title, const QString& url, const QString& groupPath)
{
    using XmlEscape::escape;
    if (groupPath.isEmpty()) {
        return item(escape(url), escape(title));
    }
    // Example: groupPath "A\B\" becomes <group name="A\B"> around the item. Here the address is
    // escaped twice, while at the top level it is escaped once.
    return open(withoutLast(escape(groupPath))) + item(escape(escape(url)), escape(title)) + close();
}

QString addGroup(const QString& name, const QString& parentPath)
{
    using XmlEscape::escape;
    if (parentPath.isEmpty()) {
        return empty(escape(name));
    }
    // Below a parent, the group is sent as an open and close pair named by its full path. For
    // example, parent "A\" and name "B" give <group name="A\B"></group>. At the top level it is a
    // self-closing element.
    return open(escape(parentPath + name)) + close();
}

QString deleteItem(const TBookMarkItem& favorite)
{
    using XmlEscape::escape;
    if (favorite.GroupPath.isEmpty()) {
        // At the top level a favorite is named by its title alone, without its address.
        return named(escape(favorite.Title));
    }
    return open(withoutLast(escape(favorite.GroupPath)))
        + item(escape(escape(favorite.Url)), escape(favorite.Title)) + close();
}

QString deleteGroup(const QString& groupPath)
{
    return open(withoutLast(XmlEscape::escape(groupPath))) + close();
}

} // namespace FavoritesText
