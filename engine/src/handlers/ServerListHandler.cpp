#include "ServerListHandler.h"

#include "HandlerSupport.h"

namespace qelu {

void ServerListHandler::onQuery(ByteView, ByteView, ByteView, int, ByteView content)
{
    // A list element is reported wherever it stands, also at the very start of the content.
    if (!content.contains("<onlineserverlist>")) {
        return;
    }
    KeyValueTable table;
    table.put("1", content.between("<onlineserverlist>", "</onlineserverlist>"));
    engine().dispatch(ByteView(), "ServerList", std::move(table), true);
}

} // namespace qelu
