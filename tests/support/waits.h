#pragma once
// Waits of the tests for work that really runs: a statement on the server,
// a thread, rows a window reads in the event loop, a child process.
//
// A test never asserts how long something took, nor which of two parties
// (connections, threads, the server) gets somewhere first. It makes the
// state it needs itself (a lock it holds, a statement that waits for it)
// and then waits until that state shows. The limit of such a wait is a net
// for a hang only, far above anything a loaded two-core machine needs:
//
//   QTRY_VERIFY_WITH_TIMEOUT(window.isComplete(), test::kWorkWaitMs);
//   QVERIFY(thread->wait(test::kWorkWaitMs));
//
// A QTRY_* without a timeout (five seconds) is only for what the event
// loop alone does (focus, a deferred delete).

#include <QDeadlineTimer>
#include <QString>
#include <QTest>
#include <QVariant>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelvo::db {
class Database;
}

namespace kelvo::test {

class TestDatabase;

inline constexpr int kWorkWaitMs = 60000;

// PostgreSQL: waits, the event loop running, until a session of the
// observer's database other than the observer waits for a lock (only the
// session `pid` when one is given), at most kWorkWaitMs; true once one
// does. The observer may be inside a transaction.
bool waitUntilWaitingForLock(db::Database &observer, const QVariant &pid = {});

// Handles every event posted so far (queued calls, zero-timer calls,
// deferred deletes, and what they post in turn), without waiting for
// anything that has not been posted.
void processPostedEvents();

// Waits, the event loop running, until a query window's result started in
// the background (a search, a sort of a partial result) has replaced the
// rows shown, failed or been left: at most kWorkWaitMs; true once it has.
template <class Window>
bool waitUntilOpened(Window &window)
{
    return QTest::qWaitFor([&] { return !window.isOpening(); }, kWorkWaitMs);
}

// An advisory lock of PostgreSQL (pg_advisory_lock(key), exclusive) held
// on a connection of its own by a thread of its own, so that a statement
// of the test that needs it waits for as long as the test wants. The lock
// is held once the constructor returns (isHeld(); error() says why not).
//
// Should the test hang on the lock (a close() that waited for a statement
// the lock holds up), the thread lets the lock go by itself after
// kWorkWaitMs: the test goes on, and letGoByItself() tells it that it hung.
class AdvisoryLock {
public:
    AdvisoryLock(const TestDatabase &t, qint64 key);
    ~AdvisoryLock();
    AdvisoryLock(const AdvisoryLock &) = delete;
    AdvisoryLock &operator=(const AdvisoryLock &) = delete;

    bool isHeld() const;
    QString error() const;
    // The holder's server session.
    QVariant pid() const;
    // Lets the lock go and returns once it is gone.
    void release();
    // The net let the lock go, not release().
    bool letGoByItself() const;

private:
    void run(const TestDatabase &t, qint64 key);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_done = false;
    bool m_releaseAsked = false;
    bool m_letGoByItself = false;
    QString m_error;
    QVariant m_pid;
    std::thread m_thread;
};

}  // namespace kelvo::test
