/*
 * Answers the browser extension's messages one at a time: run reads each through
 * NativeMessageStream::next, answer checks the JSON, checks the address with FeedCheck and hands a
 * feed to the client with FeedHandOff::sendToClient, and run writes the reply back as compact
 * JSON. Every read gets an answer except the end of input between messages. The proxy and read
 * time-out given to the constructor apply to every check, and each check and hand-off blocks run
 * until it ends.
 */
#include "NativeMessagingHost.h"

#include "AddFeedTexts.h"
#include "FeedHandOff.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace addin {

NativeMessagingHost::NativeMessagingHost(ConnectionSettings proxy, int readTimeoutMs)
    : m_proxy(std::move(proxy))
    , m_readTimeoutMs(readTimeoutMs)
{
}

QJsonObject NativeMessagingHost::result(const QString& result, const QString& message)
{
    return QJsonObject { { QStringLiteral("result"), result }, { QStringLiteral("message"), message } };
}

QJsonObject NativeMessagingHost::answer(const QByteArray& message) const
{
    // A parse failure leaves the document empty, so title and url read as undefined; the test
    // below refuses it through error.
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    const QJsonObject object = document.object();
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !url.isString()
        || url.toString().trimmed().isEmpty() || !(title.isString() || title.isUndefined())) {
        return result(QStringLiteral("error"), texts::malformedMessage());
    }
    const QString address = url.toString().trimmed();
    // A default stop token: the check is not cancelled and runs until it finishes or its read
    // time-out ends it.
    const FeedCheck::Result checked = FeedCheck::fetchFeed(address, m_proxy, {}, m_readTimeoutMs);
    switch (checked.outcome) {
    case FeedCheck::Outcome::NotAFeed:
        return result(QStringLiteral("not-a-feed"), texts::notAFeed());
    case FeedCheck::Outcome::TimedOut:
        return result(QStringLiteral("timeout"), texts::timedOut());
    case FeedCheck::Outcome::Unreachable:
        return result(QStringLiteral("error"), texts::unreachable());
    case FeedCheck::Outcome::Feed:
        break;
    }
    QJsonObject answered;
    // No sign-in happens here: a client that is not running is answered as not-signed-in, with its
    // own message.
    switch (FeedHandOff::sendToClient(checked.title, address)) {
    case FeedHandOff::Outcome::Added:
    case FeedHandOff::Outcome::SigningIn:
    case FeedHandOff::Outcome::Started:
        answered = result(QStringLiteral("added"), texts::added());
        break;
    case FeedHandOff::Outcome::NotSignedIn:
        answered = result(QStringLiteral("not-signed-in"), texts::notSignedIn());
        break;
    case FeedHandOff::Outcome::NotRunning:
        answered = result(QStringLiteral("not-signed-in"), texts::notRunning());
        break;
    case FeedHandOff::Outcome::StartFailed:
    case FeedHandOff::Outcome::Failed:
        answered = result(QStringLiteral("error"), texts::handOffFailed());
        break;
    }
    // Each answer past the check carries the feed's title from the check, not the title the
    // message sent.
    answered.insert(QStringLiteral("title"), checked.title);
    return answered;
}

QJsonObject NativeMessagingHost::answer(const NativeMessageStream::Incoming& incoming) const
{
    // Truncated and End are both answered as malformed; run decides afterwards whether to stop.
    switch (incoming.status) {
    case NativeMessageStream::Status::Message:
        return answer(incoming.bytes);
    case NativeMessageStream::Status::TooLarge:
        return result(QStringLiteral("error"), texts::oversizedMessage());
    case NativeMessageStream::Status::Truncated:
    case NativeMessageStream::Status::End:
        break;
    }
    return result(QStringLiteral("error"), texts::malformedMessage());
}

int NativeMessagingHost::run(NativeMessageStream& stream) const
{
    for (;;) {
        const NativeMessageStream::Incoming incoming = stream.next();
        if (incoming.status == NativeMessageStream::Status::End) {
            return 0;
        }
        const QByteArray reply = QJsonDocument(answer(incoming)).toJson(QJsonDocument::Compact);
        // A reply that cannot be written means the reader is gone: exit status 1.
        if (!stream.send(reply)) {
            return 1;
        }
        if (incoming.status == NativeMessageStream::Status::Truncated) {
            // The input ended inside a message: that was the last one.
            return 0;
        }
    }
}

} // namespace addin
