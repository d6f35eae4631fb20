// The OPML import against the real service: a file with folders, a folder inside a folder
// holding feeds, a long address and a top-level feed, imported through the import panel;
// the service then lists every group and channel.

#include "ClientFixture.h"
#include "common/XmlEscape.h"
#include "feeds/OpmlImportPanel.h"

#include <QTreeView>

namespace {

using qelutest::ClientFixture;
using qelutest::waitFor;

// One channel as the service reports it, with group name, channel name and address already
// unescaped by channelsOnService.
struct ServiceChannel {
    QString group;
    QString name;
    QString url;
};

// Adds a helper that reads the service's current groups and channels by briefly taking over the
// binding's group-list callback.
class OpmlImportWindowTest : public ClientFixture {
protected:
    // The groups and channels the service holds now, read with a fresh group-list request.
    QList<ServiceChannel> channelsOnService(QStringList* groups)
    {
        QList<ServiceChannel> channels;
        bool end = false;
        // The slot is swapped only for this request and restored after the wait, so any handler
        // installed before keeps receiving later lists.
        const TQeluInterface::TableSlot previous = m_binding->OnFindTypeList;
        m_binding->OnFindTypeList = [&](const EngineTable& table) {
            // The engine hands texts over as they stood in the stanza, escaped.
            const QString group = XmlEscape::unescape(table.text("2"));
            groups->append(group);
            // Each table carries one group: its name in column "2" and its channel count in "3",
            // then three columns per channel, of which the name sits at 3*i+2 and the address at
            // 3*i+3. With a count of 2 the names are in "5" and "8" and the addresses in "6" and
            // "9", while "4" and "7" are not read.
            const int count = table.text("3").toInt();
            for (int i = 1; i <= count; ++i) {
                channels.append(
                    { group, XmlEscape::unescape(table.text(QByteArray::number(3 * i + 2).constData())),
                        XmlEscape::unescape(table.text(QByteArray::number(3 * i + 3).constData())) });
            }
            // A list can arrive over several tables, and the flag stays true once any of them
            // carries end="true", in any letter case.
            end = end || table.text("end").toLower() == u"true";
        };
        m_binding->feedGroups();
        EXPECT_TRUE(waitFor([&] { return end; }, 20000));
        // Restored even when the wait failed, since EXPECT_TRUE records the failure and carries
        // on.
        m_binding->OnFindTypeList = previous;
        return channels;
    }
};

TEST_F(OpmlImportWindowTest, ImportAddsEveryCheckedGroupAndChannelOnTheService)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());

    // Over 160 characters once unescaped (25 + 140 + 22). The "&amp;" is written as it must stand
    // inside an XML attribute, so the parsed address holds a plain "&".
    const QString longAddress = QStringLiteral("http://127.0.0.1:9/feeds/") + QString(140, QLatin1Char('l'))
        + QStringLiteral(".xml?page=1&amp;lang=zh");
    const QString path = m_home.filePath(QStringLiteral("subscriptions.opml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three top-level outlines: a feed, a folder with two feeds and a nested folder, and a folder
    // "Skipped". These become the three tree rows checked below.
    file.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<opml version="2.0"><head><title>订阅</title></head><body>
  <outline text="导入顶层" xmlUrl="http://127.0.0.1:9/top.xml"/>
  <outline title="导入新闻">
    <outline text="长地址" xmlUrl="%1"/>
    <outline text="普通" xmlUrl="http://127.0.0.1:9/plain.xml"/>
    <outline title="内层"><outline text="嵌套" xmlUrl="http://127.0.0.1:9/nested.xml"/></outline>
  </outline>
  <outline title="Skipped"><outline text="unchecked" xmlUrl="http://127.0.0.1:9/skip.xml"/></outline>
</body></opml>
)")
                   .arg(longAddress)
                   .toUtf8());
    file.close();

    // The engine puts texts into the stanza as they are: escaped here, as the feed reader's
    // requests do.
    feeds::OpmlImportPanel panel({ [&](const QString& name) { m_binding->addGroup(XmlEscape::escape(name)); },
        [&](const QList<feeds::OpmlImport::Channel>& channels) {
            // The channel callback turns the panel's channels into one batch, with the numeric
            // group id as text and the name and address escaped for the stanza.
            QList<TQeluInterface::PendingChannel> pending;
            for (const feeds::OpmlImport::Channel& channel : channels) {
                pending.append({ QString::number(channel.groupId), XmlEscape::escape(channel.name),
                    XmlEscape::escape(channel.address) });
            }
            m_binding->addChannels(pending);
        },
        {}, {} });
    // The handler is chained: any previous handler still runs first, and the panel then learns
    // whether each folder it asked for became a group.
    const TQeluInterface::TableSlot previous = m_binding->OnAddType;
    m_binding->OnAddType = [&](const EngineTable& table) {
        if (previous) {
            previous(table);
        }
        const int id = table.text("id").toInt();
        // A missing or non-numeric id reads as 0 through toInt and counts as a refusal.
        if (id > 0) {
            panel.groupAdded(id, XmlEscape::unescape(table.text("name")));
        } else {
            panel.groupRefused();
        }
    };

    // The queued path is what the prompter hands back when chooseAndRead asks for a file.
    m_prompter.fileNames.push_back(path);
    ASSERT_TRUE(panel.chooseAndRead());
    panel.resize(280, 360);
    auto* tree = panel.findChild<QTreeView*>(QStringLiteral("TreeViewImport"));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->model()->rowCount(), 3);
    // Uncheck "Skipped" as a user would, on its check box.
    const QModelIndex skipped = tree->model()->index(2, 0);
    EXPECT_TRUE(tree->model()->setData(skipped, Qt::Unchecked, Qt::CheckStateRole));
    panel.show();
    qelutest::saveScreenshot(&panel, QStringLiteral("OpmlImportPanel"));

    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("BtnConfirm")), Qt::LeftButton);
    ASSERT_TRUE(
        waitFor([&] { return m_prompter.texts().contains(QStringLiteral("导入RSS列表完成")); }, 30000))
        << m_prompter.texts().join('|').toStdString();
    // The panel hides itself once the import finishes.
    EXPECT_FALSE(panel.isVisible());
    m_binding->OnAddType = previous;

    QStringList groups;
    const QList<ServiceChannel> channels = channelsOnService(&groups);
    EXPECT_TRUE(groups.contains(QStringLiteral("导入新闻")));
    // A nested folder becomes its own group, named from the parent and child joined with "_".
    EXPECT_TRUE(groups.contains(QStringLiteral("导入新闻_内层")));
    EXPECT_FALSE(groups.contains(QStringLiteral("Skipped")));
    // Returns a default ServiceChannel with empty fields when no channel has the name, which is
    // what the last check relies on.
    const auto find = [&](const QString& name) {
        for (const ServiceChannel& channel : channels) {
            if (channel.name == name) {
                return channel;
            }
        }
        return ServiceChannel {};
    };
    // Compared with "&amp;" turned into "&", the form the attribute had after XML parsing.
    EXPECT_EQ(find(QStringLiteral("长地址")).url,
        QString(longAddress).replace(QStringLiteral("&amp;"), QStringLiteral("&")))
        << "the address is kept whole";
    EXPECT_EQ(find(QStringLiteral("长地址")).group, QStringLiteral("导入新闻"));
    EXPECT_EQ(find(QStringLiteral("普通")).group, QStringLiteral("导入新闻"));
    EXPECT_EQ(find(QStringLiteral("嵌套")).group, QStringLiteral("导入新闻_内层"))
        << "a nested folder's feed is sent";
    EXPECT_EQ(find(QStringLiteral("导入顶层")).url, QStringLiteral("http://127.0.0.1:9/top.xml"));
    EXPECT_TRUE(find(QStringLiteral("unchecked")).url.isEmpty());
}

TEST_F(OpmlImportWindowTest, AFileThatIsNotOpmlIsRefused)
{
    feeds::OpmlImportPanel panel(
        { [](const QString&) { FAIL(); }, [](const QList<feeds::OpmlImport::Channel>&) { FAIL(); }, {}, {} });
    const QString path = m_home.filePath(QStringLiteral("feed.opml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid XML, but its root is rss rather than opml.
    file.write("<rss version=\"2.0\"><channel/></rss>");
    file.close();
    m_prompter.fileNames.push_back(path);
    EXPECT_FALSE(panel.chooseAndRead());
    ASSERT_FALSE(m_prompter.texts().isEmpty());
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("不是合法的opml文件"));
    // The panel is never shown for a refused file.
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
