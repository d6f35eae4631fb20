#pragma once

#include <QObject>

namespace feeds {

class FeedController;
class OpmlImportPanel;
class TformItemList;

// The windows a channel opens and the OPML import and export, plugged into the channel
// tree's controller: a clicked channel lists its items beside the channel window, a fetch
// or "全部标为已读" of the listed channel fills the list again, "导入列表" and "导出OPML"
// read and write subscription lists through the tree's requests and answers.
class FeedReaderWindows : public QObject {
    Q_OBJECT
public:
    explicit FeedReaderWindows(FeedController& feeds, QObject* parent = nullptr);
    ~FeedReaderWindows() override;

    TformItemList* itemList() const { return m_list; }
    OpmlImportPanel* importPanel() const { return m_import; }

    // "导出OPML" to the given file, without asking (also for tests).
    bool exportTo(const QString& path) const;

private:
    void refreshIfListed(qint32 channelId);

    FeedController& m_feeds;
    TformItemList* m_list = nullptr;
    OpmlImportPanel* m_import = nullptr;
};

} // namespace feeds
