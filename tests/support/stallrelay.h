#pragma once
// A slow server for a test: a relay on 127.0.0.1 in front of a server's
// socket folder that counts the round trips the program makes to one
// database and can hold the bytes of one of them, as a server (or a
// network) that stalls would: the program waits for an answer that does
// not come. The test then lets them through (release), or the program cuts
// the connection itself (its bound passed, see db::AnswerWatch), after which
// the held bytes either still reach the server (a network that delivers
// late: the server runs them for a session that is gone) or never do.
//
// Only connections to the database named are counted and held: the
// program's questions whether the server is busy, and 取消 sent to it, go
// to the server's maintenance database and pass.
//
//   test::StallRelay relay(pg.host(), pg.port(), name);
//   auto db = db::Database::openPostgres("127.0.0.1", relay.port(), name,
//   pg.user()); relay.holdAt(3, test::StallRelay::AtCut::Deliver);
//   ... the work ...; relay.holding() once its third round trip waits
//   relay.release();
//
// A round trip begins with the first bytes the program sends once every
// statement it sent before was answered (the server ready for the next),
// and takes everything it sends until the answer begins. The driver's own
// DEALLOCATE of a statement it prepared, sent as a query is done with, is
// passed and not counted: the program does not watch it (a stall there
// would hold it with no bound and no window).
#include <QByteArray>

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo::test {

class StallRelay {
public:
    StallRelay(const QString &serverFolder, int serverPort, const QString &database);
    ~StallRelay();
    StallRelay(const StallRelay &) = delete;
    StallRelay &operator=(const StallRelay &) = delete;

    bool isUp() const { return m_listen >= 0; }
    // The port to connect to on 127.0.0.1.
    int port() const { return m_port; }

    // What becomes of held bytes when the program cuts their connection.
    enum class AtCut {
        Drop,     // they never reach the server
        Deliver,  // they reach it after the program has gone
    };
    // Counts from now on (the round trips seen so far are forgotten), and
    // holds the n-th round trip from here (n <= 0: none).
    void holdAt(int n, AtCut atCut);
    // Round trips counted since holdAt.
    int roundTrips() const;
    // The statements of each round trip counted (the text of a simple
    // query or of a statement parsed; "(kept)" for one run again without
    // its text, as a kept statement is).
    QList<QStringList> statements() const;
    // The bytes of the held round trip are kept now.
    bool holding() const;
    // ... and the program has sent the whole round trip: it waits for the
    // answer (a cut from now on cannot fall amid its sending).
    bool holdingWhole() const;
    // The round trip the hold was set for was reached (held, and perhaps
    // let go since).
    bool held() const;
    // Lets the held bytes go to the server.
    void release();
    // Called in the relay's thread when it begins to hold (the program's
    // statement waits from then on).
    void setOnHold(std::function<void()> onHold);

private:
    struct Pair;
    void run();
    // The relay's thread, a piece at a time (see stallrelay.cpp).
    static void closePair(Pair &p);
    void takeFromClient(Pair &p, QByteArray &forward);
    void noteStatement(const Pair &p, char type, const QByteArray &message);
    static void readyAnswers(Pair &p, const char *bytes, int n);
    void releaseAsked(std::vector<Pair> &pairs);
    void acceptOne(std::vector<Pair> &pairs);
    bool fromClient(Pair &p);
    void fromServer(Pair &p);
    void wake();
    QString m_serverFolder;
    int m_serverPort = 0;
    QByteArray m_database;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_mutex;
    int m_holdAt = 0;
    AtCut m_atCut = AtCut::Drop;
    int m_count = 0;
    bool m_holding = false;
    bool m_held = false;
    bool m_heldWhole = false;
    int m_counting = 0;
    bool m_releaseAsked = false;
    QList<QStringList> m_statements;
    std::function<void()> m_onHold;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace kelvo::test
