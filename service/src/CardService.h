#pragma once
// The personal card ("vcard-temp"). Get answers the card in the three blocks the client reads
// (common with the picture, persional, work); set stores it and answers <status>204</status>
// (500 when it could not be stored, 413 for a picture above the limit). Only the signed-in
// user's own card is served. The mobile number of the account stands in for an empty phone.

class QString;

namespace qelu::service {

class ClientSession;
class ServiceServer;
class XmlElement;

class CardService {
public:
    explicit CardService(ServiceServer& server);
    void handle(ClientSession& session, const XmlElement& iq, const XmlElement& query);

private:
    ServiceServer& m_server;
};

} // namespace qelu::service
