#include "common/IMConvert.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// GB18030 comes from ICU; Debian's Qt is built with it. Without it there is no Chinese code
// page at all, which is a broken installation rather than something to work around.
constexpr const char* kCodePage = "GB18030";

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
    QStringEncoder encoder(kCodePage);
    Q_ASSERT(encoder.isValid());
    return encoder.encode(text);
}

QString IMConvert::fromGbk(QByteArrayView bytes)
{
    QStringDecoder decoder(kCodePage);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}
