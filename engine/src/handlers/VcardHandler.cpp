#include "VcardHandler.h"

#include "HandlerSupport.h"

namespace qelu {

// Not written yet.
EngineString VcardHandler::buildQuery(const KeyValueTable&) { return {}; }
void VcardHandler::onQuery(ByteView, ByteView, ByteView, int, ByteView) { }

} // namespace qelu
