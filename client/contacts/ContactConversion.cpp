/*
 * Converts between contact records and the engine's data: it parses a contact's detail text into a
 * record, reads a contact event's table, and builds the ordered parameter array for add and update
 * requests.
 */
#include "contacts/ContactConversion.h"

#include "common/IMConvert.h"
#include "net/EngineTable.h"

namespace ContactConversion {

void fillFromDetailText(RContactItem& record, QByteArrayView text, const Base64Decoder& decode)
{
    record.clearTexts();
    qsizetype start = 0;
    // A trailing comma ends the loop because start reaches the size. An empty piece between two
    // commas decodes without "=" and is skipped.
    while (start < text.size()) {
        qsizetype end = text.indexOf(',', start);
        if (end < 0) {
            end = text.size();
        }
        const QByteArray piece = decode(text.sliced(start, end - start));
        start = end + 1;
        const qsizetype equals = piece.indexOf('=');
        // An "=" at position 0 means there is no number, so the piece is skipped like one without
        // "=".
        if (equals <= 0) {
            continue;
        }
        bool ok = false;
        const int parameter = QByteArrayView(piece).first(equals).toInt(&ok);
        const auto position = ok ? RContactItem::positionOf(parameter) : std::nullopt;
        if (!position) {
            continue;
        }
        record.setText(*position, IMConvert::fromUtf8(QByteArrayView(piece).sliced(equals + 1)));
    }
}

void fillFromTable(RContactItem& record, const EngineTable* table, const Base64Decoder& decode)
{
    if (!table || table->isNull()) {
        // Only ContactID changes; every other field keeps its earlier value.
        record.setText(RContactItem::ContactID, QStringLiteral("-1"));
        return;
    }
    fillFromDetailText(record, table->bytes("1"), decode);
}

std::array<QString, RContactItem::ParameterCount> toParameters(const RContactItem& record)
{
    std::array<QString, RContactItem::ParameterCount> parameters;
    for (int parameter = 1; parameter <= RContactItem::ParameterCount; ++parameter) {
        // positionOf is dereferenced without a check, so every parameter 1..ParameterCount must
        // have a position.
        parameters[parameter - 1] = record.text(*RContactItem::positionOf(parameter));
    }
    return parameters;
}

} // namespace ContactConversion
