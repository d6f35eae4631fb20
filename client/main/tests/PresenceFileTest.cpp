/*
 * Tests PresenceFile, which reads the status and the show from presence.ini and writes them back
 * in place. The read rows cover a missing file, CR LF endings, a GBK status, an empty or unknown
 * show and bytes before the section, each with the expected number of problems. The other tests
 * check that ensureShow writes online only when no show is stored and that writeShow refuses shows
 * it does not know.
 */
#include "main/PresenceFile.h"
#include "FileBytes.h"
#include "common/IMConvert.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using qelu::test::fileBytes;
using qelu::test::writeBytes;

// file is std::nullopt when no file should exist; problems is the number of problems read should
// report.
struct PresenceRow {
    const char* name;
    std::optional<QByteArray> file;
    QString status;
    QString show;
    int problems;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const PresenceRow& row, std::ostream* out)
{
    *out << row.name;
}

class PresenceFileReadTest : public testing::TestWithParam<PresenceRow> { };

TEST_P(PresenceFileReadTest, ReadsStatusAndShow)
{
    const PresenceRow& row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presence.ini"));
    if (row.file) {
        writeBytes(path, *row.file);
    }
    QStringList problems;
    // read appends its problems to the list passed in; a call with no list is also used below.
    const auto presence = PresenceFile(path).read(&problems);
    EXPECT_EQ(presence.status, row.status);
    EXPECT_EQ(presence.show, row.show);
    EXPECT_EQ(problems.size(), row.problems);
}

// An empty show reads as online, an unknown one is kept as it stands, and two stray bytes before
// the header count as one problem while show=dnd is still read.
INSTANTIATE_TEST_SUITE_P(Rows, PresenceFileReadTest,
    testing::Values(PresenceRow { "NoFile", std::nullopt, {}, "online", 0 },
        PresenceRow { "Away", QByteArray("[presence]\r\nstatus=busy\r\nshow=away\r\n"), "busy", "away", 0 },
        PresenceRow { "GbkStatus",
            QByteArray("[presence]\nstatus=") + IMConvert::toGbk(QStringLiteral("开会中")) + "\n",
            QStringLiteral("开会中"), "online", 0 },
        PresenceRow { "EmptyShow", QByteArray("[presence]\nshow=\n"), {}, "online", 0 },
        PresenceRow { "UnknownShowKept", QByteArray("[presence]\nshow=sleeping\n"), {}, "sleeping", 0 },
        PresenceRow { "Garbage", QByteArray("\xFF\xFE\n[presence]\nshow=dnd\n"), {}, "dnd", 1 }),
    [](const testing::TestParamInfo<PresenceRow>& info) { return std::string(info.param.name); });

TEST(PresenceFileTest, SignInWritesOnlineOnlyWhenShowIsAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presence.ini"));
    const PresenceFile file(path);
    // With no file, ensureShow creates one with LF endings.
    ASSERT_TRUE(file.ensureShow());
    EXPECT_EQ(fileBytes(path), QByteArray("[presence]\nshow=online\n"));
    ASSERT_TRUE(file.writeShow(QStringLiteral("xa")));
    // A show that is already stored, here xa, is left as it is.
    ASSERT_TRUE(file.ensureShow());
    EXPECT_EQ(file.read().show, QStringLiteral("xa"));
}

TEST(PresenceFileTest, WritesChangesInPlaceAndRefusesUnknownShows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presence.ini"));
    writeBytes(path, "[presence]\r\nshow=away\r\nstatus=old\r\n");
    const PresenceFile file(path);
    // The status is replaced in place, keeping the line order and the CR LF endings, and the
    // refused show leaves the file untouched.
    ASSERT_TRUE(file.writeStatus(QStringLiteral("新的")));
    EXPECT_FALSE(file.writeShow(QStringLiteral("sleeping")));
    EXPECT_EQ(fileBytes(path),
        QByteArray("[presence]\r\nshow=away\r\nstatus=") + IMConvert::toGbk(QStringLiteral("新的")) + "\r\n");
}

} // namespace
