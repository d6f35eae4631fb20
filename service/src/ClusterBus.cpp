/*
 * Carries notes between the service nodes that share one PostgreSQL database. ClusterNote turns a
 * note into one tab-separated line and parses it back. ClusterBus publishes such lines with
 * pg_notify and turns incoming notifications into the received signal. start registers a named
 * connection of the bus's own, hooks the driver's notification signal and starts a one-second
 * watch that reopens and resubscribes whenever the connection is closed. Payloads above the inline
 * limit are written to cluster_notes, and only the row id travels in the notification, so the
 * receiving node reads the row back before decoding it.
 */
#include "ClusterBus.h"

#include "PostgresStorage.h"

#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace qelu::service {

Q_LOGGING_CATEGORY(lcCluster, "qelu.service.cluster")

namespace {

const QString kChannel = QStringLiteral("qelu_service");
// A notification's payload must stay below 8000 bytes.
constexpr qsizetype kMaxInlineNote = 7000;
// A payload that starts with this prefix names a cluster_notes row instead of carrying a note; it
// splits into two fields, so decode could never take it for a note.
const QByteArray kStoredPrefix = "stored\t";

const char* kindName(ClusterNote::Kind kind)
{
    switch (kind) {
    case ClusterNote::Kind::SignedIn:
        return "signedIn";
    case ClusterNote::Kind::PasswordChanged:
        return "passwordChanged";
    case ClusterNote::Kind::Push:
        return "push";
    case ClusterNote::Kind::SystemMessage:
        return "systemMessage";
    }
    return "";
}

} // namespace

QByteArray ClusterNote::encode(const QString& node) const
{
    // name and data are Base64-encoded, so tabs inside them cannot add fields; for example, a push
    // for account 42 with an empty name gives "push", the node id, "42", an empty field and the
    // Base64 of the stanza.
    return QByteArray(kindName(kind)) + '\t' + node.toLatin1() + '\t' + QByteArray::number(accountId) + '\t'
        + name.toUtf8().toBase64() + '\t' + data.toBase64();
}

bool ClusterNote::decode(const QByteArray& line, ClusterNote* note, QString* node)
{
    // Base64 never contains a tab, so every line made by encode splits into exactly five fields.
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 5) {
        return false;
    }
    bool known = false;
    // The loop does not break early, but the four names differ, so at most one kind matches.
    for (const Kind kind : { Kind::SignedIn, Kind::PasswordChanged, Kind::Push, Kind::SystemMessage }) {
        if (fields[0] == kindName(kind)) {
            note->kind = kind;
            known = true;
        }
    }
    bool number = false;
    note->accountId = fields[2].toLongLong(&number);
    // On false, note may already hold a kind or an account id and node is left untouched, so
    // callers must ignore the note.
    if (!known || !number) {
        return false;
    }
    *node = QString::fromLatin1(fields[1]);
    note->name = QString::fromUtf8(QByteArray::fromBase64(fields[3]));
    note->data = QByteArray::fromBase64(fields[4]);
    return true;
}

ClusterBus::ClusterBus(const StorageSettings& settings, const QString& dataDir, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_dataDir(dataDir)
    , m_connectionName(QStringLiteral("qelu-cluster-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_nodeId(QUuid::createUuid().toString(QUuid::Id128))
{
    m_watch.setInterval(1000);
    connect(&m_watch, &QTimer::timeout, this, &ClusterBus::checkConnection);
}

ClusterBus::~ClusterBus()
{
    {
        // The handle lives only in this inner scope so that no QSqlDatabase copy is still alive
        // when removeDatabase runs; Qt warns about connections still in use otherwise.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool ClusterBus::start(QString* error)
{
    // addDatabase gives an invalid handle when the QPSQL driver plugin cannot be loaded.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    if (!db.isValid()) {
        *error
            = QStringLiteral("the Qt SQL driver for PostgreSQL is not installed (Debian: libqt6sql6-psql)");
        return false;
    }
    if (!PostgresStorage::configure(db, m_settings, m_dataDir, error)) {
        return false;
    }
    // Hooked once, on the driver of the named connection; closing and reopening in
    // connectAndListen keeps the same driver object, so this hook stays in place across
    // reconnects.
    connect(db.driver(), &QSqlDriver::notification, this,
        [this](const QString& channel, QSqlDriver::NotificationSource source, const QVariant& payload) {
            onNotification(channel, static_cast<int>(source), payload);
        });
    // Started before the first attempt, so even if that attempt fails the timer keeps retrying
    // every second for as long as the bus lives.
    m_watch.start();
    return connectAndListen(error);
}

bool ClusterBus::isConnected() const
{
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool ClusterBus::connectAndListen(QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // LISTEN belongs to one server session, so the subscription is renewed after every open;
    // closing first discards whatever was left of the previous session.
    db.close();
    if (!db.open() || !db.driver()->subscribeToNotification(kChannel)) {
        *error = db.lastError().text();
        // When the open succeeded but the subscription failed, the connection's own error can be
        // empty, so the driver's error is reported instead.
        if (error->isEmpty()) {
            *error = db.driver()->lastError().text();
        }
        db.close();
        return false;
    }
    return true;
}

void ClusterBus::checkConnection()
{
    // While the connection stays closed, each tick retries and logs a warning, so an outage logs
    // once a second until it ends.
    if (isConnected()) {
        return;
    }
    QString error;
    if (connectAndListen(&error)) {
        qCInfo(lcCluster) << "listening to the other nodes again";
    } else {
        qCWarning(lcCluster).noquote() << "cannot reach the database to listen to the other nodes:" << error;
    }
}

bool ClusterBus::publish(const ClusterNote& note)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen()) {
        return false;
    }
    QByteArray payload = note.encode(m_nodeId);
    // Notes over 7000 bytes go to the table; for example, a 20000-byte push is stored as a row and
    // the notification carries only "stored", a tab and the row id.
    if (payload.size() > kMaxInlineNote) {
        QSqlQuery store(db);
        store.prepare(QStringLiteral("INSERT INTO cluster_notes (note) VALUES (?) RETURNING id"));
        store.addBindValue(payload);
        if (!store.exec() || !store.next()) {
            qCWarning(lcCluster).noquote()
                << "cannot keep a note for the other nodes:" << store.lastError().text();
            return false;
        }
        payload = kStoredPrefix + QByteArray::number(store.value(0).toLongLong());
        // Rows are cleaned only when a new large note is stored, and only those over a minute old,
        // so a receiver has at least a minute to fetch its row; the result of the delete is not
        // checked.
        QSqlQuery old(db);
        old.exec(QStringLiteral("DELETE FROM cluster_notes WHERE created_at < now() - interval '1 minute'"));
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT pg_notify(?, ?)"));
    q.addBindValue(kChannel);
    // Everything encode writes is ASCII (kind name, hex id, digits, Base64), so passing it as
    // Latin-1 text loses nothing.
    q.addBindValue(QString::fromLatin1(payload));
    if (!q.exec()) {
        qCWarning(lcCluster).noquote() << "cannot tell the other nodes:" << q.lastError().text();
        return false;
    }
    return true;
}

void ClusterBus::onNotification(const QString& channel, int source, const QVariant& payload)
{
    // SelfSource filters out what this connection sent itself; the node id check further down
    // drops the same notes again once the line is decoded.
    if (channel != kChannel || source == QSqlDriver::SelfSource) {
        return;
    }
    QByteArray line = payload.toString().toLatin1();
    // A stored reference is resolved on the bus's own connection; if a cleanup already removed the
    // row, the note is lost and only a warning is logged.
    if (line.startsWith(kStoredPrefix)) {
        QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
        q.prepare(QStringLiteral("SELECT note FROM cluster_notes WHERE id = ?"));
        q.addBindValue(line.mid(kStoredPrefix.size()).toLongLong());
        if (!q.exec() || !q.next()) {
            qCWarning(lcCluster) << "a note of another node is gone before it was read";
            return;
        }
        line = q.value(0).toByteArray();
    }
    ClusterNote note;
    QString node;
    if (!ClusterNote::decode(line, &note, &node)) {
        qCWarning(lcCluster) << "ignored a note that is not one of ours";
        return;
    }
    // Compared after decoding, because a row fetched from the table carries the sender's id only
    // inside the line.
    if (node == m_nodeId) {
        return;
    }
    emit received(note);
}

} // namespace qelu::service
