#pragma once
// Where the hover card (TQeLuSlideForm) opens and when, without widgets.
//
// The card opens beside the main window: on its left (card's right edge on the window's
// left edge) when the card is narrower than the window's distance from the screen's left,
// else on its right. Its top follows the pointer: the pointer's Y in the tree, 18 pixels
// lower when Y mod 20 is below 10, plus the tree's top on the screen.
//
// HoverTimer is the 500 ms timer's logic: a pointer move over a contact row starts a wait,
// one over a group row, with Ctrl or Shift held, with several rows selected or over the row
// last hovered changes nothing or stops it; each tick opens the card once the first tick
// of the run has passed.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace HoverCardPlacement {

inline constexpr int CardWidth = 265;
inline constexpr int CardHeight = 153;

int top(int pointerYInTree, int treeTopOnScreen);
int left(const QRect& mainWindow, int cardWidth = CardWidth);
QPoint position(const QRect& mainWindow, int pointerYInTree, int treeTopOnScreen);

// The hint window (TMyHint) for a text of textWidth pixels on one line: the text box is at
// most 144 pixels wide, as many lines tall as 144-pixel pieces the text needs; the window
// adds a 5-pixel margin on every side.
inline constexpr int HintTextWidth = 144;
inline constexpr int HintMargin = 5;
QSize hintSize(int textWidth, int lineHeight);

} // namespace HoverCardPlacement

class HoverTimer {
public:
    static constexpr int IntervalMs = 500;

    enum class Row { None, Group, Contact };
    enum class Action { Nothing, Stop, Start };

    // A pointer move over a row (rowKey tells rows apart: the contact id, or -1 for a group).
    Action moved(Row row, int rowKey, bool ctrlOrShift, int selectedCount);
    // The pointer left the tree.
    Action left();
    // A timer tick: whether to show the card now.
    bool tick();
    // The card was hidden or the book changed: the next move over the same row counts again.
    void forgetLastRow() { m_lastKey = NoRow; }

private:
    static constexpr int NoRow = -2;
    int m_lastKey = NoRow;
    int m_ticks = 0;
};
