#include "FavorHandler.h"

#include "HandlerSupport.h"

namespace qelu {

EngineString FavorHandler::buildQuery(const KeyValueTable& request)
{
    // The operation travels in the attribute of an element named after the request type;
    // the favorites document goes in unchanged.
    struct Form {
        const char* type;
        const char* open;
        const char* close;
    };
    static constexpr Form kForms[] = {
        { "set", "<set type=\"", "</set>" },
        { "get", "<get resource=\"", "</get>" },
    };
    const ByteView type = request.get("type");
    for (const Form& form : kForms) {
        if (type == ByteView(form.type)) {
            EngineString content;
            content.append(form.open).append(request.get(form.type)).append("\">");
            content.append(request.get("data")).append(form.close);
            return content;
        }
    }
    return {};
}

void FavorHandler::onQuery(ByteView, ByteView, ByteView id, int kind, ByteView content)
{
    if (kind != IqResult) {
        engine().dispatchError(id, kReaderErrorSource, kFavoritesReader, 0);
        return;
    }
    const ByteView text = content.trimBoth();
    ByteView body = text;
    if (text.contains("<status>")) {
        body = text.between("<status>", "</status>");
    } else if (text.contains("<get resource=\"")) {
        // The stored document follows the empty get element that echoes the request.
        body = text.after("/>");
    }
    KeyValueTable table;
    table.put("body", body);
    engine().dispatch(id, ByteView(), std::move(table), true);
}

} // namespace qelu
