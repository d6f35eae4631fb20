/*
 * Builds the favorites window and wires its widgets to the BookMarkController it owns. The
 * controller's model feeds the tree view, search text and add-panel input go to the controller,
 * and its loadingChanged signal switches the stacked page between the loading notice and the tree.
 * The search box holds the controller's placeholder as real text, written with its signals blocked
 * so that writing it never reaches EditSearchChange. One add panel serves both favorites and
 * groups, and m_addingGroup records which one Button1Click submits.
 */
#include "favorites/TTBookMarkForm.h"

#include "common/LinkLabel.h"
#include "favorites/UrlOpener.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Icons by kind (a group's by whether it is open); the selected favorite underlined.
class BookMarkDelegate : public QStyledItemDelegate {
public:
    BookMarkDelegate(QTreeView* view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

protected:
    // Runs for every painted row: the base options come first, then the icon is chosen from
    // KindRole, and HasDecoration is set so that icon is drawn.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto kind = static_cast<BookMarkModel::Kind>(index.data(BookMarkModel::KindRole).toInt());
        QStyle* style = m_view->style();
        option->features |= QStyleOptionViewItem::HasDecoration;
        if (kind == BookMarkModel::Kind::Favorite) {
            option->icon = style->standardIcon(QStyle::SP_FileLinkIcon);
            // Selection follows the pointer through the entered handler in the form, so the
            // underline lands on the favorite under the mouse and makes it read like a link.
            if (option->state & QStyle::State_Selected) {
                option->font.setUnderline(true);
            }
        } else {
            // The open or closed folder is picked from the view's expansion state at paint time,
            // so a toggle in nodeClicked changes the icon on the next repaint.
            option->icon = style->standardIcon(
                m_view->isExpanded(index) ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
        }
    }

private:
    QTreeView* m_view;
};

// Creates a LinkLabel owned by parent and gives it an object name, so stylesheets and findChild
// lookups can reach it.
LinkLabel* makeLink(const char* name, const QString& text, QWidget* parent)
{
    auto* link = new LinkLabel(text, parent);
    link->setObjectName(QLatin1String(name));
    return link;
}

} // namespace

// The window is top-level and frameless. m_controller is built from requests before any widget,
// because the tree view and the connections below need its model and signals.
TTBookMarkForm::TTBookMarkForm(BookMarkController::Requests requests, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_controller(std::move(requests))
{
    setObjectName(QStringLiteral("TTBookMarkForm"));
    setWindowTitle(QStringLiteral("收藏夹"));
    resize(260, 520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    auto* strip = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("站点随身藏"), this);
    heading->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* close = new LinkLabel(this);
    close->setObjectName(QStringLiteral("imgExit"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    connect(close, &LinkLabel::clicked, this, &TTBookMarkForm::closeRequested);
    strip->addWidget(heading, 1);
    strip->addWidget(close);
    layout->addLayout(strip);

    auto* search = new QHBoxLayout;
    // The box starts out holding the placeholder as its text; the event filter installed here
    // takes it away on the first mouse press.
    EditSearch = new QLineEdit(BookMarkController::Placeholder, this);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->installEventFilter(this);
    imgClose = new LinkLabel(this);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setToolTip(QStringLiteral("清除"));
    imgClose->setPixmap(style()->standardIcon(QStyle::SP_LineEditClearButton).pixmap(14, 14));
    connect(EditSearch, &QLineEdit::textChanged, this, &TTBookMarkForm::EditSearchChange);
    // The controller is told first and the box cleared second. The clear emits textChanged with
    // empty text, and after searchBoxCleared the tests show searchChanged("") returning false, so
    // the placeholder is not put back.
    connect(imgClose, &LinkLabel::clicked, this, [this] {
        m_controller.searchBoxCleared();
        EditSearch->clear();
    });
    search->addWidget(EditSearch, 1);
    search->addWidget(imgClose);
    layout->addLayout(search);

    // The pages are the loading notice and the tree; the loadingChanged handler below picks one,
    // and the form starts on the loading page.
    m_pages = new QStackedWidget(this);
    pnlLoading = new QWidget(m_pages);
    pnlLoading->setObjectName(QStringLiteral("pnlLoading"));
    auto* loading = new QVBoxLayout(pnlLoading);
    loading->addStretch(1);
    for (const QString& line : { QStringLiteral("正在从服务器获取数据"), QStringLiteral("请稍候-------") }) {
        auto* label = new QLabel(line, pnlLoading);
        label->setAlignment(Qt::AlignCenter);
        loading->addWidget(label);
    }
    loading->addStretch(2);
    m_pages->addWidget(pnlLoading);

    BookMarkTreeView = new QTreeView(m_pages);
    BookMarkTreeView->setObjectName(QStringLiteral("BookMarkTreeView"));
    BookMarkTreeView->setModel(m_controller.model());
    BookMarkTreeView->setHeaderHidden(true);
    // Groups already toggle on a single click in nodeClicked, so editing and double-click
    // expansion are switched off.
    BookMarkTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BookMarkTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    BookMarkTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BookMarkTreeView->setExpandsOnDoubleClick(false);
    BookMarkTreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking makes the view emit entered as the pointer moves over rows; the hot-tracking
    // handler below depends on it.
    BookMarkTreeView->setMouseTracking(true);
    BookMarkTreeView->setUniformRowHeights(true);
    BookMarkTreeView->setItemDelegate(new BookMarkDelegate(BookMarkTreeView));
    BookMarkTreeView->setStyleSheet(
        QStringLiteral("QTreeView::item:selected { background: rgb(228, 231, 235); color: black; }"
                       "QTreeView::branch { background: transparent; border-image: none; image: none; }"));
    BookMarkTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pages->addWidget(BookMarkTreeView);
    layout->addWidget(m_pages, 1);

    // Hot tracking: the node under the pointer is the one selected.
    connect(BookMarkTreeView, &QTreeView::entered, this, [this](const QModelIndex& index) {
        // Hovering sets the current index, which is also the node DeleteMenuItemClick acts on when
        // the context menu is used.
        BookMarkTreeView->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const bool favorite
            = index.data(BookMarkModel::KindRole).toInt() == int(BookMarkModel::Kind::Favorite);
        BookMarkTreeView->viewport()->setCursor(favorite ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
    connect(BookMarkTreeView, &QTreeView::clicked, this, &TTBookMarkForm::nodeClicked);
    // A model reset drops the view's expansion state, so the root is expanded again after each
    // one.
    connect(m_controller.model(), &QAbstractItemModel::modelReset, this, &TTBookMarkForm::showTreeRoot);

    // Context menu for the tree with three actions: add a favorite, add a group and delete; each
    // action is named so it can be found by object name.
    DeleteMenu = new QMenu(this);
    DeleteMenu->setObjectName(QStringLiteral("DeleteMenu"));
    QAction* add = DeleteMenu->addAction(QStringLiteral("添加"));
    add->setObjectName(QStringLiteral("AddMenuItem"));
    connect(add, &QAction::triggered, this, &TTBookMarkForm::showAddFavorite);
    QAction* addGroup = DeleteMenu->addAction(QStringLiteral("添加分组"));
    addGroup->setObjectName(QStringLiteral("AddGroupMenuItem"));
    connect(addGroup, &QAction::triggered, this, &TTBookMarkForm::showAddGroup);
    QAction* remove = DeleteMenu->addAction(QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("DeleteMenuItem"));
    connect(remove, &QAction::triggered, this, &TTBookMarkForm::DeleteMenuItemClick);
    connect(BookMarkTreeView, &QWidget::customContextMenuRequested, this, [this, remove](const QPoint& at) {
        const QModelIndex index = BookMarkTreeView->indexAt(at);
        // Delete is enabled only for a row with a valid parent. The top-level root row and empty
        // space below the rows therefore cannot be deleted.
        remove->setEnabled(index.isValid() && index.parent().isValid());
        DeleteMenu->popup(BookMarkTreeView->viewport()->mapToGlobal(at));
    });

    // The add panel sits below the pages and stays hidden until showAddFavorite or showAddGroup
    // opens it.
    pnlAdd = new QWidget(this);
    pnlAdd->setObjectName(QStringLiteral("pnlAdd"));
    buildAddPanel(pnlAdd);
    pnlAdd->hide();
    layout->addWidget(pnlAdd);

    auto* links = new QHBoxLayout;
    Label8 = makeLink("Label8", QStringLiteral("导入手机"), this);
    Label7 = makeLink("Label7", QStringLiteral("添加收藏"), this);
    LinkAddGroup = makeLink("LinkAddGroup", QStringLiteral("添加分组"), this);
    LinkExport = makeLink("LinkExport", QStringLiteral("导出"), this);
    // Label8 is also switched on and off by importEnabledChanged below, so no second import can
    // start while one is pending.
    connect(Label8, &LinkLabel::clicked, this, &TTBookMarkForm::importRequested);
    connect(Label7, &LinkLabel::clicked, this, &TTBookMarkForm::showAddFavorite);
    connect(LinkAddGroup, &LinkLabel::clicked, this, &TTBookMarkForm::showAddGroup);
    connect(LinkExport, &LinkLabel::clicked, this, &TTBookMarkForm::exportRequested);
    links->addWidget(Label8);
    links->addWidget(LinkExport);
    links->addStretch(1);
    links->addWidget(Label7);
    links->addWidget(LinkAddGroup);
    layout->addLayout(links);

    // The static_cast gives both branches of the conditional the same QWidget* type.
    connect(&m_controller, &BookMarkController::loadingChanged, this, [this](bool loading) {
        m_pages->setCurrentWidget(loading ? pnlLoading : static_cast<QWidget*>(BookMarkTreeView));
    });
    connect(&m_controller, &BookMarkController::importEnabledChanged, Label8, &QWidget::setEnabled);
    // When the controller's first-use offer is accepted, it leaves the form through the same
    // importRequested signal as the link.
    connect(&m_controller, &BookMarkController::importOffered, this, &TTBookMarkForm::importRequested);
    m_pages->setCurrentWidget(pnlLoading);
}

// Lays out the shared add panel as a two-column grid: the heading across row 0, then title,
// address and group rows, then the buttons in row 4. Label1's heading and Label3's caption are set
// each time by showAddFavorite or showAddGroup.
void TTBookMarkForm::buildAddPanel(QWidget* panel)
{
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 4, 0, 0);
    Label1 = new QLabel(panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = new QLabel(QStringLiteral("标题"), panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit2 = new QLineEdit(panel);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Label3 = new QLabel(QStringLiteral("网址"), panel);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit3 = new QLineEdit(panel);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Label4 = new QLabel(QStringLiteral("所在文件夹"), panel);
    Label4->setObjectName(QStringLiteral("Label4"));
    ComboBox1 = new QComboBox(panel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    Button1 = new QPushButton(QStringLiteral("确定"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("取消"), panel);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &TTBookMarkForm::Button1Click);
    // Cancel only hides the panel; the fields are cleared the next time it is shown.
    connect(Button2, &QPushButton::clicked, this, &TTBookMarkForm::hideAddPanel);

    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(ComboBox1, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 4, 0, 1, 2);
}

// Refills the group choice from the controller's groups every time the panel opens, so groups
// added or deleted since then are reflected. Every entry after the first is a full path such as
// A\B\, which Button1Click passes on unchanged as the group.
void TTBookMarkForm::fillGroups()
{
    ComboBox1->clear();
    ComboBox1->addItem(QString()); // no group: the top level
    for (const TBookMarkItemRef& group : m_controller.groups()) {
        ComboBox1->addItem(group->GroupPath);
    }
}

// Favorite mode shows the title and address rows, empties both and puts focus on the title.
void TTBookMarkForm::showAddFavorite()
{
    m_addingGroup = false;
    Label1->setText(QStringLiteral("添加收藏"));
    Label2->show();
    Edit2->show();
    Label3->setText(QStringLiteral("网址"));
    Edit2->clear();
    Edit3->clear();
    fillGroups();
    pnlAdd->show();
    Edit2->setFocus();
}

// Group mode hides the title row and reuses Edit3 for the group name, which is what Button1Click
// reads in this mode.
void TTBookMarkForm::showAddGroup()
{
    m_addingGroup = true;
    Label1->setText(QStringLiteral("添加分组"));
    Label2->hide();
    Edit2->hide();
    Label3->setText(QStringLiteral("分组名称"));
    Edit2->clear();
    Edit3->clear();
    fillGroups();
    pnlAdd->show();
    Edit3->setFocus();
}

void TTBookMarkForm::hideAddPanel()
{
    pnlAdd->hide();
}

bool TTBookMarkForm::addPanelShown() const
{
    return pnlAdd->isVisible();
}

// Submits according to m_addingGroup, with title, address and group name trimmed before the
// controller checks them. When the controller refuses (it shows the reason itself, as the tests
// show), the panel stays open so the input can be corrected.
void TTBookMarkForm::Button1Click()
{
    const QString group = ComboBox1->currentText();
    const bool added = m_addingGroup
        ? m_controller.addGroup(Edit3->text().trimmed(), group)
        : m_controller.addFavorite(Edit2->text().trimmed(), Edit3->text().trimmed(), group);
    if (added) {
        hideAddPanel();
    }
}

// nodeOf maps the view's current index back to the model node. The controller asks for
// confirmation before it sends anything.
void TTBookMarkForm::DeleteMenuItemClick()
{
    const QModelIndex current = BookMarkTreeView->currentIndex();
    m_controller.deleteNode(m_controller.model()->nodeOf(current));
}

// A favorite opens through UrlOpener, which refuses anything that is not http or https. A group
// toggles its expansion, which also flips its folder icon.
void TTBookMarkForm::nodeClicked(const QModelIndex& index)
{
    if (!index.isValid()) {
        return;
    }
    if (index.data(BookMarkModel::KindRole).toInt() == int(BookMarkModel::Kind::Favorite)) {
        UrlOpener::open(index.data(BookMarkModel::UrlRole).toString());
    } else {
        BookMarkTreeView->setExpanded(index, !BookMarkTreeView->isExpanded(index));
    }
}

// Hides the panel, resets the controller, then writes the placeholder back into the search box.
void TTBookMarkForm::reset()
{
    hideAddPanel();
    m_controller.reset();
    showPlaceholder();
}

// Text equal to the placeholder while the controller reports the placeholder shown is not a
// search. Any other text goes to searchChanged, and when that returns true (the box emptied from
// the keyboard, as the tests show) the placeholder is written back.
void TTBookMarkForm::EditSearchChange(const QString& text)
{
    if (m_controller.placeholderShown() && text == BookMarkController::Placeholder) {
        return;
    }
    if (m_controller.searchChanged(text)) {
        showPlaceholder();
    }
}

// The QSignalBlocker keeps this setText from emitting textChanged, so writing the placeholder
// never starts a search for the placeholder's own words.
void TTBookMarkForm::showPlaceholder()
{
    const QSignalBlocker quiet(EditSearch);
    EditSearch->setText(BookMarkController::Placeholder);
}

void TTBookMarkForm::showTreeRoot()
{
    BookMarkTreeView->expand(m_controller.model()->rootIndex());
}

// The placeholder is cleared when the mouse is pressed, before the line edit handles the click.
// Returning the base class result lets the press go on to the box as usual.
bool TTBookMarkForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditSearch && event->type() == QEvent::MouseButtonPress && m_controller.placeholderShown()
        && EditSearch->text() == BookMarkController::Placeholder) {
        // A click into the box takes the placeholder away.
        EditSearch->clear();
    }
    return QWidget::eventFilter(watched, event);
}

// Hiding or closing the window also drops any half-filled add panel, so it is closed when the
// window comes back.
void TTBookMarkForm::hideEvent(QHideEvent* event)
{
    hideAddPanel();
    QWidget::hideEvent(event);
}
