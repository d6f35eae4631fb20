// The contact card and deletion through the windows against the real service: one contact
// added, edited and deleted; 120 contacts added through the card and deleted in three texts
// of 50, 50 and 20; the card's pages; Confirm waiting for the detail; field checks.
// The hover card after its 500 ms beside the main window, never over the group row or with
// Ctrl held.

#include "ClientFixture.h"
#include "contacts/ContactCardFeature.h"
#include "contacts/ContactController.h"
#include "contacts/ContactTreeView.h"
#include "contacts/ContactWindows.h"
#include "contacts/HoverCardFeature.h"
#include "contacts/PictureFiles.h"
#include "contacts/PictureGallery.h"
#include "contacts/TQeLuSlideForm.h"
#include "contacts/TQeLuUserPicForm.h"
#include "contacts/TformCard.h"

#include <QAction>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>

namespace {

using qelutest::ClientFixture;
using qelutest::waitFor;

class ContactCardWindowTest : public ClientFixture {
protected:
    // Starts the client, signs in as the demo account and waits up to 30 s until the model holds
    // 300 contacts. Every count asserted later starts from this figure: 301 after one add, 420
    // after 120 adds, and back to 300 after deleting.
    void signIn()
    {
        startClient();
        ASSERT_TRUE(signInAsDemo());
        ASSERT_TRUE(waitFor([&] { return contacts().model().contactCount() == 300; }, 30000));
    }

    // These accessors are evaluated through m_form on every call, not cached, so they keep working
    // after contactsOnService closes and restarts the client.
    ContactController& contacts() { return m_form->contacts(); }
    ContactWindows& windows() { return *m_form->contactWindows(); }
    TformCard* card() { return windows().contactCard()->card(); }

    // Looks a child up by object name anywhere below window. A missing name records a non-fatal
    // failure that carries the name, and the helper returns nullptr.
    template <typename T> T* in(QWidget* window, const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The button is looked up again on each call, so it always belongs to the card currently
    // returned by card().
    QPushButton* confirm() { return in<QPushButton>(card(), "btnConfirm"); }

    // Adds a contact through "添加好友"; returns its id once the service confirmed it and the
    // tree has it.
    int addThroughCard(const QString& last, const QString& first, const QString& mobile)
    {
        // The spy is attached before the request so that no confirmation is missed. The later
        // check for exactly one emission means each call expects one confirmation of its own.
        QSignalSpy added(&contacts().book(), &ContactBook::addConfirmed);
        // Opens the card in add mode. The fields are filled only after the card is visible.
        contacts().requestAddContact();
        EXPECT_TRUE(waitFor([&] { return card()->isVisible(); }));
        in<QLineEdit>(card(), "cLastName")->setText(last);
        in<QLineEdit>(card(), "cFirstName")->setText(first);
        in<QLineEdit>(card(), "cMobilePhone")->setText(mobile);
        QTest::mouseClick(confirm(), Qt::LeftButton);
        // Both conditions must hold within 20 s: the card has closed and one confirmation has
        // arrived. On timeout, the prompter's messages are joined with '|' so that a validation
        // message explains why the card stayed open.
        EXPECT_TRUE(waitFor([&] { return !card()->isVisible() && added.size() == 1; }, 20000))
            << m_prompter.texts().join('|').toStdString();
        // Returning 0 instead of an id lets each caller's ASSERT_GT(id, 0) report the failure
        // where the contact was needed.
        if (added.size() != 1) {
            return 0;
        }
        // The first argument of the first emission carries the id the service assigned.
        const int id = added.at(0).at(0).toInt();
        // The confirmation can arrive before the tree has inserted the node, so a second wait
        // covers the node appearing.
        EXPECT_TRUE(waitFor([&] { return contacts().model().nodeById(id) != nullptr; }, 20000));
        return id;
    }

    // The contact of the n-th row under the group.
    const RContactNode* row(int n)
    {
        // The group is row 0 at the top level, and contacts are its children. n counts among those
        // children only.
        const QModelIndex group = contacts().model().index(0, 0);
        return contacts().model().nodeAt(contacts().model().index(n, 0, group));
    }

    // A session of its own of the demo account: what the service holds now.
    int contactsOnService()
    {
        // Closing and restarting drops the local tree, so the count read afterwards comes from a
        // fresh download of the book and not from this session's bookkeeping.
        closeClient();
        startClient();
        if (!signInAsDemo()) {
            // -1 cannot be a contact count, so a failed sign-in never matches an expected number.
            return -1;
        }
        // The result of this wait is ignored. If nothing arrives within 30 s the count read below
        // is 0. After the first contacts arrive, the count is read once after a fixed 200 ms
        // pause.
        waitFor([&] { return contacts().model().contactCount() > 0; }, 30000);
        QTest::qWait(200);
        return contacts().model().contactCount();
    }
};

TEST_F(ContactCardWindowTest, OneContactAddedEditedAndDeleted)
{
    signIn();
    const int id
        = addThroughCard(QStringLiteral("欧阳"), QStringLiteral("娜娜"), QStringLiteral("13912345678"));
    ASSERT_GT(id, 0);
    // 300 demo contacts plus the one just added.
    EXPECT_EQ(contacts().model().contactCount(), 301);

    // Edit: Confirm waits for the detail, then the card shows the stored contact.
    contacts().requestEditContact(id);
    // The card becomes visible before the contact's detail has arrived. Confirm turns enabled only
    // once the detail is there, which is why the next wait is on the button.
    ASSERT_TRUE(waitFor([&] { return card()->isVisible(); }));
    EXPECT_EQ(card()->mode(), TformCard::Mode::Edit);
    ASSERT_TRUE(waitFor([&] { return confirm()->isEnabled(); }, 20000));
    EXPECT_FALSE(in<QLabel>(card(), "lblWait")->isVisible());
    // The mobile number typed at the add shows here, so the fields were filled from the stored
    // detail.
    EXPECT_EQ(in<QLineEdit>(card(), "cMobilePhone")->text(), QStringLiteral("13912345678"));
    auto* pages = in<QTabWidget>(card(), "PageControl1");
    // One screenshot name per tab index 0, 1 and 2, in that order.
    const char* names[] = { "TformCard-basic", "TformCard-home", "TformCard-work" };
    // The home and work fields and the memo are set before switching pages, so each screenshot
    // shows them filled.
    in<QLineEdit>(card(), "cHomeCity")->setText(QStringLiteral("杭州"));
    in<QLineEdit>(card(), "cCompanyName")->setText(QStringLiteral("西湖软件有限公司"));
    in<QTextEdit>(card(), "Memo1")->setPlainText(QStringLiteral("大学同学"));
    for (int page = 0; page < 3; ++page) {
        pages->setCurrentIndex(page);
        // Switching tabs only takes effect on screen after the event loop runs, so events are
        // processed before each screenshot.
        QApplication::processEvents();
        EXPECT_FALSE(qelutest::saveScreenshot(card(), QString::fromLatin1(names[page])).isEmpty());
    }
    QTest::mouseClick(confirm(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !card()->isVisible(); }, 20000))
        << m_prompter.texts().join('|').toStdString();

    // Reopening loads the detail from the service again, so the values checked below are the
    // stored ones and not leftovers in the widgets.
    contacts().requestEditContact(id);
    ASSERT_TRUE(waitFor([&] { return card()->isVisible() && confirm()->isEnabled(); }, 20000));
    EXPECT_EQ(in<QLineEdit>(card(), "cHomeCity")->text(), QStringLiteral("杭州"));
    EXPECT_EQ(in<QTextEdit>(card(), "Memo1")->toPlainText(), QStringLiteral("大学同学"));
    // Cancel closes the card without sending anything, leaving the contact unchanged before the
    // deletion.
    QTest::mouseClick(in<QPushButton>(card(), "btnCancel"), Qt::LeftButton);

    // Delete: the question names the contact.
    QSignalSpy sent(windows().contactCard(), &ContactCardFeature::deletionSent);
    // The answer is queued before the request because the question is asked during
    // requestDeleteContacts. The text is read right after the call returns.
    m_prompter.answers.push_back(Prompter::Answer::Yes);
    contacts().requestDeleteContacts({ id });
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("是否真的要删除 欧阳娜娜"));
    // deletionSent carries the text sent to the service. For one contact it holds the username
    // followed by a single item with the id.
    ASSERT_TRUE(waitFor([&] { return sent.size() == 1; }, 20000));
    EXPECT_EQ(
        sent.at(0).at(0).toString(), QStringLiteral("<username>demo</username><item>%1</item>").arg(id));
    // The node is already gone from the local tree. The fresh session below confirms that the
    // service holds 300 again.
    EXPECT_EQ(contacts().model().nodeById(id), nullptr);
    EXPECT_EQ(contactsOnService(), 300);
}

TEST_F(ContactCardWindowTest, OneHundredTwentyContactsAddedThenDeletedInThreeTexts)
{
    signIn();
    QList<int> ids;
    // Each contact goes through the card and waits for its own confirmation. For i = 7 the first
    // name is 联系人007 and the mobile is 1380000 followed by 0007, giving 13800000007, so every
    // mobile is distinct.
    for (int i = 0; i < 120; ++i) {
        const int id = addThroughCard(QStringLiteral("批量"),
            QStringLiteral("联系人%1").arg(i, 3, 10, QLatin1Char('0')),
            QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_GT(id, 0) << i;
        ids.append(id);
    }
    // 300 demo contacts plus 120.
    EXPECT_EQ(contacts().model().contactCount(), 420);

    QSignalSpy sent(windows().contactCard(), &ContactCardFeature::deletionSent);
    QSignalSpy finished(windows().contactCard(), &ContactCardFeature::deletionFinished);
    // One answer suffices because a single question covers all 120 ids.
    m_prompter.answers.push_back(Prompter::Answer::Yes);
    contacts().requestDeleteContacts(ids);
    // With more than one id, the question gives the count instead of a name.
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("是否真的要删除这120个好友"));
    // deletionFinished is emitted once, after every text has been handled. The 60 s limit covers
    // all of them.
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }, 60000));
    // The 120 ids go out in three texts: 50 + 50 + 20 = 120.
    ASSERT_EQ(sent.size(), 3);
    const int items[] = { 50, 50, 20 };
    for (int i = 0; i < 3; ++i) {
        const QString text = sent.at(i).at(0).toString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("<username>demo</username>")));
        // Counting "<item>" occurrences gives the number of ids in each text.
        EXPECT_EQ(text.count(QStringLiteral("<item>")), items[i]);
    }
    EXPECT_EQ(contacts().model().contactCount(), 300);
    EXPECT_EQ(contactsOnService(), 300);
}

TEST_F(ContactCardWindowTest, AddRefusesEmptyAndOverLongContactsWithAMessage)
{
    signIn();
    contacts().requestAddContact();
    ASSERT_TRUE(waitFor([&] { return card()->isVisible(); }));
    // Image1 stays hidden while adding a contact.
    EXPECT_FALSE(in<QWidget>(card(), "Image1")->isVisible());
    // Only a birthday is set. It does not count as information, so Confirm gives the empty-contact
    // message and stays enabled for another try.
    in<QDateEdit>(card(), "cBirthday")->setDate(QDate(1999, 9, 9));
    QTest::mouseClick(confirm(), Qt::LeftButton);
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("添加的联系人信息为空，请至少填写一项信息"));
    EXPECT_TRUE(confirm()->isEnabled());

    // 26 characters of two or more bytes each come to at least 52 bytes, over the 50-byte limit
    // for this field.
    in<QLineEdit>(card(), "cLastName")->setText(QString(26, QChar(u'长')));
    in<QLineEdit>(card(), "cHomeStreet")->setText(QStringLiteral("中山路\x01号"));
    // Both the length fault and the control-character fault appear in the same last message, so
    // one Confirm reports every failing field.
    QTest::mouseClick(confirm(), Qt::LeftButton);
    EXPECT_TRUE(m_prompter.texts().last().contains(QStringLiteral("“姓氏”最多50个字节")));
    EXPECT_TRUE(m_prompter.texts().last().contains(QStringLiteral("“街道”中有控制字符")));
    EXPECT_TRUE(card()->isVisible());
    // The card stays open and nothing is added, so the count is still 300.
    EXPECT_EQ(contacts().model().contactCount(), 300);

    // A digits-only box cut at its first letter, the message shown once.
    auto* mobile = in<QLineEdit>(card(), "cMobilePhone");
    // The number of messages before typing, so that exactly one new message can be checked.
    const int shown = int(m_prompter.texts().size());
    // Key clicks reach a widget only in the active window, so the card is activated and awaited
    // before typing.
    card()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(card()));
    mobile->setFocus();
    QTest::keyClicks(mobile, QStringLiteral("139a12"));
    QTest::keyClick(mobile, Qt::Key_Tab); // leaving the box
    // From "139a12", everything from the first letter on is cut, including the digits "12" after
    // it.
    EXPECT_EQ(mobile->text(), QStringLiteral("139"));
    EXPECT_EQ(m_prompter.texts().size(), shown + 1);
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("只能输入数字,请重新输入"));
}

TEST_F(ContactCardWindowTest, ConfirmWaitsForTheDetailOfTheContactOpened)
{
    signIn();
    // The test needs at least two contact rows under the group.
    ASSERT_TRUE(row(0) && row(1));
    const QList<int> two = { row(0)->id, row(1)->id };
    contacts().requestEditContact(two[0]);
    // The first contact's detail has arrived.
    ASSERT_TRUE(waitFor([&] { return confirm()->isEnabled(); }, 20000));
    // A second contact opened at once: until its own detail is here nothing can be sent.
    contacts().requestEditContact(two[1]);
    // Right after the second request, the card is waiting again: Confirm is disabled and lblWait
    // is shown, even though a detail was already loaded.
    EXPECT_FALSE(confirm()->isEnabled());
    EXPECT_TRUE(in<QLabel>(card(), "lblWait")->isVisible());
    ASSERT_TRUE(waitFor([&] { return confirm()->isEnabled(); }, 20000));
    // The record the card holds is the second contact's.
    EXPECT_EQ(card()->heldRecord().id(), two[1]);
}

TEST_F(ContactCardWindowTest, HoverCardOpensBesideTheMainWindowAfterItsWait)
{
    signIn();
    ContactTreeView* tree = contacts().treeView();
    ASSERT_NE(tree, nullptr);
    TQeLuSlideForm* hover = windows().hoverCard()->card();
    // Rows have visual rectangles only when expanded and laid out, so the tree is expanded and
    // events are processed first.
    tree->expandAll();
    QApplication::processEvents();
    const QModelIndex group = contacts().model().index(0, 0);
    const QModelIndex firstContact = contacts().model().index(0, 0, group);
    ASSERT_TRUE(firstContact.isValid());

    // Over the group row: no card.
    QTest::mouseMove(tree->viewport(), tree->visualRect(group).center());
    // 1300 ms is well past the card's 500 ms wait.
    QTest::qWait(1300);
    EXPECT_FALSE(hover->isVisible());

    // Ctrl held while moving over contacts: no card.
    // (QTest moves the cursor without modifiers, so the moves are sent as events.)
    for (int n : { 0, 1 }) {
        // Row centres of the first two contacts.
        const QPoint pos = tree->visualRect(contacts().model().index(n, 0, group)).center();
        QMouseEvent move(QEvent::MouseMove, pos, tree->viewport()->mapToGlobal(pos), Qt::NoButton,
            Qt::NoButton, Qt::ControlModifier);
        // sendEvent delivers the move to the viewport at once, with the Ctrl modifier that QTest's
        // moves lack.
        QApplication::sendEvent(tree->viewport(), &move);
    }
    QTest::qWait(1300);
    EXPECT_FALSE(hover->isVisible());
    // Going back to the group row first means the move to row 2 starts a new hover from a row that
    // shows no card.
    QTest::mouseMove(tree->viewport(), tree->visualRect(group).center());

    QElapsedTimer clock;
    // The clock starts before the move, so elapsed covers the whole wait.
    clock.start();
    QTest::mouseMove(tree->viewport(), tree->visualRect(contacts().model().index(2, 0, group)).center());
    ASSERT_TRUE(waitFor([&] { return hover->isVisible(); }, 5000));
    // 450 ms allows 50 ms under the 500 ms wait for timer granularity.
    EXPECT_GE(clock.elapsed(), 450);
    const RContactNode* node = row(2);
    ASSERT_NE(node, nullptr);
    // The label shows last name and first name joined without a space.
    EXPECT_EQ(in<QLabel>(hover, "labelName")->text(), node->lastName + node->firstName);
    // The main window sits at x = 200, less than the card's width: the card opens on its right.
    EXPECT_EQ(hover->x(), m_form->frameGeometry().right() + 1);
    // The card is shown without activation (WA_ShowWithoutActivating); the offscreen platform
    // activates windows on its own whenever it likes, so that is not asserted here.
    qelutest::saveScreenshot(hover, QStringLiteral("TQeLuSlideForm"));

    // The open card moves with the main window.
    const QPoint cardBefore = hover->pos();
    // Moving by (30, 40): x follows the frame's new right edge, and y shifts by the same 40.
    m_form->move(m_form->x() + 30, m_form->y() + 40);
    // The card follows the main window through events, so the position is waited on.
    EXPECT_TRUE(waitFor([&] {
        return hover->pos() == QPoint(m_form->frameGeometry().right() + 1, cardBefore.y() + 40);
    })) << hover->x()
        << "," << hover->y();
    EXPECT_TRUE(hover->isVisible());

    // Further right the card opens on the left, after one tick now.
    m_form->move(700, 100);
    QApplication::processEvents();
    // Row 3 is a different contact, so a changed name shows the card has been refilled and is not
    // the one left open from row 2.
    QTest::mouseMove(tree->viewport(), tree->visualRect(contacts().model().index(3, 0, group)).center());
    ASSERT_TRUE(waitFor(
        [&] {
            return hover->isVisible()
                && in<QLabel>(hover, "labelName")->text() != node->lastName + node->firstName;
        },
        5000));
    // On the left, the card's right edge touches the frame's left edge: x = left − width.
    EXPECT_EQ(hover->x(), m_form->frameGeometry().left() - hover->width());
}

TEST_F(ContactCardWindowTest, CallerPictureFromTheHoverCardGoesToThatContactOnly)
{
    signIn();
    ContactTreeView* tree = contacts().treeView();
    TQeLuSlideForm* hover = windows().hoverCard()->card();
    tree->expandAll();
    QApplication::processEvents();
    const QModelIndex group = contacts().model().index(0, 0);
    QTest::mouseMove(tree->viewport(), tree->visualRect(contacts().model().index(4, 0, group)).center());
    ASSERT_TRUE(waitFor([&] { return hover->isVisible(); }, 5000));
    // The hover card holds the id as a string. It must match row 4's numeric id.
    const QString id = hover->contact().id;
    ASSERT_EQ(id, QString::number(row(4)->id));

    // A 200 × 100 picture saved as JPG in the test home.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 20));
    const QString file = m_home.filePath(QStringLiteral("caller.jpg"));
    ASSERT_TRUE(picture.save(file, "JPG"));
    // Clicking Label13 on the hover card opens the picture chooser for that contact.
    QTest::mouseClick(in<QLabel>(hover, "Label13"), Qt::LeftButton);
    TQeLuUserPicForm* chooser = windows().pictureChooser();
    ASSERT_TRUE(waitFor([&] { return chooser->isVisible(); }));
    const int galleryBefore = int(chooser->entries().size());
    // The path is queued for the file dialog that btnLocal opens.
    m_prompter.fileNames.push_back(file);
    QTest::mouseClick(in<QPushButton>(chooser, "btnLocal"), Qt::LeftButton);
    QTest::mouseClick(in<QPushButton>(chooser, "btnOK"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !chooser->isVisible(); }));

    // Stored as the contact's picture and added to the gallery.
    QImageReader stored(PictureFiles::contactPicturePng(id));
    // The reader detects the format from the stored file, which is PNG even though the source was
    // a JPG.
    EXPECT_EQ(stored.format(), "png");
    EXPECT_EQ(PictureGallery::entries().size(), galleryBefore + 1);

    // The service now holds it for this contact, fitted into the hover card's box.
    QSignalSpy photos(&contacts().book(), &ContactBook::photoArrived);
    // photoArrived carries the id and the picture bytes.
    m_binding->getContactPhoto(id);
    ASSERT_TRUE(waitFor([&] { return !photos.isEmpty(); }, 20000));
    EXPECT_EQ(photos.at(0).at(0).toString(), id);
    const QImage uploaded = QImage::fromData(photos.at(0).at(1).toByteArray(), "PNG");
    // The 2:1 picture keeps its shape: scaling 200 × 100 by 59/200 gives 59 × 29.5, cut to 29.
    EXPECT_EQ(uploaded.size(), QSize(59, 29));
}

TEST_F(ContactCardWindowTest, ContactCardChangesAndRemovesTheContactsPicture)
{
    signIn();
    // The string form is used for file paths and the service call, the number for the controller's
    // requests.
    const QString id = QString::number(row(6)->id);
    contacts().requestEditContact(row(6)->id);
    ASSERT_TRUE(waitFor([&] { return card()->isVisible() && confirm()->isEnabled(); }, 20000));

    // "更改": the third gallery picture.
    QTest::mouseClick(in<QPushButton>(card(), "Button1"), Qt::LeftButton);
    TQeLuUserPicForm* chooser = windows().pictureChooser();
    ASSERT_TRUE(waitFor([&] { return chooser->isVisible(); }));
    // Index 2 counted from zero is the third entry, and galleryPng counts from one, hence
    // galleryPng(3) below.
    chooser->selectEntry(2);
    QTest::mouseClick(in<QPushButton>(chooser, "btnOK"), Qt::LeftButton);
    // The wait also covers the card becoming enabled again after the chooser closes.
    ASSERT_TRUE(waitFor([&] { return !chooser->isVisible() && card()->isEnabled(); }));
    EXPECT_TRUE(card()->picture().changed);
    QTest::mouseClick(confirm(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !card()->isVisible(); }, 20000))
        << m_prompter.texts().join('|').toStdString();
    EXPECT_EQ(QImage(PictureFiles::contactPicturePng(id)), QImage(PictureFiles::galleryPng(3)));

    QSignalSpy photos(&contacts().book(), &ContactBook::photoArrived);
    m_binding->getContactPhoto(id);
    ASSERT_TRUE(waitFor([&] { return !photos.isEmpty(); }, 20000));
    // Through the card, the uploaded picture is 80 × 80, unlike the 59 × 29 uploaded from the
    // hover card.
    EXPECT_EQ(QImage::fromData(photos.at(0).at(1).toByteArray(), "PNG").size(), QSize(80, 80));

    // "删除": the file goes at once, the service is told on Confirm.
    contacts().requestEditContact(row(6)->id);
    ASSERT_TRUE(waitFor([&] { return card()->isVisible() && confirm()->isEnabled(); }, 20000));
    // Button2 removes the file immediately and sets the deleted flag. The flag is cleared once
    // Confirm has told the service.
    QTest::mouseClick(in<QPushButton>(card(), "Button2"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(PictureFiles::contactPicturePng(id)));
    EXPECT_TRUE(card()->picture().deleted);
    QTest::mouseClick(confirm(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !card()->isVisible(); }, 20000));
    EXPECT_FALSE(card()->picture().deleted);
}

} // namespace
