#include "feeds/FeedPipeline.h"

#include "feeds/FeedCharset.h"
#include "feeds/FeedParser.h"
#include "feeds/ItemFile.h"

namespace feeds {

FeedPipeline::Result FeedPipeline::store(QByteArray body, const QString& itemFilePath)
{
    Result result;
    FeedCharset::Prepared prepared = FeedCharset::prepare(std::move(body));
    // Parsed before the file is locked: only the short step that needs the stored marker
    // runs under the lock.
    const FeedParser parser(prepared);
    if (!parser.wellFormed()) {
        result.status = Status::NotXml;
        return result;
    }
    const ItemFile::MergeResult merged = ItemFile::update(itemFilePath, [&](const ItemFile::Marker& stored) {
        result.newItems = parser.newItems(stored);
        return result.newItems;
    });
    if (merged.status != ItemFile::Status::Ok) {
        result.status = Status::FileError;
        result.newItems.clear();
        return result;
    }
    result.status = Status::Stored;
    result.newCount = merged.newCount;
    result.total = merged.total;
    return result;
}

} // namespace feeds
