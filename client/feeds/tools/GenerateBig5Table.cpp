// Writes the BIG5 -> GB2312 folding table as a C++ source file. Run by the build, so the
// table comes from the installed ICU converters and OpenCC's traditional-to-simplified data
// instead of a hand-kept blob:
//   decode each BIG5 pair (lead 0xA1..0xFE, trail 0x40..0x7E / 0xA1..0xFE) with ICU "Big5",
//   fold it with OpenCC "t2s.json", encode it with ICU "GB2312";
//   a result that is not exactly one code GB2312 itself assigns (rows 1-9 and 16-87, without
//   the later GBK additions the converters also map there) or that does not decode back to
//   the same character becomes 0x2020 (two blanks), so the converted text keeps its byte
//   length. The BIG5 user-defined area (FA40-FEFE, the Hong Kong characters) thus becomes
//   blanks, instead of private-use codes or look-alikes.
// A few rows are fixed by our format and override what the libraries say (see kFixedRows).
//
// Usage: qelu_big5_table_gen OUTPUT.cpp
#include <opencc/opencc.h>
#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int kLeadCount = 94;
constexpr int kTrailCount = 157;
constexpr int kEntries = kLeadCount * kTrailCount; // 14758

struct FixedRow {
    std::uint16_t big5;
    std::uint16_t entry;
};

// Rows the table must hold whatever the libraries say. The punctuation rows differ from what
// the converters give (ICU maps A140 to the GB2312 ideographic space and A144 to the
// full-width full stop); the three ideographs pin the folding itself.
constexpr std::array<FixedRow, 8> kFixedRows { {
    { 0xA140, 0x2020 },
    { 0xA141, 0xA3AC },
    { 0xA142, 0xA1A2 },
    { 0xA143, 0xA1A3 },
    { 0xA144, 0x2020 },
    { 0xA4A4, 0xD6D0 },
    { 0xB0EA, 0xB9FA },
    { 0xB5D8, 0xBBAA },
} };

// The codes GB2312 assigns: 682 symbols in rows 1-9, 6763 hanzi in rows 16-87. ICU's
// GB2312 converter also maps codes GBK added inside these rows (small Roman numerals, the
// euro sign...), which other GB2312 readers do not know.
struct CodeRange {
    std::uint16_t first;
    std::uint16_t last;
};
constexpr std::array<CodeRange, 16> kGb2312Codes { { { 0xA1A1, 0xA1FE }, { 0xA2B1, 0xA2E2 },
    { 0xA2E5, 0xA2EE }, { 0xA2F1, 0xA2FC }, { 0xA3A1, 0xA3FE }, { 0xA4A1, 0xA4F3 }, { 0xA5A1, 0xA5F6 },
    { 0xA6A1, 0xA6B8 }, { 0xA6C1, 0xA6D8 }, { 0xA7A1, 0xA7C1 }, { 0xA7D1, 0xA7F1 }, { 0xA8A1, 0xA8BA },
    { 0xA8C5, 0xA8E9 }, { 0xA9A4, 0xA9EF }, { 0xB0A1, 0xD7F9 }, { 0xD8A1, 0xF7FE } } };

bool isGb2312Code(int high, int low)
{
    if (high < 0xA1 || high > 0xFE || low < 0xA1 || low > 0xFE) {
        return false;
    }
    const int code = high << 8 | low;
    for (const CodeRange& range : kGb2312Codes) {
        if (code >= range.first && code <= range.last) {
            return true;
        }
    }
    return false;
}

int indexOf(int lead, int trail)
{
    if (trail >= 0x40 && trail <= 0x7E) {
        return (lead - 0xA1) * kTrailCount + (trail - 0x40);
    }
    return (lead - 0xA1) * kTrailCount + 63 + (trail - 0xA1);
}

struct Converters {
    UConverter* big5 = nullptr;
    UConverter* gb2312 = nullptr;
    UConverter* utf8 = nullptr;
    opencc_t folding = reinterpret_cast<opencc_t>(-1);

    ~Converters()
    {
        if (big5) {
            ucnv_close(big5);
        }
        if (gb2312) {
            ucnv_close(gb2312);
        }
        if (utf8) {
            ucnv_close(utf8);
        }
        if (folding != reinterpret_cast<opencc_t>(-1)) {
            opencc_close(folding);
        }
    }
};

bool openConverters(Converters& c)
{
    UErrorCode status = U_ZERO_ERROR;
    c.big5 = ucnv_open("Big5", &status);
    c.gb2312 = ucnv_open("GB2312", &status);
    c.utf8 = ucnv_open("UTF-8", &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "ICU converter: %s\n", u_errorName(status));
        return false;
    }
    // Stop instead of substituting, so an unmapped code is seen as a failure.
    ucnv_setToUCallBack(c.big5, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(c.gb2312, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(c.gb2312, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(c.utf8, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(c.utf8, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "ICU callbacks: %s\n", u_errorName(status));
        return false;
    }
    c.folding = opencc_open("t2s.json");
    if (c.folding == reinterpret_cast<opencc_t>(-1)) {
        std::fprintf(stderr, "OpenCC: cannot open t2s.json: %s\n", opencc_error());
        return false;
    }
    return true;
}

// The GB2312 code of one BIG5 pair, or 0x2020.
std::uint16_t foldPair(Converters& c, int lead, int trail)
{
    const char in[2] = { static_cast<char>(lead), static_cast<char>(trail) };
    UChar wide[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(c.big5);
    const int wideLength = ucnv_toUChars(c.big5, wide, 8, in, 2, &status);
    if (U_FAILURE(status) || wideLength <= 0) {
        return 0x2020;
    }
    char utf8[32];
    status = U_ZERO_ERROR;
    ucnv_reset(c.utf8);
    const int utf8Length = ucnv_fromUChars(c.utf8, utf8, sizeof utf8, wide, wideLength, &status);
    if (U_FAILURE(status) || utf8Length <= 0) {
        return 0x2020;
    }
    char* folded = opencc_convert_utf8(c.folding, utf8, static_cast<size_t>(utf8Length));
    if (!folded) {
        return 0x2020;
    }
    std::string simplified(folded);
    opencc_convert_utf8_free(folded);

    status = U_ZERO_ERROR;
    ucnv_reset(c.utf8);
    const int foldedWideLength
        = ucnv_toUChars(c.utf8, wide, 8, simplified.data(), static_cast<int32_t>(simplified.size()), &status);
    if (U_FAILURE(status) || foldedWideLength <= 0) {
        return 0x2020;
    }
    char gb[8];
    status = U_ZERO_ERROR;
    ucnv_reset(c.gb2312);
    const int gbLength = ucnv_fromUChars(c.gb2312, gb, sizeof gb, wide, foldedWideLength, &status);
    if (U_FAILURE(status) || gbLength != 2) {
        return 0x2020;
    }
    const auto high = static_cast<unsigned char>(gb[0]);
    const auto low = static_cast<unsigned char>(gb[1]);
    if (!isGb2312Code(high, low)) {
        return 0x2020;
    }
    // The code must read back as the character it was made from (no fallback mapping).
    UChar back[8];
    status = U_ZERO_ERROR;
    ucnv_reset(c.gb2312);
    const int backLength = ucnv_toUChars(c.gb2312, back, 8, gb, 2, &status);
    if (U_FAILURE(status) || backLength != foldedWideLength
        || std::memcmp(back, wide, sizeof(UChar) * static_cast<size_t>(backLength)) != 0) {
        return 0x2020;
    }
    return static_cast<std::uint16_t>(high << 8 | low);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    Converters converters;
    if (!openConverters(converters)) {
        return 1;
    }
    std::array<std::uint16_t, kEntries> table {};
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail > 0x7E && trail < 0xA1) {
                continue;
            }
            table[static_cast<size_t>(indexOf(lead, trail))] = foldPair(converters, lead, trail);
        }
    }
    for (const FixedRow& row : kFixedRows) {
        table[static_cast<size_t>(indexOf(row.big5 >> 8, row.big5 & 0xFF))] = row.entry;
    }

    int codes = 0;
    for (std::uint16_t entry : table) {
        codes += entry != 0x2020;
    }

    const std::string target = argv[1];
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "// Generated by qelu_big5_table_gen from ICU " << U_ICU_VERSION << " and OpenCC t2s.\n"
            << "// " << codes << " GB2312 codes, " << (kEntries - codes) << " blanks. Do not edit.\n"
            << "#include <cstdint>\n\n"
            << "namespace feeds {\n"
            << "extern const std::uint16_t kBig5ToGb2312Table[" << kEntries << "];\n"
            << "const std::uint16_t kBig5ToGb2312Table[" << kEntries << "] = {\n";
        char cell[16];
        for (int i = 0; i < kEntries; ++i) {
            std::snprintf(cell, sizeof cell, "0x%04X,", table[static_cast<size_t>(i)]);
            out << cell << ((i % 12 == 11) ? "\n" : "");
        }
        out << "\n};\n} // namespace feeds\n";
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::perror("rename");
        return 1;
    }
    std::printf("BIG5 table: %d GB2312 codes, %d blanks\n", codes, kEntries - codes);
    return 0;
}
