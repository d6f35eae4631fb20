#pragma once
// A small Chrome DevTools protocol client for the extension test: starts a headless
// Chromium with the unpacked extension and a private profile, and evaluates scripts in its
// targets (the extension's service worker, a page) over the browser's web socket.

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>

#include <optional>

namespace addintest {

class DevToolsClient {
public:
    DevToolsClient();
    ~DevToolsClient();

    static QString chromiumPath(); // empty when no Chromium is installed

    // Starts the browser; profile is its user data folder. Empty on success, else why not.
    QString start(const QString& extensionFolder, const QString& profile);

    // One protocol call (on a target's session when sessionId is given); nothing when no
    // answer came in time or the call failed.
    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params = {},
        const QString& sessionId = {}, int timeoutMs = 30000);
    // Attaches to the first target of that type whose address starts with the prefix;
    // returns the session id (empty when none appeared in time).
    QString attach(const QString& type, const QString& urlPrefix, int timeoutMs = 30000);
    // Evaluates an expression (awaiting a promise) in a session; its value, or nothing
    // when it threw or no answer came.
    std::optional<QJsonValue> evaluate(
        const QString& sessionId, const QString& expression, int timeoutMs = 30000);

    QString lastError() const { return m_lastError; }

private:
    QProcess m_browser;
    QWebSocket m_socket;
    int m_nextId = 1;
    QHash<int, QJsonObject> m_answers;
    QString m_lastError;
    QByteArray m_output;
};

} // namespace addintest
