#pragma once
// Text conversions at the places where bytes count. Inside the program text is QString;
// the engine boundary is UTF-8; files, byte limits and initial letters use the 8-bit
// Chinese code page, for which we use GB18030 (a superset of GBK, so nothing is lost and
// files stay GBK-compatible).

#include <QByteArray>
#include <QString>

namespace IMConvert {

QByteArray toUtf8(const QString& text);
QString fromUtf8(QByteArrayView bytes);
QByteArray toGbk(const QString& text);
QString fromGbk(QByteArrayView bytes);

} // namespace IMConvert
