/*
 * Builds the item-list side window and coordinates it with its content view. openChannel loads the
 * channel's item file into ItemListModel and slides the list in beside an anchor widget through
 * one SideWindowDock. A second dock, m_contentDock, slides the TformItemContent in beside the list
 * itself. Pressing or activating a row goes through openItem, which shows the item and marks it
 * read. The list watches its anchor's moves and resizes, and its own moves, so both docked windows
 * keep their places.
 */
#include "feeds/TformItemList.h"

#include "common/LinkLabel.h"
#include "common/Prompter.h"
#include "common/SideWindowDock.h"
#include "feeds/ItemListDelegate.h"
#include "feeds/TformItemContent.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace feeds {

TformItemList::TformItemList(const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_model(new ItemListModel(clock, this))
{
    setObjectName(QStringLiteral("TformItemList"));
    setWindowTitle(QStringLiteral("内容列表"));
    resize(300, 520);

    m_caption = new QLabel(QStringLiteral("内容列表"), this);
    m_caption->setObjectName(QStringLiteral("LabelCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    auto* close = new LinkLabel(this);
    close->setObjectName(QStringLiteral("ImageClose"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    connect(close, &LinkLabel::clicked, this, &TformItemList::closeList);

    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("ListBoxItem"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new ItemListDelegate(m_view));
    m_view->setUniformItemSizes(true);
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // The pointer selects the row under it while the list has the focus; a press opens it.
    connect(m_view, &QListView::entered, this, [this](const QModelIndex& index) {
        if (m_view->hasFocus() && index != m_view->currentIndex()) {
            m_view->setCurrentIndex(index);
        }
    });
    connect(m_view, &QListView::pressed, this, [this](const QModelIndex& index) { openItem(index.row()); });
    connect(m_view, &QListView::activated, this, [this](const QModelIndex& index) { openItem(index.row()); });

    // The content view is a top-level window with no parent, so it is not deleted along with the
    // list; the destructor deletes it.
    m_content = new TformItemContent(clock, nullptr);
    m_contentDock = new SideWindowDock(this);
    connect(
        m_content, &TformItemContent::closeRequested, this, [this] { m_contentDock->slideOut(m_content); });

    auto* top = new QHBoxLayout;
    top->addWidget(m_caption, 1);
    top->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
}

TformItemList::~TformItemList()
{
    // m_content has no Qt parent, so it must be deleted here by hand.
    delete m_content;
}

void TformItemList::openChannel(
    qint32 channelId, const QString& title, const QString& itemFilePath, QWidget* anchor)
{
    m_channelId = channelId;
    m_caption->setText(title.isEmpty() ? QStringLiteral("内容列表") : QStringLiteral("内容列表 - ") + title);
    // A content view left open from the previous channel slides away before the list is filled
    // with the new channel's items.
    if (m_content->isVisible()) {
        m_contentDock->slideOut(m_content);
    }
    const ItemListModel::Load loaded = m_model->load(itemFilePath);
    // Focus goes to the view because the hover selection only follows the pointer while the list
    // has the focus. Clearing the current index starts the list with no row selected.
    m_view->setFocus();
    m_view->setCurrentIndex({});
    // On a Conflict result the user sees ItemListModel::ConflictText as a warning; the list still
    // slides in afterwards.
    if (loaded == ItemListModel::Load::Conflict) {
        Prompter::instance().message(
            QStringLiteral("QeLu"), ItemListModel::ConflictText, Prompter::Icon::Warning);
    }
    dockBeside(anchor);
}

void TformItemList::reload()
{
    // The row number is kept, not the item. For example, row 3 is selected again after a reload if
    // the file still has at least 4 items; otherwise the selection is left as the reload left it.
    const int row = m_view->currentIndex().row();
    m_model->load(m_model->path());
    if (row >= 0 && row < m_model->rowCount()) {
        m_view->setCurrentIndex(m_model->index(row));
    }
}

void TformItemList::dockBeside(QWidget* anchor)
{
    // A new dock is made only when the anchor changes or no dock exists yet. The old anchor stops
    // being watched and its dock is deleted, so move and resize events from a window the list no
    // longer sits beside are ignored.
    if (anchor != m_anchor || !m_dock) {
        if (m_anchor) {
            m_anchor->removeEventFilter(this);
        }
        delete m_dock;
        m_anchor = anchor;
        // A null anchor means no dock, and the list is simply shown where it is.
        m_dock = anchor ? new SideWindowDock(anchor) : nullptr;
        if (anchor) {
            anchor->installEventFilter(this);
        }
    }
    if (m_dock) {
        m_dock->slideIn(this);
    } else {
        show();
    }
    raise();
}

void TformItemList::closeList()
{
    if (m_content->isVisible()) {
        m_contentDock->slideOut(m_content);
    }
    if (m_dock) {
        m_dock->slideOut(this);
    } else {
        hide();
    }
    // -1 marks that no channel is open, the same value the member starts with.
    m_channelId = -1;
    emit closed();
}

void TformItemList::openItem(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    // A content view that is already visible is hidden before it gets the new item, so slideIn
    // starts from a hidden window.
    if (m_content->isVisible()) {
        m_content->hide();
    }
    m_content->showItem(m_model->item(row));
    m_contentDock->slideIn(m_content);
    // A row is marked read only when it is opened, so hovering over it leaves it unread.
    m_model->markRead(row);
}

bool TformItemList::eventFilter(QObject* watched, QEvent* event)
{
    // Only moves and resizes of the current anchor matter here; follow keeps the list beside it.
    // The event is still passed on to the base class.
    if (watched == m_anchor && m_dock && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        m_dock->follow();
    }
    return QWidget::eventFilter(watched, event);
}

void TformItemList::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // When the list itself moves, the content view docked beside it follows.
    m_contentDock->follow();
}

void TformItemList::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::gray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace feeds
