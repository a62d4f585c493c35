#pragma once
// Words and tolerances that the document services share.

#include <QString>

namespace kelvo {

// The status words a document stores.
inline const QString kAudited = QStringLiteral("已审核");
inline const QString kNotAudited = QStringLiteral("未审核");
// A save refused because another user changed the document after it was read.
inline const QString kChanged = QStringLiteral("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！");
// An audit refused for the same reason.
inline const QString kAuditChanged =
    QStringLiteral("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！");

// Quantities and amounts of documents (six decimals at the most) closer
// than this are equal.
inline constexpr double kEps = 1e-6;
// The same for the ledger's running balances and costs.
inline constexpr double kLedgerEps = 1e-9;

}  // namespace kelvo
