#include "SessionPresence.h"

#include "XmlElement.h"

namespace qelu::service {

namespace {

// Show is a single word; a tab or line break in it would also break the administrator's
// one-line answers, so control characters go.
QString token(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f) {
            out.append(c);
        }
    }
    return out.trimmed();
}

QString cutStatus(const QString& status)
{
    if (status.size() <= SessionPresence::kMaxStatusLength) {
        return status;
    }
    qsizetype length = SessionPresence::kMaxStatusLength;
    // Never keep half of a character outside the basic plane.
    if (status.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return status.left(length);
}

} // namespace

std::optional<SessionPresence> SessionPresence::fromStanza(const XmlElement& presence)
{
    if (presence.name != QLatin1String("presence") || !presence.attribute(QStringLiteral("to")).isEmpty()) {
        return std::nullopt;
    }
    SessionPresence p;
    const QString type = presence.attribute(QStringLiteral("type"));
    if (type == QLatin1String("unavailable")) {
        p.available = false;
    } else if (!type.isEmpty()) {
        return std::nullopt;
    }
    p.show = token(presence.childText(QStringLiteral("show")));
    bool ok = false;
    const int priority = presence.childText(QStringLiteral("priority")).trimmed().toInt(&ok);
    p.priority = ok ? priority : 0;
    p.status = cutStatus(presence.childText(QStringLiteral("status")));
    if (const XmlElement* caps = presence.child(QStringLiteral("c"))) {
        p.node = caps->attribute(QStringLiteral("node"));
        p.version = caps->attribute(QStringLiteral("ver"));
    }
    return p;
}

} // namespace qelu::service
