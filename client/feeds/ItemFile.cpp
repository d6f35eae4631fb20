#include "feeds/ItemFile.h"

#include "feeds/ItemFileLock.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace feeds {

namespace {

const QByteArray kSeparator = QByteArrayLiteral("*******");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Reads lines as the format says: LF ends a line, a CR right before it is dropped.
class LineReader {
public:
    explicit LineReader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    QByteArrayView next()
    {
        if (atEnd()) {
            return {};
        }
        const qsizetype lineFeed = m_bytes.indexOf('\n', m_pos);
        const qsizetype end = lineFeed < 0 ? m_bytes.size() : lineFeed;
        qsizetype lineEnd = end;
        if (lineEnd > m_pos && m_bytes[lineEnd - 1] == '\r') {
            --lineEnd;
        }
        QByteArrayView line(m_bytes.constData() + m_pos, lineEnd - m_pos);
        m_pos = end + 1;
        return line;
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

qsizetype recordSize(const RecItem& record)
{
    // A description line break may grow by a CR.
    return record.title.size() + record.date.size() + record.link.size() + record.description.size()
        + record.description.count('\n') + 24;
}

// The description line by line, each ended in CR LF like every other line of the file. A
// line that would read back as the separator gets a trailing blank, or the lines after it
// would be read as a record of their own.
void appendDescription(QByteArray& out, const QByteArray& description)
{
    qsizetype start = 0;
    while (true) {
        const qsizetype lineFeed = description.indexOf('\n', start);
        qsizetype end = lineFeed < 0 ? description.size() : lineFeed;
        if (lineFeed >= 0 && end > start && description[end - 1] == '\r') {
            --end;
        }
        const QByteArrayView line(description.constData() + start, end - start);
        out.append(line);
        if (line == kSeparator) {
            out.append(' ');
        }
        out.append(kLineEnd);
        if (lineFeed < 0) {
            return;
        }
        start = lineFeed + 1;
    }
}

void appendRecord(QByteArray& out, const RecItem& record)
{
    out.append(record.title).append(kLineEnd);
    out.append(record.date).append(kLineEnd);
    out.append(record.link).append(kLineEnd);
    out.append(record.read ? "-1" : "0").append(kLineEnd);
    appendDescription(out, record.description);
    out.append(kSeparator).append(kLineEnd);
}

bool readFlag(QByteArrayView line)
{
    bool ok = false;
    const long long value = QByteArray(line.data(), line.size()).trimmed().toLongLong(&ok);
    return ok && value != 0;
}

} // namespace

QString ItemFile::pathFor(const QString& itemFilePrefix, qint32 channelId)
{
    return itemFilePrefix + QString::number(channelId) + QStringLiteral(".txt");
}

RecItems ItemFile::parse(const QByteArray& bytes, int limit)
{
    RecItems records;
    LineReader lines(bytes);
    while (!lines.atEnd() && (limit < 0 || records.size() < limit)) {
        RecItem record;
        record.title = lines.next().toByteArray();
        record.date = lines.next().toByteArray();
        record.link = lines.next().toByteArray();
        record.read = readFlag(lines.next());
        while (!lines.atEnd()) {
            const QByteArrayView line = lines.next();
            if (line == kSeparator) {
                break;
            }
            record.description.append(line);
        }
        records.append(std::move(record));
    }
    return records;
}

QByteArray ItemFile::serialize(const RecItems& records)
{
    qsizetype size = 0;
    for (const RecItem& record : records) {
        size += recordSize(record);
    }
    QByteArray out;
    out.reserve(size);
    for (const RecItem& record : records) {
        appendRecord(out, record);
    }
    return out;
}

ItemFile::Marker ItemFile::markerOf(const QByteArray& bytes)
{
    LineReader lines(bytes);
    Marker marker;
    marker.present = !bytes.isEmpty();
    marker.title = lines.next().toByteArray();
    marker.date = lines.next().toByteArray();
    return marker;
}

ItemFile::Status ItemFile::readBytes(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.exists()) {
        return Status::Missing;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Status::Failed;
    }
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? Status::Ok : Status::Failed;
}

ItemFile::Status ItemFile::writeUnlocked(const QString& path, const RecItems& records)
{
    // Written beside the file and renamed over it: readers see the old file or the new
    // one, never a part. No fsync: the point is a crash of this program, and syncing 200
    // files after a refresh would cost more than everything else together.
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return Status::Failed;
    }
    // In pieces of about 256 KB: one or two system calls for most files, and not one more
    // copy of the whole file per fetch worker.
    constexpr qsizetype kPiece = 256 * 1024;
    bool written = true;
    QByteArray piece;
    piece.reserve(kPiece + 4096);
    for (qsizetype i = 0; i < records.size() && written; ++i) {
        appendRecord(piece, records[i]);
        if (piece.size() >= kPiece || i + 1 == records.size()) {
            written = file.write(piece) == piece.size();
            piece.resize(0);
        }
    }
    file.close();
    if (!written || file.error() != QFileDevice::NoError
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return Status::Failed;
    }
    return Status::Ok;
}

ItemFile::Status ItemFile::read(const QString& path, RecItems* records, int limit)
{
    ItemFileLock lock(path);
    QByteArray bytes;
    const Status status = readBytes(path, &bytes);
    if (status == Status::Ok) {
        *records = parse(bytes, limit);
    }
    return status;
}

ItemFile::Status ItemFile::readMarker(const QString& path, Marker* marker)
{
    ItemFileLock lock(path);
    QFile file(path);
    if (!file.exists()) {
        return Status::Missing;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Status::Failed;
    }
    // Two lines are all we need; titles are short, but do not trust that.
    QByteArray head;
    while (!file.atEnd() && head.count('\n') < 2) {
        head.append(file.read(4096));
    }
    *marker = markerOf(head);
    return Status::Ok;
}

ItemFile::Status ItemFile::write(const QString& path, const RecItems& records)
{
    ItemFileLock lock(path);
    return writeUnlocked(path, records);
}

ItemFile::MergeResult ItemFile::merge(const QString& path, const RecItems& newRecords)
{
    return update(path, [&newRecords](const Marker&) { return newRecords; });
}

ItemFile::MergeResult ItemFile::update(const QString& path, const NewRecords& newRecordsFor)
{
    ItemFileLock lock(path);
    MergeResult result;
    QFile file(path);
    bool missing = false;
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists()) {
            return result;
        }
        missing = true;
    } else {
        // The marker first: when 300 new records come, the stored ones are not needed.
        while (!file.atEnd() && bytes.count('\n') < 2) {
            bytes.append(file.read(4096));
        }
        if (file.error() != QFileDevice::NoError) {
            return result;
        }
    }
    const RecItems newRecords = newRecordsFor(markerOf(bytes));
    const bool needStored = newRecords.size() < kMaxItems;
    if (!missing && needStored) {
        bytes.append(file.readAll());
        if (file.error() != QFileDevice::NoError) {
            return result;
        }
    }
    file.close();
    if (newRecords.isEmpty()) {
        if (missing) {
            result.status = writeUnlocked(path, {});
            return result;
        }
        result.status = Status::Ok;
        result.total = static_cast<int>(parse(bytes).size());
        return result;
    }
    RecItems held = needStored ? newRecords : newRecords.first(kMaxItems);
    if (needStored) {
        held.append(parse(bytes, kMaxItems - static_cast<int>(held.size())));
    }
    result.status = writeUnlocked(path, held);
    if (result.status == Status::Ok) {
        result.newCount = static_cast<int>(std::min<qsizetype>(newRecords.size(), kMaxItems));
        result.total = static_cast<int>(held.size());
    }
    return result;
}

int ItemFile::markRead(const QString& path, const QByteArray& title, const QByteArray& date)
{
    ItemFileLock lock(path);
    QByteArray bytes;
    if (readBytes(path, &bytes) != Status::Ok) {
        return 0;
    }
    RecItems records = parse(bytes, kMaxItems);
    int marked = 0;
    for (RecItem& record : records) {
        if (!record.read && record.title == title && record.date == date) {
            record.read = true;
            ++marked;
        }
    }
    if (marked > 0 && writeUnlocked(path, records) != Status::Ok) {
        return 0;
    }
    return marked;
}

} // namespace feeds
