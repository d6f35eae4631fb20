#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace feeds {

// Turns an item's description (HTML from a feed, i.e. from anyone) into what the content
// view may render. The view never runs script; this keeps everything else out that could
// read local files, reach the network behind the user's back or stall the window:
//   - script, style, iframe, object, embed, forms' fields, svg, ... go with their content;
//     form, link, meta, base and unknown tags go, their text stays;
//   - only a short list of attributes stays; links keep http and https addresses only;
//     images keep http and https addresses (loaded only when the user asks, see
//     remoteImages) and data: images up to kMaxInlineImageChars; everything else is dropped;
//   - elements nest at most kMaxDepth deep (tables kMaxTableDepth), deeper tags are dropped
//     with their text kept; the result is cut after kMaxHtmlChars.
// The scan is one pass over the text, stopping once the result is full.
class ItemHtml {
public:
    static constexpr int kMaxDepth = 48;
    static constexpr int kMaxTableDepth = 6;
    static constexpr qsizetype kMaxHtmlChars = 512 * 1024;
    static constexpr qsizetype kMaxInlineImageChars = 1024 * 1024;
    static constexpr int kMaxImageSide = 2000;

    struct Result {
        QString html;
        QList<QUrl> remoteImages; // distinct http/https image addresses, in document order
        bool cut = false; // the description was longer than what is shown
    };

    // base: the item's link, against which relative addresses are resolved.
    static Result sanitize(QStringView description, const QUrl& base = {});

    // Whether the address may be opened in the user's browser or loaded as an image.
    static bool isWebAddress(const QUrl& url);
};

} // namespace feeds
