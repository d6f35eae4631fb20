#pragma once
// The user's own presence in the main panel: the show value (online, away, dnd, xa), the
// status line (the signature) and what is sent to the service when either changes. Both
// are kept in "presence.ini" (PresenceFile) between runs.
//
// The first presence after a sign-in names the device and the client version; later ones
// leave both empty. The presence is always an available one: "隐身" is the show value "xa",
// as the service has no invisible presence.

#include <QString>
#include <QStringList>

#include <functional>

class OwnPresence {
public:
    // Sends one presence (TQeluInterface::presence in the program).
    using SendFunction = std::function<void(bool available, const QString& status, const QString& priority,
        const QString& show, const QString& node, const QString& version)>;

    static constexpr int MaxStatusLength = 100;

    // Indexes of the contact image list (imglistContact) that presence and rows use.
    enum Icon {
        MarkerIcon = 3,
        MultiSelectionIcon = 4,
        OnlineIcon = 5,
        DoNotDisturbIcon = 6,
        AwayIcon = 7,
        OtherPresenceIcon = 8,
        NoPresenceIcon = 9,
    };

    explicit OwnPresence(SendFunction send);

    // Shown in the status line while the user has no signature.
    static QString placeholder();

    // At sign-in: reads the file (an empty show becomes "online" and is written back) and
    // sends the first presence. Returns what could not be read or written; the presence is
    // sent in any case, with what could be read.
    QStringList signIn(const QString& presenceFilePath);

    // A choice of the presence menu ("online", "away", "dnd" or "xa"). False, and nothing
    // sent, when it is the current show, an unknown value or before the first signIn().
    bool choose(const QString& show);

    // The user left the status line with this text. False, and nothing sent, when it is
    // the placeholder or (cut to MaxStatusLength) equals the status.
    bool leaveStatusLine(const QString& text);

    const QString& status() const { return m_status; }
    const QString& show() const { return m_show; }
    // The status, or the placeholder when there is none.
    QString statusLineText() const;
    // What went wrong in the last signIn(), choose() or leaveStatusLine() (a file that could
    // not be read or written); empty when all went well.
    const QStringList& problems() const { return m_problems; }

    // Index in the presence image list: for the user's own picture and for a contact row
    // (whose empty show means no presence known).
    static int ownIconIndex(const QString& show);
    static int contactIconIndex(const QString& show);

private:
    void send(const QString& node, const QString& version) const;

    SendFunction m_send;
    QString m_path;
    QString m_status;
    QString m_show;
    QStringList m_problems;
};
