// Stream, login, roster, presence and messaging requests.
#include "ExportSupport.h"

#include <string>

using namespace qelu;

extern "C" {

void Qelu_IM_Connect(void)
{
    std::string header = "<stream:stream to=\"";
    header += deployment::kStreamHost;
    header += "\" xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\" sendlen=\"true\" "
              "readlen=\"true\" zpp=\"8192\">";
    // The header goes out as one view built from the deployment's stream host; any reply comes
    // back through the engine, not through this call.
    engine().send(ByteView(header));
}

// Closes the stream whose opening tag Qelu_IM_Connect sends.
void Qelu_IM_Logout(void) { engine().send("</stream:stream>"); }

void Qelu_IM_SendCompressCmd(void)
{
    engine().send("<compress xmlns=\"http://jabber.org/protocol/compress\"><method>zlib</method></compress>");
}

// AuthHandler, which is made for this namespace, writes a "get" as a lone username element.
void Qelu_IM_LoginQuery(const char* userName)
{
    KeyValueTable request;
    request.put("type", "get");
    request.put("namespace", "jabber:iq:auth");
    request.put("name", ByteView(userName));
    sendIq(request, "IMAuthGet");
}

// As a "set", the name is written under mobilephone when it is 11 digits and under username
// otherwise. The password, digest and resource elements follow it.
void Qelu_IM_Login(const char* userName, const char* password, const char* digest, const char* resource)
{
    KeyValueTable request;
    request.put("type", "set");
    request.put("namespace", "jabber:iq:auth");
    request.put("name", ByteView(userName));
    request.put("password", ByteView(password));
    request.put("digest", ByteView(digest));
    request.put("resource", ByteView(resource));
    sendIq(request, "IMAuthSet");
}

void Qelu_IM_GetRoster(void)
{
    KeyValueTable request;
    request.put("type", "get");
    request.put("ext", "qelu");
    request.put("namespace", "jabber:iq:roster");
    sendIq(request, "IMRostersGet");
}

void Qelu_IM_RosterSync(const char* userName)
{
    KeyValueTable request;
    // The sync goes to a component address made from the "qeluroster." prefix, not to the server
    // domain.
    request.put("to", engine().componentAddress("qeluroster."));
    request.put("type", "get");
    request.put("namespace", "qelu:roster");
    request.put("name", ByteView(userName));
    sendIq(request, "IMRosterSync");
}

void Qelu_IM_ChangePresence(const char* type, const char* status, const char* priority, const char* show,
                            const char* node, const char* ver)
{
    KeyValueTable request;
    request.put("type", ByteView(type));
    request.put("status", ByteView(status));
    request.put("priority", ByteView(priority));
    request.put("show", ByteView(show));
    request.put("node", ByteView(node));
    request.put("ver", ByteView(ver));
    // A null version counts as given.
    if (ver == nullptr || ver[0] != '\0') {
        // An empty ver leaves the caps namespace off, while any other value, null included, adds
        // it.
        request.put("namespace", "http://jabber.org/protocol/caps");
    }
    // Presence and messages go straight through sendRequest with no event name, unlike the iq
    // requests, which are sent through sendIq with one.
    engine().sendRequest(StanzaBuilder::Element::Presence, request, nullptr);
}

void Qelu_IM_SendMessage(const char* to, const char* body)
{
    KeyValueTable request;
    request.put("to", ByteView(to));
    // Messages are always sent with type "chat".
    request.put("type", "chat");
    request.put("body", ByteView(body));
    engine().sendRequest(StanzaBuilder::Element::Message, request, nullptr);
}

void Qelu_IM_AutoRegister(void)
{
    KeyValueTable request;
    request.put("to", engine().serverDomain());
    request.put("type", "set");
    request.put("namespace", "jabber:iq:register");
    // With no name in the request, RegisterHandler writes <auto>true</auto>; the result carries
    // back the assigned name and password.
    sendIq(request, "IMAutoRegister");
}

void Qelu_IM_ChangePassword(const char* userName, const char* password)
{
    KeyValueTable request;
    request.put("to", engine().serverDomain());
    request.put("type", "set");
    request.put("namespace", "jabber:iq:register");
    request.put("name", ByteView(userName));
    request.put("password", ByteView(password));
    // With a name present, RegisterHandler writes username and password elements instead. Its
    // onQuery passes IMAutoRegister as the event name for this result as well.
    sendIq(request, "IMRegister");
}

} // extern "C"
