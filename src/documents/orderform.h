#pragma once
// OrderForm: the document frame of an order (purchase or sales), whose
// audit books a prepayment or an advance through the order core and whose
// cancel-audit can take it back. The two order screens share the commands
// here and differ only in their words.

#include "core/orderdoc.h"
#include "documents/documentform.h"

namespace kelvo::documents {

struct OrderWords {
    QString auditFailed;       // "…审核过程中发生错误，错误原因为【%1】。"
    QString cancelQuestion;    // "确定要反审核当前采购单吗？"
    QString writtenOff;        // "当前单据的预付款，已被单号为【%1】的单据所冲销！"
    QString removeQuestion;    // "当前单据已产生预付款，反审核的同时是否删除预付款？"
    QString cancelFailed;      // "…反审…过程中发生错误，错误原因为【%1】。"
    QString addFailed;         // "作业新增过程中发生错误，错误原因为【%1】。"
    QString changeFailed;      // "作业修改过程中发生错误，错误原因为【%1】。"
    QString deleteQuestion;    // "您确定要删除当前单据吗？"
    QString deleteFailed;      // "作业删除过程中发生错误，请您稍候再试。" (%1: the reason, when it has one)
};

class OrderForm : public DocumentForm {
    Q_OBJECT
public:
    OrderForm(OrderKind orderKind, OrderWords words, const DocumentDescription &kind, DocumentFormConfig config,
              QWidget *parent = nullptr, db::Database *db = nullptr);

protected:
    // 审核: refused in entry, for an audited or terminated order; then the
    // core's audit with the row version loaded.
    void auditOrderCommand();
    // 反审核: refused for a terminated or unaudited order and while a
    // payment has written the prepayment off; both questions come before the
    // transaction.
    void cancelAuditOrderCommand();
    // The write of a save through the order core, new (adding) or changed;
    // after it the stored order is shown and afterSave runs. A conflict
    // shows the stored order. True when the order was stored.
    bool storeOrder(const OrderHeader &header, const QList<OrderLine> &lines, bool adding);
    // 删除: refused for a terminated or audited order, one changed
    // elsewhere and one that has taken goods; then the question and the
    // core's delete.
    void deleteOrderCommand();

private:
    OrderKind m_orderKind;
    OrderWords m_words;
};

}  // namespace kelvo::documents
