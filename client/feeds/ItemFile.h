#pragma once
// The item file: the stored items of one feed channel.
//
//   Name:     <feed folder>/<channel id in decimal>.txt  (UserFolders::itemFilePrefix + id + ".txt")
//   Encoding: the client's code page (GBK); every line ends in CR LF.
//   Content:  at most 300 records, newest first, each written as
//                 title                     (no line breaks)
//                 date                      (the feed's own text, no line breaks)
//                 link                      (no line breaks)
//                 "0" unread / "-1" read    (readers: "0" or anything not an integer is
//                                            unread, any other integer read)
//                 description               (HTML, may span lines: each ends in CR LF, and
//                                            a line that reads as the separator is
//                                            written with a trailing blank)
//                 *******                   (seven asterisks)
//   The first two lines (title and date of the newest item) are the marker the next fetch
//   stops at. A reader takes lines 1-4 as single lines and joins every further line, with
//   nothing between them, into the description until the separator or the end of the file
//   (so a last record without separator is still read). A line ends at LF, with the CR
//   before it dropped; a lone CR stays part of the line.
//   No file: the channel was never fetched. An empty file: a channel without items.
//
// Files are replaced whole (written to "<name>.tmp" beside them, then renamed over them),
// and every operation here holds the file's ItemFileLock.

#include "feeds/RecItem.h"

#include <QString>

#include <functional>

namespace feeds {

class ItemFile {
public:
    static constexpr int kMaxItems = 300;

    enum class Status {
        Ok,
        Missing, // no such file
        Failed, // cannot be opened, read or written
    };

    // The newest stored item's title and date. A file without records has no marker:
    // otherwise a first fetch would stop at an item without title and date.
    struct Marker {
        QByteArray title;
        QByteArray date;
        bool present = false;
    };

    struct MergeResult {
        Status status = Status::Failed;
        int newCount = 0; // records put in front (at most kMaxItems)
        int total = 0; // records in the file afterwards
    };

    // Given the stored marker (none for a missing or empty file), the new records.
    using NewRecords = std::function<RecItems(const Marker&)>;

    static QString pathFor(const QString& itemFilePrefix, qint32 channelId);

    // Pure format code, no file access.
    static RecItems parse(const QByteArray& bytes, int limit = -1);
    static QByteArray serialize(const RecItems& records);
    static Marker markerOf(const QByteArray& bytes);

    static Status read(const QString& path, RecItems* records, int limit = -1);
    static Status readMarker(const QString& path, Marker* marker);
    // Replaces the file; a failure leaves the old file as it was.
    static Status write(const QString& path, const RecItems& records);

    // Under one hold of the lock: reads the file, asks for the records newer than its
    // marker, puts them (newest first, read flags as given) in front of the stored ones,
    // keeps the first kMaxItems and replaces the file. With no new records nothing is
    // written, except that a missing file is created empty. A file that cannot be read is
    // left unchanged and the new records are not asked for.
    static MergeResult update(const QString& path, const NewRecords& newRecordsFor);
    static MergeResult merge(const QString& path, const RecItems& newRecords);

    // Sets the read flag of every record with this title and date; rewrites the file only
    // when a flag changed. Returns the number of records newly marked (0 for a missing file).
    static int markRead(const QString& path, const QByteArray& title, const QByteArray& date);

private:
    static Status readBytes(const QString& path, QByteArray* bytes);
    static Status writeUnlocked(const QString& path, const RecItems& records);
};

} // namespace feeds
