#pragma once
// The five XML character entities, replaced over the whole text. Unescaping decodes one
// level only: "&amp;lt;" becomes "&lt;", because "&amp;" is replaced last.

#include <QByteArray>
#include <QString>

namespace XmlEscape {

QString escape(QString text);
QByteArray escape(QByteArray text);
QString unescape(QString text);
QByteArray unescape(QByteArray text);

} // namespace XmlEscape
