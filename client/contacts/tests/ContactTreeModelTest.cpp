/*
 * Tests ContactTreeModel, a tree with one group row whose children are address-book contacts.
 * startBook opens the group, and appendContact adds records in arrival order. setFilter both sorts
 * and filters the rows. appendPending and fillContact, removeContact and markUpdated each change a
 * single node, found by id or by service account. A fatal QAbstractItemModelTester watches every
 * change the model makes.
 */
#include "ContactSamples.h"

#include "contacts/ContactTreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const auto contact = sampleContact;

class ContactTreeModelTest : public testing::Test {
protected:
    // Every test starts with an empty, open group.
    void SetUp() override { model.startBook(); }

    // Returns the display texts of the group's visible children in row order, so rows hidden by
    // the filter are left out.
    QStringList rows() const
    {
        QStringList out;
        const QModelIndex group = model.groupIndex();
        for (int row = 0; row < model.rowCount(group); ++row) {
            out.append(model.index(row, 0, group).data().toString());
        }
        return out;
    }
    void book(const QList<RContactItem>& records)
    {
        for (const RContactItem& record : records) {
            model.appendContact(record);
        }
    }

    ContactTreeModel model;
    // In Fatal mode, any breach of the model contract aborts the test at once.
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };
};

TEST_F(ContactTreeModelTest, RecordsAppearUnderTheGroupInArrivalOrderAndCount)
{
    // The group's title carries the contact count, 0 here.
    EXPECT_EQ(model.groupIndex().data().toString(), QStringLiteral("通讯录好友( 0 )"));
    book({ contact(1, QStringLiteral("张"), QStringLiteral("三")),
        contact(2, QStringLiteral("李"), QStringLiteral("四")) });
    EXPECT_EQ(rows(), (QStringList { QStringLiteral("张三"), QStringLiteral("李四") }));
    EXPECT_EQ(model.groupIndex().data().toString(), QStringLiteral("通讯录好友( 2 )"));
    EXPECT_EQ(model.contactCount(), 2);
    const RContactNode* node = model.nodeById(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->displayText, QStringLiteral("张三"));
    EXPECT_EQ(node->mobile, QStringLiteral("13900001"));
    EXPECT_EQ(node->kind, RContactNode::AddressBookContact);
    // Address-book contacts show presence icon 9.
    EXPECT_EQ(model.index(0, 0, model.groupIndex()).data(ContactTreeModel::PresenceIconRole).toInt(), 9);
}

TEST_F(ContactTreeModelTest, SearchSortsByPinyinWithUpdatedContactsFirst)
{
    book({ contact(1, QStringLiteral("张"), QStringLiteral("三")),
        contact(2, QStringLiteral("王"), QStringLiteral("五")),
        contact(3, QStringLiteral("阿"), QStringLiteral("明")),
        contact(4, QStringLiteral("李"), QStringLiteral("四")), contact(5, QStringLiteral("bob"), QString()),
        contact(6, QStringLiteral("Alice"), QString()) });
    // Until a filter is set, rows keep their arrival order. Setting an empty filter sorts them
    // without hiding any.
    model.setFilter(QString());
    // The zh_CN collation puts Chinese names (by pinyin) before Latin ones.
    EXPECT_EQ(rows(),
        (QStringList { QStringLiteral("阿明"), QStringLiteral("李四"), QStringLiteral("王五"),
            QStringLiteral("张三"), QStringLiteral("Alice"), QStringLiteral("bob") }));

    // A contact whose own card changed sorts first at the next search.
    const_cast<RContactNode*>(model.nodeById(2))->serviceAccount = QStringLiteral("wang@qelu.local");
    // markUpdated matches a contact by its service account. An empty account matches none and
    // returns false.
    EXPECT_TRUE(model.markUpdated(QStringLiteral("wang@qelu.local")));
    EXPECT_FALSE(model.markUpdated(QString()));
    model.setFilter(QString());
    // The updated contact moves to the top at the next setFilter.
    EXPECT_EQ(rows().first(), QStringLiteral("王五"));
}

// One search case: its test-name suffix, the text typed, and the rows expected in order.
struct SearchRow {
    const char* name;
    const char* typed;
    QStringList expected;
};

// Prints only the case name, so failure messages stay short.
void PrintTo(const SearchRow& row, std::ostream* os)
{
    *os << row.name;
}

class Search : public ContactTreeModelTest, public testing::WithParamInterface<SearchRow> { };

TEST_P(Search, FindsByDisplayTextAndByInitials)
{
    book({ contact(1, QStringLiteral("张"), QStringLiteral("三")),
        contact(2, QStringLiteral("张"), QStringLiteral("伟")),
        contact(3, QStringLiteral("赵"), QStringLiteral("六")),
        contact(4, QStringLiteral("Li"), QStringLiteral("Lei")) });
    // The typed text is held as UTF-8 bytes. The cases cover initials in either case, a leading
    // initial, a character, Latin text in any case, trimmed blanks, no match, and an empty filter
    // that shows all four rows in sorted order.
    model.setFilter(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(rows(), GetParam().expected);
}

// The lambda turns each case's name into its test-name suffix.
INSTANTIATE_TEST_SUITE_P(ContactTreeModelTest, Search,
    testing::Values(SearchRow { "InitialsUpper", "ZS", { QStringLiteral("张三") } },
        SearchRow { "InitialsLower", "zs", { QStringLiteral("张三") } },
        SearchRow {
            "OneInitial", "z", { QStringLiteral("张三"), QStringLiteral("张伟"), QStringLiteral("赵六") } },
        SearchRow { "Character", "张", { QStringLiteral("张三"), QStringLiteral("张伟") } },
        SearchRow { "LatinIgnoringCase", "lei", { QStringLiteral("LiLei") } },
        SearchRow { "SurroundingBlanks", "  六 ", { QStringLiteral("赵六") } },
        SearchRow { "NoMatch", "xyz", {} },
        SearchRow { "Cleared", "",
            { QStringLiteral("张三"), QStringLiteral("张伟"), QStringLiteral("赵六"),
                QStringLiteral("LiLei") } }),
    [](const testing::TestParamInfo<SearchRow>& info) { return std::string(info.param.name); });

TEST(RContactNodeTest, InitialsCoverCompletePairsOnly)
{
    EXPECT_EQ(RContactNode::initialsOf(QStringLiteral("张三")), QStringLiteral("ZS"));
    // "a张三": the pairs are (a, first byte of 张), (second byte of 张, first of 三); the last byte is alone.
    EXPECT_EQ(RContactNode::initialsOf(QStringLiteral("a张三")).size(), 2);
    // Two Latin characters make one complete pair, which yields a single NUL character.
    EXPECT_EQ(RContactNode::initialsOf(QStringLiteral("ab")), QString(QChar(0)));
    // A single character forms no pair, so it yields no initials.
    EXPECT_TRUE(RContactNode::initialsOf(QStringLiteral("x")).isEmpty());
}

TEST_F(ContactTreeModelTest, PendingAddIsFilledAndTakesItsSortedPlace)
{
    book({ contact(1, QStringLiteral("张"), QStringLiteral("三")),
        contact(2, QStringLiteral("李"), QStringLiteral("四")) });
    model.setFilter(QString());
    // A pending contact is an empty row that counts in the total and stays last until it is
    // filled.
    model.appendPending(9);
    EXPECT_EQ(rows(), (QStringList { QStringLiteral("李四"), QStringLiteral("张三"), QString() }));
    EXPECT_EQ(model.contactCount(), 3);
    // fillContact finds the pending row by its id, fills it, and moves it to its sorted place. An
    // unknown id returns false.
    EXPECT_TRUE(model.fillContact(contact(9, QStringLiteral("陈"), QStringLiteral("一"))));
    EXPECT_EQ(
        rows(), (QStringList { QStringLiteral("陈一"), QStringLiteral("李四"), QStringLiteral("张三") }));
    EXPECT_FALSE(model.fillContact(contact(77, QStringLiteral("无"), QString())));
}

TEST_F(ContactTreeModelTest, RemovingAContactLowersTheCountAndUnknownIdsChangeNothing)
{
    book({ contact(1, QStringLiteral("张"), QStringLiteral("三")),
        contact(2, QStringLiteral("李"), QStringLiteral("四")) });
    // The filter hides 张三, yet removeContact still removes that hidden contact.
    model.setFilter(QStringLiteral("李"));
    EXPECT_TRUE(model.removeContact(1)) << "a contact hidden by the search goes too";
    EXPECT_FALSE(model.removeContact(1));
    EXPECT_FALSE(model.removeContact(42));
    EXPECT_EQ(model.contactCount(), 1);
    EXPECT_EQ(model.groupIndex().data().toString(), QStringLiteral("通讯录好友( 1 )"));
    EXPECT_TRUE(model.removeContact(2));
    EXPECT_TRUE(rows().isEmpty());
    // Once the last contact is removed, no nodes remain.
    EXPECT_EQ(model.nodes().size(), 0u);
}

TEST_F(ContactTreeModelTest, ANewBookForgetsTheOldOne)
{
    book({ contact(1, QStringLiteral("张"), QStringLiteral("三")) });
    model.setFilter(QStringLiteral("张"));
    // startBook drops the contacts and clears the filter.
    model.startBook();
    EXPECT_EQ(model.contactCount(), 0);
    EXPECT_TRUE(model.filter().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    // clear removes even the group row, which leaves groupIndex invalid.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.groupIndex().isValid());
}

} // namespace
