/*
 * Turns a request table into the text of one outgoing stanza. build reads the shared attributes
 * from the table and fills the element's content in one of two ways: from the table's "body", or
 * from the namespace handler the engine finds for "namespace". It then passes everything to frame,
 * which writes the attributes and the optional query wrapper. Presence takes its content from
 * presenceContent and is framed without a wrapper, id or ext.
 */
#include "StanzaBuilder.h"

#include "ProtocolEngine.h"

namespace qelu {

namespace {
// Only a null value is skipped; an empty value still writes the attribute, so an empty "to" gives
// ` to=""`.
void appendAttribute(EngineString& out, const char* name, ByteView value)
{
    if (value.isNull()) {
        return;
    }
    out.append(" ").append(name).append("=\"").append(value).append("\"");
}

// Presence parts are written unless the value is empty; a null value counts as not empty
// and is written as nothing, giving an empty element.
bool writesPart(ByteView value) { return value.isNull() || value.length() > 0; }
} // namespace

EngineString StanzaBuilder::frame(const char* element, ByteView ns, ByteView to, ByteView from, ByteView id,
                                  ByteView type, ByteView ext, ByteView content)
{
    EngineString out;
    out.append("<").append(element);
    appendAttribute(out, "to", to);
    appendAttribute(out, "from", from);
    appendAttribute(out, "id", id);
    appendAttribute(out, "type", type);
    appendAttribute(out, "ext", ext);
    out.append(">");
    // The wrapper depends only on whether ns is null; an empty namespace still writes <query
    // xmlns="">.
    if (!ns.isNull()) {
        out.append("<query xmlns=\"").append(ns).append("\">");
    }
    out.append(content);
    if (!ns.isNull()) {
        out.append("</query>");
    }
    out.append("</").append(element).append(">");
    return out;
}

// The table's "SessionID" entry becomes the id attribute of iq and message stanzas.
EngineString StanzaBuilder::build(Element element, const KeyValueTable& request, const ProtocolEngine& engine) const
{
    const ByteView ns = request.get("namespace");
    const ByteView to = request.get("to");
    const ByteView from = request.get("from");
    const ByteView type = request.get("type");
    switch (element) {
    case Element::Iq: {
        EngineString content;
        // A namespace with no registered handler leaves the content empty, but frame still writes
        // the query wrapper around it.
        if (ns.isNull()) {
            content = EngineString(request.get("body"));
        } else if (NamespaceHandler* handler = engine.handlerFor(ns)) {
            content = handler->buildQuery(request);
        }
        return frame("iq", ns, to, from, request.get("SessionID"), type, request.get("ext"), content);
    }
    case Element::Message: {
        EngineString content;
        if (ns.isNull()) {
            // The body tags are written even when "body" is null, giving <body></body>.
            content.append("<body>").append(request.get("body")).append("</body>");
        } else if (NamespaceHandler* handler = engine.handlerFor(ns)) {
            content = handler->buildMessageContent(request);
        }
        return frame("message", ns, to, from, request.get("SessionID"), type, request.get("ext"), content);
    }
    case Element::Presence:
        // Passing null for ns, id and ext makes frame omit the query wrapper and both attributes.
        return frame("presence", ByteView(), to, from, ByteView(), type, ByteView(), presenceContent(request));
    }
    // Reached only for a value outside the three enumerators; the result is then an empty string.
    return {};
}

EngineString StanzaBuilder::presenceContent(const KeyValueTable& request)
{
    EngineString content;
    // An unavailable presence carries no content, whatever node, status, priority or show the
    // table holds.
    if (request.get("type") == ByteView("unavailable")) {
        return content;
    }
    const ByteView node = request.get("node");
    // A missing node still writes the element with node="", so only an explicitly empty node
    // suppresses it.
    if (writesPart(node)) {
        content.append("<c xmlns=\"")
            .append(request.get("namespace"))
            .append("\" node=\"")
            .append(node)
            .append("\" ver=\"")
            .append(request.get("ver"))
            .append("\"/>");
    }
    // Each row holds the table key, the opening tag and the closing tag, in output order.
    static constexpr const char* kParts[][3] = {
        { "status", "<status>", "</status>" },
        { "priority", "<priority>", "</priority>" },
        { "show", "<show>", "</show>" },
    };
    for (const auto& part : kParts) {
        const ByteView value = request.get(part[0]);
        if (writesPart(value)) {
            content.append(part[1]).append(value).append(part[2]);
        }
    }
    return content;
}

} // namespace qelu
