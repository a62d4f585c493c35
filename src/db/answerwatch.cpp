#include "db/answerwatch.h"
#include "db/cancellablework.h"
#include "db/database.h"

#include <QSqlDriver>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace kelvo::db {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
// A bound passes at most this much late.
constexpr milliseconds kPeriod{250};
// How long the server gets to answer the question whether it is busy (the
// connection for it included).
constexpr milliseconds kAskBudget{5000};
// How often it is asked again while it is.
constexpr milliseconds kAskEvery{1000};
// How long a statement may take to stop after 取消 reached the server.
constexpr milliseconds kCancelGrace{5000};
// When the statement that the session $1 works on began (not waiting for
// this side); empty (NULL) when it works on none. A statement of the
// program may reach the server in more than one round trip (prepared, then
// executed): each of them begins anew.
constexpr const char *kWorkingSql = "SELECT CASE WHEN state = 'active' AND wait_event_type IS DISTINCT FROM 'Client' "
                                    "THEN to_char(query_start, 'YYYYMMDDHH24MISSUS') END "
                                    "FROM pg_stat_activity WHERE pid = $1::int";
// The bound after which a statement under a longer one is asked about.
std::atomic<int> g_usualBoundMs{Database::kDefaultAnswerBoundMs};
// A session found not working on a statement has answered it (the answer
// is on its way), is between the statements of a round trip, or has lost
// it: the connection is cut if the answer has not come this long after.
constexpr milliseconds kIdleGrace{3000};
// The hook's thread gets the wait of a statement not answered this long.
constexpr milliseconds kShowWait{AnswerWatch::kShowWaitMs};
// A connection for the questions is kept this long after the last
// connection to its server was forgotten (one opened again at once, after
// a break, finds it still there).
constexpr milliseconds kAskerLinger{5000};
// How often the kept connections are looked at, and how soon one that
// could not be made is tried again.
constexpr milliseconds kKeepEvery{1000};

// The connection on which a server is asked about the sessions of one of
// its users, kept open from the first of them described until shortly
// after the last is forgotten: a server whose connections are all taken
// (by other programs too) can still be asked whether it is busy.
struct Asker {
    std::string host, port, dbname, user, password, applicationName;
    int users = 0;                  // described sessions (under the watcher's mutex)
    Clock::time_point unusedSince;  // since users is 0
    bool opening = false;           // a thread opens it (under the watcher's mutex)
    bool connected = false;         // conn is there (under the watcher's mutex)
    Clock::time_point retryAt;      // not made anew before (under the watcher's mutex)
    std::atomic<bool> dropped{false};
    // One question at a time; guards conn.
    std::timed_mutex use;
    PGconn *conn = nullptr;
};

// Where a connection's session lives: its server and its process there,
// and the connection on which that server is asked about it.
struct Session {
    std::string host, port, dbname, user, password, applicationName;
    int pid = 0;
    std::shared_ptr<Asker> asker;
};

struct Watched {
    int fd = -1;
    Clock::time_point start;
    Clock::time_point boundAt;   // start + the bound
    Clock::time_point busyAt;    // from then on a busy server hands the wait over
    Clock::time_point deadline;  // cut then unless the server said it is busy
    Clock::time_point askAt;     // the first question
    Clock::time_point showAt;    // from then on the hook's thread gets the wait
    std::optional<Session> session;
    bool fired = false;
    bool ended = false;     // the watch is gone
    bool asking = false;    // a thread asks the server
    bool busy = false;      // its last answer: still working
    bool idle = false;      // its last answer: not working on it
    Clock::time_point idleSince;
    bool busyPastBound = false;
    bool cancelRequested = false;
    bool cancelSent = false;
    bool cancelling = false;  // the server is being asked to stop it
    std::string cancelledStart;  // the statement 取消 was sent to (empty: not known)
    bool answered = false;    // its work (run aside) has ended
    bool cutNow = false;      // its bound taken as passed (tests)
    Clock::time_point cancelDeadline;
};

// Waits until fd is ready (for reading, or writing) or `until` has passed,
// in short steps so that a watch that ends is seen; false when not ready.
bool waitSocket(int fd, bool forWrite, Clock::time_point until, const std::function<bool()> &stop)
{
    for (;;) {
        if (stop())
            return false;
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, short(forWrite ? POLLOUT : POLLIN), 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left, 100)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

// A connection for the questions, made within the time left.
PGconn *connectTo(const Asker &a, const std::string &dbname, Clock::time_point until, const std::function<bool()> &stop)
{
    const char *keys[] = {"host", "port", "dbname", "user", "password", "application_name", nullptr};
    const char *values[] = {a.host.c_str(), a.port.c_str(), dbname.c_str(), a.user.c_str(),
                            a.password.empty() ? nullptr : a.password.c_str(), a.applicationName.c_str(), nullptr};
    PGconn *c = PQconnectStartParams(keys, values, 0);
    if (!c)
        return nullptr;
    if (PQstatus(c) == CONNECTION_BAD) {
        PQfinish(c);
        return nullptr;
    }
    PostgresPollingStatusType st = PGRES_POLLING_WRITING;
    for (;;) {
        if (st == PGRES_POLLING_OK)
            return c;
        if (st == PGRES_POLLING_FAILED || !waitSocket(PQsocket(c), st == PGRES_POLLING_WRITING, until, stop)) {
            PQfinish(c);
            return nullptr;
        }
        st = PQconnectPoll(c);
    }
}

// An idle connection has nothing to read: one whose socket has something
// (the server's farewell, the end of the connection) and that libpq then
// finds broken is closed. The farewell and the end come one after the
// other: what is there is read until nothing more is.
bool stillOpen(PGconn *c)
{
    for (int reads = 0; reads < 8; ++reads) {
        if (!c || PQstatus(c) != CONNECTION_OK)
            return false;
        pollfd p{PQsocket(c), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return true;
        if (!PQconsumeInput(c))
            return false;
        // A notice of the server is taken from the buffer (no result waits).
        PQisBusy(c);
    }
    return PQstatus(c) == CONNECTION_OK;
}

// The server's list of sessions is the same from each of its databases:
// the questions are asked from its maintenance database, so that the kept
// connection never holds up work on the firm's own (a restore, a rename);
// from the session's own database where that one cannot be reached.
PGconn *connectBy(const Asker &a, Clock::time_point until, const std::function<bool()> &stop)
{
    static const std::string maintenance = "postgres";
    if (a.dbname != maintenance)
        if (PGconn *c = connectTo(a, maintenance, until, stop))
            return c;
    return connectTo(a, a.dbname, until, stop);
}

// The first value of a statement with the session's process as $1; none
// when the server does not answer in time.
std::optional<std::string> askBy(PGconn *c, const char *sql, int pid, Clock::time_point until,
                                 const std::function<bool()> &stop)
{
    const std::string p = std::to_string(pid);
    const char *values[] = {p.c_str()};
    if (!PQsendQueryParams(c, sql, 1, nullptr, values, nullptr, nullptr, 0))
        return std::nullopt;
    while (PQisBusy(c)) {
        if (!waitSocket(PQsocket(c), false, until, stop) || !PQconsumeInput(c))
            return std::nullopt;
    }
    std::optional<std::string> value;
    bool failed = false;
    while (PGresult *r = PQgetResult(c)) {
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            failed = true;
        else if (!value)
            value = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? std::string(PQgetvalue(r, 0, 0)) : std::string();
        PQclear(r);
    }
    if (failed)
        return std::nullopt;
    return value ? value : std::string();
}

// One thread for every watch of the process, and one for the statements
// that the hook's thread runs aside. They live until the process ends
// (never joined: they only ever wait on their condition).
class Watcher {
public:
    static Watcher &instance()
    {
        static Watcher *w = new Watcher;
        return *w;
    }

    quint64 add(int fd, milliseconds bound)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return addLocked(fd, bound);
    }

    // The socket is never cut once this returns.
    void remove(quint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_watched.find(id);
        if (it == m_watched.end())
            return;
        it->second->ended = true;
        m_watched.erase(it);
        m_changed.notify_all();
    }

    std::shared_ptr<Watched> watched(quint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_watched.find(id);
        return it == m_watched.end() ? nullptr : it->second;
    }

    bool fired(quint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_watched.find(id);
        return it != m_watched.end() && it->second->fired;
    }

    bool serverBusy(quint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_watched.find(id);
        return it != m_watched.end() && it->second->busyPastBound && it->second->busy && !it->second->fired;
    }

    bool cancelled(quint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_watched.find(id);
        return it != m_watched.end() && it->second->cancelRequested;
    }

    void describe(int fd, Session s)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        forgetLocked(fd);
        const std::string key = s.host + '\n' + s.port + '\n' + s.user + '\n' + s.password;
        std::shared_ptr<Asker> &a = m_askers[key];
        if (!a) {
            a = std::make_shared<Asker>();
            a->host = s.host;
            a->port = s.port;
            a->dbname = s.dbname;
            a->user = s.user;
            a->password = s.password;
        }
        a->applicationName = s.applicationName;
        a->dropped = false;
        ++a->users;
        s.asker = a;
        m_sessions[fd] = std::move(s);
        // One that broke while idle (a server restarted) has its end to
        // read: it is made anew with the connection that replaces ours.
        if (a->connected && !a->opening && a->use.try_lock()) {
            if (!stillOpen(a->conn)) {
                PQfinish(a->conn);
                a->conn = nullptr;
                a->connected = false;
            }
            a->use.unlock();
        }
        // Opened now, beside the caller, rather than when a statement is
        // found waiting: by then the server may have no connection left.
        if (!a->connected && !a->opening) {
            a->opening = true;
            startThreads();
            std::thread([this, a] { open(a); }).detach();
        }
    }

    void forget(int fd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        forgetLocked(fd);
    }

    bool canAsk(int fd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_sessions.find(fd);
        return it != m_sessions.end() && it->second.asker->connected;
    }

    void setHook(AnswerWatch::BusyHook hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hook = std::move(hook);
        m_hookThread = std::this_thread::get_id();
    }

    AnswerWatch::BusyHook replaceHook(AnswerWatch::BusyHook hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        AnswerWatch::BusyHook old = m_hookThread == std::this_thread::get_id() ? m_hook : AnswerWatch::BusyHook();
        m_hook = std::move(hook);
        m_hookThread = std::this_thread::get_id();
        return old;
    }

    bool hookServesThisThread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hook && m_hookThread == std::this_thread::get_id();
    }

    AnswerWatch::BusyHook hookOfThisThread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hook && m_hookThread == std::this_thread::get_id() ? m_hook : AnswerWatch::BusyHook();
    }

    quint64 busyFindings()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_busyFindings;
    }

    // The statements waiting now: handed to the hook at once, or cut off
    // at once as when their bound passes.
    void passNow(bool cut)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        for (auto &[id, w] : m_watched) {
            if (w->ended || w->fired)
                continue;
            w->showAt = std::min(w->showAt, now);
            if (cut)
                w->cutNow = true;
        }
        m_changed.notify_all();
    }

    // False when the work cannot go aside (no hook for this thread, or
    // one of its waits runs aside already): the caller runs it itself.
    bool runAside(int fd, milliseconds bound, const std::function<void()> &work, AnswerWatch::Outcome &outcome);

private:
    quint64 addLocked(int fd, milliseconds bound)
    {
        const quint64 id = ++m_next;
        auto w = std::make_shared<Watched>();
        w->fd = fd;
        w->start = Clock::now();
        w->boundAt = w->start + bound;
        const milliseconds usual(g_usualBoundMs.load());
        const milliseconds shown = usual.count() > 0 && usual < bound ? usual : bound;
        w->busyAt = w->start + shown;
        w->showAt = w->start + kShowWait;
        w->deadline = w->boundAt;
        auto s = m_sessions.find(fd);
        if (s != m_sessions.end()) {
            // Asked shortly before the bound, so that a server that does
            // not answer is cut at the bound as before (a short bound gives
            // the question its whole time); under a longer bound, shortly
            // before the usual one. Only an answer moves the cut on: a
            // server that answers neither the statement nor the question
            // is cut at the usual bound whatever the statement's own.
            w->session = s->second;
            // Its kept connection, lost since, is made anew now.
            reopen(w->session->asker, w->start);
            w->askAt = w->busyAt - std::min(kAskBudget, shown / 2);
            w->deadline = std::max(w->busyAt, w->askAt + kAskBudget);
        }
        m_watched[id] = w;
        // The thread looks at its watches at least every kPeriod: a new one
        // needs no wake-up (a watch costs little where a statement is run
        // for every row).
        startThreads();
        return id;
    }

    void startThreads()
    {
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
    }

    void forgetLocked(int fd)
    {
        auto it = m_sessions.find(fd);
        if (it == m_sessions.end())
            return;
        Asker &a = *it->second.asker;
        if (--a.users == 0)
            a.unusedSince = Clock::now();
        m_sessions.erase(it);
    }

    // Opens a kept connection for the questions (in a thread of its own).
    void open(std::shared_ptr<Asker> a)
    {
        std::unique_lock<std::timed_mutex> use(a->use);
        if (!a->conn)
            a->conn = connectBy(*a, Clock::now() + kAskBudget, [a] { return a->dropped.load(); });
        std::lock_guard<std::mutex> lock(m_mutex);
        a->opening = false;
        a->connected = a->conn != nullptr;
        if (!a->connected)
            a->retryAt = Clock::now() + kKeepEvery;
    }

    // Starts making a kept connection anew (under the mutex) unless it is
    // there, being made, no longer needed, or failed a moment ago.
    void reopen(const std::shared_ptr<Asker> &a, Clock::time_point now)
    {
        if (a->connected || a->opening || a->users == 0 || a->dropped || now < a->retryAt)
            return;
        a->opening = true;
        std::thread([this, a] { open(a); }).detach();
    }

    // The kept connections of described sessions are looked at every
    // kKeepEvery (under the mutex): one that broke while idle (its server
    // restarted, its session was ended) is made anew at once, while the
    // server still has room for it, and so is one that could not be made,
    // as soon as the server lets it in. Found broken only when a statement
    // waits, on a server with no room left, it would be too late: the
    // statement would be taken for lost.
    void keepAskers(Clock::time_point now)
    {
        if (now < m_nextKeep)
            return;
        m_nextKeep = now + kKeepEvery;
        for (auto &[key, a] : m_askers) {
            if (a->users == 0 || a->opening || a->dropped)
                continue;
            // One a question runs on is looked at the next time.
            if (a->connected && a->use.try_lock()) {
                if (!stillOpen(a->conn)) {
                    PQfinish(a->conn);
                    a->conn = nullptr;
                    a->connected = false;
                }
                a->use.unlock();
            }
            reopen(a, now);
        }
    }

    // Closes the kept connections no session needs any more (under the
    // mutex); one in use is closed at a later look.
    void closeUnused(Clock::time_point now)
    {
        for (auto it = m_askers.begin(); it != m_askers.end();) {
            Asker &a = *it->second;
            if (a.users > 0 || now < a.unusedSince + kAskerLinger) {
                ++it;
                continue;
            }
            a.dropped = true;
            if (a.opening || !a.use.try_lock()) {
                ++it;
                continue;
            }
            if (a.conn)
                PQfinish(a.conn);
            a.conn = nullptr;
            a.connected = false;
            a.use.unlock();
            it = m_askers.erase(it);
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = now + kPeriod;
            closeUnused(now);
            keepAskers(now);
            for (auto &[id, w] : m_watched) {
                if (w->fired)
                    continue;
                // 取消 is sent by the same thread that asks: it starts at
                // once when asked for before the first question.
                if (w->session && !w->asking && (now >= w->askAt || w->cancelRequested)) {
                    w->asking = true;
                    std::thread([this, w] { ask(w); }).detach();
                }
                const bool cut = w->cutNow || now >= w->deadline ||
                                 (w->idle && now >= std::max(w->busyAt, w->idleSince + kIdleGrace)) ||
                                 (w->cancelSent && now >= w->cancelDeadline);
                if (cut) {
                    // The read waiting on it ends at once, as for a
                    // connection the server closed.
                    ::shutdown(w->fd, SHUT_RDWR);
                    w->fired = true;
                    m_changed.notify_all();
                    continue;
                }
                if (w->busy && !w->busyPastBound && now >= w->busyAt) {
                    w->busyPastBound = true;
                    ++m_busyFindings;
                    m_changed.notify_all();
                }
                next = std::min(next, w->deadline);
                if (!w->asking && w->session)
                    next = std::min(next, w->askAt);
                if (w->boundAt > now)
                    next = std::min(next, w->boundAt);
                if (w->busyAt > now)
                    next = std::min(next, w->busyAt);
                if (w->cancelSent)
                    next = std::min(next, w->cancelDeadline);
                if (w->idle)
                    next = std::min(next, std::max(w->busyAt, w->idleSince + kIdleGrace));
            }
            m_changed.wait_until(lock, next);
        }
    }

    // Asks the server, on the kept connection of its askers, whether the
    // watched session is still working, until the watch ends, the session
    // is found not working, or the server does not answer.
    void ask(std::shared_ptr<Watched> w)
    {
        Session s;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            s = *w->session;
        }
        Asker &a = *s.asker;
        auto over = [this, w] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return w->ended || w->fired;
        };
        // One statement on the kept connection within the time left; a
        // connection that has broken since (the server restarted, a
        // network cut) is made anew once.
        auto question = [&](const char *sql) -> std::optional<std::string> {
            const Clock::time_point until = Clock::now() + kAskBudget;
            std::unique_lock<std::timed_mutex> use(a.use, std::defer_lock);
            if (!use.try_lock_until(until))
                return std::nullopt;
            std::optional<std::string> answer;
            for (int attempt = 0; attempt < 2 && !answer && !a.dropped; ++attempt) {
                const bool fresh = !a.conn;
                if (fresh)
                    a.conn = connectBy(a, until, over);
                if (!a.conn)
                    break;
                // Its answer is waited for even when the watch ends
                // meanwhile: a connection left with a question in flight
                // would have to be given up, and with it its place on a
                // server that may have none left.
                answer = askBy(a.conn, sql, s.pid, until, [] { return false; });
                // A connection left with a question unanswered, or broken,
                // is of no more use.
                if (!answer &&
                    (PQstatus(a.conn) != CONNECTION_OK || PQtransactionStatus(a.conn) != PQTRANS_IDLE)) {
                    PQfinish(a.conn);
                    a.conn = nullptr;
                }
                if (fresh)
                    break;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            a.connected = a.conn != nullptr;
            return answer;
        };
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!w->ended && !w->fired) {
            if (w->cancelRequested && !w->cancelSent) {
                // A statement already answered has nothing to stop: the
                // session may be on the next one of the work.
                if (w->answered) {
                    w->cancelSent = true;
                    continue;
                }
                // The server drops a cancel that finds the session between
                // statements: 取消 asked as a statement is sent is only
                // sent on once the session works on it (or the server does
                // not say).
                w->cancelling = true;
                lock.unlock();
                const std::optional<std::string> working = question(kWorkingSql);
                lock.lock();
                if (working && working->empty() && !w->answered && !w->ended && !w->fired) {
                    w->cancelling = false;
                    m_changed.notify_all();
                    m_changed.wait_until(lock, Clock::now() + milliseconds(20),
                                         [&] { return w->ended || w->fired || w->answered; });
                    continue;
                }
                w->cancelSent = true;
                w->cancelledStart = working ? *working : std::string();
                if (!w->answered) {
                    lock.unlock();
                    question("SELECT pg_cancel_backend($1::int)");
                    lock.lock();
                    w->cancelDeadline = Clock::now() + kCancelGrace;
                }
                w->cancelling = false;
                m_changed.notify_all();
                continue;
            }
            lock.unlock();
            const std::optional<std::string> answer = question(kWorkingSql);
            lock.lock();
            // No answer: the bound stays where it is.
            if (!answer)
                break;
            w->deadline = std::max(w->deadline, Clock::now() + kAskBudget);
            const bool busy = !answer->empty();
            // 取消 that came between two round trips of the statement (after
            // one, before the next) was dropped by the server, which stops
            // only what a session works on when it comes: the session now
            // works on one begun since, which is sent 取消 again. One still
            // on the statement it was sent to is cut once the grace passes
            // (a server process that stopped).
            if (w->cancelSent && busy && !w->answered && *answer != w->cancelledStart) {
                w->cancelSent = false;
                continue;
            }
            if (!busy && !w->idle)
                w->idleSince = Clock::now();
            w->busy = busy;
            w->idle = !busy;
            m_changed.notify_all();
            m_changed.wait_until(lock, Clock::now() + kAskEvery,
                                 [&] { return w->ended || w->fired || (w->cancelRequested && !w->cancelSent); });
        }
        // The watch keeps asking = true: it is asked once.
    }

    void runWork()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_asideWork != nullptr; });
            const std::function<void()> *work = m_asideWork;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*work)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_asideWork = nullptr;
            m_asideError = error;
            m_asideDone = true;
            if (m_asideWatched)
                m_asideWatched->answered = true;
            m_changed.notify_all();
        }
    }

    // 取消 of a statement (under the mutex). One already answered is
    // only marked: the work it belongs to learns of it by the outcome.
    void requestCancel(Watched &w)
    {
        if (w.cancelRequested)
            return;
        w.cancelRequested = true;
        w.cancelDeadline = Clock::now() + kCancelGrace;
        if (w.answered)
            w.cancelSent = true;
        m_changed.notify_all();
    }

    friend class BusyWait;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<quint64, std::shared_ptr<Watched>> m_watched;
    std::map<int, Session> m_sessions;
    // Kept connections for the questions, by server and user.
    std::map<std::string, std::shared_ptr<Asker>> m_askers;
    quint64 m_next = 0;
    Clock::time_point m_nextKeep;
    quint64 m_busyFindings = 0;
    bool m_started = false;
    AnswerWatch::BusyHook m_hook;
    std::thread::id m_hookThread;
    // The statement run aside for the hook's thread.
    bool m_asideStarted = false;
    bool m_asideTaken = false;
    bool m_asideDone = false;
    const std::function<void()> *m_asideWork = nullptr;
    std::shared_ptr<Watched> m_asideWatched;
    std::exception_ptr m_asideError;
};

// The hook's view of the wait.
class BusyWait final : public AnswerWatch::Busy {
public:
    BusyWait(Watcher &watcher, std::shared_ptr<Watched> w) : m_watcher(watcher), m_w(std::move(w)) {}
    qint64 elapsedMs() const override
    {
        return std::chrono::duration_cast<milliseconds>(Clock::now() - m_w->start).count();
    }
    bool done() const override
    {
        std::lock_guard<std::mutex> lock(m_watcher.m_mutex);
        return m_watcher.m_asideDone || m_w->fired;
    }
    void cancel() override
    {
        std::lock_guard<std::mutex> lock(m_watcher.m_mutex);
        m_watcher.requestCancel(*m_w);
    }
    bool cancelRequested() const override
    {
        std::lock_guard<std::mutex> lock(m_watcher.m_mutex);
        return m_w->cancelRequested;
    }

private:
    Watcher &m_watcher;
    std::shared_ptr<Watched> m_w;
};

bool Watcher::runAside(int fd, milliseconds bound, const std::function<void()> &work, AnswerWatch::Outcome &outcome)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_hook || m_hookThread != std::this_thread::get_id() || m_asideTaken)
        return false;
    const quint64 id = addLocked(fd, bound);
    const std::shared_ptr<Watched> w = m_watched[id];
    m_asideTaken = true;
    m_asideDone = false;
    m_asideError = nullptr;
    m_asideWork = &work;
    m_asideWatched = w;
    // A statement of a work the user has stopped is stopped at once.
    if (CancellableWork::currentStopping())
        requestCancel(*w);
    if (!m_asideStarted) {
        m_asideStarted = true;
        std::thread([this] { runWork(); }).detach();
    }
    m_changed.notify_all();
    bool handed = false;
    std::exception_ptr hookError;
    while (!m_asideDone) {
        // The wait is handed over after a moment, whether or not the server
        // was asked yet: a busy statement shows its time and 取消, and the
        // windows paint, long before a server that does not answer is
        // taken for lost at the bound.
        if (!handed && !w->fired && (w->busyPastBound || Clock::now() >= w->showAt)) {
            handed = true;
            const AnswerWatch::BusyHook hook = m_hook;
            BusyWait busy(*this, w);
            if (CancellableWork::currentStopping())
                requestCancel(*w);
            lock.unlock();
            // The work goes on aside whatever the hook does: it is waited
            // for before anything leaves here.
            try {
                hook(busy);
            } catch (...) {
                hookError = std::current_exception();
            }
            lock.lock();
            continue;
        }
        m_changed.wait_until(lock, handed ? Clock::now() + kPeriod : std::min(Clock::now() + kPeriod, w->showAt));
    }
    // A question to stop it that is on its way is waited for: it must not
    // reach the session's next statement.
    m_changed.wait(lock, [&] { return !w->cancelling; });
    outcome.fired = w->fired;
    outcome.cancelled = w->cancelRequested;
    w->ended = true;
    m_watched.erase(id);
    m_asideWatched.reset();
    m_asideTaken = false;
    const std::exception_ptr error = m_asideError ? m_asideError : hookError;
    m_asideError = nullptr;
    m_changed.notify_all();
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
    return true;
}

}  // namespace

AnswerWatch::AnswerWatch(int fd, int boundMs)
    : m_startMs(std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count())
{
    if (fd >= 0 && boundMs > 0)
        m_id = Watcher::instance().add(fd, milliseconds(boundMs));
}

AnswerWatch::~AnswerWatch()
{
    if (m_id)
        Watcher::instance().remove(m_id);
}

bool AnswerWatch::fired() const { return m_id && Watcher::instance().fired(m_id); }

bool AnswerWatch::cancelled() const { return m_id && Watcher::instance().cancelled(m_id); }

bool AnswerWatch::serverBusy() const { return m_id && Watcher::instance().serverBusy(m_id); }

qint64 AnswerWatch::elapsedMs() const
{
    return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count() - m_startMs;
}

void AnswerWatch::setUsualBound(int ms) { g_usualBoundMs = ms; }

void AnswerWatch::describe(void *pgconn, const QByteArray &applicationName)
{
    auto *c = static_cast<PGconn *>(pgconn);
    if (!c || PQstatus(c) != CONNECTION_OK || PQsocket(c) < 0)
        return;
    auto text = [](const char *s) { return std::string(s ? s : ""); };
    Session s;
    s.host = text(PQhost(c));
    s.port = text(PQport(c));
    s.dbname = text(PQdb(c));
    s.user = text(PQuser(c));
    s.password = text(PQpass(c));
    s.applicationName = applicationName.toStdString();
    s.pid = PQbackendPID(c);
    Watcher::instance().describe(PQsocket(c), std::move(s));
}

void AnswerWatch::forget(void *pgconn)
{
    auto *c = static_cast<PGconn *>(pgconn);
    if (c && PQsocket(c) >= 0)
        Watcher::instance().forget(PQsocket(c));
}

bool AnswerWatch::canAsk(Database &db)
{
    if (!db.isPostgres())
        return false;
    const QSqlDatabase d = db.qdb();
    const QVariant h = d.driver() ? d.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return false;
    auto *c = *static_cast<PGconn *const *>(h.constData());
    return c && PQsocket(c) >= 0 && Watcher::instance().canAsk(PQsocket(c));
}

void AnswerWatch::setBusyHook(BusyHook hook) { Watcher::instance().setHook(std::move(hook)); }

AnswerWatch::BusyHook AnswerWatch::replaceBusyHook(BusyHook hook)
{
    return Watcher::instance().replaceHook(std::move(hook));
}

bool AnswerWatch::hookServesThisThread() { return Watcher::instance().hookServesThisThread(); }

bool AnswerWatch::showWait(Busy &busy)
{
    const BusyHook hook = Watcher::instance().hookOfThisThread();
    if (!hook)
        return false;
    hook(busy);
    return true;
}

void AnswerWatch::run(int fd, int boundMs, const std::function<void()> &work, Outcome &outcome)
{
    outcome = {};
    // Every statement the database layer sends comes through here: one of
    // a work the user stopped is not sent at all. What undoes the work
    // (rollbacks) and its point of no return run where the work cannot be
    // stopped, and pass.
    if (CancellableWork::currentStopping()) {
        outcome.cancelled = true;
        throw DbError::cancelled();
    }
    // A statement answered once its work was stopped counts as stopped:
    // the work goes no further with its answer.
    auto stopped = [&outcome] {
        if (CancellableWork::currentStopping())
            outcome.cancelled = true;
    };
    if (fd >= 0 && boundMs > 0) {
        bool aside = false;
        try {
            aside = Watcher::instance().runAside(fd, milliseconds(boundMs), work, outcome);
        } catch (...) {
            stopped();
            throw;
        }
        if (aside) {
            stopped();
            return;
        }
    }
    AnswerWatch watch(fd, boundMs);
    try {
        work();
    } catch (...) {
        outcome = {watch.fired(), watch.cancelled()};
        stopped();
        throw;
    }
    outcome = {watch.fired(), watch.cancelled()};
    stopped();
}

quint64 AnswerWatch::busyFindings() { return Watcher::instance().busyFindings(); }

void AnswerWatch::showWaitingNow() { Watcher::instance().passNow(false); }

void AnswerWatch::cutWaitingNow() { Watcher::instance().passNow(true); }

}  // namespace kelvo::db
