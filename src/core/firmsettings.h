#pragma once
// The writes of the firm's own rules: the company options, the period lock,
// the captions of the user-defined fields, the dictionaries of one value
// column (units, payment types, ...) and a user's password. Each is one
// transaction that checks, inside it, that the acting user may still give
// the command on the screen that asks for it (core/rightcheck.h) and that
// what is written keeps the rules; the screens ask their questions and show
// their messages before and after. A refusal throws RightRefused (a right)
// or FirmRuleRefused (a rule), with its text as message().

#include "db/database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <array>

namespace kelvo::firm {

// A value the rules do not take; message() is the text.
class FirmRuleRefused : public db::DbError {
public:
    using db::DbError::DbError;
};

// ---- Company options (CompanyTable's one row; FrmCompany, 修改)

// Sets the named columns of the row (names checked against the table; the
// row's key and version are not options). Throws FirmRuleRefused for a
// name that is no option, or a rate (0 to 100) or a count of decimal
// places (whole, 0 to 4; a unit price's 0 to 8) out of its range.
// Another cost method (CostType) than the row holds prices the whole ledger
// again in the new method, from its first row, in the same transaction and
// before the options are stored: the ledger's costs, balances, adjustments
// and cost rows are then what the new method gives for the documents
// posted, and the postings that follow go on from there. Where the new
// method refuses a cost (db::proc::CostRefused) the save is refused
// (FirmRuleRefused naming it) and nothing is changed.
void writeCompanyOptions(db::Database &db, const QString &userNo, const QList<QPair<QString, QVariant>> &values);

// The mnemonic codes of every item or partner made again from their names
// (THzSpell::PyHeadOf, upper case); needs only the right to open
// FrmCompany. False when there is no row to make a code for (nothing
// written).
enum class QuickCodes { Items, Partners };
bool rebuildQuickCodes(db::Database &db, const QString &userNo, QuickCodes which);

// ---- Period lock (LockTable; frmLock, 修改)

// The months of the year open for audits (the year's row made when there
// is none).
void writePeriodLock(db::Database &db, const QString &userNo, int year, const std::array<bool, 12> &open);

// ---- Captions of the user-defined fields (DBFieldTable, GridSetTable; frmSetDefine, 修改)

// "自定义信息不可为空，请重新录入！"
QString emptyCaptionText();
// The caption of each field (ItemDefine1..6, CustomerDefine1..6), in
// DBFieldTable and in every user's grid layouts. Refuses another field, or
// an empty caption (emptyCaptionText()).
void writeFieldCaptions(db::Database &db, const QString &userNo, const QList<QPair<QString, QString>> &captions);

// ---- Dictionaries of one value column (FrmPublicFirstField: 新增, 修改, 删除)

// The tables the dictionary editor keeps.
const QStringList &firstFieldTables();
// A new value; the value `before` changed to `value`; a value deleted. The
// table must be one of firstFieldTables(); the value column is its first.
void addFirstField(db::Database &db, const QString &userNo, const QString &table, const QString &value);
void changeFirstField(db::Database &db, const QString &userNo, const QString &table, const QVariant &before,
                      const QString &value);
void deleteFirstField(db::Database &db, const QString &userNo, const QString &table, const QVariant &value);

// ---- Passwords (SetUserTable.SetUserPassword)

// The user's password changed from `oldTyped` to `newTyped`, while the
// stored one still matches `oldTyped` (read under the row's lock): false,
// and nothing written, when it does not. Every user may change his own
// password; a user without rights (any more) is refused (RightRefused).
bool changePassword(db::Database &db, const QString &userNo, const QString &oldTyped, const QString &newTyped);

}  // namespace kelvo::firm
