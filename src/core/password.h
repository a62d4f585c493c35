#pragma once
// Login passwords are kept as salted slow hashes (Argon2id via libsodium).

#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

QString hashPassword(const QString &password);

// The work a new hash costs. The program always hashes at libsodium's
// interactive cost; the test programs, which store and check passwords in
// hundreds of fixtures, lower it to libsodium's least at their start. A
// hash keeps its own cost, so verifying reads it from the stored value.
enum class PasswordHashCost { Interactive, Least };
void setPasswordHashCost(PasswordHashCost cost);
// Exact, case-sensitive comparison of the typed password with what is
// stored. A stored value that is not a hash is compared as plain text
// (rows written by hand), so that such a user can still log in.
bool verifyPassword(const QString &stored, const QString &typed);
bool isPasswordHash(const QString &stored);

// After a successful login: a stored password that is not a hash yet is
// replaced by the hash of what the user typed, in its own transaction and
// only while the row still holds that old value. Returns true when the hash
// was written. A failure is logged and returns false: the login goes on.
bool upgradeStoredPassword(db::Database &db, const QString &userNo, const QString &stored, const QString &typed);

}  // namespace kelvo
