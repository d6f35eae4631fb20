#include "main/SignInFlow.h"

#include "common/InputChecks.h"
#include "common/Prompter.h"
#include "common/UserFolders.h"
#include "main/PresenceFile.h"
#include "net/ConnectionSettings.h"
#include "net/TLog.h"
#include "net/TQeluInterface.h"

#include <utility>

namespace {

const QString Caption = QStringLiteral("QeLu");

} // namespace

SignInFlow::SignInFlow(TQeluInterface& binding, LastLoginFile& accounts, QObject* parent)
    : QObject(parent)
    , m_binding(binding)
    , m_accounts(accounts)
{
}

SignInFlow::~SignInFlow()
{
    for (const auto& connection : m_connections) {
        disconnect(connection);
    }
}

void SignInFlow::attach()
{
    m_binding.OnIMStreamBegin = [this] { onStreamBegin(); };
    m_binding.OnCompressed = [this] { m_binding.openStream(); };
    m_binding.OnIMAuthSet = [this](const QString& name) { onAuthSet(name); };
    m_binding.OnIMRegister = [this] {
        if (!m_registering) {
            // After the dispatch: the account file's password may go to the keyring, whose
            // calls wait in a local event loop.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    rememberNewPassword();
                    emit passwordChanged();
                },
                Qt::QueuedConnection);
            return;
        }
        m_registering = false;
        emit registered(m_registeredName);
    };
    m_notice = m_binding.OnError;
    m_binding.OnError = [this](int code, const QString& text) {
        if (m_notice) {
            m_notice(code, text);
        }
        if (code == 2 && m_stage != Stage::Idle && m_stage != Stage::SignedIn) {
            fail(code, text);
        } else if (code >= 7 && code <= 10 && m_registering) {
            m_registering = false;
            fail(code, text);
        }
    };
    m_connections.append(connect(&m_binding, &TSocketBase::loginControlsReset, this, [this] {
        if (m_stage != Stage::SignedIn) {
            fail(0, QString());
        }
    }));
    m_connections.append(connect(&m_binding, &TSocketBase::nextServerWanted, this, &SignInFlow::nextServer));
    m_connections.append(connect(&m_binding, &TSocketBase::disconnected, this, [this] {
        // Our own Disconnect() before a new connect also lands here; that is no loss.
        if (m_droppingConnection) {
            return;
        }
        // A service that hangs up before the stream opens is as gone as one that hangs up
        // later: the panel must not wait for a stream that never comes.
        if (m_stage == Stage::Connecting || m_stage == Stage::StreamOpen || m_stage == Stage::LoginSent) {
            fail(0, QStringLiteral("与服务器的连接已断开"));
        } else if (m_stage == Stage::SignedIn && !m_loggingOut) {
            setStage(Stage::Idle, 0);
            emit panelEnabledChanged(true);
            emit connectionLost();
        }
    }));
}

SignInFlow::Refusal SignInFlow::start(const Request& typed)
{
    Request request = typed;
    request.userName = request.userName.left(MaxInputLength);
    request.password = request.password.left(MaxInputLength);
    m_request = request;

    if (request.userName.isEmpty()) {
        Prompter::instance().message(
            Caption, request.modeCaption + QStringLiteral("不能为空"), Prompter::Icon::Warning);
        return Refusal::EmptyUserName;
    }
    request.userName = request.userName.trimmed();
    const QString asciiName = InputChecks::checkAscii(request.userName);
    if (InputChecks::rejected()) {
        m_request.userName.clear();
        m_request.password.clear();
        return Refusal::NonAsciiUserName;
    }
    request.userName = asciiName;
    if (request.password.isEmpty()) {
        m_request.userName = request.userName;
        Prompter::instance().message(Caption, QStringLiteral("请输入密码!"), Prompter::Icon::Warning);
        return Refusal::EmptyPassword;
    }
    const QString asciiPassword = InputChecks::checkAscii(request.password);
    if (InputChecks::rejected()) {
        m_request.userName = request.userName;
        m_request.password = asciiPassword;
        return Refusal::NonAsciiPassword;
    }
    m_request = request;
    m_warnings.clear();
    m_registering = false;
    m_registeredName.clear();
    m_saveRegisteredAccount = false;

    ConnectionSettings& settings = ConnectionSettings::current();
    settings.proxyFailureReported = false;
    m_resuming = false;
    setStage(Stage::Connecting, 0);
    connectTo(settings.serverHost, settings.serverPort);
    setStage(Stage::Connecting, 20);
    emit panelEnabledChanged(false);
    return Refusal::None;
}

void SignInFlow::onStreamBegin()
{
    if (m_stage == Stage::Idle || m_stage == Stage::SignedIn) {
        return;
    }
    if (!m_binding.isCompressed()) {
        setStage(Stage::StreamOpen, m_registering ? m_progress : 50);
        m_loggingOut = false;
        m_binding.setDomain(ConnectionSettings::current().serverDomain);
        m_binding.requestCompression();
        return;
    }
    if (m_registering) {
        setStage(Stage::LoginSent, m_progress);
        m_binding.changePassword(m_registeredName, m_registeredPassword);
        return;
    }
    TLog::log(QStringLiteral("Log in"), 1);
    setStage(Stage::LoginSent, 70);
    m_binding.login(m_request.userName, m_request.password, QString(), QStringLiteral("QeluPC"));
}

void SignInFlow::onAuthSet(const QString& name)
{
    if (m_stage != Stage::LoginSent) {
        return;
    }
    if (!name.isEmpty() && name != m_request.userName) {
        // Signed in by mobile number: the service names the account. The box shows that
        // name, and the account is remembered and its folders kept under it.
        m_request.userName = name;
        emit userNameReturned(name);
    }
    m_rejoining = false;
    m_resuming = false;
    m_sessionHost = m_attemptHost;
    m_sessionPort = m_attemptPort;
    RLastLogin record;
    record.key = m_request.userName;
    record.userName = m_request.userName;
    record.loginMode = m_request.loginMode;
    record.rememberPassword = m_request.rememberPassword;
    record.autoLogin = m_request.autoLogin;
    record.password = m_request.password;
    if (m_saveRegisteredAccount) {
        record.rememberPassword = true;
        record.autoLogin = false;
        m_saveRegisteredAccount = false;
    }
    QString error;
    // The keyring is written once the engine's dispatch has returned (its calls wait in a
    // local event loop, where a click could start a new connection under this sign-in).
    if (!m_accounts.saveDeferringSecret(record, &error)) {
        m_warnings.append(error);
    }
    if (m_accounts.hasDeferredSecrets()) {
        QMetaObject::invokeMethod(this, &SignInFlow::storeDeferredSecrets, Qt::QueuedConnection);
    }

    m_currentUser = (m_registeredName.isEmpty() ? m_request.userName : m_registeredName).toLower();
    if (!UserFolders::setUp(m_currentUser)) {
        m_warnings.append(
            QStringLiteral("无法创建用户目录 %1").arg(UserFolders::forUser(m_currentUser).userFolder));
    } else if (!PresenceFile(UserFolders::current().presenceFile).ensureShow(&error)) {
        m_warnings.append(error);
    }
    setStage(Stage::SignedIn, 90);

    emit aboutToRequest(m_currentUser);
    m_binding.getCard(m_currentUser);
    m_binding.getContacts(m_currentUser);
    m_binding.feedGroups();
    emit signedIn(m_currentUser);
}

void SignInFlow::startRegistration(const QString& userName, const QString& password)
{
    m_registering = true;
    m_registeredName = userName;
    m_registeredPassword = password;
    m_saveRegisteredAccount = false;
    m_warnings.clear();
    ConnectionSettings& settings = ConnectionSettings::current();
    settings.proxyFailureReported = false;
    m_resuming = false;
    setStage(Stage::Connecting, 0);
    connectTo(settings.serverHost, settings.serverPort);
    setStage(Stage::Connecting, 20);
    emit panelEnabledChanged(false);
}

void SignInFlow::setRegisteredAccount(const QString& userName, const QString& password)
{
    m_registering = false;
    m_registeredName = userName;
    m_registeredPassword = password;
}

void SignInFlow::signInRegistered(bool saveAccount)
{
    // The connection may have ended while the user was asked whether to keep the account;
    // that loss was reported and the panel given back, so there is nothing to sign in on.
    if (m_stage == Stage::Idle || !m_binding.isConnected()) {
        if (m_stage != Stage::Idle) {
            fail(0, QStringLiteral("与服务器的连接已断开"));
        }
        return;
    }
    m_registering = false;
    m_saveRegisteredAccount = saveAccount;
    m_openCardAfterSignIn = true;
    m_request = Request();
    m_request.userName = m_registeredName;
    m_request.password = m_registeredPassword;
    m_request.rememberPassword = saveAccount;
    TLog::log(QStringLiteral("Log in"), 1);
    setStage(Stage::LoginSent, 70);
    m_binding.login(m_registeredName, m_registeredPassword, QString(), QStringLiteral("QeluPC"));
}

void SignInFlow::nextServer()
{
    if (m_resuming && m_stage != Stage::Idle && m_stage != Stage::SignedIn) {
        // Signing in again after a loss goes back to the session's own server; a failed
        // attempt is one more wait of the reconnecting, not a walk through the list.
        fail(0, QString());
        return;
    }
    ServerList& servers = m_binding.serverList();
    THostPair* next = servers.entries().isEmpty() ? nullptr : servers.firstUntried();
    if (!next) {
        // Without a server left, an attempt that is still under way has failed for good:
        // say so and give the panel back rather than leave it disabled with no way on. A list
        // that names nothing new while signed in (or idle) changes nothing.
        const bool attempting
            = m_stage == Stage::Connecting || m_stage == Stage::StreamOpen || m_stage == Stage::LoginSent;
        if (attempting || servers.entries().isEmpty()) {
            Prompter::instance().message(Caption, QStringLiteral("连接不上服务器"), Prompter::Icon::Warning);
        }
        if (attempting) {
            fail(0, QString());
        }
        return;
    }
    next->untried = false;
    ConnectionSettings::current().serverDomain = next->domain;
    if (m_stage == Stage::SignedIn) {
        // The service sent this account to another server: sign in there again with the
        // same account, as after the first connect. The main panel stays meanwhile; if the
        // new server cannot be reached, the loss is reported as a lost connection.
        m_rejoining = true;
        setStage(Stage::Connecting, 20);
    }
    const QString host = next->host;
    const int port = next->port;
    connectTo(host, port);
}

void SignInFlow::storeDeferredSecrets()
{
    QString error;
    if (!m_accounts.storeDeferredSecrets(&error) && !error.isEmpty()) {
        Prompter::instance().message(Caption, error, Prompter::Icon::Warning);
    }
}

void SignInFlow::changePassword(const QString& newPassword)
{
    m_newPassword = newPassword;
    m_binding.changePassword(m_currentUser, newPassword);
}

void SignInFlow::rememberNewPassword()
{
    if (m_newPassword.isNull()) {
        return;
    }
    const QString password = std::exchange(m_newPassword, QString());
    m_request.password = password;
    // Only an account that keeps its password has one to replace.
    const auto contents = m_accounts.read();
    for (const RLastLogin& stored : contents.records) {
        if (stored.key != m_request.userName) {
            continue;
        }
        if (stored.rememberPassword || stored.autoLogin) {
            RLastLogin record = stored;
            record.password = password;
            QString error;
            if (!m_accounts.save(record, &error)) {
                m_warnings.append(error);
            }
        }
        return;
    }
}

void SignInFlow::signOut()
{
    m_loggingOut = true;
    // Errors while logging out are of no interest: the panel returns either way.
    m_binding.presence(false, QString(), QStringLiteral("1"), QString(), QString(), QString());
    setStage(Stage::Idle, 0);
    emit panelEnabledChanged(true);
}

void SignInFlow::reset()
{
    setStage(Stage::Idle, 0);
    emit panelEnabledChanged(true);
}

bool SignInFlow::resume()
{
    if (m_stage != Stage::Idle || m_currentUser.isEmpty() || m_request.userName.isEmpty()
        || m_sessionHost.isEmpty()) {
        return false;
    }
    m_resuming = true;
    m_registering = false;
    m_loggingOut = false;
    m_warnings.clear();
    ConnectionSettings::current().proxyFailureReported = false;
    TLog::log(QStringLiteral("Reconnect"), 1);
    setStage(Stage::Connecting, 20);
    connectTo(m_sessionHost, m_sessionPort);
    return true;
}

void SignInFlow::cancelResume()
{
    if (!m_resuming) {
        return;
    }
    m_resuming = false;
    dropConnection();
    setStage(Stage::Idle, 0);
}

void SignInFlow::connectTo(const QString& host, int port)
{
    dropConnection();
    m_attemptHost = host;
    m_attemptPort = port;
    m_binding.Connect(host, port);
}

void SignInFlow::dropConnection()
{
    m_droppingConnection = true;
    m_binding.Disconnect();
    m_droppingConnection = false;
}

void SignInFlow::setStage(Stage stage, int progress)
{
    const bool stageChanged = stage != m_stage;
    const bool progressChanged = progress != m_progress;
    m_stage = stage;
    m_progress = progress;
    if (stageChanged) {
        emit this->stageChanged(stage);
    }
    if (progressChanged) {
        emit this->progressChanged(progress);
    }
}

void SignInFlow::fail(int code, const QString& text)
{
    if (std::exchange(m_resuming, false)) {
        // The reconnecting decides what follows; the panel stays hidden meanwhile.
        setStage(Stage::Idle, 0);
        emit resumeFailed(code, text);
        return;
    }
    const bool rejoining = std::exchange(m_rejoining, false);
    setStage(Stage::Idle, 0);
    emit panelEnabledChanged(true);
    emit failed(code, text);
    if (rejoining) {
        emit connectionLost();
    }
}
