// qelu-opml: reads an OPML subscription list as the import does and prints the import tree.
//
//   qelu-opml FILE [--json]
//
// Without --json the tree is printed with its folders and feeds, indented. With --json the
// output is a list of objects {"folder", "title", "url"} in the order an import of the
// whole tree sends them: the top-level feeds first (folder ""), then each folder's feeds.
// Exit status: 0 read, 1 unreadable file or not an OPML file, 2 wrong arguments.
#include "feeds/OpmlImportModel.h"
#include "feeds/OpmlReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

void printTree(const feeds::OpmlOutlines& outlines, int depth)
{
    const QByteArray indent(depth * 2, ' ');
    for (const feeds::OpmlOutline& outline : outlines) {
        if (outline.isFeed()) {
            std::printf("%s%s <%s>\n", indent.constData(), outline.name.toUtf8().constData(),
                outline.address.toUtf8().constData());
        } else {
            std::printf("%s[%s]\n", indent.constData(), outline.name.toUtf8().constData());
            printTree(outline.children, depth + 1);
        }
    }
}

QJsonObject entry(const QString& folder, const feeds::OpmlImportPlan::Feed& feed)
{
    return { { QStringLiteral("folder"), folder }, { QStringLiteral("title"), feed.name },
        { QStringLiteral("url"), feed.address } };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString path;
    bool json = false;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument == u"--json") {
            json = true;
        } else if (!argument.startsWith(u"--") && path.isEmpty()) {
            path = argument;
        } else {
            path.clear();
            break;
        }
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: qelu-opml FILE [--json]\n");
        return 2;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(
            stderr, "qelu-opml: cannot read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return 1;
    }
    const feeds::OpmlReader::Result result = feeds::OpmlReader::read(file.readAll());
    if (!result.valid) {
        std::fprintf(stderr, "qelu-opml: %s: %s\n", qPrintable(path),
            QStringLiteral("不是合法的opml文件").toUtf8().constData());
        return 1;
    }
    if (!json) {
        printTree(result.outlines, 0);
        std::printf("%d feeds, %d folders\n", feeds::OpmlReader::feedCount(result.outlines),
            feeds::OpmlReader::folderCount(result.outlines));
        return 0;
    }
    feeds::OpmlImportModel model;
    model.setOutlines(result.outlines);
    const feeds::OpmlImportPlan plan = model.plan();
    QJsonArray list;
    for (const feeds::OpmlImportPlan::Feed& feed : plan.topLevel) {
        list.append(entry(QString(), feed));
    }
    for (const feeds::OpmlImportPlan::Group& group : plan.groups) {
        for (const feeds::OpmlImportPlan::Feed& feed : group.feeds) {
            list.append(entry(group.name, feed));
        }
    }
    const QByteArray out = QJsonDocument(list).toJson(QJsonDocument::Indented);
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
}
