/*
 * Lets a test provoke and observe PostgreSQL lock waits, and drain Qt's event queue. The lock
 * holder runs on its own thread and connection, because an advisory lock blocks only other
 * sessions. That thread and the test share flags under one mutex, and one condition variable wakes
 * both sides: the constructor waits for the lock, the thread for release().
 */
#include "waits.h"

#include "db/database.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>

namespace kelvo::test {

bool waitUntilWaitingForLock(db::Database &observer, const QVariant &pid)
{
    QString sql = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
        "AND backend_type = 'client backend' AND wait_event_type = 'Lock'");
    db::Params params;
    // Without a valid pid, any other client backend waiting in this database counts.
    if (pid.isValid()) {
        sql += QStringLiteral(" AND pid = :p");
        params.append({QStringLiteral("p"), pid});
    }
    return QTest::qWaitFor(
        [&] {
            // Inside a transaction the activity view keeps the picture of
            // its first reading.
            observer.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
            return observer.scalar(sql, params).toInt() > 0;
        },
        kWorkWaitMs);
}

void processPostedEvents()
{
    // A handler may post more; a few rounds take what the first posted.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        // Outside a running event loop, processEvents() leaves deleteLater() objects alive, so
        // their deletion is requested explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

AdvisoryLock::AdvisoryLock(const TestDatabase &t, qint64 key)
{
    // The thread uses t only before it reports m_held or m_done, and the constructor waits for one
    // of these.
    m_thread = std::thread([this, &t, key] { run(t, key); });
    std::unique_lock lock(m_mutex);
    // m_done ends the wait too, so a failed connection cannot hang the test; isHeld() is then
    // false and error() has the reason.
    m_changed.wait(lock, [this] { return m_held || m_done; });
}

AdvisoryLock::~AdvisoryLock() { release(); }

void AdvisoryLock::run(const TestDatabase &t, qint64 key)
{
    try {
        std::unique_ptr<db::Database> db = t.connectAgain();
        // A session of a tool beside the program (a lock kept past its
        // transaction is no program user's to take).
        db->setWorkingUser({});
        const QVariant pid = db->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        db->exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(key));
        {
            std::lock_guard lock(m_mutex);
            m_pid = pid;
            m_held = true;
        }
        m_changed.notify_all();
        {
            std::unique_lock lock(m_mutex);
            // A timeout frees the lock, so a test blocked on it in its own thread can continue.
            if (!m_changed.wait_for(lock, std::chrono::milliseconds(kWorkWaitMs), [this] { return m_releaseAsked; }))
                m_letGoByItself = true;
        }
        db->exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(key));
    } catch (const std::exception &e) {
        std::lock_guard lock(m_mutex);
        m_error = QString::fromUtf8(e.what());
    }
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_done = true;
    }
    m_changed.notify_all();
}

bool AdvisoryLock::isHeld() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

QString AdvisoryLock::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

QVariant AdvisoryLock::pid() const
{
    std::lock_guard lock(m_mutex);
    return m_pid;
}

void AdvisoryLock::release()
{
    {
        // The mutex is released before join(), since run() needs it to finish. A second call, as
        // from the destructor, finds nothing to join.
        std::lock_guard lock(m_mutex);
        m_releaseAsked = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool AdvisoryLock::letGoByItself() const
{
    std::lock_guard lock(m_mutex);
    return m_letGoByItself;
}

}  // namespace kelvo::test
