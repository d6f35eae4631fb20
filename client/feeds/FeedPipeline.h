#pragma once

#include "feeds/RecItem.h"

#include <QString>

namespace feeds {

// What one fetch does with the bytes it downloaded: bring them into the code page, parse
// them, take the items newer than the item file's marker and merge them into the file.
// Shared by GetItemThread and the qelu-feed command.
class FeedPipeline {
public:
    enum class Status {
        Stored, // the file is up to date (possibly with no new items)
        NotXml, // the XML reader rejected the body; nothing was written
        FileError, // the item file could not be read or written; it is unchanged
    };

    struct Result {
        Status status = Status::NotXml;
        int newCount = 0;
        int total = 0;
        RecItems newItems;
    };

    static Result store(QByteArray body, const QString& itemFilePath);
};

} // namespace feeds
