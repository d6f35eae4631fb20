/*
 * Each text is built from a literal by its own inline function, so the window and the native
 * messaging host share one wording: the session shows these texts in its wait and login lines, and
 * the host sends them as each answer's message.
 */
#pragma once
// The add-feed window's texts, and the answers of the native messaging host.

#include <QString>

namespace addin::texts {

inline QString caption()
{
    return QStringLiteral("添加资讯");
}
inline QString checking()
{
    return QStringLiteral("验证地址合法性，请稍候.....");
}
inline QString notAFeed()
{
    return QStringLiteral("不是合法的资讯地址");
}
inline QString timedOut()
{
    return QStringLiteral("读取超时");
}
inline QString unreachable()
{
    return QStringLiteral("无法连接该地址");
}
inline QString userNameEmpty()
{
    return QStringLiteral("用户名不能为空!");
}
inline QString passwordEmpty()
{
    return QStringLiteral("请输入密码!");
}
inline QString startFailed()
{
    return QStringLiteral("启动Qelu客户端失败");
}
inline QString handOffFailed()
{
    return QStringLiteral("Qelu没有打开添加频道窗口");
}
// The host's message for every hand-off that succeeded, whether the feed was added or the client
// signs in first.
inline QString added()
{
    return QStringLiteral("已交给Qelu，请在添加频道窗口中确认");
}
inline QString notSignedIn()
{
    return QStringLiteral("Qelu尚未登录，请先登录Qelu");
}
inline QString notRunning()
{
    return QStringLiteral("Qelu没有运行，请先启动并登录Qelu");
}
inline QString malformedMessage()
{
    return QStringLiteral("消息格式不正确");
}
inline QString oversizedMessage()
{
    return QStringLiteral("消息过大");
}

} // namespace addin::texts
