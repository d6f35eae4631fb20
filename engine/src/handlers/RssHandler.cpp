#include "RssHandler.h"

#include "HandlerSupport.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace qelu {

namespace {

constexpr ByteView kTagEnd("\">", 2); // the end of a start tag whose last attribute is quoted

// Parameters in the order the service expects them; ids and flags travel as they are,
// names and addresses in Base64.
struct Parameter {
    const char* key;
    bool base64;
};
constexpr Parameter kParameters[] = {
    { "id", false },
    { "channelid", false },
    { "channelname", true },
    { "url", true },
    { "groupid", false },
    { "groupname", true },
    { "attribute", false },
};

EngineString keyText(std::int64_t n)
{
    return EngineString(std::string_view(std::to_string(n)));
}

// The number a table key stands for when it is written as the numbered keys are ("1", "2",
// ... without leading zeros); 0 for any other key.
std::int64_t keyNumber(ByteView key)
{
    const std::string_view text = key.sv();
    if (key.isNull() || text.empty() || text.size() > 18 || text[0] == '0') {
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

// The numbered keys of a request, each the value of the first pair with that key. Indexed
// once, because an import adds hundreds of channels in one request and looking every key
// up from the front of the table would go over it again for each of them.
class NumberedKeys {
public:
    explicit NumberedKeys(const KeyValueTable& table)
    {
        for (const auto& pair : table.pairs()) {
            if (const std::int64_t n = keyNumber(pair.key.view()); n > 0) {
                m_values.try_emplace(n, pair.value.view());
                m_highest = std::max(m_highest, n);
            }
        }
    }
    ByteView get(std::int64_t n) const
    {
        const auto it = m_values.find(n);
        return it == m_values.end() ? ByteView() : it->second;
    }
    std::int64_t highest() const { return m_highest; }

private:
    std::unordered_map<std::int64_t, ByteView> m_values;
    std::int64_t m_highest = 0;
};

// rest.after(marker) for a list walked front to back, without searching the same text
// again for a marker that is far away or missing.
class ListAfter {
public:
    ListAfter(ByteView list, ByteView marker)
        : m_search(list, marker)
        , m_length(marker.length())
    {
    }
    ByteView in(ByteView rest)
    {
        const auto at = m_search.in(rest);
        return at < 0 ? ByteView() : rest.dropFront(at + m_length);
    }

private:
    TailSearch m_search;
    std::int64_t m_length;
};

// rest.between(open, close) for a list walked front to back. The open marker's first
// occurrence only moves forward with the rest, so the close search does too.
class ListBetween {
public:
    ListBetween(ByteView list, ByteView open, ByteView close)
        : m_open(list, open)
        , m_close(list, close)
    {
    }
    ByteView in(ByteView rest)
    {
        const ByteView value = m_open.in(rest);
        if (value.isNull()) {
            return {};
        }
        const auto end = m_close.in(value);
        return end < 0 ? ByteView() : value.keepFront(end);
    }

private:
    ListAfter m_open;
    TailSearch m_close;
};

// Whether a marker found at `at` in a text lies wholly inside the text's first `limit`
// bytes: a search in that prefix finds it exactly when the search in the whole text does.
bool foundWithin(std::int64_t at, std::int64_t markerLength, std::int64_t limit)
{
    return at >= 0 && limit >= 0 && at + markerLength <= limit;
}

// The channels an addChannel answer confirms, four keys each from "1" on: the channel id
// (or, for an item whose start tag carries an error, the error text), its name, its address
// and its group. Each item is read from the front of the rest, so a missing element is
// taken from a later item.
void readChannels(KeyValueTable& table, ByteView list, std::int32_t count)
{
    table.put("num", EngineString::fromInt(count));
    ListAfter itemEnds(list, "</item>");
    TailSearch tagEnds(list, kTagEnd);
    TailSearch errors(list, "error");
    TailSearch errorValues(list, "=\"");
    ListBetween ids(list, "id=\"", "\"");
    ListBetween names(list, "<channelname>", "</channelname>");
    ListBetween urls(list, "<url>", "</url>");
    ListBetween groups(list, "<gid base64=\"false\">", "</gid>");
    // Once the rest is gone, every further channel would consist of missing values only;
    // the count comes from the answer and may be far larger than its items.
    ByteView rest = list;
    for (std::int64_t j = 0; j < count && !rest.isNull(); ++j) {
        const std::int64_t k = 4 * j + 1;
        const auto tagLength = tagEnds.in(rest);
        if (foundWithin(errors.in(rest), 5, tagLength)) {
            const auto at = errorValues.in(rest);
            table.put(keyText(k),
                foundWithin(at, 2, tagLength) ? rest.keepFront(tagLength).dropFront(at + 2) : ByteView());
        } else {
            table.put(keyText(k), ids.in(rest));
            table.put(keyText(k + 1), base64::decodedValue(names.in(rest)));
            table.put(keyText(k + 2), base64::decodedValue(urls.in(rest)));
            table.put(keyText(k + 3), groups.in(rest));
        }
        rest = itemEnds.in(rest);
    }
}

// The first group of a group list: its id, name and channel count, and its channels as
// sub-items, three keys each from "4" on.
void readGroup(KeyValueTable& table, ByteView list)
{
    table.put("1", list.between("id=\"", "\" num=\""));
    table.put("2", base64::decodedValue(list.between("<name>", "</name>")));
    const std::int32_t count = list.attribute("num").toInt();
    table.put("3", EngineString::fromInt(count));
    if (count <= 0) {
        return;
    }
    table.put("num", EngineString::fromInt(count));
    ListAfter subItemEnds(list, "</subitem>");
    ListBetween ids(list, "<subitem id=\"", "\"");
    ListBetween names(list, "<subname>", "</subname>");
    ListBetween urls(list, "<suburl>", "</suburl>");
    // As for channels: nothing but missing values would follow once the rest is gone.
    ByteView rest = list;
    for (std::int64_t j = 0; j < count && !rest.isNull(); ++j) {
        table.put(keyText(4 + 3 * j), ids.in(rest));
        table.put(keyText(5 + 3 * j), base64::decodedValue(names.in(rest)));
        table.put(keyText(6 + 3 * j), base64::decodedValue(urls.in(rest)));
        rest = subItemEnds.in(rest);
    }
}

// One group or channel answering a change: only what the answer carries.
void readSingleItem(KeyValueTable& table, ByteView content)
{
    ByteView item = content;
    if (item.contains("<item id=")) {
        table.put("id", item.attribute("id"));
        item = item.between(kTagEnd, "</item>");
    }
    if (item.contains("<name>")) {
        table.put("name", base64::decodedValue(item.between("<name>", "</name>")));
    }
    if (item.contains("<url>")) {
        table.put("url", base64::decodedValue(item.between("<url>", "</url>")));
    }
    if (item.contains("<attribute base64=\"false\">")) {
        table.put("attribute", item.between("<attribute base64=\"false\">", "</attribute>"));
    }
    if (item.contains("<gid base64=\"false\">")) {
        table.put("gid", item.between("<gid base64=\"false\">", "</gid>"));
    }
}

} // namespace

EngineString RssHandler::buildQuery(const KeyValueTable& request)
{
    const ByteView method = request.get("methodname");
    EngineString content("<method name=\"");
    content.append(method);
    if (method == ByteView("addChannel")) {
        const ByteView num = request.get("num");
        content.append("\" num=\"").append(num).append("\">");
        const NumberedKeys keys(request);
        // Items past both the table's size and its last filled channel could only be
        // empty; a wild count from the host must not make the text grow without end.
        const std::int64_t limit = std::max<std::int64_t>(
            static_cast<std::int64_t>(request.pairs().size()), (keys.highest() + 2) / 3);
        const std::int64_t count = std::min<std::int64_t>(num.toInt(), limit);
        for (std::int64_t i = 1; i <= count; ++i) {
            const std::int64_t k = 3 * (i - 1) + 1;
            content.append("<item id=\"").append(keys.get(k)).append("\">");
            content.append("<parameter name=\"channelname\">")
                .append(base64::encode(keys.get(k + 1)))
                .append("</parameter>");
            content.append("<parameter name=\"url\">")
                .append(base64::encode(keys.get(k + 2)))
                .append("</parameter>");
            // The item closes with one more parameter end tag after the url's own: the
            // text the service has always been sent.
            content.append("</parameter></item>");
        }
        content.append("</method>");
        return content;
    }
    content.append("\">");
    for (const Parameter& parameter : kParameters) {
        const ByteView value = request.get(parameter.key);
        if (value.length() <= 0) {
            continue;
        }
        content.append("<parameter name=\"").append(parameter.key).append("\"");
        if (parameter.base64) {
            content.append(">").append(base64::encode(value));
        } else {
            content.append(" base64=\"false\">").append(value);
        }
        content.append("</parameter>");
    }
    content.append("</method>");
    return content;
}

RssHandler::MethodHead RssHandler::readMethodHead(ByteView content)
{
    const ByteView head = content.between("<method name=\"", kTagEnd);
    return { head.before("\""), head.after("num=\"").toInt() };
}

void RssHandler::onQuery(ByteView, ByteView, ByteView id, int kind, ByteView content)
{
    if (kind != IqResult) {
        return;
    }
    const ByteView text = content.trimBoth();
    KeyValueTable table;
    if (text.contains("<error name=\"")) {
        const ByteView error = text.after("<error name=\"");
        table.put("id", error.between(kTagEnd, "</error>"));
        if (error.before("\"") == ByteView("addChannel")) {
            table.put("num", error.between("num=\"", kTagEnd));
        }
        engine().dispatch(id, ByteView(), std::move(table), true);
        return;
    }
    if (text.find("end=") > 0) {
        table.put("end", text.between("end=\"", kTagEnd));
    }
    const ByteView list = text.between(kTagEnd, "</method>");
    if (list.isEmpty()) {
        engine().dispatchError(id, kReaderErrorSource, kFeedReader, 0);
        return;
    }
    const MethodHead head = readMethodHead(text);
    if (head.name == ByteView("addChannel")) {
        readChannels(table, list, head.count);
    } else if (head.name == ByteView("getPcGroups") || head.name == ByteView("getPcRecommendGroups")) {
        readGroup(table, list);
        // One answer per group arrives under the same id: the request stays pending.
        engine().dispatch(id, ByteView(), std::move(table), false);
        return;
    } else {
        readSingleItem(table, list);
    }
    engine().dispatch(id, ByteView(), std::move(table), true);
}

} // namespace qelu
