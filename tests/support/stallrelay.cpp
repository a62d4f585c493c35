#include "stallrelay.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelvo::test {

namespace {

quint32 relayBigEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t w = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        sent += w;
    }
    return true;
}

// The protocol's codes of the requests that come before a start-up.
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;
constexpr quint32 kCancelRequest = 80877102;

}  // namespace

// One connection through the relay and what is known of its two streams.
struct StallRelay::Pair {
    int client = -1;
    int server = -1;
    QByteArray fromClient;  // not yet read whole as messages
    QByteArray fromServer;
    bool started = false;  // the start-up has passed: messages from here on
    bool tracked = false;  // to the database counted
    int outstanding = 0;   // requests (simple queries, syncs) not yet answered ready
    bool inRoundTrip = false;
    int trip = -1;         // its round trip counted last (an index of m_statements)
    int counting = -1;     // ... in that counting (see holdAt)
    bool holding = false;  // its client's messages are kept back
    QByteArray held;
    bool clientGone = false;  // the program cut it; the server's answer is read away
};

StallRelay::StallRelay(const QString &serverFolder, int serverPort, const QString &database)
    : m_serverFolder(serverFolder), m_serverPort(serverPort), m_database(database.toUtf8())
{
    if (::pipe(m_wake) != 0)
        return;
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 64) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

StallRelay::~StallRelay()
{
    if (m_thread.joinable()) {
        m_stop = true;
        wake();
        m_thread.join();
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void StallRelay::wake()
{
    const char c = 'x';
    (void)!::write(m_wake[1], &c, 1);
}

void StallRelay::holdAt(int n, AtCut atCut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdAt = n;
    m_atCut = atCut;
    m_count = 0;
    m_held = false;
    m_releaseAsked = false;
    m_statements.clear();
    // A round trip begun before is no longer among those counted.
    ++m_counting;
}

int StallRelay::roundTrips() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

QList<QStringList> StallRelay::statements() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statements;
}

bool StallRelay::holding() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holding;
}

bool StallRelay::holdingWhole() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holding && m_heldWhole;
}

bool StallRelay::held() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

void StallRelay::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releaseAsked = true;
    }
    wake();
}

void StallRelay::setOnHold(std::function<void()> onHold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onHold = std::move(onHold);
}

namespace {

void relayCloseSide(int &fd)
{
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

void StallRelay::closePair(Pair &p)
{
    relayCloseSide(p.client);
    relayCloseSide(p.server);
}

// The messages of the client's stream read whole so far: passed on, or
// kept back from the round trip held on.
void StallRelay::takeFromClient(Pair &p, QByteArray &forward)
{
    std::function<void()> onHold;
    for (;;) {
        if (!p.started) {
            if (p.fromClient.size() < 8)
                break;
            const quint32 len = relayBigEndian32(p.fromClient.constData());
            if (quint32(p.fromClient.size()) < len)
                break;
            const quint32 code = relayBigEndian32(p.fromClient.constData() + 4);
            const QByteArray message = p.fromClient.left(int(len));
            p.fromClient.remove(0, int(len));
            forward += message;
            if (code == kSslRequest || code == kGssRequest || code == kCancelRequest)
                continue;
            // The start-up: "name\0value\0" pairs after the version.
            const QList<QByteArray> words = message.mid(8).split('\0');
            for (int i = 0; i + 1 < words.size(); i += 2)
                if (words.at(i) == "database" && words.at(i + 1) == m_database)
                    p.tracked = true;
            p.started = true;
            // Answered ready once the login is done.
            p.outstanding = 1;
            p.inRoundTrip = true;
            continue;
        }
        if (p.fromClient.size() < 5)
            break;
        const quint32 len = relayBigEndian32(p.fromClient.constData() + 1);
        if (quint32(p.fromClient.size()) < len + 1)
            break;
        const char type = p.fromClient.at(0);
        const QByteArray message = p.fromClient.left(int(len) + 1);
        p.fromClient.remove(0, int(len) + 1);
        // The driver's own freeing of a statement it prepared (a simple
        // DEALLOCATE as a query is done with) is not counted: it waits
        // outside the program's watch of its statements.
        const bool housekeeping = type == 'Q' && message.mid(5, 10).toUpper().startsWith(QByteArrayLiteral("DEALLOCATE"));
        if (p.tracked && !p.inRoundTrip && type != 'X' && !housekeeping) {
            // A round trip begins.
            p.inRoundTrip = true;
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
            m_statements.append(QStringList());
            p.trip = int(m_statements.size()) - 1;
            p.counting = m_counting;
            if (m_holdAt > 0 && m_count == m_holdAt) {
                p.holding = true;
                m_holding = true;
                m_held = true;
                m_heldWhole = false;
                onHold = m_onHold;
            }
        }
        if (housekeeping && !p.inRoundTrip) {
            p.inRoundTrip = true;
            if (type == 'Q')
                ++p.outstanding;
            forward += message;
            continue;
        }
        noteStatement(p, type, message);
        if (type == 'Q' || type == 'S')
            ++p.outstanding;
        if (p.holding) {
            p.held += message;
            // The program waits for an answer from here on (a simple
            // query, or the sync that ends what it sent).
            if (type == 'Q' || type == 'S') {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_heldWhole = true;
            }
        } else
            forward += message;
    }
    if (onHold)
        onHold();
}

// The statement a tracked connection's message carries, to its round trip.
void StallRelay::noteStatement(const Pair &p, char type, const QByteArray &message)
{
    if (p.tracked && (type == 'Q' || type == 'P')) {
        const QByteArray body = message.mid(5);
        QByteArray text;
        if (type == 'Q') {
            text = QByteArray(body.constData());
        } else {
            const int nameEnd = body.indexOf('\0');
            if (nameEnd >= 0)
                text = QByteArray(body.constData() + nameEnd + 1);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (p.counting == m_counting && p.trip >= 0 && p.trip < m_statements.size())
            m_statements[p.trip].append(QString::fromUtf8(text).simplified());
    } else if (p.tracked && type == 'E') {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (p.counting == m_counting && p.trip >= 0 && p.trip < m_statements.size() && m_statements[p.trip].isEmpty())
            m_statements[p.trip].append(QStringLiteral("(kept)"));
    }
}

// Counts the server's ready answers of a tracked connection.
void StallRelay::readyAnswers(Pair &p, const char *bytes, int n)
{
    if (!p.started)
        return;
    p.fromServer.append(bytes, n);
    int at = 0;
    while (p.fromServer.size() - at >= 5) {
        const quint32 len = relayBigEndian32(p.fromServer.constData() + at + 1);
        if (quint32(p.fromServer.size() - at) < len + 1)
            break;
        if (p.fromServer.at(at) == 'Z' && p.outstanding > 0 && --p.outstanding == 0)
            p.inRoundTrip = false;
        at += int(len) + 1;
    }
    p.fromServer.remove(0, at);
}

// The test let the held bytes go.
void StallRelay::releaseAsked(std::vector<Pair> &pairs)
{
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        release = m_releaseAsked;
        m_releaseAsked = false;
        if (release)
            m_holding = false;
    }
    if (release)
        for (Pair &p : pairs)
            if (p.holding) {
                p.holding = false;
                if (p.server >= 0)
                    writeAll(p.server, p.held);
                p.held.clear();
                // What came after it goes on as it comes.
                if (p.server >= 0 && p.client >= 0 && !p.fromClient.isEmpty()) {
                    QByteArray forward;
                    takeFromClient(p, forward);
                    writeAll(p.server, forward);
                }
            }
}

// A program connects: a connection of its own to the server's socket.
void StallRelay::acceptOne(std::vector<Pair> &pairs)
{
    const int client = ::accept(m_listen, nullptr, nullptr);
    if (client < 0)
        return;
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_serverFolder + QStringLiteral("/.s.PGSQL.") + QString::number(m_serverPort));
    std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
    } else {
        Pair p;
        p.client = client;
        p.server = server;
        pairs.push_back(p);
    }
}

// What the program sent on a connection: passed on or held; its end
// (false: the connection's server side waits for the next round).
bool StallRelay::fromClient(Pair &p)
{
    char buffer[65536];
    const ssize_t n = ::read(p.client, buffer, sizeof buffer);
    if (n <= 0) {
        // The program cut the connection.
        relayCloseSide(p.client);
        bool deliver = false;
        if (p.holding) {
            std::lock_guard<std::mutex> lock(m_mutex);
            deliver = m_atCut == AtCut::Deliver;
            m_holding = false;
        }
        if (deliver && p.server >= 0) {
            // Late, to a session whose program has gone: the server runs
            // it, answers nobody, then finds the end.
            p.holding = false;
            writeAll(p.server, p.held);
            p.held.clear();
            ::shutdown(p.server, SHUT_WR);
            p.clientGone = true;
        } else {
            p.holding = false;
            relayCloseSide(p.server);
        }
        return false;
    }
    p.fromClient.append(buffer, int(n));
    QByteArray forward;
    takeFromClient(p, forward);
    if (!forward.isEmpty() && !writeAll(p.server, forward)) {
        closePair(p);
        return false;
    }
    return true;
}

// What the server answered on a connection: to the program, or read away
// once the program has gone.
void StallRelay::fromServer(Pair &p)
{
    char buffer[65536];
    const ssize_t n = ::read(p.server, buffer, sizeof buffer);
    if (n <= 0) {
        closePair(p);
        return;
    }
    if (p.clientGone)
        return;
    if (p.tracked)
        readyAnswers(p, buffer, int(n));
    if (!writeAll(p.client, QByteArray(buffer, int(n))))
        closePair(p);
}

void StallRelay::run()
{
    std::vector<Pair> pairs;
    while (!m_stop) {
        releaseAsked(pairs);
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, short(p.client >= 0 ? POLLIN : 0), 0});
            fds.push_back({p.server, short(p.server >= 0 ? POLLIN : 0), 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            char drain[64];
            (void)!::read(m_wake[0], drain, sizeof drain);
            continue;
        }
        if (fds[1].revents & POLLIN)
            acceptOne(pairs);
        for (size_t i = 0; i < pairs.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
            Pair &p = pairs[i];
            const short clientSent = fds[2 + 2 * i].revents;
            const short serverSent = fds[3 + 2 * i].revents;
            if (clientSent && p.client >= 0 && !fromClient(p))
                continue;
            if (serverSent && p.server >= 0)
                fromServer(p);
        }
        std::erase_if(pairs, [](const Pair &p) { return p.client < 0 && p.server < 0; });
    }
    for (Pair &p : pairs)
        closePair(p);
}

}  // namespace kelvo::test
