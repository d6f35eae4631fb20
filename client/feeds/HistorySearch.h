#pragma once
// The browsing-history search behind the window TformHistory: starts, pauses, continues and
// restarts the scan (TFetchHistory), keeps the list of feeds found (HistoryFeedModel, kept in
// history.ini), and adds the checked ones to the channel tree through the service. Plain
// logic: the window renders view() and forwards its buttons.
//
//   main window's "搜索历史记录"  searchClicked(): a scan unless one exists; the window shows
//   timer after sign-in          timerFired(): the first time asks whether the history may be
//                                searched (the answer is kept in history.ini); a scan unless
//                                one exists or the user said no; the window shows when done
//   btnStop "暂停搜索"/"继续搜索"  stopClicked(): pause (the pages not checked wait in the
//                                file) / continue with them
//   btnCancel "重新搜索"          searchAgainClicked(): the file goes (but the privacy answer),
//                                a new scan reads the history again
//   SelectButton                 selectClicked(): "全部选择" <-> "全部取消"
//   btnConfirm "添加资讯"          confirmClicked(): the checked feeds are sent (add mode
//                                "discovery"); the unchecked stay in the file
// The service's answers come back from ChannelTreeSync as channelsAdded() and channelRefused().

#include "common/BrowserProfiles.h"
#include "common/Clock.h"
#include "feeds/HistoryFeedModel.h"
#include "feeds/HistoryIni.h"
#include "feeds/PagePolicy.h"

#include <QObject>

#include <functional>
#include <memory>

namespace feeds {

class ChannelTreeSync;
class TFetchHistory;

class HistorySearch : public QObject {
    Q_OBJECT
public:
    struct View {
        QString state; // lblState
        int progress = 0; // ProgressBar1
        int progressMax = 0;
        bool progressVisible = true;
        QString stopCaption = QStringLiteral("暂停搜索");
        bool stopEnabled = true;
        bool confirmEnabled = true;
        QString selectCaption = QStringLiteral("全部选择");
    };
    struct Options {
        PagePolicy policy; // tests allow loopback here
        std::function<QList<BrowserProfile>()> profiles = [] { return BrowserProfiles::findForUser(); };
        const Clock* clock = &Clock::system();
    };

    static QString searchingText() { return QStringLiteral("正在搜索中,请耐心等待或进行其他操作!"); }
    static QString pausedText() { return QStringLiteral("搜索暂停"); }
    static QString finishedText() { return QStringLiteral("查找已完成"); }

    // iniPath: history.ini of the signed-in user (empty: none signed in), asked at each start.
    HistorySearch(ChannelTreeSync& sync, std::function<QString()> iniPath, QObject* parent = nullptr);
    HistorySearch(ChannelTreeSync& sync, std::function<QString()> iniPath, Options options, QObject* parent = nullptr);
    ~HistorySearch() override;

    HistoryFeedModel& model() { return m_model; }
    const View& view() const { return m_view; }
    HistoryIni& ini() { return m_ini; }
    bool scanExists() const { return m_scan != nullptr; }

    void searchClicked();
    void timerFired();
    void stopClicked();
    void searchAgainClicked();
    void selectClicked();
    void confirmClicked();
    void signedOut();

    void channelsAdded(int count);
    void channelRefused();

signals:
    void viewChanged();
    void showWanted(); // show the window and bring it to the front
    void pageChecked(const QString& url);
    void scanFinished();

private:
    void startUnlessExists();
    void stopScan();
    void onFinished();
    void post(quint64 scan, std::function<void()> change);
    void changed() { emit viewChanged(); }

    ChannelTreeSync& m_sync;
    std::function<QString()> m_iniPath;
    Options m_options;
    HistoryFeedModel m_model;
    HistoryIni m_ini;
    View m_view;
    std::unique_ptr<TFetchHistory> m_scan;
    quint64 m_scanNumber = 0;
    int m_added = 0;
    int m_expected = 0;
};

} // namespace feeds
