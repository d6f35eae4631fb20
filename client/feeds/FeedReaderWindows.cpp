/*
 * Connects the channel controller to one item list window and one OPML import panel, both created
 * in the constructor without a Qt parent and deleted in the destructor. The controller's signals
 * drive the list: opening a channel fills it, and a fetch or mark-read of the channel it shows
 * reloads it. The panel's request callbacks forward to the controller's requests between
 * beginImport and endImport, and the tree's answers about groups go back to the panel. Each export
 * builds its outline afresh from the model.
 */
#include "feeds/FeedReaderWindows.h"

#include "feeds/ChannelTreeModel.h"
#include "feeds/ChannelTreeSync.h"
#include "feeds/FeedController.h"
#include "feeds/FeedRequests.h"
#include "feeds/OpmlImportPanel.h"
#include "feeds/TformItemList.h"
#include "feeds/TformRSS.h"

#include <QHash>

namespace feeds {

namespace {

// The channel tree as an OPML outline: top-level channels, then each group's channels.
OpmlOutlines outlinesOf(const ChannelTreeModel& model)
{
    OpmlOutlines outlines;
    // Group id 0 holds the channels outside any group; they come first as leaves, so a top channel
    // A and a group G holding B give [A, G{B}].
    for (const TRSSItem& channel : model.channelsOf(0)) {
        outlines.append({ channel.Name, channel.Url, {} });
    }
    for (const TRSSItem& group : model.groups()) {
        // A group becomes a folder outline with no address, and its channels become its children.
        OpmlOutline folder { group.Name, {}, {} };
        for (const TRSSItem& channel : model.channelsOf(group.GroupId)) {
            folder.children.append({ channel.Name, channel.Url, {} });
        }
        outlines.append(folder);
    }
    return outlines;
}

} // namespace

FeedReaderWindows::FeedReaderWindows(FeedController& feeds, QObject* parent)
    : QObject(parent)
    , m_feeds(feeds)
{
    m_list = new TformItemList();
    m_feeds.setItemListWindow(m_list);
    // Using m_list as the context drops the connection once the list is destroyed, so the lambda
    // never runs on a deleted window.
    connect(&m_feeds, &FeedController::channelOpened, m_list,
        [this](qint32 id, const QString& title, const QString&, const QString& path) {
            m_list->openChannel(id, title, path, m_feeds.channelWindow());
        });
    connect(&m_feeds, &FeedController::itemListCloseWanted, m_list, [this] {
        if (m_list->isVisible()) {
            m_list->closeList();
        }
    });
    // The fetch counts are ignored; only the channel id decides whether the list reloads.
    connect(&m_feeds, &FeedController::channelFetched, this,
        [this](qint32 id, int, int) { refreshIfListed(id); });
    connect(&m_feeds, &FeedController::channelMarkedRead, this, &FeedReaderWindows::refreshIfListed);

    OpmlImport::Requests requests;
    requests.begin = [this] { m_feeds.beginImport(); };
    requests.addGroup = [this](const QString& name) { m_feeds.requests().addGroup(name); };
    // Each imported channel keeps its group id and name, and its address becomes the request's
    // url.
    requests.addChannels = [this](const QList<OpmlImport::Channel>& channels) {
        QList<FeedRequests::NewChannel> list;
        list.reserve(channels.size());
        for (const OpmlImport::Channel& channel : channels) {
            list.append({ channel.groupId, channel.name, channel.address });
        }
        m_feeds.requests().addChannels(list);
    };
    requests.end = [this] { m_feeds.endImport(); };
    m_import = new OpmlImportPanel(std::move(requests));
    m_import->setWindowFlags(Qt::Tool);
    m_import->setWindowTitle(QStringLiteral("导入列表"));
    m_import->resize(300, 420);
    // A function is passed instead of a map, so the groups come from the model when the panel
    // asks. Two groups with the same name keep only the id inserted last.
    m_import->setExistingGroups([this] {
        QHash<QString, qint32> groups;
        for (const TRSSItem& group : m_feeds.model().groups()) {
            groups.insert(group.Name, group.GroupId);
        }
        return groups;
    });
    connect(&m_feeds.sync(), &ChannelTreeSync::groupAdded, m_import, &OpmlImportPanel::groupAdded);
    connect(&m_feeds.sync(), &ChannelTreeSync::importGroupWrittenOff, m_import,
        [this] { m_import->groupRefused(); });
    connect(&m_feeds, &FeedController::importRequested, m_import, [this] {
        if (m_import->chooseAndRead() && m_feeds.channelWindow()) {
            const QRect anchor = m_feeds.channelWindow()->frameGeometry();
            // QRect::right() is the last pixel inside the frame, so +1 places the panel just right
            // of the channel window. It moves only when a file was read and a channel window
            // exists.
            m_import->move(anchor.right() + 1, anchor.top());
        }
    });
    connect(&m_feeds, &FeedController::exportRequested, this,
        [this] { OpmlImportPanel::chooseAndExport(outlinesOf(m_feeds.model())); });
}

// Neither window has a parent, so they are deleted here. The import panel goes first.
FeedReaderWindows::~FeedReaderWindows()
{
    delete m_import;
    delete m_list;
}

bool FeedReaderWindows::exportTo(const QString& path) const
{
    return OpmlImportPanel::exportTo(path, outlinesOf(m_feeds.model()));
}

void FeedReaderWindows::refreshIfListed(qint32 channelId)
{
    // Only a visible list showing exactly this channel reloads.
    if (m_list->isVisible() && m_list->channelId() == channelId) {
        m_list->reload();
    }
}

} // namespace feeds
