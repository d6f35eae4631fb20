/*
 * Turns the connection settings window's boxes into saved proxy settings and back. open() comes
 * first: it records where the window was opened from and the login options it showed, and
 * refreshes the shared ConnectionSettings from the proxy file. accept() then picks a save path by
 * proxy type. Only when that path succeeds are the login options handled, either handed back to
 * the login panel or written to the accounts file. Each failure is shown through the Prompter and
 * leaves accepted false, with a focus field for the window.
 */
#include "net/ProxySettingsController.h"

#include "common/InputChecks.h"
#include "main/LastLoginFile.h"
#include "common/Prompter.h"
#include "main/ProxySettingsFile.h"
#include "net/SystemProxy.h"
#include "net/TLog.h"

namespace {

const QString Caption = QStringLiteral("QeLu");

// Only these two types have address, port and credential boxes; no proxy and the system proxy
// leave them empty and disabled.
bool isProxyWithBoxes(int type)
{
    return type == ConnectionSettings::HttpProxy || type == ConnectionSettings::Socks5Proxy;
}

void say(const QString& text)
{
    Prompter::instance().message(Caption, text, Prompter::Icon::Warning);
}

// Shows the boxes of an HTTP or SOCKS5 proxy, enabled, with the values given.
void fillProxyBoxes(ProxySettingsController::Form& form, const QString& host, int port, bool needsAuth,
    const QString& userName, const QString& password)
{
    form.address = { host, true };
    // A port of 0 or less shows an empty box rather than "0".
    form.port = { port > 0 ? QString::number(port) : QString(), true };
    form.needsAuthEnabled = true;
    // Without credentials the tick box stays clear, and the user name and password boxes stay
    // disabled and empty.
    if (needsAuth) {
        form.needsAuth = true;
        form.userName = { userName, true };
        form.password = { password, true };
    }
}

} // namespace

ProxySettingsController::ProxySettingsController(
    ProxySettingsFile& file, LastLoginFile& accounts, ConnectionSettings& settings)
    : m_file(file)
    , m_accounts(accounts)
    , m_settings(settings)
{
}

ProxySettingsController::Form ProxySettingsController::open(
    bool fromLoginPanel, bool savePassword, bool autoLogin, const QString& userNameKey)
{
    m_fromLoginPanel = fromLoginPanel;
    m_openedWith = { savePassword, autoLogin };
    m_userNameKey = userNameKey;
    // The file is read again at each opening; each problem found is logged at level 2 and kept for
    // problems().
    m_problems = m_file.readInto(m_settings);
    for (const QString& problem : m_problems) {
        TLog::log(problem, 2);
    }

    Form form;
    form.savePassword = savePassword;
    form.autoLogin = autoLogin;
    // Without a proxy file the form shows no proxy and keeps only the two login options.
    if (!m_file.exists()) {
        return form;
    }
    // The reader has already turned an unusable type into "no proxy" and an unusable host or
    // port into none, so a damaged file shows what could be read.
    form.type = m_settings.proxyType;
    if (isProxyWithBoxes(form.type)) {
        fillProxyBoxes(form, m_settings.proxyHost, m_settings.proxyPort, m_settings.proxyNeedsAuth,
            m_settings.proxyUserName, m_settings.proxyPassword);
    }
    return form;
}

ProxySettingsController::Form ProxySettingsController::select(const Form& current, int type) const
{
    Form form;
    form.type = type;
    form.savePassword = current.savePassword;
    form.autoLogin = current.autoLogin;
    if (!isProxyWithBoxes(type)) {
        return form;
    }
    // With no file yet the boxes open empty but enabled, so a first proxy can be typed.
    if (!m_file.exists()) {
        form.address.enabled = true;
        form.port.enabled = true;
        form.needsAuthEnabled = true;
        return form;
    }
    // Each type keeps its own keys: choosing SOCKS5 after HTTP shows what SOCKS5 had.
    const ProxySettingsFile::Entry entry = m_file.stored(type);
    // A stored host that is not usable shows as an empty address box.
    fillProxyBoxes(form, ProxySettingsFile::isUsableHost(entry.host) ? entry.host : QString(),
        ProxySettingsFile::portOf(entry.portText), entry.needsAuth, entry.userName, entry.password);
    return form;
}

ProxySettingsController::Checked ProxySettingsController::leaving(Field field, const QString& text)
{
    switch (field) {
    case Field::Address:
    case Field::Password: {
        // rejected() is asked right after the check it reports on.
        const QString kept = InputChecks::checkAscii(text);
        return { kept, InputChecks::rejected() };
    }
    case Field::Port: {
        const QString kept = InputChecks::checkDigits(text);
        return { kept, InputChecks::rejected() };
    }
    case Field::None:
        break;
    }
    // Field::None has no check: the text comes back unchanged and never rejected.
    return { text, false };
}

ProxySettingsController::Outcome ProxySettingsController::accept(const Form& form)
{
    Outcome outcome;
    outcome.form = form;
    bool saved = false;
    // Any type other than the three named, NoProxy included, is saved as no proxy.
    switch (form.type) {
    case ConnectionSettings::HttpProxy:
    case ConnectionSettings::Socks5Proxy:
        saved = saveProxy(outcome);
        break;
    case ConnectionSettings::BrowserHttpProxy:
        saved = saveSystemProxy();
        break;
    default:
        saved = saveNoProxy();
        break;
    }
    // A failed save leaves the login options untouched and the window open.
    if (!saved) {
        return outcome;
    }
    saveLoginOptions(outcome);
    outcome.accepted = true;
    return outcome;
}

bool ProxySettingsController::saveProxy(Outcome& outcome)
{
    Form& form = outcome.form;
    // Both emptiness tests are taken before any check changes the texts, so the first message can
    // name both missing boxes.
    const bool noAddress = form.address.text.isEmpty();
    const bool noPort = form.port.text.isEmpty();
    if (noAddress) {
        say(noPort ? QStringLiteral("请输地址和端口号") : QStringLiteral("请输地址"));
        outcome.focus = Field::Address;
        return false;
    }
    const Checked address = leaving(Field::Address, form.address.text);
    // The checked text goes back into the form even when rejected, so the window shows what was
    // kept.
    form.address.text = address.text;
    if (address.rejected) {
        outcome.focus = Field::Address;
        return false;
    }
    if (noPort) {
        say(QStringLiteral("请输端口号"));
        outcome.focus = Field::Port;
        return false;
    }
    // The boxes check themselves when the focus leaves them, but a click on OK does not take
    // the focus, so the port and password are checked here as well before anything is saved.
    const Checked port = leaving(Field::Port, form.port.text);
    form.port.text = port.text;
    if (port.rejected) {
        outcome.focus = Field::Port;
        return false;
    }
    // Only the password is checked; the user name box goes through unchecked.
    if (form.needsAuth) {
        const Checked password = leaving(Field::Password, form.password.text);
        form.password.text = password.text;
        if (password.rejected) {
            outcome.focus = Field::Password;
            return false;
        }
    }

    ProxySettingsFile::Entry entry;
    entry.host = form.address.text;
    entry.portText = form.port.text;
    entry.needsAuth = form.needsAuth;
    // Unticked, the entry carries empty credentials.
    if (form.needsAuth) {
        entry.userName = form.userName.text;
        entry.password = form.password.text;
    }
    QString error;
    if (!m_file.saveProxy(form.type, entry, &error)) {
        say(QStringLiteral("代理设置无法保存: ") + error);
        return false;
    }
    // The process settings change only after the file is written, so a failed write leaves both as
    // they were.
    m_settings.proxyType = form.type;
    m_settings.proxyHost = entry.host;
    m_settings.proxyPort = ProxySettingsFile::portOf(entry.portText);
    m_settings.proxyNeedsAuth = entry.needsAuth;
    // Unticked, the previous user name and password stay in the settings beside proxyNeedsAuth
    // false.
    if (entry.needsAuth) {
        m_settings.proxyUserName = entry.userName;
        m_settings.proxyPassword = entry.password;
    }
    return true;
}

bool ProxySettingsController::saveSystemProxy()
{
    const SystemProxy::BrowserProxy proxy = SystemProxy::read(QStringLiteral("http"));
    // A port of 0, an empty host, or a host the file would refuse all count as no system proxy.
    if (proxy.port == 0 || proxy.host.isEmpty() || !ProxySettingsFile::isUsableHost(proxy.host)) {
        // Nothing to use: the settings stay as they were and the window closes as usual.
        say(QStringLiteral("你的IE没有使用的代理服务器"));
        return true;
    }
    QString error;
    if (!m_file.saveSystemProxy(proxy.host, proxy.port, &error)) {
        say(QStringLiteral("代理设置无法保存: ") + error);
        return false;
    }
    m_settings.proxyType = ConnectionSettings::BrowserHttpProxy;
    m_settings.proxyHost = proxy.host;
    m_settings.proxyPort = proxy.port;
    // The system's proxy is used without credentials; the ones of a proxy chosen before must
    // not be sent to it.
    m_settings.proxyNeedsAuth = false;
    return true;
}

bool ProxySettingsController::saveNoProxy()
{
    QString error;
    if (!m_file.saveNoProxy(&error)) {
        say(QStringLiteral("代理设置无法保存: ") + error);
        return false;
    }
    // Only the type changes; the host, port and credentials of the last proxy remain in the
    // settings.
    m_settings.proxyType = ConnectionSettings::NoProxy;
    return true;
}

void ProxySettingsController::saveLoginOptions(Outcome& outcome)
{
    const LoginOptions chosen { outcome.form.savePassword, outcome.form.autoLogin };
    // From the login panel the options are only handed back for its two boxes; nothing is written
    // here.
    if (m_fromLoginPanel) {
        outcome.loginOptions = chosen;
        return;
    }
    // From the main panel the accounts file is written only when an option changed, under the user
    // name the window was opened with.
    if (chosen.savePassword == m_openedWith.savePassword && chosen.autoLogin == m_openedWith.autoLogin) {
        return;
    }
    QString error;
    if (!m_accounts.updateOptions(m_userNameKey, chosen.savePassword, chosen.autoLogin, &error)) {
        // The proxy settings are saved; the window still closes.
        say(QStringLiteral("登录选项无法保存: ") + error);
    }
}
