// Arbitrary bytes as the files "导入手机" reads: Chromium's Bookmarks JSON, a ".url" and a
// ".desktop" link file, a file name, and (when the bytes start like one) a Firefox
// places.sqlite written to a temporary file.
#include "favorites/ChromiumBookmarks.h"
#include "favorites/FirefoxPlaces.h"
#include "favorites/LinkFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const BookmarkRead json = ChromiumBookmarks::parse(bytes);
    if (!json.ok() && !json.top.folders.isEmpty()) {
        __builtin_trap();
    }
    LinkFolder::parseLinkFile(QStringLiteral("链接.url"), bytes);
    LinkFolder::parseLinkFile(QStringLiteral("link.desktop"), bytes);
    LinkFolder::nameOf(bytes.left(255));
    if (bytes.startsWith("SQLite format 3")) {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("places.sqlite"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(bytes);
            file.close();
            const BookmarkRead places = FirefoxPlaces::read(path);
            if (!places.ok() && !places.top.folders.isEmpty()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
