#pragma once
// The channel window "资讯列表": a borderless side window beside the main window with the
// header "订阅聚好看", the channel tree TreeChannel (groups and channels), its popup menu
// popTree, the links "添加频道", "添加分组", "导入列表" at the bottom and a menu of the
// window (refresh interval, refresh now, OPML export). It renders the ChannelTreeModel and
// says what the user asked for; FeedController acts on it.

#include "feeds/ChannelTreeModel.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QTreeView;
class LinkLabel;

namespace feeds {

class TformRSS : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshChoices[] = { 0, 15, 30, 60, 120 }; // minutes, 0 = off

    explicit TformRSS(ChannelTreeModel& model, QWidget* parent = nullptr);

    QTreeView* tree() const { return TreeChannel; }
    QMenu* popupMenu() const { return popTree; }
    QMenu* windowMenu() const { return m_windowMenu; }
    // "正在加载列表请稍后----" while the list loads.
    void setLoading(bool loading);
    bool isLoading() const;
    // The refresh interval the menu shows as chosen.
    void setRefreshMinutes(int minutes);
    // Prepares popTree for the node (an invalid index: nothing selected) as it opens.
    void preparePopup(const QModelIndex& index);
    // The node the popup menu was opened on.
    QModelIndex popupIndex() const { return m_popupIndex; }

signals:
    void channelClicked(qint32 channelId);
    void addChannelClicked();
    void addGroupClicked();
    void importClicked();
    void exportClicked();
    void closeClicked();
    void editRequested(const QModelIndex& index);
    void deleteRequested(const QModelIndex& index);
    void markAllReadRequested(const QModelIndex& index);
    void refreshNowRequested();
    void refreshMinutesChosen(int minutes);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TreeChannelClick(const QModelIndex& index);
    void buildMenus();

    ChannelTreeModel& m_model;
    QLabel* m_header = nullptr;
    QLabel* m_loading = nullptr;
    QTreeView* TreeChannel = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_menuButton = nullptr;
    LinkLabel* LinkAddChannel = nullptr;
    LinkLabel* LinkAddGroup = nullptr;
    LinkLabel* LinkImport = nullptr;
    QMenu* popTree = nullptr;
    QAction* edit = nullptr;
    QAction* deletemenuitem = nullptr;
    QAction* markAllRead = nullptr;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_refreshActions;
    QModelIndex m_popupIndex;
};

} // namespace feeds
