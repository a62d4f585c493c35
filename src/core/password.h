#pragma once
// Login passwords are kept as salted slow hashes (Argon2id via libsodium).

#include <QString>

namespace kelvo {

QString hashPassword(const QString &password);
// Exact, case-sensitive comparison of the typed password with what is
// stored. A stored value that is not a hash is compared as plain text
// (rows written by hand), so that such a user can still log in.
bool verifyPassword(const QString &stored, const QString &typed);
bool isPasswordHash(const QString &stored);

}  // namespace kelvo
