/*
 * Builds a kind's texts in layers: the defaults of CommandWords, then the order words if the kind
 * names a prepayment form, then the changes listed under its form name. Each layer assigns just
 * the fields it changes, so a later one wins and the rest keep what they had. The result is a
 * copy, which a caller may alter without touching the table.
 */
#include "documents/commandwords.h"

#include "core/documentdesc.h"

#include <QHash>

namespace kelvo::documents {

namespace {

using WordsOfKind = void (*)(CommandWords &);

// Purchase and sales statements.
void statementCommandWords(CommandWords &w)
{
    w.alreadyAudited = QStringLiteral("当前单据已被审核过，您无法再进行审核作业");
    w.auditInEntry = QStringLiteral("单据处在新增或修改的状态，您无法进行审核作业。");
    // With this off, the period lock of the document date is not among the frame's tests before
    // the audit.
    w.auditChecksMonth = false;
    w.cancelFailed = QStringLiteral("单据审核过程中发生错误，错误原因为【%1】。");
}

// The kinds whose words differ from the frame's own, by form name.
const QHash<QString, WordsOfKind> &wordsOfKinds()
{
    // Built at the first call and kept. The lambdas capture nothing, which lets them be stored as
    // plain function pointers beside statementCommandWords.
    static const QHash<QString, WordsOfKind> kinds = {
        {QStringLiteral("FrmStockin"),
         [](CommandWords &w) {
             w.nothingToDelete = QStringLiteral("没有可供删除的单据，您无法进行删除作业。");
             w.deleteQuestion = QStringLiteral("确定要删除当前单据吗？");
             w.deleteFailed = QStringLiteral("作业删除过程中发生错误，错误原因为【%1】。");
             w.auditShortage = QStringLiteral("编号为[%1]的商品库存不足，本单无法审核！");
             w.cancelShortage = QStringLiteral("编号为[%1]的商品库存不足，本单无法反审");
             w.cancelFailed = QStringLiteral("单据反审发生错误，错误原因为【%1】。");
         }},
        {QStringLiteral("FrmBackOut"),
         [](CommandWords &w) {
             w.auditedDelete = QStringLiteral("当前单据已审过，您无法进行删除作业。");
             w.nothingToAudit = QStringLiteral("没有可供审核的单据,您无法进行审核作业!");
             w.alreadyAudited = QStringLiteral("单据已审核过，您无法对审核过的单据再做审核作业。");
         }},
        {QStringLiteral("FrmSales"),
         [](CommandWords &w) {
             w.auditInEntry = QStringLiteral("单据处在新增或修改的状态，您无法进行审核作业。");
             w.alreadyAudited = QStringLiteral("当前单据已被审核过，您无法再进行审核作业");
             // Empty by default, so setting it is what turns on the test made before the question.
             w.auditChanged = kAuditChanged;
             w.cancelFailed = QStringLiteral("单据审核过程中发生错误，错误原因为【%1】。");
         }},
        {QStringLiteral("FrmSalesBackout"),
         [](CommandWords &w) {
             w.auditedDelete = QStringLiteral("单据已审核，您无法进行删除作业。");
             w.auditInEntry = QStringLiteral("单据处于新增或修改状态，您无法进行审核作业。");
             // An audited return is refused by the core's audit.
             w.alreadyAudited.clear();
             w.auditFailed = QStringLiteral("作业审核过程中发生错误，错误原因为【%1】。");
         }},
        {QStringLiteral("FrmAP"), &statementCommandWords},
        {QStringLiteral("FrmAR"), &statementCommandWords},
        {QStringLiteral("FrmHK"),
         [](CommandWords &w) {
             w.addFailed = QStringLiteral("作业新增过程中发生错误，错误内容为【%1】。");
             w.changeFailed = QStringLiteral("作业修改过程中发生错误，错误内容为【%1】。");
             // Unlike the default question this one has a %1, to be filled with the document's
             // number.
             w.deleteQuestion = QStringLiteral("确定要删除编号为【%1】的还款单吗？");
             w.deleteFailed = QStringLiteral("还款单删除过程中发生错误，错误内容为【%1】。");
         }},
        {QStringLiteral("FrmQuotation"),
         [](CommandWords &w) { w.deleteQuestion = QStringLiteral("确定要删除当前报价单吗？"); }},
    };
    return kinds;
}

// An order: a kind whose audit books a prepayment or an advance.
void orderCommandWords(CommandWords &w)
{
    // The three texts for a closed document are empty by default; filling them gives orders these
    // refusals.
    w.closedDelete = QStringLiteral("当前单据已被终止，您无法进行删除作业。");
    w.auditChecksMonth = false;
    w.closedAudit = QStringLiteral("当前单据已被终止，您无法进行审核作业。");
    w.closedCancel = QStringLiteral("当前单据已被终止，您无法进行反审作业。");
}

}  // namespace

CommandWords commandWordsOf(const DocumentDescription &kind)
{
    CommandWords w;
    if (!kind.prepaymentForm.isEmpty())
        orderCommandWords(w);
    // Runs last, so a kind's own words replace those of an order. A form name that is not in the
    // table is no error: FrmStockin gets its own delete question, an unlisted form keeps the
    // default one.
    if (const auto it = wordsOfKinds().constFind(kind.formName); it != wordsOfKinds().constEnd())
        (*it)(w);
    return w;
}

}  // namespace kelvo::documents
