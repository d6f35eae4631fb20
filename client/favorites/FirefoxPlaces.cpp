/*
 * Reads Firefox bookmarks from a private copy of places.sqlite made by SqliteCopy. read turns each
 * copy failure into a message and otherwise hands the copy to readCopy. readCopy loads every
 * moz_bookmarks row with its URL in one query and indexes the rows by parent and by guid. folderOf
 * then builds each listed root's folder from the parent index.
 */
#include "favorites/FirefoxPlaces.h"

#include "common/SqliteCopy.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// One moz_bookmarks row. url is empty for rows with no moz_places match, such as folders, because
// the LEFT JOIN yields null there.
struct Row {
    qint64 id = 0;
    int type = 0;
    qint64 parent = 0;
    QString title;
    QString url;
    QString guid;
};

const QList<std::pair<const char*, QString>>& roots()
{
    // The order of this list is the order of the top-level groups. Roots not listed here are never
    // reached.
    static const QList<std::pair<const char*, QString>> list {
        { "menu________", QStringLiteral("书签菜单") },
        { "toolbar_____", QStringLiteral("书签工具栏") },
        { "unfiled_____", QStringLiteral("其他书签") },
        { "mobile______", QStringLiteral("移动设备书签") },
    };
    return list;
}

constexpr int MaxDepth = 64;

BookmarkFolder folderOf(
    qint64 id, const QString& name, const QHash<qint64, QList<const Row*>>& children, int depth)
{
    BookmarkFolder folder;
    folder.name = name;
    if (depth > MaxDepth) {
        return folder;
    }
    for (const Row* row : children.value(id)) {
        // Bookmarks (type 1) are kept unless they are place: queries, folders (type 2) are read
        // recursively, and every other type, separators included, is skipped.
        if (row->type == 1) {
            if (!row->url.startsWith(QLatin1String("place:"))) {
                folder.links.append({ row->title, row->url });
            }
        } else if (row->type == 2) {
            folder.folders.append(folderOf(row->id, row->title, children, depth + 1));
        }
    }
    return folder;
}

BookmarkRead readCopy(const SqliteCopy& copy)
{
    BookmarkRead result;
    QSqlDatabase db = copy.database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool ran = query.exec(
        QStringLiteral("SELECT b.id, b.type, b.parent, b.title, p.url, b.guid FROM moz_bookmarks b "
                       "LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position, b.id"));
    if (!ran) {
        const QString why = query.lastError().text();
        // An error that mentions "locked" gets its own advice to close Firefox. Any other error is
        // shown as the file not being a readable places database.
        result.error = why.contains(QLatin1String("locked"), Qt::CaseInsensitive)
            ? QStringLiteral("Firefox 书签数据库被锁定，请关闭 Firefox 后重试。")
            : QStringLiteral("这不是可读的 Firefox 书签数据库（places.sqlite）：%1").arg(why);
    } else {
        QList<Row> rows;
        while (query.next()) {
            rows.append({ query.value(0).toLongLong(), query.value(1).toInt(), query.value(2).toLongLong(),
                query.value(3).toString(), query.value(4).toString(), query.value(5).toString() });
        }
        // An error while stepping through the rows marks the result failed, yet the rows already
        // read are still built into folders below.
        if (query.lastError().isValid()) {
            result.error = QStringLiteral("Firefox 书签数据库已损坏：%1").arg(query.lastError().text());
        }
        // The hashes hold pointers into rows, which is complete before they are taken and is not
        // changed afterwards. Because rows arrive ordered by parent and position, each parent's
        // list follows the folder's own order.
        QHash<qint64, QList<const Row*>> children;
        QHash<QString, const Row*> byGuid;
        for (const Row& row : rows) {
            children[row.parent].append(&row);
            // If two rows share a guid, the later one replaces the earlier.
            byGuid.insert(row.guid, &row);
        }
        for (const auto& [guid, title] : roots()) {
            if (const Row* root = byGuid.value(QLatin1String(guid))) {
                BookmarkFolder folder = folderOf(root->id, title, children, 0);
                if (folder.linkCount() > 0 || !folder.folders.isEmpty()) {
                    result.top.folders.append(std::move(folder));
                }
            }
        }
    }
    return result;
}

} // namespace

namespace FirefoxPlaces {

BookmarkRead read(const QString& placesPath)
{
    const SqliteCopy copy(placesPath);
    switch (copy.failure()) {
    case SqliteCopy::Failure::None:
        return readCopy(copy);
    case SqliteCopy::Failure::Missing:
        return BookmarkRead::failed(QStringLiteral("找不到 Firefox 书签数据库：%1").arg(placesPath));
    case SqliteCopy::Failure::Unreadable:
        return BookmarkRead::failed(QStringLiteral("无法读取 Firefox 书签数据库：%1").arg(copy.detail()));
    case SqliteCopy::Failure::NotSqlite:
        return BookmarkRead::failed(
            QStringLiteral("这不是可读的 Firefox 书签数据库（places.sqlite）：文件不是 SQLite 数据库"));
    case SqliteCopy::Failure::CopyFailed:
        return BookmarkRead::failed(QStringLiteral("无法复制 Firefox 书签数据库：%1").arg(copy.detail()));
    // OpenFailed, like any value not listed, falls to the final return.
    case SqliteCopy::Failure::OpenFailed:
        break;
    }
    return BookmarkRead::failed(QStringLiteral("无法打开 Firefox 书签数据库：%1").arg(copy.detail()));
}

} // namespace FirefoxPlaces
