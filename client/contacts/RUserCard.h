#pragma once
// The personal card: fields 1-24 are text, field 25 the picture (PNG bytes). Field 0 is
// not used. Each field travels under a number of its own in the engine's tables and under
// a vcard element on the wire:
//
//   field  key  element     field  key  element     field  key  element
//     1    1    nick          9    10   given        17    9    memo
//     2    2    age          10    11   family       18    18   orgname
//     3    3    sex          11    12   phone        19    20   workpcode
//     4    4    astro        12    13   hometel      20    19   workadr
//     5    5    city         13    14   email        21    21   worktel
//     6    6    job          14    15   birthday     22    22   fax
//     7    7    webpage      15    16   homeadr      23    23   jobtitle
//     8    8    graduate     16    17   pcode        24    24   workemail
//                                                    25    25   photo
//
// Texts are kept as the service holds them; the card window unescapes the escaped fields
// for display and escapes them again when the card is built (PersonalCardLogic).

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

class EngineTable;

struct RUserCard {
    static constexpr int TextFields = 24;
    static constexpr int Photo = 25;

    std::array<QString, TextFields + 1> text; // [1..24]
    QByteArray photo;

    // The event key of a text field ("1".."24").
    static const char* keyOf(int field);

    // Reads keys "1"-"24" as text and "25" as bytes; a missing key leaves its field empty.
    static RUserCard fromLookup(const std::function<QByteArray(const char* key)>& value);
    static RUserCard fromTable(const EngineTable& table);

    // The 25 values of the set request in the engine's argument order (home address, age,
    // ..., company telephone); the picture's place (index PhotoArgument) stays empty, the
    // bytes go separately.
    static constexpr std::size_t PhotoArgument = 18;
    std::array<QString, 25> requestArguments() const;

    bool operator==(const RUserCard&) const = default;
};
