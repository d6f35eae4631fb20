/*
 * Drives a headless Chromium with one extension loaded, over the Chrome DevTools Protocol on a
 * WebSocket. start launches the browser on a free debugging port, reads the WebSocket address it
 * prints on standard error and connects. call then sends numbered commands and waits for the
 * answer with the same id, which the message handler files in m_answers. attach finds a target by
 * type and URL prefix and opens a flat session on it, and evaluate runs JavaScript in that session
 * and returns the value. Failures give empty results and leave the reason in m_lastError.
 */
#include "DevToolsClient.h"

#include "WaitFor.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace addintest {

using qelutest::waitFor;

DevToolsClient::DevToolsClient()
{
    // Only answers to calls carry an id; events have none and are dropped.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains(QStringLiteral("id"))) {
            // Kept by id until the waiting call takes it, so answers may arrive in any order.
            m_answers.insert(message.value(QStringLiteral("id")).toInt(), message);
        }
    });
}

DevToolsClient::~DevToolsClient()
{
    m_socket.close();
    // The browser gets 10 s to exit after terminate before it is killed.
    if (m_browser.state() != QProcess::NotRunning) {
        m_browser.terminate();
        if (!m_browser.waitForFinished(10000)) {
            m_browser.kill();
            m_browser.waitForFinished(5000);
        }
    }
}

QString DevToolsClient::chromiumPath()
{
    // The first of the two usual executable names found on PATH wins; an empty string means
    // neither is installed.
    for (const char* name : { "chromium", "chromium-browser" }) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) {
            return path;
        }
    }
    return {};
}

QString DevToolsClient::start(const QString& extensionFolder, const QString& profile)
{
    const QString program = chromiumPath();
    if (program.isEmpty()) {
        return QStringLiteral("chromium is not installed");
    }
    // Port 0 lets Chromium pick a free port, which is why the address has to be read from its
    // output; both extension flags name the same folder so only the extension under test is
    // loaded.
    QStringList arguments { QStringLiteral("--headless=new"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--remote-debugging-port=0"),
        QStringLiteral("--load-extension=") + extensionFolder,
        QStringLiteral("--disable-extensions-except=") + extensionFolder, QStringLiteral("about:blank") };
    if (::geteuid() == 0) {
        arguments.prepend(QStringLiteral("--no-sandbox")); // Chromium refuses to run as root with its sandbox
    }
    // Standard error is read on its own, since the listening line is searched for there.
    m_browser.setProcessChannelMode(QProcess::SeparateChannels);
    m_browser.start(program, arguments);
    if (!m_browser.waitForStarted(10000)) {
        return QStringLiteral("chromium did not start");
    }
    QString endpoint;
    // All output gathered so far is searched again on each poll, so a line split across reads is
    // still found; the wait ends early if the browser exits.
    waitFor(
        [&] {
            m_output += m_browser.readAllStandardError();
            const auto match = QRegularExpression(QStringLiteral("DevTools listening on (ws://\\S+)"))
                                   .match(QString::fromUtf8(m_output));
            endpoint = match.captured(1);
            return !endpoint.isEmpty() || m_browser.state() == QProcess::NotRunning;
        },
        60000);
    if (endpoint.isEmpty()) {
        // Only the last 2000 bytes of output go into the message.
        return QStringLiteral("chromium gave no DevTools address: ")
            + QString::fromUtf8(m_output.right(2000));
    }
    m_socket.open(QUrl(endpoint));
    if (!waitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 20000)) {
        return QStringLiteral("cannot connect to ") + endpoint;
    }
    return {};
}

std::optional<QJsonObject> DevToolsClient::call(
    const QString& method, const QJsonObject& params, const QString& sessionId, int timeoutMs)
{
    // Ids grow by one per call, so each answer can be matched to its call.
    const int id = m_nextId++;
    QJsonObject message { { QStringLiteral("id"), id }, { QStringLiteral("method"), method },
        { QStringLiteral("params"), params } };
    if (!sessionId.isEmpty()) {
        message.insert(QStringLiteral("sessionId"), sessionId);
    }
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // Without an answer within timeoutMs the call gives up and the reason goes to m_lastError.
    if (!waitFor([&] { return m_answers.contains(id); }, timeoutMs)) {
        m_lastError = method + QStringLiteral(": no answer");
        return std::nullopt;
    }
    const QJsonObject answer = m_answers.take(id);
    // A protocol error comes as an error object instead of result; its JSON becomes the reason.
    if (answer.contains(QStringLiteral("error"))) {
        m_lastError = method + QStringLiteral(": ")
            + QString::fromUtf8(QJsonDocument(answer.value(QStringLiteral("error")).toObject()).toJson());
        return std::nullopt;
    }
    return answer.value(QStringLiteral("result")).toObject();
}

QString DevToolsClient::attach(const QString& type, const QString& urlPrefix, int timeoutMs)
{
    QString targetId;
    waitFor(
        [&] {
            // Polls until a target of that type whose URL starts with urlPrefix appears or the
            // wait ends.
            const auto targets = call(QStringLiteral("Target.getTargets"));
            if (!targets) {
                return false;
            }
            for (const QJsonValue& value : targets->value(QStringLiteral("targetInfos")).toArray()) {
                const QJsonObject info = value.toObject();
                if (info.value(QStringLiteral("type")).toString() == type
                    && info.value(QStringLiteral("url")).toString().startsWith(urlPrefix)) {
                    targetId = info.value(QStringLiteral("targetId")).toString();
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (targetId.isEmpty()) {
        m_lastError = QStringLiteral("no %1 target at %2").arg(type, urlPrefix);
        return {};
    }
    const auto attached = call(QStringLiteral("Target.attachToTarget"),
        { { QStringLiteral("targetId"), targetId }, { QStringLiteral("flatten"), true } });
    // An empty string means no session; the reason is in m_lastError.
    return attached ? attached->value(QStringLiteral("sessionId")).toString() : QString();
}

std::optional<QJsonValue> DevToolsClient::evaluate(
    const QString& sessionId, const QString& expression, int timeoutMs)
{
    // awaitPromise waits for a returned promise to settle, and returnByValue returns the value as
    // JSON instead of an object handle.
    const auto result = call(QStringLiteral("Runtime.evaluate"),
        { { QStringLiteral("expression"), expression }, { QStringLiteral("awaitPromise"), true },
            { QStringLiteral("returnByValue"), true } },
        sessionId, timeoutMs);
    if (!result) {
        return std::nullopt;
    }
    // A thrown exception still answers without a protocol error; exceptionDetails marks it and
    // becomes the reason.
    if (result->contains(QStringLiteral("exceptionDetails"))) {
        m_lastError = QString::fromUtf8(
            QJsonDocument(result->value(QStringLiteral("exceptionDetails")).toObject()).toJson());
        return std::nullopt;
    }
    // The expression's value as JSON; for example 1+1 gives the number 2.
    return result->value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

} // namespace addintest
