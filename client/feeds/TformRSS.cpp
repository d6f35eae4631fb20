/*
 * Builds the channel window and turns the user's actions into signals for its owner. The tree
 * shows the shared ChannelTreeModel through ChannelTreeDelegate and selects whatever row is under
 * the pointer. A click on a group opens or closes it, while a click on a channel emits
 * channelClicked with its Id. An event filter on the tree's viewport clears that hover selection
 * over empty space and opens popTree. preparePopup stores the index the menu was opened on, so the
 * edit, delete and mark-read actions can emit it later. The window menu has one checkable entry
 * per kRefreshChoices value in an exclusive group, which setRefreshMinutes keeps in step.
 */
#include "feeds/TformRSS.h"

#include "common/LinkLabel.h"
#include "feeds/ChannelTreeDelegate.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace feeds {

namespace {

// Zero means automatic refresh is off; e.g. 30 gives "每30分钟刷新".
QString refreshCaption(int minutes)
{
    return minutes == 0 ? QStringLiteral("不自动刷新") : QStringLiteral("每%1分钟刷新").arg(minutes);
}

} // namespace

TformRSS::TformRSS(ChannelTreeModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_model(model)
{
    setObjectName(QStringLiteral("TformRSS"));
    setWindowTitle(QStringLiteral("资讯列表"));
    resize(236, 487);

    auto* layout = new QVBoxLayout(this);
    // One-pixel margins leave room for the border that paintEvent draws around the window.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setAutoFillBackground(true);
    QPalette topPalette = top->palette();
    topPalette.setColor(QPalette::Window, QColor(0xDD, 0xE7, 0xF3));
    top->setPalette(topPalette);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(8, 4, 4, 4);
    m_header = new QLabel(QStringLiteral("订阅聚好看"), top);
    m_header->setObjectName(QStringLiteral("lblHeader"));
    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    m_header->setFont(headerFont);
    m_menuButton = new QToolButton(top);
    m_menuButton->setObjectName(QStringLiteral("btnMenu"));
    m_menuButton->setText(QStringLiteral("设置"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_close = new QToolButton(top);
    m_close->setObjectName(QStringLiteral("imgClose"));
    m_close->setText(QStringLiteral("×"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("关闭"));
    topLayout->addWidget(m_header, 1);
    topLayout->addWidget(m_menuButton);
    topLayout->addWidget(m_close);
    layout->addWidget(top);

    m_loading = new QLabel(QStringLiteral("正在加载列表请稍后----"), this);
    m_loading->setObjectName(QStringLiteral("pnlLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setMinimumHeight(28);
    // The label stays hidden until setLoading(true); isLoading reads this visibility back.
    m_loading->hide();
    layout->addWidget(m_loading);

    TreeChannel = new QTreeView(this);
    TreeChannel->setObjectName(QStringLiteral("TreeChannel"));
    TreeChannel->setModel(&m_model);
    TreeChannel->setHeaderHidden(true);
    TreeChannel->setItemDelegate(new ChannelTreeDelegate(TreeChannel));
    TreeChannel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TreeChannel->setUniformRowHeights(true);
    // Expanding on double click is off, so groups open and close only through the single-click
    // handler TreeChannelClick.
    TreeChannel->setExpandsOnDoubleClick(false);
    // Mouse tracking makes the tree emit entered, and the viewport receive MouseMove, without a
    // button held down.
    TreeChannel->setMouseTracking(true);
    TreeChannel->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeChannel->setDragEnabled(true);
    TreeChannel->setAcceptDrops(true);
    TreeChannel->setDropIndicatorShown(true);
    TreeChannel->setDragDropMode(QAbstractItemView::DragDrop);
    TreeChannel->setDragDropOverwriteMode(true);
    // Drags move nodes within the tree; what a drop does to groups and channels is left to
    // ChannelTreeModel.
    TreeChannel->setDefaultDropAction(Qt::MoveAction);
    TreeChannel->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The viewport receives the mouse moves and context-menu events. The tree is also filtered,
    // but eventFilter acts only on events for the viewport.
    TreeChannel->viewport()->installEventFilter(this);
    TreeChannel->installEventFilter(this);
    layout->addWidget(TreeChannel, 1);
    // Groups arriving open, as a reader expects to see the channels.
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex& parent, int first, int last) {
            // Only rows inserted at the top level are expanded. For example, rows 2 to 4 inserted
            // under the root are all expanded, while rows inserted under a node are left alone.
            if (!parent.isValid()) {
                for (int row = first; row <= last; ++row) {
                    TreeChannel->expand(m_model.index(row, 0));
                }
            }
        });
    connect(TreeChannel, &QTreeView::clicked, this, &TformRSS::TreeChannelClick);
    connect(TreeChannel, &QTreeView::entered, this, [this](const QModelIndex& index) {
        // Hovering moves the current row and the selection with the pointer, so the row under the
        // pointer is highlighted.
        TreeChannel->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    });

    auto* links = new QHBoxLayout;
    links->setContentsMargins(8, 4, 8, 6);
    LinkAddChannel = new LinkLabel(QStringLiteral("添加频道"), this);
    LinkAddChannel->setObjectName(QStringLiteral("LinkAddChannel"));
    LinkAddGroup = new LinkLabel(QStringLiteral("添加分组"), this);
    LinkAddGroup->setObjectName(QStringLiteral("LinkAddGroup"));
    LinkImport = new LinkLabel(QStringLiteral("导入列表"), this);
    LinkImport->setObjectName(QStringLiteral("LinkImport"));
    links->addWidget(LinkAddChannel);
    links->addStretch(1);
    links->addWidget(LinkAddGroup);
    links->addStretch(1);
    links->addWidget(LinkImport);
    layout->addLayout(links);

    connect(LinkAddChannel, &LinkLabel::clicked, this, &TformRSS::addChannelClicked);
    connect(LinkAddGroup, &LinkLabel::clicked, this, &TformRSS::addGroupClicked);
    connect(LinkImport, &LinkLabel::clicked, this, &TformRSS::importClicked);
    connect(m_close, &QToolButton::clicked, this, &TformRSS::closeClicked);

    // buildMenus runs after m_menuButton exists, because it attaches the window menu to that
    // button.
    buildMenus();
}

void TformRSS::buildMenus()
{
    popTree = new QMenu(this);
    popTree->setObjectName(QStringLiteral("popTree"));
    edit = popTree->addAction(QStringLiteral("修改频道"));
    edit->setObjectName(QStringLiteral("edit"));
    deletemenuitem = popTree->addAction(QStringLiteral("删除频道"));
    deletemenuitem->setObjectName(QStringLiteral("deletemenuitem"));
    popTree->addSeparator();
    markAllRead = popTree->addAction(QStringLiteral("全部标为已读"));
    markAllRead->setObjectName(QStringLiteral("markAllRead"));
    // The actions emit the index stored by preparePopup, not the current selection, which hovering
    // may have moved since the menu opened.
    connect(edit, &QAction::triggered, this, [this] { emit editRequested(m_popupIndex); });
    connect(deletemenuitem, &QAction::triggered, this, [this] { emit deleteRequested(m_popupIndex); });
    connect(markAllRead, &QAction::triggered, this, [this] { emit markAllReadRequested(m_popupIndex); });

    m_windowMenu = new QMenu(this);
    m_windowMenu->setObjectName(QStringLiteral("popWindow"));
    QAction* refreshNow = m_windowMenu->addAction(QStringLiteral("立即刷新全部"));
    refreshNow->setObjectName(QStringLiteral("refreshNow"));
    connect(refreshNow, &QAction::triggered, this, &TformRSS::refreshNowRequested);
    QMenu* interval = m_windowMenu->addMenu(QStringLiteral("自动刷新"));
    interval->setObjectName(QStringLiteral("refreshInterval"));
    // The action group makes the refresh choices exclusive, so checking one entry unchecks the
    // others.
    auto* choices = new QActionGroup(interval);
    for (int minutes : kRefreshChoices) {
        QAction* choice = interval->addAction(refreshCaption(minutes));
        choice->setObjectName(QStringLiteral("refresh%1").arg(minutes));
        choice->setCheckable(true);
        // The minutes are stored in the action's data so that setRefreshMinutes can find the entry
        // to check.
        choice->setData(minutes);
        choices->addAction(choice);
        m_refreshActions.append(choice);
        connect(choice, &QAction::triggered, this, [this, minutes] { emit refreshMinutesChosen(minutes); });
    }
    m_windowMenu->addSeparator();
    QAction* exportList = m_windowMenu->addAction(QStringLiteral("导出OPML"));
    exportList->setObjectName(QStringLiteral("exportOpml"));
    connect(exportList, &QAction::triggered, this, &TformRSS::exportClicked);
    m_menuButton->setMenu(m_windowMenu);
}

void TformRSS::setRefreshMinutes(int minutes)
{
    for (QAction* action : std::as_const(m_refreshActions)) {
        // An entry is checked exactly when its stored minutes equal the given value.
        action->setChecked(action->data().toInt() == minutes);
    }
}

void TformRSS::setLoading(bool loading)
{
    m_loading->setVisible(loading);
}

bool TformRSS::isLoading() const
{
    // isHidden is used rather than isVisible, so the answer does not depend on whether the window
    // itself is shown.
    return !m_loading->isHidden();
}

void TformRSS::preparePopup(const QModelIndex& index)
{
    m_popupIndex = index;
    const TRSSItem* item = m_model.record(index);
    // For empty space (a null record), all three actions are disabled and their texts keep
    // whatever the previous popup set.
    edit->setEnabled(item != nullptr);
    deletemenuitem->setEnabled(item != nullptr);
    markAllRead->setEnabled(item != nullptr);
    if (!item) {
        return;
    }
    const bool channel = item->isChannel();
    // The same two actions are relabelled for channels or groups, so the signals they emit do not
    // change.
    edit->setText(channel ? QStringLiteral("修改频道") : QStringLiteral("修改分组"));
    deletemenuitem->setText(channel ? QStringLiteral("删除频道") : QStringLiteral("删除分组"));
}

void TformRSS::TreeChannelClick(const QModelIndex& index)
{
    const TRSSItem* item = m_model.record(index);
    if (!item) {
        return;
    }
    // A click on a group only opens or closes it; no signal is emitted.
    if (item->isGroup()) {
        TreeChannel->setExpanded(index, !TreeChannel->isExpanded(index));
        return;
    }
    emit channelClicked(item->Id);
}

bool TformRSS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeChannel->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            // Over empty space nothing stays selected.
            const auto* move = static_cast<QMouseEvent*>(event);
            // The event position is in viewport coordinates, which is what indexAt expects.
            if (!TreeChannel->indexAt(move->position().toPoint()).isValid()) {
                TreeChannel->clearSelection();
                // Both the selection and the current index are cleared, because the hover handler
                // set both.
                TreeChannel->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
            }
        } else if (event->type() == QEvent::ContextMenu) {
            const auto* menu = static_cast<QContextMenuEvent*>(event);
            const QModelIndex index = TreeChannel->indexAt(menu->pos());
            if (index.isValid()) {
                // Right-clicking selects the node under the pointer, so the user can see which
                // node the menu applies to.
                TreeChannel->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            } else {
                TreeChannel->clearSelection();
            }
            preparePopup(index);
            popTree->popup(menu->globalPos());
            // Returning true consumes the event, so the tree's own context-menu handling does not
            // run.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TformRSS::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace feeds
