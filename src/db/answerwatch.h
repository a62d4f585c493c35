#pragma once
// A bound on how long a statement waits for the server's answer. A server
// that stops answering (its process stopped, the network cut without a
// word) would keep a blocking read of libpq waiting for minutes: while a
// watch is alive, a thread of its own cuts the connection's socket once the
// bound has passed, the read ends with a broken connection, and the
// statement fails as a lost connection does.

#include <QtGlobal>

namespace kelvo::db {

class AnswerWatch {
public:
    // fd: the connection's socket (none when < 0); boundMs <= 0: no bound.
    AnswerWatch(int fd, int boundMs);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch &) = delete;
    AnswerWatch &operator=(const AnswerWatch &) = delete;
    // The bound passed and the socket was cut.
    bool fired() const;

private:
    quint64 m_id = 0;
};

}  // namespace kelvo::db
