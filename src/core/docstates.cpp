/*
 * Builds the status tables once each, as function statics filled by statesWithAudit, and searches
 * them in list order, so a reference handed out from them stays valid for the rest of the run.
 */
#include "core/docstates.h"

#include "core/documentdesc.h"

#include <stdexcept>

namespace kelvo {

bool DocumentStates::allows(const QString &state, StateCommand command) const
{
    for (const DocumentState &s : states)
        if (s.stored == state)
            return s.allows.contains(command);
    // A stored text that is not in the table, an empty one too, allows no command.
    return false;
}

const QString &DocumentStates::claimedBy(StateCommand command) const
{
    for (const DocumentState &s : states)
        if (s.allows.contains(command))
            return s.stored;
    // Change, Delete and Audit end at kNotAudited and CancelAudit at kAudited, so this needs a
    // table that lacks a command.
    throw std::logic_error("no state allows the command");
}

QStringList DocumentStates::closed() const
{
    QStringList out;
    for (const DocumentState &s : states)
        if (s.allows.isEmpty())
            out << s.stored;
    return out;
}

namespace {

DocumentStates statesWithAudit(bool closable)
{
    DocumentStates d;
    d.states = {{kNotAudited, {StateCommand::Change, StateCommand::Delete, StateCommand::Audit}},
                {kAudited, {StateCommand::CancelAudit}}};
    if (closable)
        d.states.append({QStringLiteral("已终止"), {}});
    d.cancelRefusal = QStringLiteral("当前单据未被审核，您无法进行反审作业。");
    return d;
}

}  // namespace

const DocumentStates &auditedKindStates()
{
    static const DocumentStates states = statesWithAudit(false);
    return states;
}

const DocumentStates &documentStates(const DocumentDescription &kind)
{
    static const DocumentStates orders = statesWithAudit(true);
    // The two orders are the kinds that set prepaymentForm; statusColumn is not looked at.
    return kind.prepaymentForm.isEmpty() ? auditedKindStates() : orders;
}

}  // namespace kelvo
