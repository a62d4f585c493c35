#pragma once
// One piece of work the user starts (a restore, a backup, a save) has one
// 取消, whichever of its windows he presses it in: the progress window of
// the work or the wait window of one of its statements. While a
// CancellableWork is alive it is the work of the thread that made it; one
// made while another is alive on the same thread joins that one (the
// outermost is the work).
//
// 取消 (cancel()) is remembered for the whole work, so that it stops the
// work wherever it is when the button is pressed:
// - the statement waiting at that moment is stopped on the server (the
//   window that shows its wait asks for that);
// - a statement of the work that is handed to a window later is stopped at
//   once (AnswerWatch), without a window of its own;
// - no further statement of the work is sent, whichever way of the
//   database layer it takes (AnswerWatch::run refuses it, throwing the
//   cancel); one answered after 取消 ends the work all the same, before or
//   inside its transaction, and a connection lost meanwhile ends it as
//   cancelled, never opened again to go on with it;
// - the work looks at it at each of its steps (check(), throwing the
//   cancel), and a transaction of the work is never committed after it
//   (Database::commit rolls it back). The commit's send is the work's point
//   of no return (Database::commit makes it Uncancellable), and so is the
//   rollback that undoes the work.
// Past its point of no return, and while it undoes what it did, the work
// cannot be stopped (Uncancellable, with a word why): 取消 is then ignored
// and the windows show it disabled with that word.

#include <QString>
#include <QStringList>

namespace kelvo::db {

class CancellableWork {
public:
    CancellableWork();
    ~CancellableWork();
    CancellableWork(const CancellableWork &) = delete;
    CancellableWork &operator=(const CancellableWork &) = delete;

    // The work of the calling thread (nullptr: none).
    static CancellableWork *current();

    // 取消: ignored where the work cannot be stopped.
    void cancel();
    bool cancelRequested() const;
    // The work can be stopped here (no Uncancellable stretch runs).
    bool cancellable() const;
    // Why it cannot (the innermost stretch's word); empty when it can.
    QString whyNotCancellable() const;
    // 取消 was pressed and the work can still stop: it stops.
    bool stopping() const { return cancelRequested() && cancellable(); }
    // Throws DbError::cancelled (sql: what was about to run) when stopping().
    void check(const QString &sql = {}) const;
    // The current work of the thread is stopping.
    static bool currentStopping();

    // What the work stores ("删除", "审核", ...; empty: a save), for the
    // word its commit shows: "正在提交删除，已不能取消".
    void setStores(const QString &what) { work()->m_stores = what; }
    QString stores() const { return work()->m_stores; }

    // A stretch of the current work (of the calling thread; none: nothing)
    // in which it cannot be stopped: its point of no return, or the undoing
    // of what it did.
    class Uncancellable {
    public:
        explicit Uncancellable(const QString &why);
        ~Uncancellable();
        Uncancellable(const Uncancellable &) = delete;
        Uncancellable &operator=(const Uncancellable &) = delete;

    private:
        CancellableWork *m_work = nullptr;
    };

private:
    CancellableWork *work() { return m_outer ? m_outer : this; }
    const CancellableWork *work() const { return m_outer ? m_outer : this; }
    CancellableWork *m_outer = nullptr;
    bool m_requested = false;
    QStringList m_whyNot;
    QString m_stores;
};

}  // namespace kelvo::db
