// Bad input: each file is refused with a clear message or read with a warning, never a crash.
#include "contacts/CsvDocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using contacts::CsvDocument;
using contacts::CsvEncoding;

namespace {

// Fixture giving each test its own temporary folder; write() puts the given bytes into a file
// there and returns its path. A failed open is only an EXPECT, so the test keeps running and the
// reader then meets a missing or empty file. The QFile closes when it goes out of scope, before
// the path is returned, so the bytes are on disk when readFile opens the file.
class CsvDocumentTest : public testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

// One refused-file row; name is both what PrintTo prints and the suffix of the test name, so each
// row's name must be unique and hold only letters, digits or underscores.
struct RefusedCase {
    std::string name;
    QByteArray bytes;
    CsvDocument::Problem problem;
    QString message;
};

// Lets googletest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvRefusedFileTest : public CsvDocumentTest, public testing::WithParamInterface<RefusedCase> { };

// Each refused file must give the expected problem and message, and no records.
TEST_P(CsvRefusedFileTest, RefusesWithAMessage)
{
    const RefusedCase& c = GetParam();
    const CsvDocument document = CsvDocument::readFile(write(QStringLiteral("in.csv"), c.bytes));
    EXPECT_EQ(document.problem(), c.problem);
    EXPECT_EQ(document.problemMessage(), c.message);
    EXPECT_EQ(document.recordCount(), 0);
}

// Shared by the three rows whose files hold no data record.
const QString kEmpty = QStringLiteral("该CSV文件数据内容为空，请使用合法的CSV文件!");

// TitleLineOnly shows that a title line alone still counts as no records. TitlesAndBlankLines
// shows that empty lines, and lines of only blanks and a separator, count as no records too.
// BinaryFile and Utf16WithZeroCharacters pass an explicit size so their zero bytes are kept; built
// from the const char* alone, the array would stop at the first zero. In the UTF-16 row, the BOM
// is followed by a code unit of two zero bytes, so even a marked UTF-16 file with a zero character
// is refused.
INSTANTIATE_TEST_SUITE_P(Rows, CsvRefusedFileTest,
    testing::Values(RefusedCase { "EmptyFile", "", CsvDocument::Problem::NoRecords, kEmpty },
        RefusedCase { "TitleLineOnly", "First Name,Last Name\r\n", CsvDocument::Problem::NoRecords, kEmpty },
        RefusedCase { "TitlesAndBlankLines", "a,b\n\n , \n", CsvDocument::Problem::NoRecords, kEmpty },
        RefusedCase { "BinaryFile", QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR", 16),
            CsvDocument::Problem::Binary,
            QStringLiteral("该文件不是文本格式的CSV文件，请使用合法的CSV文件!") },
        RefusedCase { "Utf16WithZeroCharacters",
            QByteArray("\xFF\xFE"
                       "a\0\0\0,\0",
                8),
            CsvDocument::Problem::Binary,
            QStringLiteral("该文件不是文本格式的CSV文件，请使用合法的CSV文件!") }),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(CsvDocumentTest, FileOverTheLimitIsRefusedWithoutReadingIt)
{
    // 100 MB, written sparse: only the size is looked at.
    const QString path = m_dir.filePath(QStringLiteral("big.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name,Mobile\n");
    // Resizing pads the file with zero bytes to 104,857,600 bytes, above the 32 MB in the message.
    // The expected result is TooLarge rather than Binary.
    ASSERT_TRUE(file.resize(100LL * 1024 * 1024));
    // Closed so the full size is on disk before readFile looks at it.
    file.close();
    const CsvDocument document = CsvDocument::readFile(path);
    EXPECT_EQ(document.problem(), CsvDocument::Problem::TooLarge);
    EXPECT_EQ(document.problemMessage(),
        QStringLiteral("该CSV文件太大（超过 32 MB），请分成几个较小的文件再导入!"));
}

TEST_F(CsvDocumentTest, MissingFileAndFolderAreUnreadable)
{
    // A missing path and a folder both give Unreadable; only the folder's message is checked, by
    // its prefix, and the << prints the whole message on failure.
    EXPECT_EQ(CsvDocument::readFile(m_dir.filePath(QStringLiteral("none.csv"))).problem(),
        CsvDocument::Problem::Unreadable);
    const CsvDocument folder = CsvDocument::readFile(m_dir.path());
    EXPECT_EQ(folder.problem(), CsvDocument::Problem::Unreadable);
    EXPECT_TRUE(folder.problemMessage().startsWith(QStringLiteral("无法读取该文件：")))
        << folder.problemMessage().toStdString();
}

TEST_F(CsvDocumentTest, OneMegabyteLineIsOneValue)
{
    // 1,048,576 bytes in a single quoted value; its size coming back unchanged shows the quotes
    // are removed and nothing is cut.
    const QByteArray memo(1024 * 1024, 'm');
    const CsvDocument document = CsvDocument::readFile(
        write(QStringLiteral("long.csv"), "Name,Notes\nLi,\"" + memo + "\"\nWang,short\n"));
    ASSERT_EQ(document.problem(), CsvDocument::Problem::None);
    ASSERT_EQ(document.recordCount(), 2);
    EXPECT_EQ(document.record(0)[1].size(), memo.size());
    EXPECT_EQ(document.record(1)[0], "Wang");
    EXPECT_EQ(document.recordLine(1), 3);
}

TEST_F(CsvDocumentTest, UnbalancedQuoteIsReadOnWithAWarning)
{
    const CsvDocument document = CsvDocument::fromBytes("Name,Notes\nLi,\"open\nWang,x\n");
    ASSERT_EQ(document.problem(), CsvDocument::Problem::None);
    ASSERT_EQ(document.recordCount(), 2);
    EXPECT_EQ(document.record(0)[1], "\"open");
    EXPECT_EQ(document.record(1)[0], "Wang");
    EXPECT_EQ(document.warnings(),
        QStringList { QStringLiteral("第 2 行的引号没有配对，从这里起引号按普通字符读取") });
}

struct InvalidBytesCase {
    std::string name;
    QByteArray bytes;
    CsvEncoding encoding;
    QString firstValue;
    QString warning;
};

void PrintTo(const InvalidBytesCase& c, std::ostream* os)
{
    *os << c.name;
}

// No fixture is needed because fromBytes takes the bytes directly.
class CsvInvalidBytesTest : public testing::TestWithParam<InvalidBytesCase> { };

TEST_P(CsvInvalidBytesTest, ReplacesThemAndSaysSo)
{
    const InvalidBytesCase& c = GetParam();
    const CsvDocument document = CsvDocument::fromBytes(c.bytes);
    ASSERT_EQ(document.problem(), CsvDocument::Problem::None);
    EXPECT_EQ(document.encoding(), c.encoding);
    // record(0) is the first data record, after the title line, and toString decodes its raw value
    // in the detected encoding.
    EXPECT_EQ(document.toString(document.record(0)[0]), c.firstValue);
    EXPECT_EQ(document.warnings(), QStringList { c.warning });
}

// Each row has one bad byte, so exactly one warning is expected. In the Gbk row it is the \xFF on
// the data line, and the expected value shows U+FFFD in its place between two decoded characters.
// In the Utf8WithMark row a \xC3 lead byte is followed by a line break instead of a continuation
// byte, and the BOM makes the encoding Utf8Bom.
INSTANTIATE_TEST_SUITE_P(Rows, CsvInvalidBytesTest,
    testing::Values(InvalidBytesCase { "Gbk", "\xD0\xD5\xC3\xFB\n\xD5\xC5\xFF\xC8\xFD\n", CsvEncoding::Gbk,
                        QStringLiteral("张\uFFFD三"),
                        QStringLiteral("文件中有 1 个字节不是有效的 GBK 文字，已替换为“\uFFFD”") },
        InvalidBytesCase { "Utf8WithMark", "\xEF\xBB\xBFName\nLi\xC3\n", CsvEncoding::Utf8Bom,
            QStringLiteral("Li\uFFFD"),
            QStringLiteral("文件中有 1 个字节不是有效的 UTF-8 BOM 文字，已替换为“\uFFFD”") }),
    [](const testing::TestParamInfo<InvalidBytesCase>& info) { return info.param.name; });

TEST(CsvDocumentSeparatorTest, TitleLineWithSemicolonsSplitsEveryRecordBySemicolons)
{
    // The title line's semicolons set the separator for every record. The quoted value keeps its
    // semicolon, and the comma in the unquoted value is an ordinary character.
    const CsvDocument document = CsvDocument::fromBytes("Name;E-mail\n\"Li; Lei\";li@x,y\n");
    EXPECT_EQ(document.titles(), (QStringList { QStringLiteral("Name"), QStringLiteral("E-mail") }));
    ASSERT_EQ(document.recordCount(), 1);
    EXPECT_EQ(document.record(0)[0], "Li; Lei");
    EXPECT_EQ(document.record(0)[1], "li@x,y");
}

} // namespace
