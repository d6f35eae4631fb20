#pragma once

#include "feeds/TRss.h"

#include <QAbstractListModel>
#include <QList>

namespace feeds {

// The feeds the browsing-history search found, each with its check mark (the window's
// TreeView1): the title is shown, the address is the tool tip, newest finds first.
class HistoryFeedModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { UrlRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The file's list (oldest first) shown newest first, none checked.
    void reset(const QList<TRss>& fileOrder);
    // A new find goes to the top, unless its address is listed.
    bool prepend(const TRss& feed);
    bool contains(const QString& url) const;
    void setAllChecked(bool checked);
    void setChecked(int row, bool checked);
    QList<TRss> checked() const;
    // The unchecked ones in the file's order (oldest first).
    QList<TRss> uncheckedFileOrder() const;
    void removeChecked();
    TRss feed(int row) const { return m_rows.at(row).feed; }

private:
    struct Row {
        TRss feed;
        bool checked = false;
    };
    QList<Row> m_rows;
};

} // namespace feeds
