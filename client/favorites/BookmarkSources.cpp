#include "favorites/BookmarkSources.h"

#include "common/IniFile.h"
#include "favorites/ChromiumBookmarks.h"
#include "favorites/FirefoxPlaces.h"
#include "favorites/LinkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Firefox writes profiles.ini in UTF-8.
QString utf8Value(
    const IniFile& ini, const QByteArray& section, const char* key, const QString& fallback = QString())
{
    const std::optional<QByteArray> raw = ini.rawValue(section, key);
    return raw ? QString::fromUtf8(*raw) : fallback;
}

void findFirefox(const QString& home, QList<BookmarkSource>& out)
{
    const QDir base(home + QStringLiteral("/.mozilla/firefox"));
    IniFile ini;
    if (!ini.load(base.filePath(QStringLiteral("profiles.ini")))) {
        return;
    }
    for (int i = 0; i < 100; ++i) {
        const QByteArray section = "Profile" + QByteArray::number(i);
        if (!ini.contains(section, "Path")) {
            continue;
        }
        const QString path = utf8Value(ini, section, "Path");
        const bool relative
            = utf8Value(ini, section, "IsRelative", QStringLiteral("1")) == QLatin1String("1");
        const QString folder = relative ? base.filePath(path) : path;
        const QString places = QDir(folder).filePath(QStringLiteral("places.sqlite"));
        if (QFileInfo(places).isFile()) {
            const QString name = utf8Value(ini, section, "Name", QFileInfo(folder).fileName());
            out.append({ BookmarkSource::Kind::Firefox, QStringLiteral("Firefox（%1）").arg(name), places });
        }
    }
}

void findChromium(const QString& folder, const QString& browser, QList<BookmarkSource>& out)
{
    const QDir base(folder);
    const QStringList profiles = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& profile : profiles) {
        if (profile != QLatin1String("Default") && !profile.startsWith(QLatin1String("Profile "))) {
            continue;
        }
        const QString file = base.filePath(profile + QStringLiteral("/Bookmarks"));
        if (QFileInfo(file).isFile()) {
            out.append(
                { BookmarkSource::Kind::Chromium, QStringLiteral("%1（%2）").arg(browser, profile), file });
        }
    }
}

} // namespace

BookmarkRead BookmarkSource::read() const
{
    switch (kind) {
    case Kind::Firefox:
        return FirefoxPlaces::read(path);
    case Kind::Chromium:
        return ChromiumBookmarks::read(path);
    case Kind::LinkFolder:
        break;
    }
    return LinkFolder::read(path);
}

namespace BookmarkSources {

QList<BookmarkSource> find(const QString& home, const QString& configHome)
{
    QList<BookmarkSource> found;
    findFirefox(home, found);
    findChromium(configHome + QStringLiteral("/chromium"), QStringLiteral("Chromium"), found);
    findChromium(configHome + QStringLiteral("/google-chrome"), QStringLiteral("Google Chrome"), found);
    return found;
}

QList<BookmarkSource> findForUser()
{
    return find(QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

BookmarkSource forPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        const QString places = QDir(path).filePath(QStringLiteral("places.sqlite"));
        if (QFileInfo(places).isFile()) {
            return { BookmarkSource::Kind::Firefox, info.fileName(), places };
        }
        return { BookmarkSource::Kind::LinkFolder, info.fileName(), path };
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(16).startsWith("SQLite format 3")) {
        return { BookmarkSource::Kind::Firefox, info.fileName(), path };
    }
    return { BookmarkSource::Kind::Chromium, info.fileName(), path };
}

} // namespace BookmarkSources
