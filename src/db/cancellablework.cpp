/*
 * Keeps one pointer per thread to the outermost live work; nested objects forward to it, so the
 * request flag and the stack of reasons are shared.
 */
#include "db/cancellablework.h"

#include "db/database.h"

namespace kelvo::db {

namespace {
thread_local CancellableWork *t_current = nullptr;
}  // namespace

CancellableWork::CancellableWork()
{
    // t_current is already the outermost, so m_outer never forms a chain; it is a raw pointer, so
    // the outermost must outlive the nested ones.
    if (t_current)
        m_outer = t_current;
    else
        t_current = this;
}

CancellableWork::~CancellableWork()
{
    if (t_current == this)
        t_current = nullptr;
}

CancellableWork *CancellableWork::current() { return t_current; }

void CancellableWork::cancel()
{
    if (cancellable())
        work()->m_requested = true;
}

bool CancellableWork::cancelRequested() const { return work()->m_requested; }

bool CancellableWork::cancellable() const { return work()->m_whyNot.isEmpty(); }

QString CancellableWork::whyNotCancellable() const
{
    const QStringList &why = work()->m_whyNot;
    return why.isEmpty() ? QString() : why.last();
}

void CancellableWork::check(const QString &sql) const
{
    // A request made before an Uncancellable stretch stays set and throws here once the stretch
    // ends.
    if (stopping())
        throw DbError::cancelled(sql);
}

bool CancellableWork::currentStopping() { return t_current && t_current->stopping(); }

CancellableWork::Uncancellable::Uncancellable(const QString &why)
    : m_work(t_current)
{
    if (m_work)
        m_work->m_whyNot.append(why);
}

CancellableWork::Uncancellable::~Uncancellable()
{
    // Pops the last reason, not its own, so stretches must end in reverse order.
    if (m_work && !m_work->m_whyNot.isEmpty())
        m_work->m_whyNot.removeLast();
}

}  // namespace kelvo::db
