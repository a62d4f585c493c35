#pragma once
// The words the document frame shows around a kind's commands: the
// refusals it tests before anything is written, the questions asked
// before a transaction begins and the texts of a failed write. The core's
// services keep only the refusals they throw inside their transactions.

#include "core/docwords.h"

#include <QString>

namespace kelvo {

struct DocumentDescription;

// The words of one kind's commands. An empty refusal means the kind has
// none (the command ends quietly, or the core's own refusal is shown).
struct CommandWords {
    // 保存 (the reason in %1).
    QString addFailed = QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。");
    QString changeFailed = QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。");
    // The document moved on at another workstation since it was loaded:
    // refused before a change is saved and before a delete.
    QString changedElsewhere = kChanged;
    // 删除.
    QString nothingToDelete;
    QString auditedDelete = QStringLiteral("当前单据已审核，您无法进行删除作业。");
    QString closedDelete;  // a closed document (an order 已终止)
    // The document's number in %1 where the question names it.
    QString deleteQuestion = QStringLiteral("确定要进行删除作业吗？");
    QString deleteFailed = QStringLiteral("作业删除过程中发生错误，请您稍候再试。");
    // 审核.
    bool auditChecksMonth = true;  // the period lock of the document date
    QString auditInEntry = QStringLiteral("当前单据处在新增或修改的状态，您无法进行审核作业。");
    QString nothingToAudit;
    QString alreadyAudited = QStringLiteral("当前单据已被审核，您无法进行审核作业。");
    QString closedAudit;
    // Tested before the audit's question (none: the transaction's test only).
    QString auditChanged;
    // A stock shortage, the item's number in %1 (empty: the core's message).
    QString auditShortage;
    QString auditFailed = QStringLiteral("单据审核过程中发生错误，错误原因为【%1】。");
    // 反审.
    QString closedCancel;
    QString notAudited = QStringLiteral("当前单据未被审核，您无法进行反审作业。");
    QString cancelQuestion = QStringLiteral("反审后相关帐务将会被取消，您确定要反审核当前单据吗？");
    QString cancelShortage;
    QString cancelFailed = QStringLiteral("单据反审过程中发生错误，错误原因为【%1】。");
};

}  // namespace kelvo

namespace kelvo::documents {

// The words of a described kind: the frame's own where the kind has none
// of its own. A screen may change some of them before it hands them to
// the frame (DocumentForm::setCommands).
CommandWords commandWordsOf(const DocumentDescription &kind);

}  // namespace kelvo::documents
