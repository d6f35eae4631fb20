/*
 * Builds remote-control method content and reads the service's requests. buildQuery wraps
 * host-composed data in a device element inside a method element whose node is the request's
 * methodname. onQuery reads only gets and sets and chooses by the node attribute. A "connect" or
 * "command" becomes an event of a fixed name carrying the device type and id; any other node, or
 * content with no method element, raises a reader error.
 */
#include "RcHandler.h"

#include "HandlerSupport.h"

namespace qelu {

EngineString RcHandler::buildQuery(const KeyValueTable& request)
{
    EngineString content;
    content.append("<method node=\"").append(request.get("methodname")).append("\">");
    content.append("<device type=\"").append(request.get("devicetype"));
    content.append("\" id=\"").append(request.get("deviceid")).append("\">");
    // The data goes in as the host wrote it, between the device tags.
    content.append(request.get("data")).append("</device></method>");
    return content;
}

EngineString RcHandler::buildPresenceContent(const KeyValueTable& request)
{
    // Offered for a device registration that carries its list; the presence path does not
    // call it (the service has never asked for the list).
    EngineString content;
    content.append("<method node=\"register\">").append(request.get("DeviceList")).append("</method>");
    return content;
}

void RcHandler::onQuery(ByteView, ByteView, ByteView id, int kind, ByteView content)
{
    // Results and errors to earlier requests are ignored here.
    if (kind != IqGet && kind != IqSet) {
        return;
    }
    if (!content.contains("<method ")) {
        engine().dispatchError(id, kReaderErrorSource, kAuthRosterRcReader, 0);
        return;
    }
    const ByteView node = content.attribute("node");
    KeyValueTable table;
    if (node == ByteView("connect")) {
        table.put("session", content.attribute("session"));
        table.put("devicetype", content.attribute("type"));
        table.put("deviceid", content.attribute("id"));
        // Dispatched with an empty id, so the fixed name "connect" is what the host sees.
        engine().dispatch(ByteView(), "connect", std::move(table), true);
    } else if (node == ByteView("command")) {
        table.put("devicetype", content.attribute("type"));
        table.put("deviceid", content.attribute("id"));
        // data is the text from the first ">" of the content up to "</method>", so everything
        // after the opening tag that comes first is kept as it stands.
        table.put("data", content.between(">", "</method>"));
        engine().dispatch(ByteView(), "RCCommand", std::move(table), true);
    } else {
        engine().dispatchError(id, kReaderErrorSource, kAuthRosterRcReader, 0);
    }
}

} // namespace qelu
