/*
 * Renders an item's sanitized HTML while supplying every image itself. showHtml() stores the
 * markup and empties the image cache, addImage() adds a fetched picture and renders again at the
 * same scroll position, and loadResource(), which the document calls during rendering, answers
 * from that cache or decodes an inline data: image and caches the outcome.
 */
#include "feeds/ItemContentBrowser.h"

#include "feeds/ItemHtml.h"
#include "feeds/ItemImageLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QScrollBar>
#include <QTextDocument>

namespace feeds {

namespace {

// data:image/<type>[;base64],<data>
QImage decodeDataImage(const QUrl& url)
{
    const QByteArray text = url.toString(QUrl::FullyEncoded).toLatin1();
    if (!text.startsWith("data:image/") || text.size() > ItemHtml::kMaxInlineImageChars + 64) {
        return {};
    }
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) {
        return {};
    }
    const QByteArray header = text.left(comma);
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    QBuffer buffer;
    buffer.setData(header.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is read from the image header before any decoding, so an oversized picture is
    // refused without allocating its pixels; an unreadable header gives an invalid size and also
    // ends here.
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > ItemImageLoader::kMaxPixels) {
        return {};
    }
    return reader.read();
}

} // namespace

ItemContentBrowser::ItemContentBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    document()->setDefaultStyleSheet(QStringLiteral("body { font-size: 13px; } img { max-width: 100%; }"));
    connect(this, &QTextBrowser::anchorClicked, this, &ItemContentBrowser::linkActivated);
}

void ItemContentBrowser::showHtml(const QString& html)
{
    m_html = html;
    m_images.clear();
    m_requested.clear();
    render();
    verticalScrollBar()->setValue(0);
}

void ItemContentBrowser::addImage(const QUrl& url, const QImage& image)
{
    m_images.insert(url, image);
    const int position = verticalScrollBar()->value();
    render();
    verticalScrollBar()->setValue(position);
}

void ItemContentBrowser::render()
{
    // Clearing first makes the re-render ask loadResource() again, so an image added since the
    // last render is found.
    document()->clear();
    setHtml(m_html);
}

QVariant ItemContentBrowser::loadResource(int type, const QUrl& name)
{
    // Recorded before the type check, so style sheets and other resource kinds show up too.
    m_requested.append(name);
    if (type != QTextDocument::ImageResource) {
        return {};
    }
    const auto known = m_images.constFind(name);
    if (known != m_images.constEnd()) {
        return known.value();
    }
    if (name.scheme() == u"data") {
        const QImage image = decodeDataImage(name);
        // A null image is cached as well, so a broken data: address is decoded only once per shown
        // item.
        m_images.insert(name, image);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    return {};
}

} // namespace feeds
