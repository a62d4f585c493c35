/*
 * Turns each commit's log size into one of three actions: nothing, a wake-up for the file's
 * WalCheckpointer, or a checkpoint on the spot. Connections to one file share one WalCheckpointer,
 * found through a map of weak pointers, so the owners handed out to the connections keep it alive
 * and the map does not. Its thread starts with the first request and sleeps between requests, with
 * m_mutex guarding the flags both sides use. SQLite's hook holds a bare pointer to it, so the hook
 * has to go before the last owner is released.
 */
#include "db/walcheckpoint.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo::db {

namespace {

std::atomic<int> g_walCheckpointsRun{0};

}  // namespace

class WalCheckpointer {
public:
    explicit WalCheckpointer(const QString &path) : m_path(path.toUtf8()) {}
    // Waits for a checkpoint that is already running; one merely asked for is dropped, since run()
    // tests m_stop first.
    ~WalCheckpointer()
    {
        {
            // The flag is set under the mutex, or the thread could miss it between testing its
            // condition and falling asleep, and the join would never end.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Until no checkpoint is asked for or running.
    void waitIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return (!m_wanted && !m_running) || m_stop || !m_thread.joinable(); });
    }

    // From the committing connection's log hook: cheap, never blocks on a
    // running checkpoint.
    void request()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            m_wanted = true;
            // Started under the mutex, so two commits at once cannot start two threads. A database
            // whose log stays short never gets one.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_wanted || m_stop; });
                if (m_stop)
                    return;
                // Cleared before the checkpoint, not after: a commit that asks while it runs sets
                // the flag again and gets another round. Several such requests merge into one.
                m_wanted = false;
                m_running = true;
            }
            checkpoint();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_running = false;
            }
            m_idle.notify_all();
        }
    }

    void checkpoint()
    {
        sqlite3 *c = nullptr;
        if (sqlite3_open_v2(m_path.constData(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK) {
            // A new connection finds the log when it first reads the file:
            // the header's schema version is read without loading the
            // schema (parsing every table's definition again for each
            // checkpoint cost far more than the checkpoint itself).
            // Passive: copies what no reader still needs, waits for nobody.
            int logged = -1, copied = -1;
            // The count stays at -1 when the database is not in write-ahead-log mode, and such a
            // run is not counted.
            if (sqlite3_exec(c, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_wal_checkpoint_v2(c, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) == SQLITE_OK &&
                logged >= 0)
                g_walCheckpointsRun.fetch_add(1);
        }
        // SQLite may hand back a handle even when opening fails, so it is closed either way;
        // closing null does nothing.
        sqlite3_close(c);
    }

    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::thread m_thread;
    bool m_running = false;
    bool m_wanted = false;
    bool m_stop = false;
};

namespace {

std::mutex g_checkpointersMutex;
std::map<QString, std::weak_ptr<WalCheckpointer>> &checkpointers()
{
    static std::map<QString, std::weak_ptr<WalCheckpointer>> m;
    return m;
}

// Runs inside the commit, on the committing thread. At 999 pages nothing happens, from 1000 to
// 15999 the thread is asked, and from 16000 this commit does the copying itself.
int walHook(void *owner, sqlite3 *connection, const char *schema, int pages)
{
    if (pages >= kWalInlineCheckpointPages)
        sqlite3_wal_checkpoint_v2(connection, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (pages >= kWalCheckpointPages)
        static_cast<WalCheckpointer *>(owner)->request();
    // An error returned here would be reported by the statement that committed, although its
    // commit stands.
    return SQLITE_OK;
}

}  // namespace

std::shared_ptr<WalCheckpointer> installWalCheckpoints(sqlite3 *connection, const QString &path)
{
    if (!connection || path.isEmpty() || path == QLatin1String(":memory:") || !QFileInfo(path).isFile())
        return nullptr;
    // Different spellings of a path, or a symbolic link to the file, give the same key and so
    // share one thread.
    const QString key = QFileInfo(path).canonicalFilePath();
    std::shared_ptr<WalCheckpointer> owner;
    {
        std::lock_guard<std::mutex> lock(g_checkpointersMutex);
        auto &map = checkpointers();
        owner = map[key].lock();
        if (!owner) {
            owner = std::make_shared<WalCheckpointer>(key);
            map[key] = owner;
        }
        // Entries of files no longer open go.
        for (auto it = map.begin(); it != map.end();)
            it = it->second.expired() ? map.erase(it) : std::next(it);
    }
    // Replaces SQLite's own checkpoint at a thousand pages.
    sqlite3_wal_hook(connection, &walHook, owner.get());
    return owner;
}

void uninstallWalCheckpoints(sqlite3 *connection)
{
    if (connection)
        sqlite3_wal_hook(connection, nullptr, nullptr);
}

int walCheckpointsRun() { return g_walCheckpointsRun.load(); }

void waitForWalCheckpoints()
{
    // The owners are collected first and waited for after the map's mutex is released, so a long
    // checkpoint does not hold up a connection being opened.
    std::vector<std::shared_ptr<WalCheckpointer>> owners;
    {
        std::lock_guard<std::mutex> lock(g_checkpointersMutex);
        for (const auto &entry : checkpointers())
            if (auto owner = entry.second.lock())
                owners.push_back(owner);
    }
    for (const auto &owner : owners)
        owner->waitIdle();
}

}  // namespace kelvo::db
