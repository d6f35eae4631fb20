/*
 * Serves an account's web favorites: a get returns the whole stored tree as nested group and item
 * elements, and a set changes it. handle() first reads the set element into a Request with read().
 * Then, in one job on a storage thread, it loads the favorites, runs apply() and writes them back.
 * The reply is the status code apply() chose, or a failure code if the result passes the entry
 * limit or cannot be stored. Groups are kept as flat full paths, and document() rebuilds the
 * nesting from those paths through GroupIndex and writeGroup().
 */
#include "FavoritesService.h"

#include "ClientSession.h"
#include "ServiceServer.h"
#include "SessionStorage.h"
#include "XmlElement.h"

#include <QHash>
#include <QSet>

namespace qelu::service {

namespace {

// Byte limit for each item name, item address and group path in a request; going past it marks the
// request tooLong.
constexpr int kMaxTextBytes = 4096;

// &amp; is replaced last, so only one level of escaping comes off: "&amp;lt;" becomes "&lt;", not
// "<".
QByteArray unescapeOnce(QByteArray text)
{
    text.replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&quot;", "\"")
        .replace("&apos;", "'")
        .replace("&amp;", "&");
    return text;
}

// Returns the path up to the last backslash: "A\B\C" gives "A\B", and a top-level "A" gives the
// empty root path.
QByteArray parentOf(const QByteArray& path)
{
    const qsizetype at = path.lastIndexOf('\\');
    return at < 0 ? QByteArray() : path.left(at);
}

// Strips leading and trailing separators, so "\A\B\" becomes "A\B". Empty levels in the middle are
// kept here, and addfolder refuses them.
QByteArray normalizedPath(QByteArray path)
{
    while (path.endsWith('\\')) {
        path.chop(1);
    }
    while (path.startsWith('\\')) {
        path.remove(0, 1);
    }
    return path;
}

// The empty path is the root, which always exists.
bool hasGroup(const Favorites& f, const QByteArray& path)
{
    return path.isEmpty() || f.groups.contains(path);
}

// Adds the group and any missing ancestors; known holds the paths of f.groups.
void ensureGroup(Favorites& f, QSet<QByteArray>& known, const QByteArray& path)
{
    if (path.isEmpty() || known.contains(path)) {
        return;
    }
    // The parent is added first, so f.groups lists every ancestor before its descendants.
    ensureGroup(f, known, parentOf(path));
    f.groups.append(path);
    known.insert(path);
}

bool inGroupTree(const QByteArray& candidate, const QByteArray& path)
{
    // Appending the separator makes group "A" cover "A" and "A\B" but not "AB".
    return candidate == path || candidate.startsWith(path + '\\');
}

// Which items and groups each group holds, by index, so that the document is written in one
// pass whatever the number of groups.
struct GroupIndex {
    // items is keyed by group path and groups by parent path; both hold indexes in stored order.
    // Empty group paths are skipped so that the root never lists itself as a child.
    QHash<QByteArray, QList<qsizetype>> items;
    QHash<QByteArray, QList<qsizetype>> groups;
    explicit GroupIndex(const Favorites& f)
    {
        for (qsizetype i = 0; i < f.items.size(); ++i) {
            items[f.items[i].groupPath].append(i);
        }
        for (qsizetype i = 0; i < f.groups.size(); ++i) {
            if (!f.groups[i].isEmpty()) {
                groups[parentOf(f.groups[i])].append(i);
            }
        }
    }
};

// Writes one group and then, recursively, its items followed by its subgroups, each named only by
// its last level. The root writes no element of its own.
void writeGroup(const Favorites& f, const GroupIndex& index, const QByteArray& path, QByteArray& out)
{
    const qsizetype start = out.size();
    if (!path.isEmpty()) {
        const QByteArray parent = parentOf(path);
        const QByteArray name = xmlEscape(path.mid(parent.isEmpty() ? 0 : parent.size() + 1));
        out += "<group name=\"" + name + "\">";
    }
    const qsizetype innerStart = out.size();
    for (const qsizetype i : index.items.value(path)) {
        const FavoriteItem& item = f.items[i];
        out += "<item url=\"" + xmlEscape(item.url) + "\" name=\"" + xmlEscape(item.name) + "\"/>";
    }
    for (const qsizetype g : index.groups.value(path)) {
        writeGroup(f, index, f.groups[g], out);
    }
    if (path.isEmpty()) {
        return;
    }
    // If nothing was written inside the group, the output is cut back to start and the group is
    // written as a self-closing element, such as <group name="B"/>.
    if (out.size() == innerStart) {
        out.truncate(start);
        out += "<group name=\""
            + xmlEscape(path.mid(parentOf(path).isEmpty() ? 0 : parentOf(path).size() + 1)) + "\"/>";
    } else {
        out += "</group>";
    }
}

} // namespace

FavoritesService::FavoritesService(ServiceServer& server)
    : m_server(server)
{
}

QByteArray FavoritesService::document(const Favorites& favorites)
{
    QByteArray out;
    writeGroup(favorites, GroupIndex(favorites), QByteArray(), out);
    return out;
}

void FavoritesService::handle(ClientSession& session, const XmlElement& iq, const XmlElement& query)
{
    const QString id = iq.attribute(QStringLiteral("id"));
    const QByteArray from = m_server.settings().favoritesHost.toUtf8();
    const qint64 accountId = session.account().id;
    ClientSession* asking = &session;
    if (iq.attribute(QStringLiteral("type")) == QLatin1String("get")) {
        withStorage(
            session, [accountId](Storage& storage) { return document(storage.favorites(accountId)); },
            [asking, id, from](const QByteArray& content) {
                asking->sendResult(id, from, "qelu:favor", "<get resource=\"qelupc\"/>" + content);
            });
        return;
    }
    const XmlElement* set = query.child(QStringLiteral("set"));
    if (!set) {
        session.sendError(id, 400);
        return;
    }
    // The request is read here; the stored favorites are read, changed and written back on
    // a storage thread in one job, which no other request of the account can come between.
    const Request request = read(set->attribute(QStringLiteral("type")), *set);
    // apply() checks the limit itself only for imports; the count after the change below also
    // catches additem and addfolder growing past it.
    const int maxEntries = m_server.settings().maxFavoritesPerAccount;
    withStorage(
        session,
        [accountId, request, maxEntries](Storage& storage) {
            Favorites favorites = storage.favorites(accountId);
            int status = apply(favorites, request, maxEntries);
            // Only these codes mean the favorites were changed, so storage is written only then; a
            // refusal code is sent back unchanged.
            const bool changed
                = status == 700 || status == 703 || status == 704 || status == 706 || status == 708;
            if (changed
                && (favorites.items.size() + favorites.groups.size() > maxEntries
                    || storage.setFavorites(accountId, favorites) != StoreResult::Ok)) {
                // A change that passes the limit or fails to store is not kept. It is answered
                // with the operation's failure code: 701 for additem, 709 for addfolder and 707
                // for any other operation.
                status = request.operation == QLatin1String("additem") ? 701
                    : request.operation == QLatin1String("addfolder")  ? 709
                                                                       : 707;
            }
            return status;
        },
        [asking, id, from](int status) {
            asking->sendResult(id, from, "qelu:favor", "<status>" + QByteArray::number(status) + "</status>");
        });
}

FavoritesService::Request FavoritesService::read(const QString& operation, const XmlElement& data)
{
    Request request;
    request.operation = operation;
    const bool import = request.isImport();
    // Items directly under the set element get the empty root path. Inside a group they take that
    // group's path and, outside an import, lose one more level of escaping from their address.
    auto takeItem = [&](const XmlElement& e, const QByteArray& group, bool inGroup) {
        FavoriteItem item;
        item.groupPath = group;
        item.name = e.attribute(QStringLiteral("name")).toUtf8();
        item.url = e.attribute(QStringLiteral("url")).toUtf8();
        if (inGroup && !import) {
            item.url = unescapeOnce(item.url);
        }
        request.tooLong
            = request.tooLong || item.name.size() > kMaxTextBytes || item.url.size() > kMaxTextBytes;
        request.items.append(item);
    };
    for (const auto& child : data.children) {
        if (child->name == QLatin1String("item")) {
            takeItem(*child, QByteArray(), false);
        } else if (child->name == QLatin1String("group")) {
            const QByteArray path = normalizedPath(child->attribute(QStringLiteral("name")).toUtf8());
            request.tooLong = request.tooLong || path.size() > kMaxTextBytes;
            request.groups.append(path);
            for (const auto& inner : child->children) {
                if (inner->name == QLatin1String("item")) {
                    takeItem(*inner, path, true);
                }
            }
        }
    }
    return request;
}

int FavoritesService::apply(Favorites& f, const Request& request, int maxEntries)
{
    const QString& operation = request.operation;
    const bool import = request.isImport();
    const QList<FavoriteItem>& items = request.items;
    const QList<QByteArray>& groups = request.groups;
    const bool tooLong = request.tooLong;
    // An overlong text refuses the whole request with the operation's failure code before anything
    // changes.
    if (tooLong) {
        return import ? 707 : (operation == QLatin1String("addfolder") ? 709 : 701);
    }
    if (import) {
        // The count includes every entry in the request, duplicates too, plus what is already
        // stored. With 10 stored, an import of 3 items and 1 group against a limit of 13 is
        // refused.
        if (items.size() + groups.size() + f.items.size() + f.groups.size() > maxEntries) {
            return 707; // refused before any work
        }
        QSet<QByteArray> knownGroups(f.groups.cbegin(), f.groups.cend());
        // Items are told apart by group path and name. An imported item whose pair is already
        // present, whether stored or earlier in the import, is skipped, so the first address wins.
        QSet<std::pair<QByteArray, QByteArray>> knownItems;
        for (const FavoriteItem& i : std::as_const(f.items)) {
            knownItems.insert({ i.groupPath, i.name });
        }
        for (const QByteArray& g : groups) {
            if (!g.isEmpty()) {
                ensureGroup(f, knownGroups, g);
            }
        }
        for (const FavoriteItem& item : items) {
            // Items without a name or address are dropped and the import still reports 706.
            if (item.name.isEmpty() || item.url.isEmpty()) {
                continue;
            }
            // An item's group is created, together with any missing ancestors, even if the request
            // did not list it.
            ensureGroup(f, knownGroups, item.groupPath);
            if (!knownItems.contains({ item.groupPath, item.name })) {
                knownItems.insert({ item.groupPath, item.name });
                f.items.append(item);
            }
        }
        return 706;
    }
    if (operation == QLatin1String("additem")) {
        if (items.size() != 1 || items[0].name.isEmpty() || items[0].url.isEmpty()) {
            return 701;
        }
        if (!hasGroup(f, items[0].groupPath)) {
            return 705;
        }
        // An identical item already present is not added twice, but the answer is still 700.
        if (!f.items.contains(items[0])) {
            f.items.append(items[0]);
        }
        return 700;
    }
    if (operation == QLatin1String("addfolder")) {
        // Refuses an empty path and any path with an empty level, such as two separators in a row.
        if (groups.size() != 1 || groups[0].isEmpty() || groups[0].split('\\').contains(QByteArray())) {
            return 709;
        }
        // The parent must already exist; adding "A\B" while "A" is missing gives 705.
        if (!hasGroup(f, parentOf(groups[0]))) {
            return 705;
        }
        if (f.groups.contains(groups[0])) {
            return 709;
        }
        f.groups.append(groups[0]);
        return 708;
    }
    if (operation == QLatin1String("deleteitem")) {
        if (items.size() != 1) {
            return 702;
        }
        const FavoriteItem& wanted = items[0];
        // Only the first matching item is removed.
        for (qsizetype i = 0; i < f.items.size(); ++i) {
            const FavoriteItem& have = f.items[i];
            // A top-level deletion names the title only.
            if (have.groupPath == wanted.groupPath && have.name == wanted.name
                && (wanted.groupPath.isEmpty() || have.url == wanted.url)) {
                f.items.removeAt(i);
                return 703;
            }
        }
        return 702;
    }
    if (operation == QLatin1String("deletefolder")) {
        if (groups.size() != 1 || groups[0].isEmpty() || !f.groups.contains(groups[0])) {
            return 710;
        }
        const QByteArray path = groups[0];
        // Removes the group, every subgroup below it and all items in any of them.
        f.groups.removeIf([&](const QByteArray& g) { return inGroupTree(g, path); });
        f.items.removeIf([&](const FavoriteItem& i) { return inGroupTree(i.groupPath, path); });
        return 704;
    }
    // An unknown operation is answered as "item not added".
    return 701;
}

} // namespace qelu::service
