#pragma once

#include "net/ConnectionSettings.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QUrl>

#include <thread>

namespace feeds {

// Loads the pictures of one item when the user asks for them: http and https addresses
// only (redirects too), through the connection settings' proxy, each at most
// kMaxImageBytes and kMaxPixels, at most kMaxImages per item, one after the other on a
// worker thread. Every picture reaches the UI thread through imageLoaded(). Destroying the
// loader stops the worker and waits for it (a transfer in progress ends at once).
class ItemImageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxImageBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 4096LL * 4096;
    static constexpr int kMaxImages = 50;

    explicit ItemImageLoader(QObject* parent = nullptr);
    ~ItemImageLoader() override;

    // Stops any earlier load and starts this one.
    void load(const QList<QUrl>& urls, const ConnectionSettings& proxy);
    void stop();

signals:
    void imageLoaded(const QUrl& url, const QImage& image);
    void finished();

private:
    std::jthread m_worker;
};

} // namespace feeds
