// The client resolves every export by name at run time; all 55 must be there.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Each name here must be found by dlsym in the built library.
const std::vector<std::string> kExports = {
    "Qelu_SetObserver", "Qelu_SetObserver_Error", "Qelu_SetObserver_SendPackage", "Qelu_ReceiveData",
    "Qelu_SetServerDomain", "Qelu_HashTable_Create", "Qelu_HashTable_Put", "Qelu_HashTable_Get",
    "Qelu_HashTable_Free", "Qelu_Base64Encode", "Qelu_Base64Decode",
    "Qelu_IM_Connect", "Qelu_IM_Logout", "Qelu_IM_SendCompressCmd", "Qelu_IM_LoginQuery", "Qelu_IM_Login",
    "Qelu_IM_GetRoster", "Qelu_IM_RosterSync", "Qelu_IM_ChangePresence", "Qelu_IM_SendMessage",
    "Qelu_IM_AutoRegister", "Qelu_IM_ChangePassword",
    "Qelu_Contact_GetBriefContacts", "Qelu_Contact_GetDetailedContacts", "Qelu_Contact_GetDetailedContactByID",
    "Qelu_Contact_AddContact", "Qelu_Contact_UpdateContact", "Qelu_Contact_DeleteContact",
    "Qelu_Contact_AddContacts", "Qelu_Contact_DeleteContacts", "Qelu_Contact_SetContactPhoto",
    "Qelu_Contact_GetContactPhoto", "Qelu_Contact_GetAllContactPhoto",
    "Qelu_RSS_FindTypeList", "Qelu_RSS_FindRssList", "Qelu_RSS_AddType", "Qelu_RSS_ModifyType",
    "Qelu_RSS_DeleteType", "Qelu_RSS_AddRssInfo", "Qelu_RSS_ModifyRss", "Qelu_RSS_DeleteRss",
    "Qelu_RSS_AddRecommendChannel", "Qelu_RSS_GetRecommendGroup", "Qelu_RSS_GetRecommendRssChannel",
    "Qelu_User_GetQeluUserVcard", "Qelu_User_SetQeluUserVcard",
    "Qelu_Favor_GetFavoritesContent", "Qelu_Favor_BackUpFavoritesContent", "Qelu_Favor_MergeFavoritesContent",
    "Qelu_Favor_AddFavoritesContent", "Qelu_Favor_AddFavoritesGroup", "Qelu_Favor_DeleteFavoritesItem",
    "Qelu_Favor_DeleteFavoritesGroup", "Qelu_RC_Command", "Qelu_RC_RegisterDevice",
};

TEST(LibraryExportsTest, LoadsByNameAndResolvesEveryExport)
{
    // The count ties the list to the number of exports the client expects, so a dropped or added
    // name shows up here first.
    ASSERT_EQ(kExports.size(), 55u);
    // RTLD_NOW resolves every undefined symbol at load time, so a library with unresolved
    // references fails here. RTLD_LOCAL keeps its symbols from serving later loads.
    void* library = dlopen(QELU_DLL_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const auto& name : kExports) {
        // EXPECT instead of ASSERT lets one run report every missing name, not just the first.
        EXPECT_NE(dlsym(library, name.c_str()), nullptr) << "missing export " << name;
    }
    // Nothing of the engine's inside leaks out of the library besides the exports.
    EXPECT_EQ(dlsym(library, "_ZN4qelu14ProtocolEngine8instanceEv"), nullptr);
    dlclose(library);
}
} // namespace
