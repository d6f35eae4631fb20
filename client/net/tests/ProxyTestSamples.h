#pragma once
// What the connection settings tests (controller and window) share: the box-check messages
// and a "proxy.ini" that stores different values for both proxy types.

#include "common/InputChecks.h"

#include <QByteArray>
#include <QString>

namespace qelu::test {

inline const QString NoChinese = QString::fromUtf16(InputChecks::kNoChinese);
inline const QString DigitsOnly = QString::fromUtf16(InputChecks::kDigitsOnly);

inline const QByteArray BothTypes(
    "[ProxyInformation]\nProxyType=1\nhttpProxyHost=h.example\nhttpProxyPort=3128\n"
    "httpNeedAuth=1\nhttpProxyUserName=hu\nhttpProxyPassWord=hp\n"
    "Socks5ProxyHost=s.example\nSocks5ProxyPort=1080\nSocks5NeedAuth=1\n"
    "Socks5ProxyUserName=su\nSocks5ProxyPassWord=sp\n");

} // namespace qelu::test
