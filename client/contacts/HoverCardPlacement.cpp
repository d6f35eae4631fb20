/*
 * Widget-free arithmetic for where the hover card goes and how large the hint window is, plus
 * HoverTimer's last-row and tick state.
 */
#include "contacts/HoverCardPlacement.h"

#include <algorithm>

namespace HoverCardPlacement {

int top(int pointerYInTree, int treeTopOnScreen)
{
    // Y 25 gives 25 mod 20 = 5, below 10, so the top is 25 + 18 + tree top. Y 35 gives 15 and
    // stays at 35.
    return pointerYInTree + (pointerYInTree % 20 < 10 ? 18 : 0) + treeTopOnScreen;
}

int left(const QRect& mainWindow, int cardWidth)
{
    if (cardWidth < mainWindow.left()) {
        return mainWindow.left() - cardWidth;
    }
    return mainWindow.left() + mainWindow.width();
}

QPoint position(const QRect& mainWindow, int pointerYInTree, int treeTopOnScreen)
{
    return QPoint(left(mainWindow), top(pointerYInTree, treeTopOnScreen));
}

QSize hintSize(int textWidth, int lineHeight)
{
    const int width = std::min(std::max(textWidth, 0), HintTextWidth);
    // Line count rounds up: textWidth 300 gives (300 + 143) / 144 = 3 lines in a 144-pixel box. A
    // zero or negative width still gets one line.
    const int lines = std::max(1, (textWidth + HintTextWidth - 1) / HintTextWidth);
    return QSize(width + 2 * HintMargin, lines * lineHeight + 2 * HintMargin);
}

} // namespace HoverCardPlacement

HoverTimer::Action HoverTimer::moved(Row row, int rowKey, bool ctrlOrShift, int selectedCount)
{
    if (ctrlOrShift || selectedCount > 1 || row == Row::None || rowKey == m_lastKey) {
        return Action::Nothing;
    }
    m_lastKey = rowKey;
    return row == Row::Group ? Action::Stop : Action::Start;
}

HoverTimer::Action HoverTimer::left()
{
    return Action::Stop;
}

bool HoverTimer::tick()
{
    // The first call only counts. Once the count reaches 1, every later call returns true.
    if (m_ticks == 1) {
        return true;
    }
    ++m_ticks;
    return false;
}
