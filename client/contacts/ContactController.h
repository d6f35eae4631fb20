#pragma once
// The contact feature of the main window. TQeLuForm creates it, hands it the main panel's
// search box and puts its tree view (TreeView1) into the panel, and calls startSession()
// and endSession() at sign-in and sign-out. It owns the address book (ContactBook: the
// events, the node list, the tree model), the view and its context menu.
//
// Entry points for the contact windows (the contact card, deletion, the personal card, the
// hover card) -- they connect to the request signals and register their windows:
//
//   requestAddContact()          -> addContactRequested()       "添加好友" (lblAdd, menu)
//   requestEditContact(id)       -> editContactRequested(id)    a click on a contact row,
//                                                                "编辑好友名片"
//   requestDeleteContacts(ids)   -> deleteContactsRequested(ids) "删除选定好友" (the
//                                   selected contacts); removeContacts(ids) takes them off
//                                   the tree once the deletion is sent
//   requestMyCard()              -> myCardRequested()           "我的名片"
//   contactHovered(id, row)      the pointer came onto a contact row (row: its rectangle
//                                on the screen): the hover card waits its 500 ms, then shows
//   hoverStopped()               the pointer went onto the group row or left the tree:
//                                stop waiting (a shown hover card stays)
//   setHoverCard(w), setContactCard(w)  the windows the tree closes on a click and a search
//
// The book's signals carry the rest: addConfirmed/updateConfirmed (an add or update went
// through -- the card that sent it closes; the service also reports another session's
// changes this way, so a card should close only for its own request), detailForCard (a
// detail nobody in the tree waited for), photoArrived, batchCounted.

#include "contacts/ContactBook.h"
#include "contacts/ContactTreeView.h"

#include <QObject>
#include <QPointer>

class QLineEdit;
class QMenu;
class QAction;
class QWidget;
class TQeluInterface;

class ContactController : public QObject {
    Q_OBJECT
public:
    ContactController(TQeluInterface& binding, QWidget* mainWindow);
    ~ContactController() override;

    ContactBook& book() { return *m_book; }
    ContactTreeModel& model() { return m_book->model(); }
    ContactTreeView* treeView() const { return m_view.data(); }

    // The tree view (objectName "TreeView1") as a child of parent; made once.
    ContactTreeView* createTreeView(QWidget* parent);
    // The search box (editSearch): every change of its text runs the search.
    void setSearchBox(QLineEdit* box);

    // Sign-in (before the address book is requested) and sign-out.
    void startSession(const QString& user, const QString& userFolder);
    void endSession();

    // The search of the search box's text: the hover card closes, the group's rows become
    // the matching contacts, sorted; the group opens for a filter and closes without one;
    // the first row is selected.
    void applySearch();

    QList<int> selectedContactIds() const;
    void removeContacts(const QList<int>& ids);

    void setHoverCard(QWidget* card) { m_hoverCard = card; }
    void setContactCard(QWidget* card) { m_contactCard = card; }

    void requestAddContact();
    void requestEditContact(int id);
    void requestDeleteContacts(const QList<int>& ids);
    void requestMyCard();

    // The context menu (PopupMenu1) as it would open now (PopupMenu1Popup).
    QMenu* contextMenu() const { return m_menu; }
    void preparePopupMenu();

signals:
    void addContactRequested();
    void editContactRequested(int id);
    void deleteContactsRequested(const QList<int>& ids);
    void myCardRequested();
    void contactHovered(int id, const QRect& rowOnScreen);
    void hoverStopped();

private:
    void buildMenu();
    void rowClicked(const QModelIndex& index);
    void hoveredRowChanged(const QModelIndex& index, const QRect& rowOnScreen);
    void listCompleted();
    void hideHoverCard();

    QWidget* m_mainWindow;
    std::unique_ptr<ContactBook> m_book;
    QPointer<ContactTreeView> m_view;
    QPointer<QLineEdit> m_searchBox;
    QPointer<QWidget> m_hoverCard;
    QPointer<QWidget> m_contactCard;
    QMenu* m_menu = nullptr;
    QAction* MenuSendMessage = nullptr;
    QAction* MenuChat = nullptr;
    QAction* MenuAddAsFriend = nullptr;
    QAction* MenuModifyFriend = nullptr;
    QAction* MenuDeleteFriend = nullptr;
    QAction* MenuAdd = nullptr;
};
