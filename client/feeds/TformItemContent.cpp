/*
 * Builds the borderless detail view for one item and fills it again for each item. showItem stops
 * any image loading for the previous item and passes the description through ItemHtml::sanitize.
 * It then shows the resulting html in the ItemContentBrowser and keeps the list of remote images.
 * Those images are requested only when the user clicks the show-images link, and the loader's
 * imageLoaded signal hands each one to the browser. The title and the detail link both lead to
 * openArticle, which hands the link to the system browser and asks the owner to close the view.
 */
#include "feeds/TformItemContent.h"

#include "common/AgeText.h"
#include "common/LinkLabel.h"
#include "common/WebLinks.h"
#include "feeds/ItemContentBrowser.h"
#include "feeds/ItemHtml.h"
#include "feeds/TTimeParser.h"
#include "net/ConnectionSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace feeds {

TformItemContent::TformItemContent(const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("TformItemContent"));
    setWindowTitle(QStringLiteral("详情介绍"));
    resize(420, 520);

    auto* caption = new QLabel(QStringLiteral("详情介绍"), this);
    caption->setObjectName(QStringLiteral("LabelCaption"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto* close = new LinkLabel(this);
    close->setObjectName(QStringLiteral("ImageClose"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    connect(close, &LinkLabel::clicked, this, &TformItemContent::closeRequested);

    m_title = new LinkLabel(this);
    m_title->setObjectName(QStringLiteral("labelTitle"));
    m_title->setWordWrap(true);
    // Plain text stops markup inside a feed title from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);
    m_title->setCursor(Qt::PointingHandCursor);
    connect(m_title, &LinkLabel::clicked, this, &TformItemContent::openArticle);

    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("LabelTime"));
    QPalette grey = m_time->palette();
    grey.setColor(QPalette::WindowText, QColor(0x6E, 0x6E, 0x6E));
    m_time->setPalette(grey);

    m_showImages = new LinkLabel(QStringLiteral("显示图片"), this);
    m_showImages->setObjectName(QStringLiteral("LinkShowImages"));
    m_showImages->setCursor(Qt::PointingHandCursor);
    connect(m_showImages, &LinkLabel::clicked, this, &TformItemContent::showImages);

    m_detail = new LinkLabel(QStringLiteral("查看详文. ."), this);
    m_detail->setObjectName(QStringLiteral("LinkDetail"));
    m_detail->setCursor(Qt::PointingHandCursor);
    connect(m_detail, &LinkLabel::clicked, this, &TformItemContent::openArticle);

    m_cut = new QLabel(QStringLiteral("（内容过长，只显示开头部分）"), this);
    m_cut->setObjectName(QStringLiteral("LabelCut"));
    m_cut->setPalette(grey);

    m_browser = new ItemContentBrowser(this);
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    // Links clicked inside the body are handed to the user's browser rather than followed inside
    // the view.
    connect(m_browser, &ItemContentBrowser::linkActivated, this,
        [](const QUrl& url) { WebLinks::openInBrowser(url); });

    // Each image the loader reports is passed straight to the browser. The connection lasts as
    // long as the widget, because m_images is a member.
    connect(&m_images, &ItemImageLoader::imageLoaded, m_browser, &ItemContentBrowser::addImage);

    auto* top = new QHBoxLayout;
    top->addWidget(caption);
    top->addStretch();
    top->addWidget(close);
    auto* meta = new QHBoxLayout;
    meta->addWidget(m_time);
    meta->addStretch();
    meta->addWidget(m_showImages);
    meta->addSpacing(12);
    meta->addWidget(m_detail);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    // With no size constraint, the layout's minimum size does not force the window's size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addLayout(top);
    layout->addWidget(m_title);
    layout->addLayout(meta);
    layout->addSpacing(4);
    layout->addWidget(m_browser, 1);
    layout->addWidget(m_cut);
}

void TformItemContent::showItem(const TItem& item)
{
    // The loader is stopped before the item changes, so images requested for the previous item are
    // not added to the new item's body.
    m_images.stop();
    m_item = item;
    m_title->setText(item.title);
    // Placeholder items show no age. Other items have their date normalized by TTimeParser and
    // shown as an age measured against the clock passed to the constructor.
    m_time->setText(item.placeholder
            ? QString()
            : AgeText::ageText(TTimeParser::instance().normalize(item.date), m_clock));
    // sanitize also takes the item's link. It reports the remote images it held back and whether
    // it shortened the body.
    const ItemHtml::Result safe = ItemHtml::sanitize(item.description, QUrl(item.link));
    m_remoteImages = safe.remoteImages;
    // The show-images link appears only when the sanitized body held back at least one remote
    // image.
    m_showImages->setVisible(!m_remoteImages.isEmpty());
    // The detail link is hidden when the item's link does not pass ItemHtml::isWebAddress.
    m_detail->setVisible(ItemHtml::isWebAddress(QUrl(item.link)));
    m_cut->setVisible(safe.cut);
    m_browser->showHtml(safe.html);
}

void TformItemContent::openArticle()
{
    // Placeholder items have no article, so clicks on their title or detail link do nothing and
    // the view stays open.
    if (m_item.placeholder) {
        return;
    }
    WebLinks::openInBrowser(QUrl(m_item.link));
    emit closeRequested();
}

void TformItemContent::showImages()
{
    // Hiding the link first keeps a second click from starting the same load again.
    m_showImages->setVisible(false);
    // The connection settings are read at click time, not when the item was shown.
    m_images.load(m_remoteImages, ConnectionSettings::current());
}

void TformItemContent::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::gray);
    // adjusted(0, 0, -1, -1) keeps the right and bottom edges of the one-pixel border inside the
    // widget; e.g. a 420x520 window gets a rectangle from (0,0) to (419,519).
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The separator sits 2 pixels above the browser's top edge, so it follows the layout however
    // many lines the title wraps to.
    const int line = m_browser->geometry().top() - 2;
    painter.drawLine(1, line, width() - 2, line);
}

} // namespace feeds
