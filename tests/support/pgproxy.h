#pragma once
// A go-between for PostgreSQL connections of a test, on a socket folder of
// its own in front of a server's socket folder: everything passes as it is,
// until the test asks it to cut a connection right after a COMMIT has been
// carried out by the server and before its answer reaches the program. The
// program then holds a commit whose outcome it cannot know, while the
// server has stored it (or refused it) for certain.
//
//   test::PgProxy proxy(pg.host(), pg.port());
//   auto db = db::Database::openPostgres(proxy.host(), pg.port(), name, pg.user());
//   proxy.cutAfterNextCommit();

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace kelvo::test {

class PgProxy {
public:
    PgProxy(const QString &serverFolder, int port);
    ~PgProxy();
    PgProxy(const PgProxy &) = delete;
    PgProxy &operator=(const PgProxy &) = delete;

    bool isUp() const { return m_listen >= 0; }
    // The socket folder to connect to (the port is the server's).
    QString host() const { return m_dir.path(); }
    // The next COMMIT of any connection goes to the server; once the server
    // has answered it (stored, or refused), the answer is dropped and the
    // connection cut on both sides.
    void cutAfterNextCommit() { m_armed = true; }
    // How many connections were cut that way.
    int cuts() const { return m_cuts; }
    // While on, a new connection is closed at once (a server out of reach).
    void refuseConnections(bool on) { m_refusing = on; }

private:
    void run();
    QTemporaryDir m_dir;
    QString m_server;
    int m_listen = -1;
    int m_serverPort = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_armed{false};
    std::atomic<int> m_cuts{0};
    std::atomic<bool> m_refusing{false};
    std::thread m_thread;
};

}  // namespace kelvo::test
