/*
 * Loads a CSV file into memory, refuses oversized or binary input, decodes it through CsvText and
 * splits it with CsvReader into a title row and a flat array of value views that is indexed by
 * record start offsets. readFile and fromBytes both end in read(), which runs only once the text
 * is decoded and known not to be binary. Problems are recorded in m_problem rather than thrown,
 * and warnings report invalid bytes and unbalanced quotes.
 */
#include "contacts/CsvDocument.h"

#include "contacts/CsvReader.h"

#include <QFile>
#include <QFileInfo>

namespace contacts {

namespace {

// A line such as ",,," or one holding only spaces yields values that are all empty after trimming,
// so it counts as blank.
bool isBlankRecord(const QList<QByteArrayView>& values)
{
    for (const QByteArrayView value : values) {
        if (!value.trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Defined here, where CsvReader is a complete type, because the unique_ptr member needs it to
// destroy or move-assign the reader.
CsvDocument::CsvDocument() = default;
CsvDocument::~CsvDocument() = default;
CsvDocument::CsvDocument(CsvDocument&&) noexcept = default;
CsvDocument& CsvDocument::operator=(CsvDocument&&) noexcept = default;

CsvDocument CsvDocument::readFile(const QString& path)
{
    CsvDocument document;
    QFile file(path);
    const QFileInfo info(path);
    // Checked before opening, so an oversized file is refused without being read.
    if (info.isFile() && info.size() > kMaxBytes) {
        document.m_problem = Problem::TooLarge;
        return document;
    }
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        document.m_problem = Problem::Unreadable;
        // A directory gets a fixed message instead of the open error string.
        document.m_detail = info.isDir() ? QStringLiteral("这是一个文件夹") : file.errorString();
        return document;
    }
    // Read at most one byte past the limit: the file may have grown since it was looked at.
    QByteArray raw = file.read(kMaxBytes + 1);
    if (raw.size() > kMaxBytes) {
        document.m_problem = Problem::TooLarge;
        return document;
    }
    if (file.error() != QFileDevice::NoError) {
        document.m_problem = Problem::Unreadable;
        document.m_detail = file.errorString();
        return document;
    }
    return fromBytes(std::move(raw));
}

CsvDocument CsvDocument::fromBytes(QByteArray raw)
{
    CsvDocument document;
    // Repeated here for callers that pass bytes in directly rather than through readFile.
    if (raw.size() > kMaxBytes) {
        document.m_problem = Problem::TooLarge;
        return document;
    }
    document.m_text = CsvText::fromFile(std::move(raw));
    if (document.m_text.isBinary()) {
        document.m_problem = Problem::Binary;
        return document;
    }
    document.read();
    return document;
}

void CsvDocument::read()
{
    m_separator = CsvReader::detectSeparator(m_text.bytes());
    // The separator is detected before takeBytes hands the bytes to the reader; m_values holds
    // views into the reader's copy, so m_reader is kept as a member to keep them valid.
    m_reader = std::make_unique<CsvReader>(m_text.takeBytes(), m_separator);
    QList<QByteArrayView> values;
    bool haveTitles = false;
    // m_recordStarts begins with 0 and gains one entry per record: records of 3 and 2 values give
    // {0, 3, 5}, and record 1 then spans values 3 and 4.
    m_recordStarts.push_back(0);
    while (m_reader->readRecord(&values)) {
        if (isBlankRecord(values)) {
            continue;
        }
        // The first non-blank record supplies the titles and is not counted among the records.
        if (!haveTitles) {
            for (const QByteArrayView title : values) {
                m_titles.append(m_text.toString(title).trimmed());
            }
            haveTitles = true;
            continue;
        }
        m_values.insert(m_values.end(), values.begin(), values.end());
        m_recordStarts.push_back(static_cast<qsizetype>(m_values.size()));
        m_lines.push_back(m_reader->recordLine());
    }
    // A file holding only a title line or only blank lines ends as NoRecords, though any titles
    // are kept.
    m_problem = m_lines.empty() ? Problem::NoRecords : Problem::None;

    if (m_text.invalidBytes() > 0) {
        m_warnings.append(QStringLiteral("文件中有 %1 个字节不是有效的 %2 文字，已替换为“\uFFFD”")
                              .arg(m_text.invalidBytes())
                              .arg(csvEncodingName(m_text.encoding())));
    }
    if (m_reader->unbalancedQuoteLine() > 0) {
        m_warnings.append(QStringLiteral("第 %1 行的引号没有配对，从这里起引号按普通字符读取")
                              .arg(m_reader->unbalancedQuoteLine()));
    }
}

std::span<const QByteArrayView> CsvDocument::record(qsizetype index) const
{
    // index must lie in 0..recordCount()-1; a record ends where the next one starts.
    const auto begin = static_cast<size_t>(m_recordStarts[static_cast<size_t>(index)]);
    const auto end = static_cast<size_t>(m_recordStarts[static_cast<size_t>(index) + 1]);
    return std::span<const QByteArrayView>(m_values.data() + begin, end - begin);
}

QString CsvDocument::problemMessage() const
{
    switch (m_problem) {
    case Problem::None:
        return QString();
    case Problem::Unreadable:
        return QStringLiteral("无法读取该文件：%1").arg(m_detail);
    case Problem::TooLarge:
        // kMaxBytes / (1024 * 1024) shows 32.
        return QStringLiteral("该CSV文件太大（超过 %1 MB），请分成几个较小的文件再导入!")
            .arg(kMaxBytes / (1024 * 1024));
    case Problem::Binary:
        return QStringLiteral("该文件不是文本格式的CSV文件，请使用合法的CSV文件!");
    case Problem::NoRecords:
        return QStringLiteral("该CSV文件数据内容为空，请使用合法的CSV文件!");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

} // namespace contacts
