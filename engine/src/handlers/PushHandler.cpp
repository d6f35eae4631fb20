/*
 * Reads the service's unsolicited pushes and ignores any get. Each push becomes dispatches under
 * fixed event names with an empty id, so the name given here is the one raised. An rss push
 * reports a channel add or delete, or a group change. A user push reports an update, and a contact
 * push raises one event per item carrying its guid.
 */
#include "PushHandler.h"

#include "HandlerSupport.h"

namespace qelu {

void PushHandler::onQuery(ByteView, ByteView, ByteView, int kind, ByteView content)
{
    if (kind == IqGet) {
        return;
    }
    // Pushes carry no request id: nothing pending can rename them.
    const ByteView noId;
    const ByteView text = content.trimBoth();
    // The text is trimmed but must start with the element, so anything placed ahead of <rss>,
    // <user> or <contact> makes the push ignored.
    if (text.startsWith("<rss>")) {
        const ByteView r = text.between("<rss>", "</rss>");
        if (r.startsWith("<channel")) {
            const ByteView type = r.attribute("type");
            const ByteView channelId = r.attribute("channelid");
            KeyValueTable table;
            if (type == ByteView("add")) {
                // An added channel is shaped as a one-row list: "num" is 1 and fields 1 to 4
                // follow. The name and url are Base64-decoded, while the channel and group ids go
                // in as sent.
                table.put("num", "1");
                table.put("1", channelId);
                table.put("2", base64::decodedValue(r.attribute("channelname")));
                table.put("3", base64::decodedValue(r.attribute("url")));
                table.put("4", r.attribute("groupid"));
                engine().dispatch(noId, "AddRssInfo", std::move(table), true);
            } else if (type == ByteView("delete")) {
                table.put("id", channelId);
                // "push" set to true tells this delete apart from the answer to a DeleteRss
                // request, which has no such pair.
                table.put("push", "true");
                engine().dispatch(noId, "DeleteRss", std::move(table), true);
            }
        } else if (r.startsWith("<group")) {
            KeyValueTable table;
            table.put("id", r.attribute("groupid"));
            table.put("push", "true");
            const bool deleted = r.attribute("type") == ByteView("delete");
            // Only a delete is named DeleteType; any other group type is dispatched with an empty
            // event name.
            engine().dispatch(noId, deleted ? ByteView("DeleteType") : ByteView(), std::move(table), true);
        }
    } else if (text.startsWith("<user>")) {
        const ByteView u = text.between("<user>", "</user>");
        // User pushes of any type but "update" are dropped.
        if (u.attribute("type") == ByteView("update")) {
            KeyValueTable table;
            table.put("1", u.attribute("jid"));
            engine().dispatch(noId, "PushUserUpdated", std::move(table), true);
        }
    } else if (text.startsWith("<contact>")) {
        const ByteView list = text.between("<contact>", "</contact>");
        TailSearch opens(list, "<item ");
        TailSearch ends(list, "/>");
        // An item of an unknown type is raised under the previous item's event.
        ByteView event;
        // The walk stops at the first item with no "<item " or no "/>" after it, and the rest of
        // the list is dropped.
        for (ByteView c = list; c.length() > 0;) {
            const auto open = opens.in(c);
            if (open < 0) {
                break;
            }
            // The "/>" is searched for after the open tag (6 characters), so the item ends at its
            // own self-close.
            const auto end = ends.in(c.dropFront(open + 6));
            if (end < 0) {
                break;
            }
            const ByteView item = c.dropFront(open + 6).keepFront(end);
            // c loses everything through the first "/>" counted from its own start, which in a
            // well-formed list is the one that ends this item.
            c = c.dropFront(ends.in(c) + 2);
            const ByteView type = item.attribute("type");
            if (type == ByteView("add")) {
                // If the first item's type is unknown, event is still empty and that item is
                // raised with an empty name.
                event = "ContactAdd";
            } else if (type == ByteView("update")) {
                event = "ContactUpdate";
            } else if (type == ByteView("delete")) {
                event = "PushContactDeleted";
            }
            KeyValueTable table;
            table.put("1", item.attribute("guid"));
            engine().dispatch(noId, event, std::move(table), true);
        }
    }
}

} // namespace qelu
