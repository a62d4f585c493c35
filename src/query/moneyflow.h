#pragma once
// The money screens, query-result windows (querybase/querywindow.h) by
// configuration:
//
// - "现金银行查询" FrmFindBank: the accounts with their balances, by name.
//   "查看明细" (and a double click) opens the money flow of the row's
//   account.
// - "资金流动明细查询" FrmFindMoneyMove: the money journal (MoneyMoveView)
//   of one account. From the menu it opens empty; the quick search and the
//   compound query fill it. An opener sets PresetKey (the account name) and
//   calls RequeryForKey: a period is asked for ("日期条件"; Cancel: the
//   business date) and the account's movements of it are listed.
//   "查看明细" opens the row's document by the number's prefix: "CR", "CT",
//   "XC", "ST", "RK", "CK", "PD", "DB", "CD", "FK", "SB" (quotations), "SD",
//   "XS", "QF", "QS", "MM", "CB", "CZ", "RD", "XD"; other numbers (advances
//   "JZ", repayments "HK", the opening balance "00000000000") open nothing.

#include "querybase/querywindow.h"

namespace kelvo::query {

QList<QueryMember> moneyFlowMembers();  // FrmFindBank, FrmFindMoneyMove

// The money flow of an account: the permission test of FrmFindMoneyMove
// ("您不具备使用本程式的权限！"), the window opened or brought to the front,
// then PresetKey and RequeryForKey. Returns the window, or nullptr.
QueryWindow *openMoneyFlow(const QString &accountName);

// The document form of a journal row's number (empty: none).
QString moneyFlowFormOf(const QString &number);

// The condition of an account over the period the date dialog gives
// (Cancel: the business date).
db::Sql accountCondition(const QString &accountName, QWidget *parent = nullptr);

}  // namespace kelvo::query
