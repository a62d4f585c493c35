#include "core/appcontext.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QThread>
#include <atomic>

namespace kelvo {

namespace {
std::unique_ptr<db::Database> &holder()
{
    static std::unique_ptr<db::Database> db;
    return db;
}

constexpr int kReadLimit = 2;

}  // namespace

// The lent and idle read connections of the shared connection.
class ReadConnections {
public:
    static ReadConnections &instance()
    {
        static ReadConnections r;
        return r;
    }

    std::unique_ptr<ReadLease> borrow(std::function<void()> takeBack)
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
        if (m_lent.size() >= kReadLimit)
            reapAside(false);
        if (m_lent.size() >= kReadLimit && !m_aside.isEmpty())
            reapAside(true);
        if (m_lent.size() >= kReadLimit)
            return nullptr;
        std::unique_ptr<db::Database> db = std::move(m_idle);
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
        return hasAppDb() && m_lent.size() < kReadLimit;
    }
    int lent() const { return int(m_lent.size()); }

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
    }

    int open() const { return int(m_lent.size()) + (m_idle ? 1 : 0); }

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
    // about to), then the reader goes and the lease comes back.
    static void finish(Aside done)
    {
        if (done.thread) {
            done.thread->wait();
            delete done.thread.data();
        }
        done.reader.reset();
        done.lease.reset();
    }
    QList<Aside> m_aside;  // readers being closed by threads of their own
    quint64 m_asideCount = 0;
    QList<ReadLease *> m_lent;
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

ReadLease::~ReadLease() { ReadConnections::instance().giveBack(this, std::move(m_db)); }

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

void returnReadConnections() { ReadConnections::instance().closeAll(); }

void closeReaderAside(std::unique_ptr<ReadLease> lease, std::unique_ptr<db::RowReader> reader)
{
    ReadConnections::instance().closeAside(std::move(lease), std::move(reader));
}

bool readConnectionToSpare() { return ReadConnections::instance().toSpare(); }

int lentReadConnections() { return ReadConnections::instance().lent(); }

int openReadConnections() { return ReadConnections::instance().open(); }

int readConnectionLimit() { return kReadLimit + 1; }

}  // namespace kelvo
