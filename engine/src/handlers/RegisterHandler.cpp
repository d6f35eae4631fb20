/*
 * Builds jabber:iq:register content for sets only: a name gives username and password elements,
 * and no name gives an auto element. Every result is raised as IMAutoRegister with the returned
 * name and password and the stanza's to address. Other kinds are ignored.
 */
#include "RegisterHandler.h"

#include "HandlerSupport.h"

namespace qelu {

EngineString RegisterHandler::buildQuery(const KeyValueTable& request)
{
    if (request.get("type") != ByteView("set")) {
        return {};
    }
    EngineString content;
    const ByteView name = request.get("name");
    // Only a null name picks automatic registration; a name that is present but empty still writes
    // the username element.
    if (!name.isNull()) {
        content.append("<username>").append(name).append("</username>");
        content.append("<password>").append(request.get("password")).append("</password>");
    } else {
        content.append("<auto>true</auto>");
    }
    return content;
}

void RegisterHandler::onQuery(ByteView to, ByteView, ByteView id, int kind, ByteView content)
{
    if (kind != IqResult) {
        return;
    }
    KeyValueTable table;
    table.put("name", content.between("<username>", "</username>"));
    table.put("password", content.between("<password>", "</password>"));
    table.put("to", to);
    engine().dispatch(id, "IMAutoRegister", std::move(table), true);
}

} // namespace qelu
