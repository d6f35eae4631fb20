/*
 * Default handler behaviour: every reader ignores what arrives and every builder returns a null
 * string, meaning no content, so subclasses override only what their namespace uses.
 */
#include "NamespaceHandler.h"

namespace qelu {

void NamespaceHandler::onQuery(ByteView, ByteView, ByteView, int, ByteView) { }
void NamespaceHandler::onMessageQuery(ByteView, ByteView, ByteView, int, ByteView) { }
void NamespaceHandler::onPresenceQuery(ByteView, ByteView, int, ByteView) { }
EngineString NamespaceHandler::buildQuery(const KeyValueTable&) { return {}; }
EngineString NamespaceHandler::buildMessageContent(const KeyValueTable&) { return {}; }
EngineString NamespaceHandler::buildPresenceContent(const KeyValueTable&) { return {}; }

} // namespace qelu
