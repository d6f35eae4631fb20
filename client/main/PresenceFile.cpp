/*
 * Reads and updates the [presence] section of one ini file through IniFile. The object holds only
 * the path, so each call loads the file again. Each write loads the whole file, changes one key
 * and saves it, so other keys and sections are kept.
 */
#include "main/PresenceFile.h"

#include "common/IniFile.h"

namespace {

constexpr QByteArrayView Section("presence");

} // namespace

PresenceFile::PresenceFile(QString path)
    : m_path(std::move(path))
{
}

bool PresenceFile::isKnownShow(const QString& show)
{
    // The match is exact and case-sensitive, so "Online" is unknown.
    static const QStringList known { QStringLiteral("online"), QStringLiteral("away"), QStringLiteral("dnd"),
        QStringLiteral("xa") };
    return known.contains(show);
}

PresenceFile::Presence PresenceFile::read(QStringList* problems) const
{
    Presence presence;
    IniFile ini;
    QString error;
    // If the file cannot be loaded, the defaults are returned (empty status, show "online") and
    // the error is noted.
    if (!ini.load(m_path, &error)) {
        if (problems) {
            problems->append(error);
        }
        return presence;
    }
    if (problems) {
        // IniFile's own parse problems are passed on, each prefixed with the file name.
        for (const QString& line : ini.problems()) {
            problems->append(QStringLiteral("presence.ini: ") + line);
        }
    }
    presence.status = ini.value(Section, "status");
    const QString show = ini.value(Section, "show");
    // Empty: nothing chosen yet, the sign-in writes "online" there. A value other than the
    // four is kept as it stands (it is sent so and drawn with the other-presence picture).
    if (!show.isEmpty()) {
        presence.show = show;
    }
    return presence;
}

bool PresenceFile::ensureShow(QString* error) const
{
    IniFile ini;
    if (!ini.load(m_path, error)) {
        return false;
    }
    // When the key already has a value, nothing is saved and the call succeeds.
    if (!ini.value(Section, "show").isEmpty()) {
        return true;
    }
    ini.setRawValue(Section, "show", "online");
    return ini.save(m_path, false, error);
}

bool PresenceFile::writeStatus(const QString& status, QString* error) const
{
    IniFile ini;
    if (!ini.load(m_path, error)) {
        return false;
    }
    ini.setValue(Section, "status", status);
    return ini.save(m_path, false, error);
}

bool PresenceFile::writeShow(const QString& show, QString* error) const
{
    // The value is checked before the file is loaded, so an unknown show never reaches the file;
    // the error names the value.
    if (!isKnownShow(show)) {
        if (error) {
            *error = QStringLiteral("未知的状态 %1").arg(show);
        }
        return false;
    }
    IniFile ini;
    if (!ini.load(m_path, error)) {
        return false;
    }
    ini.setValue(Section, "show", show);
    return ini.save(m_path, false, error);
}
