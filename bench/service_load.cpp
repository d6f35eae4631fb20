// 500 concurrent sessions against the qelu-service program on loopback, as after a restart
// of the service when every client signs in at once: each connects, opens the stream,
// switches on compression, signs in and fetches its 200-contact address book, and stays
// connected until all are done. Reports sessions per second, p50 and p99 latency of the
// sign-in and of the book, the services' peak resident memory, the memory each held session
// adds, and how many sessions received their whole book (all must).
//
//   build/bin/service_load                                   every row below
//   build/bin/service_load --benchmark_filter='storage:0/'   SQLite only
//   build/bin/service_load --benchmark_filter='cheap_hash:1' the cheapest hash only
//
// storage: 0 one node on SQLite; 1 one node on PostgreSQL; 2 two nodes on one PostgreSQL
// database (every other session goes to the second node). PostgreSQL is a private server
// started for the run (service/tests/PostgresServer.h), with its usual durability.
// cheap_hash: 0 accounts hashed with the service's default cost (ServiceSettings), which
// dominates sign-in; 1 the cheapest cost libsodium allows, to show the rest of the path.

#include "OpenStorage.h"
#include "PasswordHasher.h"
#include "PostgresServer.h"
#include "ServiceSettings.h"
#include "wire/WireDecoder.h"
#include "wire/WireEncoder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace qelu::service;

namespace {

// Number of concurrent sessions and of prepared accounts; session i signs in as "load" followed by
// 10000 + i, the same name prepareData gives account i, so this covers load10000 to load10499.
constexpr int kSessions = 500;
// Contacts stored per account; a session counts as complete only if its book reply holds exactly
// this many items.
constexpr int kContacts = 200;

// One simulated client driven by the event loop. The connected handler sends the first stream
// header, and onPacket then advances m_step by one for each reply until the book arrives or the
// session fails.
class LoadSession {
public:
    // The connection starts at once, so nothing happens until the caller runs
    // QCoreApplication::processEvents.
    LoadSession(int index, quint16 port)
        : m_name("load" + QByteArray::number(10000 + index))
    {
        QObject::connect(&m_socket, &QTcpSocket::connected, [this] {
            send("<stream:stream to=\"qelu.local\" xmlns=\"jabber:client\" "
                 "xmlns:stream=\"http://etherx.jabber.org/streams\">");
        });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onRead(); });
        // A disconnect counts as failure only before the book arrived, so a service that closes
        // the socket after answering still leaves a complete session.
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_failed = !m_done; });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Polled by the wait loop in ServiceLoad; a session that neither finishes nor fails keeps the
    // loop running until its deadline.
    bool finished() const { return m_done || m_failed; }
    bool complete() const { return m_done && m_items == kContacts; }
    // Timestamps are nanoseconds on the shared clock; for example 2,500,000 ns between send and
    // result gives 2.5 ms.
    double signInMs() const { return (m_signedIn - m_signInSent) / 1e6; }
    double bookMs() const { return (m_bookAt - m_bookSent) / 1e6; }
    // Shared by all sessions and restarted at the start of each benchmark iteration, so all four
    // timestamps are on one time base.
    static QElapsedTimer clock;

private:
    // Frames the text with the wire encoder; after startCompression the same call emits compressed
    // output.
    void send(const QByteArray& text)
    {
        std::string out;
        m_encoder.encodePacket(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())), out);
        m_socket.write(out.data(), static_cast<qint64>(out.size()));
    }
    // Drains the decoder after every read, handling any number of whole packets per read. An
    // incomplete tail ends the loop quietly, and only Error marks the session failed; an earlier
    // failure is never cleared.
    void onRead()
    {
        const QByteArray data = m_socket.readAll();
        m_decoder.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        for (;;) {
            const auto r = m_decoder.next();
            if (r == qelu::WireDecoder::Result::KeepAlive) {
                continue;
            }
            if (r != qelu::WireDecoder::Result::Packet) {
                m_failed = m_failed || r == qelu::WireDecoder::Result::Error;
                return;
            }
            onPacket(std::string(m_decoder.packet()));
        }
    }
    // Steps 0 to 2 react to any packet without checking its content; only steps 3 and 4 inspect
    // the reply.
    void onPacket(const std::string& p)
    {
        switch (m_step) {
        case 0: // first stream header
            send("<compress xmlns=\"http://jabber.org/protocol/compress\"><method>zlib</method></compress>");
            m_step = 1;
            break;
        // Both directions switch to compression before the reopened header is sent, so the header
        // itself goes out compressed; sending it first would leave it uncompressed.
        case 1: // compressed
            m_decoder.startCompression();
            m_encoder.startCompression();
            send("<stream:stream to=\"qelu.local\" xmlns=\"jabber:client\" "
                 "xmlns:stream=\"http://etherx.jabber.org/streams\">");
            m_step = 2;
            break;
        case 2: // reopened stream
            // Sign-in latency starts just before the auth request is written, so it excludes the
            // connect and compression steps.
            m_signInSent = clock.nsecsElapsed();
            send("<iq id=\"AUTHAUTHAUTHAUTHAUT\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>"
                + m_name
                + "</username><password>load-password</password><digest></digest><resource>QeluPC</resource>"
                  "</query></iq>");
            m_step = 3;
            break;
        // Anything but a result ends the session; abort also fires disconnected, which sets
        // m_failed again because m_done is still false.
        case 3:
            if (p.find("type=\"result\"") == std::string::npos) {
                m_failed = true;
                m_socket.abort();
                return;
            }
            // Sign-in end and book start share one timestamp, so the two latencies cover
            // consecutive parts of the session.
            m_signedIn = m_bookSent = clock.nsecsElapsed();
            send("<iq to=\"qeluaddress.qelu.local\" id=\"BOOKBOOKBOOKBOOKBOO\" type=\"get\"><query "
                 "xmlns=\"qelu:contact\"><method>getContactList;"
                + m_name.toBase64() + ",MQ==</method></query></iq>");
            m_step = 4;
            break;
        // Packets without the book request's id are ignored. The search resumes 6 characters on,
        // the length of "<item>", so 200 items give m_items == 200.
        case 4:
            if (p.find("BOOKBOOKBOOKBOOKBOO") == std::string::npos) {
                return;
            }
            m_bookAt = clock.nsecsElapsed();
            for (std::size_t at = p.find("<item>"); at != std::string::npos; at = p.find("<item>", at + 6)) {
                ++m_items;
            }
            m_done = true;
            break;
        default:
            break;
        }
    }

    QByteArray m_name;
    QTcpSocket m_socket;
    qelu::WireEncoder m_encoder { qelu::WireDirection::ClientToService };
    qelu::WireDecoder m_decoder { qelu::WireDirection::ServiceToClient };
    int m_step = 0;
    int m_items = 0;
    bool m_done = false;
    bool m_failed = false;
    qint64 m_signInSent = 0;
    qint64 m_signedIn = 0;
    qint64 m_bookSent = 0;
    qint64 m_bookAt = 0;
};
QElapsedTimer LoadSession::clock;

// Nearest rank with rounding on a sorted copy, so the caller's vector stays unsorted. With 500
// values, p = 0.99 gives 0.99 × 499 + 0.5 = 494.51, which is index 494, and p = 0.5 gives index
// 250. An empty input gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// A field of /proc/PID/status in KiB: "VmHWM" (peak resident) or "VmRSS" (resident now).
double statusKiB(qint64 pid, const QByteArray& field)
{
    // Reads the Linux proc file. A line like "VmRSS:   12345 kB" yields 12345; an unreadable file
    // or missing field yields 0.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble();
        }
    }
    return 0;
}

// Port 0 lets the system choose a free port; the probe closes when it goes out of scope, leaving
// the port unbound for the service.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class Node {
public:
    // Polls standard output in 100 ms slices for up to 20 s until the service prints "listening".
    // On timeout it only reports the output, and m_port is still set, so the sessions sent to it
    // fail later.
    Node(const QString& dataDir)
    {
        const quint16 port = freePort();
        m_process.setProgram(QStringLiteral(QELU_SERVICE_PATH));
        m_process.setArguments({ QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
            QStringLiteral("--data"), dataDir });
        m_process.start();
        QByteArray output;
        QDeadlineTimer ready(20000);
        while (!output.contains("listening") && !ready.hasExpired()) {
            m_process.waitForReadyRead(100);
            output += m_process.readAllStandardOutput();
        }
        m_port = port;
        if (!output.contains("listening")) {
            std::fprintf(stderr, "service_load: the service did not start: %s%s\n", output.constData(),
                m_process.readAllStandardError().constData());
        }
    }
    // Asks the service to stop and waits up to 10 s for it to exit.
    ~Node()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    quint16 port() const { return m_port; }
    double kib(const QByteArray& field) const { return statusKiB(m_process.processId(), field); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Uses whatever backend the settings in dataDir name, so writeStorage must run first for
// PostgreSQL. The hash is computed once and shared by all accounts, and the cheap case uses 1
// operation and 8 KiB. Every account gets the same contact list.
void prepareData(const QString& dataDir, bool cheapHash)
{
    const auto opened = openStorage(ServiceSettings::load(dataDir).storage, dataDir);
    if (!opened->isOpen()) {
        std::fprintf(stderr, "service_load: %s\n", qPrintable(opened->errorText()));
        return;
    }
    SqlStorage& storage = *opened;
    const ServiceSettings defaults;
    const PasswordHasher hasher(
        cheapHash ? 1 : defaults.passwordOpsLimit, cheapHash ? 8 : defaults.passwordMemLimitKiB);
    const QByteArray hash = hasher.hash("load-password");
    QList<ContactFields> book;
    for (int c = 0; c < kContacts; ++c) {
        ContactFields f;
        f.insert(55, QStringLiteral("张").toUtf8());
        f.insert(37, QStringLiteral("联系人%1").arg(c).toUtf8());
        f.insert(59, QByteArray::number(13900000000LL + c));
        f.insert(30, "contact" + QByteArray::number(c) + "@example.com");
        f.insert(42, QStringLiteral("北京").toUtf8());
        book.append(f);
    }
    for (int i = 0; i < kSessions; ++i) {
        Account a;
        a.name = QStringLiteral("load%1").arg(10000 + i);
        a.passwordHash = hash;
        storage.createAccount(a);
        storage.addContacts(a.id, book);
    }
}

// Points the node's settings at the shared PostgreSQL database; calling it for both directories
// makes both nodes serve the same data.
void writeStorage(
    const QString& dataDir, const qelu::service::test::PostgresConnection& server, const QString& database)
{
    QDir().mkpath(dataDir);
    QSettings ini(ServiceSettings::filePath(dataDir), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Storage/backend"), QStringLiteral("postgresql"));
    ini.setValue(QStringLiteral("Storage/host"), server.host);
    ini.setValue(QStringLiteral("Storage/port"), server.port);
    ini.setValue(QStringLiteral("Storage/database"), database);
    ini.setValue(QStringLiteral("Storage/user"), server.user);
    ini.setValue(QStringLiteral("Storage/passwordFile"), server.passwordFile);
}

void ServiceLoad(benchmark::State& state)
{
    const int storageKind = static_cast<int>(state.range(0));
    const bool cheapHash = state.range(1) == 1;
    QTemporaryDir dir;
    QStringList dataDirs { dir.filePath(QStringLiteral("node1")) };
    QDir().mkpath(dataDirs[0]);
    std::unique_ptr<qelu::service::test::PostgresServer> postgres;
    // If the server fails to start, or no database is created, the row is skipped with the error
    // text.
    if (storageKind > 0) {
        postgres = std::make_unique<qelu::service::test::PostgresServer>();
        QString error;
        const QString database = postgres->start(true, &error)
            ? qelu::service::test::PostgresServer::createDatabase(
                postgres->connection(), QStringLiteral("load"), &error)
            : QString();
        if (database.isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("no PostgreSQL server: ") + error));
            return;
        }
        if (storageKind == 2) {
            dataDirs.append(dir.filePath(QStringLiteral("node2")));
        }
        for (const QString& d : std::as_const(dataDirs)) {
            writeStorage(d, postgres->connection(), database);
        }
    }
    // Only the first directory is filled; with two nodes the second reads the same database.
    prepareData(dataDirs[0], cheapHash);
    std::vector<std::unique_ptr<Node>> nodes;
    for (const QString& d : std::as_const(dataDirs)) {
        nodes.push_back(std::make_unique<Node>(d));
    }
    // Baseline resident memory of the idle nodes, subtracted later to get the memory each session
    // adds.
    double before = 0;
    for (const auto& n : nodes) {
        before += n->kib("VmRSS");
    }

    int complete = 0;
    std::vector<double> signIn;
    std::vector<double> book;
    double seconds = 0;
    double held = 0;
    // The counters below accumulate across iterations, which is why the benchmark is registered
    // with one iteration.
    for (auto _ : state) {
        LoadSession::clock.start();
        std::vector<std::unique_ptr<LoadSession>> sessions;
        for (int i = 0; i < kSessions; ++i) {
            // Sessions go round-robin: with two nodes, even indexes go to the first node and odd
            // ones to the second.
            sessions.push_back(
                std::make_unique<LoadSession>(i, nodes[static_cast<std::size_t>(i) % nodes.size()]->port()));
        }
        // Pumps events in 50 ms slices until every session has finished or 300 s have passed.
        QDeadlineTimer deadline(300000);
        while (!deadline.hasExpired()
            && !std::all_of(sessions.begin(), sessions.end(), [](const auto& s) { return s->finished(); })) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        seconds = LoadSession::clock.nsecsElapsed() / 1e9;
        // Measured while the sessions are still connected, since the sessions vector lives to the
        // end of the iteration.
        for (const auto& n : nodes) {
            held += n->kib("VmRSS");
        }
        // Only complete sessions add latency samples, so failed ones do not skew the percentiles.
        for (const auto& s : sessions) {
            if (s->complete()) {
                ++complete;
                signIn.push_back(s->signInMs());
                book.push_back(s->bookMs());
            }
        }
    }
    // Summed across nodes: with two nodes, the peak is the sum of both processes' peaks.
    double peak = 0;
    for (const auto& n : nodes) {
        peak += n->kib("VmHWM");
    }
    // For example, 500 complete sessions in 2.5 s report 200.
    state.counters["sessions_per_s"] = complete / seconds;
    state.counters["signin_p50_ms"] = percentile(signIn, 0.50);
    state.counters["signin_p99_ms"] = percentile(signIn, 0.99);
    state.counters["book_p50_ms"] = percentile(book, 0.50);
    state.counters["book_p99_ms"] = percentile(book, 0.99);
    state.counters["service_peak_MiB"] = peak / 1024.0;
    // What the open sessions hold, over what the idle service held before they came.
    state.counters["KiB_per_session"] = complete > 0 ? (held - before) / complete : 0;
    state.counters["complete_books"] = complete;
    // A shortfall is printed but still reported in complete_books rather than failing the row.
    if (complete != kSessions) {
        std::fprintf(stderr, "service_load: only %d of %d sessions received their whole address book\n",
            complete, kSessions);
    }
}

} // namespace

// The product gives six rows, storage 0 to 2 times cheap_hash 0 and 1, each timed in real time
// because the work happens in other processes.
BENCHMARK(ServiceLoad)
    ->ArgNames({ "storage", "cheap_hash" })
    ->ArgsProduct({ { 0, 1, 2 }, { 0, 1 } })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The QCoreApplication is created before any benchmark runs, since the sockets, processes and
// processEvents calls need it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
