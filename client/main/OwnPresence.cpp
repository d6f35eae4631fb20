/*
 * Keeps the user's own show value and status line, loads them from the presence file at sign-in,
 * and writes each accepted change back. After each accepted change it sends a presence through the
 * injected function. signIn must run first because it sets the file path: choose and
 * leaveStatusLine refuse while the path is empty. Each of the three clears m_problems first, so
 * problems() reports only the latest call.
 */
#include "main/OwnPresence.h"

#include "main/PresenceFile.h"

namespace {

const QString Priority = QStringLiteral("1");
const QString Node = QStringLiteral("PC-Windows");
const QString Version = QStringLiteral("0.3.2");

// At most max UTF-16 units, without leaving half of a surrogate pair at the end.
QString cutToLength(const QString& text, int max)
{
    if (text.size() <= max) {
        return text;
    }
    // With max 100, if unit 99 is a high surrogate its low half was cut off, so it is dropped and
    // 99 units remain.
    QString cut = text.left(max);
    if (cut.back().isHighSurrogate()) {
        cut.chop(1);
    }
    return cut;
}

} // namespace

OwnPresence::OwnPresence(SendFunction send)
    : m_send(std::move(send))
    , m_show(QStringLiteral("online"))
{
}

QString OwnPresence::placeholder()
{
    return QStringLiteral("暂无个性签名");
}

QStringList OwnPresence::signIn(const QString& presenceFilePath)
{
    m_path = presenceFilePath;
    m_problems.clear();
    const PresenceFile file(m_path);
    const PresenceFile::Presence stored = file.read(&m_problems);
    // The stored text is cut too, since the file may hold a longer status than the edit allows.
    m_status = cutToLength(stored.status, MaxStatusLength);
    m_show = stored.show;
    QString error;
    // m_show already came from read(), which turns an empty show into "online". A failed write
    // therefore only adds a problem, and the sent presence is still "online".
    if (!file.ensureShow(&error)) {
        m_problems.append(error);
    }
    send(Node, Version);
    return m_problems;
}

bool OwnPresence::choose(const QString& show)
{
    m_problems.clear();
    // An empty m_path means signIn() has not run yet.
    if (m_path.isEmpty() || show == m_show || !PresenceFile::isKnownShow(show)) {
        return false;
    }
    m_show = show;
    QString error;
    // The show is kept and sent even when the write fails; the error only goes into problems().
    if (!PresenceFile(m_path).writeShow(m_show, &error)) {
        m_problems.append(error);
    }
    send(QString(), QString());
    return true;
}

bool OwnPresence::leaveStatusLine(const QString& text)
{
    m_problems.clear();
    // While the status is empty the line shows the placeholder, so leaving it unedited is no
    // change. Typing the placeholder text yourself is refused the same way.
    if (m_path.isEmpty() || text == placeholder()) {
        return false;
    }
    // The text is cut before the comparison, so a longer text whose first 100 units equal the
    // status counts as unchanged.
    const QString status = cutToLength(text, MaxStatusLength);
    if (status == m_status) {
        return false;
    }
    m_status = status;
    QString error;
    if (!PresenceFile(m_path).writeStatus(m_status, &error)) {
        m_problems.append(error);
    }
    send(QString(), QString());
    return true;
}

QString OwnPresence::statusLineText() const
{
    return m_status.isEmpty() ? placeholder() : m_status;
}

int OwnPresence::ownIconIndex(const QString& show)
{
    // The own picture shows "online" until the file names another show.
    return show.isEmpty() ? OnlineIcon : contactIconIndex(show);
}

int OwnPresence::contactIconIndex(const QString& show)
{
    static const struct {
        QLatin1String show;
        Icon index;
    } icons[] = { { QLatin1String("online"), OnlineIcon }, { QLatin1String("dnd"), DoNotDisturbIcon },
        { QLatin1String("away"), AwayIcon } };
    for (const auto& icon : icons) {
        if (show == icon.show) {
            return icon.index;
        }
    }
    return OtherPresenceIcon;
}

void OwnPresence::send(const QString& node, const QString& version) const
{
    // Without a send function nothing is sent. available is always true.
    if (m_send) {
        m_send(true, m_status, Priority, m_show, node, version);
    }
}
