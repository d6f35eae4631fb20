#pragma once
// The binding with the real engine on a scripted service connection, the stream open: a
// test sends a request through the binding, reads the stanza the service would get and
// answers it with the service's own answer text.

#include "NetTestSupport.h"

#include "net/TQeluInterface.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

class ContactSession : public testing::Test {
protected:
    void SetUp() override
    {
        binding = TQeluInterface::instance();
        ASSERT_TRUE(binding->isLoaded()) << binding->loadError().toStdString();
        binding->OnIMStreamBegin = [this] { ++streamBegins; };
        binding->OnError
            = [this](int code, const QString& text) { notices.append(QString::number(code) + text); };
        binding->Connect(QStringLiteral("127.0.0.1"), peer.port(), ConnectionSettings());
        ASSERT_TRUE(peer.waitForClient());
        ASSERT_TRUE(waitUntil([&] { return peer.rawReceived().contains("<stream:stream"); }));
        peer.clearRaw();
        peer.sendPacket("<?xml version=\"1.0\"?><stream:stream from=\"qelu.local\" id=\"s1\">");
        ASSERT_TRUE(waitUntil([&] { return streamBegins == 1; }));
    }
    void TearDown() override
    {
        binding->Disconnect();
        binding->waitForReaders(5000);
        TQeluInterface::destroyInstance();
    }

    // The next request the client wrote (the stream is plain).
    QByteArray nextRequest()
    {
        waitUntil([&] { return peer.rawReceived().contains("</iq>"); });
        const QByteArray bytes = peer.rawReceived();
        peer.clearRaw();
        return bytes;
    }
    static QByteArray idOf(const QByteArray& stanza)
    {
        return QRegularExpression(QStringLiteral("id=\"([^\"]+)\""))
            .match(QString::fromUtf8(stanza))
            .captured(1)
            .toUtf8();
    }
    // An address-book answer to request, with the method content given.
    void answer(const QByteArray& request, const QByteArray& methodContent)
    {
        peer.sendPacket("<iq type=\"result\" id=\"" + idOf(request)
            + "\" from=\"qeluaddress.qelu.local\"><query xmlns=\"qelu:contact\">"
            + (methodContent.isEmpty() ? QByteArray("<method/>") : "<method>" + methodContent + "</method>")
            + "</query></iq>");
    }
    void push(const QByteArray& content)
    {
        peer.sendPacket("<iq type=\"set\" id=\"push-1\"><query xmlns=\"jabber:iq:qelu:push\">" + content
            + "</query></iq>");
    }

    // One Hashtable item as the service writes it: "N=value" pieces in Base64.
    static QByteArray hashtable(const QList<std::pair<QByteArray, QByteArray>>& pairs)
    {
        QByteArrayList pieces;
        for (const auto& [key, value] : pairs) {
            pieces.append((key + '=' + value).toBase64());
        }
        return "<item>Hashtable;" + pieces.join(',') + "</item>";
    }
    static QByteArray intItem(qint64 value)
    {
        return "<item>Int;" + QByteArray::number(value).toBase64() + "</item>";
    }

    TestLogRoot log;
    ScriptedPeer peer;
    TQeluInterface* binding = nullptr;
    int streamBegins = 0;
    QStringList notices;
};
