/*
 * Reads a folder of .url and .desktop link files into a bookmark tree, using POSIX directory calls
 * on the encoded path. walk lists each directory, sorts the entries by decoded name, recurses into
 * subfolders and turns link files into links through parseLinkFile. nameOf decodes file names and
 * values as UTF-8 and falls back to IMConvert::fromGbk when the bytes are not valid UTF-8.
 */
#include "favorites/LinkFolder.h"

#include "common/IMConvert.h"
#include "common/IniFile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr int MaxDepth = 32;
constexpr qsizetype MaxUrlChars = 2048;
constexpr qint64 MaxLinkFileBytes = 64 * 1024;

QByteArray readSmallFile(const QByteArray& path)
{
    QByteArray contents;
    std::FILE* file = std::fopen(path.constData(), "rb");
    if (!file) {
        return contents;
    }
    char buffer[4096];
    std::size_t got = 0;
    // Reading stops once the contents reach MaxLinkFileBytes, so the result exceeds 64 KiB by at
    // most one buffer.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && contents.size() < MaxLinkFileBytes) {
        contents.append(buffer, static_cast<qsizetype>(got));
    }
    std::fclose(file);
    return contents;
}

bool walk(const QByteArray& path, BookmarkFolder& folder, int depth, QString* error)
{
    DIR* dir = opendir(path.constData());
    if (!dir) {
        // Only the top call passes an error. Subfolders are walked with nullptr, so a subfolder
        // that cannot be opened appears as an empty folder.
        if (error) {
            *error = QStringLiteral("无法打开文件夹 %1：%2")
                         .arg(LinkFolder::nameOf(path), QString::fromLocal8Bit(std::strerror(errno)));
        }
        return false;
    }
    QList<QByteArray> names;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names.append(name);
        }
    }
    closedir(dir);
    // In the order of their names as text, whatever their encoding.
    std::sort(names.begin(), names.end(), [](const QByteArray& a, const QByteArray& b) {
        // Names are compared as decoded text, so UTF-8 names and fallback-decoded names sort
        // together by their characters.
        return LinkFolder::nameOf(a) < LinkFolder::nameOf(b);
    });
    for (const QByteArray& name : std::as_const(names)) {
        const QByteArray full = path + '/' + name;
        struct stat info { };
        // lstat does not follow symbolic links. A link to a folder is therefore not treated as a
        // folder, and it is skipped unless its name ends in .url or .desktop.
        if (lstat(full.constData(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // Hidden folders, and any folder found at MaxDepth, are left out entirely.
            if (name.startsWith('.') || depth >= MaxDepth) {
                continue;
            }
            BookmarkFolder sub;
            sub.name = LinkFolder::nameOf(name);
            walk(full, sub, depth + 1, nullptr);
            folder.folders.append(std::move(sub));
            continue;
        }
        const QByteArray lower = name.toLower();
        if (!(lower.endsWith(".url") || lower.endsWith(".desktop"))) {
            continue;
        }
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
            continue;
        }
        const BookmarkLink link = LinkFolder::parseLinkFile(LinkFolder::nameOf(name), readSmallFile(full));
        // A file whose address is empty or too long, or that is not a Link entry, gives an empty
        // url and is dropped.
        if (!link.url.isEmpty()) {
            folder.links.append(link);
        }
    }
    return true;
}

QString textOf(const QByteArray& bytes)
{
    return LinkFolder::nameOf(bytes).trimmed();
}

} // namespace

namespace LinkFolder {

QString nameOf(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? IMConvert::fromGbk(bytes) : text;
}

BookmarkLink parseLinkFile(const QString& fileName, const QByteArray& contents)
{
    const IniFile ini(contents);
    BookmarkLink link;
    QByteArray url;
    if (fileName.endsWith(QLatin1String(".url"), Qt::CaseInsensitive)) {
        // Example: "Qt 文档.url" gives the name "Qt 文档". chopped(4) removes ".url" whatever its
        // case.
        link.name = fileName.chopped(4);
        url = ini.rawValue("InternetShortcut", "URL").value_or(QByteArray());
    } else if (fileName.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) {
        if (ini.rawValue("Desktop Entry", "Type").value_or(QByteArray()).trimmed() != "Link") {
            return {};
        }
        // Name[zh_CN] is preferred, then Name, then the file name without ".desktop".
        link.name = textOf(ini.rawValue("Desktop Entry", "Name[zh_CN]")
                               .value_or(ini.rawValue("Desktop Entry", "Name").value_or(QByteArray())));
        if (link.name.isEmpty()) {
            link.name = fileName.chopped(8);
        }
        url = ini.rawValue("Desktop Entry", "URL").value_or(QByteArray());
    }
    link.url = textOf(url);
    // Addresses longer than MaxUrlChars are cleared, which makes walk drop the link.
    if (link.url.size() > MaxUrlChars) {
        link.url.clear();
    }
    return link;
}

BookmarkRead readBytes(const QByteArray& folder)
{
    BookmarkRead result;
    QString error;
    // A top folder that cannot be opened gives an empty tree with the error set.
    if (!walk(folder, result.top, 0, &error)) {
        result.error = error;
    }
    return result;
}

BookmarkRead read(const QString& folder)
{
    return readBytes(QFile::encodeName(folder));
}

} // namespace LinkFolder
