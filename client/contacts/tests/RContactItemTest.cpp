/*
 * Checks how a contact record's field positions map to the engine's parameter numbers, and how
 * ContactConversion fills a record from the engine's detail text and turns it back into
 * parameters. Detail text is a comma-separated list of Base64 pieces, each "number=value", decoded
 * by the engine library's own decoder. The table shows positions below the photo taking parameter
 * position+1, the photo at 75 taking none, and positions from 76 up keeping their own number.
 */
#include "contacts/RContactItem.h"
#include "contacts/ContactConversion.h"
#include "net/EngineLibrary.h"

#include <gtest/gtest.h>

namespace {

// One field: its name, its position in the record and its engine parameter, which is 0 where it
// has none.
struct FieldRow {
    const char* name;
    int position;
    int parameter;
};

void PrintTo(const FieldRow& row, std::ostream* os)
{
    *os << row.name;
}

class FieldNumbers : public testing::TestWithParam<FieldRow> { };

TEST_P(FieldNumbers, PositionAndParameterMapBothWays)
{
    const FieldRow& row = GetParam();
    EXPECT_EQ(RContactItem::fieldName(row.position), QString::fromLatin1(row.name));
    EXPECT_EQ(RContactItem::parameterOf(row.position), row.parameter);
    // Parameter 0 has no position, so for the photo only the forward direction is checked.
    if (row.parameter > 0) {
        EXPECT_EQ(RContactItem::positionOf(row.parameter), row.position);
    }
}

INSTANTIATE_TEST_SUITE_P(RContactItemTest, FieldNumbers,
    testing::Values(FieldRow { "ContactID", 0, 1 }, FieldRow { "OwnerName", 1, 2 },
        FieldRow { "Attr3", 2, 3 }, FieldRow { "Birthday", 7, 8 }, FieldRow { "FirstName", 36, 37 },
        FieldRow { "LastName", 54, 55 }, FieldRow { "MobilePhone", 58, 59 }, FieldRow { "Attr75", 74, 75 },
        FieldRow { "Photo", 75, 0 }, FieldRow { "Attr76", 76, 76 }, FieldRow { "Website", 84, 84 },
        FieldRow { "Attr85", 85, 85 }, FieldRow { "CompanyMobilePhone", 93, 93 },
        FieldRow { "Attr94", 94, 94 }),
    [](const testing::TestParamInfo<FieldRow>& info) { return std::string(info.param.name); });

TEST(RContactItemTest, NumbersOutsideTheParametersHaveNoPosition)
{
    // Parameter 94 maps but 95 does not; 0 and negative numbers have no position either.
    EXPECT_FALSE(RContactItem::positionOf(0));
    EXPECT_FALSE(RContactItem::positionOf(95));
    EXPECT_FALSE(RContactItem::positionOf(120));
    EXPECT_FALSE(RContactItem::positionOf(-3));
}

TEST(RContactItemTest, EmptyContactIgnoresBirthdayAndServiceFields)
{
    RContactItem record;
    record.setText(RContactItem::Birthday, QStringLiteral("1990-01-02"));
    record.setText(RContactItem::ContactID, QStringLiteral("7"));
    record.setText(2, QStringLiteral("kept"));
    record.photo = "png";
    // Birthday, contact ID, position 2 and the photo are all set, yet the record still counts as
    // empty. One other field, such as CompanyMobilePhone, makes it non-empty.
    EXPECT_TRUE(record.isEmptyContact());
    record.setText(RContactItem::CompanyMobilePhone, QStringLiteral("1"));
    EXPECT_FALSE(record.isEmptyContact());
}

// The engine's own Base64 decoder, as the program uses it.
class ContactConversionTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(library.load()) << library.errorText().toStdString(); }

    ContactConversion::Base64Decoder decoder() const
    {
        // The engine allocates the decoded buffer, so it is copied into a QByteArray before
        // Qelu_Base64Free releases it. A null result becomes an empty array.
        return [this](QByteArrayView piece) {
            int length = 0;
            char* out = library.entries().Qelu_Base64Decode(piece.data(), int(piece.size()), &length);
            QByteArray bytes(out, out ? length : 0);
            library.entries().Qelu_Base64Free(out);
            return bytes;
        };
    }
    // Builds detail text as the engine sends it: each piece Base64-encoded on its own, and the
    // pieces joined by commas.
    static QByteArray detail(const QList<QByteArray>& pieces)
    {
        QByteArrayList encoded;
        for (const QByteArray& piece : pieces) {
            encoded.append(piece.toBase64());
        }
        return encoded.join(',');
    }

    EngineLibrary library;
};

TEST_F(ContactConversionTest, EachParameterLandsAtItsPositionAndNeverInThePhoto)
{
    RContactItem record;
    record.photo = "picture";
    record.setText(RContactItem::Memo, QStringLiteral("stale"));
    // Parameter 75 lands at position 74 and 84 at 84, stepping over the photo. The pieces
    // "0=zero", "120=unassigned" and "no-equals" have no position and are mixed in to show they
    // disturb nothing else.
    ContactConversion::fillFromDetailText(record,
        detail({ "1=17", "55=\xe5\xbc\xa0", "37=\xe4\xb8\x89", "75=last-before-photo",
            "84=http://blog.example", "85=spare", "120=unassigned", "0=zero", "no-equals", "59=1390000",
            "59=1391111", "30=a=b@example" }),
        decoder());
    EXPECT_EQ(record.id(), 17);
    EXPECT_EQ(record.text(RContactItem::LastName), QStringLiteral("张"));
    EXPECT_EQ(record.text(RContactItem::FirstName), QStringLiteral("三"));
    EXPECT_EQ(record.text(74), QStringLiteral("last-before-photo"));
    EXPECT_EQ(record.text(RContactItem::Website), QStringLiteral("http://blog.example"));
    EXPECT_EQ(record.text(85), QStringLiteral("spare"));
    EXPECT_EQ(record.text(RContactItem::MobilePhone), QStringLiteral("1391111")) << "the later piece wins";
    EXPECT_EQ(record.text(RContactItem::Email), QStringLiteral("a=b@example")) << "only the first '=' splits";
    EXPECT_TRUE(record.text(RContactItem::Memo).isEmpty()) << "fields are cleared first";
    EXPECT_TRUE(record.text(RContactItem::Photo).isEmpty());
    EXPECT_EQ(record.photo, QByteArray("picture"));
}

TEST_F(ContactConversionTest, EmptyTextClearsAndAMissingTableOnlyMarksTheRecord)
{
    RContactItem record;
    record.setText(RContactItem::FirstName, QStringLiteral("三"));
    // A null table keeps the texts and only marks the record as holding no contact. An empty
    // detail text, by contrast, clears the fields.
    ContactConversion::fillFromTable(record, nullptr, decoder());
    EXPECT_TRUE(record.holdsNoContact());
    EXPECT_EQ(record.text(RContactItem::FirstName), QStringLiteral("三"));
    ContactConversion::fillFromDetailText(record, QByteArrayView(), decoder());
    EXPECT_TRUE(record.text(RContactItem::FirstName).isEmpty());
}

TEST_F(ContactConversionTest, ParametersComeInParameterOrderAndSurviveTheWayBack)
{
    RContactItem record;
    for (int position = 0; position < RContactItem::FieldCount; ++position) {
        if (position != RContactItem::Photo) {
            record.setText(position, QStringLiteral("值%1").arg(position));
        }
    }
    record.photo = "never sent";
    const auto parameters = ContactConversion::toParameters(record);
    EXPECT_EQ(parameters[0], QStringLiteral("值0"));
    EXPECT_EQ(parameters[74], QStringLiteral("值74"));
    // The list is indexed from parameter 1, so index 75 is parameter 76, which is position 76; the
    // photo has no entry.
    EXPECT_EQ(parameters[75], QStringLiteral("值76"));
    EXPECT_EQ(parameters[93], QStringLiteral("值94"));

    QList<QByteArray> pieces;
    for (int parameter = 1; parameter <= RContactItem::ParameterCount; ++parameter) {
        // Rebuilds detail text from every parameter, so decoding it must reproduce each position,
        // including the empty photo text.
        pieces.append(QByteArray::number(parameter) + '=' + parameters[parameter - 1].toUtf8());
    }
    RContactItem back;
    ContactConversion::fillFromDetailText(back, detail(pieces), decoder());
    for (int position = 0; position < RContactItem::FieldCount; ++position) {
        EXPECT_EQ(back.text(position), record.text(position)) << position;
    }
}

} // namespace
