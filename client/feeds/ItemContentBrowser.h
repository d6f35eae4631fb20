#pragma once

#include <QHash>
#include <QImage>
#include <QTextBrowser>
#include <QUrl>

namespace feeds {

// The content view's HTML view. QTextBrowser runs no script; on top of that this one reads
// no resource by itself: loadResource() answers only with inline data: images (decoded
// here, within limits) and with the remote pictures the user asked for (addImage()).
// Local files, style sheets and anything else come back empty. Links are never followed
// inside the view; linkActivated() hands the address on.
class ItemContentBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit ItemContentBrowser(QWidget* parent = nullptr);

    // Shows sanitized HTML (ItemHtml); forgets the pictures of the previous item.
    void showHtml(const QString& html);
    // A picture the user asked for arrived: shown wherever the item uses its address.
    void addImage(const QUrl& url, const QImage& image);

    QVariant loadResource(int type, const QUrl& name) override;

    // Every address the view asked for, for tests that check nothing was read.
    const QList<QUrl>& requested() const { return m_requested; }

signals:
    void linkActivated(const QUrl& url);

private:
    void render();

    QString m_html;
    QHash<QUrl, QImage> m_images;
    QList<QUrl> m_requested;
};

} // namespace feeds
