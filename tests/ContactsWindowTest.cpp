// The address book in the main window against the real service: the demo book sorted and
// searchable, another session's changes arriving as pushes, the pictures of a first
// sign-in, and each account seeing only its own contacts.

#include "ClientFixture.h"
#include "SecondSession.h"
#include "contacts/ContactController.h"
#include "contacts/ContactTreeView.h"

#include <QDir>
#include <QFile>

namespace {

using qelutest::ClientFixture;
using qelutest::SecondSession;
using qelutest::waitFor;

class ContactsWindowTest : public ClientFixture {
protected:
    ContactTreeModel& tree() { return m_form->contacts().model(); }
    // The tree view, found by its object name.
    ContactTreeView* treeView() { return control<ContactTreeView>("TreeView1"); }
    // Empty while the tree has no group row.
    QString groupText() { return tree().hasGroup() ? tree().groupIndex().data().toString() : QString(); }
    QStringList rows()
    {
        QStringList out;
        const QModelIndex group = tree().groupIndex();
        for (int row = 0; row < tree().rowCount(group); ++row) {
            out.append(tree().index(row, 0, group).data().toString());
        }
        return out;
    }
    // Besides the caption and the row count, the group must also be expanded.
    bool bookShown(int count)
    {
        return waitFor(
            [&] {
                return groupText() == QStringLiteral("通讯录好友( %1 )").arg(count)
                    && treeView()->isExpanded(tree().groupIndex())
                    && tree().rowCount(tree().groupIndex()) == count;
            },
            30000);
    }
    // Clears the box and types the text into it again from the start.
    void search(const QString& text)
    {
        auto* box = control<QLineEdit>("editSearch");
        box->clear();
        box->setFocus();
        for (const QChar c : text) {
            // Typed as keys where there are keys; a Chinese character comes from the input method.
            if (c.unicode() < 0x80) {
                QTest::keyClick(box, c.toLatin1());
            } else {
                box->insert(c);
            }
        }
    }
};

TEST_F(ContactsWindowTest, DemoBookIsShownInPinyinOrderAndFoundByInitials)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    ASSERT_TRUE(bookShown(300)) << groupText().toStdString();

    // The demo families in pinyin order: every row's family comes no earlier than the one
    // before it.
    const QString families = QStringLiteral("陈高郭何胡黄李林刘罗马孙王吴徐杨张赵周朱");
    const QStringList shown = rows();
    // indexOf returns -1 for a family missing from the string. That fails ASSERT_GE against a
    // starting value of 0, so an unknown family is caught.
    int last = 0;
    for (const QString& row : shown) {
        const int family = int(families.indexOf(row.left(1)));
        ASSERT_GE(family, last) << row.toStdString();
        last = family;
    }
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("陈")));
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("朱")));
    QTest::qWait(200);
    qelutest::saveScreenshot(m_form.get(), QStringLiteral("TQeLuForm-contacts"));

    // 张三 comes from another session of the account and is found by its initials.
    SecondSession other(m_service->port());
    // A second session signed in to the same account, whose changes reach this client as pushes.
    ASSERT_TRUE(other.signIn("demo", m_service->password().toUtf8()));
    const qint64 id = other.addContact({ { 55, "\xe5\xbc\xa0" }, { 37, "\xe4\xb8\x89" } });
    ASSERT_GT(id, 0);
    // The added contact reaches the tree without any action in this window.
    ASSERT_TRUE(waitFor([&] { return rows().contains(QStringLiteral("张三")); }, 20000));
    // Both upper- and lower-case initials must find only the new contact.
    for (const char* typed : { "ZS", "zs" }) {
        search(QString::fromLatin1(typed));
        EXPECT_EQ(rows(), QStringList { QStringLiteral("张三") }) << typed;
    }
    search(QStringLiteral("张"));
    EXPECT_EQ(rows().size(), 16) << "15 demo contacts of the family and 张三";
    QTest::qWait(200);
    qelutest::saveScreenshot(m_form.get(), QStringLiteral("TQeLuForm-contacts-search"));
    search(QString());
    // Clearing the search shows all 301 contacts again, with the group collapsed.
    EXPECT_EQ(rows().size(), 301);
    EXPECT_FALSE(treeView()->isExpanded(tree().groupIndex()));
}

TEST_F(ContactsWindowTest, AnotherSessionsAddsAndDeletesReachTheTree)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    ASSERT_TRUE(bookShown(300));

    SecondSession other(m_service->port());
    ASSERT_TRUE(other.signIn("demo", m_service->password().toUtf8()));
    const qint64 first
        = other.addContact({ { 55, "\xe6\xac\xa7\xe9\x98\xb3" }, { 37, "\xe9\x94\x8b" } }); // 欧阳锋
    const qint64 second = other.addContact({ { 55, "Smith" }, { 37, "Anna" }, { 59, "13911112222" } });
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(waitFor(
        [&] {
            return rows().contains(QStringLiteral("欧阳锋")) && rows().contains(QStringLiteral("SmithAnna"));
        },
        20000));
    // 300 demo contacts plus the two just added.
    EXPECT_EQ(groupText(), QStringLiteral("通讯录好友( 302 )"));
    const RContactNode* smith = tree().nodeById(int(second));
    ASSERT_NE(smith, nullptr);
    // The mobile number sent with the add reaches the pushed node.
    EXPECT_EQ(smith->mobile, QStringLiteral("13911112222"));

    // deleteContact returns the id it deleted.
    ASSERT_EQ(other.deleteContact(first), first);
    ASSERT_TRUE(waitFor([&] { return !rows().contains(QStringLiteral("欧阳锋")); }, 20000));
    EXPECT_EQ(groupText(), QStringLiteral("通讯录好友( 301 )"));
    // The node is gone from the lookup as well as from the rows.
    EXPECT_EQ(tree().nodeById(int(first)), nullptr);
}

TEST_F(ContactsWindowTest, FirstSignInWritesThePicturesIntoTheHeadImageFolder)
{
    // Pictures stored from elsewhere before this computer ever signed in.
    SecondSession other(m_service->port());
    ASSERT_TRUE(other.signIn("demo", m_service->password().toUtf8()));
    const qint64 id = other.addContact({ { 55, "\xe7\x85\xa7" }, { 37, "\xe7\x89\x87" } });
    ASSERT_GT(id, 0);
    // The picture is an 8-byte header followed by 300 filler bytes: 308 bytes in all.
    QByteArray picture("\x89PNG\r\n\x1a\n", 8);
    picture.append(QByteArray(300, '\x07'));
    ASSERT_EQ(other.setContactPhoto(id, picture), id);

    startClient();
    ASSERT_TRUE(signInAsDemo());
    // The picture is expected at demo/headimage/<id>.png under the test home.
    const QString file = m_home.filePath(QStringLiteral("demo/headimage/%1.png").arg(id));
    ASSERT_TRUE(waitFor(
        [&] {
            QFile written(file);
            // The file must match the stored bytes exactly, so it is written as received, with no
            // conversion.
            return written.open(QIODevice::ReadOnly) && written.readAll() == picture;
        },
        30000))
        << file.toStdString();
    // The folder holds only this one file.
    EXPECT_EQ(QDir(m_home.filePath(QStringLiteral("demo/headimage"))).entryList(QDir::Files).size(), 1);
}

TEST_F(ContactsWindowTest, AnotherAccountShowsOnlyItsOwnContacts)
{
    SecondSession owner(m_service->port());
    ASSERT_TRUE(owner.registerAndSignIn("lisi2026", "lisi-password"));
    // A positive id means the service accepted the add.
    ASSERT_GT(owner.addContact({ { 55, "\xe5\x91\xa8" }, { 37, "\xe4\xb8\x80" } }), 0); // 周一
    ASSERT_GT(owner.addContact({ { 55, "\xe5\x90\xb4" }, { 37, "\xe4\xba\x8c" } }), 0); // 吴二

    startClient();
    ASSERT_TRUE(signInAsDemo());
    ASSERT_TRUE(bookShown(300));
    m_form->trayLogoutClick();
    ASSERT_TRUE(loginPanelIdle());
    // After signing out, the top level of the tree holds no rows, not even the group.
    EXPECT_EQ(tree().rowCount(), 0) << "signing out empties the tree";

    typeAccount(QStringLiteral("lisi2026"), QStringLiteral("lisi-password"));
    clickLogIn();
    ASSERT_TRUE(mainPanelShown());
    ASSERT_TRUE(bookShown(2)) << groupText().toStdString();
    // The two contacts appear in pinyin order, not in the order they were added.
    EXPECT_EQ(rows(), (QStringList { QStringLiteral("吴二"), QStringLiteral("周一") }));
}

} // namespace
