/*
 * Runs the contact tree of the main window. It owns the address book, creates the tree view and
 * its context menu once, and turns clicks, hovering and menu choices into request signals for the
 * contact windows. Searches filter the book's tree model and then adjust the group row's expansion
 * and the selection. The hover card and the contact card are held only as QPointers, so each is
 * hidden only while it still exists. startSession and endSession clear the hover state before the
 * book changes its session.
 */
#include "contacts/ContactController.h"

#include "common/Prompter.h"
#include "contacts/ContactTreeView.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

// With the main window as its parent, the controller is destroyed along with it. The book is owned
// here through unique_ptr.
ContactController::ContactController(TQeluInterface& binding, QWidget* mainWindow)
    : QObject(mainWindow)
    , m_mainWindow(mainWindow)
    , m_book(std::make_unique<ContactBook>(binding))
{
    // When a list completes, the search runs again and the group opens, so a new list is shown
    // filtered.
    connect(m_book.get(), &ContactBook::listCompleted, this, &ContactController::listCompleted);
    // The book's picture problems are shown to the user as warning messages.
    connect(m_book.get(), &ContactBook::pictureProblem, this, [](const QString& message) {
        Prompter::instance().message(QStringLiteral("QeLu"), message, Prompter::Icon::Warning);
    });
}

ContactController::~ContactController()
{
    // The view goes with its parent; it must not outlive the model it shows.
    if (m_view) {
        m_view->setModel(nullptr);
    }
}

ContactTreeView* ContactController::createTreeView(QWidget* parent)
{
    // Later calls return the first view and ignore the parent they are given.
    if (m_view) {
        return m_view;
    }
    m_view = new ContactTreeView(parent);
    m_view->setContactModel(&m_book->model());
    connect(m_view, &ContactTreeView::rowClicked, this, &ContactController::rowClicked);
    connect(m_view, &ContactTreeView::hoveredRowChanged, this, &ContactController::hoveredRowChanged);
    connect(m_view, &ContactTreeView::pointerLeft, this, &ContactController::hoverStopped);
    // The menu is prepared first so that visibility reflects the current selection. It opens only
    // if at least one action is visible. For example, a single selected group row hides all three
    // visible-capable entries, so no menu appears.
    connect(m_view, &ContactTreeView::contextMenuWanted, this, [this](const QPoint& globalPos) {
        preparePopupMenu();
        if (!m_menu->actions().isEmpty()
            && std::any_of(m_menu->actions().cbegin(), m_menu->actions().cend(),
                [](const QAction* action) { return action->isVisible(); })) {
            m_menu->popup(globalPos);
        }
    });
    // buildMenu needs m_view, because the menu is parented to the view and goes with it.
    buildMenu();
    return m_view;
}

void ContactController::buildMenu()
{
    m_menu = new QMenu(m_view);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char* name, const QString& text) {
        QAction* action = m_menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // Messaging and roster entries belong to a chat this client does not have.
    MenuSendMessage = add("MenuSendMessage", QStringLiteral("发送即时消息"));
    MenuChat = add("MenuChat", QStringLiteral("与该好友聊天"));
    MenuAddAsFriend = add("MenuAddAsFriend", QStringLiteral("添加为好友"));
    MenuModifyFriend = add("MenuModifyFriend", QStringLiteral("编辑好友名片"));
    MenuDeleteFriend = add("MenuDeleteFriend", QStringLiteral("删除选定好友"));
    MenuAdd = add("MenuAdd", QStringLiteral("添加好友"));
    // preparePopupMenu never touches these three, so they stay hidden.
    for (QAction* hidden : { MenuSendMessage, MenuChat, MenuAddAsFriend }) {
        hidden->setVisible(false);
    }
    // Edit acts only when exactly one contact id is selected; with two or more, the click does
    // nothing.
    connect(MenuModifyFriend, &QAction::triggered, this, [this] {
        const QList<int> ids = selectedContactIds();
        if (ids.size() == 1) {
            requestEditContact(ids.first());
        }
    });
    connect(MenuDeleteFriend, &QAction::triggered, this, [this] {
        const QList<int> ids = selectedContactIds();
        if (!ids.isEmpty()) {
            requestDeleteContacts(ids);
        }
    });
    connect(MenuAdd, &QAction::triggered, this, &ContactController::requestAddContact);
}

void ContactController::preparePopupMenu()
{
    // Visibility rules: no selection shows only the add entry; one contact shows edit and delete;
    // one group row shows nothing; two or more selected rows show only delete.
    const QModelIndexList rows = m_view->selectionModel()->selectedIndexes();
    const bool groupSelected = rows.size() == 1 && model().isGroup(rows.first());
    MenuModifyFriend->setVisible(rows.size() == 1 && !groupSelected);
    MenuDeleteFriend->setVisible(rows.size() >= 2 || (rows.size() == 1 && !groupSelected));
    MenuAdd->setVisible(rows.isEmpty());
}

void ContactController::setSearchBox(QLineEdit* box)
{
    m_searchBox = box;
    // applySearch reads the stored box rather than the signal's text.
    connect(box, &QLineEdit::textChanged, this, &ContactController::applySearch);
}

void ContactController::startSession(const QString& user, const QString& userFolder)
{
    // The hover state is cleared before the book switches session, so nothing from the previous
    // user's rows stays marked.
    hideHoverCard();
    if (m_view) {
        m_view->clearHoveredRow();
    }
    m_book->startSession(user, userFolder);
}

void ContactController::endSession()
{
    hideHoverCard();
    if (m_view) {
        m_view->clearHoveredRow();
    }
    m_book->endSession();
}

void ContactController::applySearch()
{
    hideHoverCard();
    ContactTreeModel& tree = model();
    // Without the group row there is nothing to filter. The hover card has still been hidden, but
    // the view is left untouched.
    if (!tree.hasGroup()) {
        return;
    }
    // If the box has been destroyed, the QPointer is null and the filter becomes empty, which
    // shows every contact.
    tree.setFilter(m_searchBox ? m_searchBox->text() : QString());
    if (!m_view) {
        return;
    }
    m_view->clearHoveredRow();
    // The group opens for a non-empty filter and closes otherwise; typing "li" opens it, and
    // clearing the box closes it.
    m_view->setExpanded(tree.groupIndex(), !tree.filter().isEmpty());
    m_view->selectionModel()->setCurrentIndex(tree.groupIndex(), QItemSelectionModel::ClearAndSelect);
}

void ContactController::listCompleted()
{
    applySearch();
    if (m_view) {
        // This runs after applySearch, which closes the group when there is no filter; in the
        // other order the fresh list would end up collapsed.
        m_view->expand(model().groupIndex());
    }
}

QList<int> ContactController::selectedContactIds() const
{
    QList<int> ids;
    if (!m_view) {
        return ids;
    }
    // Selected rows without a contact node, such as a group row, add no id.
    for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes()) {
        if (const RContactNode* node = m_book->model().nodeAt(index)) {
            ids.append(node->id);
        }
    }
    return ids;
}

void ContactController::removeContacts(const QList<int>& ids)
{
    for (const int id : ids) {
        m_book->model().removeContact(id);
    }
}

void ContactController::requestAddContact()
{
    emit addContactRequested();
}

void ContactController::requestEditContact(int id)
{
    emit editContactRequested(id);
}

void ContactController::requestDeleteContacts(const QList<int>& ids)
{
    emit deleteContactsRequested(ids);
}

void ContactController::requestMyCard()
{
    emit myCardRequested();
}

void ContactController::rowClicked(const QModelIndex& index)
{
    ContactTreeModel& tree = model();
    // A click on the group row only toggles its expansion, after closing the hover card.
    if (tree.isGroup(index)) {
        hideHoverCard();
        m_view->setExpanded(index, !m_view->isExpanded(index));
        return;
    }
    const RContactNode* node = tree.nodeAt(index);
    if (!node) {
        return;
    }
    const bool hoverShown = m_hoverCard && m_hoverCard->isVisible();
    // A second click on the row whose hover card is showing only closes that card.
    if (index == QModelIndex(m_view->hoveredRow()) && hoverShown) {
        hideHoverCard();
        return;
    }
    // Otherwise both cards close, the row becomes hovered and selected, and the edit request opens
    // the contact card.
    hideHoverCard();
    if (m_contactCard && m_contactCard->isVisible()) {
        m_contactCard->hide();
    }
    m_view->setHoveredRow(index);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    requestEditContact(node->id);
}

void ContactController::hoveredRowChanged(const QModelIndex& index, const QRect& rowOnScreen)
{
    hideHoverCard();
    // A contact row passes its id and screen rectangle on; any other row, including the group row,
    // stops the hover wait.
    if (const RContactNode* node = model().nodeAt(index)) {
        emit contactHovered(node->id, rowOnScreen);
    } else {
        emit hoverStopped();
    }
}

void ContactController::hideHoverCard()
{
    if (m_hoverCard && m_hoverCard->isVisible()) {
        m_hoverCard->hide();
    }
}
