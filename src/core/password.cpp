/*
 * Hashes login passwords through libsodium, checks typed ones against the stored value, and swaps
 * a stored plain value for its hash after a login. Hashing and verifying a hash both initialise
 * the library first. The cost is one setting shared by the whole process and is read only when a
 * new hash is made.
 */
#include "core/password.h"

#include "core/log.h"
#include "db/database.h"

#include <sodium.h>

#include <stdexcept>

namespace kelvo {

namespace {
void ensureSodium()
{
    // The local static runs sodium_init() once, on first use. It returns 1 when the library was
    // already initialised, so only a negative result counts as failure.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}

PasswordHashCost hashCost = PasswordHashCost::Interactive;
}  // namespace

void setPasswordHashCost(PasswordHashCost cost) { hashCost = cost; }

QString hashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool least = hashCost == PasswordHashCost::Least;
    // The result is a zero-terminated ASCII string holding the salt and cost along with the hash,
    // so no separate salt has to be stored.
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString &stored) { return stored.startsWith(QLatin1String("$argon2")); }

bool verifyPassword(const QString &stored, const QString &typed)
{
    if (!isPasswordHash(stored))
        return stored == typed;
    ensureSodium();
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

bool upgradeStoredPassword(db::Database &db, const QString &userNo, const QString &stored, const QString &typed)
{
    // The hash test comes first, so a password already upgraded skips the slow verify.
    if (isPasswordHash(stored) || !verifyPassword(stored, typed))
        return false;
    try {
        const QString hash = hashPassword(typed);
        // The login's own bookkeeping: the password just typed, kept as its hash.
        const db::Database::UncheckedWrites login(db, db::Database::NoRightNeeded::Login);
        db::Transaction tx(db);
        QSqlQuery q = db.exec(QStringLiteral("Update SetUserTable Set SetUserPassword = :H Where SetUserNo = :U And "
                                             "SetUserPassword = :P"),
                              {{QStringLiteral("H"), hash}, {QStringLiteral("U"), userNo}, {QStringLiteral("P"), stored}});
        // If the row no longer holds the old value, no row matches: an empty transaction is
        // committed and the result is false.
        const bool written = q.numRowsAffected() == 1;
        tx.commit();
        return written;
    } catch (const std::exception &e) {
        log::failure(e);
        return false;
    }
}

}  // namespace kelvo
