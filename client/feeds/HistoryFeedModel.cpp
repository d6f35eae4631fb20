/*
 * Keeps the history-search finds as a flat, checkable list for a Qt view, newest first, while the
 * ini file stores them oldest first; reset() and uncheckedFileOrder() reverse between the two
 * orders. Each row holds a feed and its check mark. setData, setChecked and setAllChecked change
 * marks and emit dataChanged for the check role only. removeChecked drops the marked rows, sending
 * one remove notification per row.
 */
#include "feeds/HistoryFeedModel.h"

#include <algorithm>

namespace feeds {

int HistoryFeedModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant HistoryFeedModel::data(const QModelIndex& index, int role) const
{
    // Invalid indexes and indexes that have a parent give an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.feed.title;
    case Qt::ToolTipRole:
    // The tool tip and UrlRole both give the feed's address.
    case UrlRole:
        return row.feed.url;
    case Qt::CheckStateRole:
        return row.checked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool HistoryFeedModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    // Any value other than Qt::Checked unchecks the row. True is returned even when the mark does
    // not change, though setChecked then emits nothing.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags HistoryFeedModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void HistoryFeedModel::reset(const QList<TRss>& fileOrder)
{
    beginResetModel();
    m_rows.clear();
    // Reversed: a file list [A, B, C] becomes rows C, B, A.
    for (auto it = fileOrder.crbegin(); it != fileOrder.crend(); ++it) {
        m_rows.append({ *it, false });
    }
    endResetModel();
}

bool HistoryFeedModel::contains(const QString& url) const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const Row& row) { return row.feed.url == url; });
}

bool HistoryFeedModel::prepend(const TRss& feed)
{
    // A repeated address adds no row and returns false. The check scans every row.
    if (contains(feed.url)) {
        return false;
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend({ feed, false });
    endInsertRows();
    return true;
}

void HistoryFeedModel::setChecked(int row, bool checked)
{
    // A row out of range, or a mark that does not change, emits nothing.
    if (row < 0 || row >= m_rows.size() || m_rows[row].checked == checked) {
        return;
    }
    m_rows[row].checked = checked;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, { Qt::CheckStateRole });
}

void HistoryFeedModel::setAllChecked(bool checked)
{
    for (Row& row : m_rows) {
        row.checked = checked;
    }
    if (!m_rows.isEmpty()) {
        // One signal covers every row, including rows whose mark was already set.
        emit dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), { Qt::CheckStateRole });
    }
}

QList<TRss> HistoryFeedModel::checked() const
{
    QList<TRss> feeds;
    for (const Row& row : m_rows) {
        if (row.checked) {
            feeds.append(row.feed);
        }
    }
    return feeds;
}

QList<TRss> HistoryFeedModel::uncheckedFileOrder() const
{
    QList<TRss> feeds;
    // Walks the rows backwards to restore the file's order: rows C (checked), B, A give [A, B].
    for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it) {
        if (!it->checked) {
            feeds.append(it->feed);
        }
    }
    return feeds;
}

void HistoryFeedModel::removeChecked()
{
    // Removing from the end keeps the numbers of rows not yet visited valid after each removeAt.
    for (int row = static_cast<int>(m_rows.size()) - 1; row >= 0; --row) {
        if (m_rows[row].checked) {
            beginRemoveRows(QModelIndex(), row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
}

} // namespace feeds
