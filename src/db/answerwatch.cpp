#include "db/answerwatch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace kelvo::db {

namespace {

using Clock = std::chrono::steady_clock;
// A bound passes at most this much late.
constexpr std::chrono::milliseconds kPeriod{250};

struct Watched {
    int fd = -1;
    Clock::time_point deadline;
    bool fired = false;
};

// One thread for every watch of the process. It lives until the process
// ends (never joined: it only ever waits on its condition).
class Watcher {
public:
    static Watcher &instance()
    {
        static Watcher *w = new Watcher;
        return *w;
    }

    quint64 add(int fd, std::chrono::milliseconds bound)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const quint64 id = ++m_next;
        m_watched[id] = {fd, Clock::now() + bound, false};
        // The thread looks at its watches at least every kPeriod: a new one
        // needs no wake-up (a watch costs little where a statement is run
        // for every row).
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
        return id;
    }

    // The socket is never cut once this returns.
    bool remove(quint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_watched.find(id);
        if (it == m_watched.end())
            return false;
        const bool fired = it->second.fired;
        m_watched.erase(it);
        return fired;
    }

    bool fired(quint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_watched.find(id);
        return it != m_watched.end() && it->second.fired;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto &[id, w] : m_watched) {
                if (w.fired)
                    continue;
                if (w.deadline <= now) {
                    // The read waiting on it ends at once, as for a
                    // connection the server closed.
                    ::shutdown(w.fd, SHUT_RDWR);
                    w.fired = true;
                } else if (w.deadline < next) {
                    next = w.deadline;
                }
            }
            m_changed.wait_until(lock, std::min(next, now + kPeriod));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<quint64, Watched> m_watched;
    quint64 m_next = 0;
    bool m_started = false;
};

}  // namespace

AnswerWatch::AnswerWatch(int fd, int boundMs)
{
    if (fd >= 0 && boundMs > 0)
        m_id = Watcher::instance().add(fd, std::chrono::milliseconds(boundMs));
}

AnswerWatch::~AnswerWatch()
{
    if (m_id)
        Watcher::instance().remove(m_id);
}

bool AnswerWatch::fired() const { return m_id && Watcher::instance().fired(m_id); }

}  // namespace kelvo::db
