/*
 * Maps contact record positions to field names and parameter numbers, and answers questions about
 * a record's texts. fieldName looks a position up in the named table first, then builds an "Attr"
 * name from parameterOf. parameterOf and positionOf are inverses that step over Photo (75), which
 * has no parameter number. cardTextFields is the list isEmptyContact checks.
 */
#include "contacts/RContactItem.h"

namespace {

// One entry of the name table: a field position and the name fieldName returns for it.
struct NamedField {
    RContactItem::Field position;
    const char* name;
};

// fieldName scans this table in order. A position listed here gets its given name instead of the
// "Attr" form, so Photo gets "Photo" although it has no parameter.
constexpr NamedField kNamed[] = {
    { RContactItem::ContactID, "ContactID" },
    { RContactItem::OwnerName, "OwnerName" },
    { RContactItem::Birthday, "Birthday" },
    { RContactItem::Memo, "Memo" },
    { RContactItem::CompanyCity, "CompanyCity" },
    { RContactItem::CompanyCountry, "CompanyCountry" },
    { RContactItem::CompanyAddrExtend, "CompanyAddrExtend" },
    { RContactItem::CompanyPostalCode, "CompanyPostalCode" },
    { RContactItem::CompanyPostBox, "CompanyPostBox" },
    { RContactItem::CompanyProvince, "CompanyProvince" },
    { RContactItem::CompanyStreet, "CompanyStreet" },
    { RContactItem::CompanyFax, "CompanyFax" },
    { RContactItem::CompanyWeb, "CompanyWeb" },
    { RContactItem::CompanyPhone, "CompanyPhone" },
    { RContactItem::CompanyName, "CompanyName" },
    { RContactItem::Email, "Email" },
    { RContactItem::WorkEmail, "WorkEmail" },
    { RContactItem::FirstName, "FirstName" },
    { RContactItem::HomeAddrExtend, "HomeAddrExtend" },
    { RContactItem::HomeCity, "HomeCity" },
    { RContactItem::HomeCountry, "HomeCountry" },
    { RContactItem::HomePostalCode, "HomePostalCode" },
    { RContactItem::HomePostBox, "HomePostBox" },
    { RContactItem::HomeProvince, "HomeProvince" },
    { RContactItem::HomeStreet, "HomeStreet" },
    { RContactItem::HomeFax, "HomeFax" },
    { RContactItem::HomePhone, "HomePhone" },
    { RContactItem::CompanyJobTitle, "CompanyJobTitle" },
    { RContactItem::LastName, "LastName" },
    { RContactItem::MobilePhone, "MobilePhone" },
    { RContactItem::Fax, "Fax" },
    { RContactItem::Phone, "Phone" },
    { RContactItem::Photo, "Photo" },
    { RContactItem::Website, "Website" },
    { RContactItem::CompanyMobilePhone, "CompanyMobilePhone" },
};

} // namespace

const std::array<RContactItem::Field, 31>& RContactItem::cardTextFields()
{
    // Built once, on the first call, and returned by reference. The 31 entries are the named
    // fields without ContactID, OwnerName, Birthday and Photo.
    static const std::array<Field, 31> fields { Memo, CompanyCity, CompanyCountry, CompanyAddrExtend,
        CompanyPostalCode, CompanyPostBox, CompanyProvince, CompanyStreet, CompanyFax, CompanyWeb,
        CompanyPhone, CompanyName, Email, WorkEmail, FirstName, HomeAddrExtend, HomeCity, HomeCountry,
        HomePostalCode, HomePostBox, HomeProvince, HomeStreet, HomeFax, HomePhone, CompanyJobTitle, LastName,
        MobilePhone, Fax, Phone, Website, CompanyMobilePhone };
    return fields;
}

QString RContactItem::fieldName(int position)
{
    // A named position wins over the numeric form, e.g. position 29 gives "Email".
    for (const NamedField& field : kNamed) {
        if (field.position == position) {
            return QString::fromLatin1(field.name);
        }
    }
    // An out-of-range position gives an empty string rather than an "Attr" name.
    if (position < 0 || position >= FieldCount) {
        return QString();
    }
    // An unnamed position takes its parameter number: position 2 gives "Attr3", position 80 gives
    // "Attr80".
    return QStringLiteral("Attr%1").arg(parameterOf(position));
}

int RContactItem::parameterOf(int position)
{
    // Below Photo the parameter is one more than the position (0 gives 1, 74 gives 75). Above
    // Photo the two are equal (76 gives 76). This keeps the numbers 1..94 contiguous with Photo
    // left out.
    if (position >= 0 && position < Photo) {
        return position + 1;
    }
    if (position > Photo && position < FieldCount) {
        return position;
    }
    // Photo itself and any out-of-range position fall through to 0, which no parameter uses.
    return 0;
}

std::optional<int> RContactItem::positionOf(int parameter)
{
    // Inverse of parameterOf: parameter 75 maps to position 74, and 76 maps to 76. Zero, negatives
    // and numbers past 94 give nullopt.
    if (parameter >= 1 && parameter <= Photo) {
        return parameter - 1;
    }
    if (parameter > Photo && parameter <= ParameterCount) {
        return parameter;
    }
    return std::nullopt;
}

bool RContactItem::isEmptyContact() const
{
    // Only the card's text fields count, so ContactID, OwnerName, Birthday and the unnamed Attr
    // fields may be filled on a contact that is still empty.
    for (const Field field : cardTextFields()) {
        if (!m_text[field].isEmpty()) {
            return false;
        }
    }
    return true;
}

void RContactItem::clearTexts()
{
    // Clears every position including ContactID, so the record loses its id as well. photo is a
    // separate member and is not touched.
    for (QString& text : m_text) {
        text.clear();
    }
}
