#pragma once
// Shared by the export units: the engine instance and the request helpers.

#include "../../include/QeluDll.h"
#include "../DeploymentConstants.h"
#include "../ProtocolEngine.h"

namespace qelu {

inline ProtocolEngine& engine() { return ProtocolEngine::instance(); }

// Builds and sends one request; `eventName` null sends it without a request id.
inline void sendIq(KeyValueTable& request, const char* eventName)
{
    engine().sendRequest(StanzaBuilder::Element::Iq, request, eventName);
}

} // namespace qelu
