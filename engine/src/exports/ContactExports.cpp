// Address-book requests: method calls on the address-book component.
#include "ExportSupport.h"

#include <initializer_list>

using namespace qelu;

namespace {
// Every address-book request goes to "qeluaddress." followed by the server domain (the bare prefix
// when no domain is set), in namespace qelu:contact, with the method under "methodname".
KeyValueTable contactRequest(const char* type, const char* method)
{
    KeyValueTable request;
    request.put("to", engine().componentAddress("qeluaddress."));
    request.put("namespace", "qelu:contact");
    request.put("type", type);
    request.put("methodname", method);
    return request;
}

// Parameters are numbered from 1 in list order, and their count goes under "paranum". For example,
// {user, "0"} gives paranum=2, 1=user and 2=0.
void sendCall(
    const char* type, const char* method, std::initializer_list<ByteView> parameters, const char* event)
{
    KeyValueTable request = contactRequest(type, method);
    request.put("paranum", EngineString::fromInt(static_cast<int>(parameters.size())));
    int i = 0;
    for (ByteView parameter : parameters) {
        request.put(EngineString::fromInt(++i), parameter);
    }
    sendIq(request, event);
}

// Each non-empty field travels as "<field number>=<value>", so empty fields cost nothing.
void sendContact(const char* method, const char* const* fields, const char* event)
{
    KeyValueTable request = contactRequest("set", method);
    int count = 0;
    std::vector<EngineString> parameters;
    // Exactly 94 entries are read, so `fields` must hold at least 94 pointers. Null and empty
    // fields are skipped, and each kept value carries its field number. For example, if only
    // f3="Li" and f40="x" are set, the request gets paranum=2, 1="3=Li" and 2="40=x".
    for (int i = 0; i < 94; ++i) {
        if (fields[i] && fields[i][0] != '\0') {
            EngineString parameter = EngineString::fromInt(i + 1);
            parameter.append("=").append(fields[i]);
            parameters.push_back(std::move(parameter));
            ++count;
        }
    }
    request.put("paranum", EngineString::fromInt(count));
    // The parameter keys are numbered without gaps, unlike the field numbers inside the values.
    for (int i = 0; i < count; ++i) {
        request.put(EngineString::fromInt(i + 1), parameters[static_cast<std::size_t>(i)]);
    }
    sendIq(request, event);
}

// Expands to f1 through f94 in order as a braced initializer. It only compiles where those names
// are in scope, as in the exports declared with QELU_CONTACT_FIELDS_94.
#define QELU_CONTACT_FIELD_ARRAY                                                                             \
    {                                                                                                        \
        f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, \
            f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41,   \
            f42, f43, f44, f45, f46, f47, f48, f49, f50, f51, f52, f53, f54, f55, f56, f57, f58, f59, f60,   \
            f61, f62, f63, f64, f65, f66, f67, f68, f69, f70, f71, f72, f73, f74, f75, f76, f77, f78, f79,   \
            f80, f81, f82, f83, f84, f85, f86, f87, f88, f89, f90, f91, f92, f93, f94                        \
    }
} // namespace

extern "C" {

void Qelu_Contact_GetBriefContacts(const char* userName)
{
    // The brief and detailed reads differ only in the second parameter, "0" or "1".
    sendCall("get", "getContactList", { ByteView(userName), ByteView("0") }, "ContactGetAllBrief");
}

void Qelu_Contact_GetDetailedContacts(const char* userName)
{
    sendCall("get", "getContactList", { ByteView(userName), ByteView("1") }, "ContactGetAllDetailed");
}

void Qelu_Contact_GetDetailedContactByID(const char* contactId)
{
    sendCall("get", "getContactItem", { ByteView(contactId) }, "ContactGetByID");
}

void Qelu_Contact_AddContact(QELU_CONTACT_FIELDS_94)
{
    // Add and update share this field layout and differ only in method and event name.
    const char* const fields[94] = QELU_CONTACT_FIELD_ARRAY;
    sendContact("addContactItem", fields, "ContactAdd");
}

void Qelu_Contact_UpdateContact(QELU_CONTACT_FIELDS_94)
{
    const char* const fields[94] = QELU_CONTACT_FIELD_ARRAY;
    sendContact("setContactItem", fields, "ContactUpdate");
}

void Qelu_Contact_DeleteContact(const char* value1, const char* value2)
{
    // Both values travel unchanged, as parameters 1 and 2.
    sendCall("set", "deleteContactItem", { ByteView(value1), ByteView(value2) }, "ContactDelete");
}

void Qelu_Contact_AddContacts(const char* list)
{
    sendCall("set", "addContacts", { ByteView(list) }, "AddContacts");
}

void Qelu_Contact_DeleteContacts(const char* list)
{
    sendCall("set", "deleteContacts", { ByteView(list) }, "DeleteContacts");
}

void Qelu_Contact_SetContactPhoto(const char* contactId, const char* data, int length)
{
    // The picture is the one binary parameter: taken with its length, any byte values. No
    // data, or no length, is sent as an empty picture.
    const EngineString picture
        = data && length > 0 ? EngineString::fromBytes(data, length) : EngineString("");
    // picture outlives the call, so its view stays valid while sendCall builds and sends the
    // request.
    sendCall("set", "setContactPhoto", { ByteView(contactId), picture.view() }, "setContactPhoto");
}

void Qelu_Contact_GetContactPhoto(const char* contactId)
{
    sendCall("get", "getContactPhoto", { ByteView(contactId) }, "GetContactPhoto");
}

void Qelu_Contact_GetAllContactPhoto(const char* value)
{
    sendCall("get", "getAllContactPhoto", { ByteView(value) }, "GetAllContactPhoto");
}

} // extern "C"
