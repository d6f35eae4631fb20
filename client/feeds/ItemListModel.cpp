/*
 * Builds list rows from a channel's item file and keeps each row's age text alongside it. load()
 * maps the file's status to rows: one placeholder for a missing or empty file, no rows for a read
 * failure, and otherwise one row per record. Record text is converted from GBK, while the raw
 * title and date bytes are kept. setRows computes all ages once per reset, so data() and ageOf
 * only look them up. markRead updates every matching row first and then the file.
 */
#include "feeds/ItemListModel.h"

#include "common/AgeText.h"
#include "common/IMConvert.h"
#include "feeds/ItemFile.h"
#include "feeds/TTimeParser.h"

namespace feeds {

ItemListModel::ItemListModel(const Clock& clock, QObject* parent)
    : QAbstractListModel(parent)
    , m_clock(clock)
{
}

ItemListModel::Load ItemListModel::load(const QString& path)
{
    m_path = path;
    RecItems records;
    // ItemFile::kMaxItems caps how many records are read.
    switch (ItemFile::read(path, &records, ItemFile::kMaxItems)) {
    case ItemFile::Status::Missing:
        // The placeholder's text sits in title, and the placeholder flag keeps it from being
        // marked read and from showing an age or tooltip.
        setRows({ TItem { WaitingText, {}, {}, {}, false, true, {}, {} } });
        return Load::Waiting;
    case ItemFile::Status::Failed:
        // No rows are shown; the caller learns of the failure from the returned Load::Conflict.
        setRows({});
        return Load::Conflict;
    case ItemFile::Status::Ok:
        break;
    }
    if (records.isEmpty()) {
        setRows({ TItem { EmptyText, {}, {}, {}, false, true, {}, {} } });
        return Load::Empty;
    }
    QList<TItem> items;
    items.reserve(records.size());
    for (const RecItem& record : records) {
        items.append({ IMConvert::fromGbk(record.title), IMConvert::fromGbk(record.link),
            IMConvert::fromGbk(record.date), IMConvert::fromGbk(record.description), record.read, false,
            record.title, record.date });
    }
    setRows(std::move(items));
    return Load::Listed;
}

void ItemListModel::setRows(QList<TItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    // m_ages is rebuilt inside the same reset, so it stays index-aligned with m_items.
    // Placeholders get an empty age, which the delegate does not draw.
    m_ages.clear();
    m_ages.reserve(m_items.size());
    const TTimeParser& dates = TTimeParser::instance();
    for (const TItem& item : m_items) {
        m_ages.append(
            item.placeholder ? QString() : AgeText::ageText(dates.normalize(item.fileDate), m_clock));
    }
    endResetModel();
}

QString ItemListModel::ageOf(int row) const
{
    // value() returns an empty string for an out-of-range row.
    return m_ages.value(row);
}

bool ItemListModel::markRead(int row)
{
    if (row < 0 || row >= m_items.size() || m_items[row].placeholder || m_items[row].read) {
        return false;
    }
    const QByteArray title = m_items[row].fileTitle;
    const QByteArray date = m_items[row].fileDate;
    // Every row with the same title and date bytes is marked, so the list agrees with the file,
    // where every record of that title and date becomes read. Each changed row reports only
    // ReadRole.
    for (int i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].placeholder && m_items[i].fileTitle == title && m_items[i].fileDate == date) {
            m_items[i].read = true;
            emit dataChanged(index(i), index(i), { ReadRole });
        }
    }
    ItemFile::markRead(m_path, title, date);
    return true;
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size()) {
        return {};
    }
    const TItem& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        if (item.placeholder) {
            return item.title;
        }
        // An untitled item shows UntitledText, while a placeholder always shows its own text.
        return item.title.isEmpty() ? UntitledText : item.title;
    case Qt::ToolTipRole:
        return item.placeholder ? QVariant() : QVariant(item.title);
    case AgeRole:
        return m_ages.value(index.row());
    case ReadRole:
        return item.read;
    case PlaceholderRole:
        return item.placeholder;
    case LinkRole:
        return item.link;
    default:
        return {};
    }
}

} // namespace feeds
