// Arbitrary bytes from the peer through the receive path, with observers that read every
// key of every table as the client does. The input is also cut in two at a position it
// chooses, and the unconsumed rest is passed again with the second half, as the client's
// connection does.
#include "QeluDll.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {
void readAll(KeyValueTable* table)
{
    static const char* kKeys[] = {
        "to", "from", "SessionID", "type", "body", "url", "status", "priority", "show", "name", "password",
        "digest", "resource", "mobilephone", "region", "group", "guid", "luid", "id", "push", "num", "end",
        "success", "fail", "devicetype", "deviceid", "data", "session", "attribute", "gid", "channelname",
        "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18",
        "19", "20", "21", "22", "23", "24", "25",
    };
    for (const char* key : kKeys) {
        char* value = nullptr;
        const int n = Qelu_HashTable_Get(table, key, &value);
        if (n > 0) {
            // Touch every byte the engine says is there.
            volatile char sink = 0;
            for (int i = 0; i < n; ++i) {
                sink = sink ^ value[i];
            }
        }
    }
    Qelu_HashTable_Free(table);
}

void onSend(const char*, int) { }
void onError(int, int) { }

void install()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    static const char* kEvents[] = {
        "IMStreamBegin", "IMStreamEnd", "IMConflict", "Compressed", "IMIQ", "IMMessage", "IMVersionUpdate",
        "IMPresence", "IMAuthGet", "IMAuthSet", "IMAutoRegister", "IMRegister", "IMRostersGet",
        "IMRosterSync", "PushContactDeleted", "ContactAdd", "ContactUpdate", "PushUserUpdated", "AddRssInfo",
        "DeleteRss", "DeleteType", "ServerList", "RCCommand", "connect", "ContactGetAllBrief",
        "ContactGetAllDetailed", "ContactGetByID", "ContactDelete", "AddContacts", "DeleteContacts",
        "GetContactPhoto", "GetAllContactPhoto", "setContactPhoto", "FindTypeList", "FindRssList", "AddType",
        "ModifyType", "ModifyRss", "AddRecommendChannel", "GetRecommendGroup", "GetRecommendRssChannel",
        "GetQeluUserVcard", "SetQeluUserVcard", "GetFavoritesContent", "SetFavoritesContent",
    };
    for (const char* name : kEvents) {
        Qelu_SetObserver(name, &readAll);
    }
    Qelu_SetObserver_Error(&onError);
    Qelu_SetObserver_SendPackage(&onSend);
    Qelu_SetServerDomain("qelu.local");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    install();
    if (size == 0) {
        return 0;
    }
    // Requests leave pending ids that answers in the input may name, so that readers keyed
    // on the pending event are reached too. A fresh engine draws the same ids every run, so
    // seeds can carry them. They are drawn again now and then (an answer removes its entry),
    // never once per input: unanswered entries would pile up over a long run.
    static unsigned runs = 0;
    if (runs++ % 1000 == 0) {
        Qelu_Contact_GetDetailedContacts("u");
        Qelu_Contact_AddContacts("x");
        Qelu_RSS_FindTypeList();
        Qelu_Contact_DeleteContacts("x");
        Qelu_IM_ChangePassword("u", "p");
        Qelu_Contact_GetContactPhoto("1");
        KeyValueTable* channels = Qelu_HashTable_Create();
        Qelu_HashTable_Put(channels, "num", "1");
        Qelu_HashTable_Put(channels, "1", "0");
        Qelu_HashTable_Put(channels, "2", "n");
        Qelu_HashTable_Put(channels, "3", "http://example.com/feed");
        Qelu_RSS_AddRssInfo(channels);
        Qelu_HashTable_Free(channels);
        Qelu_User_GetQeluUserVcard("u");
        Qelu_Favor_GetFavoritesContent();
        Qelu_IM_Login("u", "p", "", "pc");
    }
    const std::uint8_t selector = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    const int cut = length > 0 ? (selector * 7) % (length + 1) : 0;
    const int used = Qelu_ReceiveData(text, cut);
    if (used < 0 || used > cut) {
        __builtin_trap();
    }
    std::string next(text + used, text + length);
    const int used2 = Qelu_ReceiveData(next.data(), static_cast<int>(next.size()));
    if (used2 < 0 || used2 > static_cast<int>(next.size())) {
        __builtin_trap();
    }
    return 0;
}
