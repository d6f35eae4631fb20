// qelu-bookmarks: reads bookmarks as "导入手机" does and prints what it found.
//
//   qelu-bookmarks FILE_OR_FOLDER [--json]
//   qelu-bookmarks --list [--json]
//
// A folder is read as a folder of ".url" and ".desktop" link files (a Firefox profile
// folder as its places.sqlite); a SQLite file as Firefox's places.sqlite; any other file as
// Chromium's or Chrome's "Bookmarks". --list prints the browser profiles found for this
// user. Output is UTF-8: an indented tree, or with --json one object
//   {"source": "...", "kind": "firefox|chromium|folder", "links": N,
//    "top": {"name": "", "folders": [...], "links": [{"name": "...", "url": "..."}]}}
// Exit status: 0 read, 1 the source could not be read (the reason on standard error),
// 2 wrong arguments.
#include "favorites/BookmarkSources.h"
#include "favorites/LinkFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>

namespace {

void usage()
{
    std::fprintf(
        stderr, "usage: qelu-bookmarks FILE_OR_FOLDER [--json]\n       qelu-bookmarks --list [--json]\n");
}

QJsonObject toJson(const BookmarkFolder& folder)
{
    QJsonArray folders;
    for (const BookmarkFolder& sub : folder.folders) {
        folders.append(toJson(sub));
    }
    QJsonArray links;
    for (const BookmarkLink& link : folder.links) {
        links.append(
            QJsonObject { { QStringLiteral("name"), link.name }, { QStringLiteral("url"), link.url } });
    }
    return { { QStringLiteral("name"), folder.name }, { QStringLiteral("folders"), folders },
        { QStringLiteral("links"), links } };
}

void printTree(const BookmarkFolder& folder, int depth)
{
    const QByteArray indent(2 * depth, ' ');
    for (const BookmarkFolder& sub : folder.folders) {
        std::printf("%s[%s]\n", indent.constData(), sub.name.toUtf8().constData());
        printTree(sub, depth + 1);
    }
    for (const BookmarkLink& link : folder.links) {
        std::printf(
            "%s%s  %s\n", indent.constData(), link.name.toUtf8().constData(), link.url.toUtf8().constData());
    }
}

const char* kindName(BookmarkSource::Kind kind)
{
    switch (kind) {
    case BookmarkSource::Kind::Firefox:
        return "firefox";
    case BookmarkSource::Kind::Chromium:
        return "chromium";
    case BookmarkSource::Kind::LinkFolder:
        break;
    }
    return "folder";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool json = false;
    bool list = false;
    QByteArray source;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else if (source.isEmpty() && argv[i][0] != '-') {
            source = argv[i]; // kept as bytes: a folder name need not be UTF-8
        } else {
            usage();
            return 2;
        }
    }
    if (list == !source.isEmpty()) {
        usage();
        return 2;
    }
    if (list) {
        QJsonArray found;
        for (const BookmarkSource& s : BookmarkSources::findForUser()) {
            if (json) {
                found.append(QJsonObject { { QStringLiteral("kind"), QLatin1String(kindName(s.kind)) },
                    { QStringLiteral("label"), s.label }, { QStringLiteral("path"), s.path } });
            } else {
                std::printf("%s\t%s\n", s.label.toUtf8().constData(), s.path.toUtf8().constData());
            }
        }
        if (json) {
            std::printf("%s\n", QJsonDocument(found).toJson(QJsonDocument::Indented).constData());
        }
        return 0;
    }

    const QString path = QFile::decodeName(source);
    BookmarkSource kind = BookmarkSources::forPath(path);
    BookmarkRead read;
    if (kind.kind == BookmarkSource::Kind::LinkFolder) {
        read = LinkFolder::readBytes(source);
        kind.label = LinkFolder::nameOf(source);
    } else {
        read = kind.read();
    }
    if (!read.ok()) {
        std::fprintf(stderr, "qelu-bookmarks: %s\n", read.error.toUtf8().constData());
        return 1;
    }
    if (json) {
        const QJsonObject out { { QStringLiteral("source"), LinkFolder::nameOf(source) },
            { QStringLiteral("kind"), QLatin1String(kindName(kind.kind)) },
            { QStringLiteral("links"), read.top.linkCount() }, { QStringLiteral("top"), toJson(read.top) } };
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
    } else {
        printTree(read.top, 0);
        std::printf("%d links\n", read.top.linkCount());
    }
    return 0;
}
