#include "core/appcontext.h"

#include <QList>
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

    void closeAll()
    {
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

int openReadConnections() { return ReadConnections::instance().open(); }

int readConnectionLimit() { return kReadLimit + 1; }

}  // namespace kelvo
