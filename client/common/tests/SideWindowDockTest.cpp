// Side windows beside the main window: which side, the bottoms level, the slide and the follow.

#include "common/SideWindowDock.h"
#include "WaitFor.h"
#include "common/DockPlacement.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct PlacementRow {
    const char* name;
    QRect main;
    QSize side;
    QRect screen;
    QPoint expected;
    bool left;
};

class DockPlacementTest : public testing::TestWithParam<PlacementRow> { };

TEST_P(DockPlacementTest, SideAndBottomsLevel)
{
    const PlacementRow& row = GetParam();
    const DockPlacement placement = DockPlacement::beside(row.main, row.side, row.screen);
    EXPECT_EQ(placement.topLeft, row.expected);
    EXPECT_EQ(placement.leftSide, row.left);
    EXPECT_EQ(placement.topLeft.y() + row.side.height(), row.main.top() + row.main.height());
}

INSTANTIATE_TEST_SUITE_P(Rows, DockPlacementTest,
    testing::Values(
        // Plenty of room on the right: the window opens there.
        PlacementRow { "LeftOfScreen", QRect(100, 50, 236, 487), QSize(318, 320), QRect(0, 0, 1280, 800),
            QPoint(336, 217), false },
        // Near the right edge: less room right (1280-236-1000=44) than the left coordinate.
        PlacementRow { "NearRightEdge", QRect(1000, 50, 236, 487), QSize(318, 320), QRect(0, 0, 1280, 800),
            QPoint(682, 217), true },
        // Equal room on both sides stays on the right.
        PlacementRow { "Balanced", QRect(522, 0, 236, 487), QSize(100, 487), QRect(0, 0, 1280, 800),
            QPoint(758, 0), false },
        // A second screen to the right: coordinates count from that screen's left edge.
        PlacementRow { "SecondScreen", QRect(1380, 50, 236, 487), QSize(318, 320), QRect(1280, 0, 1280, 800),
            QPoint(1616, 217), false }),
    [](const testing::TestParamInfo<PlacementRow>& info) { return std::string(info.param.name); });

using qelutest::waitFor;

TEST(SideWindowDockTest, SlidesInBesideFollowsAndSlidesOut)
{
    QWidget main;
    main.setGeometry(100, 100, 236, 487);
    main.show();
    QWidget side;
    auto* layout = new QVBoxLayout(&side);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(new QWidget(&side));
    side.resize(318, 320);

    SideWindowDock dock(&main);
    dock.slideIn(&side);
    EXPECT_TRUE(side.isVisible());
    // It starts as a strip on the main window's edge and grows to its size.
    EXPECT_LT(side.width(), 318);
    const QRect target(dock.placementOf(&side).topLeft, QSize(318, 320));
    ASSERT_TRUE(waitFor([&] { return side.geometry() == target; }, 3000)) << side.geometry().width();
    EXPECT_EQ(side.geometry().bottom(), main.frameGeometry().bottom());

    main.move(140, 90);
    dock.follow();
    EXPECT_EQ(side.geometry(), QRect(dock.placementOf(&side).topLeft, QSize(318, 320)));

    QWidget* slid = nullptr;
    QObject::connect(&dock, &SideWindowDock::slidOut, [&](QWidget* w) { slid = w; });
    dock.slideOut(&side);
    ASSERT_TRUE(waitFor([&] { return !side.isVisible(); }, 3000));
    EXPECT_EQ(slid, &side);
    // The next opening grows to the whole window again.
    dock.slideIn(&side);
    ASSERT_TRUE(waitFor([&] { return side.size() == QSize(318, 320); }, 3000)) << side.width();
}

TEST(SideWindowDockTest, ClosingWhileOpeningEndsHidden)
{
    QWidget main;
    main.setGeometry(100, 100, 236, 487);
    main.show();
    QWidget side;
    side.resize(200, 200);
    SideWindowDock dock(&main);
    dock.slideIn(&side);
    dock.slideOut(&side);
    ASSERT_TRUE(waitFor([&] { return !side.isVisible(); }, 3000));
    // A later move does not bring a closed window back.
    main.move(120, 100);
    dock.follow();
    EXPECT_FALSE(side.isVisible());
}

} // namespace
