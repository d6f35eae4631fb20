/*
 * Drives the contact tree through a real controller and the binding's single instance with no
 * connection. SetUp builds the window, the view and the search box first, then starts a session
 * and lists five sample records into the book. The tests then check the group's title and row
 * order, search filtering, which context-menu entries each selection allows, the hover and click
 * signals, Ctrl multi-selection and the empty tree after sign-out. TearDown drops the window,
 * which owns the controller, before the binding instance is destroyed, so each test gets a fresh
 * binding.
 */
#include "ContactSamples.h"
#include "Screenshot.h"
#include "WaitFor.h"

#include "contacts/ContactController.h"
#include "net/TQeluInterface.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The shared sample builder, called with an id, a last name and a first name.
const auto contact = sampleContact;

// The tree as the main panel holds it: the controller's view under a search box, with the
// real binding (its engine loaded, no connection).
class ContactControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The binding is a single process-wide instance, destroyed again in TearDown.
        binding = TQeluInterface::instance();
        ASSERT_TRUE(binding->isLoaded());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        search = new QLineEdit(window.get());
        search->setObjectName(QStringLiteral("editSearch"));
        layout->addWidget(search);
        controller = new ContactController(*binding, window.get());
        // The view comes from the controller, so its model, menu and mouse handling are the
        // controller's.
        view = controller->createTreeView(window.get());
        controller->setSearchBox(search);
        layout->addWidget(view);
        window->resize(240, 420);
        window->show();
        QApplication::processEvents();
        // The picture folder already stands: no picture request at the first record.
        QDir(home.path()).mkpath(QStringLiteral("demo/headimage"));
        controller->startSession(QStringLiteral("demo"), home.filePath(QStringLiteral("demo")));
        ContactBook& book = controller->book();
        const std::pair<const char*, const char*> names[]
            = { { "张", "三" }, { "李", "四" }, { "王", "五" }, { "赵", "六" }, { "陈", "七" } };
        // Pre-increment makes the ids 101 to 105 in list order: 张三 101, 李四 102, 王五 103.
        int id = 100;
        for (const auto& [last, first] : names) {
            const RContactItem record = contact(++id, QString::fromUtf8(last), QString::fromUtf8(first));
            book.listRecord(&record);
        }
        // A null record is the end of the list; after it the group shows the final count.
        book.listRecord(nullptr);
    }
    void TearDown() override
    {
        // The window owns the controller and goes before the binding instance is destroyed.
        window.reset();
        TQeluInterface::destroyInstance();
    }

    QModelIndex rowOf(const QString& text) const
    {
        // Looks only among the contact group's children and matches the display text; an invalid
        // index comes back when no row matches.
        const QModelIndex group = controller->model().groupIndex();
        for (int row = 0; row < controller->model().rowCount(group); ++row) {
            const QModelIndex index = controller->model().index(row, 0, group);
            if (index.data().toString() == text) {
                return index;
            }
        }
        return {};
    }
    QPoint centerOf(const QModelIndex& index) const { return view->visualRect(index).center(); }
    QStringList visibleMenuEntries()
    {
        // preparePopupMenu sets each action's visibility from the current selection, so it is
        // called before the actions are read.
        controller->preparePopupMenu();
        QStringList out;
        for (QAction* action : controller->contextMenu()->actions()) {
            if (action->isVisible()) {
                out.append(action->text());
            }
        }
        return out;
    }

    QTemporaryDir home;
    TQeluInterface* binding = nullptr;
    std::unique_ptr<QWidget> window;
    QLineEdit* search = nullptr;
    ContactController* controller = nullptr;
    ContactTreeView* view = nullptr;
};

TEST_F(ContactControllerTest, TheFullBookShowsOpenAndSortedAndTheSearchOpensAndClosesTheGroup)
{
    const QModelIndex group = controller->model().groupIndex();
    EXPECT_EQ(view->objectName(), QStringLiteral("TreeView1"));
    EXPECT_TRUE(view->isExpanded(group));
    // The title carries the contact count, with spaces inside the parentheses.
    EXPECT_EQ(group.data().toString(), QStringLiteral("通讯录好友( 5 )"));
    // Rows follow the pinyin of the names (chen, li, wang, zhang, zhao), not the order they were
    // listed in.
    EXPECT_EQ(controller->model().index(0, 0, group).data().toString(), QStringLiteral("陈七"));
    EXPECT_EQ(controller->model().index(4, 0, group).data().toString(), QStringLiteral("赵六"));
    qelutest::saveScreenshot(window.get(), QStringLiteral("ContactTree"));

    // "zs" are the initials of 张三 alone, so one row remains and the group is opened to show it.
    QTest::keyClicks(search, QStringLiteral("zs"));
    EXPECT_EQ(controller->model().rowCount(group), 1);
    EXPECT_TRUE(view->isExpanded(controller->model().groupIndex()));
    // Clearing the search brings all five rows back.
    search->clear();
    EXPECT_EQ(controller->model().rowCount(controller->model().groupIndex()), 5);
    EXPECT_FALSE(view->isExpanded(controller->model().groupIndex()))
        << "a cleared search leaves the group closed";
}

TEST_F(ContactControllerTest, ContextMenuOffersWhatTheSelectionAllows)
{
    view->selectionModel()->clearSelection();
    // With nothing selected only adding a contact is offered.
    EXPECT_EQ(visibleMenuEntries(), QStringList { QStringLiteral("添加好友") });

    view->selectionModel()->select(rowOf(QStringLiteral("张三")), QItemSelectionModel::ClearAndSelect);
    // One contact allows editing its card and deleting it.
    EXPECT_EQ(visibleMenuEntries(),
        (QStringList { QStringLiteral("编辑好友名片"), QStringLiteral("删除选定好友") }));

    view->selectionModel()->select(rowOf(QStringLiteral("李四")), QItemSelectionModel::Select);
    // With two contacts selected editing drops out and only deleting stays.
    EXPECT_EQ(visibleMenuEntries(), QStringList { QStringLiteral("删除选定好友") });

    view->selectionModel()->select(controller->model().groupIndex(), QItemSelectionModel::ClearAndSelect);
    // The group row alone offers nothing.
    EXPECT_TRUE(visibleMenuEntries().isEmpty());

    // "删除选定好友" asks for the selected contacts.
    QSignalSpy deletes(controller, &ContactController::deleteContactsRequested);
    view->selectionModel()->select(rowOf(QStringLiteral("张三")), QItemSelectionModel::ClearAndSelect);
    view->selectionModel()->select(rowOf(QStringLiteral("王五")), QItemSelectionModel::Select);
    controller->contextMenu()->findChild<QAction*>(QStringLiteral("MenuDeleteFriend"))->trigger();
    ASSERT_EQ(deletes.size(), 1);
    // The signal carries the ids as one list; it is sorted because the order of the selected rows
    // is not fixed.
    QList<int> ids = deletes.first().first().value<QList<int>>();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int> { 101, 103 }));
}

TEST_F(ContactControllerTest, PointerAndClicksFollowTheMouseRules)
{
    QSignalSpy hovered(controller, &ContactController::contactHovered);
    QSignalSpy stopped(controller, &ContactController::hoverStopped);
    QSignalSpy edits(controller, &ContactController::editContactRequested);

    const QModelIndex li = rowOf(QStringLiteral("李四"));
    QTest::mouseMove(view->viewport(), centerOf(li));
    // Hovering is reported after a delay rather than at once, so the test waits for the signal.
    ASSERT_TRUE(qelutest::waitFor([&] { return hovered.size() == 1; }));
    EXPECT_EQ(hovered.first().at(0).toInt(), 102);
    const QRect row = hovered.first().at(1).toRect();
    // The reported rectangle starts at the viewport's left edge and the row's top, in global
    // coordinates.
    EXPECT_EQ(row.topLeft(), view->viewport()->mapToGlobal(QPoint(0, view->visualRect(li).top())));
    EXPECT_EQ(view->selectionModel()->selectedIndexes(), QModelIndexList { li })
        << "the hovered row is selected";

    // Moving onto the group row ends hovering.
    QTest::mouseMove(view->viewport(), centerOf(controller->model().groupIndex()));
    ASSERT_TRUE(qelutest::waitFor([&] { return stopped.size() == 1; }));

    // A click on a contact opens its card for editing.
    const QModelIndex wang = rowOf(QStringLiteral("王五"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centerOf(wang));
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().first().toInt(), 103);

    // A click on the group closes and opens it.
    const QModelIndex group = controller->model().groupIndex();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centerOf(group));
    EXPECT_FALSE(view->isExpanded(group));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centerOf(group));
    EXPECT_TRUE(view->isExpanded(group));
}

TEST_F(ContactControllerTest, CtrlBuildsAMultipleSelectionWithoutTheGroupAndWithoutHover)
{
    QSignalSpy hovered(controller, &ContactController::contactHovered);
    QSignalSpy edits(controller, &ContactController::editContactRequested);
    const QModelIndex group = controller->model().groupIndex();
    // The group is selected first to show that a Ctrl click drops it from the selection.
    view->selectionModel()->select(group, QItemSelectionModel::ClearAndSelect);
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, Qt::ControlModifier, centerOf(rowOf(QStringLiteral("张三"))));
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, Qt::ControlModifier, centerOf(rowOf(QStringLiteral("赵六"))));
    EXPECT_FALSE(view->selectionModel()->isSelected(group));
    EXPECT_EQ(controller->selectedContactIds().size(), 2);
    EXPECT_TRUE(view->hasMultipleSelection());
    // Ctrl clicks select without opening any card.
    EXPECT_TRUE(edits.isEmpty());
    qelutest::saveScreenshot(window.get(), QStringLiteral("ContactTreeMultipleSelection"));

    // With more than one row selected the pointer selects nothing.
    QTest::mouseMove(view->viewport(), centerOf(rowOf(QStringLiteral("李四"))));
    QApplication::processEvents();
    EXPECT_TRUE(hovered.isEmpty());
    EXPECT_EQ(controller->selectedContactIds().size(), 2);
}

TEST_F(ContactControllerTest, SigningOutEmptiesTheTree)
{
    // endSession removes even the group row; a new session shows the group again with a count of
    // zero.
    controller->endSession();
    EXPECT_EQ(controller->model().rowCount(), 0);
    controller->startSession(QStringLiteral("other"), home.filePath(QStringLiteral("other")));
    EXPECT_EQ(controller->model().groupIndex().data().toString(), QStringLiteral("通讯录好友( 0 )"));
}

} // namespace
