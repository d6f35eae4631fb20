#include "RosterSyncHandler.h"

#include "HandlerSupport.h"

namespace qelu {

EngineString RosterSyncHandler::buildQuery(const KeyValueTable& request)
{
    if (request.get("type") != ByteView("get")) {
        return {};
    }
    EngineString content;
    content.append("<username>").append(request.get("name")).append("</username>");
    return content;
}

void RosterSyncHandler::onQuery(ByteView, ByteView, ByteView id, int, ByteView content)
{
    const ByteView list = content.trimBoth();
    TailSearch opens(list, "<item ");
    TailSearch closes(list, "</item>");
    // The item ends at the first "</item>" after its start tag, which need not be the first
    // one of the rest: stray end tags before it are dropped one per event while the same
    // start tag is read again, so that search keeps its own place.
    TailSearch itemEnds(list, "</item>");
    // Only closed items are read; text without items still gives one event of nulls.
    for (ByteView rest = list; rest.length() > 0;) {
        ByteView item;
        if (const auto open = opens.in(rest); open >= 0) {
            const ByteView afterOpen = rest.dropFront(open + 6);
            if (const auto end = itemEnds.in(afterOpen); end >= 0) {
                item = afterOpen.keepFront(end);
            }
        }
        const auto close = closes.in(rest);
        rest = close >= 0 ? rest.dropFront(close + 7) : ByteView();
        KeyValueTable table;
        table.put("SessionID", item.attribute("jid"));
        table.put("guid", item.between("<gi>", "</gi>"));
        engine().dispatch(id, "IMRosterSync", std::move(table), true);
    }
}

} // namespace qelu
