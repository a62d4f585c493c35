#pragma once
// The open-item screens, query-result windows (querybase/querywindow.h) by
// configuration:
//
// - "应付帐款资料查询" FrmFindCustomerPayment and "应收帐款资料查询"
//   FrmFindCustomerAccept: the open payables and receivables (amount left
//   not 0) by date; for one partner (VardonNo / CustomerNo) when an opener
//   sets PresetKey and calls RequeryForKey.
// - "应付帐款帐龄查询" FrmFindCustomerPaymentDay, "应收帐款帐龄查询"
//   FrmFindCustomerAcceptDay: the ageing views, whole.
// - "预付款余额查询" FrmFindDueCX, "预收帐款余额查询" FrmFindAcceptCX: what
//   is left of each prepayment and advance receipt (not 0).
// - "预付款冲帐过程查询" FrmFindDueCXProcess, "预收款冲帐过程查询"
//   FrmFindAcceptCXProcess: the write-offs, first those of the business date.
//
// Each refines its list by a condition dialog whose statement replaces the
// list's (so settled items matching it show too), and "查看明细" opens the
// document behind the row, of a kind whose audit writes open items of the
// list's side (the registry's openItems: payables "CR", "CT", "RD";
// receivables "XC", "ST", "XD"; other numbers, the opening items
// "00000000000" among them, open nothing); prepayments the payment FrmDue, advances the receipt
// FrmAccept. Only the target form's right is tested.

#include "querybase/querywindow.h"

namespace kelvo::query {

// The eight members, in the order of the menu.
QList<QueryMember> openItemMembers();

// The condition dialogs of the open-item screens.
SearchBaseConfig paymentDayCase();       // TFrmFindQuickPaymentDayCase
SearchBaseConfig acceptDayCase();        // TFrmFindQuickAcceptDayCase
SearchBaseConfig dueCXCase();            // TFrmFindQuickDueCXCase
SearchBaseConfig dueCXProcessCase();     // TFrmFindQuickDueCXProcessCase
SearchBaseConfig acceptCXProcessCase();  // TFrmFindQuickAcceptCXProcessCase
SearchBaseConfig acceptCase();           // TFrmFindQuickAcceptCase (the receipts' dialog)

// The document form of a number among the prefixes given (empty: none).
QString formOfNumberAmong(const QString &number, const QStringList &prefixes);

}  // namespace kelvo::query
