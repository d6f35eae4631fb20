/*
 * Places a side window flush against the main window on whichever side has more free room, with
 * the two bottoms level.
 */
#include "common/DockPlacement.h"

DockPlacement DockPlacement::beside(const QRect& mainFrame, const QSize& sideSize, const QRect& screen)
{
    // Measured from the screen's own left edge, as the window coordinates were.
    const int mainLeft = mainFrame.left() - screen.left();
    const int freeRight = screen.width() - mainFrame.width() - mainLeft;
    DockPlacement placement;
    // Example: a 1920-wide screen at x 0 and an 800-wide main window at x 1000 give mainLeft 1000
    // and freeRight 120, so the window goes left. A tie goes right.
    placement.leftSide = freeRight < mainLeft;
    const int x
        = placement.leftSide ? mainFrame.left() - sideSize.width() : mainFrame.left() + mainFrame.width();
    // The top is chosen so that the side window's bottom edge meets the main window's bottom edge.
    const int y = mainFrame.top() + mainFrame.height() - sideSize.height();
    placement.topLeft = QPoint(x, y);
    return placement;
}
