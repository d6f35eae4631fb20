/*
 * Tests how LoginPrefill turns remembered logins into the sign-in panel's fields and follows the
 * user's edits, and how CommandLine parses its positional arguments and a password read from
 * standard input. The helpers build RLastLogin records and a Contents whose latest entry is the
 * last record passed in, so each case decides which account fills the panel. Parameterised rows
 * check how the latest account maps onto the fields. The plain tests cover an empty list, typing a
 * name, selecting an item and the auto-login box.
 */
#include "main/LoginPrefill.h"
#include "main/CommandLine.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The key and the user name are both set from the name, so two records built with the same name
// also share a key.
RLastLogin account(const QString& name, int mode, const QString& password, bool remember, bool autoLogin)
{
    RLastLogin record;
    record.key = name;
    record.userName = name;
    record.loginMode = mode;
    record.password = password;
    record.rememberPassword = remember;
    record.autoLogin = autoLogin;
    return record;
}

// The list is taken by value and its last record becomes latest; an empty list leaves latest
// untouched.
LastLoginFile::Contents contentsOf(QList<RLastLogin> records)
{
    LastLoginFile::Contents contents;
    contents.records = records;
    if (!records.isEmpty()) {
        contents.latest = records.last();
    }
    return contents;
}

// One case: the latest account and the fields the prefill should show; start is the expected
// startSignIn, and focusUserName is expected to be its opposite.
struct PrefillRow {
    const char* name;
    RLastLogin latest;
    QString userName;
    QString password;
    bool remember;
    bool autoLogin;
    bool start;
};

// gtest prints only the row's name in test names and failure output, not the struct's bytes.
void PrintTo(const PrefillRow& row, std::ostream* out)
{
    *out << row.name;
}

class LoginPrefillTest : public testing::TestWithParam<PrefillRow> { };

TEST_P(LoginPrefillTest, FillsThePanelFromTheLatestAccount)
{
    const PrefillRow& row = GetParam();
    const RLastLogin other = account(QStringLiteral("other"), 0, QString(), false, false);
    // The latest account is passed twice after "other", and two items are expected, so the two
    // identical records should count as one item.
    const auto prefill = LoginPrefill::fromAccounts(contentsOf({ other, row.latest, row.latest }));
    EXPECT_EQ(prefill.userName, row.userName);
    EXPECT_EQ(prefill.password, row.password);
    EXPECT_EQ(prefill.rememberPassword, row.remember);
    EXPECT_EQ(prefill.autoLogin, row.autoLogin);
    EXPECT_EQ(prefill.startSignIn, row.start);
    EXPECT_EQ(prefill.focusUserName, !row.start);
    // The two items are "other" and the row's account.
    EXPECT_EQ(prefill.items.size(), 2);
}

// Auto-login starts the sign-in only when a password is remembered: "AutoLoginWithoutPassword"
// keeps both boxes ticked but expects start false, so the user name box gets the focus instead.
INSTANTIATE_TEST_SUITE_P(Rows, LoginPrefillTest,
    testing::Values(PrefillRow { "NothingRemembered", account("bob", 0, {}, false, false), "bob", {}, false,
                        false, false },
        PrefillRow {
            "RememberedPassword", account("bob", 0, "pw", true, false), "bob", "pw", true, false, false },
        PrefillRow { "AutoLogin", account("bob", 0, "pw", true, true), "bob", "pw", true, true, true },
        PrefillRow {
            "AutoLoginWithoutPassword", account("bob", 0, {}, true, true), "bob", {}, true, true, false }),
    [](const testing::TestParamInfo<PrefillRow>& info) { return std::string(info.param.name); });

TEST(LoginPrefillTest, NoAccountsGiveAnEmptyPanel)
{
    // Default-constructed contents give no items and no name, do not start a sign-in, and put the
    // focus in the user name box.
    const auto prefill = LoginPrefill::fromAccounts({});
    EXPECT_TRUE(prefill.items.isEmpty());
    EXPECT_TRUE(prefill.userName.isEmpty());
    EXPECT_FALSE(prefill.startSignIn);
    EXPECT_TRUE(prefill.focusUserName);
}

TEST(LoginPrefillTest, TypingANameNotInTheListClearsPasswordAndBoxes)
{
    auto prefill = LoginPrefill::fromAccounts(
        contentsOf({ account("alice", 0, "pa", true, false), account("alice", 0, "pa", true, false) }));
    // typedUserName returns whether it changed the panel: "alice" is listed, so it returns false
    // and keeps "pa"; "alic" is not listed, so it returns true and clears the password and both
    // boxes.
    EXPECT_FALSE(prefill.typedUserName(QStringLiteral("alice")));
    EXPECT_EQ(prefill.password, QStringLiteral("pa"));
    EXPECT_TRUE(prefill.typedUserName(QStringLiteral("alic")));
    EXPECT_TRUE(prefill.password.isEmpty());
    EXPECT_FALSE(prefill.rememberPassword);
    EXPECT_FALSE(prefill.autoLogin);
}

TEST(LoginPrefillTest, SelectingAnItemFillsEveryField)
{
    auto prefill = LoginPrefill::fromAccounts(contentsOf({ account("alice", 0, "pa", true, true),
        account("bob", 0, {}, false, false), account("bob", 0, {}, false, false) }));
    // Items are picked by position, and index 0 is alice; index 5 is past the two items and should
    // leave every field as it was.
    prefill.selectItem(0);
    EXPECT_EQ(prefill.userName, QStringLiteral("alice"));
    EXPECT_EQ(prefill.password, QStringLiteral("pa"));
    EXPECT_TRUE(prefill.autoLogin);
    prefill.selectItem(5);
    EXPECT_EQ(prefill.userName, QStringLiteral("alice"));
}

TEST(LoginPrefillTest, AutoLoginTicksRememberPassword)
{
    // On a default LoginPrefill, ticking auto-login also ticks remember password, and unticking it
    // leaves remember ticked.
    LoginPrefill prefill;
    prefill.setAutoLogin(true);
    EXPECT_TRUE(prefill.rememberPassword);
    prefill.setAutoLogin(false);
    EXPECT_TRUE(prefill.rememberPassword);
}

TEST(CommandLineTest, TakesUserPasswordTitleAndAddressInOrder)
{
    // The positional order is user, password, feed title, feed address. Two arguments give a
    // sign-in without a feed, four add the feed, and the title may hold a space and non-Latin
    // text.
    const auto none = CommandLine::parse({});
    EXPECT_FALSE(none.hasArguments());
    const auto two = CommandLine::parse({ QStringLiteral("demo"), QStringLiteral("pw") });
    EXPECT_TRUE(two.hasArguments());
    EXPECT_FALSE(two.hasFeed());
    const auto four = CommandLine::parse({ QStringLiteral("demo"), QStringLiteral("pw"),
        QStringLiteral("新闻 标题"), QStringLiteral("http://a/b.xml") });
    EXPECT_EQ(four.feedTitle, QStringLiteral("新闻 标题"));
    EXPECT_EQ(four.feedAddress, QStringLiteral("http://a/b.xml"));
    EXPECT_TRUE(four.hasFeed());
}

TEST(CommandLineTest, PasswordFromStandardInputKeepsItOffTheCommandLine)
{
    // With --password-stdin no password is taken from the arguments, so the other three
    // positionals fill user, title and address.
    auto line = CommandLine::parse({ QStringLiteral("--password-stdin"), QStringLiteral("demo"),
        QStringLiteral("新闻"), QStringLiteral("http://a/b.xml") });
    EXPECT_TRUE(line.passwordOnInput);
    EXPECT_EQ(line.userName, QStringLiteral("demo"));
    EXPECT_EQ(line.feedTitle, QStringLiteral("新闻"));
    EXPECT_EQ(line.feedAddress, QStringLiteral("http://a/b.xml"));
    EXPECT_TRUE(line.password.isEmpty());

    QBuffer input;
    // Only the first line is expected to be read, with its CR LF ending dropped and the inner
    // space kept: "s3cr et\r\nnext line\n" gives "s3cr et".
    input.setData(QByteArray("s3cr et\r\nnext line\n"));
    input.open(QIODevice::ReadOnly);
    line.readPassword(input);
    EXPECT_EQ(line.password, QStringLiteral("s3cr et"));
    EXPECT_TRUE(line.hasArguments());

    // Nothing on the input: no password, the sign-in then asks for one.
    auto empty = CommandLine::parse({ QStringLiteral("--password-stdin"), QStringLiteral("demo") });
    // An opened but empty buffer.
    QBuffer none;
    none.open(QIODevice::ReadOnly);
    empty.readPassword(none);
    EXPECT_TRUE(empty.password.isEmpty());
}

} // namespace
