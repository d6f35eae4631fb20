/*
 * Builds the OPML document with pugixml: a UTF-8 declaration, an opml root of version 2.0, a head
 * with title and creation date, and a body filled by appendOutlines, which recurses into each
 * folder. The document is then serialized with two-space indentation into a byte array.
 */
#include "feeds/OpmlWriter.h"

#include <QLocale>

#include <pugixml.hpp>

#include <sstream>

namespace feeds {

namespace {

// True when a feed lies anywhere below the folder; a folder holding only empty folders, however
// deep, gives false and is skipped with its whole subtree.
bool holdsFeeds(const OpmlOutline& folder)
{
    for (const OpmlOutline& child : folder.children) {
        if (child.isFeed() || holdsFeeds(child)) {
            return true;
        }
    }
    return false;
}

// Two passes over the same list, feeds first and then folders, each pass keeping the list's order
// among its own kind.
void appendOutlines(pugi::xml_node parent, const OpmlOutlines& outlines)
{
    for (const OpmlOutline& outline : outlines) {
        if (!outline.isFeed()) {
            continue;
        }
        const QByteArray name = outline.name.toUtf8();
        pugi::xml_node node = parent.append_child("outline");
        node.append_attribute("type") = "rss";
        node.append_attribute("text") = name.constData();
        node.append_attribute("title") = name.constData();
        node.append_attribute("xmlUrl") = outline.address.toUtf8().constData();
    }
    for (const OpmlOutline& outline : outlines) {
        if (outline.isFeed() || !holdsFeeds(outline)) {
            continue;
        }
        const QByteArray name = outline.name.toUtf8();
        pugi::xml_node node = parent.append_child("outline");
        node.append_attribute("text") = name.constData();
        node.append_attribute("title") = name.constData();
        appendOutlines(node, outline.children);
    }
}

} // namespace

QByteArray OpmlWriter::write(const OpmlOutlines& outlines, const QString& title, const QDateTime& created)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node opml = document.append_child("opml");
    opml.append_attribute("version") = "2.0";
    pugi::xml_node head = opml.append_child("head");
    head.append_child("title").text() = title.toUtf8().constData();
    // QLocale::c() keeps day and month names in English whatever the user's locale; the time is
    // converted to UTC before formatting, hence the fixed GMT suffix.
    const QString date = QLocale::c().toString(created.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
        + QStringLiteral(" GMT");
    head.append_child("dateCreated").text() = date.toUtf8().constData();
    appendOutlines(opml.append_child("body"), outlines);

    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace feeds
