#pragma once
// A bound on how long a statement waits for the server's answer. A server
// that stops answering (its process stopped, the network cut without a
// word) would keep a blocking read of libpq waiting for minutes: while a
// watch is alive, a thread of its own cuts the connection's socket once the
// bound has passed, the read ends with a broken connection, and the
// statement fails as a lost connection does.
//
// A server that is only busy is not cut off. For a connection described
// here (describe()), the server is asked on a connection kept for the
// questions, shortly before the bound passes and then every second, whether
// the statement's session is still working on it (active, and not waiting
// for this side). That connection is opened when the first connection to
// the server is described and kept (one for each server and user of the
// process) until shortly after the last is forgotten, so that a server
// with no connection left for anyone still answers the question; one that
// broke is made anew when a question needs it.
// While it is, the bound moves on; a server that cannot be reached for the
// question, or does not answer it within a few seconds, is taken for lost
// as before. A session found idle, or waiting for this side, and still
// found so a few seconds later without the answer having come, is cut (not
// before the bound).
//
// A thread that has a busy hook (setBusyHook) runs its statements through
// run(): the statement then waits in a thread aside, and once it has waited
// about a second (kShowWaitMs), or sooner when the server is found busy
// past a shorter bound, the hook gets the wait (a window with the time and
// 取消, in the program, whose event loop keeps the windows painted). The
// bound is the same: a server that does not answer is still cut off at it,
// and the hook's wait ends with it. 取消 asks the server to stop the
// statement; one that has not stopped a few seconds later (a stopped server
// process) is cut off as above. The server drops a 取消 that finds the
// session between two round trips of one statement (prepared, then
// executed): one found working on a round trip begun since is asked again,
// and is not cut for the 取消 it never got. A statement that was answered before the
// server could be asked is not stopped, but its outcome says that 取消 was
// asked for (the caller does not go on with its work). A statement of a
// work the user has stopped (CancellableWork) is stopped at once.
//
// Work that may take long by itself runs under a longer bound (see
// Database::LongWork); its server is asked, and the wait handed to the hook,
// once the usual bound (setUsualBound) has passed, as for any statement:
// the user sees the wait and may stop it. A server that does not answer
// the question, or a session found not working on it, is taken for lost
// from the usual bound, as for any statement: the longer bound only lets a
// server that says it is still working go on.

#include <QByteArray>
#include <QtGlobal>
#include <functional>

namespace kelvo::db {

class Database;

class AnswerWatch {
public:
    // fd: the connection's socket (none when < 0); boundMs <= 0: no bound.
    AnswerWatch(int fd, int boundMs);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch &) = delete;
    AnswerWatch &operator=(const AnswerWatch &) = delete;
    // The bound passed and the socket was cut.
    bool fired() const;
    // 取消 was asked for while the statement waited.
    bool cancelled() const;
    // The server said at its last answer that it is still working on the
    // statement, past the usual bound (the time the hook would get the
    // wait); for a caller that waits without the hook (a window that only
    // shows it).
    bool serverBusy() const;
    // Since the watch began.
    qint64 elapsedMs() const;

    // How long a statement of the hook's thread waits before the hook gets
    // its wait.
    static constexpr int kShowWaitMs = 1000;

    // The bound after which a statement under a longer one is asked about
    // and its wait handed over (Database::setAnswerBound sets it); 0: at
    // each statement's own bound.
    static void setUsualBound(int ms);

    // The session on the far side of a libpq connection (PGconn *): how to
    // reach its server and its process there, for the question whether it
    // is busy. Described again when the connection is made anew; forgotten
    // before its socket is closed.
    static void describe(void *pgconn, const QByteArray &applicationName);
    static void forget(void *pgconn);
    // The server of a connection can be asked now: the connection is
    // described and the kept one for the questions is open (false on
    // SQLite).
    static bool canAsk(Database &db);

    // A statement still waited for after a moment (or found busy past a
    // shorter bound), as the hook sees it. Its functions may be called from
    // the hook's thread at any time while the hook runs.
    class Busy {
    public:
        virtual ~Busy() = default;
        // Since the statement was sent.
        virtual qint64 elapsedMs() const = 0;
        // The answer came, or the connection was cut: the hook returns.
        virtual bool done() const = 0;
        // Asks the server to stop the statement.
        virtual void cancel() = 0;
        virtual bool cancelRequested() const = 0;
    };
    // Gets the wait and returns once busy.done() (returning sooner is
    // allowed: the statement is then waited for without it).
    using BusyHook = std::function<void(Busy &busy)>;
    // The hook serves the thread that sets it (the user interface's); an
    // empty hook takes it away.
    static void setBusyHook(BusyHook hook);
    // Sets the hook for the calling thread and returns the one it had
    // (empty: none), for a window that shows the waits while it is up.
    static BusyHook replaceBusyHook(BusyHook hook);
    // Whether run() hands waits to a hook in the calling thread.
    static bool hookServesThisThread();
    // Hands a wait of the caller's own (a tool the program runs) to the
    // hook of the calling thread, which returns once busy.done() (or
    // sooner); false, at once, when no hook serves this thread.
    static bool showWait(Busy &busy);

    // What run() saw of the watch (cancelled also when the work the
    // statement belongs to was stopped while it waited).
    struct Outcome {
        bool fired = false;
        bool cancelled = false;
    };
    // Runs work, which sends a statement on the socket fd and waits for its
    // answer, under a watch of boundMs. With a hook for the calling thread
    // (and none of its waits running already) the work runs in a thread
    // aside and the calling thread waits for it, giving the hook the wait
    // after kShowWaitMs (or once the server was found busy past a shorter
    // bound); otherwise it runs here. outcome is filled before the work's
    // exception, if any, is thrown on here.
    // Every statement the database layer sends and waits for passes here:
    // one of a work the user has stopped (CancellableWork::currentStopping)
    // is not run at all, and DbError::cancelled is thrown instead.
    static void run(int fd, int boundMs, const std::function<void()> &work, Outcome &outcome);

    // How many waits the server was found busy with past their bound, in
    // this process (tests wait for it before letting go of what keeps a
    // statement busy).
    static quint64 busyFindings();

    // For tests, which make the state they need rather than wait for it:
    // the statements waiting now are handed to the hook at once (as after
    // kShowWaitMs), or are cut off at once (as when their bound passes,
    // the server not answering).
    static void showWaitingNow();
    static void cutWaitingNow();

private:
    quint64 m_id = 0;
    qint64 m_startMs = 0;
};

}  // namespace kelvo::db
