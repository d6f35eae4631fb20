/*
 * Converts the personal card between the engine's keyed values and its field array, and lays the
 * texts out as the set request's arguments. fromLookup reads each text field under its key from
 * kKeys and the picture under "25". fromTable only supplies that lookup from a table.
 * requestArguments reorders the texts by kArgumentFields.
 */
#include "contacts/RUserCard.h"

#include "net/EngineTable.h"

namespace {

// Indexed by field number, with slot 0 unused. Fields 9 to 17 do not use their own number as key:
// field 9 reads "10" and field 17 reads "9".
constexpr const char* kKeys[RUserCard::TextFields + 1] = { "", "1", "2", "3", "4", "5", "6", "7", "8", "10",
    "11", "12", "13", "14", "15", "16", "17", "9", "18", "20", "19", "21", "22", "23", "24" };

// Field number of each argument of the set request, in the engine's order.
constexpr int kArgumentFields[25] = { 15, 2, 4, 14, 5, 13, 10, 22, 8, 9, 12, 6, 23, 17, 1, 18, 16, 11,
    RUserCard::Photo, 3, 7, 20, 24, 19, 21 };

} // namespace

const char* RUserCard::keyOf(int field)
{
    // Any field outside 1..24, including 0 and 25, gives an empty key.
    return field >= 1 && field <= TextFields ? kKeys[field] : "";
}

RUserCard RUserCard::fromLookup(const std::function<QByteArray(const char* key)>& value)
{
    RUserCard card;
    for (int field = 1; field <= TextFields; ++field) {
        // A missing key yields empty bytes and so an empty text.
        QByteArray bytes = value(kKeys[field]);
        const qsizetype end = bytes.indexOf('\0');
        if (end >= 0) {
            bytes.truncate(end); // the texts end at their first zero byte
        }
        card.text[field] = QString::fromUtf8(bytes);
    }
    card.photo = value("25");
    return card;
}

RUserCard RUserCard::fromTable(const EngineTable& table)
{
    return fromLookup([&table](const char* key) { return table.bytes(key); });
}

std::array<QString, 25> RUserCard::requestArguments() const
{
    std::array<QString, 25> arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const int field = kArgumentFields[i];
        // kArgumentFields holds Photo only at index 18, so that is the single entry left empty;
        // e.g. index 0 carries field 15's text.
        if (field != Photo) {
            arguments[i] = text[field];
        }
    }
    return arguments;
}
