#pragma once
// What the service nodes on one PostgreSQL database tell each other, over PostgreSQL's
// LISTEN/NOTIFY on the channel "qelu_service" (a connection of the bus's own, on the thread
// that serves the sockets). Each node names itself with a random id and ignores its own
// notes.
//
//   signedIn        an account signed in with a resource: the other nodes end their
//                   session of that account and resource with the conflict
//   passwordChanged the other nodes end every session of the account (with the conflict)
//   push            a change made by one session: the other nodes hand the stanza to every
//                   session of the account they hold
//   systemMessage   the administrator's message, to one user or to all
//
// A note is one line of tab-separated fields: kind, node id, account id, then Base64 of the
// resource or user and of the stanza or text. A note longer than a notification carries
// (8000 bytes) waits in the table cluster_notes and the notification names its row; rows
// older than a minute are removed as new ones arrive.
//
// Notes are not queued while the database is away: a node that loses its connection opens a
// new one every second and listens again; what others said meanwhile is not repeated
// (pushes are a courtesy to the other sessions, which read the stored data again anyway).

#include "ServiceSettings.h"

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

namespace qelu::service {

struct ClusterNote {
    enum class Kind { SignedIn, PasswordChanged, Push, SystemMessage };
    Kind kind = Kind::Push;
    qint64 accountId = 0;
    QString name; // the resource (SignedIn) or the user (SystemMessage, empty: everyone)
    QByteArray data; // the stanza (Push) or the text (SystemMessage)

    QByteArray encode(const QString& node) const;
    // False when the line is not a note.
    static bool decode(const QByteArray& line, ClusterNote* note, QString* node);
};

class ClusterBus : public QObject {
    Q_OBJECT
public:
    ClusterBus(const StorageSettings& settings, const QString& dataDir, QObject* parent = nullptr);
    ~ClusterBus() override;

    // Opens the connection and listens; false with error set when that failed.
    bool start(QString* error);
    const QString& nodeId() const { return m_nodeId; }
    bool isConnected() const;
    // Tells the other nodes; false when the database did not take it.
    bool publish(const ClusterNote& note);

signals:
    void received(const ClusterNote& note);

private:
    bool connectAndListen(QString* error);
    void onNotification(const QString& channel, int source, const QVariant& payload);
    void checkConnection();

    StorageSettings m_settings;
    QString m_dataDir;
    QString m_connectionName;
    QString m_nodeId;
    QTimer m_watch;
};

} // namespace qelu::service
