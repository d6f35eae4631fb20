/*
 * Reads a Chromium "Bookmarks" JSON file into a folder tree. read checks that the file opens and
 * is not too large, parse checks the JSON and its roots object, and folderOf walks each root's
 * children recursively.
 */
#include "favorites/ChromiumBookmarks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int MaxDepth = 64;
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

BookmarkFolder folderOf(const QJsonObject& node, const QString& name, int depth)
{
    BookmarkFolder folder;
    folder.name = name;
    // Past MaxDepth a folder keeps its name but none of its children, so very deep nesting is cut
    // off instead of recursing without bound.
    if (depth > MaxDepth) {
        return folder;
    }
    const QJsonArray children = node.value(QLatin1String("children")).toArray();
    for (const QJsonValue& value : children) {
        const QJsonObject child = value.toObject();
        const QString type = child.value(QLatin1String("type")).toString();
        const QString childName = child.value(QLatin1String("name")).toString();
        // Children of any other type are skipped. So are array entries that are not objects,
        // because their type reads as empty.
        if (type == QLatin1String("url")) {
            folder.links.append({ childName, child.value(QLatin1String("url")).toString() });
        } else if (type == QLatin1String("folder")) {
            folder.folders.append(folderOf(child, childName, depth + 1));
        }
    }
    return folder;
}

} // namespace

namespace ChromiumBookmarks {

BookmarkRead parse(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        return BookmarkRead::failed(QStringLiteral("书签文件不是有效的 JSON（第 %1 个字符）：%2")
                                        .arg(error.offset)
                                        .arg(error.errorString()));
    }
    const QJsonObject roots = document.object().value(QLatin1String("roots")).toObject();
    // A document that is not an object, or that lacks roots or has it empty, is reported as
    // holding no Chromium bookmarks.
    if (roots.isEmpty()) {
        return BookmarkRead::failed(QStringLiteral("书签文件中没有 Chromium 书签（缺少 roots）"));
    }
    BookmarkRead result;
    const std::pair<const char*, QString> named[] = {
        { "bookmark_bar", QStringLiteral("书签栏") },
        { "other", QStringLiteral("其他书签") },
        { "synced", QStringLiteral("移动设备书签") },
    };
    for (const auto& [key, title] : named) {
        // A missing root reads as an empty object and gives an empty folder. The check below drops
        // it, along with any root that holds nothing.
        BookmarkFolder folder = folderOf(roots.value(QLatin1String(key)).toObject(), title, 0);
        if (folder.linkCount() > 0 || !folder.folders.isEmpty()) {
            result.top.folders.append(std::move(folder));
        }
    }
    return result;
}

BookmarkRead read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return BookmarkRead::failed(QStringLiteral("无法读取书签文件 %1：%2").arg(path, file.errorString()));
    }
    // The size is checked before readAll, so a file over 64 MiB is never loaded into memory.
    if (file.size() > MaxFileBytes) {
        return BookmarkRead::failed(QStringLiteral("书签文件太大：%1").arg(path));
    }
    return parse(file.readAll());
}

} // namespace ChromiumBookmarks
