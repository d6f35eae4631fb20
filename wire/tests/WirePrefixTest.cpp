/*
 * Tests WirePrefix on a table of values at each form's edges. append must write exactly the
 * shortest form after existing text, and encodedSize must agree with its length. read must return
 * 0 for every truncated form, and consume exactly one whole form when bytes follow it. A second
 * table checks that read accepts longer forms than a value needs.
 */
#include "wire/WirePrefix.h"
#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace qelu;

namespace {

// A value paired with the exact bytes of one encoding of it.
struct PrefixRow {
    const char* name;
    std::uint32_t value;
    std::string bytes;
};

void PrintTo(const PrefixRow& row, std::ostream* out)
{
    *out << row.name;
}

class WirePrefixTest : public testing::TestWithParam<PrefixRow> { };

// The shortest form, which is what we write and what every reader understands.
const PrefixRow kShortestForms[] = {
    { "Zero", 0, bytesOf({ 0x00 }) },
    { "One", 1, bytesOf({ 0x01 }) },
    { "LargestOneByte", 127, bytesOf({ 0x7F }) },
    { "SmallestTwoBytes", 128, bytesOf({ 0x80, 0x80 }) },
    { "TwoBytesWithLowByteZero", 256, bytesOf({ 0x81, 0x00 }) },
    { "LargestTwoBytes", 32767, bytesOf({ 0xFF, 0xFF }) },
    { "SmallestLongForm", 32768, bytesOf({ 0x80, 0x00, 0x00, 0x00, 0x80, 0x00 }) },
    { "SixteenMiB", 16u << 20, bytesOf({ 0x80, 0x00, 0x01, 0x00, 0x00, 0x00 }) },
    { "LargestLongForm", 0xFFFFFFFFu, bytesOf({ 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF }) },
};

TEST_P(WirePrefixTest, WritesShortestForm)
{
    // Starting from "x" checks that append adds to out rather than replacing it.
    std::string out = "x";
    WirePrefix::append(out, GetParam().value);
    EXPECT_EQ(out, "x" + GetParam().bytes);
    EXPECT_EQ(WirePrefix::encodedSize(GetParam().value), GetParam().bytes.size());
}

TEST_P(WirePrefixTest, ReadsItBackAndWaitsForMissingBytes)
{
    const std::string& bytes = GetParam().bytes;
    // Every strict prefix of the form, from empty up to one byte short, must report that more
    // bytes are needed.
    for (std::size_t shorter = 0; shorter < bytes.size(); ++shorter) {
        // 12345 is a sentinel: read must leave value untouched whenever it returns 0.
        std::uint32_t value = 12345;
        EXPECT_EQ(WirePrefix::read(std::string_view(bytes).substr(0, shorter), value), 0u) << shorter;
        EXPECT_EQ(value, 12345u);
    }
    std::uint32_t value = 0;
    // Two trailing bytes, the first a complete one-byte form by itself, check that read stops at
    // the end of the first form.
    const std::string followed = bytes + "\x7F\x01";
    EXPECT_EQ(WirePrefix::read(followed, value), bytes.size());
    EXPECT_EQ(value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, WirePrefixTest, testing::ValuesIn(kShortestForms),
    [](const testing::TestParamInfo<PrefixRow>& info) { return info.param.name; });

// Longer forms than needed are never written, but readers take them for what they say.
class WirePrefixLongerFormTest : public testing::TestWithParam<PrefixRow> { };

// 0x80 0x05 reads as the two-byte form because its value is nonzero. 0x80 0x00 always opens the
// six-byte form, so zero can be written long but never in two bytes.
const PrefixRow kLongerForms[] = {
    { "TwoBytesForSmallValue", 5, bytesOf({ 0x80, 0x05 }) },
    { "LongFormForSmallValue", 5, bytesOf({ 0x80, 0x00, 0x00, 0x00, 0x00, 0x05 }) },
    { "LongFormForZero", 0, bytesOf({ 0x80, 0x00, 0x00, 0x00, 0x00, 0x00 }) },
    { "LongFormForTwoByteValue", 32767, bytesOf({ 0x80, 0x00, 0x00, 0x00, 0x7F, 0xFF }) },
};

TEST_P(WirePrefixLongerFormTest, Reads)
{
    // The same sentinel as above, overwritten on a successful read.
    std::uint32_t value = 12345;
    EXPECT_EQ(WirePrefix::read(GetParam().bytes, value), GetParam().bytes.size());
    EXPECT_EQ(value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, WirePrefixLongerFormTest, testing::ValuesIn(kLongerForms),
    [](const testing::TestParamInfo<PrefixRow>& info) { return info.param.name; });

} // namespace
