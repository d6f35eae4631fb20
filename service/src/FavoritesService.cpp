#include "FavoritesService.h"

#include "ClientSession.h"
#include "ServiceServer.h"
#include "XmlElement.h"

namespace qelu::service {

namespace {

constexpr int kMaxEntries = 20000;
constexpr int kMaxTextBytes = 4096;

QByteArray unescapeOnce(QByteArray text)
{
    text.replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&quot;", "\"")
        .replace("&apos;", "'")
        .replace("&amp;", "&");
    return text;
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype at = path.lastIndexOf('\\');
    return at < 0 ? QByteArray() : path.left(at);
}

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

bool hasGroup(const Favorites& f, const QByteArray& path)
{
    return path.isEmpty() || f.groups.contains(path);
}

// Adds the group and any missing ancestors.
void ensureGroup(Favorites& f, const QByteArray& path)
{
    if (path.isEmpty() || f.groups.contains(path)) {
        return;
    }
    ensureGroup(f, parentOf(path));
    f.groups.append(path);
}

bool inGroupTree(const QByteArray& candidate, const QByteArray& path)
{
    return candidate == path || candidate.startsWith(path + '\\');
}

void writeGroup(const Favorites& f, const QByteArray& path, QByteArray& out)
{
    QByteArray inner;
    for (const FavoriteItem& item : f.items) {
        if (item.groupPath == path) {
            inner += "<item url=\"" + xmlEscape(item.url) + "\" name=\"" + xmlEscape(item.name) + "\"/>";
        }
    }
    for (const QByteArray& g : f.groups) {
        if (parentOf(g) == path && g != path) {
            writeGroup(f, g, inner);
        }
    }
    if (path.isEmpty()) {
        out += inner;
        return;
    }
    const QByteArray name = xmlEscape(path.mid(parentOf(path).isEmpty() ? 0 : parentOf(path).size() + 1));
    out += inner.isEmpty() ? "<group name=\"" + name + "\"/>"
                           : "<group name=\"" + name + "\">" + inner + "</group>";
}

} // namespace

FavoritesService::FavoritesService(ServiceServer& server)
    : m_server(server)
{
}

QByteArray FavoritesService::document(const Favorites& favorites)
{
    QByteArray out;
    writeGroup(favorites, QByteArray(), out);
    return out;
}

void FavoritesService::handle(ClientSession& session, const XmlElement& iq, const XmlElement& query)
{
    const QString id = iq.attribute(QStringLiteral("id"));
    const QByteArray from = m_server.settings().favoritesHost.toUtf8();
    const qint64 accountId = session.account().id;
    if (iq.attribute(QStringLiteral("type")) == QLatin1String("get")) {
        session.sendResult(id, from, "qelu:favor",
            "<get resource=\"qelupc\"/>" + document(m_server.storage().favorites(accountId)));
        return;
    }
    const XmlElement* set = query.child(QStringLiteral("set"));
    if (!set) {
        session.sendError(id, 400);
        return;
    }
    Favorites favorites = m_server.storage().favorites(accountId);
    const QString operation = set->attribute(QStringLiteral("type"));
    int status = apply(favorites, operation, *set);
    const bool changed = status == 700 || status == 703 || status == 704 || status == 706 || status == 708;
    if (changed
        && (favorites.items.size() + favorites.groups.size() > kMaxEntries
            || m_server.storage().setFavorites(accountId, favorites) != StoreResult::Ok)) {
        status = operation == QLatin1String("additem") ? 701
            : operation == QLatin1String("addfolder")  ? 709
                                                       : 707;
    }
    session.sendResult(id, from, "qelu:favor", "<status>" + QByteArray::number(status) + "</status>");
}

int FavoritesService::apply(Favorites& f, const QString& operation, const XmlElement& data)
{
    const bool import = operation == QLatin1String("import") || operation == QLatin1String("merge");
    // Items of the text with their group, groups named by path.
    QList<FavoriteItem> items;
    QList<QByteArray> groups;
    bool tooLong = false;
    auto takeItem = [&](const XmlElement& e, const QByteArray& group, bool inGroup) {
        FavoriteItem item;
        item.groupPath = group;
        item.name = e.attribute(QStringLiteral("name")).toUtf8();
        item.url = e.attribute(QStringLiteral("url")).toUtf8();
        if (inGroup && !import) {
            item.url = unescapeOnce(item.url);
        }
        tooLong = tooLong || item.name.size() > kMaxTextBytes || item.url.size() > kMaxTextBytes;
        items.append(item);
    };
    for (const auto& child : data.children) {
        if (child->name == QLatin1String("item")) {
            takeItem(*child, QByteArray(), false);
        } else if (child->name == QLatin1String("group")) {
            const QByteArray path = normalizedPath(child->attribute(QStringLiteral("name")).toUtf8());
            tooLong = tooLong || path.size() > kMaxTextBytes;
            groups.append(path);
            for (const auto& inner : child->children) {
                if (inner->name == QLatin1String("item")) {
                    takeItem(*inner, path, true);
                }
            }
        }
    }
    if (tooLong) {
        return import ? 707 : (operation == QLatin1String("addfolder") ? 709 : 701);
    }
    if (import) {
        for (const QByteArray& g : groups) {
            if (!g.isEmpty()) {
                ensureGroup(f, g);
            }
        }
        for (const FavoriteItem& item : items) {
            if (item.name.isEmpty() || item.url.isEmpty()) {
                continue;
            }
            ensureGroup(f, item.groupPath);
            const bool known = std::any_of(f.items.cbegin(), f.items.cend(),
                [&](const FavoriteItem& i) { return i.groupPath == item.groupPath && i.name == item.name; });
            if (!known) {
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
        if (!f.items.contains(items[0])) {
            f.items.append(items[0]);
        }
        return 700;
    }
    if (operation == QLatin1String("addfolder")) {
        if (groups.size() != 1 || groups[0].isEmpty() || groups[0].split('\\').contains(QByteArray())) {
            return 709;
        }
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
        f.groups.removeIf([&](const QByteArray& g) { return inGroupTree(g, path); });
        f.items.removeIf([&](const FavoriteItem& i) { return inGroupTree(i.groupPath, path); });
        return 704;
    }
    return 701;
}

} // namespace qelu::service
