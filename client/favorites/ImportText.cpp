/*
 * Builds the upload text by walking the local folder tree against the service's current favorites
 * and groups, appending everything to one output string. folder recurses through the subfolders
 * first and emits a pair for each group the service lacks. It then wraps the folder's new links in
 * one open and close.
 */
#include "favorites/ImportText.h"

#include "common/XmlEscape.h"
#include "favorites/FavoritesText.h"

#include <algorithm>

namespace {

struct Walk {
    const TBookMarkItems& favorites;
    const TBookMarkItems& groups;
    QString out;

    // path: the escaped group path written; plainPath: the same, unescaped, "A\B\" form
    // as the service's paths, for the comparisons.
    void folder(const BookmarkFolder& folder, const QString& path, const QString& plainPath, bool top)
    {
        for (const BookmarkFolder& sub : folder.folders) {
            // A skipped folder takes its whole subtree with it.
            if (sub.name.isEmpty() || sub.name.startsWith(QLatin1Char('.'))) {
                continue;
            }
            const QString escaped = XmlEscape::escape(sub.name);
            // Example: a top folder "书签栏" gets the path "书签栏" and the plain path "书签栏\". Its
            // subfolder "Qt" gets "书签栏\Qt" and "书签栏\Qt\".
            const QString subPath = top ? escaped : path + QLatin1Char('\\') + escaped;
            const QString subPlain = plainPath + sub.name + QLatin1Char('\\');
            const bool known = std::any_of(groups.cbegin(), groups.cend(),
                [&](const TBookMarkItemRef& g) { return isInGroupTree(g->GroupPath, subPlain); });
            if (!known) {
                out += FavoritesText::pair(subPath);
            }
            // Recursion happens whether or not the group was announced, so a group the service
            // already knows still receives its new links.
            this->folder(sub, subPath, subPlain, false);
        }
        bool wrote = false;
        for (const BookmarkLink& link : folder.links) {
            if (link.name.isEmpty() || link.url.isEmpty()
                || alreadyThere(link.name, top ? QString() : plainPath)) {
                continue;
            }
            // open is written only before the first link kept, so a folder whose links all exist
            // already sends nothing for them.
            if (!wrote && !top) {
                out += FavoritesText::open(path);
            }
            wrote = true;
            out += FavoritesText::item(XmlEscape::escape(link.url), XmlEscape::escape(link.name));
        }
        if (wrote && !top) {
            out += FavoritesText::close();
        }
    }

    bool alreadyThere(const QString& name, const QString& plainPath) const
    {
        return std::any_of(favorites.cbegin(), favorites.cend(), [&](const TBookMarkItemRef& f) {
            // An empty plainPath, used for the top folder, matches a favorite with the same title
            // in any group.
            return f->Title == name && (plainPath.isEmpty() || isInGroupTree(f->GroupPath, plainPath));
        });
    }
};

} // namespace

namespace ImportText {

QString build(
    const BookmarkFolder& top, const TBookMarkItems& serviceFavorites, const TBookMarkItems& serviceGroups)
{
    Walk walk { serviceFavorites, serviceGroups, {} };
    walk.folder(top, QString(), QString(), true);
    return walk.out;
}

} // namespace ImportText
