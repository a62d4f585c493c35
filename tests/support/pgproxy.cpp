/*
 * Relays PostgreSQL connections between two Unix sockets on one background thread, which can cut a
 * connection at a COMMIT. The constructor listens in a folder of its own and starts run(), which
 * opens a server connection for each client it takes and copies bytes both ways. The client's
 * bytes are also split into messages, so that a COMMIT can be spotted while the proxy is armed.
 * From then on that connection's answers are held back until the server reports ready, and both
 * sides are closed. The test thread steers the loop through atomics, and the destructor ends it
 * through a pipe.
 */
#include "pgproxy.h"

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelvo::test {

namespace {

sockaddr_un socketAddress(const QString &folder, int port)
{
    // Zeroed first, and the copy below leaves out the last byte, so the path always ends in a NUL.
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.s.PGSQL.") + QString::number(port));
    std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
    return a;
}

quint32 bigEndian32(const char *p)
{
    // Read as unsigned: a plain char of 0x80 or more could widen to a negative number and spoil
    // the sum. The bytes 00 00 01 02 give 258.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// One connection through the proxy, and what is known of its two streams.
struct Pair {
    int client = -1;
    int server = -1;
    QByteArray fromClient;   // not yet read whole as messages
    QByteArray fromServer;
    bool started = false;    // the client's start-up message has passed
    bool commitSent = false; // a COMMIT went to the server: its answer is kept back
};

// The text of a simple query ('Q') or of a statement parsed ('P').
QByteArray statementOf(char type, const QByteArray &body)
{
    // The constructor taking a bare pointer stops at the first NUL, which drops the terminator the
    // message carries.
    if (type == 'Q')
        return QByteArray(body.constData());
    if (type == 'P') {
        // The body holds the statement's name, a NUL, the text and a NUL. With "s1\0COMMIT\0",
        // nameEnd is 2 and the text starts at 3.
        const int nameEnd = body.indexOf('\0');
        if (nameEnd >= 0)
            return QByteArray(body.constData() + nameEnd + 1);
    }
    return {};
}

}  // namespace

PgProxy::PgProxy(const QString &serverFolder, int port) : m_server(serverFolder)
{
    if (!m_dir.isValid() || ::pipe(m_wake) != 0)
        return;
    m_listen = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = socketAddress(m_dir.path(), port);
    // On failure m_listen goes back to -1, which isUp() reports, and no thread is started.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(m_listen, 16) != 0) {
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        return;
    }
    m_serverPort = port;
    // Started last, since run() reads the folder, port and descriptors without a lock.
    m_thread = std::thread([this] { run(); });
}

PgProxy::~PgProxy()
{
    if (m_thread.joinable()) {
        // poll() in run() waits without a time limit, so a byte in the pipe is what ends it. The
        // descriptors are closed only after the join, when the loop no longer uses them.
        const char c = 'x';
        (void)::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void PgProxy::run()
{
    std::vector<Pair> pairs;
    // Sets both descriptors to -1, so a second call does nothing, and a negative client marks the
    // pair for removal.
    auto closePair = [](Pair &p) {
        for (int *fd : {&p.client, &p.server})
            if (*fd >= 0) {
                ::shutdown(*fd, SHUT_RDWR);
                ::close(*fd);
                *fd = -1;
            }
    };
    for (;;) {
        // Built anew each turn: the pipe, the listening socket, then two entries for each pair,
        // its client before its server.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            // The connection is accepted before it is closed, so the client sees it end instead of
            // waiting in the queue.
            if (client >= 0 && m_refusing) {
                ::close(client);
            } else if (client >= 0) {
                const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                const sockaddr_un a = socketAddress(m_server, m_serverPort);
                // With the server stopped the client is dropped too, and the proxy goes on
                // listening for later attempts.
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
        }
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair &p = pairs[i];
            const short fromClient = fds[2 + 2 * i].revents;
            const short fromServer = fds[3 + 2 * i].revents;
            char buffer[65536];
            if (fromClient && p.client >= 0) {
                const ssize_t n = ::read(p.client, buffer, sizeof buffer);
                if (n <= 0) {
                    closePair(p);
                    continue;
                }
                // Passed on as it came; read as messages only to see a COMMIT.
                ssize_t sent = 0;
                // A write may take only part of the buffer, so it is repeated from where the last
                // one ended.
                while (sent < n) {
                    const ssize_t w = ::write(p.server, buffer + sent, size_t(n - sent));
                    if (w <= 0)
                        break;
                    sent += w;
                }
                p.fromClient.append(buffer, int(n));
                for (;;) {
                    if (!p.started) {
                        if (p.fromClient.size() < 4)
                            break;
                        // The start-up message has no type byte, and its length counts its own
                        // four bytes, so exactly len bytes are removed.
                        const quint32 len = bigEndian32(p.fromClient.constData());
                        if (quint32(p.fromClient.size()) < len)
                            break;
                        p.fromClient.remove(0, int(len));
                        p.started = true;
                        continue;
                    }
                    if (p.fromClient.size() < 5)
                        break;
                    // Later messages have a type byte that the length leaves out. A query "COMMIT"
                    // has a body of 7 bytes with its NUL, so len is 11 and the message 12 bytes.
                    const quint32 len = bigEndian32(p.fromClient.constData() + 1);
                    if (quint32(p.fromClient.size()) < len + 1)
                        break;
                    const char type = p.fromClient.at(0);
                    const QByteArray body = p.fromClient.mid(5, int(len) - 4);
                    p.fromClient.remove(0, int(len) + 1);
                    // The whole text must be COMMIT, apart from case and outer spaces. Disarming
                    // here limits the cut to one COMMIT. The server already has it, but its answer
                    // is read further down by this same thread, so commitSent is set in time.
                    if (m_armed && statementOf(type, body).trimmed().toUpper() == "COMMIT") {
                        m_armed = false;
                        p.commitSent = true;
                        p.fromServer.clear();
                    }
                }
            }
            if (fromServer && p.server >= 0) {
                const ssize_t n = ::read(p.server, buffer, sizeof buffer);
                if (n <= 0) {
                    closePair(p);
                    continue;
                }
                if (!p.commitSent) {
                    ssize_t sent = 0;
                    while (sent < n) {
                        const ssize_t w = ::write(p.client, buffer + sent, size_t(n - sent));
                        if (w <= 0)
                            break;
                        sent += w;
                    }
                    continue;
                }
                // After the COMMIT: nothing more reaches the client; once
                // the server is ready for the next statement (the COMMIT
                // done, or refused), the connection is cut.
                p.fromServer.append(buffer, int(n));
                bool ready = false;
                int at = 0;
                // Steps over whole messages; an incomplete tail stays for the next read. A
                // COMMIT's completion of 12 bytes and the ready message of 6 move at from 0 to 12
                // to 18.
                while (p.fromServer.size() - at >= 5) {
                    const quint32 len = bigEndian32(p.fromServer.constData() + at + 1);
                    if (quint32(p.fromServer.size() - at) < len + 1)
                        break;
                    if (p.fromServer.at(at) == 'Z')
                        ready = true;
                    at += int(len) + 1;
                }
                p.fromServer.remove(0, at);
                if (ready) {
                    // Counted before the client can see the cut.
                    ++m_cuts;
                    closePair(p);
                }
            }
        }
        // Closed pairs go only after the loop, which keeps a reference into the vector and counts
        // by index.
        std::erase_if(pairs, [](const Pair &p) { return p.client < 0; });
    }
    for (Pair &p : pairs)
        closePair(p);
}

}  // namespace kelvo::test
