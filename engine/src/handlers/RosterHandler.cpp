/*
 * Reads roster answers and raises each item as an IMRostersGet event. A set is a push whose items
 * carry a jid, which is split into SessionID, region and resource, plus group, guid and luid
 * elements. A result lists self-closing group elements, each followed by its items, and takes the
 * region from the deployment. An item the walker cannot cut ends the reading with a reader error,
 * after the items before it were already raised.
 */
#include "RosterHandler.h"

#include "../DeploymentConstants.h"
#include "HandlerSupport.h"

namespace qelu {

EngineString RosterHandler::buildQuery(const KeyValueTable&)
{
    return {}; // the roster request is an empty query
}

void RosterHandler::onQuery(ByteView, ByteView, ByteView id, int kind, ByteView content)
{
    if (kind != IqResult && kind != IqSet) {
        return;
    }
    const ByteView list = content.trimBoth();
    if (kind == IqSet) {
        // A roster push: items without groups.
        ItemWalker walker(list);
        for (ByteView rest = list; rest.length() > 0;) {
            const CutItem cut = walker.next(rest);
            if (cut.item.isNull()) {
                engine().dispatchError(id, kReaderErrorSource, kAuthRosterRcReader, 0);
                return;
            }
            rest = cut.rest;
            const ByteView item = cut.item;
            const ByteView jid = item.attribute("jid");
            KeyValueTable table;
            // "a@b/c" gives SessionID a, region b and resource c. "a@b" gives a null resource, and
            // "a" gives a null region and resource.
            if (jid.contains("@")) {
                table.put("SessionID", jid.before("@"));
                if (jid.contains("/")) {
                    table.put("region", jid.between("@", "/"));
                    table.put("resource", jid.after("/"));
                } else {
                    table.put("region", jid.after("@"));
                    table.put("resource", ByteView());
                }
            } else {
                table.put("SessionID", jid);
                table.put("region", ByteView());
                table.put("resource", ByteView());
            }
            table.put("group", item.between("<group>", "</group>"));
            table.put("guid", item.between("<guid>", "</guid>"));
            table.put("luid", item.between("<luid>", "</luid>"));
            engine().dispatch(id, "IMRostersGet", std::move(table), true);
        }
        return;
    }
    // A roster result: self-closing group elements, each followed by its items.
    TailSearch groups(list, "<group");
    TailSearch names(list, "name=\"");
    TailSearch quotes(list, "\"");
    for (ByteView rest = list; rest.length() > 0;) {
        // The name search below starts from the front of rest, so text before the first group
        // element can supply the group name.
        if (groups.in(rest) < 0) {
            break; // items outside any group are not reported
        }
        // The first name attribute of the rest names the group (searched without going
        // over the same text again and again when a long list has none).
        ByteView groupName;
        if (const auto at = names.in(rest); at >= 0) {
            // 6 is the length of name=" .
            const ByteView value = rest.dropFront(at + 6);
            if (const auto end = quotes.in(value); end >= 0) {
                groupName = value.keepFront(end);
            }
        }
        // rest moves past the first "/>", the end of the self-closing group element.
        rest = rest.after("/>");
        ByteView items;
        // This group's items run up to the next "<group" or to the end of the list.
        const auto next = groups.in(rest);
        if (next >= 0) {
            items = rest.keepFront(next);
            rest = rest.dropFront(next);
        } else {
            items = rest;
            rest = ByteView();
        }
        ItemWalker walker(items);
        while (items.length() > 0) {
            const CutItem cut = walker.next(items);
            if (cut.item.isNull()) {
                engine().dispatchError(id, kReaderErrorSource, kAuthRosterRcReader, 0);
                return;
            }
            items = cut.rest;
            KeyValueTable table;
            table.put("SessionID", cut.item.attribute("jid"));
            // Result items always get the deployment's roster region; their jid is not split.
            table.put("region", deployment::kRosterRegion);
            table.put("resource", cut.item.attribute("res"));
            table.put("name", cut.item.attribute("name"));
            table.put("group", groupName);
            table.put("show", cut.item.attribute("show"));
            table.put("status", cut.item.attribute("status"));
            engine().dispatch(id, "IMRostersGet", std::move(table), true);
        }
    }
}

} // namespace qelu
