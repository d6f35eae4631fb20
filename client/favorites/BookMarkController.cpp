/*
 * Keeps the favorites in three forms that must agree: the parsed tree, the flat lists of favorites
 * and groups with their count, and the model, which shows either the tree or a flat search result.
 * The service's text enters through rebuild, which replaces all three. Local adds and deletes
 * change the lists and the nodes at once, send a request text through send, and write the tree
 * back into m_lastText. While searching, the model shows m_searchRoot, so tree nodes are edited
 * directly rather than through the model, and ending a search rebuilds from m_lastText.
 */
#include "favorites/BookMarkController.h"

#include "common/IniFile.h"
#include "common/Prompter.h"
#include "favorites/ImportText.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

// Gathers every group node whose GroupPath equals groupPath, descending through groups at every
// depth; favorites are never collected or entered.
void collectNodes(BookMarkNode* node, const QString& groupPath, QList<BookMarkNode*>& out)
{
    for (const auto& child : node->children) {
        if (!child->isFavorite()) {
            if (child->item->GroupPath == groupPath) {
                out.append(child.get());
            }
            collectNodes(child.get(), groupPath, out);
        }
    }
}

// Gathers every node showing exactly this item, compared by pointer; a matching node's own
// children are not searched, so no gathered node lies inside another.
void collectItemNodes(BookMarkNode* node, const TBookMarkItem* item, QList<BookMarkNode*>& out)
{
    for (const auto& child : node->children) {
        if (child->item.get() == item) {
            out.append(child.get());
        } else {
            collectItemNodes(child.get(), item, out);
        }
    }
}

// Turns a node into a folder: the node's title becomes the name, its favorite children become
// links in shown order, and its group children become subfolders, built recursively.
BookmarkFolder folderOf(const BookMarkNode& node)
{
    BookmarkFolder folder;
    folder.name = node.item->Title;
    for (const auto& child : node.children) {
        if (child->isFavorite()) {
            folder.links.append({ child->item->Title, child->item->Url });
        }
    }
    // Groups stand first among the children, the latest added first; the folder lists them
    // in the order the service keeps them.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
        if (!(*it)->isFavorite()) {
            folder.folders.append(folderOf(**it));
        }
    }
    return folder;
}

} // namespace

BookMarkController::BookMarkController(Requests requests, QObject* parent)
    : QObject(parent)
    , m_requests(std::move(requests))
{
    // The tree starts with an empty root item, so adds have a parent before any content arrives.
    m_tree.root = std::make_unique<BookMarkNode>(std::make_shared<TBookMarkItem>());
}

BookMarkController::~BookMarkController() = default;

void BookMarkController::requestContent()
{
    // Import stays disabled until rebuild enables it again when the content arrives.
    setImportEnabled(false);
    if (m_requests.getContent) {
        m_requests.getContent();
    }
}

void BookMarkController::reset()
{
    // The model is detached first, so it never holds a pointer into the search root or the tree
    // freed below.
    m_model.show(nullptr, QString());
    m_searchRoot.reset();
    m_tree = FavoritesTree();
    m_tree.root = std::make_unique<BookMarkNode>(std::make_shared<TBookMarkItem>());
    m_favorites.clear();
    m_groups.clear();
    m_total = 0;
    m_lastText.clear();
    m_lastRequest.clear();
    m_searching = false;
    m_placeholderFlag = true;
    // Loading again until content arrives; resultArrived checks this after a failed import to
    // fetch the tree again.
    setLoading(true);
    setImportEnabled(true);
}

void BookMarkController::contentArrived(const QByteArray& utf8)
{
    rebuild(utf8, true);
}

void BookMarkController::rebuild(const QByteArray& utf8, bool offer)
{
    setLoading(false);
    m_lastText = utf8;
    m_searching = false;
    m_searchRoot.reset();
    // Detached before m_tree is replaced, as in reset, because the assignment frees the old nodes.
    m_model.show(nullptr, QString());
    m_tree = FavoritesText::read(utf8);
    m_favorites = m_tree.favorites;
    m_groups = m_tree.groups;
    m_total = m_tree.total;
    // The caption counts the favorites, so 12 gives "12个收藏".
    m_model.show(m_tree.root.get(), QString::number(m_total) + QStringLiteral("个收藏"));
    if (offer) {
        offerImport();
    }
    setImportEnabled(true);
}

void BookMarkController::offerImport()
{
    // The offer is made only when a presence file is set and exists and its presence/FirstBookMark
    // value is true or absent.
    if (m_presenceFile.isEmpty() || !QFileInfo::exists(m_presenceFile)) {
        return;
    }
    IniFile ini;
    if (!ini.load(m_presenceFile) || !ini.boolValue("presence", "FirstBookMark", true)) {
        return;
    }
    // The flag is cleared and saved before the question, so the question comes at most once per
    // presence file, whatever the answer.
    ini.setRawValue("presence", "FirstBookMark", "0");
    ini.save(m_presenceFile, false);
    if (Prompter::instance().question(Caption,
            QStringLiteral("是否要将您PC机的收藏夹导入到手机随身携带您的收藏"), Prompter::Buttons::YesNo)
        == Prompter::Answer::Yes) {
        emit importOffered();
    }
}

QString BookMarkController::resultText(int code)
{
    switch (code) {
    case 701:
        return QStringLiteral("添加单个item失败");
    case 702:
        return QStringLiteral("不存在要删除的收藏文件");
    case 705:
        return QStringLiteral("所请求的分组不存在");
    case 707:
        return QStringLiteral("导入失败");
    case 709:
        return QStringLiteral("添加单个分组失败");
    case 710:
        return QStringLiteral("不存在要删除的收藏分组");
    default:
        return {};
    }
}

void BookMarkController::resultArrived(const QByteArray& body)
{
    bool ok = false;
    // The body must be just a number; anything else, an empty body included, is ignored and no
    // signal is sent.
    const int code = body.trimmed().toInt(&ok);
    if (!ok) {
        return;
    }
    emit resultReceived(code);
    // 706 means the import was accepted: the fresh tree is fetched, which keeps import disabled
    // until it arrives.
    if (code == 706) {
        requestContent();
        return;
    }
    const QString text = resultText(code);
    if (!text.isEmpty()) {
        message(text);
    }
    // 707, a failed import: the button is enabled again, and if no content has arrived yet the
    // tree is asked for again.
    if (code == 707) {
        setImportEnabled(true);
        if (m_loading) {
            requestContent();
        }
    }
}

bool BookMarkController::addFavorite(const QString& title, const QString& url, const QString& groupPath)
{
    if (title.isEmpty()) {
        message(QStringLiteral("标题不能为空"));
        return false;
    }
    if (url.isEmpty()) {
        message(QStringLiteral("网址不能为空"));
        return false;
    }
    // A title may repeat only in different groups; the check runs over all favorites, not only
    // those a search shows.
    const bool exists = std::any_of(m_favorites.cbegin(), m_favorites.cend(),
        [&](const TBookMarkItemRef& f) { return f->GroupPath == groupPath && f->Title == title; });
    if (exists) {
        message(groupPath.isEmpty() ? QStringLiteral("默认分组下已存在同名收藏，请重新命名")
                                    : QStringLiteral("所选分组下已存在同名收藏，请重新命名"));
        return false;
    }
    auto favorite
        = std::make_shared<TBookMarkItem>(TBookMarkItem { title, groupPath, url, searchKeyOf(title) });
    // Without a group the favorite goes at the end of the root.
    if (groupPath.isEmpty()) {
        m_model.append(m_tree.root.get(), favorite);
    } else {
        const QList<BookMarkNode*> nodes = groupNodes(groupPath);
        for (BookMarkNode* node : nodes) {
            // While searching, the model shows the search root and not these nodes, so they are
            // changed directly and the model is not told.
            if (m_searching) {
                node->append(favorite);
            } else {
                m_model.append(node, favorite);
            }
        }
    }
    m_favorites.append(favorite);
    ++m_total;
    // The request goes out after the local change; the service reports only failures.
    send(m_requests.addItem, FavoritesText::addItem(title, url, groupPath));
    refreshCaption();
    remember();
    return true;
}

bool BookMarkController::addGroup(const QString& name, const QString& parentPath)
{
    if (name.isEmpty()) {
        message(QStringLiteral("组名不能为空"));
        return false;
    }
    const QString path = parentPath + name + QLatin1Char('\\');
    const bool exists = std::any_of(m_groups.cbegin(), m_groups.cend(),
        [&](const TBookMarkItemRef& g) { return g->GroupPath == path && g->Title == name; });
    if (exists) {
        message(parentPath.isEmpty() ? QStringLiteral("所选默认下已存在同名分组，请重新命名")
                                     : QStringLiteral("所选分组下已存在同名分组，请重新命名"));
        return false;
    }
    // A group item carries no URL and no search key.
    auto group = std::make_shared<TBookMarkItem>(TBookMarkItem { name, path, QString(), QString() });
    const QList<BookMarkNode*> parents
        = parentPath.isEmpty() ? QList<BookMarkNode*> { m_tree.root.get() } : groupNodes(parentPath);
    for (BookMarkNode* node : parents) {
        if (m_searching) {
            node->insertFirst(group);
        } else {
            m_model.insertFirst(node, group);
        }
    }
    m_groups.append(group);
    send(m_requests.addGroup, FavoritesText::addGroup(name, parentPath));
    remember();
    return true;
}

bool BookMarkController::deleteNode(BookMarkNode* node)
{
    if (!node || !node->parent) {
        return false; // the root stays
    }
    const TBookMarkItemRef item = node->item;
    if (item->isFavorite()) {
        if (Prompter::instance().question(Caption,
                QStringLiteral("确定要删除收藏文件") + item->Title + QStringLiteral("吗?"),
                Prompter::Buttons::YesNo)
            != Prompter::Answer::Yes) {
            return false;
        }
        // The request is sent before the local lists change, built from the item's own values.
        send(m_requests.deleteItem, FavoritesText::deleteItem(*item));
        // The list entry is found by title, URL and group rather than by pointer, and only the
        // first match is removed.
        const auto found
            = std::find_if(m_favorites.begin(), m_favorites.end(), [&](const TBookMarkItemRef& f) {
                  return f->Title == item->Title && f->Url == item->Url && f->GroupPath == item->GroupPath;
              });
        if (found != m_favorites.end()) {
            m_favorites.erase(found);
        }
        removeNodesOf(item);
        --m_total;
    } else {
        if (Prompter::instance().question(Caption,
                QStringLiteral("确定要删除收藏分组") + item->Title + QStringLiteral("吗?"),
                Prompter::Buttons::YesNo)
            != Prompter::Answer::Yes) {
            return false;
        }
        const QString path = item->GroupPath;
        send(m_requests.deleteGroup, FavoritesText::deleteGroup(path));
        // Every group and favorite for which isInGroupTree holds against the deleted path is
        // removed, and the count drops by the favorites removed: 12 with 3 removed leaves 9.
        m_groups.removeIf([&](const TBookMarkItemRef& g) { return isInGroupTree(g->GroupPath, path); });
        const qsizetype before = m_favorites.size();
        m_favorites.removeIf([&](const TBookMarkItemRef& f) { return isInGroupTree(f->GroupPath, path); });
        m_total -= static_cast<int>(before - m_favorites.size());
        // Removing the group's nodes also frees every node below them.
        removeNodesOf(item);
    }
    refreshCaption();
    remember();
    return true;
}

void BookMarkController::removeNodesOf(const TBookMarkItemRef& item)
{
    // The same item can show in the whole tree and in a search result.
    QList<BookMarkNode*> nodes;
    collectItemNodes(m_tree.root.get(), item.get(), nodes);
    QList<BookMarkNode*> shown;
    if (m_searchRoot) {
        collectItemNodes(m_searchRoot.get(), item.get(), shown);
    }
    // The model removes whichever copies it shows, so the view is told of every row that goes.
    const QList<BookMarkNode*>& inModel = m_searching ? shown : nodes;
    for (BookMarkNode* node : inModel) {
        m_model.remove(node);
    }
    // While searching, the tree is not shown, so its nodes are erased from their parents without
    // the model; each erase frees the node and its subtree.
    if (m_searching) {
        for (BookMarkNode* node : nodes) {
            auto& siblings = node->parent->children;
            siblings.erase(siblings.begin() + node->row());
        }
    }
}

QList<BookMarkNode*> BookMarkController::groupNodes(const QString& path) const
{
    QList<BookMarkNode*> nodes;
    collectNodes(m_tree.root.get(), path, nodes);
    return nodes;
}

bool BookMarkController::searchChanged(const QString& text)
{
    const QString typed = text.trimmed();
    if (!typed.isEmpty()) {
        const QString upper = typed.toUpper();
        // A fresh flat root each time: the result holds only matching favorites, no groups, in
        // list order.
        m_searchRoot = std::make_unique<BookMarkNode>(std::make_shared<TBookMarkItem>());
        // The number of matches goes into the caption, so 3 gives "找到3个收藏".
        int found = 0;
        // The typed text and its upper case are both tried against the key, so typing "bd" matches
        // a key containing "BD".
        for (const TBookMarkItemRef& f : std::as_const(m_favorites)) {
            // The key holds a Chinese title's initials; the title itself finds it by name.
            if (f->SearchKey.contains(typed) || f->SearchKey.contains(upper)
                || f->Title.contains(typed, Qt::CaseInsensitive)) {
                m_searchRoot->append(f);
                ++found;
            }
        }
        m_searching = true;
        // Once a search has been shown, the next empty text asks for the placeholder.
        m_placeholderFlag = false;
        m_model.show(
            m_searchRoot.get(), QStringLiteral("找到") + QString::number(found) + QStringLiteral("个收藏"));
        return false;
    }
    if (m_searching) {
        // Leaving a search rereads m_lastText, which remember keeps in step with local changes;
        // the import is not offered again.
        rebuild(m_lastText, false);
    }
    // Empty texts alternate through the flag: after a search it is false, so the next empty text
    // returns true and sets it; after searchBoxCleared it is true, so the empty text returns false
    // and clears it.
    if (m_placeholderFlag) {
        m_placeholderFlag = false;
        return false;
    }
    m_placeholderFlag = true;
    return true;
}

bool BookMarkController::importBookmarks(const BookmarkFolder& source)
{
    // The current lists are passed along with the source; an empty text means nothing is new, as
    // the message tells the user.
    const QString text = ImportText::build(source, m_favorites, m_groups);
    if (text.isEmpty()) {
        message(QStringLiteral("您的本地收藏夹没有增加新的内容，不需导入!"));
        return false;
    }
    send(m_requests.backup, text);
    // Import stays disabled until the answer: 706 fetches the tree, whose arrival enables it
    // again, and 707 enables it directly.
    setImportEnabled(false);
    return true;
}

BookmarkFolder BookMarkController::asFolder() const
{
    // The root's own title becomes the top folder's name.
    return folderOf(*m_tree.root);
}

bool BookMarkController::isOpenable(const QString& url)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !address.host().isEmpty();
}

void BookMarkController::setLoading(bool loading)
{
    // Signals only on a real change, so listeners see each state once.
    if (m_loading != loading) {
        m_loading = loading;
        emit loadingChanged(loading);
    }
}

void BookMarkController::setImportEnabled(bool enabled)
{
    if (m_importEnabled != enabled) {
        m_importEnabled = enabled;
        emit importEnabledChanged(enabled);
    }
}

void BookMarkController::refreshCaption()
{
    // While searching, the root caption shows the number found, which this count must not
    // overwrite.
    if (!m_searching) {
        m_model.setCaption(QString::number(m_total) + QStringLiteral("个收藏"));
    }
}

void BookMarkController::remember()
{
    // A search ends by reading the last text again; it holds the local changes too, so
    // that a favorite just added does not vanish from the tree until the next answer.
    m_lastText = FavoritesText::write(*m_tree.root);
}

void BookMarkController::send(const std::function<void(const QString&)>& request, const QString& text)
{
    // The text is recorded even when no callback is set.
    m_lastRequest = text;
    if (request) {
        request(text);
    }
}

void BookMarkController::message(const QString& text)
{
    Prompter::instance().message(Caption, text, Prompter::Icon::Information);
}
