#pragma once
// The right of the user a write acts for, checked by the write itself: every
// write of documents, money, master rows, rights and the firm's options reads
// the user's rows inside the transaction that writes (the document services,
// the rights and the firm's settings here in the core; the screens' writes
// through writeWithRight), never a copy taken at login. A user whose rights
// were taken away at another workstation is refused from every window he
// still has open. The screens keep asking first, before any transaction.
//
//   writeWithRight(db, db.actingUser(), QStringLiteral("FrmItem"), Command::Delete, [&] {
//       ...  // the write, in the same transaction
//   });

#include "core/masterkind.h"
#include "core/stockposting.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct DocumentDescription;

// The command of a form whose right a write needs. Every command needs the
// right to open the form (SearchFlag, as HasPermission reads it) and its own
// flag besides.
enum class Command {
    Open,         // SearchFlag only
    Add,          // AddFlag
    Edit,         // EditFlag
    Delete,       // DeleteFlag
    Audit,        // CheckFlag
    CancelAudit,  // UnCheckFlag
    Set,          // SetFlag
};

// A write refused because its user may not give the command (any more).
// message() is noRightText(). A posting refusal, so that the document
// screens show it as they show the other refusals of a write.
class RightRefused : public posting::PostingRefused {
public:
    using posting::PostingRefused::PostingRefused;
};

// "您不具备使用本程式的权限！"
QString noRightText();

// May the user log in (a rights row in SetUserTable and an employee row)?
// Called inside the transaction that writes; on PostgreSQL the rights row
// is held (FOR KEY SHARE) until it ends, so a change of rights made at
// another workstation (which holds SetUserTable) either comes wholly before
// the write or waits for it. Throws RightRefused when he may not.
// It opens no write: a write needs the right of its command (requireRight
// and the others below), or is the user's own (requireOwnUser).
void requireUser(db::Database &db, const QString &userNo);
// requireUser for a write of the user's own rows (his grid layouts, his
// password): userNo is the user the connection works for, exactly as his
// rows are keyed (a connection that works for nobody, or another number,
// is refused). Opens the transaction's writes, as a command's right does.
void requireOwnUser(db::Database &db, const QString &userNo);
// requireUser, and the user's rights row for the form grants the command.
// Form names compare without case. Throws std::logic_error outside a
// transaction.
void requireRight(db::Database &db, const QString &userNo, const QString &formName, Command command);

// The flags of a user's rights row (SetUserTable) beside the rights of
// forms: AddUserType, ..., AddReport, DeleteReport, DesignReport,
// ShowAppPrice, ShowInPrice.
const QStringList &userRightFlags();
// requireUser, and the flag (one of userRightFlags(), as the schema spells
// it) of his rights row is on.
void requireUserFlag(db::Database &db, const QString &userNo, const QString &flag);
// requireUser, and the user's rights row (SetUserTable) grants the command
// on the categories of the kind: AddItemType, EditCustomerType,
// DeleteUserType, ... (ItemCategory, PartnerCategory, EmployeeCategory;
// Add, Edit or Delete).
void requireCategoryRight(db::Database &db, const QString &userNo, masters::Master category, Command command);

// Each check above is read once per transaction: a check that passed is
// marked on the transaction (user, form or flag, command) and not read again
// until it ends; a savepoint rolled back takes its marks with it.

// Runs work in one document transaction after check (one of the above).
// While work runs, the transaction is a checked write: the core writes it
// calls (writeOwnChecked) take the right checked here as theirs.
void writeChecked(db::Database &db, const std::function<void()> &check, const std::function<void()> &work);

// Runs work in one document transaction (posting::runDocumentTransaction:
// run again after a serialization failure, or joining the caller's
// transaction), requireRight first.
void writeWithRight(db::Database &db, const QString &userNo, const QString &formName, Command command,
                    const std::function<void()> &work);

// The write of a core function that checks its user's right by itself, so
// that a direct call (a tool, a test) is checked as the screens' calls are:
// writeWithRight, or, inside a checked write (writeChecked, writeWithRight)
// of the same transaction, work alone in that transaction: the right that
// write checked covers what it does, a payment booked by an audit
// included.
void writeOwnChecked(db::Database &db, const QString &userNo, const QString &formName, Command command,
                     const std::function<void()> &work);

// Whether a checked write (writeChecked, writeWithRight) runs in the
// transaction of db: a core write inside it takes its right as checked.
bool inCheckedWrite(const db::Database &db);

// The form name of a described kind's rights rows: its rightsKey, else its
// form name (what the kind's screen checks).
QString kindRightsForm(const DocumentDescription &kind);

// A core write that checks its own right starts with
//   if (!inCheckedWrite(db))
//       return writeOwnChecked(db, user, form, command, [&] { return thisWrite(db, ...); });
// so that its body runs once, inside the checked write.

// The same with a check of its own (one of the above).
void writeOwnChecked(db::Database &db, const std::function<void()> &check, const std::function<void()> &work);

template <class Work>
auto writeOwnCheckedResult(db::Database &db, const QString &userNo, const QString &formName, Command command,
                           Work &&work) -> decltype(work())
{
    decltype(work()) result{};
    writeOwnChecked(db, userNo, formName, command, [&] { result = work(); });
    return result;
}

template <class Work>
auto writeOwnCheckedResult(db::Database &db, const std::function<void()> &check, Work &&work) -> decltype(work())
{
    decltype(work()) result{};
    writeOwnChecked(db, check, [&] { result = work(); });
    return result;
}

// The same returning what work returns.
template <class Work>
auto writeWithRightResult(db::Database &db, const QString &userNo, const QString &formName, Command command,
                          Work &&work) -> decltype(work())
{
    decltype(work()) result{};
    writeWithRight(db, userNo, formName, command, [&] { result = work(); });
    return result;
}

}  // namespace kelvo
