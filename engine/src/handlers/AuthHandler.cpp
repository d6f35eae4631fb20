/*
 * Builds the jabber:iq:auth query content and reads the answers to it. A "get" sends only the user
 * name, to ask which fields the service wants. A "set" logs in, writing the name under a
 * mobilephone or a username element depending on whether it is 11 digits. onQuery ignores incoming
 * gets and turns each answer it can read into one final dispatch; an answer with neither element
 * raises a reader error.
 */
#include "AuthHandler.h"

#include "HandlerSupport.h"

namespace qelu {

namespace {
// A login name of exactly 11 decimal digits is a mobile number.
bool isMobileNumber(ByteView name)
{
    if (name.length() != 11) {
        return false;
    }
    for (char c : name.sv()) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}
} // namespace

EngineString AuthHandler::buildQuery(const KeyValueTable& request)
{
    const ByteView type = request.get("type");
    const ByteView name = request.get("name");
    EngineString content;
    if (type == ByteView("get")) {
        content.append("<username>").append(name).append("</username>");
    } else if (type == ByteView("set")) {
        // For example "12345678901" goes in as <mobilephone>, while "alice" or the 10-digit
        // "1234567890" goes in as <username>.
        const char* account = isMobileNumber(name) ? "mobilephone" : "username";
        content.append("<").append(account).append(">").append(name).append("</").append(account).append(">");
        content.append("<password>").append(request.get("password")).append("</password>");
        content.append("<digest>").append(request.get("digest")).append("</digest>");
        content.append("<resource>").append(request.get("resource")).append("</resource>");
    }
    return content;
}

void AuthHandler::onQuery(ByteView, ByteView, ByteView id, int kind, ByteView content)
{
    if (kind == IqGet) {
        return;
    }
    KeyValueTable table;
    // Tested first: a mobile answer also has its username read, as the name.
    if (content.contains("<mobilephone>")) {
        table.put("mobilephone", content.between("<mobilephone>", "</mobilephone>"));
        table.put("name", content.between("<username>", "</username>"));
    } else if (content.contains("<username>")) {
        // An auth query answer names the fields the service wants as empty elements.
        table.put("name", content.between("<username>", "</username>"));
        table.put("password", content.contains("<password/>") ? "true" : "false");
        table.put("digest", content.contains("<digest/>") ? "true" : "false");
        table.put("resource", content.contains("<resource/>") ? "true" : "false");
    } else {
        // Code 1 is the default this reader shares with the roster and remote-control readers.
        engine().dispatchError(id, kReaderErrorSource, kAuthRosterRcReader, 0);
        return;
    }
    // The empty event name leaves naming to what is pending under id, and true makes this the last
    // dispatch for the request.
    engine().dispatch(id, ByteView(), std::move(table), true);
}

} // namespace qelu
