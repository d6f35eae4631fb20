#pragma once
// The conversions between a contact record and what the engine exchanges.
//
// A contact's detail text (value "1" of a contact event's table) is a comma-separated list
// of Base64 pieces; each decodes to "N=value", N the parameter number in decimal and the
// value UTF-8. Requests carry the 94 parameters 1..94 in order (positions 0..74, then
// 76..94), the photo never among them.

#include "contacts/RContactItem.h"

#include <QByteArrayView>

#include <array>
#include <functional>

class EngineTable;

namespace ContactConversion {

// Decodes one Base64 piece (the engine's own decoder in the program).
using Base64Decoder = std::function<QByteArray(QByteArrayView)>;

// Fills record from a detail text: every text field is cleared (the photo stays), then each
// piece's value goes to its parameter's position. Pieces numbered 0 or above 94, or without
// "=", are skipped; when a number comes twice the later piece wins.
void fillFromDetailText(RContactItem& record, QByteArrayView text, const Base64Decoder& decode);

// The record of a contact event's table: without a table only ContactID changes, to "-1".
void fillFromTable(RContactItem& record, const EngineTable* table, const Base64Decoder& decode);

// The 94 parameters of an add or update, in parameter order.
std::array<QString, RContactItem::ParameterCount> toParameters(const RContactItem& record);

} // namespace ContactConversion
