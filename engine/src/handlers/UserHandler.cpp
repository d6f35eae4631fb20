/*
 * Turns result answers into one event under key "1". The first item inside the method element is
 * split at its first ";" into a type and a value. An answer with no item raises a reader error.
 */
#include "UserHandler.h"

#include "HandlerSupport.h"

namespace qelu {

void UserHandler::onQuery(ByteView, ByteView, ByteView id, int kind, ByteView content)
{
    if (kind != IqResult) {
        return;
    }
    const ByteView method = content.between("<method>", "</method>");
    const ByteView found = method.between("<item>", "</item>");
    if (found.isNull()) {
        engine().dispatchError(id, kReaderErrorSource, kUserReader, 0);
        return;
    }
    // These answers carry a single value; anything after the first item is not looked at.
    const ByteView item = found.trimBoth();
    const ByteView type = item.before(";");
    const ByteView value = item.after(";");
    KeyValueTable table;
    if (type == ByteView("Int") || type == ByteView("String")) {
        table.put("1", base64::decodedValue(value));
    } else if (type == ByteView("Hashtable")) {
        table.put("1", value);
    } else {
        // Any other type, an empty one included, raises neither an event nor an error.
        return;
    }
    engine().dispatch(id, ByteView(), std::move(table), true);
}

} // namespace qelu
