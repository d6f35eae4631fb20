#include "VcardHandler.h"

#include "HandlerSupport.h"

#include <span>

namespace qelu {

namespace {
// One element of the card and the number it travels under in request and event tables.
// The writer and the reader share this list, so a card read from the service can be
// written back field for field.
struct CardField {
    const char* key;
    const char* element;
    bool base64 = false; // the picture travels as Base64 text
};

// "persional" is how the service spells it.
constexpr CardField kCommon[]
    = { { "1", "nick" }, { "2", "age" }, { "3", "sex" }, { "4", "astro" }, { "5", "city" }, { "6", "job" },
          { "7", "webpage" }, { "8", "graduate" }, { "9", "memo" }, { "25", "photo", true } };
constexpr CardField kPersonal[] = { { "10", "given" }, { "11", "family" }, { "12", "phone" },
    { "13", "hometel" }, { "14", "email" }, { "15", "birthday" }, { "16", "homeadr" }, { "17", "pcode" } };
constexpr CardField kWork[] = { { "18", "orgname" }, { "19", "workadr" }, { "20", "workpcode" },
    { "21", "worktel" }, { "22", "fax" }, { "23", "jobtitle" }, { "24", "workemail" } };

struct CardBlock {
    const char* element;
    const char* emptyTag; // the service's way of saying the block holds nothing
    std::span<const CardField> fields;
};

constexpr CardBlock kBlocks[] = {
    { "common", "<common/>", kCommon },
    { "persional", "<persional/>", kPersonal },
    { "work", "<work/>", kWork },
};

EngineString startTag(const char* element)
{
    EngineString tag("<");
    tag.append(element).append(">");
    return tag;
}
EngineString endTag(const char* element)
{
    EngineString tag("</");
    tag.append(element).append(">");
    return tag;
}
} // namespace

EngineString VcardHandler::buildQuery(const KeyValueTable& request)
{
    const ByteView type = request.get("type");
    const bool get = type == ByteView("get");
    if (!get && type != ByteView("set")) {
        return {};
    }
    EngineString content;
    content.append("<vcard type=\"").append(request.get("vcard type")).append("\">");
    if (get) {
        content.append("<username>").append(request.get("username")).append("</username>");
    } else {
        // Every card carries all three blocks, however empty; an element only when it
        // holds something.
        for (const CardBlock& block : kBlocks) {
            content.append(startTag(block.element));
            for (const CardField& field : block.fields) {
                const ByteView value = request.get(field.key);
                const EngineString text
                    = field.base64 ? EngineString(base64::encode(value)) : EngineString(value);
                if (!text.isEmpty()) {
                    content.append(startTag(field.element)).append(text).append(endTag(field.element));
                }
            }
            content.append(endTag(block.element));
        }
    }
    content.append("</vcard>");
    return content;
}

void VcardHandler::onQuery(ByteView, ByteView, ByteView id, int, ByteView content)
{
    const ByteView text = content.trimBoth();
    KeyValueTable table;
    if (text.contains("<status>")) {
        // The answer to a card the host wrote.
        table.put("1", text.between("<status>", "</status>"));
        engine().dispatch(id, ByteView(), std::move(table), true);
        return;
    }
    for (const CardBlock& block : kBlocks) {
        if (text.contains(block.emptyTag) || !text.contains(startTag(block.element))) {
            continue;
        }
        // Elements are looked up in the whole answer, not only inside their block.
        for (const CardField& field : block.fields) {
            const ByteView value = text.between(startTag(field.element), endTag(field.element));
            if (value.isNull()) {
                continue;
            }
            if (field.base64) {
                table.put(field.key, base64::decodedValue(value));
            } else {
                table.put(field.key, value);
            }
        }
    }
    engine().dispatch(id, ByteView(), std::move(table), true);
}

} // namespace qelu
