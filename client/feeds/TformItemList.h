#pragma once

#include "common/Clock.h"
#include "feeds/ItemListModel.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QListView;
class SideWindowDock;

namespace feeds {

class TformItemContent;

// "内容列表": the items of one channel beside the channel window (or the main window), each
// with its age, read ones in grey. Moving the pointer over the list selects the row under
// it; pressing a row shows the item in the content view beside the list and marks it read.
// The list is filled from the item file every time a channel is opened.
class TformItemList : public QWidget {
    Q_OBJECT
public:
    explicit TformItemList(const Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~TformItemList() override;

    // Fills the list from the channel's item file and slides it in beside `anchor`.
    void openChannel(qint32 channelId, const QString& title, const QString& itemFilePath, QWidget* anchor);
    // Slides the list and the content view away.
    void closeList();
    // Fills the list again from the same file (a fetch or "全部标为已读" changed it); the
    // selected row stays selected when it is still there.
    void reload();
    // Opens the row's item in the content view (what pressing the row does).
    void openItem(int row);

    qint32 channelId() const { return m_channelId; }
    ItemListModel* model() const { return m_model; }
    QListView* view() const { return m_view; }
    TformItemContent* content() const { return m_content; }

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dockBeside(QWidget* anchor);

    qint32 m_channelId = -1;
    ItemListModel* m_model = nullptr;
    QListView* m_view = nullptr;
    QLabel* m_caption = nullptr;
    TformItemContent* m_content = nullptr;
    QPointer<QWidget> m_anchor;
    SideWindowDock* m_dock = nullptr; // beside the anchor
    SideWindowDock* m_contentDock = nullptr; // the content view beside this list
};

} // namespace feeds
