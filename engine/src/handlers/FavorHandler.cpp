#include "FavorHandler.h"

#include "HandlerSupport.h"

namespace qelu {

// Not written yet.
EngineString FavorHandler::buildQuery(const KeyValueTable&) { return {}; }
void FavorHandler::onQuery(ByteView, ByteView, ByteView, int, ByteView) { }

} // namespace qelu
