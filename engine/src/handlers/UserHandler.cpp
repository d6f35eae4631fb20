#include "UserHandler.h"

#include "HandlerSupport.h"

namespace qelu {

// Not written yet.
void UserHandler::onQuery(ByteView, ByteView, ByteView, int, ByteView) { }

} // namespace qelu
