#include "StreamReceiver.h"

#include "ProtocolEngine.h"

namespace qelu {

namespace {

struct StanzaMarker {
    const char* open;
    const char* close;
    void (StreamReceiver::*read)(ByteView);
};

int iqKind(ByteView type)
{
    static constexpr const char* kTypes[] = { "get", "set", "result", "error" };
    for (int i = 0; i < 4; ++i) {
        if (type == ByteView(kTypes[i])) {
            return i;
        }
    }
    return IqOther;
}

int messageKind(ByteView type)
{
    static constexpr const char* kTypes[] = { "normal", "chat", "groupchat", "headline", "error" };
    for (int i = 0; i < 5; ++i) {
        if (type == ByteView(kTypes[i])) {
            return i;
        }
    }
    return MsgOther;
}

constexpr ByteView kQueryMarker("<query xmlns=\"", 14);

// Length of the stanza at the front of `text` that opens with `open`, or -1 while it is
// incomplete. A stanza whose first "/>" comes before any ">" after the opening marker is
// self-closing and ends there (even when that "/>" stands inside a quoted value); otherwise
// it ends with the first end tag.
std::int64_t stanzaLength(ByteView text, ByteView open, ByteView close)
{
    // The first "/>" with no ">" between the opening marker and it is exactly the case
    // where the first ">" after the marker is preceded by "/".
    const std::int64_t gt = text.dropFront(open.length()).find(">");
    if (gt >= 0 && text.at(open.length() + gt - 1) == '/') {
        return open.length() + gt + 1;
    }
    const auto end = text.find(close);
    return end < 0 ? -1 : end + close.length();
}

} // namespace

int StreamReceiver::receive(const char* data, int length)
{
    if (!data || length <= 0) {
        return 0;
    }
    static const StanzaMarker kStanzas[] = {
        { "<iq", "</iq>", &StreamReceiver::readIq },
        { "<message", "</message>", &StreamReceiver::readMessage },
        { "<presence", "</presence>", &StreamReceiver::readPresence },
    };
    const ByteView whole(data, static_cast<std::size_t>(length));
    // Both markers are looked for in the whole rest at every step that is not a stanza; a
    // run of short signals would otherwise rescan a long rest once per signal.
    TailSearch streamHeaders(whole, "<stream:stream");
    TailSearch conflicts(whole, "<conflict");
    // The working text is always a tail of the whole text; `pos` is where it starts, and a
    // position past the end stands for the null text (everything dropped).
    std::int64_t pos = 0;
    const auto rest = [&] { return whole.dropFront(pos); };
    const auto offsetOf = [&](ByteView tail) { return tail.isNull() ? length : tail.data() - data; };
    for (;;) {
        if (pos >= length) {
            return length;
        }
        pos = offsetOf(rest().trimFront());
        const ByteView text = rest();
        bool stepped = false;
        for (const auto& stanza : kStanzas) {
            if (!text.startsWith(stanza.open)) {
                continue;
            }
            const auto n = stanzaLength(text, stanza.open, stanza.close);
            if (n < 0) {
                return static_cast<int>(pos);
            }
            pos += n;
            (this->*stanza.read)(text.keepFront(n));
            stepped = true;
            break;
        }
        if (stepped) {
            continue;
        }
        if (streamHeaders.in(text) >= 0) {
            ByteView working = text;
            const auto conflictAt = conflicts.in(text);
            if (conflictAt >= 0) {
                m_engine.dispatch({}, "IMConflict", KeyValueTable::nullTable(), true);
                working = text.dropFront(conflictAt).after(">");
            }
            if (working.contains(">")) {
                m_engine.dispatch({}, "IMStreamBegin", KeyValueTable::nullTable(), true);
                working = working.after("<stream:stream").after(">");
            }
            if (working.data() == text.data() && working.length() == text.length()) {
                return static_cast<int>(pos); // a header still waiting for its ">"
            }
            pos = offsetOf(working);
            continue;
        }
        if (text.startsWith("</stream:stream>")) {
            m_engine.dispatch({}, "IMStreamEnd", KeyValueTable::nullTable(), true);
            pos = offsetOf(text.after("</stream:stream>").after("</stream:stream>"));
            continue;
        }
        if (text.startsWith("<compressed") && text.contains("/>")) {
            pos = offsetOf(text.after("/>"));
            m_engine.dispatch({}, "Compressed", KeyValueTable::nullTable(), true);
            continue;
        }
        return static_cast<int>(pos);
    }
}

void StreamReceiver::readIq(ByteView stanza)
{
    const ByteView to = stanza.attribute("to");
    const ByteView from = stanza.attribute("from");
    const ByteView id = stanza.attribute("id");
    const ByteView type = stanza.attribute("type");
    const ByteView body = stanza.between(">", "</iq>");
    const int kind = iqKind(type);
    if (kind == IqError) {
        const int serverCode = body.between("<error code=\"", "\"").toInt();
        m_engine.dispatchError(id, 3, 0, serverCode);
        return;
    }
    if (!body.contains(kQueryMarker)) {
        KeyValueTable table;
        table.put("to", to);
        table.put("from", from);
        table.put("SessionID", id);
        table.put("type", type);
        table.put("body", body);
        m_engine.dispatch(id, "IMIQ", std::move(table), true);
        return;
    }
    const ByteView ns = body.after(kQueryMarker).before("\"");
    const ByteView content = body.between(">", "</query>");
    if (NamespaceHandler* handler = m_engine.handlerFor(ns)) {
        handler->onQuery(to, from, id, kind, content);
    }
}

void StreamReceiver::readMessage(ByteView stanza)
{
    const ByteView to = stanza.attribute("to");
    const ByteView from = stanza.attribute("from");
    const ByteView id = stanza.attribute("id");
    const int kind = messageKind(stanza.attribute("type"));
    const ByteView body = stanza.between(">", "</message>");
    if (kind == MsgError) {
        m_engine.dispatchError(id, 2, 0, 0);
        return;
    }
    if (!body.contains(kQueryMarker)) {
        KeyValueTable table;
        table.put("from", from);
        table.put("body", body.between("<body>", "</body>"));
        const bool outOfBand = body.contains("xmlns=\"jabber:x:obb\"");
        if (outOfBand) {
            table.put("url", body.between("<url>", "</url>"));
        }
        m_engine.dispatch(id, outOfBand ? "IMVersionUpdate" : "IMMessage", std::move(table), true);
        return;
    }
    const ByteView ns = body.after(kQueryMarker).before("\"");
    if (NamespaceHandler* handler = m_engine.handlerFor(ns)) {
        handler->onMessageQuery(to, from, id, kind, body.between(">", "</query>"));
    }
}

void StreamReceiver::readPresence(ByteView stanza)
{
    const ByteView to = stanza.attribute("to");
    const ByteView from = stanza.attribute("from");
    const ByteView type = stanza.attribute("type");
    const ByteView body = stanza.between(">", "</presence>");
    if (!body.contains(kQueryMarker)) {
        KeyValueTable table;
        table.put("to", to);
        table.put("from", from);
        table.put("type", type);
        table.put("status", body.between("<status>", "</status>"));
        table.put("priority", body.between("<priority>", "</priority>"));
        table.put("show", body.between("<show>", "</show>"));
        m_engine.dispatch({}, "IMPresence", std::move(table), true);
        return;
    }
    const ByteView ns = body.after(kQueryMarker).before("\"");
    if (NamespaceHandler* handler = m_engine.handlerFor(ns)) {
        // The presence kind uses the iq mapping; no handler reads it.
        handler->onPresenceQuery(to, from, iqKind(type), body.between(">", "</presence>"));
    }
}

} // namespace qelu
