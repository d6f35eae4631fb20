#pragma once

#include "feeds/FeedCharset.h"
#include "feeds/ItemFile.h"
#include "feeds/RecItem.h"

#include <memory>

namespace feeds {

// Reads the items of an RSS 2.0, RDF (RSS 1.0) or Atom document that are newer than the
// stored marker. The root element's name decides the format ("rss", "rdf:RDF", "feed",
// compared exactly); every other element is looked up case-insensitively among the direct
// children of the element in hand. An element's text is its text and CDATA children joined.
//   rss:     channel/item   title, link, pubDate, description
//   rdf:RDF: item           the same; dc:date when pubDate is empty, content:encoded then
//                           dc:description when description is empty
//   feed:    entry          title, the href of the first link with rel="alternate",
//                           modified else updated, content else summary; a field an entry
//                           lacks keeps the previous entry's value
// Line ends are read as XML reads them (CR LF and a lone CR become LF); title, link and date
// lose their line breaks, descriptions keep them. A character reference to a character XML
// forbids ("&#0;") makes the document not well-formed. Items are taken in
// document order until one has the stored title and date (both exactly; a file without
// records has no marker), or until
// `limit` are held.
class FeedParser {
public:
    // Parses `prepared.xml` in place (the bytes are changed and must outlive the parser).
    explicit FeedParser(FeedCharset::Prepared& prepared);
    ~FeedParser();
    FeedParser(const FeedParser&) = delete;
    FeedParser& operator=(const FeedParser&) = delete;

    // False when the XML reader rejects the document.
    bool wellFormed() const;

    // The new items, newest (first in the document) first.
    RecItems newItems(const ItemFile::Marker& stored, int limit = ItemFile::kMaxItems) const;

    // Every step at once, for callers holding raw feed bytes. False when not well-formed.
    static bool parseBody(const QByteArray& body, const ItemFile::Marker& stored, RecItems* items,
        int limit = ItemFile::kMaxItems);

private:
    struct Document;
    std::unique_ptr<Document> m_document;
    FeedCharset::TextEncoding m_encoding;
};

} // namespace feeds
