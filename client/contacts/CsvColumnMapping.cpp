/*
 * Maps the columns of an imported CSV file to the card's contact fields by matching header titles.
 * makeFields() defines every field once, with its page, its label and the header titles it
 * accepts, and fields() keeps that table for the program's lifetime. propose() normalizes the
 * header row, then gives each field the leftmost column whose title matches one of its primary
 * titles, trying its fallback titles only when none does. The resulting mapping stores -1 for
 * every field left unmapped.
 */
#include "contacts/CsvColumnMapping.h"

namespace contacts {

namespace {

using P = CsvFieldPage;

// Fields in the card's order, page by page. The first titles of each row are the Chinese
// ones our export writes and the usual variants; then Outlook ("E-mail Address", "Business
// Street", "Home Country/Region"), Thunderbird ("Primary Email", "Mobile Number", "Work
// ZipCode", "Web Page 1" = work, "Web Page 2" = home) and Google Contacts ("Given Name",
// "E-mail 1 - Value", "Organization 1 - Name", "Address 1 - City"; newer exports
// "Organization Name").
std::array<CsvField, CsvColumnMapping::kFieldCount> makeFields()
{
    // Each entry holds the field name used by fieldIndex, the parameter number used by
    // fieldIndexOfParameter, a widget name, the page, the card label, the primary titles and the
    // fallback titles. Only LastName has fallback titles, so a lone "Full Name" column is taken as
    // the last name when no surname column exists.
    return { {
        { "LastName", 55, "cLastName", P::Basic, u"姓氏",
            { u"姓", u"姓氏", u"姓名", u"Last Name", u"Family Name", u"Surname", u"Lastname" },
            { u"Name", u"Full Name", u"Display Name", u"File As" } },
        { "FirstName", 37, "cFirstName", P::Basic, u"名字",
            { u"名", u"名字", u"First Name", u"Given Name", u"Firstname" }, {} },
        { "MobilePhone", 59, "cMobilePhone", P::Basic, u"手机",
            { u"手机", u"移动电话", u"Mobile Phone", u"Mobile Number", u"Mobile", u"Cell Phone",
                u"Cellular Number" },
            {} },
        { "Phone", 71, "cPhone", P::Basic, u"电话",
            { u"电话", u"Primary Phone", u"Phone", u"Telephone", u"Phone Number", u"Phone 1 - Value",
                u"Other Phone" },
            {} },
        { "Birthday", 8, "cBirthday", P::Basic, u"生日",
            { u"生日", u"Birthday", u"Birth Date", u"Birthdate", u"Date of Birth" }, {} },
        { "Fax", 70, "cFax", P::Basic, u"传真", { u"传真", u"Fax", u"Fax Number", u"Other Fax" }, {} },
        { "Email", 30, "cEmail", P::Basic, u"电子邮件",
            { u"电子邮件", u"电子邮箱", u"电邮地址", u"E-mail Address", u"Email Address", u"Primary Email",
                u"E-mail", u"Email", u"E-mail 1 - Value" },
            {} },
        { "Website", 84, "cWebsite", P::Basic, u"日志地址",
            { u"日志地址", u"个人日志", u"博客", u"Web Page", u"Personal Web Page", u"Web Page 2", u"Website",
                u"Website 1 - Value", u"Blog" },
            {} },
        { "Memo", 9, "Memo1", P::Basic, u"备注",
            { u"备注", u"附注", u"说明", u"Notes", u"Note", u"Comments" }, {} },

        { "HomePhone", 50, "cHomePone", P::Home, u"电话", { u"住宅电话", u"家庭电话", u"Home Phone" }, {} },
        { "HomeFax", 48, "cHomeFax", P::Home, u"传真", { u"住宅传真", u"家庭传真", u"Home Fax" }, {} },
        { "HomeCountry", 43, "cHomeCountry", P::Home, u"国家",
            { u"家庭地址-国家", u"Home Country", u"Home Country/Region", u"Address 1 - Country" }, {} },
        { "HomeProvince", 46, "cHomeProvince", P::Home, u"省份",
            { u"家庭地址-省份", u"Home State", u"Home Province", u"Address 1 - Region" }, {} },
        { "HomeCity", 42, "cHomeCity", P::Home, u"城市",
            { u"家庭地址-城市", u"Home City", u"Address 1 - City" }, {} },
        { "HomePostalCode", 44, "cHomePostalCode", P::Home, u"邮编",
            { u"家庭地址-邮编", u"Home Postal Code", u"Home ZipCode", u"Home Zip Code", u"Home Zip",
                u"Address 1 - Postal Code" },
            {} },
        { "HomeStreet", 47, "cHomeStreet", P::Home, u"街道",
            { u"家庭地址-街道", u"Home Street", u"Home Address", u"Address 1 - Street" }, {} },
        { "HomeAddrExtend", 41, "cHomeAddrExtend", P::Home, u"地址详情",
            { u"家庭地址-详情", u"Home Street 2", u"Home Address 2", u"Address 1 - Extended Address" }, {} },
        { "HomePostBox", 45, "cHomePostBox", P::Home, u"邮政信箱",
            { u"家庭地址-邮箱", u"Home PO Box", u"Home P.O. Box", u"Home Post Office Box",
                u"Address 1 - PO Box" },
            {} },

        { "CompanyName", 27, "cCompanyName", P::Work, u"公司名称",
            { u"公司", u"公司名称", u"单位", u"Company", u"Company Name", u"Organization",
                u"Organization Name", u"Organization 1 - Name" },
            {} },
        { "CompanyJobTitle", 53, "cCompanyJobTitle", P::Work, u"职位",
            { u"职位", u"职务", u"Job Title", u"Organization Title", u"Organization 1 - Title" }, {} },
        { "CompanyMobilePhone", 93, "cCompanyMobilePhone", P::Work, u"手机",
            { u"业务手机", u"商务手机", u"办公手机", u"Business Mobile", u"Business Mobile Phone",
                u"Work Mobile" },
            {} },
        { "CompanyPhone", 20, "cCompanyPhone", P::Work, u"电话",
            { u"业务电话", u"商务电话", u"办公电话", u"Business Phone", u"Work Phone",
                u"Company Main Phone" },
            {} },
        { "CompanyFax", 18, "cCompanyFax", P::Work, u"传真",
            { u"业务传真", u"商务传真", u"办公传真", u"Business Fax", u"Work Fax" }, {} },
        { "WorkEmail", 34, "cWorkEmail", P::Work, u"邮件",
            { u"业务电邮", u"Business Email", u"Work Email", u"E-mail 2 Address", u"Secondary Email",
                u"E-mail 2 - Value" },
            {} },
        { "CompanyWeb", 19, "cCompanyWeb", P::Work, u"公司网站",
            { u"公司网站", u"Business Web Page", u"Work Web Page", u"Web Page 1" }, {} },
        { "CompanyCountry", 12, "cCompanyCountry", P::Work, u"国家",
            { u"公司地址-国家", u"Business Country", u"Business Country/Region", u"Work Country" }, {} },
        { "CompanyProvince", 16, "cCompanyProvince", P::Work, u"省份",
            { u"公司地址-省份", u"Business State", u"Work State" }, {} },
        { "CompanyCity", 11, "cCompanyCity", P::Work, u"城市",
            { u"公司地址-城市", u"Business City", u"Work City" }, {} },
        { "CompanyPostalCode", 14, "cCompanyPostalCode", P::Work, u"邮编",
            { u"公司地址-邮编", u"Business Postal Code", u"Work ZipCode", u"Work Zip Code",
                u"Work Postal Code" },
            {} },
        { "CompanyStreet", 17, "cCompanyStreet", P::Work, u"街道",
            { u"公司地址-街道", u"Business Street", u"Work Address" }, {} },
        { "CompanyAddrExtend", 13, "cCompanyAddrExtend", P::Work, u"地址详情",
            { u"公司地址-详情", u"Business Street 2", u"Work Address 2" }, {} },
        { "CompanyPostBox", 15, "cCompanyPostBox", P::Work, u"邮政信箱",
            { u"公司地址-邮箱", u"Business PO Box", u"Business P.O. Box" }, {} },
    } };
}

// Trimming and case folding make " e-mail ADDRESS " equal to "E-mail Address".
QString normalized(QStringView title)
{
    return title.trimmed().toString().toCaseFolded();
}

// Columns form the outer loop, so the leftmost matching column wins whatever the candidate order.
// Example: headers ["email", "e-mail address"] give column 0 for the Email field. Each candidate
// is normalized again for every column compared.
int firstMatch(const QStringList& normalizedTitles, const std::vector<const char16_t*>& candidates)
{
    for (int column = 0; column < normalizedTitles.size(); ++column) {
        for (const char16_t* candidate : candidates) {
            if (normalizedTitles[column] == normalized(QStringView(candidate))) {
                return column;
            }
        }
    }
    return -1;
}

} // namespace

const std::array<CsvField, CsvColumnMapping::kFieldCount>& CsvColumnMapping::fields()
{
    // The table is built once, on the first call, by a function-local static.
    static const std::array<CsvField, kFieldCount> table = makeFields();
    return table;
}

int CsvColumnMapping::fieldIndex(QAnyStringView name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        // An exact, case-sensitive comparison against the Latin-1 field name; -1 when no field has
        // it.
        if (QAnyStringView::equal(name, QLatin1String(fields()[static_cast<size_t>(i)].name))) {
            return i;
        }
    }
    return -1;
}

int CsvColumnMapping::fieldIndexOfParameter(int parameter)
{
    // Returns the first field with that parameter number, or -1.
    for (int i = 0; i < kFieldCount; ++i) {
        if (fields()[static_cast<size_t>(i)].parameter == parameter) {
            return i;
        }
    }
    return -1;
}

QString CsvColumnMapping::pageTitle(CsvFieldPage page)
{
    switch (page) {
    case CsvFieldPage::Basic:
        return QStringLiteral("基本信息");
    case CsvFieldPage::Home:
        return QStringLiteral("家庭信息");
    case CsvFieldPage::Work:
        return QStringLiteral("工作信息");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

CsvColumnMapping::CsvColumnMapping()
{
    // -1 marks a field with no column; isEmpty() and propose() rely on it.
    m_columns.fill(-1);
}

bool CsvColumnMapping::isEmpty() const
{
    for (const int column : m_columns) {
        if (column >= 0) {
            return false;
        }
    }
    return true;
}

// Fields are matched independently, so nothing here stops two fields from taking the same column.
// Example: headers ["Name", "Last Name"] give LastName column 1 through a primary title, and its
// fallback "Name" is never tried.
CsvColumnMapping CsvColumnMapping::propose(const QStringList& titles)
{
    QStringList normalizedTitles;
    normalizedTitles.reserve(titles.size());
    for (const QString& title : titles) {
        normalizedTitles.append(normalized(title));
    }
    CsvColumnMapping mapping;
    for (int i = 0; i < kFieldCount; ++i) {
        const CsvField& field = fields()[static_cast<size_t>(i)];
        int column = firstMatch(normalizedTitles, field.titles);
        if (column < 0) {
            column = firstMatch(normalizedTitles, field.fallbackTitles);
        }
        mapping.setColumn(i, column);
    }
    return mapping;
}

} // namespace contacts
