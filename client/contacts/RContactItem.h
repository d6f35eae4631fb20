#pragma once
// One contact of the address book as the client holds it: 95 fields in a fixed order.
// Position 75 (Photo) holds picture bytes to upload with the card; every other position
// holds text. Every field but Photo has a parameter number (1..94), the field identifier the
// engine and the service use: positions 0..74 carry number position + 1, positions 76..94
// carry number position. The positions are only the client's layout.
//
// Most fields are kept for the service's sake alone ("AttrNN"): they are read from the
// service and sent back in an update exactly as they came, never shown or edited.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

struct RContactItem {
    static constexpr int FieldCount = 95;
    static constexpr int ParameterCount = 94;

    // The positions of the fields the client uses by name.
    enum Field {
        ContactID = 0, // decimal text; "-1" marks a record that holds no contact
        OwnerName = 1,
        Birthday = 7, // "yyyy-mm-dd"
        Memo = 8,
        CompanyCity = 10,
        CompanyCountry = 11,
        CompanyAddrExtend = 12,
        CompanyPostalCode = 13,
        CompanyPostBox = 14,
        CompanyProvince = 15,
        CompanyStreet = 16,
        CompanyFax = 17,
        CompanyWeb = 18,
        CompanyPhone = 19,
        CompanyName = 26,
        Email = 29,
        WorkEmail = 33,
        FirstName = 36,
        HomeAddrExtend = 40,
        HomeCity = 41,
        HomeCountry = 42,
        HomePostalCode = 43,
        HomePostBox = 44,
        HomeProvince = 45,
        HomeStreet = 46,
        HomeFax = 47,
        HomePhone = 49,
        CompanyJobTitle = 52,
        LastName = 54,
        MobilePhone = 58,
        Fax = 69,
        Phone = 70,
        Photo = 75, // picture bytes; never sent as a parameter
        Website = 84, // the contact's blog (feed) address
        CompanyMobilePhone = 93,
    };

    // The text fields the contact card edits (every field with a card control but the
    // birthday): a record with all of them empty is an empty contact.
    static const std::array<Field, 31>& cardTextFields();

    // The field's name as the code knows it ("ContactID", "Attr3", "Photo", ...).
    static QString fieldName(int position);
    // The parameter number of a position; 0 for Photo or a position out of range.
    static int parameterOf(int position);
    // The position of a parameter number; nullopt for 0 and numbers above 94.
    static std::optional<int> positionOf(int parameter);

    // The text of a field (empty for Photo, whose bytes are in photo).
    const QString& text(int position) const { return m_text[position]; }
    QString& text(int position) { return m_text[position]; }
    void setText(int position, const QString& value) { m_text[position] = value; }

    // ContactID as an integer (0 when it is not a number).
    int id() const { return m_text[ContactID].toInt(); }
    void setId(int id) { m_text[ContactID] = QString::number(id); }
    // "-1": the record holds no contact (a missing detail, the end of a list).
    bool holdsNoContact() const { return m_text[ContactID] == QLatin1String("-1"); }

    // Every card text field empty (the card refuses to store such a contact).
    bool isEmptyContact() const;

    // Clears every text field; the photo stays.
    void clearTexts();

    QByteArray photo;

private:
    // Position 75 stays empty here; its bytes live in photo.
    std::array<QString, FieldCount> m_text;
};
