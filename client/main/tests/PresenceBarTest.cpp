// The presence strip of the main panel (picture, menu, status line), its pictures and the
// link labels, offscreen.

#include "main/PresenceBar.h"
#include "FileBytes.h"
#include "Screenshot.h"
#include "common/IMConvert.h"
#include "common/LinkLabel.h"
#include "main/OwnPresence.h"
#include "common/PresenceIcons.h"
#include "common/ScriptedPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

// Prints colours as #AARRGGBB in failed comparisons. It sits outside the anonymous namespace so
// that gtest's argument-dependent lookup finds it for QColor, a type in the global namespace.
void PrintTo(const QColor& colour, std::ostream* out)
{
    *out << colour.name(QColor::HexArgb).toStdString();
}

namespace {

using qelu::test::fileBytes;
using qelu::test::writeBytes;

// Only the status and the show of each send are recorded.
struct Sent {
    QString status;
    QString show;
};

// Converting to one format lets images from different pixmaps be compared pixel by pixel.
QImage imageOf(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Renders the button's icon at PresenceIcons::Size square, for comparison with an entry of the
// image list.
QImage pictureOf(const QToolButton* button)
{
    return imageOf(button->icon().pixmap(QSize(PresenceIcons::Size, PresenceIcons::Size)));
}

// The strip as the main panel holds it, with a tree below that takes the focus on Enter,
// signed in with the given presence.ini.
struct Panel {
    // Records what the bar shows the user; the tests check its texts and the icons of shown
    // messages.
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("presence.ini"));
    QList<Sent> sent;
    OwnPresence presence { [this](bool, const QString& status, const QString&, const QString& show,
                               const QString&, const QString&) {
        sent.append(Sent { status, show });
    } };
    // window is declared after presence, so the window and its children, the bar among them, are
    // destroyed before presence.
    QWidget window;
    // The window is the parent of the bar and the tree and owns them.
    PresenceBar* bar = new PresenceBar(presence, &window);
    QTreeWidget* tree = new QTreeWidget(&window);
    // Children are found by object name and are null when absent, which is why the first test
    // asserts that they exist.
    QToolButton* picture = bar->findChild<QToolButton*>(QStringLiteral("ImageShow"));
    QLineEdit* statusLine = bar->findChild<QLineEdit*>(QStringLiteral("editMotion"));
    QFrame* frame = bar->findChild<QFrame*>(QStringLiteral("Shape1"));

    explicit Panel(const QByteArray& file)
    {
        writeBytes(path, file);
        // The sign-in's own send is cleared right after, so each test sees only its own sends.
        presence.signIn(path);
        sent.clear();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addWidget(tree);
        // The bar asks for the focus through focusTreeWanted, and the panel gives it to the tree.
        QObject::connect(bar, &PresenceBar::focusTreeWanted, tree, [this] { tree->setFocus(); });
        bar->setUserName(QStringLiteral("zhangsan"));
        // refresh runs after setUserName so that the picture and the status line show the presence
        // just signed in.
        bar->refresh();
        // Away from the pointer's start, so that nothing is hovered before a test moves it.
        window.setGeometry(300, 300, 236, 300);
        window.show();
        window.activateWindow();
        // The window has to be active for focus changes and hover events to reach its widgets.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Where the main panel puts the focus after the sign-in.
        tree->setFocus();
        // The pointer starts over the tree, so that the first hover is a move.
        unhover();
    }

    // The status line's text colour, compared with IdleTextColour and ActiveTextColour.
    QColor statusColour() const { return statusLine->palette().color(QPalette::Text); }

    // The pointer over the status line, then over the tree below.
    void hover() { QTest::mouseMove(statusLine, statusLine->rect().center()); }
    // Moving to the tree's centre makes the pointer leave the status line.
    void unhover() { QTest::mouseMove(tree, tree->rect().center()); }

    // Chinese text arrives from the input method, not as key presses.
    void typeChinese(const QString& text)
    {
        // A commit string inserts the text as if the input method had confirmed it.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(statusLine, &event);
    }
};

TEST(PresenceBarTest, ShowsThePresenceAfterRefresh)
{
    Panel panel("[presence]\nstatus=" + IMConvert::toGbk(QStringLiteral("开会中, 勿扰")) + "\nshow=away\n");
    ASSERT_NE(panel.picture, nullptr);
    ASSERT_NE(panel.statusLine, nullptr);
    ASSERT_NE(panel.frame, nullptr);
    EXPECT_EQ(panel.statusLine->text(), QStringLiteral("开会中, 勿扰"));
    // The box holds at most 100 units, the same limit as the status cut in OwnPresence.
    EXPECT_EQ(panel.statusLine->maxLength(), 100);
    // show=away gives picture index 7.
    EXPECT_EQ(pictureOf(panel.picture), imageOf(PresenceIcons::icon(7)));
    EXPECT_EQ(panel.picture->toolTip(), QStringLiteral("改变状态"));
    EXPECT_EQ(
        panel.bar->findChild<QLabel*>(QStringLiteral("lblUserName"))->text(), QStringLiteral("zhangsan"));
    // The frame stays hidden and the text idle until the pointer hovers.
    EXPECT_FALSE(panel.frame->isVisible());
    EXPECT_EQ(panel.statusColour(), PresenceBar::IdleTextColour);

    panel.hover();
    // Taken while hovered, so the picture includes the frame and the active colour.
    EXPECT_FALSE(qelutest::saveScreenshot(panel.bar, QStringLiteral("PresenceBar")).isEmpty());

    // Without a signature the placeholder shows.
    ASSERT_TRUE(panel.presence.leaveStatusLine(QString()));
    panel.bar->refresh();
    EXPECT_EQ(panel.statusLine->text(), QStringLiteral("暂无个性签名"));
}

// action is the object name of the menu entry, text is its label, show is what the click should
// send, and icon is the picture index expected afterwards.
struct MenuRow {
    const char* name;
    QByteArray startShow;
    const char* action;
    QString text;
    QString show;
    int icon;
};

void PrintTo(const MenuRow& row, std::ostream* out)
{
    *out << row.name;
}

class PresenceBarMenuTest : public testing::TestWithParam<MenuRow> { };

TEST_P(PresenceBarMenuTest, ClickingAnEntryChangesThePictureAndSends)
{
    const MenuRow& row = GetParam();
    Panel panel("[presence]\nshow=" + row.startShow + "\n");
    // The first QMenu child of the bar is taken as the presence menu.
    auto* menu = panel.bar->findChild<QMenu*>();
    auto* action = panel.bar->findChild<QAction*>(QString::fromLatin1(row.action));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), row.text);
    // startShow differs from the row's show, so the change of picture can be seen.
    EXPECT_NE(pictureOf(panel.picture), imageOf(PresenceIcons::icon(row.icon)));

    QTest::mouseClick(panel.picture, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Clicks the middle of the entry inside the open menu; the menu should then close.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    EXPECT_FALSE(menu->isVisible());

    ASSERT_EQ(panel.sent.size(), 1);
    EXPECT_EQ(panel.sent.at(0).show, row.show);
    EXPECT_EQ(pictureOf(panel.picture), imageOf(PresenceIcons::icon(row.icon)));
    // The start file had no status, so only the show line remains.
    EXPECT_EQ(fileBytes(panel.path), "[presence]\nshow=" + row.show.toLatin1() + "\n");

    // The same entry again is the current state: nothing more is sent.
    action->trigger();
    EXPECT_EQ(panel.sent.size(), 1);
    // No message was shown to the user.
    EXPECT_TRUE(panel.prompter.texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, PresenceBarMenuTest,
    testing::Values(MenuRow { "Online", "away", "MenuOnline", QStringLiteral("联机"), "online", 5 },
        MenuRow { "Away", "online", "MenuAway", QStringLiteral("离开"), "away", 7 },
        MenuRow { "DoNotDisturb", "online", "MenuDND", QStringLiteral("忙碌"), "dnd", 6 },
        MenuRow { "Invisible", "online", "MenuXA", QStringLiteral("隐身"), "xa", 8 }),
    [](const testing::TestParamInfo<MenuRow>& info) { return std::string(info.param.name); });

TEST(PresenceBarTest, HoverShowsTheFrameUntilThePointerLeavesUnfocused)
{
    Panel panel("[presence]\nshow=online\n");
    panel.hover();
    EXPECT_TRUE(panel.frame->isVisible());
    EXPECT_EQ(panel.statusColour(), PresenceBar::ActiveTextColour);
    // The frame surrounds the box.
    EXPECT_EQ(panel.frame->geometry(), panel.statusLine->geometry().adjusted(-1, -1, 1, 1));

    panel.unhover();
    EXPECT_FALSE(panel.frame->isVisible());
    EXPECT_EQ(panel.statusColour(), PresenceBar::IdleTextColour);

    // While the user types, the pointer may go elsewhere.
    panel.hover();
    // Once the box has the focus, the pointer leaving no longer hides the frame or resets the
    // colour.
    QTest::mouseClick(panel.statusLine, Qt::LeftButton);
    ASSERT_TRUE(panel.statusLine->hasFocus());
    panel.unhover();
    EXPECT_TRUE(panel.frame->isVisible());
    EXPECT_EQ(panel.statusColour(), PresenceBar::ActiveTextColour);
    // Hovering and focusing alone send nothing.
    EXPECT_TRUE(panel.sent.isEmpty());
}

TEST(PresenceBarTest, EnterStoresTheStatusOnceAndHandsTheFocusToTheTree)
{
    Panel panel("[presence]\nshow=dnd\n");
    QSignalSpy treeWanted(panel.bar, &PresenceBar::focusTreeWanted);
    panel.hover();
    QTest::mouseClick(panel.statusLine, Qt::LeftButton);
    // Selecting everything first makes the typed text replace what the box held.
    panel.statusLine->selectAll();
    panel.typeChinese(QStringLiteral("出差中，周五回来"));
    QTest::keyClick(panel.statusLine, Qt::Key_Return);

    ASSERT_EQ(panel.sent.size(), 1);
    EXPECT_EQ(panel.sent.at(0).status, QStringLiteral("出差中，周五回来"));
    EXPECT_EQ(panel.sent.at(0).show, QStringLiteral("dnd"));
    EXPECT_EQ(treeWanted.count(), 1);
    EXPECT_TRUE(panel.tree->hasFocus());
    EXPECT_FALSE(panel.frame->isVisible());
    EXPECT_EQ(panel.statusColour(), PresenceBar::IdleTextColour);
    // After Return the cursor is back at position 0.
    EXPECT_EQ(panel.statusLine->cursorPosition(), 0);
    EXPECT_EQ(fileBytes(panel.path),
        "[presence]\nshow=dnd\nstatus=" + IMConvert::toGbk(QStringLiteral("出差中，周五回来")) + "\n");

    // In and out again without a change: nothing more.
    panel.statusLine->setFocus();
    panel.tree->setFocus();
    // The text still equals the stored status, so the second pass through the box sends nothing.
    EXPECT_EQ(panel.sent.size(), 1);
}

TEST(PresenceBarTest, AMenuOpenedWhileTypingIsNoLeaving)
{
    Panel panel("[presence]\nshow=online\n");
    panel.hover();
    QTest::mouseClick(panel.statusLine, Qt::LeftButton);
    panel.statusLine->selectAll();
    QTest::keyClicks(panel.statusLine, QStringLiteral("typing"));

    auto* menu = panel.bar->findChild<QMenu*>();
    // Opening the menu moves focus to the popup, but this is not treated as leaving the box:
    // nothing is sent and the frame stays visible.
    QTest::mouseClick(panel.picture, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_TRUE(panel.sent.isEmpty());
    EXPECT_TRUE(panel.frame->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(panel.sent.isEmpty());

    // After Escape the typed text is still in the box, and Return stores it.
    QTest::keyClick(panel.statusLine, Qt::Key_Return);
    ASSERT_EQ(panel.sent.size(), 1);
    EXPECT_EQ(panel.sent.at(0).status, QStringLiteral("typing"));
}

TEST(PresenceBarTest, LeavingTheBoxForAnotherControlStoresTheStatus)
{
    Panel panel("[presence]\nshow=online\n");
    QSignalSpy treeWanted(panel.bar, &PresenceBar::focusTreeWanted);
    // With no status in the file, the box shows the placeholder text.
    ASSERT_EQ(panel.statusLine->text(), QStringLiteral("暂无个性签名"));
    // Leaving the placeholder as it is stores nothing.
    QTest::mouseClick(panel.statusLine, Qt::LeftButton);
    // Clicking the tree takes the focus away from the box without a change, so nothing is stored.
    QTest::mouseClick(panel.tree->viewport(), Qt::LeftButton);
    ASSERT_TRUE(panel.tree->hasFocus());
    EXPECT_TRUE(panel.sent.isEmpty());

    QTest::mouseClick(panel.statusLine, Qt::LeftButton);
    panel.statusLine->selectAll();
    QTest::keyClicks(panel.statusLine, QStringLiteral("hello"));
    QTest::mouseClick(panel.tree->viewport(), Qt::LeftButton);
    ASSERT_EQ(panel.sent.size(), 1);
    EXPECT_EQ(panel.sent.at(0).status, QStringLiteral("hello"));
    // Leaving the box this way stores the status but does not emit focusTreeWanted; in these tests
    // only Return emits it.
    EXPECT_EQ(treeWanted.count(), 0);
}

TEST(PresenceBarTest, AFileThatCannotBeWrittenIsSaid)
{
    Panel panel("[presence]\nshow=online\n");
    // Replace the file by a folder: the next write fails.
    ASSERT_TRUE(QFile::remove(panel.path));
    ASSERT_TRUE(QDir().mkpath(panel.path));
    // The choice is still sent and the picture still changes, and the failure is reported as one
    // warning through the prompter.
    panel.bar->findChild<QAction*>(QStringLiteral("MenuAway"))->trigger();
    ASSERT_EQ(panel.sent.size(), 1);
    EXPECT_EQ(pictureOf(panel.picture), imageOf(PresenceIcons::icon(7)));
    ASSERT_EQ(panel.prompter.shown.size(), 1);
    EXPECT_EQ(panel.prompter.shown.at(0).icon, Prompter::Icon::Warning);
}

// The image list: the used indexes are 16 × 16 and tell the presences apart by colour.

struct IconRow {
    // centre is a test applied to the pixel at (8, 8).
    const char* name;
    int index;
    std::function<bool(const QColor&)> centre;
};

void PrintTo(const IconRow& row, std::ostream* out)
{
    *out << row.name;
}

class PresenceIconsTest : public testing::TestWithParam<IconRow> { };

TEST_P(PresenceIconsTest, DrawnSixteenBySixteen)
{
    const IconRow& row = GetParam();
    const QPixmap pixmap = PresenceIcons::icon(row.index);
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), QSize(16, 16));
    const QImage image = imageOf(pixmap);
    // Pixel (0, 0) is expected to be fully transparent.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corners are transparent";
    const QColor centre = image.pixelColor(8, 8);
    EXPECT_TRUE(row.centre(centre)) << centre.name(QColor::HexArgb).toStdString();
    // Each used index from 3 to 9 must differ from every other one.
    for (int other = 3; other <= 9; ++other) {
        if (other != row.index) {
            EXPECT_NE(image, imageOf(PresenceIcons::icon(other))) << other;
        }
    }
}

// Marker and MultiSelection only need a visible centre, Online a clearly green one, Away an opaque
// one, Other a grey one, and NoPresence a fully transparent one.
INSTANTIATE_TEST_SUITE_P(Rows, PresenceIconsTest,
    testing::Values(IconRow { "Marker", 3, [](const QColor& c) { return c.alpha() > 0; } },
        IconRow { "MultiSelection", 4, [](const QColor& c) { return c.alpha() > 0; } },
        IconRow { "Online", 5,
            [](const QColor& c) { return c.green() > 2 * c.red() && c.green() > 2 * c.blue(); } },
        // The white bar runs through the middle; its colour shows just below.
        IconRow {
            "DoNotDisturb", 6, [](const QColor& c) { return c == Qt::white || c.red() > 2 * c.green(); } },
        IconRow { "Away", 7, [](const QColor& c) { return c.alpha() == 255; } },
        IconRow { "Other", 8, [](const QColor& c) { return c.red() == c.green() && c.green() == c.blue(); } },
        IconRow { "NoPresence", 9, [](const QColor& c) { return c.alpha() == 0; } }),
    [](const testing::TestParamInfo<IconRow>& info) { return std::string(info.param.name); });

TEST(PresenceIconsTest, IndexesTheListDoesNotUseAreEmpty)
{
    // 0, 10 and -1 are expected to give a null pixmap.
    EXPECT_TRUE(PresenceIcons::icon(0).isNull());
    EXPECT_TRUE(PresenceIcons::icon(10).isNull());
    EXPECT_TRUE(PresenceIcons::icon(-1).isNull());
}

TEST(LinkLabelTest, RedWhileThePointerIsOverItAndClickedOnRelease)
{
    QWidget window;
    auto* label = new LinkLabel(QStringLiteral("个人设置"), &window);
    label->setObjectName(QStringLiteral("LabelSetting"));
    label->setGeometry(0, 0, 80, 20);
    const auto colour = [label] { return label->palette().color(QPalette::WindowText); };
    // The colour before any hover.
    EXPECT_EQ(colour(), QColor(53, 83, 117));
    window.setGeometry(300, 300, 200, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A point inside the window but outside the label's 80 × 20 area at the top left.
    const QPoint outside(150, 60);
    QTest::mouseMove(&window, outside);
    EXPECT_EQ(colour(), QColor(53, 83, 117));
    QTest::mouseMove(label, QPoint(10, 10));
    // While the pointer is over the label, the text colour changes to (255, 77, 0) and goes back
    // once it leaves.
    EXPECT_EQ(colour(), QColor(255, 77, 0));
    QTest::mouseMove(&window, outside);
    EXPECT_EQ(colour(), QColor(53, 83, 117));

    QSignalSpy clicked(label, &LinkLabel::clicked);
    // A left press followed by a release inside the label counts as one click.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // Pressed, then dragged off before the release: no click.
    QTest::mousePress(label, Qt::LeftButton);
    // The release happens 20 pixels past the label's right edge, and a right-button click is not a
    // click either, so the count stays at 1.
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 20, 5));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(label, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
