#pragma once

#include "common/Clock.h"
#include "feeds/ItemImageLoader.h"
#include "feeds/ItemListModel.h"

#include <QUrl>
#include <QWidget>

class LinkLabel;
class QLabel;

namespace feeds {

class ItemContentBrowser;

// "详情介绍": one item's title, age and body beside the item list. The body is shown
// sanitized (ItemHtml) in an ItemContentBrowser: nothing in it runs, nothing local is read
// and nothing remote is loaded until the user clicks "显示图片". The title and "查看详文. ."
// open the article in the user's browser (http and https only) and close the view.
class TformItemContent : public QWidget {
    Q_OBJECT
public:
    explicit TformItemContent(const Clock& clock = Clock::system(), QWidget* parent = nullptr);

    void showItem(const TItem& item);
    const TItem& item() const { return m_item; }
    ItemContentBrowser* browser() const { return m_browser; }

signals:
    // The close picture, or the article was opened: the owner slides the view away.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openArticle();
    void showImages();

    const Clock& m_clock;
    TItem m_item;
    QList<QUrl> m_remoteImages;
    LinkLabel* m_title = nullptr;
    QLabel* m_time = nullptr;
    LinkLabel* m_showImages = nullptr;
    LinkLabel* m_detail = nullptr;
    QLabel* m_cut = nullptr;
    ItemContentBrowser* m_browser = nullptr;
    ItemImageLoader m_images;
};

} // namespace feeds
