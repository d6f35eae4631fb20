#pragma once
// Where a side window (channel window, favorites, registration, connection settings) sits
// beside the main window: on the left when the free space right of the main window is
// smaller than the main window's left coordinate, else on the right; the bottoms level.

#include <QPoint>
#include <QRect>
#include <QSize>

struct DockPlacement {
    QPoint topLeft;
    bool leftSide = false;

    // mainFrame: the main window's frame in screen coordinates; screen: the screen's area.
    static DockPlacement beside(const QRect& mainFrame, const QSize& sideSize, const QRect& screen);
};
