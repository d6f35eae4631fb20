#include "feeds/OpmlReader.h"

#include "common/IMConvert.h"
#include "feeds/FeedCharset.h"

#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace feeds {

namespace {

// Long enough for any name that survives the cut; keeps deeply nested folder names linear.
constexpr qsizetype kPathNameLimit = 4 * OpmlReader::kMaxNameBytes;

QString cutToCodePageBytes(const QString& text, int maxBytes)
{
    if (text.size() * 4 <= maxBytes || IMConvert::toGbk(text).size() <= maxBytes) {
        return text;
    }
    QString cut;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const int characterBytes = static_cast<int>(IMConvert::toGbk(character).size());
        if (bytes + characterBytes > maxBytes) {
            break;
        }
        cut += character;
        bytes += characterBytes;
        i += length;
    }
    return cut;
}

class Walker {
public:
    explicit Walker(FeedCharset::TextEncoding encoding)
        : m_utf8(encoding == FeedCharset::TextEncoding::Utf8)
    {
    }

    OpmlOutlines walk(const pugi::xml_node& root)
    {
        OpmlOutlines top;
        // Explicit stack: documents may nest elements far deeper than the call stack allows.
        struct Frame {
            pugi::xml_node element;
            OpmlOutline* folder; // current folder node, nullptr at the top level
            int folderDepth;
            QString pathName; // "_"-joined titles of the enclosing outlines
        };
        std::vector<Frame> stack;
        stack.push_back({ root, nullptr, 0, {} });
        while (!stack.empty()) {
            Frame frame = std::move(stack.back());
            stack.pop_back();
            const pugi::xml_node element = frame.element;
            OpmlOutlines& siblings = frame.folder ? frame.folder->children : top;
            const QString title = titleOf(element);
            const char* address = element.attribute("xmlUrl").value();
            if (*address) {
                siblings.append(
                    { cutToCodePageBytes(title, OpmlReader::kMaxNameBytes), QString::fromUtf8(address), {} });
                continue;
            }
            const bool isOutline = std::strcmp(element.name(), "outline") == 0;
            QString pathName = frame.pathName;
            if (isOutline) {
                pathName
                    = (pathName.isEmpty() ? title : pathName + QLatin1Char('_') + title).left(kPathNameLimit);
            }
            OpmlOutline* folder = frame.folder;
            int folderDepth = frame.folderDepth;
            std::vector<pugi::xml_node> children;
            for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
                if (child.type() == pugi::node_element) {
                    children.push_back(child);
                }
            }
            const bool firstIsFeed = !children.empty() && *children.front().attribute("xmlUrl").value();
            if (isOutline && firstIsFeed && folderDepth < OpmlReader::kMaxFolderDepth) {
                siblings.append({ cutToCodePageBytes(pathName, OpmlReader::kMaxNameBytes), {}, {} });
                folder = &siblings.last();
                ++folderDepth;
            }
            // Children go on the stack last first, so that they are walked in document order.
            // The folder pointers on the stack stay valid: a list grows only while the
            // children of its own node are walked, and a node's whole subtree is walked before
            // anything is appended after it.
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                stack.push_back({ *it, folder, folderDepth, isOutline ? pathName : frame.pathName });
            }
        }
        return top;
    }

private:
    QString text(const char* value) const
    {
        const QByteArrayView bytes(value, static_cast<qsizetype>(std::strlen(value)));
        return m_utf8 ? IMConvert::fromUtf8(bytes) : IMConvert::fromGbk(bytes);
    }

    // A name whose bytes decode to nothing (a lone lead byte of the code page) counts as
    // missing: written back out it would read as "无标题" anyway.
    QString titleOf(const pugi::xml_node& element) const
    {
        QString title = text(element.attribute("title").value());
        if (title.isEmpty()) {
            title = text(element.attribute("text").value());
        }
        return title.isEmpty() ? QStringLiteral("无标题") : title;
    }

    bool m_utf8;
};

// pugixml reads past unescaped '&' and undeclared entities; an import must not guess at
// such a file, so the text is first checked by a strict XML 1.0 reader.
bool wellFormed(const FeedCharset::Prepared& prepared)
{
    QXmlStreamReader xml(prepared.encoding == FeedCharset::TextEncoding::Utf8
            ? IMConvert::fromUtf8(prepared.xml)
            : IMConvert::fromGbk(prepared.xml));
    while (!xml.atEnd()) {
        xml.readNext();
    }
    return !xml.hasError();
}

int count(const OpmlOutlines& outlines, bool feeds)
{
    int total = 0;
    for (const OpmlOutline& outline : outlines) {
        total += (outline.isFeed() == feeds ? 1 : 0) + count(outline.children, feeds);
    }
    return total;
}

} // namespace

bool operator==(const OpmlOutline& a, const OpmlOutline& b)
{
    return a.name == b.name && a.address == b.address && a.children == b.children;
}

bool operator==(const OpmlOutlines& a, const OpmlOutlines& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

OpmlReader::Result OpmlReader::read(const QByteArray& bytes)
{
    FeedCharset::Prepared prepared = FeedCharset::prepare(bytes);
    Result result;
    if (!wellFormed(prepared)) {
        return result;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(prepared.xml.data(),
        static_cast<size_t>(prepared.xml.size()), pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node root = document.document_element();
    if (!parsed || !root || std::strcmp(root.name(), "opml") != 0) {
        return result;
    }
    result.valid = true;
    result.outlines = Walker(prepared.encoding).walk(root);
    return result;
}

int OpmlReader::feedCount(const OpmlOutlines& outlines)
{
    return count(outlines, true);
}

int OpmlReader::folderCount(const OpmlOutlines& outlines)
{
    return count(outlines, false);
}

} // namespace feeds
