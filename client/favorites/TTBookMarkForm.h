#pragma once
// The favorites window ("收藏夹", heading "站点随身藏"): the service's tree of favorites,
// the search box, the add panel and the links below. It renders what its
// BookMarkController holds and hands the controls' events to it; opening a favorite goes
// through UrlOpener.

#include "favorites/BookMarkController.h"

#include <QWidget>

class LinkLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTreeView;

class TTBookMarkForm : public QWidget {
    Q_OBJECT
public:
    explicit TTBookMarkForm(BookMarkController::Requests requests, QWidget* parent = nullptr);

    BookMarkController& controller() { return m_controller; }

    // The add panel: a favorite (heading "添加收藏") or a group ("添加分组").
    void showAddFavorite();
    void showAddGroup();
    void hideAddPanel();
    bool addPanelShown() const;
    // "确定" of the add panel.
    void Button1Click();
    // "删除" on the current node.
    void DeleteMenuItemClick();
    // A left click on a node: a favorite opens, a group opens or closes.
    void nodeClicked(const QModelIndex& index);
    // Back to the state before the first opening.
    void reset();

signals:
    void closeRequested();
    // "导入手机" (or the first-use offer accepted).
    void importRequested();
    // "导出".
    void exportRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildAddPanel(QWidget* panel);
    void fillGroups();
    void EditSearchChange(const QString& text);
    void showPlaceholder();
    void showTreeRoot();

    BookMarkController m_controller;
    QLineEdit* EditSearch = nullptr;
    LinkLabel* imgClose = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* pnlLoading = nullptr;
    QTreeView* BookMarkTreeView = nullptr;
    QMenu* DeleteMenu = nullptr;
    QWidget* pnlAdd = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    LinkLabel* Label8 = nullptr;
    LinkLabel* Label7 = nullptr;
    LinkLabel* LinkAddGroup = nullptr;
    LinkLabel* LinkExport = nullptr;
    bool m_addingGroup = false;
};
