/*
 * QeluDll: the Qelu protocol engine.
 *
 * The engine speaks the service's XML protocol without touching the network. The host
 * calls one export per request; the engine builds the stanza and hands its bytes to the
 * send-package observer. Everything the host reads from the connection goes through
 * Qelu_ReceiveData, which raises named events carrying a KeyValueTable.
 *
 * Text arguments are NUL-terminated byte strings passed through unchanged: the engine
 * neither escapes nor transcodes. A null pointer makes a value absent, "" makes it empty.
 * The engine is single-threaded: call it from one thread at a time.
 */
#ifndef QELU_DLL_H
#define QELU_DLL_H

#ifdef __cplusplus
extern "C" {
#endif

#define QELU_EXPORT __attribute__((visibility("default")))

/* Ordered string-to-string table; keys are not unique, lookups find the first pair. */
typedef struct KeyValueTable KeyValueTable;

/* Receives a fresh table (or null for events without data); the observer owns it and
 * releases it with Qelu_HashTable_Free. */
typedef void (*EventObserver)(KeyValueTable* table);
typedef void (*ErrorObserver)(int source, int code);
/* The bytes live only during the call and are not NUL-terminated. */
typedef void (*SendPackageObserver)(const char* data, int length);

/* Frame, observers, tables and Base64 */
QELU_EXPORT void Qelu_SetObserver(const char* eventName, EventObserver observer);
QELU_EXPORT void Qelu_SetObserver_Error(ErrorObserver observer);
QELU_EXPORT void Qelu_SetObserver_SendPackage(SendPackageObserver observer);
QELU_EXPORT int Qelu_ReceiveData(const char* data, int length);
QELU_EXPORT void Qelu_SetServerDomain(const char* domain);
QELU_EXPORT KeyValueTable* Qelu_HashTable_Create(void);
QELU_EXPORT void Qelu_HashTable_Put(KeyValueTable* table, const char* key, const char* value);
QELU_EXPORT int Qelu_HashTable_Get(KeyValueTable* table, const char* key, char** value);
QELU_EXPORT void Qelu_HashTable_Free(KeyValueTable* table);
QELU_EXPORT char* Qelu_Base64Encode(const char* data, int length);
QELU_EXPORT char* Qelu_Base64Decode(const char* text, int length, int* outLength);
/* Releases a text returned by Qelu_Base64Encode or Qelu_Base64Decode (null is fine). */
QELU_EXPORT void Qelu_Base64Free(char* text);

/* Stream, login, roster, presence and messaging */
QELU_EXPORT void Qelu_IM_Connect(void);
QELU_EXPORT void Qelu_IM_Logout(void);
QELU_EXPORT void Qelu_IM_SendCompressCmd(void);
QELU_EXPORT void Qelu_IM_LoginQuery(const char* userName);
QELU_EXPORT void Qelu_IM_Login(const char* userName, const char* password, const char* digest,
                               const char* resource);
QELU_EXPORT void Qelu_IM_GetRoster(void);
QELU_EXPORT void Qelu_IM_RosterSync(const char* userName);
QELU_EXPORT void Qelu_IM_ChangePresence(const char* type, const char* status, const char* priority,
                                        const char* show, const char* node, const char* ver);
QELU_EXPORT void Qelu_IM_SendMessage(const char* to, const char* body);
QELU_EXPORT void Qelu_IM_AutoRegister(void);
QELU_EXPORT void Qelu_IM_ChangePassword(const char* userName, const char* password);

/* Address book */
QELU_EXPORT void Qelu_Contact_GetBriefContacts(const char* userName);
QELU_EXPORT void Qelu_Contact_GetDetailedContacts(const char* userName);
QELU_EXPORT void Qelu_Contact_GetDetailedContactByID(const char* contactId);
#define QELU_CONTACT_FIELDS_94                                                                          \
    const char *f1, const char *f2, const char *f3, const char *f4, const char *f5, const char *f6,      \
        const char *f7, const char *f8, const char *f9, const char *f10, const char *f11,                \
        const char *f12, const char *f13, const char *f14, const char *f15, const char *f16,             \
        const char *f17, const char *f18, const char *f19, const char *f20, const char *f21,             \
        const char *f22, const char *f23, const char *f24, const char *f25, const char *f26,             \
        const char *f27, const char *f28, const char *f29, const char *f30, const char *f31,             \
        const char *f32, const char *f33, const char *f34, const char *f35, const char *f36,             \
        const char *f37, const char *f38, const char *f39, const char *f40, const char *f41,             \
        const char *f42, const char *f43, const char *f44, const char *f45, const char *f46,             \
        const char *f47, const char *f48, const char *f49, const char *f50, const char *f51,             \
        const char *f52, const char *f53, const char *f54, const char *f55, const char *f56,             \
        const char *f57, const char *f58, const char *f59, const char *f60, const char *f61,             \
        const char *f62, const char *f63, const char *f64, const char *f65, const char *f66,             \
        const char *f67, const char *f68, const char *f69, const char *f70, const char *f71,             \
        const char *f72, const char *f73, const char *f74, const char *f75, const char *f76,             \
        const char *f77, const char *f78, const char *f79, const char *f80, const char *f81,             \
        const char *f82, const char *f83, const char *f84, const char *f85, const char *f86,             \
        const char *f87, const char *f88, const char *f89, const char *f90, const char *f91,             \
        const char *f92, const char *f93, const char *f94
/* Field i of the contact record is argument i; empty fields are not sent. */
QELU_EXPORT void Qelu_Contact_AddContact(QELU_CONTACT_FIELDS_94);
QELU_EXPORT void Qelu_Contact_UpdateContact(QELU_CONTACT_FIELDS_94);
QELU_EXPORT void Qelu_Contact_DeleteContact(const char* value1, const char* value2);
QELU_EXPORT void Qelu_Contact_AddContacts(const char* list);
QELU_EXPORT void Qelu_Contact_DeleteContacts(const char* list);
QELU_EXPORT void Qelu_Contact_SetContactPhoto(const char* contactId, const char* data, int length);
QELU_EXPORT void Qelu_Contact_GetContactPhoto(const char* contactId);
QELU_EXPORT void Qelu_Contact_GetAllContactPhoto(const char* value);

/* Feed service */
QELU_EXPORT void Qelu_RSS_FindTypeList(void);
QELU_EXPORT void Qelu_RSS_FindRssList(const char* value);
QELU_EXPORT void Qelu_RSS_AddType(const char* groupName);
QELU_EXPORT void Qelu_RSS_ModifyType(const char* groupId, const char* groupName);
QELU_EXPORT void Qelu_RSS_DeleteType(const char* groupId);
/* The table stays the caller's: it holds num and per channel i the keys 3(i-1)+1 (group id),
 * 3(i-1)+2 (name) and 3(i-1)+3 (address); the engine adds its own pairs to it. */
QELU_EXPORT void Qelu_RSS_AddRssInfo(KeyValueTable* table);
QELU_EXPORT void Qelu_RSS_ModifyRss(const char* channelId, const char* channelName, const char* url,
                                    const char* groupId, const char* attribute);
QELU_EXPORT void Qelu_RSS_DeleteRss(const char* channelId);
QELU_EXPORT void Qelu_RSS_AddRecommendChannel(const char* value1, const char* value2);
QELU_EXPORT void Qelu_RSS_GetRecommendGroup(void);
QELU_EXPORT void Qelu_RSS_GetRecommendRssChannel(const char* value);

/* Personal card, favorites and remote control */
QELU_EXPORT void Qelu_User_GetQeluUserVcard(const char* userName);
QELU_EXPORT void Qelu_User_SetQeluUserVcard(const char* homeadr, const char* age, const char* astro,
                                            const char* birthday, const char* city, const char* email,
                                            const char* family, const char* fax, const char* graduate,
                                            const char* given, const char* hometel, const char* job,
                                            const char* jobtitle, const char* memo, const char* nick,
                                            const char* orgname, const char* pcode, const char* phone,
                                            const char* photo, const char* sex, const char* webpage,
                                            const char* workadr, const char* workemail,
                                            const char* workpcode, const char* worktel, int photoLength);
QELU_EXPORT void Qelu_Favor_GetFavoritesContent(void);
QELU_EXPORT void Qelu_Favor_BackUpFavoritesContent(const char* data);
QELU_EXPORT void Qelu_Favor_MergeFavoritesContent(const char* data);
QELU_EXPORT void Qelu_Favor_AddFavoritesContent(const char* data);
QELU_EXPORT void Qelu_Favor_AddFavoritesGroup(const char* data);
QELU_EXPORT void Qelu_Favor_DeleteFavoritesItem(const char* data);
QELU_EXPORT void Qelu_Favor_DeleteFavoritesGroup(const char* data);
QELU_EXPORT void Qelu_RC_Command(const char* to, const char* deviceType, const char* deviceId,
                                 const char* data);
QELU_EXPORT void Qelu_RC_RegisterDevice(const char* deviceList);

#ifdef __cplusplus
}
#endif

#endif /* QELU_DLL_H */
