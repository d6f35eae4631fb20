// The personal card through the windows against the real service: read at sign-in into the
// user label, opened from "我的名片", changed with a local picture and saved; read back from
// the service on the next opening. A new account's card opens once by itself.

#include "ClientFixture.h"
#include "contacts/ContactWindows.h"
#include "contacts/PersonalCardFeature.h"
#include "contacts/PictureFiles.h"
#include "contacts/PictureGallery.h"
#include "contacts/TQeLuPersonModifyForm.h"
#include "contacts/TQeLuUserPicForm.h"
#include "main/TRegisterForm.h"
#include "main/TformChangePwd.h"

#include <QAction>
#include <QDateEdit>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

namespace {

using qelutest::ClientFixture;
using qelutest::waitFor;

// Drives the personal card through the main window of the fixture's client.
class PersonalCardWindowTest : public ClientFixture {
protected:
    // Looks a child up by object name. A missing child records a failure naming it and yields
    // nullptr.
    template <typename T> T* in(QWidget* window, const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Reads the main window's user label, which shows the name taken from the card.
    QString userLabel() const { return control<QLabel>("lblUserName")->text(); }

    // "我的名片" from the settings menu, waiting until the card has arrived.
    TQeLuPersonModifyForm* openCard()
    {
        m_form->findChild<QAction*>(QStringLiteral("N13"))->trigger();
        TQeLuPersonModifyForm* card = m_form->contactWindows()->personalCard()->personalCard();
        // The card counts as loaded only once it is visible and its confirm button is enabled. The
        // time-out is 20000.
        EXPECT_TRUE(waitFor(
            [&] { return card->isVisible() && in<QPushButton>(card, "btnConfirm")->isEnabled(); }, 20000));
        return card;
    }

    // Writes a solid-coloured picture of the given size, always to the same portrait.png in the
    // test home, so a second call overwrites the first.
    QString writePicture(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(30, 160, 90));
        const QString path = m_home.filePath(QStringLiteral("portrait.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

TEST_F(PersonalCardWindowTest, ReadChangedWithALocalPictureAndSaved)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    // The label is filled from the card read at sign-in, so it is polled rather than read at once.
    ASSERT_TRUE(waitFor([&] { return userLabel() == QStringLiteral("演示"); }, 20000))
        << userLabel().toStdString();

    TQeLuPersonModifyForm* card = openCard();
    EXPECT_EQ(in<QLineEdit>(card, "Enickname")->text(), QStringLiteral("演示用户"));
    EXPECT_EQ(in<QLineEdit>(card, "Ecity")->text(), QStringLiteral("北京"));
    EXPECT_EQ(in<QLineEdit>(card, "Eusername")->text(), QStringLiteral("demo"));
    EXPECT_EQ(in<QLineEdit>(card, "Eemail")->text(), QStringLiteral("demo@example.com"));
    auto* pages = in<QTabWidget>(card, "PageControl1");
    const char* names[] = { "TQeLuPersonModifyForm-common", "TQeLuPersonModifyForm-personal",
        "TQeLuPersonModifyForm-business" };
    // processEvents lets each newly selected tab paint before its screenshot is taken.
    for (int page = 0; page < 3; ++page) {
        pages->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_FALSE(qelutest::saveScreenshot(card, QString::fromLatin1(names[page])).isEmpty());
    }
    pages->setCurrentIndex(0);

    // Over its limit the nickname is refused with a message naming it, and nothing is sent.
    auto* nickname = in<QLineEdit>(card, "Enickname");
    // 26 such characters exceed 50 bytes whether each counts as two or as three bytes (52 or 78).
    nickname->setText(QString(26, QChar(u'名')));
    QTest::mouseClick(in<QPushButton>(card, "btnConfirm"), Qt::LeftButton);
    ASSERT_FALSE(m_prompter.texts().isEmpty());
    EXPECT_TRUE(m_prompter.texts().last().contains(QStringLiteral("“昵称”最多50个字节")));
    // The hidden inform label is what shows that no request went out after the refusal.
    EXPECT_FALSE(in<QLabel>(card, "labelinform")->isVisible());

    // The "&" and angle brackets test that the nickname survives the round trip through the
    // service, checked when the card is read again.
    nickname->setText(QStringLiteral("小演 & <朋友>"));
    in<QLineEdit>(card, "Efamilyname")->setText(QStringLiteral("王"));
    in<QLineEdit>(card, "Egivenname")->setText(QStringLiteral("小明"));
    in<QLineEdit>(card, "Ecompanyphone")->setText(QStringLiteral("01012345678"));

    // "更改": a 200 x 100 picture from disk.
    QTest::mouseClick(in<QPushButton>(card, "Button1"), Qt::LeftButton);
    TQeLuUserPicForm* chooser = m_form->contactWindows()->pictureChooser();
    ASSERT_TRUE(waitFor([&] { return chooser->isVisible(); }));
    // Taken before the local picture is added, so it names the gallery slot that picture should
    // fill.
    const int galleryNumber = PictureGallery::nextNumber();
    // The card stays disabled while the chooser is open.
    EXPECT_FALSE(card->isEnabled());
    EXPECT_EQ(chooser->entries().size(), PictureGallery::StockCount);
    // 200 pixels wide is over the suggested 100×100, so the advice below is shown, yet the picture
    // is still taken.
    m_prompter.fileNames.push_back(writePicture(200, 100));
    QTest::mouseClick(in<QPushButton>(chooser, "btnLocal"), Qt::LeftButton);
    EXPECT_TRUE(m_prompter.texts().contains(
        QStringLiteral("为了达到更好的显示效果，建议使用不超过100×100象素的图片")));
    qelutest::saveScreenshot(chooser, QStringLiteral("TQeLuUserPicForm"));
    QTest::mouseClick(in<QPushButton>(chooser, "btnOK"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !chooser->isVisible() && card->isEnabled(); }));

    QTest::mouseClick(in<QPushButton>(card, "btnConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return m_prompter.texts().contains(QStringLiteral("设置成功")); }, 20000))
        << m_prompter.texts().join('|').toStdString();
    EXPECT_TRUE(waitFor([&] { return !card->isVisible(); }));
    // The label now shows the family name followed by the given name, "王" + "小明".
    EXPECT_EQ(userLabel(), QStringLiteral("王小明"));
    // The local picture joined the gallery as its next numbered picture.
    EXPECT_EQ(QImageReader(PictureFiles::galleryPng(galleryNumber)).size(), QSize(200, 100));

    // Opened again, the card comes back from the service as saved, with the picture the
    // service keeps: the 80 x 40 PNG, written as the own picture.
    QFile::remove(PictureFiles::ownPicturePng());
    // The card is read again from the service, not from the values just typed.
    card = openCard();
    EXPECT_EQ(in<QLineEdit>(card, "Enickname")->text(), QStringLiteral("小演 & <朋友>"));
    EXPECT_EQ(in<QLineEdit>(card, "Ecompanyphone")->text(), QStringLiteral("01012345678"));
    // The birthday was not touched in this test, so it comes from what the service already held
    // for the demo account.
    EXPECT_EQ(in<QDateEdit>(card, "Ebirthday")->date(), QDate(1982, 1, 1));
    // The file was removed just before, so its reappearance shows the picture was fetched again
    // when the card opened.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(PictureFiles::ownPicturePng()); }));
    QImageReader stored(PictureFiles::ownPicturePng());
    EXPECT_EQ(stored.format(), "png");
    EXPECT_EQ(stored.size(), QSize(80, 40));
    qelutest::saveScreenshot(card, QStringLiteral("TQeLuPersonModifyForm-saved"));
    QTest::mouseClick(in<QPushButton>(card, "btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(card->isVisible());
}

TEST_F(PersonalCardWindowTest, ANotAPictureFileIsRefusedAndTheCardKeepsItsPicture)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    TQeLuPersonModifyForm* card = openCard();
    // The .png name passes the extension rule, so the refusal must come from reading its content.
    const QString fake = m_home.filePath(QStringLiteral("notes.png"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("these are notes, not a picture");
    file.close();
    QTest::mouseClick(in<QPushButton>(card, "Button1"), Qt::LeftButton);
    TQeLuUserPicForm* chooser = m_form->contactWindows()->pictureChooser();
    // Recorded before any choice, to show that the refused files leave the card's picture as it
    // was.
    const QString before = card->picture().shownPath();
    m_prompter.fileNames.push_back(fake);
    QTest::mouseClick(in<QPushButton>(chooser, "btnLocal"), Qt::LeftButton);
    EXPECT_TRUE(m_prompter.texts().last().contains(QStringLiteral("不是可以识别的图片")))
        << m_prompter.texts().last().toStdString();
    // This file is never written, so the refusal comes from its .gif extension alone.
    m_prompter.fileNames.push_back(m_home.filePath(QStringLiteral("picture.gif")));
    QTest::mouseClick(in<QPushButton>(chooser, "btnLocal"), Qt::LeftButton);
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("对不起，Qelu只支持.png,.bmp,.jpg图片格式"));
    QTest::mouseClick(in<QPushButton>(chooser, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(card->picture().shownPath(), before);
    // Pressing OK with no picture accepted leaves the card's picture marked unchanged.
    EXPECT_FALSE(card->picture().changed);
}

TEST_F(PersonalCardWindowTest, NewAccountsCardOpensOnceAfterItsFirstSignIn)
{
    startClient();
    m_form->registerLabelClick();
    TRegisterForm* form = m_form->registerForm();
    // Waits for the sliding register form to grow past 200 pixels wide, within 3000.
    ASSERT_TRUE(waitFor([&] { return form->isVisible() && form->width() > 200; }, 3000));
    QTest::qWait(350); // the slide ends
    QTest::keyClicks(in<QLineEdit>(form, "RegisterusernameEdt"), QStringLiteral("card.new"));
    QTest::keyClicks(in<QLineEdit>(form, "RegisterpasswordEdt"), QStringLiteral("secret77"));
    QTest::keyClicks(in<QLineEdit>(form, "Pwdconfirmedt"), QStringLiteral("secret77"));
    QTest::mouseClick(in<QPushButton>(form, "Button1"), Qt::LeftButton);
    TformChangePwd* done = m_form->changePasswordForm();
    ASSERT_TRUE(waitFor([&] { return done->isVisible(); }, 20000))
        << m_prompter.texts().join('|').toStdString();
    // Queues a No for the next question the prompter is asked.
    m_prompter.answers.push_back(Prompter::Answer::No);
    QTest::mouseClick(in<QPushButton>(done, "Button3"), Qt::LeftButton);
    ASSERT_TRUE(mainPanelShown());
    // The card is fetched here without any user action, because it is expected to open by itself.
    TQeLuPersonModifyForm* card = m_form->contactWindows()->personalCard()->personalCard();
    ASSERT_TRUE(waitFor(
        [&] { return card->isVisible() && in<QPushButton>(card, "btnConfirm")->isEnabled(); }, 20000));
    EXPECT_EQ(in<QLineEdit>(card, "Eusername")->text(), QStringLiteral("card.new"));
    // A new account has no name yet, so the label shows this placeholder.
    EXPECT_EQ(userLabel(), QStringLiteral("暂无姓名"));
    QTest::mouseClick(in<QPushButton>(card, "btnCancel"), Qt::LeftButton);

    // Signing out and in again does not open it.
    m_form->trayLogoutClick();
    ASSERT_TRUE(loginPanelIdle());
    typeAccount(QStringLiteral("card.new"), QStringLiteral("secret77"));
    clickLogIn();
    ASSERT_TRUE(mainPanelShown());
    // Gives the card a moment in which it could open before checking that it stayed closed.
    QTest::qWait(300);
    EXPECT_FALSE(card->isVisible());
}

} // namespace
