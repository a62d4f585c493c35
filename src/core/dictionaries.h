#pragma once
// The base dictionaries (payment types, units, areas, ...): each is named in
// BaseProgramTable (BaseProgramName) with its table and its two columns, a
// code and a name, beside SEQ, the place in its list. Their writes need the
// right of the dictionary screen (FrmBase) for the command, read in the
// transaction that writes; the table and columns come from BaseProgramTable,
// never from the caller.

#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct DictionaryEntry {
    QString code;  // the first column (the key of the list)
    QString name;  // the second column
    int seq = 0;   // SEQ
};

// Adds the entry (FrmBase, Add). Throws db::DbError when the database
// refuses it (a code taken), RightRefused without the right.
void addDictionaryEntry(db::Database &db, const QString &dictionary, const DictionaryEntry &entry);
// Changes the entry stored under oldCode (FrmBase, Edit).
void changeDictionaryEntry(db::Database &db, const QString &dictionary, const QString &oldCode,
                           const DictionaryEntry &entry);
// Deletes the entry of the code (FrmBase, Delete).
void deleteDictionaryEntry(db::Database &db, const QString &dictionary, const QString &code);

}  // namespace kelvo
