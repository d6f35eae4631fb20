/*
 * Lists browser profile folders. Firefox profiles come from the numbered sections of profiles.ini
 * and the Chromium-based ones from folder names. find appends Firefox first, then Chromium, then
 * Google Chrome, into one list, and findForUser supplies the real home and config folders.
 * BrowserProfile itself only formats a label and joins a file name to its folder.
 */
#include "common/BrowserProfiles.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Firefox writes profiles.ini in UTF-8.
QString utf8Value(
    const IniFile& ini, const QByteArray& section, const char* key, const QString& fallback = QString())
{
    // A missing key gives the fallback, while a key with an empty value gives an empty string.
    const std::optional<QByteArray> raw = ini.rawValue(section, key);
    return raw ? QString::fromUtf8(*raw) : fallback;
}

void findFirefox(const QString& home, QList<BrowserProfile>& out)
{
    const QDir base(home + QStringLiteral("/.mozilla/firefox"));
    IniFile ini;
    // For a missing profiles.ini, load succeeds with nothing in it, so the loop simply finds no
    // Path. Only an unreadable file returns here.
    if (!ini.load(base.filePath(QStringLiteral("profiles.ini")))) {
        return;
    }
    // Sections Profile0 through Profile99 are tried by number, so gaps in the numbering are
    // skipped, and a section numbered 100 or above is never read.
    for (int i = 0; i < 100; ++i) {
        const QByteArray section = "Profile" + QByteArray::number(i);
        if (!ini.contains(section, "Path")) {
            continue;
        }
        const QString path = utf8Value(ini, section, "Path");
        // A missing IsRelative counts as relative; any value other than exactly "1" makes Path
        // absolute.
        const bool relative
            = utf8Value(ini, section, "IsRelative", QStringLiteral("1")) == QLatin1String("1");
        const QString folder = relative ? base.filePath(path) : path;
        if (QFileInfo(folder).isDir()) {
            // Name falls back to the folder's last component. cleanPath strips "." and ".." parts
            // and doubled slashes from the stored folder.
            out.append({ BrowserProfile::Browser::Firefox,
                utf8Value(ini, section, "Name", QFileInfo(folder).fileName()), QDir::cleanPath(folder) });
        }
    }
}

void findChromium(const QString& folder, BrowserProfile::Browser browser, QList<BrowserProfile>& out)
{
    const QDir base(folder);
    // Only real subfolders, sorted by name; a base folder that does not exist yields no entries.
    const QStringList profiles = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& profile : profiles) {
        // Folders other than "Default" and those starting with "Profile " are left out.
        if (profile == QLatin1String("Default") || profile.startsWith(QLatin1String("Profile "))) {
            out.append({ browser, profile, base.filePath(profile) });
        }
    }
}

} // namespace

QString BrowserProfile::label() const
{
    // GoogleChrome breaks out of the switch, so it and any value outside the enum end up with the
    // Google Chrome label.
    switch (browser) {
    case Browser::Firefox:
        return QStringLiteral("Firefox（%1）").arg(name);
    case Browser::Chromium:
        return QStringLiteral("Chromium（%1）").arg(name);
    case Browser::GoogleChrome:
        break;
    }
    return QStringLiteral("Google Chrome（%1）").arg(name);
}

QString BrowserProfile::file(const QString& fileName) const
{
    return QDir(folder).filePath(fileName);
}

namespace BrowserProfiles {

QList<BrowserProfile> find(const QString& home, const QString& configHome)
{
    QList<BrowserProfile> found;
    findFirefox(home, found);
    findChromium(configHome + QStringLiteral("/chromium"), BrowserProfile::Browser::Chromium, found);
    findChromium(configHome + QStringLiteral("/google-chrome"), BrowserProfile::Browser::GoogleChrome, found);
    return found;
}

QList<BrowserProfile> findForUser()
{
    // On Linux, GenericConfigLocation is $XDG_CONFIG_HOME when set, else ~/.config.
    return find(QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

} // namespace BrowserProfiles
