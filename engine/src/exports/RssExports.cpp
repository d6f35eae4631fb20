// Feed-service requests: named methods with parameter elements. Every one is a "get".
#include "ExportSupport.h"

#include <initializer_list>
#include <utility>

using namespace qelu;

namespace {
// Every feed method goes to the "newqelurss." component under jabber:iq:qelu:rss as a "get", even
// those that add, modify or delete. The method itself travels as "methodname".
void fillRequest(KeyValueTable& request, const char* method)
{
    request.put("to", engine().componentAddress("newqelurss."));
    request.put("namespace", "jabber:iq:qelu:rss");
    request.put("type", "get");
    request.put("methodname", method);
}

// Each pair is put after the four fixed pairs, in the order listed. Numeric keys such as "1" or
// "2" are plain string keys here.
void sendMethod(const char* method, std::initializer_list<std::pair<const char*, const char*>> pairs,
                const char* event)
{
    KeyValueTable request;
    fillRequest(request, method);
    for (const auto& [key, value] : pairs) {
        request.put(key, ByteView(value));
    }
    sendIq(request, event);
}
} // namespace

extern "C" {

// An empty list sends only the fixed pairs.
void Qelu_RSS_FindTypeList(void) { sendMethod("getPcGroups", {}, "FindTypeList"); }

void Qelu_RSS_FindRssList(const char* value) { sendMethod("getPcChannels", { { "2", value } }, "FindRssList"); }

void Qelu_RSS_AddType(const char* groupName) { sendMethod("addGroup", { { "groupname", groupName } }, "AddType"); }

void Qelu_RSS_ModifyType(const char* groupId, const char* groupName)
{
    sendMethod("modifyGroup", { { "id", groupId }, { "groupname", groupName } }, "ModifyType");
}

void Qelu_RSS_DeleteType(const char* groupId) { sendMethod("deleteGroup", { { "id", groupId } }, "DeleteType"); }

void Qelu_RSS_AddRssInfo(KeyValueTable* table)
{
    // A null table sends nothing.
    if (!table) {
        return;
    }
    // The table stays the caller's and keeps the pairs added here.
    fillRequest(*table, "addChannel");
    // The request is sent from the caller's table itself, so calling this twice with one table
    // puts the fixed pairs into it a second time.
    sendIq(*table, "AddRssInfo");
}

void Qelu_RSS_ModifyRss(const char* channelId, const char* channelName, const char* url, const char* groupId,
                        const char* attribute)
{
    sendMethod("modifyChannel",
               { { "channelid", channelId },
                 { "channelname", channelName },
                 { "url", url },
                 { "groupid", groupId },
                 { "attribute", attribute } },
               "ModifyRss");
}

void Qelu_RSS_DeleteRss(const char* channelId) { sendMethod("deleteChannel", { { "id", channelId } }, "DeleteRss"); }

void Qelu_RSS_AddRecommendChannel(const char* value1, const char* value2)
{
    sendMethod("addRecommendChanel", { { "2", value1 }, { "3", value2 } }, "AddRecommendChannel");
}

void Qelu_RSS_GetRecommendGroup(void) { sendMethod("getPcRecommendGroups", {}, "GetRecommendGroup"); }

void Qelu_RSS_GetRecommendRssChannel(const char* value)
{
    sendMethod("getPcRecommedRssChanel", { { "1", value } }, "GetRecommendRssChannel");
}

} // extern "C"
