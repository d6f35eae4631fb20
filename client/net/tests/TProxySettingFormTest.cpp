// The connection settings window offscreen: its controls, the box checks when the focus
// leaves, OK, cancel and close, and what it writes.

#include "net/TProxySettingForm.h"
#include "ProxyTestSamples.h"
#include "Screenshot.h"
#include "SystemProxyEnvironment.h"
#include "common/AppPaths.h"
#include "common/FileFieldSecretStore.h"
#include "common/InputChecks.h"
#include "main/LastLoginFile.h"
#include "main/ProxySettingsFile.h"
#include "common/ScriptedPrompter.h"
#include "common/SecretStore.h"
#include "main/tests/FileBytes.h"
#include "net/TLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace {

using qelu::test::fileBytes;
using qelu::test::SystemProxyEnvironment;
using qelu::test::writeBytes;

using qelu::test::BothTypes;
using qelu::test::DigitsOnly;
using qelu::test::NoChinese;

// Stands in for the system keyring: keeps the secrets in memory.
class MemoryKeyring : public SecretStore {
public:
    // Returning true is what makes the form show the keyring label and keep the proxy password out
    // of the settings file, as SaysWhereThePasswordIsKept checks.
    bool keepsSecretsOutsideFiles() const override { return true; }
    bool store(const QString& key, const QString& secret) override
    {
        secrets.insert(key, secret);
        return true;
    }
    std::optional<QString> load(const QString& key) override
    {
        // A missing key gives nullopt, not an empty string, so an empty stored secret stays
        // distinguishable from none.
        const auto found = secrets.constFind(key);
        return found == secrets.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    void remove(const QString& key) override { secrets.remove(key); }

    // Public so a test can look at what the form stored and under which key.
    QHash<QString, QString> secrets;
};

class ProxyFormTest : public testing::Test {
protected:
    // Logging is off so no log folder appears; QELU_HOME goes through env so it is restored
    // afterwards, and the shared ConnectionSettings::current() is reset here and in TearDown so
    // tests never see each other's values.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TLog::setLogLevel(TLog::kOff);
        env.set("QELU_HOME", QFile::encodeName(dir.path()));
        ConnectionSettings::current() = ConnectionSettings {};
        makeForm(fileStore);
    }

    void TearDown() override
    {
        // The form is destroyed before the store instance is cleared, since the form and the files
        // it uses were built with that instance.
        form.reset();
        SecretStore::setInstance(nullptr);
        ConnectionSettings::current() = ConnectionSettings {};
    }

    // The window over the data root, with the given store installed for the passwords.
    void makeForm(SecretStore& store)
    {
        // The old form goes first because it holds references to file and accounts, which emplace
        // is about to destroy and rebuild.
        form.reset();
        SecretStore::setInstance(&store);
        // Both files are built after setInstance so they receive the store chosen for this form.
        file.emplace(AppPaths::dataRoot(), SecretStore::instance());
        accounts.emplace(AppPaths::dataRoot(), SecretStore::instance());
        form = std::make_unique<TProxySettingForm>(*file, *accounts);
        // New spies for each form, counting closeRequested and loginOptionsChosen emissions from
        // this form only.
        closed = std::make_unique<QSignalSpy>(form.get(), &TProxySettingForm::closeRequested);
        optionsChosen = std::make_unique<QSignalSpy>(form.get(), &TProxySettingForm::loginOptionsChosen);
    }

    template <typename T> T* child(const char* name) const
    {
        T* widget = form->findChild<T*>(QString::fromLatin1(name));
        // A missing child fails the test with the object name it was looked up by.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }

    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand to behave like a pick from the list.
    void choose(int type)
    {
        auto* combo = child<QComboBox>("ComboBox1");
        combo->setCurrentIndex(type);
        emit combo->activated(type);
    }

    // Focus and leave checks need an active window, so tests that depend on focus wait for
    // activation first.
    void showActive()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // A left click moves focus to a widget that takes click focus, which is what triggers the
    // check on the box being left.
    void click(const char* name) { QTest::mouseClick(child<QWidget>(name), Qt::LeftButton); }

    QTemporaryDir dir;
    SystemProxyEnvironment env;
    ScriptedPrompter prompter;
    FileFieldSecretStore fileStore;
    std::optional<ProxySettingsFile> file;
    std::optional<LastLoginFile> accounts;
    std::unique_ptr<TProxySettingForm> form;
    std::unique_ptr<QSignalSpy> closed;
    std::unique_ptr<QSignalSpy> optionsChosen;
};

TEST_F(ProxyFormTest, ControlsStartDisabledAndTheWindowShrinksToOnePixel)
{
    // The window is frameless at 318 by 320 before it is opened.
    EXPECT_EQ(form->size(), QSize(318, 320));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(child<QLabel>("lblTitle")->text(), QStringLiteral("登陆设置"));
    struct Box {
        const char* name;
        int maxLength;
    };
    for (const Box box : { Box { "ProxyAddress", 50 }, Box { "ProxyPortedt", 10 }, Box { "Username", 25 },
             Box { "Password", 25 } }) {
        EXPECT_FALSE(edit(box.name)->isEnabled()) << box.name;
        EXPECT_EQ(edit(box.name)->maxLength(), box.maxLength) << box.name;
    }
    EXPECT_EQ(edit("Password")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(child<QCheckBox>("CheckBox1")->isEnabled());
    EXPECT_EQ(child<QCheckBox>("chkPWD")->text(), QStringLiteral("记住本用户的密码"));
    EXPECT_EQ(child<QCheckBox>("chkAutoLogin")->text(), QStringLiteral("本用户自动登录"));
    EXPECT_EQ(child<QPushButton>("Button1")->text(), QStringLiteral("确定"));
    EXPECT_EQ(child<QPushButton>("Button2")->text(), QStringLiteral("取消"));
    EXPECT_NE(child<QLabel>("Image2"), nullptr);

    // The combo box is empty until openFrom fills it; these are the arguments the login-panel test
    // below also uses.
    form->openFrom(true, false, false, QString());
    auto* combo = child<QComboBox>("ComboBox1");
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("不使用代理"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("使用http代理"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("使用Socks代理"));
    EXPECT_EQ(combo->itemText(3), QStringLiteral("使用浏览器设置"));
    EXPECT_EQ(combo->currentIndex(), 0);

    form->show();
    // resize to 1 by 1 is honoured, so the window sets no minimum size.
    form->resize(1, 1);
    EXPECT_EQ(form->size(), QSize(1, 1));
}

// A leave-check row: the box typed into, the text typed, the text left afterwards and the message
// expected.
struct LeaveRow {
    const char* name;
    const char* box;
    QString typed;
    QString kept;
    QString message; // empty: the text passes
};

void PrintTo(const LeaveRow& row, std::ostream* out)
{
    *out << row.name;
}

class ProxyFormLeaveTest : public ProxyFormTest, public testing::WithParamInterface<LeaveRow> { };

// The checks cut the text at the first bad character and drop the rest, so "31a28" keeps "31"; a
// refused box keeps the focus and shows exactly one message.
TEST_P(ProxyFormLeaveTest, ABadCharacterIsCutAndTheFocusStays)
{
    const LeaveRow& row = GetParam();
    form->openFrom(true, false, false, QString());
    choose(ConnectionSettings::HttpProxy);
    // Ticking the authentication box enables Username, so clicking it can take the focus away from
    // the box under test.
    child<QCheckBox>("CheckBox1")->setChecked(true);
    showActive();
    QLineEdit* box = edit(row.box);
    box->setFocus();
    box->setText(row.typed);
    click("Username");

    EXPECT_EQ(box->text(), row.kept);
    if (row.message.isEmpty()) {
        EXPECT_TRUE(prompter.texts().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), edit("Username"));
    } else {
        EXPECT_EQ(prompter.texts(), QStringList { row.message });
        EXPECT_EQ(QApplication::focusWidget(), box);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ProxyFormLeaveTest,
    testing::Values(LeaveRow { "ChineseAddress", "ProxyAddress", "proxy代理.example", "proxy", NoChinese },
        LeaveRow { "PlainAddress", "ProxyAddress", "proxy.example", "proxy.example", {} },
        LeaveRow { "PortWithLetters", "ProxyPortedt", "31a28", "31", DigitsOnly },
        LeaveRow { "Port", "ProxyPortedt", "3128", "3128", {} },
        LeaveRow { "ChinesePassword", "Password", "pass密码", "pass", NoChinese }),
    [](const testing::TestParamInfo<LeaveRow>& info) { return std::string(info.param.name); });

// An OK-refused row: the two texts typed, the one message expected, the box that should hold the
// focus and what the port box holds afterwards.
struct OkRefusedRow {
    const char* name;
    QString address;
    QString port;
    QString message;
    const char* focus;
    QString portAfter;
};

void PrintTo(const OkRefusedRow& row, std::ostream* out)
{
    *out << row.name;
}

class ProxyFormOkRefusedTest : public ProxyFormTest, public testing::WithParamInterface<OkRefusedRow> { };

// SOCKS is chosen so the address and port boxes are enabled and take part in the checks on OK.
TEST_P(ProxyFormOkRefusedTest, TheWindowStaysOpen)
{
    const OkRefusedRow& row = GetParam();
    form->openFrom(true, false, false, QString());
    choose(ConnectionSettings::Socks5Proxy);
    showActive();
    // Typed last into the port box; a click on OK leaves the focus there.
    edit("ProxyAddress")->setText(row.address);
    edit("ProxyPortedt")->setFocus();
    edit("ProxyPortedt")->setText(row.port);
    click("Button1");

    // A refusal shows one message, moves the focus to the box to fix, emits no close and writes no
    // file.
    EXPECT_EQ(prompter.texts(), QStringList { row.message });
    EXPECT_EQ(QApplication::focusWidget(), edit(row.focus));
    EXPECT_EQ(edit("ProxyPortedt")->text(), row.portAfter);
    EXPECT_EQ(closed->count(), 0);
    EXPECT_FALSE(file->exists());
}

// With both boxes empty the single message covers both and the focus goes to the address box
// first.
INSTANTIATE_TEST_SUITE_P(Rows, ProxyFormOkRefusedTest,
    testing::Values(OkRefusedRow { "NoAddressNoPort", "", "", "请输地址和端口号", "ProxyAddress", "" },
        OkRefusedRow { "NoAddress", "", "1080", "请输地址", "ProxyAddress", "1080" },
        OkRefusedRow { "NoPort", "s.example", "", "请输端口号", "ProxyPortedt", "" },
        OkRefusedRow { "PortWithLetters", "s.example", "10a80", DigitsOnly, "ProxyPortedt", "10" }),
    [](const testing::TestParamInfo<OkRefusedRow>& info) { return std::string(info.param.name); });

// current() says SOCKS, but without a file the form opens on no proxy, and OK both writes
// ProxyType=0 and sets current() to NoProxy.
TEST_F(ProxyFormTest, NoProxyOnAMachineWithoutTheFileCreatesIt)
{
    ConnectionSettings::current().proxyType = ConnectionSettings::Socks5Proxy;
    form->openFrom(true, false, false, QString());
    click("Button1");
    EXPECT_EQ(fileBytes(file->path()), QByteArray("[ProxyInformation]\nProxyType=0\n"));
    EXPECT_EQ(ConnectionSettings::current().proxyType, ConnectionSettings::NoProxy);
    EXPECT_EQ(closed->count(), 1);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// Username stays disabled until authentication is ticked; keyClicks types one key at a time, as a
// user would, so the checks run on real input.
TEST_F(ProxyFormTest, HttpProxyWithAuthenticationIsSavedAndUsed)
{
    form->openFrom(true, false, false, QString());
    choose(ConnectionSettings::HttpProxy);
    showActive();
    EXPECT_FALSE(edit("Username")->isEnabled());
    QTest::keyClicks(edit("ProxyAddress"), QStringLiteral("proxy.example"));
    QTest::keyClicks(edit("ProxyPortedt"), QStringLiteral("3128"));
    click("CheckBox1");
    ASSERT_TRUE(edit("Username")->isEnabled());
    ASSERT_TRUE(edit("Password")->isEnabled());
    QTest::keyClicks(edit("Username"), QStringLiteral("alice"));
    QTest::keyClicks(edit("Password"), QStringLiteral("secret"));
    EXPECT_FALSE(qelutest::saveScreenshot(form.get(), QStringLiteral("TProxySettingForm")).isEmpty());
    click("Button1");

    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(closed->count(), 1);
    const ConnectionSettings& settings = ConnectionSettings::current();
    EXPECT_EQ(settings.proxyType, ConnectionSettings::HttpProxy);
    EXPECT_EQ(settings.proxyHost, QStringLiteral("proxy.example"));
    EXPECT_EQ(settings.proxyPort, 3128);
    EXPECT_TRUE(settings.proxyNeedsAuth);
    EXPECT_EQ(settings.proxyUserName, QStringLiteral("alice"));
    EXPECT_EQ(settings.proxyPassword, QStringLiteral("secret"));
    // The stored entry keeps the port as text, as typed, next to the numeric port in current().
    const ProxySettingsFile::Entry stored = file->stored(ConnectionSettings::HttpProxy);
    EXPECT_EQ(stored.host, QStringLiteral("proxy.example"));
    EXPECT_EQ(stored.portText, QStringLiteral("3128"));
    EXPECT_EQ(stored.userName, QStringLiteral("alice"));
    EXPECT_EQ(stored.password, QStringLiteral("secret"));
}

// The sample file's ProxyType selects http, so the form opens on index 1; each choice reloads the
// boxes from that type's stored entry, and no proxy empties and disables them.
TEST_F(ProxyFormTest, SocksAfterHttpShowsTheStoredSocksValues)
{
    writeBytes(file->path(), BothTypes);
    form->openFrom(true, false, false, QString());
    EXPECT_EQ(child<QComboBox>("ComboBox1")->currentIndex(), ConnectionSettings::HttpProxy);
    EXPECT_EQ(edit("ProxyAddress")->text(), QStringLiteral("h.example"));
    EXPECT_EQ(edit("Username")->text(), QStringLiteral("hu"));
    choose(ConnectionSettings::Socks5Proxy);
    EXPECT_EQ(edit("ProxyAddress")->text(), QStringLiteral("s.example"));
    EXPECT_EQ(edit("ProxyPortedt")->text(), QStringLiteral("1080"));
    EXPECT_TRUE(child<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(edit("Username")->text(), QStringLiteral("su"));
    EXPECT_EQ(edit("Password")->text(), QStringLiteral("sp"));
    choose(ConnectionSettings::NoProxy);
    for (const char* name : { "ProxyAddress", "ProxyPortedt", "Username", "Password" }) {
        EXPECT_FALSE(edit(name)->isEnabled()) << name;
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    }
    EXPECT_FALSE(child<QCheckBox>("CheckBox1")->isEnabled());
}

TEST_F(ProxyFormTest, UntickingAuthenticationKeepsTheStoredCredentials)
{
    // Changing ProxyType to 2 makes SOCKS, whose stored entry has authentication on, the type
    // shown on opening.
    writeBytes(file->path(), QByteArray(BothTypes).replace("ProxyType=1", "ProxyType=2"));
    form->openFrom(true, false, false, QString());
    showActive();
    ASSERT_TRUE(child<QCheckBox>("CheckBox1")->isChecked());
    click("CheckBox1");
    EXPECT_FALSE(edit("Username")->isEnabled());
    EXPECT_FALSE(edit("Password")->isEnabled());
    click("Button1");
    EXPECT_EQ(closed->count(), 1);
    const QByteArray ini = fileBytes(file->path());
    // Unticking writes NeedAuth=0 but leaves the user name and password lines in the file, while
    // current() stops asking for authentication.
    EXPECT_TRUE(ini.contains("Socks5NeedAuth=0\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("Socks5ProxyUserName=su\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("Socks5ProxyPassWord=sp\n")) << ini.constData();
    EXPECT_FALSE(ConnectionSettings::current().proxyNeedsAuth);
}

// A damaged-file row: the file bytes, and the type, address and port the form should show from
// them.
struct DamagedRow {
    const char* name;
    QByteArray file;
    int type;
    QString address;
    QString port;
};

void PrintTo(const DamagedRow& row, std::ostream* out)
{
    *out << row.name;
}

// The embedded NUL bytes are why this array is passed with an explicit length; sizeof minus one
// leaves out only the terminating NUL.
const char JunkBytes[] = "\x7f\x00\xff\xfe[ProxyInformation]\n\x00\x00\n[ProxyInformation]\nProxyType=2\n"
                         "Socks5ProxyHost=\xd5\x00\x01\nSocks5ProxyPort=1080\n\xff";

class ProxyFormDamagedFileTest : public ProxyFormTest, public testing::WithParamInterface<DamagedRow> { };

// The address box is enabled only for types 1 and 2, and opening any of these files shows no
// message.
TEST_P(ProxyFormDamagedFileTest, OpensAndShowsWhatItCan)
{
    const DamagedRow& row = GetParam();
    writeBytes(file->path(), row.file);
    form->openFrom(true, false, false, QString());
    showActive();
    EXPECT_EQ(child<QComboBox>("ComboBox1")->currentIndex(), row.type);
    EXPECT_EQ(edit("ProxyAddress")->text(), row.address);
    EXPECT_EQ(edit("ProxyPortedt")->text(), row.port);
    EXPECT_EQ(edit("ProxyAddress")->isEnabled(), row.type == 1 || row.type == 2);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// An unknown type falls back to 0 and ignores the host; a port with letters is dropped while its
// host is kept.
INSTANTIATE_TEST_SUITE_P(Rows, ProxyFormDamagedFileTest,
    testing::Values(
        DamagedRow { "UnknownType", "[ProxyInformation]\nProxyType=x1\nhttpProxyHost=h\n", 0, "", "" },
        DamagedRow { "PortWithLetters",
            "[ProxyInformation]\nProxyType=1\nhttpProxyHost=h\nhttpProxyPort=80a\n", 1, "h", "" },
        DamagedRow { "BinaryJunk", QByteArray(JunkBytes, sizeof(JunkBytes) - 1), 2, "", "1080" }),
    [](const testing::TestParamInfo<DamagedRow>& info) { return std::string(info.param.name); });

// Opened from the login panel, OK hands the ticked options back through loginOptionsChosen as
// true, true and writes no accounts file.
TEST_F(ProxyFormTest, FromTheLoginPanelTheOptionsAreHandedBack)
{
    form->openFrom(true, false, false, QString());
    showActive();
    click("chkAutoLogin");
    // Logging in by itself ticks remembering the password.
    EXPECT_TRUE(child<QCheckBox>("chkPWD")->isChecked());
    click("Button1");
    ASSERT_EQ(optionsChosen->count(), 1);
    EXPECT_EQ(optionsChosen->at(0), (QList<QVariant> { true, true }));
    EXPECT_EQ(closed->count(), 1);
    EXPECT_FALSE(QFile::exists(accounts->path()));
}

TEST_F(ProxyFormTest, FromTheMainPanelChangedOptionsUpdateTheAccount)
{
    // Two accounts are saved so the test can check that only the named one, alice, changes.
    RLastLogin alice;
    alice.key = alice.userName = QStringLiteral("alice");
    alice.password = QStringLiteral("alice-pw");
    alice.rememberPassword = true;
    RLastLogin bob = alice;
    bob.key = bob.userName = QStringLiteral("bob");
    ASSERT_TRUE(accounts->save(alice));
    ASSERT_TRUE(accounts->save(bob));

    form->openFrom(false, true, false, QStringLiteral("alice"));
    showActive();
    EXPECT_TRUE(child<QCheckBox>("chkPWD")->isChecked());
    click("chkAutoLogin");
    click("Button1");
    EXPECT_EQ(optionsChosen->count(), 0);
    EXPECT_EQ(closed->count(), 1);
    const LastLoginFile::Contents contents = accounts->read();
    // Three records: alice, bob and a trailing copy of the latest record, which the main-panel OK
    // also rewrites; no signal is emitted from this panel.
    ASSERT_EQ(contents.records.size(), 3);
    EXPECT_TRUE(contents.records[0].autoLogin);
    EXPECT_TRUE(contents.records[0].rememberPassword);
    EXPECT_FALSE(contents.records[1].autoLogin);
    // The trailing copy is now alice's record.
    ASSERT_TRUE(contents.latest.has_value());
    EXPECT_EQ(contents.latest->key, QStringLiteral("alice"));
    EXPECT_TRUE(contents.latest->autoLogin);
}

TEST_F(ProxyFormTest, WithoutASystemProxyTheUserIsTold)
{
    // "nocolon" yields port 0, which counts as no system proxy, so the browser-settings choice is
    // refused on OK.
    env.set("http_proxy", "nocolon");
    form->openFrom(true, false, false, QString());
    choose(ConnectionSettings::BrowserHttpProxy);
    click("Button1");
    EXPECT_EQ(prompter.texts(), QStringList { "你的IE没有使用的代理服务器" });
    EXPECT_FALSE(file->exists());
    EXPECT_EQ(ConnectionSettings::current().proxyType, ConnectionSettings::NoProxy);
}

class ProxyFormSecretStoreTest : public ProxyFormTest, public testing::WithParamInterface<bool> { };

TEST_P(ProxyFormSecretStoreTest, SaysWhereThePasswordIsKept)
{
    const bool keyring = GetParam();
    MemoryKeyring memory;
    // The two stores differ in type, so one is cast to SecretStore& to give the conditional
    // operator a common type.
    makeForm(keyring ? static_cast<SecretStore&>(memory) : fileStore);
    form->openFrom(true, false, false, QString());
    EXPECT_EQ(child<QLabel>("lblSecretStore")->text(),
        keyring ? QStringLiteral("密码保存在系统密钥环中")
                : QStringLiteral("未找到系统密钥环，密码保存在仅本用户可读的文件中"));

    // And the proxy password goes where the label says.
    choose(ConnectionSettings::Socks5Proxy);
    edit("ProxyAddress")->setText(QStringLiteral("s.example"));
    edit("ProxyPortedt")->setText(QStringLiteral("1080"));
    child<QCheckBox>("CheckBox1")->setChecked(true);
    edit("Username")->setText(QStringLiteral("su"));
    edit("Password")->setText(QStringLiteral("sp"));
    click("Button1");
    ASSERT_EQ(closed->count(), 1);
    // The password appears in the file only with the file store; with the keyring it is stored
    // under the key checked next instead.
    EXPECT_EQ(fileBytes(file->path()).contains("Socks5ProxyPassWord=sp\n"), !keyring);
    EXPECT_EQ(memory.secrets.value(QStringLiteral("proxy.ini/Socks5ProxyPassWord")),
        keyring ? QStringLiteral("sp") : QString());
    // The form is destroyed here, while memory still exists, because the form and its files hold
    // the store that goes out of scope with this test.
    form.reset();
}

INSTANTIATE_TEST_SUITE_P(Stores, ProxyFormSecretStoreTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Keyring" : "FileField"; });

// A close row: the object name of the control that closes the window.
struct CloseRow {
    const char* name;
    const char* control;
};

void PrintTo(const CloseRow& row, std::ostream* out)
{
    *out << row.name;
}

class ProxyFormCloseTest : public ProxyFormTest, public testing::WithParamInterface<CloseRow> { };

// The port box holds a bad "31x" and has the focus, yet Cancel and the close picture close without
// a leave message and without saving anything.
TEST_P(ProxyFormCloseTest, ClosesWithoutSaving)
{
    form->openFrom(true, false, false, QString());
    choose(ConnectionSettings::HttpProxy);
    showActive();
    edit("ProxyAddress")->setText(QStringLiteral("proxy.example"));
    edit("ProxyPortedt")->setFocus();
    edit("ProxyPortedt")->setText(QStringLiteral("31x"));
    click(GetParam().control);
    EXPECT_EQ(closed->count(), 1);
    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_FALSE(file->exists());
    EXPECT_EQ(ConnectionSettings::current().proxyType, ConnectionSettings::NoProxy);

    // Closing empties the boxes and the list; opening again fills them from the file.
    form->hide();
    // Hiding empties the boxes and the combo box, and opening again refills them from the file,
    // which is still absent, so no proxy is chosen.
    EXPECT_TRUE(edit("ProxyAddress")->text().isEmpty());
    EXPECT_EQ(child<QComboBox>("ComboBox1")->count(), 0);
    form->openFrom(true, false, false, QString());
    EXPECT_EQ(child<QComboBox>("ComboBox1")->currentIndex(), ConnectionSettings::NoProxy);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProxyFormCloseTest,
    testing::Values(CloseRow { "CancelButton", "Button2" }, CloseRow { "ClosePicture", "Image2" }),
    [](const testing::TestParamInfo<CloseRow>& info) { return std::string(info.param.name); });

} // namespace
