// An engine library that only records how the binding registers its observers: every
// export of QeluDll.h exists (so the binding loads it), and Qelu_SetObserver,
// Qelu_SetObserver_Error and Qelu_SetObserver_SendPackage note their calls in order.
// Mirrors engine/include/QeluDll.h; keep it in step when an export changes.
#include "QeluDll.h"

#include <string>

namespace {
std::string g_calls;
} // namespace

extern "C" QELU_EXPORT void RecordingEngine_Reset()
{
    g_calls.clear();
}

extern "C" QELU_EXPORT const char* RecordingEngine_Calls()
{
    return g_calls.c_str();
}

void Qelu_SetObserver(const char* eventName, EventObserver)
{
    g_calls += eventName;
    g_calls += ',';
}

void Qelu_SetObserver_Error(ErrorObserver)
{
    g_calls += "<error>,";
}

void Qelu_SetObserver_SendPackage(SendPackageObserver)
{
    g_calls += "<send>,";
}

int Qelu_ReceiveData(const char* /*data*/, int /*length*/)
{
    return 0;
}

void Qelu_SetServerDomain(const char* /*domain*/) { }

KeyValueTable* Qelu_HashTable_Create(void)
{
    return nullptr;
}

void Qelu_HashTable_Put(KeyValueTable* /*table*/, const char* /*key*/, const char* /*value*/) { }

int Qelu_HashTable_Get(KeyValueTable* /*table*/, const char* /*key*/, char** /*value*/)
{
    return 0;
}

void Qelu_HashTable_Free(KeyValueTable* /*table*/) { }

char* Qelu_Base64Encode(const char* /*data*/, int /*length*/)
{
    return nullptr;
}

char* Qelu_Base64Decode(const char* /*text*/, int /*length*/, int* /*outLength*/)
{
    return nullptr;
}

void Qelu_Base64Free(char* /*text*/) { }

void Qelu_IM_Connect(void) { }

void Qelu_IM_Logout(void) { }

void Qelu_IM_SendCompressCmd(void) { }

void Qelu_IM_LoginQuery(const char* /*userName*/) { }

void Qelu_IM_Login(
    const char* /*userName*/, const char* /*password*/, const char* /*digest*/, const char* /*resource*/)
{
}

void Qelu_IM_GetRoster(void) { }

void Qelu_IM_RosterSync(const char* /*userName*/) { }

void Qelu_IM_ChangePresence(const char* /*type*/, const char* /*status*/, const char* /*priority*/,
    const char* /*show*/, const char* /*node*/, const char* /*ver*/)
{
}

void Qelu_IM_SendMessage(const char* /*to*/, const char* /*body*/) { }

void Qelu_IM_AutoRegister(void) { }

void Qelu_IM_ChangePassword(const char* /*userName*/, const char* /*password*/) { }

void Qelu_Contact_GetBriefContacts(const char* /*userName*/) { }

void Qelu_Contact_GetDetailedContacts(const char* /*userName*/) { }

void Qelu_Contact_GetDetailedContactByID(const char* /*contactId*/) { }

void Qelu_Contact_AddContact(const char* /*f1*/, const char* /*f2*/, const char* /*f3*/, const char* /*f4*/,
    const char* /*f5*/, const char* /*f6*/, const char* /*f7*/, const char* /*f8*/, const char* /*f9*/,
    const char* /*f10*/, const char* /*f11*/, const char* /*f12*/, const char* /*f13*/, const char* /*f14*/,
    const char* /*f15*/, const char* /*f16*/, const char* /*f17*/, const char* /*f18*/, const char* /*f19*/,
    const char* /*f20*/, const char* /*f21*/, const char* /*f22*/, const char* /*f23*/, const char* /*f24*/,
    const char* /*f25*/, const char* /*f26*/, const char* /*f27*/, const char* /*f28*/, const char* /*f29*/,
    const char* /*f30*/, const char* /*f31*/, const char* /*f32*/, const char* /*f33*/, const char* /*f34*/,
    const char* /*f35*/, const char* /*f36*/, const char* /*f37*/, const char* /*f38*/, const char* /*f39*/,
    const char* /*f40*/, const char* /*f41*/, const char* /*f42*/, const char* /*f43*/, const char* /*f44*/,
    const char* /*f45*/, const char* /*f46*/, const char* /*f47*/, const char* /*f48*/, const char* /*f49*/,
    const char* /*f50*/, const char* /*f51*/, const char* /*f52*/, const char* /*f53*/, const char* /*f54*/,
    const char* /*f55*/, const char* /*f56*/, const char* /*f57*/, const char* /*f58*/, const char* /*f59*/,
    const char* /*f60*/, const char* /*f61*/, const char* /*f62*/, const char* /*f63*/, const char* /*f64*/,
    const char* /*f65*/, const char* /*f66*/, const char* /*f67*/, const char* /*f68*/, const char* /*f69*/,
    const char* /*f70*/, const char* /*f71*/, const char* /*f72*/, const char* /*f73*/, const char* /*f74*/,
    const char* /*f75*/, const char* /*f76*/, const char* /*f77*/, const char* /*f78*/, const char* /*f79*/,
    const char* /*f80*/, const char* /*f81*/, const char* /*f82*/, const char* /*f83*/, const char* /*f84*/,
    const char* /*f85*/, const char* /*f86*/, const char* /*f87*/, const char* /*f88*/, const char* /*f89*/,
    const char* /*f90*/, const char* /*f91*/, const char* /*f92*/, const char* /*f93*/, const char* /*f94*/)
{
}

void Qelu_Contact_UpdateContact(const char* /*f1*/, const char* /*f2*/, const char* /*f3*/,
    const char* /*f4*/, const char* /*f5*/, const char* /*f6*/, const char* /*f7*/, const char* /*f8*/,
    const char* /*f9*/, const char* /*f10*/, const char* /*f11*/, const char* /*f12*/, const char* /*f13*/,
    const char* /*f14*/, const char* /*f15*/, const char* /*f16*/, const char* /*f17*/, const char* /*f18*/,
    const char* /*f19*/, const char* /*f20*/, const char* /*f21*/, const char* /*f22*/, const char* /*f23*/,
    const char* /*f24*/, const char* /*f25*/, const char* /*f26*/, const char* /*f27*/, const char* /*f28*/,
    const char* /*f29*/, const char* /*f30*/, const char* /*f31*/, const char* /*f32*/, const char* /*f33*/,
    const char* /*f34*/, const char* /*f35*/, const char* /*f36*/, const char* /*f37*/, const char* /*f38*/,
    const char* /*f39*/, const char* /*f40*/, const char* /*f41*/, const char* /*f42*/, const char* /*f43*/,
    const char* /*f44*/, const char* /*f45*/, const char* /*f46*/, const char* /*f47*/, const char* /*f48*/,
    const char* /*f49*/, const char* /*f50*/, const char* /*f51*/, const char* /*f52*/, const char* /*f53*/,
    const char* /*f54*/, const char* /*f55*/, const char* /*f56*/, const char* /*f57*/, const char* /*f58*/,
    const char* /*f59*/, const char* /*f60*/, const char* /*f61*/, const char* /*f62*/, const char* /*f63*/,
    const char* /*f64*/, const char* /*f65*/, const char* /*f66*/, const char* /*f67*/, const char* /*f68*/,
    const char* /*f69*/, const char* /*f70*/, const char* /*f71*/, const char* /*f72*/, const char* /*f73*/,
    const char* /*f74*/, const char* /*f75*/, const char* /*f76*/, const char* /*f77*/, const char* /*f78*/,
    const char* /*f79*/, const char* /*f80*/, const char* /*f81*/, const char* /*f82*/, const char* /*f83*/,
    const char* /*f84*/, const char* /*f85*/, const char* /*f86*/, const char* /*f87*/, const char* /*f88*/,
    const char* /*f89*/, const char* /*f90*/, const char* /*f91*/, const char* /*f92*/, const char* /*f93*/,
    const char* /*f94*/)
{
}

void Qelu_Contact_DeleteContact(const char* /*value1*/, const char* /*value2*/) { }

void Qelu_Contact_AddContacts(const char* /*list*/) { }

void Qelu_Contact_DeleteContacts(const char* /*list*/) { }

void Qelu_Contact_SetContactPhoto(const char* /*contactId*/, const char* /*data*/, int /*length*/) { }

void Qelu_Contact_GetContactPhoto(const char* /*contactId*/) { }

void Qelu_Contact_GetAllContactPhoto(const char* /*value*/) { }

void Qelu_RSS_FindTypeList(void) { }

void Qelu_RSS_FindRssList(const char* /*value*/) { }

void Qelu_RSS_AddType(const char* /*groupName*/) { }

void Qelu_RSS_ModifyType(const char* /*groupId*/, const char* /*groupName*/) { }

void Qelu_RSS_DeleteType(const char* /*groupId*/) { }

void Qelu_RSS_AddRssInfo(KeyValueTable* /*table*/) { }

void Qelu_RSS_ModifyRss(const char* /*channelId*/, const char* /*channelName*/, const char* /*url*/,
    const char* /*groupId*/, const char* /*attribute*/)
{
}

void Qelu_RSS_DeleteRss(const char* /*channelId*/) { }

void Qelu_RSS_AddRecommendChannel(const char* /*value1*/, const char* /*value2*/) { }

void Qelu_RSS_GetRecommendGroup(void) { }

void Qelu_RSS_GetRecommendRssChannel(const char* /*value*/) { }

void Qelu_User_GetQeluUserVcard(const char* /*userName*/) { }

void Qelu_User_SetQeluUserVcard(const char* /*homeadr*/, const char* /*age*/, const char* /*astro*/,
    const char* /*birthday*/, const char* /*city*/, const char* /*email*/, const char* /*family*/,
    const char* /*fax*/, const char* /*graduate*/, const char* /*given*/, const char* /*hometel*/,
    const char* /*job*/, const char* /*jobtitle*/, const char* /*memo*/, const char* /*nick*/,
    const char* /*orgname*/, const char* /*pcode*/, const char* /*phone*/, const char* /*photo*/,
    const char* /*sex*/, const char* /*webpage*/, const char* /*workadr*/, const char* /*workemail*/,
    const char* /*workpcode*/, const char* /*worktel*/, int /*photoLength*/)
{
}

void Qelu_Favor_GetFavoritesContent(void) { }

void Qelu_Favor_BackUpFavoritesContent(const char* /*data*/) { }

void Qelu_Favor_MergeFavoritesContent(const char* /*data*/) { }

void Qelu_Favor_AddFavoritesContent(const char* /*data*/) { }

void Qelu_Favor_AddFavoritesGroup(const char* /*data*/) { }

void Qelu_Favor_DeleteFavoritesItem(const char* /*data*/) { }

void Qelu_Favor_DeleteFavoritesGroup(const char* /*data*/) { }

void Qelu_RC_Command(
    const char* /*to*/, const char* /*deviceType*/, const char* /*deviceId*/, const char* /*data*/)
{
}

void Qelu_RC_RegisterDevice(const char* /*deviceList*/) { }
