/*
 * Fetches an item's pictures one by one on a std::jthread and hands each decoded image to the UI
 * thread as a queued imageLoaded signal, followed by finished. load() first stops and joins any
 * earlier worker, so a loader runs at most one worker at a time; stop() and the destructor share
 * that same join. Only web addresses are kept, up to kMaxImages, and each fetch is capped at
 * kMaxImageBytes with a 20 s read timeout.
 */
#include "feeds/ItemImageLoader.h"

#include "feeds/HttpFetch.h"
#include "feeds/ItemHtml.h"

#include <QBuffer>
#include <QImageReader>

namespace feeds {

namespace {

// Only the header size is read first, so a picture whose width times height exceeds kMaxPixels
// (4096 × 4096) is refused before its pixels are decoded. An unknown size also yields a null
// image. The product is taken in 64 bits so that two large sides cannot overflow int.
QImage decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > ItemImageLoader::kMaxPixels) {
        return {};
    }
    return reader.read();
}

} // namespace

ItemImageLoader::ItemImageLoader(QObject* parent)
    : QObject(parent)
{
}

ItemImageLoader::~ItemImageLoader()
{
    stop();
}

void ItemImageLoader::stop()
{
    // joinable() is false before the first load and after a join, so repeated calls do nothing.
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void ItemImageLoader::load(const QList<QUrl>& urls, const ConnectionSettings& proxy)
{
    stop();
    QList<QUrl> wanted;
    for (const QUrl& url : urls) {
        // Filtering happens before the cap, so non-web addresses use up none of the kMaxImages
        // slots.
        if (ItemHtml::isWebAddress(url) && wanted.size() < kMaxImages) {
            wanted.append(url);
        }
    }
    HttpFetch::Options options;
    options.proxy = proxy;
    options.maxBodyBytes = kMaxImageBytes;
    options.readTimeoutMs = 20000;
    // The worker ends before the loader does (stop() joins it), so posting to `this` is safe;
    // Qt drops what is still queued for a loader destroyed afterwards.
    m_worker = std::jthread([this, wanted, options](std::stop_token stop) {
        for (const QUrl& url : wanted) {
            if (stop.stop_requested()) {
                return;
            }
            // The stop token is passed so that a stop request can end a transfer in progress.
            const HttpFetch::Result fetched = HttpFetch::get(url.toString(QUrl::FullyEncoded), options, stop);
            const QImage image = fetched.ok ? decode(fetched.body) : QImage();
            // An image that finishes after stop was requested is dropped rather than posted for a
            // load that has been replaced.
            if (!image.isNull() && !stop.stop_requested()) {
                QMetaObject::invokeMethod(
                    this, [this, url, image] { emit imageLoaded(url, image); }, Qt::QueuedConnection);
            }
        }
        if (!stop.stop_requested()) {
            QMetaObject::invokeMethod(
                this, [this] { emit finished(); }, Qt::QueuedConnection);
        }
    });
}

} // namespace feeds
