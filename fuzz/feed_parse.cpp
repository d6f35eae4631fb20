// Arbitrary bytes as a downloaded feed: encoding rules, the XML reader and the item rules,
// with and without a stored marker; the same bytes as an item file, as a date, and through
// the BIG5 table.
#include "feeds/Big5ToGb2312.h"
#include "feeds/FeedParser.h"
#include "feeds/ItemFile.h"
#include "feeds/TTimeParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    feeds::RecItems items;
    feeds::FeedParser::parseBody(body, {}, &items);
    if (!items.isEmpty()) {
        feeds::RecItems afterMarker;
        feeds::FeedParser::parseBody(body, { items.last().title, items.last().date, true }, &afterMarker, 5);
        // Whatever the feed puts in its texts, the item file reads back the same records:
        // no line of a description may read as the separator.
        const feeds::RecItems back = feeds::ItemFile::parse(feeds::ItemFile::serialize(items));
        if (back.size() != items.size()) {
            __builtin_trap();
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (back[i].title != items[i].title || back[i].date != items[i].date
                || back[i].link != items[i].link || back[i].read != items[i].read) {
                __builtin_trap();
            }
        }
    }
    feeds::ItemFile::parse(body, feeds::ItemFile::kMaxItems);
    feeds::TTimeParser::instance().normalize(body.left(80));
    if (feeds::Big5ToGb2312::convert(body).size() != body.size()) {
        __builtin_trap();
    }
    return 0;
}
