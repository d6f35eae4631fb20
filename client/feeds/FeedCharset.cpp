#include "feeds/FeedCharset.h"

#include "feeds/Big5ToGb2312.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QUtf8StringView>

namespace feeds {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool hasUtf8Bom(const QByteArray& body)
{
    return body.startsWith("\xEF\xBB\xBF");
}

bool isAscii(QByteArrayView text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

QByteArray decodeToUtf8(const QByteArray& body, QStringDecoder& decoder)
{
    return QString(decoder(body)).toUtf8();
}

} // namespace

QByteArray FeedCharset::declaredEncoding(const QByteArray& body)
{
    qsizetype pos = hasUtf8Bom(body) ? 3 : 0;
    // Blanks before the declaration are not allowed by the letter of XML, but the reader
    // accepts them and real feeds start with a line end often enough.
    while (pos < body.size() && isSpace(body[pos])) {
        ++pos;
    }
    if (!body.sliced(pos).startsWith("<?xml") || body.size() < pos + 6 || !isSpace(body[pos + 5])) {
        return {};
    }
    const qsizetype end = body.indexOf("?>", pos);
    if (end < 0) {
        return {};
    }
    const QByteArrayView declaration(body.constData() + pos, end - pos);
    qsizetype at = 0;
    while ((at = declaration.indexOf(QByteArrayView("encoding"), at)) >= 0) {
        qsizetype i = at + 8;
        // Only a whole attribute name counts, not "xencoding".
        const bool startsName = at > 0 && isSpace(declaration[at - 1]);
        while (i < declaration.size() && isSpace(declaration[i])) {
            ++i;
        }
        if (startsName && i < declaration.size() && declaration[i] == '=') {
            ++i;
            while (i < declaration.size() && isSpace(declaration[i])) {
                ++i;
            }
            if (i < declaration.size() && (declaration[i] == '"' || declaration[i] == '\'')) {
                const char quote = declaration[i];
                const qsizetype close = declaration.indexOf(quote, i + 1);
                if (close > i) {
                    return declaration.sliced(i + 1, close - i - 1).toByteArray();
                }
            }
            return {};
        }
        at += 8;
    }
    return {};
}

FeedCharset::Prepared FeedCharset::prepare(QByteArray body)
{
    Prepared prepared;
    // UTF-16 and UTF-32 documents show themselves by a byte-order mark or by the zero bytes
    // around the first '<'; the declaration inside them cannot even be read as bytes.
    if (const auto bom = QStringConverter::encodingForData(body, u'<');
        bom && *bom != QStringConverter::Utf8) {
        QStringDecoder decoder(*bom);
        prepared.xml = decodeToUtf8(body, decoder);
        prepared.encoding = TextEncoding::Utf8;
        return prepared;
    }
    const QByteArray declared = declaredEncoding(body).toUpper();
    if (hasUtf8Bom(body) || declared == "UTF-8") {
        prepared.xml = std::move(body);
        prepared.encoding = TextEncoding::Utf8;
        return prepared;
    }
    if (declared == "BIG5") {
        prepared.xml = Big5ToGb2312::convert(body);
        prepared.encoding = TextEncoding::CodePage;
    } else if (declared.isEmpty() || declared.startsWith("UTF-16") || declared.startsWith("UTF-32")) {
        // A UTF-16 or UTF-32 document would have shown itself above; bytes that only claim
        // to be one are read like an undeclared feed.
        prepared.encoding = QUtf8StringView(body).isValidUtf8() ? TextEncoding::Utf8 : TextEncoding::CodePage;
        prepared.xml = std::move(body);
    } else if (declared == "GB2312" || declared == "GBK" || declared == "GB18030") {
        prepared.xml = std::move(body);
        prepared.encoding = TextEncoding::CodePage;
    } else if (QStringDecoder decoder(declared.constData()); decoder.isValid()) {
        const auto named = QStringConverter::encodingForName(declared.constData());
        prepared.xml
            = named && *named == QStringConverter::Utf8 ? std::move(body) : decodeToUtf8(body, decoder);
        prepared.encoding = TextEncoding::Utf8;
        return prepared;
    } else {
        prepared.xml = std::move(body);
        prepared.encoding = TextEncoding::CodePage;
    }
    if (prepared.encoding == TextEncoding::CodePage && prepared.xml.contains("&#")) {
        prepared.xml = codePageToUtf8(prepared.xml);
        prepared.encoding = TextEncoding::Utf8;
    }
    return prepared;
}

QByteArray FeedCharset::utf8ToCodePage(QByteArrayView utf8)
{
    if (isAscii(utf8)) {
        return utf8.toByteArray();
    }
    QStringEncoder encoder("GB18030");
    return encoder(QString::fromUtf8(utf8));
}

QByteArray FeedCharset::codePageToUtf8(QByteArrayView codePage)
{
    if (isAscii(codePage)) {
        return codePage.toByteArray();
    }
    QStringDecoder decoder("GB18030");
    return QString(decoder(codePage)).toUtf8();
}

} // namespace feeds
