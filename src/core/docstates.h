#pragma once
// The states a document kind stores in its status column and which of
// the commands 保存 (a change), 删除, 审核 and 反审 each of them allows.
// The writes claim a stored document in the state its command needs; the
// screens test the same table before they ask or write.

#include "core/docwords.h"

#include <QList>
#include <QString>

namespace kelvo {

struct DocumentDescription;

enum class StateCommand { Change, Delete, Audit, CancelAudit };

struct DocumentState {
    QString stored;
    QList<StateCommand> allows;
};

struct DocumentStates {
    // The first is the state of a new document.
    QList<DocumentState> states;
    // 反审 of a document in a state that does not allow it, refused inside
    // its transaction.
    QString cancelRefusal;

    const QString &initial() const { return states.constFirst().stored; }
    bool allows(const QString &state, StateCommand command) const;
    // The state a command's claim needs (the one state that allows it).
    const QString &claimedBy(StateCommand command) const;
    // The states that allow none of the commands (an order's closed one).
    QStringList closed() const;
};

// The states of a kind with an audit: 未审核 and 已审核, and an order's
// 已终止 (an order: a kind whose audit books a prepayment or an advance).
const DocumentStates &documentStates(const DocumentDescription &kind);
// The states every audited kind shares (the order's without 已终止).
const DocumentStates &auditedKindStates();

}  // namespace kelvo
