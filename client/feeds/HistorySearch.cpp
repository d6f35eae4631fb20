/*
 * Drives the history scan for its window. It owns the scan object, the finds model and the
 * history.ini state, and turns button presses, the sign-in timer and the service's answers into
 * changes of a plain View, announced through viewChanged. Scan events are queued onto this
 * object's thread by post(), tagged with the scan number current when that scan started.
 * stopScan() bumps the number, so events still queued from a stopped scan are dropped. Adding
 * feeds counts answers: m_expected is set from the checked feeds, and channelsAdded/channelRefused
 * finish once the added count reaches what is still expected.
 */
#include "feeds/HistorySearch.h"

#include "common/Prompter.h"
#include "feeds/ChannelTreeSync.h"
#include "feeds/TFetchHistory.h"
#include "feeds/TFindFeed.h"
#include "net/ConnectionSettings.h"

#include <QPointer>

namespace feeds {

namespace {

const QString Caption = QStringLiteral("QeLu");
const QString SelectAll = QStringLiteral("全部选择");
const QString SelectNone = QStringLiteral("全部取消");
const QString Pause = QStringLiteral("暂停搜索");
const QString Continue = QStringLiteral("继续搜索");

QString addedText(int added)
{
    return QStringLiteral("成功添加了") + QString::number(added) + QStringLiteral(" 个资讯");
}

} // namespace

HistorySearch::HistorySearch(ChannelTreeSync& sync, std::function<QString()> iniPath, QObject* parent)
    : HistorySearch(sync, std::move(iniPath), Options(), parent)
{
}

HistorySearch::HistorySearch(
    ChannelTreeSync& sync, std::function<QString()> iniPath, Options options, QObject* parent)
    : QObject(parent)
    , m_sync(sync)
    , m_iniPath(std::move(iniPath))
    , m_options(std::move(options))
{
    connect(&m_sync, &ChannelTreeSync::discoveryChannelsAdded, this, &HistorySearch::channelsAdded);
    connect(&m_sync, &ChannelTreeSync::discoveryChannelRefused, this, &HistorySearch::channelRefused);
}

HistorySearch::~HistorySearch()
{
    stopScan();
}

void HistorySearch::post(quint64 scan, std::function<void()> change)
{
    // QPointer makes a queued call that runs after this object is destroyed do nothing.
    QPointer<HistorySearch> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, scan, change = std::move(change)] {
            // A change of a scan that was stopped since is dropped.
            if (self && self->m_scanNumber == scan && self->m_scan) {
                change();
            }
        },
        Qt::QueuedConnection);
}

void HistorySearch::startUnlessExists()
{
    // An existing scan is left alone. Otherwise the path is asked for again, so a different
    // signed-in user gets their own file.
    if (m_scan) {
        return;
    }
    const QString path = m_iniPath ? m_iniPath() : QString();
    if (path.isEmpty()) {
        return; // nobody signed in
    }
    // setPath() rereads the file, and the model then shows the finds stored there, newest first.
    m_ini.setPath(path);
    m_model.reset(m_ini.feeds());
    m_view.progress = 0;
    m_view.progressMax = 0;
    m_view.progressVisible = true;
    m_view.state = searchingText();
    changed();

    // The number is raised before the events are built; each lambda keeps the value for its own
    // scan.
    const quint64 scan = ++m_scanNumber;
    TFetchHistory::Setup setup;
    setup.profiles = m_options.profiles ? m_options.profiles() : QList<BrowserProfile>();
    setup.policy = m_options.policy;
    setup.fetch = TFindFeed::fetchOptions(ConnectionSettings::current(), m_options.policy);
    setup.clock = m_options.clock;
    TFetchHistory::Events events;
    events.pagesQueued = [this, scan](int pages) {
        post(scan, [this, pages] {
            m_view.progressMax = pages;
            m_view.progress = 0;
            changed();
        });
    };
    events.tenStarted = [this, scan] {
        post(scan, [this] {
            // Progress never passes the maximum: with 25 pages it goes 0, 10, 20, 25.
            m_view.progress = std::min(m_view.progress + 10, m_view.progressMax);
            changed();
        });
    };
    // prepend() ignores a feed whose address is already listed.
    events.found = [this, scan](const TRss& feed) { post(scan, [this, feed] { m_model.prepend(feed); }); };
    events.pageChecked
        = [this, scan](const QString& page) { post(scan, [this, page] { emit pageChecked(page); }); };
    events.finished = [this, scan] { post(scan, [this] { onFinished(); }); };
    m_scan = std::make_unique<TFetchHistory>(m_ini, std::move(setup), std::move(events));
}

void HistorySearch::stopScan()
{
    if (m_scan) {
        m_scan->stop();
        m_scan.reset();
    }
    // Raised even without a scan, so any change still queued is dropped.
    ++m_scanNumber;
}

void HistorySearch::onFinished()
{
    m_view.stopEnabled = false;
    m_view.confirmEnabled = true;
    m_view.state = finishedText();
    m_view.progressVisible = false;
    changed();
    emit showWanted();
    emit scanFinished();
}

void HistorySearch::searchClicked()
{
    // When a scan already existed, the state text is cleared instead of a new scan starting.
    const bool existed = m_scan != nullptr;
    startUnlessExists();
    if (existed) {
        m_view.state.clear();
    }
    m_view.confirmEnabled = true;
    m_view.stopCaption = Pause;
    changed();
    emit showWanted();
}

void HistorySearch::timerFired()
{
    const QString path = m_iniPath ? m_iniPath() : QString();
    // The timer does nothing while nobody is signed in or a scan exists.
    if (path.isEmpty() || m_scan) {
        return;
    }
    m_ini.setPath(path);
    // The question is asked only while no answer is stored; the answer is saved at once.
    if (m_ini.consent() == HistoryIni::Consent::NotAsked) {
        const Prompter::Answer answer = Prompter::instance().question(Caption,
            QStringLiteral("QeLu可以查看您最近20天在浏览器中访问过的网页，找出其中的RSS资讯供您订阅。"
                           "查找时会重新访问这些网页（本机和局域网内的网页除外）。\n\n"
                           "是否允许QeLu在每次登录后自动查找？（以后仍可随时点击“搜索历史记录”手动查找）"),
            Prompter::Buttons::YesNo);
        m_ini.setConsent(
            answer == Prompter::Answer::Yes ? HistoryIni::Consent::Allowed : HistoryIni::Consent::Refused);
    }
    // A refusal stops here. The search button still starts a scan, since searchClicked() does not
    // check consent.
    if (m_ini.consent() != HistoryIni::Consent::Allowed) {
        return;
    }
    startUnlessExists();
    m_view.confirmEnabled = true;
    changed();
}

void HistorySearch::stopClicked()
{
    // The button's caption decides the action. Pausing drops the scan, and its unchecked pages
    // stay in the file; continuing starts a new scan.
    if (m_view.stopCaption == Pause) {
        stopScan();
        m_view.confirmEnabled = true;
        m_view.progress = 0;
        m_view.state = pausedText();
        m_view.stopCaption = Continue;
    } else {
        startUnlessExists();
        m_view.confirmEnabled = true;
        m_view.stopCaption = Pause;
    }
    changed();
}

void HistorySearch::searchAgainClicked()
{
    stopScan();
    m_view.state.clear();
    m_view.progress = 0;
    const QString path = m_iniPath ? m_iniPath() : QString();
    if (!path.isEmpty()) {
        m_ini.setPath(path);
        // clear() removes the file but keeps the privacy answer.
        m_ini.clear();
    }
    m_view.stopEnabled = true;
    m_view.stopCaption = Pause;
    m_view.progressVisible = true;
    startUnlessExists();
    changed();
}

void HistorySearch::selectClicked()
{
    // The caption toggles with each press: a press showing SelectAll checks every row, and the
    // next one unchecks them.
    const bool all = m_view.selectCaption == SelectAll;
    m_model.setAllChecked(all);
    m_view.selectCaption = all ? SelectNone : SelectAll;
    changed();
}

void HistorySearch::confirmClicked()
{
    m_view.confirmEnabled = false;
    m_view.selectCaption = SelectAll;
    m_sync.setAddMode(ChannelTreeSync::AddMode::Discovery);
    m_added = 0;
    m_expected = 0;
    const QList<TRss> checked = m_model.checked();
    if (checked.isEmpty()) {
        // The view is announced before the message, so the window shows the disabled button while
        // the message is up; afterwards the button is enabled again.
        changed();
        Prompter::instance().message(
            Caption, QStringLiteral("请选择要添加的资讯!"), Prompter::Icon::Information);
        m_view.confirmEnabled = true;
        changed();
        return;
    }
    // Loads the user's file if none was loaded yet, so the remaining list goes to the right file.
    if (m_ini.path().isEmpty() && m_iniPath) {
        m_ini.setPath(m_iniPath());
    }
    // The unchecked finds are written back in file order, so the checked ones leave the file
    // before the service answers.
    m_ini.setFeeds(m_model.uncheckedFileOrder());
    QList<FeedRequests::NewChannel> channels;
    for (const TRss& feed : checked) {
        channels.append({ 0, feed.title, feed.url });
    }
    // Later answers are counted against this number.
    m_expected = static_cast<int>(channels.size());
    m_sync.requests().addChannels(channels);
    m_view.state = QStringLiteral("正在添加资讯，请稍候.....");
    m_model.removeChecked();
    changed();
}

void HistorySearch::channelsAdded(int count)
{
    // Answers that arrive while nothing is expected are ignored.
    if (m_expected <= 0) {
        return;
    }
    m_added += count;
    m_view.state = addedText(m_added);
    // With 3 expected, answers of 2 and then 1 finish on the second answer.
    if (m_added >= m_expected) {
        m_view.confirmEnabled = true;
        m_view.state.clear();
        m_expected = 0;
        changed();
        Prompter::instance().message(Caption,
            QStringLiteral("成功添加到您的手机，通过qelu您可以收到他们的更新提示，并且随时随地浏览。"),
            Prompter::Icon::Information);
        return;
    }
    changed();
}

void HistorySearch::channelRefused()
{
    if (m_expected <= 0) {
        return;
    }
    // A refusal lowers what is expected. For example, 3 expected with 2 added and one refused
    // gives 2 expected, and the add finishes.
    --m_expected;
    if (m_added >= m_expected) {
        m_view.confirmEnabled = true;
        m_view.state = addedText(m_added);
        m_expected = 0;
        changed();
        Prompter::instance().message(Caption,
            QStringLiteral("成功添加到您的手机，通过qelu您可以收到他们的更新提示，并且随时随地浏览"),
            Prompter::Icon::Information);
        return;
    }
    changed();
}

void HistorySearch::signedOut()
{
    stopScan();
    m_ini.setPath(QString());
    m_model.reset({});
    // The view returns to its defaults, including the captions.
    m_view = View();
    m_added = 0;
    m_expected = 0;
    changed();
}

} // namespace feeds
