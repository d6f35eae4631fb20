// Personal card, web favorites and remote-control requests.
#include "ExportSupport.h"

using namespace qelu;

namespace {
// Every favorites request goes to the fixed favorites host, with the operation as the key; for
// example, a merge stores "set"="merge". A type of "get" reports as GetFavoritesContent and any
// other type as SetFavoritesContent.
void sendFavorites(const char* type, const char* operation, const char* value, const char* data)
{
    KeyValueTable request;
    request.put("to", deployment::kFavoritesHost);
    request.put("namespace", "qelu:favor");
    request.put("type", type);
    request.put(operation, value);
    request.put("data", ByteView(data));
    sendIq(request, type == std::string_view("get") ? "GetFavoritesContent" : "SetFavoritesContent");
}
} // namespace

extern "C" {

// The answer to this request is raised as GetQeluUserVcard. The key "vcard type" keeps its space.
void Qelu_User_GetQeluUserVcard(const char* userName)
{
    KeyValueTable request;
    request.put("namespace", "vcard-temp");
    request.put("type", "get");
    request.put("vcard type", "all");
    request.put("username", ByteView(userName));
    sendIq(request, "GetQeluUserVcard");
}

void Qelu_User_SetQeluUserVcard(const char* homeadr, const char* age, const char* astro, const char* birthday,
    const char* city, const char* email, const char* family, const char* fax, const char* graduate,
    const char* given, const char* hometel, const char* job, const char* jobtitle, const char* memo,
    const char* nick, const char* orgname, const char* pcode, const char* phone, const char* photo,
    const char* sex, const char* webpage, const char* workadr, const char* workemail, const char* workpcode,
    const char* worktel, int photoLength)
{
    KeyValueTable request;
    request.put("namespace", "vcard-temp");
    request.put("type", "set");
    request.put("vcard type", "all");
    // Each argument is stored under the number of its element in the card.
    const std::pair<const char*, const char*> fields[] = {
        { "16", homeadr },
        { "2", age },
        { "4", astro },
        { "15", birthday },
        { "5", city },
        { "14", email },
        { "11", family },
        { "22", fax },
        { "8", graduate },
        { "10", given },
        { "13", hometel },
        { "6", job },
        { "23", jobtitle },
        { "9", memo },
        { "1", nick },
        { "18", orgname },
        { "17", pcode },
        { "12", phone },
        { "3", sex },
        { "7", webpage },
        { "19", workadr },
        { "24", workemail },
        { "20", workpcode },
        { "21", worktel },
    };
    // Entries are put in list order, not in number order. The picture follows under key 25 and is
    // taken by length, so it may hold any byte values.
    for (const auto& [key, value] : fields) {
        request.put(key, ByteView(value));
    }
    // No picture pointer means no picture, whatever length comes with it.
    request.put("25", EngineString::fromBytes(photo, photoLength > 0 ? photoLength : 0));
    // The answer is routed to SetQeluUserVcard through the request id that sendRequest draws.
    sendIq(request, "SetQeluUserVcard");
}

void Qelu_Favor_GetFavoritesContent(void)
{
    // Only the read carries "get"="qelupc" and no data.
    sendFavorites("get", "get", "qelupc", nullptr);
}
// The six set calls differ only in the value stored under "set": import, merge, additem,
// addfolder, deleteitem or deletefolder.
void Qelu_Favor_BackUpFavoritesContent(const char* data)
{
    sendFavorites("set", "set", "import", data);
}
void Qelu_Favor_MergeFavoritesContent(const char* data)
{
    sendFavorites("set", "set", "merge", data);
}
void Qelu_Favor_AddFavoritesContent(const char* data)
{
    sendFavorites("set", "set", "additem", data);
}
void Qelu_Favor_AddFavoritesGroup(const char* data)
{
    sendFavorites("set", "set", "addfolder", data);
}
void Qelu_Favor_DeleteFavoritesItem(const char* data)
{
    sendFavorites("set", "set", "deleteitem", data);
}
void Qelu_Favor_DeleteFavoritesGroup(const char* data)
{
    sendFavorites("set", "set", "deletefolder", data);
}

// This is framed as an iq of type "result" to the given peer. With no event name it goes without a
// request id, so no reply is tied to an event.
void Qelu_RC_Command(const char* to, const char* deviceType, const char* deviceId, const char* data)
{
    KeyValueTable request;
    request.put("to", ByteView(to));
    request.put("namespace", "qelu:rc");
    request.put("type", "result");
    request.put("methodname", "command");
    request.put("devicetype", ByteView(deviceType));
    request.put("deviceid", ByteView(deviceId));
    request.put("data", ByteView(data));
    sendIq(request, nullptr);
}

void Qelu_RC_RegisterDevice(const char* deviceList)
{
    // Built by the presence builder, which writes neither the method nor the list.
    KeyValueTable request;
    // The address is "rc." followed by the server domain, or the bare "rc." while no domain is
    // set.
    request.put("to", engine().componentAddress("rc."));
    request.put("namespace", "qelu:rc");
    request.put("methodname", "register");
    request.put("DeviceList", ByteView(deviceList));
    // Traced through presenceContent: type, node and ver are missing, so the result is <presence
    // to="rc.DOMAIN"><c xmlns="qelu:rc" node=""
    // ver=""/><status></status><priority></priority><show></show></presence>.
    engine().sendRequest(StanzaBuilder::Element::Presence, request, nullptr);
}

} // extern "C"
