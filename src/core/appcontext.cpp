#include "core/appcontext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <optional>

namespace kelvo {

namespace {
std::unique_ptr<db::Database> &holder()
{
    static std::unique_ptr<db::Database> db;
    return db;
}

constexpr int kReadLimit = 2;
// How long a lease waits for the connection of a reader being stopped
// before a new one is opened for it (a server slow to stop a statement).
std::atomic<int> g_awaitStoppedMs{250};

}  // namespace

// A connection opened for a lease by a thread of its own: handed to the
// lease's thread when done, or closed by the opening thread when the lease
// was given back meanwhile.
struct ReadLease::Opening {
    QMutex mutex;
    QWaitCondition opened;
    std::unique_ptr<db::Database> db;
    std::optional<db::DbError> failure;
    bool done = false;
    bool abandoned = false;
    db::Database::WorkingUser user;
    // Waits for the connection of a reader being stopped aside rather than
    // a new one (no thread opens it yet).
    bool awaitsAside = false;
    QElapsedTimer since;
    // A thread is opening the connection and has not yet said what became
    // of it.
    bool threadRunning = false;
    // Its lease was given back or served by another connection while the
    // thread still opens: the connection counts as one of the pool's until
    // the thread has closed it (ReadConnections::m_orphans).
    bool orphaned = false;
};

// The lent and idle read connections of the shared connection.
class ReadConnections {
public:
    static ReadConnections &instance()
    {
        static ReadConnections r;
        return r;
    }

    std::unique_ptr<ReadLease> borrow(std::function<void()> takeBack, bool openAside = false)
    {
        if (!hasAppDb())
            return nullptr;
        db::Database &shared = appDb();
        if (m_for != &shared) {
            m_idle.reset();
            m_for = &shared;
        }
        // A connection whose reader is being closed aside comes back at
        // once when its thread is done; with none other to lend, the next
        // one is waited for (it has been stopping since it was left).
        if (taken() >= kReadLimit)
            reapAside(false);
        if (taken() >= kReadLimit && !m_aside.isEmpty())
            reapAside(true);
        if (taken() >= kReadLimit)
            return nullptr;
        std::unique_ptr<db::Database> db = std::move(m_idle);
        if (!db && openAside && QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread()) {
            // On a server, a connection whose statement is being stopped
            // comes back about as soon as a new one would be opened, and
            // its session has already read the tables and sorted: a new
            // session's first large statement takes the server several
            // times as long. The lease takes the next one that comes back.
            if (shared.isPostgres() && m_aside.size() > awaiting())
                return awaitingLease(shared, std::move(takeBack));
            if (std::unique_ptr<ReadLease> lease = openingLease(shared, std::move(takeBack)))
                return lease;
            return nullptr;
        }
        if (!db) {
            try {
                db = m_factory ? m_factory(shared) : shared.openAnother();
            } catch (const db::DbError &) {
                db.reset();
            }
        }
        if (!db)
            return nullptr;
        // The reader works for the user of the shared connection, who may
        // have logged in since the idle connection was made.
        db->setWorkingUser(shared.workingUser());
        db->setReadsForWindows(true);
        std::unique_ptr<ReadLease> lease(new ReadLease(std::move(db), std::move(takeBack)));
        m_lent.append(lease.get());
        return lease;
    }

    // A lease whose connection a thread of its own opens (the place is
    // taken now); nullptr when no connection can be made that way.
    std::unique_ptr<ReadLease> openingLease(db::Database &shared, std::function<void()> takeBack)
    {
        auto opening = std::make_shared<ReadLease::Opening>();
        opening->user = shared.workingUser();
        if (!startOpener(shared, opening))
            return nullptr;
        std::unique_ptr<ReadLease> lease(new ReadLease(nullptr, std::move(takeBack)));
        lease->m_opening = std::move(opening);
        m_lent.append(lease.get());
        return lease;
    }

    // Leases waiting for a connection stopped aside (those given back
    // meanwhile left out).
    qsizetype awaiting()
    {
        m_awaiting.removeIf([](const std::shared_ptr<ReadLease::Opening> &o) {
            QMutexLocker lock(&o->mutex);
            return o->abandoned || o->done;
        });
        return m_awaiting.size();
    }

    // For a lease that must have its connection now: the readers being
    // stopped aside are waited for until one hands its connection over
    // (or a new one is being opened for it).
    void serveAwaiting(const std::shared_ptr<ReadLease::Opening> &opening)
    {
        auto waits = [&opening] {
            QMutexLocker lock(&opening->mutex);
            return opening->awaitsAside;
        };
        const QDeadlineTimer deadline(std::max<qint64>(0, g_awaitStoppedMs.load() - opening->since.elapsed()));
        while (waits() && !m_aside.isEmpty()) {
            if (m_aside.first().thread && !m_aside.first().thread->wait(deadline))
                break;
            finish(m_aside.takeFirst());
        }
        if (waits())
            stopAwaiting(opening);
    }

    // A lease that has waited long enough for a connection stopped aside:
    // a new one is opened for it (at once when its wait is over). A reader
    // whose thread is done already hands its connection over first (the
    // thread's end may still wait in the event loop behind this call).
    void checkAwaiting(const std::shared_ptr<ReadLease::Opening> &opening)
    {
        auto overdue = [&opening] {
            QMutexLocker lock(&opening->mutex);
            return opening->awaitsAside && opening->since.elapsed() >= g_awaitStoppedMs.load();
        };
        if (!overdue())
            return;
        reapAside(false);
        if (overdue())
            stopAwaiting(opening);
    }

    // The lease stays among those waiting: a connection stopped aside that
    // comes back before the new one is there serves it all the same.
    void stopAwaiting(const std::shared_ptr<ReadLease::Opening> &opening)
    {
        QMutexLocker lock(&opening->mutex);
        if (!opening->awaitsAside)
            return;
        opening->awaitsAside = false;
        lock.unlock();
        openAsideOrFail(opening);
    }

    // Opens a waiting lease's connection beside the window; when it cannot
    // be opened, the lease fails as having none. Called without the
    // opening's lock.
    void openAsideOrFail(const std::shared_ptr<ReadLease::Opening> &opening)
    {
        if (!m_closing && hasAppDb() && startOpener(appDb(), opening))
            return;
        QMutexLocker lock(&opening->mutex);
        opening->failure = db::DbError(QStringLiteral("no read connection"));
        opening->done = true;
        opening->opened.wakeAll();
    }

    // A lease that takes the connection of the next reader stopped aside.
    std::unique_ptr<ReadLease> awaitingLease(db::Database &shared, std::function<void()> takeBack)
    {
        auto opening = std::make_shared<ReadLease::Opening>();
        opening->user = shared.workingUser();
        opening->awaitsAside = true;
        opening->since.start();
        std::unique_ptr<ReadLease> lease(new ReadLease(nullptr, std::move(takeBack)));
        lease->m_opening = opening;
        m_awaiting.append(opening);
        m_lent.append(lease.get());
        return lease;
    }

    // A connection back from a reader stopped aside goes to the first lease
    // waiting for one (one whose new connection is still being opened too:
    // that one is closed when it comes); false when none waits (or the
    // connection cannot serve: a new one is opened for the lease then).
    bool handToAwaiting(std::unique_ptr<db::Database> &db)
    {
        while (!m_awaiting.isEmpty()) {
            const std::shared_ptr<ReadLease::Opening> opening = m_awaiting.takeFirst();
            QMutexLocker lock(&opening->mutex);
            if (opening->abandoned || opening->done)
                continue;
            const bool beingOpened = !opening->awaitsAside;
            opening->awaitsAside = false;
            if (!db || m_closing || m_for != (hasAppDb() ? &appDb() : nullptr) || db->inTransaction() ||
                db->isConnectionLost()) {
                if (beingOpened)
                    return false;
                lock.unlock();
                openAsideOrFail(opening);
                return false;
            }
            // The connection being opened for it comes too late: it keeps
            // a place until its thread has closed it.
            if (beingOpened)
                orphanLocked(*opening);
            opening->db = std::move(db);
            opening->done = true;
            opening->opened.wakeAll();
            return true;
        }
        return false;
    }

    // Starts the thread that opens a connection for `opening`; false when
    // no connection can be made that way.
    bool startOpener(db::Database &shared, const std::shared_ptr<ReadLease::Opening> &opening)
    {
        std::function<std::unique_ptr<db::Database>()> open;
        if (m_factory) {
            ReadConnectionFactory factory = m_factory;
            open = [factory, &shared] { return factory(shared); };
        } else {
            open = shared.anotherOpener();
        }
        if (!open)
            return false;
        QThread *home = QThread::currentThread();
        {
            QMutexLocker lock(&opening->mutex);
            opening->threadRunning = true;
        }
        std::atomic<int> *orphans = &m_orphans;
        QThread *thread = QThread::create([opening, open, home, orphans] {
            std::unique_ptr<db::Database> db;
            std::optional<db::DbError> failure;
            try {
                db = open();
                if (!db)
                    failure = db::DbError(QStringLiteral("no read connection"));
            } catch (const db::DbError &e) {
                failure = e;
            }
            QMutexLocker lock(&opening->mutex);
            opening->threadRunning = false;
            if (opening->abandoned || opening->done) {
                // Nobody waits for it (or a connection stopped aside served
                // the lease first): closed here, in its own thread, and
                // only then is its place free.
                const bool orphaned = opening->orphaned;
                lock.unlock();
                db.reset();
                if (orphaned)
                    orphans->fetch_sub(1);
                return;
            }
            if (db)
                db->moveToThread(home);
            opening->db = std::move(db);
            opening->failure = std::move(failure);
            opening->done = true;
            opening->opened.wakeAll();
        });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        m_openers.removeIf([](const QPointer<QThread> &t) { return t.isNull(); });
        m_openers.append(thread);
        thread->start();
        return true;
    }

    // Waits for the threads still opening connections (their connections
    // are closed by them or come to leases given back).
    void waitOpeners()
    {
        for (const QPointer<QThread> &t : std::as_const(m_openers))
            if (t)
                t->wait();
        m_openers.clear();
    }

    void giveBack(ReadLease *lease, std::unique_ptr<db::Database> db)
    {
        m_lent.removeAll(lease);
        // One idle connection is kept for the next reader; one whose server
        // went away is opened anew then.
        if (m_closing || !db || m_for != (hasAppDb() ? &appDb() : nullptr) || m_idle || db->inTransaction() ||
            db->isConnectionLost())
            return;
        m_idle = std::move(db);
    }

    void closeAside(std::unique_ptr<ReadLease> lease, std::unique_ptr<db::RowReader> reader)
    {
        if (!reader || !reader->isOpen() || !lease || m_closing || !QCoreApplication::instance() ||
            QThread::currentThread() != QCoreApplication::instance()->thread() || !reader->letCloseElsewhere()) {
            if (reader)
                reader->close();
            reader.reset();
            lease.reset();
            return;
        }
        // The reader's connection is used by the closing thread alone until
        // it is done; the lease stays lent until then.
        std::shared_ptr<db::RowReader> closing(std::move(reader));
        QThread *thread = QThread::create([closing] { closing->close(); });
        Aside aside;
        const quint64 id = ++m_asideCount;
        aside.id = id;
        aside.thread = thread;
        aside.reader = closing;
        aside.lease = std::shared_ptr<ReadLease>(std::move(lease));
        m_aside.append(aside);
        QObject::connect(thread, &QThread::finished, QCoreApplication::instance(), [this, id] { asideDone(id); });
        thread->start();
    }

    // A reader closed aside: the thread is gone, the lease comes back.
    void asideDone(quint64 id)
    {
        for (qsizetype i = 0; i < m_aside.size(); ++i)
            if (m_aside[i].id == id) {
                finish(m_aside.takeAt(i));
                return;
            }
    }

    // Takes back the leases whose readers are closed (waitFirst: the
    // first one being closed is waited for).
    void reapAside(bool waitFirst)
    {
        for (qsizetype i = 0; i < m_aside.size();) {
            if (!m_aside[i].thread || m_aside[i].thread->isFinished() || (waitFirst && i == 0)) {
                finish(m_aside.takeAt(i));
                waitFirst = false;
            } else {
                ++i;
            }
        }
    }

    // Waits for every reader being closed aside and takes its lease back.
    void waitAside()
    {
        while (!m_aside.isEmpty())
            finish(m_aside.takeFirst());
    }

    bool toSpare()
    {
        reapAside(false);
        return hasAppDb() && taken() < kReadLimit;
    }
    int lent() const { return taken(); }

    // An opening whose lease no longer wants its connection (given back,
    // or served by a connection stopped aside) while its thread still
    // opens it: that connection keeps its place until the thread has
    // closed it. Called with the opening's lock held.
    void orphanLocked(ReadLease::Opening &opening)
    {
        if (opening.threadRunning && !opening.orphaned) {
            opening.orphaned = true;
            m_orphans.fetch_add(1);
        }
    }

    void closeAll()
    {
        waitAside();
        m_closing = true;
        // Each borrower stops reading and drops its lease, which comes back here.
        const QList<ReadLease *> lent = m_lent;
        for (ReadLease *l : lent)
            if (m_lent.contains(l) && l->m_takeBack) {
                // A copy: the borrower drops the lease, and its function with it.
                const std::function<void()> takeBack = l->m_takeBack;
                takeBack();
            }
        m_closing = false;
        m_idle.reset();
        m_awaiting.clear();
        waitOpeners();
    }

    int open() const { return taken() + (m_idle ? 1 : 0); }

    std::unique_ptr<SideConnection> borrowSide()
    {
        if (!hasAppDb())
            return nullptr;
        db::Database &shared = appDb();
        std::function<std::unique_ptr<db::Database>()> open;
        if (m_factory) {
            ReadConnectionFactory factory = m_factory;
            open = [factory, &shared, user = shared.workingUser()] {
                std::unique_ptr<db::Database> db = factory(shared);
                if (db)
                    db->setWorkingUser(user);
                return db;
            };
        } else {
            open = shared.anotherOpener();
        }
        if (!open)
            return nullptr;
        bool expected = false;
        if (!m_sideOut.compare_exchange_strong(expected, true))
            return nullptr;
        return std::unique_ptr<SideConnection>(new SideConnection(std::move(open)));
    }
    void giveBackSide() { m_sideOut.store(false); }

    ReadConnectionFactory m_factory;

private:
    struct Aside {
        quint64 id = 0;
        QPointer<QThread> thread;
        std::shared_ptr<db::RowReader> reader;
        std::shared_ptr<ReadLease> lease;
    };
    // A reader closed aside: its thread is waited for (it has ended or is
    // about to), then the reader goes and the lease comes back (its
    // connection to a lease waiting for one).
    void finish(Aside done)
    {
        if (done.thread) {
            done.thread->wait();
            delete done.thread.data();
        }
        done.reader.reset();
        if (done.lease && !m_awaiting.isEmpty())
            handToAwaiting(done.lease->m_db);
        done.lease.reset();
        // No reader left to stop: a lease still waiting has its
        // connection opened.
        if (m_aside.isEmpty())
            while (!m_awaiting.isEmpty()) {
                std::unique_ptr<db::Database> none;
                handToAwaiting(none);
            }
    }
    QList<Aside> m_aside;  // readers being closed by threads of their own
    QList<QPointer<QThread>> m_openers;  // threads opening connections for leases
    QList<std::shared_ptr<ReadLease::Opening>> m_awaiting;  // leases waiting for a connection stopped aside
    quint64 m_asideCount = 0;
    // The places taken: the leases lent and the connections still being
    // opened for leases that no longer want them.
    int taken() const { return int(m_lent.size()) + m_orphans.load(); }
    QList<ReadLease *> m_lent;
    std::atomic<int> m_orphans{0};
    std::unique_ptr<db::Database> m_idle;
    const db::Database *m_for = nullptr;
    bool m_closing = false;
    std::atomic<bool> m_sideOut{false};
};

SideConnection::~SideConnection() { ReadConnections::instance().giveBackSide(); }

std::unique_ptr<SideConnection> borrowSideConnection() { return ReadConnections::instance().borrowSide(); }

ReadLease::ReadLease(std::unique_ptr<db::Database> db, std::function<void()> takeBack)
    : m_db(std::move(db)), m_takeBack(std::move(takeBack))
{
}

ReadLease::~ReadLease()
{
    if (m_opening) {
        // Given back while its connection is still being opened: the
        // opening thread closes it, or it is here already.
        QMutexLocker lock(&m_opening->mutex);
        m_opening->abandoned = true;
        if (m_opening->done)
            m_db = std::move(m_opening->db);
        else
            ReadConnections::instance().orphanLocked(*m_opening);
    }
    ReadConnections::instance().giveBack(this, std::move(m_db));
}

void ReadLease::takeOpened()
{
    std::optional<db::DbError> failure;
    {
        QMutexLocker lock(&m_opening->mutex);
        m_db = std::move(m_opening->db);
        failure = m_opening->failure;
        m_opening->abandoned = true;
    }
    const db::Database::WorkingUser user = m_opening->user;
    m_opening.reset();
    if (m_db) {
        m_db->setWorkingUser(user);
        m_db->setReadsForWindows(true);
    }
    if (failure)
        throw *failure;
}

bool ReadLease::ready()
{
    if (!m_opening)
        return true;
    ReadConnections::instance().checkAwaiting(m_opening);
    QMutexLocker lock(&m_opening->mutex);
    return m_opening->done;
}

bool ReadLease::awaitsStoppedReader()
{
    if (!m_opening)
        return false;
    QMutexLocker lock(&m_opening->mutex);
    return m_opening->awaitsAside;
}

db::Database &ReadLease::db()
{
    if (m_opening) {
        ReadConnections::instance().serveAwaiting(m_opening);
        {
            QMutexLocker lock(&m_opening->mutex);
            while (!m_opening->done)
                m_opening->opened.wait(&m_opening->mutex);
        }
        takeOpened();
    }
    if (!m_db)
        throw db::DbError(QStringLiteral("no read connection"));
    return *m_db;
}

db::Database &appDb()
{
    if (!holder())
        throw db::DbError(QStringLiteral("no database connection"));
    return *holder();
}

bool hasAppDb() { return holder() != nullptr; }

void setAppDb(std::unique_ptr<db::Database> db)
{
    returnReadConnections();
    holder() = std::move(db);
}

void closeAppDb()
{
    returnReadConnections();
    holder().reset();
}

std::unique_ptr<db::Database> takeAppDb()
{
    returnReadConnections();
    return std::move(holder());
}

void setReadConnectionFactory(ReadConnectionFactory factory)
{
    ReadConnections::instance().closeAll();
    ReadConnections::instance().m_factory = std::move(factory);
}

std::unique_ptr<ReadLease> borrowReadConnection(std::function<void()> takeBack)
{
    return ReadConnections::instance().borrow(std::move(takeBack));
}

std::unique_ptr<ReadLease> borrowReadConnectionAside(std::function<void()> takeBack)
{
    return ReadConnections::instance().borrow(std::move(takeBack), true);
}

void returnReadConnections() { ReadConnections::instance().closeAll(); }

void setAwaitStoppedConnectionMs(int ms) { g_awaitStoppedMs.store(ms); }

void closeReaderAside(std::unique_ptr<ReadLease> lease, std::unique_ptr<db::RowReader> reader)
{
    ReadConnections::instance().closeAside(std::move(lease), std::move(reader));
}

bool readConnectionToSpare() { return ReadConnections::instance().toSpare(); }

int lentReadConnections() { return ReadConnections::instance().lent(); }

int openReadConnections() { return ReadConnections::instance().open(); }

int readConnectionLimit() { return kReadLimit + 1; }

}  // namespace kelvo
