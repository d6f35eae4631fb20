// The program's hint window: hints of widgets and of item views show in TMyHint, wrapped at
// 144 pixels, instead of the platform's tool tip, and go away as tool tips do.

#include "contacts/ApplicationHint.h"
#include "contacts/HoverCardPlacement.h"
#include "contacts/TMyHint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own label with a short hint, placed and shown, so that the hint has a visible
// widget to appear for.
class ApplicationHintTest : public ::testing::Test {
protected:
    ApplicationHintTest()
    {
        m_label.setToolTip(QStringLiteral("短提示"));
        m_label.setGeometry(100, 100, 120, 30);
        m_label.show();
    }

    // What Qt sends when the pointer rests on the widget.
    static bool rest(QWidget* widget, const QPoint& pos)
    {
        // The event carries both the local and the global position; the hint window is placed from
        // the global one, which is why the first test can compare its y with the label's global
        // point.
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &help);
        return help.isAccepted();
    }

    QLabel m_label { QStringLiteral("名片") };
};

TEST_F(ApplicationHintTest, AWidgetsHintShowsInTheHintWindowInsteadOfTheToolTip)
{
    // The hint object lives only for the test body; while it exists, tool-tip events on the label
    // open its window instead of the platform tip.
    ApplicationHint hint;
    rest(&m_label, QPoint(10, 10));
    ASSERT_TRUE(hint.window()->isVisible());
    EXPECT_EQ(hint.window()->text(), QStringLiteral("短提示"));
    EXPECT_FALSE(QToolTip::isVisible());
    // Below the pointer, not under it.
    EXPECT_GT(hint.window()->y(), m_label.mapToGlobal(QPoint(10, 10)).y());
}

TEST_F(ApplicationHintTest, ALongHintWrapsAt144Pixels)
{
    ApplicationHint hint;
    // Eight repeats of a ten-character phrase are far wider than 144 pixels, so the text has to
    // break onto several lines.
    const QString text = QStringLiteral("这是一段很长的备注，").repeated(8);
    m_label.setToolTip(text);
    rest(&m_label, QPoint(5, 5));
    ASSERT_TRUE(hint.window()->isVisible());
    // The width is the fixed text width plus one margin on each side, whatever the text's length.
    EXPECT_EQ(hint.window()->width(), HoverCardPlacement::HintTextWidth + 2 * HoverCardPlacement::HintMargin);
    // Being taller than two font lines shows that the text wrapped instead of being cut off.
    EXPECT_GT(hint.window()->height(), 2 * QFontMetrics(hint.window()->font()).height());
}

TEST_F(ApplicationHintTest, LeavingClickingOrTypingHidesIt)
{
    ApplicationHint hint;
    const struct {
        const char* name;
        QEvent::Type type;
    } endings[]
        = { { "leave", QEvent::Leave }, { "click", QEvent::MouseButtonPress }, { "key", QEvent::KeyPress } };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        // The hint is shown again before each ending, so every ending is checked starting from a
        // visible window.
        rest(&m_label, QPoint(10, 10));
        ASSERT_TRUE(hint.window()->isVisible());
        if (ending.type == QEvent::Leave) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&m_label, &leave);
        } else if (ending.type == QEvent::MouseButtonPress) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), m_label.mapToGlobal(QPointF(5, 5)),
                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&m_label, &press);
        } else {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(&m_label, &key);
        }
        EXPECT_FALSE(hint.window()->isVisible());
    }
}

TEST_F(ApplicationHintTest, AnItemViewsHintIsTheItemsUnderThePointer)
{
    ApplicationHint hint;
    QListWidget list;
    list.setGeometry(300, 100, 200, 200);
    list.addItem(QStringLiteral("第一"));
    list.addItem(QStringLiteral("第二"));
    list.item(1)->setToolTip(QStringLiteral("第二项的提示"));
    list.show();
    QApplication::processEvents();

    // The rest point is the centre of the second item's rectangle in viewport coordinates; the
    // hint shown is that item's own.
    rest(list.viewport(), list.visualItemRect(list.item(1)).center());
    ASSERT_TRUE(hint.window()->isVisible());
    EXPECT_EQ(hint.window()->text(), QStringLiteral("第二项的提示"));

    // An item without a hint, or empty space, shows none.
    rest(list.viewport(), list.visualItemRect(list.item(0)).center());
    EXPECT_FALSE(hint.window()->isVisible());
    // This point lies below both items in the 200-pixel-high list, on empty space.
    rest(list.viewport(), QPoint(100, 190));
    EXPECT_FALSE(hint.window()->isVisible());
}

TEST_F(ApplicationHintTest, OnceGoneTheToolTipsArePlainAgain)
{
    // Making and at once destroying the hint checks that, once it is gone, tool-tip events go back
    // to the platform tip.
    auto hint = std::make_unique<ApplicationHint>();
    hint.reset();
    rest(&m_label, QPoint(10, 10));
    EXPECT_TRUE(QToolTip::isVisible());
    // The platform tip is hidden so that it does not carry over into later tests.
    QToolTip::hideText();
}

} // namespace
