#pragma once
// Small pieces the namespace handlers share.

#include "../Base64.h"
#include "../EngineString.h"
#include "../KeyValueTable.h"
#include "../ProtocolEngine.h"

namespace qelu {

// Error source of an answer a handler cannot read, with the reader's default code.
inline constexpr int kReaderErrorSource = 7;
inline constexpr int kAuthRosterRcReader = 1;
inline constexpr int kContactReader = 3;
inline constexpr int kUserReader = 4;
inline constexpr int kFeedReader = 5;
inline constexpr int kFavoritesReader = 6;

// One list item cut from the front of a text, and the text that follows it.
struct CutItem {
    ByteView item; // null when there is none
    ByteView rest;
};

// Cuts the next `<item ` element off a list as the roster readers do: a self-closing item
// (its first "/>" with no ">" inside) wins over a closed one; the rest loses everything
// through the "/>" or "</item>" that ended the item.
class ItemWalker {
public:
    explicit ItemWalker(ByteView list)
        : m_open(list, "<item ")
        , m_selfClose(list, "/>")
        , m_close(list, "</item>")
    {
    }
    CutItem next(ByteView rest)
    {
        const auto open = m_open.in(rest);
        if (open >= 0) {
            const ByteView afterOpen = rest.dropFront(open + 6);
            const auto selfClose = m_selfClose.in(afterOpen);
            if (selfClose >= 0) {
                const ByteView item = afterOpen.keepFront(selfClose);
                if (!item.contains(">")) {
                    const auto end = m_selfClose.in(rest);
                    return { item, rest.dropFront(end + 2) };
                }
            }
            const auto close = m_close.in(afterOpen);
            if (close >= 0) {
                const auto end = m_close.in(rest);
                return { afterOpen.keepFront(close), rest.dropFront(end + 7) };
            }
        }
        return {};
    }

private:
    TailSearch m_open;
    TailSearch m_selfClose;
    TailSearch m_close;
};

} // namespace qelu
