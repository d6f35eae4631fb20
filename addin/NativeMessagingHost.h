#pragma once
// qelu-addfeed --native-messaging: the browser extension's host.
//
// Each message is {"title": "...", "url": "..."} (UTF-8 JSON, other keys ignored); each is
// answered with one message {"result": R, "message": "the text shown"}, plus "title" (the
// feed's own) once the address is a feed. R is one of
//   added          the running Qelu opened its add-channel window with the feed
//   not-signed-in  Qelu runs but nobody is signed in, or Qelu is not running
//   not-a-feed     the address answered with something that is not RSS, RDF or Atom
//   timeout        nothing arrived for 10 s
//   error          the message is malformed or too large, the address cannot be reached,
//                  or Qelu did not take the feed
// A bad message is answered and the host goes on with the next; the end of the input ends
// the host.

#include "FeedCheck.h"
#include "NativeMessageStream.h"
#include "net/ConnectionSettings.h"

#include <QByteArray>
#include <QJsonObject>

namespace addin {

class NativeMessagingHost {
public:
    explicit NativeMessagingHost(ConnectionSettings proxy, int readTimeoutMs = FeedCheck::ReadTimeoutMs);

    // The answer to one message's bytes.
    QJsonObject answer(const QByteArray& message) const;
    // The answer to what the stream read (a message, or a refusal of it).
    QJsonObject answer(const NativeMessageStream::Incoming& incoming) const;

    // Answers every message until the input ends. Returns the exit status: 0 at the end of
    // the input, 1 when an answer could not be written (the browser went away).
    int run(NativeMessageStream& stream) const;

    static QJsonObject result(const QString& result, const QString& message);

private:
    ConnectionSettings m_proxy;
    int m_readTimeoutMs;
};

} // namespace addin
