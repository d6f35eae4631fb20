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
    // Only closed items are read; text without items still gives one event of nulls.
    for (ByteView rest = list; rest.length() > 0;) {
        ByteView item;
        const auto open = opens.in(rest);
        const auto close = closes.in(rest);
        if (open >= 0 && close >= open + 6) {
            item = rest.dropFront(open + 6).keepFront(close - open - 6);
        } else if (open >= 0 && close >= 0) {
            // The first "</item>" lies before the first "<item ": look for one after it.
            item = rest.between("<item ", "</item>");
        }
        rest = close >= 0 ? rest.dropFront(close + 7) : ByteView();
        KeyValueTable table;
        table.put("SessionID", item.attribute("jid"));
        table.put("guid", item.between("<gi>", "</gi>"));
        engine().dispatch(id, "IMRosterSync", std::move(table), true);
    }
}

} // namespace qelu
