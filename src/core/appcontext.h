#pragma once
// The shared connection of the running program (the data module's
// connection). Screens reach the database through appDb().
//
// Besides it, the query windows borrow read connections while a long result
// is still coming in slices (a statement left pending on the shared
// connection would stand in the way of every other screen). A window gives
// its connection back as soon as the last row is read, and at most
// readConnectionLimit() are lent at once, however many windows are open:
// the program holds the shared connection and no more than that number of
// others (readConnectionLimit(): the readers' places and the one side
// connection that counts a result beside them). A window that finds none
// free while others read waits for one (querybase/querywindow.h).

#include "db/database.h"
#include "db/rowreader.h"

#include <functional>
#include <memory>

namespace kelvo {

db::Database &appDb();
bool hasAppDb();
// Takes ownership; replaces (and closes) any earlier connection and the
// read connections opened beside it.
void setAppDb(std::unique_ptr<db::Database> db);
// Closes the shared connection and the read connections.
void closeAppDb();
// Closes the read connections and hands the shared connection to the
// caller, still open (nullptr when there is none).
std::unique_ptr<db::Database> takeAppDb();

// A read connection lent to one reader; the destructor gives it back.
class ReadLease {
public:
    ~ReadLease();
    ReadLease(const ReadLease &) = delete;
    ReadLease &operator=(const ReadLease &) = delete;
    // The connection; one still being opened beside the caller is waited
    // for (throws db::DbError when it could not be opened).
    db::Database &db();
    // Whether db() answers at once: the connection is there, or its
    // opening has failed.
    bool ready();
    // Whether the connection still waits for a reader being stopped aside:
    // it comes through this thread's event loop, so waiting for it here
    // is in vain.
    bool awaitsStoppedReader();

private:
    friend class ReadConnections;
    struct Opening;
    ReadLease(std::unique_ptr<db::Database> db, std::function<void()> takeBack);
    void takeOpened();
    std::unique_ptr<db::Database> m_db;
    std::shared_ptr<Opening> m_opening;  // a connection being opened by a thread of its own
    std::function<void()> m_takeBack;
};

// How read connections are made (tests); an empty factory puts back the
// default: another connection with the shared connection's settings (none
// for an in-memory SQLite database).
using ReadConnectionFactory = std::function<std::unique_ptr<db::Database>(db::Database &shared)>;
void setReadConnectionFactory(ReadConnectionFactory factory);

// Lends a read connection to the same database as appDb(); nullptr when the
// limit is reached or none can be opened. takeBack is called when the
// connection must come back before the reader is done with it
// (returnReadConnections): the reader then drops what it reads and the lease.
std::unique_ptr<ReadLease> borrowReadConnection(std::function<void()> takeBack);
// The same for a caller that must not wait while a new connection is
// opened (a window's title click): a connection to be made is opened by a
// thread of its own and handed over; the lease counts as lent at once and
// says when it is there (ReadLease::ready).
std::unique_ptr<ReadLease> borrowReadConnectionAside(std::function<void()> takeBack);
// On a server, such a lease first waits for the connection of a reader
// being stopped aside (its session has read the tables already; a new
// session is slower at its first large statement), and has a new one
// opened when that takes longer than this (250 ms; tests).
void setAwaitStoppedConnectionMs(int ms);
// Gives a lease back once `reader` (read on it, possibly still running a
// statement) is closed, without waiting for that in the calling thread:
// where the reader allows it (RowReader::letCloseElsewhere) a thread of its
// own closes it (the statement is stopped there) and the connection comes
// back afterwards, in this thread's event loop; meanwhile it still counts
// as lent. Otherwise, and while every connection is being called back
// (returnReadConnections), the reader is closed here and now. Call in the
// shared connection's thread.
void closeReaderAside(std::unique_ptr<ReadLease> lease, std::unique_ptr<db::RowReader> reader);
// Whether another read connection could be lent now: a caller about to
// give its lease back through closeReaderAside and borrow again at once
// knows that it will get one.
bool readConnectionToSpare();
// Read connections lent now, those being closed aside included, and those
// a thread still opens for a lease given back or served by another (each
// keeps its place until its thread has closed it).
int lentReadConnections();

// A connection for work that runs in a thread of its own beside the
// readers (the count and sums of a result still coming): at most one is
// out at a time, besides the readers' connections. The connection is made
// and closed by that thread.
class SideConnection {
public:
    ~SideConnection();  // gives the place back; may run in any thread
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;
    // Opens the connection in the calling thread; throws db::DbError.
    std::unique_ptr<db::Database> open() const { return m_open(); }

private:
    friend class ReadConnections;
    explicit SideConnection(std::function<std::unique_ptr<db::Database>()> open) : m_open(std::move(open)) {}
    std::function<std::unique_ptr<db::Database>()> m_open;
};
// nullptr when the one place is taken or no other connection can be made
// (an in-memory SQLite database). Call in the shared connection's thread.
std::unique_ptr<SideConnection> borrowSideConnection();

// Asks every borrower to give its connection back and closes them all (a
// restore replaces the database under them).
void returnReadConnections();
// Read connections open now, lent or idle (the side connection lives in
// its own thread and is not one of them).
int openReadConnections();
int readConnectionLimit();

}  // namespace kelvo
