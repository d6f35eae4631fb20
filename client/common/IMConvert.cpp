#include "common/IMConvert.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// GB18030 comes from ICU; Debian's Qt is built with it. Without it there is no Chinese code
// page at all, which is a broken installation rather than something to work around.
constexpr const char* kCodePage = "GB18030";

// Bytes 0-127 are ASCII in GB18030 as in Latin-1.
bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// One converter per thread instead of one per call (opening the code page costs more than
// converting a title); stateless, so every call stands alone as with a fresh converter.
QStringEncoder& encoder()
{
    thread_local QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    Q_ASSERT(encoder.isValid());
    return encoder;
}

QStringDecoder& decoder()
{
    thread_local QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    Q_ASSERT(decoder.isValid());
    return decoder;
}

} // namespace

QByteArray IMConvert::toUtf8(const QString& text)
{
    return text.toUtf8();
}

QString IMConvert::fromUtf8(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray IMConvert::toGbk(const QString& text)
{
    if (text.isEmpty()) {
        return QByteArray(""); // empty, never null, as the converter gives it
    }
    if (isAscii(text)) {
        return text.toLatin1();
    }
    return encoder().encode(text);
}

QString IMConvert::fromGbk(QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        return QString::fromLatin1(QByteArrayView("")); // empty, never null, as the converter gives it
    }
    if (isAscii(bytes)) {
        return QString::fromLatin1(bytes);
    }
    return decoder().decode(bytes);
}
