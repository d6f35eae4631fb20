// qelu-feed: runs the feed reader's pipeline on one feed and prints what it found.
//
//   qelu-feed URL-or-FILE [--item-file PATH] [--channel-id N] [--read-timeout MS]
//
// An http or https address is downloaded as a fetch worker does it (direct connection);
// anything else is read as a file. The bytes are converted and parsed; with --item-file,
// or --channel-id N (the file N.txt in the current folder), the new items are merged into
// that item file as a fetch does. The items found are printed in UTF-8.
// Exit status: 0 done, 1 download, XML or item-file failure, 2 wrong arguments.
#include "feeds/FeedParser.h"
#include "feeds/FeedPipeline.h"
#include "feeds/HttpFetch.h"
#include "feeds/ItemFile.h"
#include "feeds/TTimeParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <cstdio>

namespace {

void usage()
{
    std::fprintf(
        stderr, "usage: qelu-feed URL-or-FILE [--item-file PATH] [--channel-id N] [--read-timeout MS]\n");
}

QByteArray toTerminal(const QByteArray& codePage)
{
    QStringDecoder decoder("GB18030");
    return QString(decoder(codePage)).toUtf8();
}

void printItems(const feeds::RecItems& items)
{
    const feeds::TTimeParser& dates = feeds::TTimeParser::instance();
    int number = 0;
    for (const feeds::RecItem& item : items) {
        const QString normalized = dates.normalize(item.date);
        std::printf("%d. %s\n   date: %s%s%s\n   link: %s\n   description: %lld bytes\n", ++number,
            toTerminal(item.title).constData(), toTerminal(item.date).constData(),
            normalized.isEmpty() ? "" : " -> ", normalized.toUtf8().constData(),
            toTerminal(item.link).constData(), static_cast<long long>(item.description.size()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString source;
    QString itemFile;
    int readTimeoutMs = 20000;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        bool ok = true;
        if (argument == u"--item-file" && hasValue) {
            itemFile = arguments[++i];
        } else if (argument == u"--channel-id" && hasValue) {
            const qint32 id = arguments[++i].toInt(&ok);
            itemFile = feeds::ItemFile::pathFor(QDir::currentPath() + QLatin1Char('/'), id);
        } else if (argument == u"--read-timeout" && hasValue) {
            readTimeoutMs = arguments[++i].toInt(&ok);
            ok = ok && readTimeoutMs > 0;
        } else if (!argument.startsWith(u"--") && source.isEmpty()) {
            source = argument;
        } else {
            ok = false;
        }
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (source.isEmpty()) {
        usage();
        return 2;
    }

    QByteArray body;
    const QString scheme = QUrl(source).scheme();
    if (scheme == u"http" || scheme == u"https") {
        feeds::HttpFetch::Options options;
        options.readTimeoutMs = readTimeoutMs;
        feeds::HttpFetch::Result fetched = feeds::HttpFetch::get(source, options);
        if (!fetched.ok) {
            std::fprintf(stderr, "qelu-feed: %s: %s\n", qPrintable(source), qPrintable(fetched.error));
            return 1;
        }
        body = std::move(fetched.body);
    } else {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "qelu-feed: cannot read %s: %s\n", qPrintable(source),
                qPrintable(file.errorString()));
            return 1;
        }
        body = file.readAll();
    }

    if (itemFile.isEmpty()) {
        feeds::RecItems items;
        if (!feeds::FeedParser::parseBody(body, {}, &items)) {
            std::fprintf(stderr, "qelu-feed: %s is not well-formed XML\n", qPrintable(source));
            return 1;
        }
        printItems(items);
        std::printf("%lld items\n", static_cast<long long>(items.size()));
        return 0;
    }

    const feeds::FeedPipeline::Result result = feeds::FeedPipeline::store(body, itemFile);
    switch (result.status) {
    case feeds::FeedPipeline::Status::NotXml:
        std::fprintf(stderr, "qelu-feed: %s is not well-formed XML; nothing written\n", qPrintable(source));
        return 1;
    case feeds::FeedPipeline::Status::FileError:
        std::fprintf(stderr, "qelu-feed: cannot update %s; left unchanged\n", qPrintable(itemFile));
        return 1;
    case feeds::FeedPipeline::Status::Stored:
        break;
    }
    printItems(result.newItems);
    std::printf("%d new, %d in %s\n", result.newCount, result.total, qPrintable(itemFile));
    return 0;
}
