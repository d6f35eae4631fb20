#pragma once

#include "common/Clock.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace feeds {

// One row of the item list: an item of the channel's item file, or a placeholder that
// stands for a channel not yet fetched or without items.
struct TItem {
    QString title; // the item's title; for a placeholder, its text
    QString link;
    QString date; // as stored in the item file
    QString description; // HTML
    bool read = false;
    bool placeholder = false;
    QByteArray fileTitle; // title and date as bytes of the file: what marking read matches
    QByteArray fileDate;
};

// The items of one channel's item file, newest first, with their ages.
//   no file:           one placeholder row "正在为您抓取内容，请先看其它资讯"
//   an empty file:     one placeholder row "该页没有内容可显示"
//   unreadable file:   no rows; load() says so (the window shows "文件访问冲突")
// Reading and marking hold the file's ItemFileLock (through ItemFile), so a fetch
// rewriting the same file is waited for rather than seen half done.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        AgeRole = Qt::UserRole + 1, // "30分钟前", "2天前", a date, or empty
        ReadRole,
        PlaceholderRole,
        LinkRole,
    };
    enum class Load { Listed, Waiting, Empty, Conflict };

    static inline const QString WaitingText = QStringLiteral("正在为您抓取内容，请先看其它资讯");
    static inline const QString EmptyText = QStringLiteral("该页没有内容可显示");
    static inline const QString ConflictText = QStringLiteral("文件访问冲突");
    static inline const QString UntitledText = QStringLiteral("无标题  ");

    explicit ItemListModel(const Clock& clock = Clock::system(), QObject* parent = nullptr);

    // Fills the list from the item file at `path`.
    Load load(const QString& path);
    const QString& path() const { return m_path; }

    const TItem& item(int row) const { return m_items.at(row); }
    QString ageOf(int row) const;

    // The user opened the row: an unread item becomes read, here and in the file (every
    // record of the same title and date). Placeholders are never marked. Returns whether
    // anything changed.
    bool markRead(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void setRows(QList<TItem> items);

    const Clock& m_clock;
    QString m_path;
    QList<TItem> m_items;
    QList<QString> m_ages;
};

} // namespace feeds
