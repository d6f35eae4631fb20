#include "ContactHandler.h"

#include "HandlerSupport.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace qelu {

namespace {

constexpr ByteView kItemOpen("<item>", 6);
constexpr ByteView kItemClose("</item>", 7);

bool isOneOf(ByteView value, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (value == ByteView(word)) {
            return true;
        }
    }
    return false;
}

// The number a parameter key stands for, when the key is written the way the request
// writes it ("1", "2", ... without leading zeros); 0 otherwise.
std::int64_t parameterNumber(ByteView key)
{
    const std::string_view text = key.sv();
    if (key.isNull() || text.empty() || text.size() > 10 || text[0] == '0') {
        return 0;
    }
    std::int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

// The parameter keys 1..count of a request with their values, ordered by number, the first
// pair of each key ahead of later ones with the same key. Collected in one pass: an
// AddContact request carries close to a hundred pairs, and looking each key up from the
// front would go over all of them a hundred times.
std::vector<std::pair<std::int64_t, ByteView>> numberedParameters(
    const KeyValueTable& request, std::int32_t count)
{
    std::vector<std::pair<std::int64_t, ByteView>> found;
    for (const auto& pair : request.pairs()) {
        const std::int64_t n = parameterNumber(pair.key.view());
        if (n >= 1 && n <= count) {
            found.emplace_back(n, pair.value.view());
        }
    }
    std::stable_sort(
        found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}

// A Hashtable item meant for the host to decode itself: the lists of whole contacts.
bool keepsHashtableRaw(ByteView pendingEvent)
{
    return isOneOf(
        pendingEvent, { "ContactGetAllDetailed", "ContactGetByID", "AddContacts", "ContactGetAllBrief" });
}

// "<Base64 of key=value>,<Base64 of key=value>,..." into decoded pairs.
void putDecodedPairs(KeyValueTable& table, ByteView list)
{
    for (ByteView rest = list; rest.length() > 0;) {
        const auto comma = rest.find(",");
        const ByteView piece = comma < 0 ? rest : rest.keepFront(comma);
        rest = comma < 0 ? ByteView() : rest.dropFront(comma + 1);
        const EngineString pair(std::string_view(base64::decode(piece)));
        table.put(pair.view().before("="), pair.view().after("="));
    }
}

KeyValueTable readItem(ByteView item, bool rawHashtable)
{
    KeyValueTable table;
    const ByteView type = item.before(";");
    const ByteView value = item.after(";");
    if (isOneOf(type, { "Int", "String" })) {
        table.put("1", base64::decodedValue(value));
    } else if (type == ByteView("Hashtable")) {
        if (rawHashtable) {
            table.put("1", value);
        } else {
            putDecodedPairs(table, value);
        }
    }
    return table;
}

} // namespace

EngineString ContactHandler::buildQuery(const KeyValueTable& request)
{
    const ByteView type = request.get("type");
    if (!isOneOf(type, { "get", "set" })) {
        return {};
    }
    const ByteView method = request.get("methodname");
    EngineString content("<method>");
    content.append(method);
    // The batch lists are composed by the host and travel as they are.
    if (isOneOf(method, { "addContacts", "deleteContacts" })) {
        content.append("</method>").append(request.get("1"));
        return content;
    }
    content.append(";");
    const std::int32_t count = request.get("paranum").toInt();
    const auto numbered = numberedParameters(request, count);
    auto next = numbered.begin();
    for (std::int64_t i = 1; i <= count; ++i) {
        if (i > 1) {
            content.append(",");
        }
        while (next != numbered.end() && next->first < i) {
            ++next; // a later pair with a key already used
        }
        // A missing parameter is written like an empty one.
        if (next != numbered.end() && next->first == i) {
            content.append(std::string_view(base64::encode(next->second)));
        }
    }
    content.append("</method>");
    return content;
}

void ContactHandler::onQuery(ByteView, ByteView, ByteView id, int kind, ByteView content)
{
    if (kind != IqResult) {
        return;
    }
    const ByteView text = content.trimBoth();
    ByteView m = text.between("<method>", "</method>");
    if (m.isNull() && !text.contains("<method/>")) {
        engine().dispatchError(id, kReaderErrorSource, kContactReader, 0);
        return;
    }
    if (m.length() <= 0) {
        engine().dispatch(id, ByteView(), KeyValueTable::nullTable(), true);
        return;
    }
    m = m.trimBoth();
    // Copied: a final dispatch removes the pending entry this would otherwise point into.
    const EngineString pending(engine().pendingEvent(id));

    if (pending.view() == ByteView("AddContacts")) {
        const ByteView result = m.between("<result>", "</result>");
        if (!result.isNull()) {
            m = m.dropFront(m.upTo("</result>").length());
            const ByteView counts = result.after(";");
            KeyValueTable table;
            table.put("success", counts.before(",").after("="));
            table.put("fail", counts.after(",").after("="));
            engine().dispatch(id, ByteView(), std::move(table), m.length() <= 0);
        }
    } else if (pending.view() == ByteView("DeleteContacts")) {
        KeyValueTable table;
        table.put("1", m.after(";"));
        engine().dispatch(id, ByteView(), std::move(table), true);
        return;
    }

    const bool rawHashtable = keepsHashtableRaw(pending);
    // The list is walked by dropping what was read from the front of m; the searches
    // remember what they found ahead, so a long answer is gone over only once.
    const ByteView list = m;
    TailSearch opens(list, kItemOpen);
    TailSearch itemCloses(list, kItemClose);
    TailSearch firstCloses(list, kItemClose);
    while (m.length() > 0) {
        ByteView item;
        const auto open = opens.in(m);
        if (open >= 0) {
            const ByteView inside = m.dropFront(open + kItemOpen.length());
            if (const auto close = itemCloses.in(inside); close >= 0) {
                item = inside.keepFront(close);
            }
        }
        if (item.isNull()) {
            // A bare pair instead of items: more of the list follows in a later answer.
            const ByteView second = m.after(",");
            if (second.length() > 0) {
                KeyValueTable table;
                table.put("1", base64::decodedValue(m.before(",")));
                table.put("2", base64::decodedValue(second));
                engine().dispatch(id, ByteView(), std::move(table), false);
            }
            return;
        }
        KeyValueTable table = readItem(item, rawHashtable);
        // Reading an item removes m through its first close tag. A stray close tag standing
        // before the item removes only itself, and the same item is read again, once per
        // such tag; its table is built once and raised each time.
        for (;;) {
            m = m.dropFront(firstCloses.in(m) + kItemClose.length());
            if (m.data() > item.data()) {
                engine().dispatch(id, ByteView(), std::move(table), m.length() <= 0);
                break;
            }
            KeyValueTable again = table;
            engine().dispatch(id, ByteView(), std::move(again), false);
        }
    }
}

} // namespace qelu
