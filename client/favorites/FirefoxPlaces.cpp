#include "favorites/FirefoxPlaces.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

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

QString connectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("qelu-places-%1").arg(counter.fetchAndAddRelaxed(1));
}

BookmarkRead readCopy(const QString& copy)
{
    const QString name = connectionName();
    BookmarkRead result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(copy);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) {
            result.error = QStringLiteral("无法打开 Firefox 书签数据库：%1").arg(db.lastError().text());
        } else {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            const bool ran = query.exec(
                QStringLiteral("SELECT b.id, b.type, b.parent, b.title, p.url, b.guid FROM moz_bookmarks b "
                               "LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position, b.id"));
            if (!ran) {
                const QString why = query.lastError().text();
                result.error = why.contains(QLatin1String("locked"), Qt::CaseInsensitive)
                    ? QStringLiteral("Firefox 书签数据库被锁定，请关闭 Firefox 后重试。")
                    : QStringLiteral("这不是可读的 Firefox 书签数据库（places.sqlite）：%1").arg(why);
            } else {
                QList<Row> rows;
                while (query.next()) {
                    rows.append({ query.value(0).toLongLong(), query.value(1).toInt(),
                        query.value(2).toLongLong(), query.value(3).toString(), query.value(4).toString(),
                        query.value(5).toString() });
                }
                if (query.lastError().isValid()) {
                    result.error
                        = QStringLiteral("Firefox 书签数据库已损坏：%1").arg(query.lastError().text());
                }
                QHash<qint64, QList<const Row*>> children;
                QHash<QString, const Row*> byGuid;
                for (const Row& row : rows) {
                    children[row.parent].append(&row);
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
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

namespace FirefoxPlaces {

BookmarkRead read(const QString& placesPath)
{
    const QFileInfo info(placesPath);
    if (!info.isFile()) {
        return BookmarkRead::failed(QStringLiteral("找不到 Firefox 书签数据库：%1").arg(placesPath));
    }
    QFile header(placesPath);
    if (!header.open(QIODevice::ReadOnly)) {
        return BookmarkRead::failed(
            QStringLiteral("无法读取 Firefox 书签数据库：%1").arg(header.errorString()));
    }
    if (!header.read(16).startsWith("SQLite format 3")) {
        return BookmarkRead::failed(
            QStringLiteral("这不是可读的 Firefox 书签数据库（places.sqlite）：文件不是 SQLite 数据库"));
    }
    header.close();
    QTemporaryDir folder;
    if (!folder.isValid()) {
        return BookmarkRead::failed(QStringLiteral("无法建立临时文件夹"));
    }
    const QString copy = folder.filePath(QStringLiteral("places.sqlite"));
    if (!QFile::copy(placesPath, copy)) {
        return BookmarkRead::failed(QStringLiteral("无法复制 Firefox 书签数据库：%1").arg(placesPath));
    }
    for (const char* companion : { "-wal", "-journal" }) {
        const QString from = placesPath + QLatin1String(companion);
        if (QFileInfo::exists(from) && !QFile::copy(from, copy + QLatin1String(companion))) {
            return BookmarkRead::failed(QStringLiteral("无法复制 Firefox 书签数据库：%1").arg(from));
        }
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return readCopy(copy);
}

} // namespace FirefoxPlaces
