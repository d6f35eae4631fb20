// The hover card's place beside the main window, its top beside the pointer, the hint
// window's size and the 500 ms wait's rules.

#include "contacts/HoverCardPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(HoverCardPlacementTest, OpensLeftWhenThereIsRoomElseRight)
{
    // At the screen's left edge: to the right of the window.
    EXPECT_EQ(HoverCardPlacement::left(QRect(0, 100, 260, 600)), 260);
    EXPECT_EQ(HoverCardPlacement::left(QRect(265, 100, 260, 600)), 525); // not narrower: right
    // Near the right edge: to the left.
    EXPECT_EQ(HoverCardPlacement::left(QRect(1600, 100, 260, 600)), 1600 - 265);
}

TEST(HoverCardPlacementTest, TopFollowsThePointerWithEighteenPixelsInTheUpperHalfOfARow)
{
    EXPECT_EQ(HoverCardPlacement::top(45, 300), 45 + 18 + 300);
    EXPECT_EQ(HoverCardPlacement::top(55, 300), 55 + 300);
    EXPECT_EQ(HoverCardPlacement::top(0, 0), 18);
}

TEST(HoverCardPlacementTest, LongHintsWrapAt144Pixels)
{
    EXPECT_EQ(HoverCardPlacement::hintSize(100, 12), QSize(110, 22));
    EXPECT_EQ(HoverCardPlacement::hintSize(144, 12), QSize(154, 22));
    EXPECT_EQ(HoverCardPlacement::hintSize(145, 12), QSize(154, 34)); // two lines
    EXPECT_EQ(HoverCardPlacement::hintSize(300, 12), QSize(154, 46)); // three lines
}

TEST(HoverTimerTest, ContactRowsStartTheWaitGroupRowsStopIt)
{
    HoverTimer timer;
    EXPECT_EQ(timer.moved(HoverTimer::Row::Contact, 5, false, 1), HoverTimer::Action::Start);
    EXPECT_EQ(timer.moved(HoverTimer::Row::Contact, 5, false, 1), HoverTimer::Action::Nothing); // same row
    EXPECT_EQ(timer.moved(HoverTimer::Row::Group, -1, false, 1), HoverTimer::Action::Stop);
    EXPECT_EQ(timer.moved(HoverTimer::Row::Contact, 6, true, 1), HoverTimer::Action::Nothing); // Ctrl held
    EXPECT_EQ(
        timer.moved(HoverTimer::Row::Contact, 6, false, 3), HoverTimer::Action::Nothing); // several selected
    EXPECT_EQ(timer.moved(HoverTimer::Row::None, 0, false, 1), HoverTimer::Action::Nothing); // empty space
    EXPECT_EQ(timer.moved(HoverTimer::Row::Contact, 6, false, 1), HoverTimer::Action::Start);
    EXPECT_EQ(timer.left(), HoverTimer::Action::Stop);
}

TEST(HoverTimerTest, FirstCardOfARunWaitsTwoTicksLaterOnesOne)
{
    HoverTimer timer;
    EXPECT_FALSE(timer.tick());
    EXPECT_TRUE(timer.tick());
    EXPECT_TRUE(timer.tick());
}

} // namespace
