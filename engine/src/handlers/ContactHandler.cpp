#include "ContactHandler.h"

#include "HandlerSupport.h"

namespace qelu {

// Not written yet.
EngineString ContactHandler::buildQuery(const KeyValueTable&) { return {}; }
void ContactHandler::onQuery(ByteView, ByteView, ByteView, int, ByteView) { }

} // namespace qelu
