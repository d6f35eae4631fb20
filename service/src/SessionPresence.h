#pragma once
// The presence a signed-in session last announced, read from its presence stanza:
//   <presence [type="unavailable"]>[<c xmlns="..." node="N" ver="V"/>][<status>S</status>]
//       [<priority>P</priority>][<show>SH</show>]</presence>
// The client sends no type for an available presence. Presences of other types
// (subscriptions, probes, errors) and presences addressed to someone (the remote-control
// device registration goes to "rc." + domain) do not change the session's own presence.

#include <QString>

#include <optional>

namespace qelu::service {

class XmlElement;

struct SessionPresence {
    // The status line is the user's free text; it is kept to this many characters.
    static constexpr qsizetype kMaxStatusLength = 1000;

    bool available = true;
    QString show; // "online", "away", "dnd", "xa" from this client; empty when not given
    int priority = 0; // 0 when not given or not a number, as in XMPP
    QString status; // unescaped, at most kMaxStatusLength characters
    QString node; // capability node and version, when the presence carries them
    QString version;

    QString typeName() const
    {
        return available ? QStringLiteral("available") : QStringLiteral("unavailable");
    }

    // nullopt when the stanza is not a change of the sender's own presence.
    static std::optional<SessionPresence> fromStanza(const XmlElement& presence);

    friend bool operator==(const SessionPresence&, const SessionPresence&) = default;
};

} // namespace qelu::service
