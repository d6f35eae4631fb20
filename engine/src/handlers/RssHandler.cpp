#include "RssHandler.h"

#include "HandlerSupport.h"

namespace qelu {

// Not written yet.
EngineString RssHandler::buildQuery(const KeyValueTable&) { return {}; }
void RssHandler::onQuery(ByteView, ByteView, ByteView, int, ByteView) { }

} // namespace qelu
