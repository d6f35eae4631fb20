// The GBK (GB18030) conversion every stored and exchanged text goes through: plain ASCII,
// Chinese, four-byte GB18030 characters, broken input, and calls that must not leak into
// each other.

#include "common/IMConvert.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct RoundTrip {
    const char* name;
    QString text;
    QByteArray gbk;
};

class IMConvertRoundTripTest : public ::testing::TestWithParam<RoundTrip> { };

TEST_P(IMConvertRoundTripTest, EncodesAndDecodesAlike)
{
    const RoundTrip& row = GetParam();
    EXPECT_EQ(IMConvert::toGbk(row.text), row.gbk);
    EXPECT_EQ(IMConvert::fromGbk(row.gbk), row.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, IMConvertRoundTripTest,
    ::testing::Values(
        RoundTrip { "ascii", QStringLiteral("Hello, World 123"), QByteArray("Hello, World 123") },
        RoundTrip { "chinese", QStringLiteral("中文"), QByteArray("\xd6\xd0\xce\xc4") },
        RoundTrip { "mixed", QStringLiteral("a中b"),
            QByteArray("a\xd6\xd0"
                       "b") },
        RoundTrip { "control", QStringLiteral("\t\n\x01"), QByteArray("\t\n\x01") },
        // Outside the BMP: four bytes in GB18030.
        RoundTrip { "four_bytes", QString::fromUcs4(U"\U0001F600"), QByteArray("\x94\x39\xfc\x36") }),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(IMConvertTest, EmptyIsEmptyAndNeverNull)
{
    EXPECT_FALSE(IMConvert::fromGbk(QByteArray()).isNull());
    EXPECT_TRUE(IMConvert::fromGbk(QByteArray()).isEmpty());
    EXPECT_FALSE(IMConvert::toGbk(QString()).isNull());
    EXPECT_TRUE(IMConvert::toGbk(QString()).isEmpty());
}

TEST(IMConvertTest, AnUnfinishedCharacterDoesNotReachTheNextCall)
{
    // The first byte of "中" alone, then a whole text: the second call reads only its own bytes.
    IMConvert::fromGbk(QByteArray("\xd6"));
    EXPECT_EQ(IMConvert::fromGbk(QByteArray("\xce\xc4")), QStringLiteral("文"));
    IMConvert::fromGbk(QByteArray("ab\xd6"));
    EXPECT_EQ(IMConvert::fromGbk(QByteArray("\xd0\xce\xc4")).left(1), QStringLiteral("形"));
}

TEST(IMConvertTest, ThreadsConvertAtTheSameTime)
{
    const QByteArray gbk("\xd6\xd0\xce\xc4 text");
    bool same[4] = {};
    std::thread threads[4];
    for (int t = 0; t < 4; ++t) {
        threads[t] = std::thread([&, t] {
            bool ok = true;
            for (int i = 0; i < 2000; ++i) {
                ok = ok && IMConvert::fromGbk(gbk) == QStringLiteral("中文 text")
                    && IMConvert::toGbk(QStringLiteral("中文 text")) == gbk;
            }
            same[t] = ok;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (bool ok : same) {
        EXPECT_TRUE(ok);
    }
}

} // namespace
