/*
 * Encodes and decodes the text formats of the address-book protocol: Base64 that tolerates
 * whitespace, "name;p1,p2" method calls, "N=value" field pieces, comma-separated batch items, and
 * the Int and Hashtable answer items. Each parser returns nullopt as soon as one piece fails, so a
 * call is accepted whole or not at all.
 */
#include "ProtocolCodec.h"

namespace qelu::service::codec {

std::optional<QByteArray> decodeBase64(QByteArray text)
{
    // Whitespace is removed first so that line-wrapped Base64 is accepted. Text made only of
    // whitespace decodes to an empty array.
    text.removeIf([](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; });
    if (text.isEmpty()) {
        return QByteArray();
    }
    // In abort mode, any other non-Base64 byte fails the decode instead of being skipped.
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    return *result;
}

QByteArray encodeBase64(const QByteArray& bytes)
{
    return bytes.toBase64();
}

std::optional<MethodCall> parseMethodCall(const QByteArray& text)
{
    MethodCall call;
    const qsizetype semicolon = text.indexOf(';');
    if (semicolon < 0) {
        call.name = text.trimmed();
        return call;
    }
    call.name = text.left(semicolon).trimmed();
    const QByteArray rest = text.mid(semicolon + 1);
    // For example, "getX;" has no parameters, while "getX;," gives two empty parameters, because
    // each empty piece decodes to an empty array.
    if (rest.trimmed().isEmpty()) {
        return call;
    }
    for (const QByteArray& piece : rest.split(',')) {
        auto decoded = decodeBase64(piece);
        if (!decoded) {
            return std::nullopt;
        }
        call.parameters.append(*decoded);
    }
    return call;
}

std::optional<std::pair<int, QByteArray>> parseFieldPiece(const QByteArray& piece)
{
    const qsizetype eq = piece.indexOf('=');
    // The number must be one or two characters before the first "=". For example, "8=abc" gives
    // (8, "abc"), while "=x" and "123=x" fail; the value keeps any later "=" signs.
    if (eq <= 0 || eq > 2) {
        return std::nullopt;
    }
    bool ok = false;
    const int n = piece.left(eq).toInt(&ok);
    if (!ok || n < 1 || n > 94) {
        return std::nullopt;
    }
    return std::make_pair(n, piece.mid(eq + 1));
}

std::optional<ContactFields> parseBatchItem(const QByteArray& text)
{
    ContactFields fields;
    // Blank pieces are skipped, and a repeated field number keeps the last value.
    for (const QByteArray& piece : text.split(',')) {
        if (piece.trimmed().isEmpty()) {
            continue;
        }
        auto decoded = decodeBase64(piece);
        if (!decoded) {
            return std::nullopt;
        }
        auto field = parseFieldPiece(*decoded);
        if (!field) {
            return std::nullopt;
        }
        fields.insert(field->first, field->second);
    }
    return fields;
}

QByteArray intItem(qint64 value)
{
    return "<item>Int;" + encodeBase64(QByteArray::number(value)) + "</item>";
}

QByteArray hashtableItem(const ContactFields& fields)
{
    QByteArray out = "<item>Hashtable;";
    bool first = true;
    // QMap iterates in key order, so the fields go out sorted by number.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!first) {
            out.append(',');
        }
        first = false;
        out.append(encodeBase64(QByteArray::number(it.key()) + '=' + it.value()));
    }
    out.append("</item>");
    return out;
}

QByteArray hashtableItem(const QList<std::pair<QByteArray, QByteArray>>& pairs)
{
    QByteArray out = "<item>Hashtable;";
    bool first = true;
    for (const auto& [key, value] : pairs) {
        if (!first) {
            out.append(',');
        }
        first = false;
        out.append(encodeBase64(key + '=' + value));
    }
    out.append("</item>");
    return out;
}

} // namespace qelu::service::codec
