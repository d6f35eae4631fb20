/*
 * Tests CsvColumnMapping::propose, which picks a CSV column for each known field from a file's
 * title line, and also checks the field table behind it. Each case gives a list of titles and the
 * expected field-to-column map. Any field missing from that map must get -1. The titles CsvWriter
 * exports must map back onto their own positions, which keeps import and export in step.
 */
#include "contacts/CsvColumnMapping.h"
#include "contacts/CsvWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using contacts::CsvColumnMapping;

namespace {

// `expected` maps field names to columns; every field it omits must get no column.
struct ProposalCase {
    std::string name;
    QStringList titles;
    std::map<std::string, int> expected; // field name -> column; every other field: none
};

void PrintTo(const ProposalCase& c, std::ostream* os)
{
    *os << c.name;
}

// Splits on commas without trimming, so blanks and empty titles reach propose exactly as given.
QStringList split(const char* titles)
{
    return QString::fromUtf8(titles).split(QLatin1Char(','));
}

// Rebuilds the exporter's title line from its UTF-16 column titles.
QStringList exportTitles()
{
    QStringList titles;
    for (const auto& column : contacts::CsvWriter::columns()) {
        titles.append(QString::fromUtf16(column.title));
    }
    return titles;
}

// Maps each export column's field to that column's own position.
std::map<std::string, int> exportMapping()
{
    std::map<std::string, int> expected;
    const auto& columns = contacts::CsvWriter::columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        expected[columns[i].field] = static_cast<int>(i);
    }
    return expected;
}

class CsvProposalTest : public testing::TestWithParam<ProposalCase> { };

TEST_P(CsvProposalTest, ProposesAColumnForEachField)
{
    const ProposalCase& c = GetParam();
    const CsvColumnMapping mapping = CsvColumnMapping::propose(c.titles);
    // Every field is checked, not just the expected ones, so an unwanted match also fails.
    for (int i = 0; i < CsvColumnMapping::kFieldCount; ++i) {
        const std::string field = CsvColumnMapping::fields()[static_cast<size_t>(i)].name;
        const auto it = c.expected.find(field);
        EXPECT_EQ(mapping.column(i), it == c.expected.end() ? -1 : it->second) << field;
    }
}

// In these cases the first matching title in file order wins. For example, with "姓名,姓,名" LastName
// takes column 0 and column 1 stays unused. Title matching ignores case and surrounding blanks, a
// full-name title alone goes to the family name, and unknown or empty titles map to nothing.
INSTANTIATE_TEST_SUITE_P(Rows, CsvProposalTest,
    testing::Values(
        // Our own export: all 31 columns in place, the full name into the family name.
        ProposalCase { "OwnExport", exportTitles(), exportMapping() },
        ProposalCase { "ChineseVariants",
            split("姓氏,名字,移动电话,电子邮箱,单位,职务,商务电话,附注,住宅电话,办公手机,博客"),
            { { "LastName", 0 }, { "FirstName", 1 }, { "MobilePhone", 2 }, { "Email", 3 },
                { "CompanyName", 4 }, { "CompanyJobTitle", 5 }, { "CompanyPhone", 6 }, { "Memo", 7 },
                { "HomePhone", 8 }, { "CompanyMobilePhone", 9 }, { "Website", 10 } } },
        ProposalCase { "FirstMatchingColumnInFileOrder", split("姓名,姓,名"),
            { { "LastName", 0 }, { "FirstName", 2 } } },
        ProposalCase { "Thunderbird",
            split(
                "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Work Phone,Home "
                "Phone,"
                "Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
                "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,"
                "Work Country,Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,"
                "Birth Day,Custom 1,Custom 2,Custom 3,Custom 4,Notes,Screen Name"),
            { { "FirstName", 0 }, { "LastName", 1 }, { "Email", 4 }, { "WorkEmail", 5 },
                { "CompanyPhone", 6 }, { "HomePhone", 7 }, { "Fax", 8 }, { "MobilePhone", 10 },
                { "HomeStreet", 11 }, { "HomeAddrExtend", 12 }, { "HomeCity", 13 }, { "HomeProvince", 14 },
                { "HomePostalCode", 15 }, { "HomeCountry", 16 }, { "CompanyStreet", 17 },
                { "CompanyAddrExtend", 18 }, { "CompanyCity", 19 }, { "CompanyProvince", 20 },
                { "CompanyPostalCode", 21 }, { "CompanyCountry", 22 }, { "CompanyJobTitle", 23 },
                { "CompanyName", 25 }, { "CompanyWeb", 26 }, { "Website", 27 }, { "Memo", 35 } } },
        ProposalCase { "Outlook",
            split(
                "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,Business Street,"
                "Business Street 2,Business City,Business State,Business Postal Code,Business Country/Region,"
                "Home Street,Home Street 2,Home City,Home State,Home Postal Code,Home Country/Region,"
                "Business Fax,Business Phone,Home Fax,Home Phone,Mobile Phone,Birthday,E-mail Address,"
                "E-mail 2 Address,Notes,Web Page"),
            { { "FirstName", 1 }, { "LastName", 3 }, { "CompanyName", 5 }, { "CompanyJobTitle", 7 },
                { "CompanyStreet", 8 }, { "CompanyAddrExtend", 9 }, { "CompanyCity", 10 },
                { "CompanyProvince", 11 }, { "CompanyPostalCode", 12 }, { "CompanyCountry", 13 },
                { "HomeStreet", 14 }, { "HomeAddrExtend", 15 }, { "HomeCity", 16 }, { "HomeProvince", 17 },
                { "HomePostalCode", 18 }, { "HomeCountry", 19 }, { "CompanyFax", 20 }, { "CompanyPhone", 21 },
                { "HomeFax", 22 }, { "HomePhone", 23 }, { "MobilePhone", 24 }, { "Birthday", 25 },
                { "Email", 26 }, { "WorkEmail", 27 }, { "Memo", 28 }, { "Website", 29 } } },
        // Google writes the full name first; the family name still takes "Family Name".
        ProposalCase { "GoogleContacts",
            split(
                "Name,Given Name,Additional Name,Family Name,Birthday,Notes,E-mail 1 - Type,E-mail 1 - Value,"
                "Phone 1 - Type,Phone 1 - Value,Address 1 - Street,Address 1 - City,Address 1 - Postal Code,"
                "Organization 1 - Name,Organization 1 - Title,Website 1 - Value"),
            { { "FirstName", 1 }, { "LastName", 3 }, { "Birthday", 4 }, { "Memo", 5 }, { "Email", 7 },
                { "Phone", 9 }, { "HomeStreet", 10 }, { "HomeCity", 11 }, { "HomePostalCode", 12 },
                { "CompanyName", 13 }, { "CompanyJobTitle", 14 }, { "Website", 15 } } },
        ProposalCase { "FullNameOnlyGoesToTheFamilyName", split("Display Name,E-mail"),
            { { "LastName", 0 }, { "Email", 1 } } },
        ProposalCase { "CaseAndBlanksDoNotMatter", split(" first name ,LAST NAME,e-mail address"),
            { { "FirstName", 0 }, { "LastName", 1 }, { "Email", 2 } } },
        ProposalCase { "UnknownTitles", split("foo,bar,,Birth Year"), {} }),
    [](const testing::TestParamInfo<ProposalCase>& info) { return info.param.name; });

// Checks that each field has its own parameter and its own control, and that a lookup by parameter
// finds the same field as a lookup by name.
TEST(CsvColumnMappingTest, EveryFieldHasItsOwnParameterAndControl)
{
    // Sets drop duplicates, so a repeated value would show up as a smaller set.
    std::set<int> parameters;
    std::set<std::string> controls;
    for (const auto& field : CsvColumnMapping::fields()) {
        parameters.insert(field.parameter);
        controls.insert(field.control);
        EXPECT_EQ(CsvColumnMapping::fieldIndexOfParameter(field.parameter),
            CsvColumnMapping::fieldIndex(QLatin1String(field.name)));
    }
    // The 32 fields a batch item can carry.
    EXPECT_EQ(parameters,
        (std::set<int> { 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 27, 30, 34, 37, 41, 42, 43, 44, 45, 46,
            47, 48, 50, 53, 55, 59, 70, 71, 84, 93 }));
    // Distinct controls must equal the field count, so no two fields share a control.
    EXPECT_EQ(controls.size(), static_cast<size_t>(CsvColumnMapping::kFieldCount));
}

} // namespace
