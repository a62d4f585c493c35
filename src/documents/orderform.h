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
    OrderForm(OrderWords words, const DocumentDescription &kind, DocumentFormConfig config, QWidget *parent = nullptr,
              db::Database *db = nullptr);

protected:
    // The order's checks and lines as the save takes them; false after a
    // refusal (message shown, focus placed).
    virtual bool readOrder(bool adding, OrderHeader &h, QList<OrderLine> &lines) = 0;
    // The commands' own steps of the orders: a lookup box still being typed
    // in resolved before the checks, a cancel-audit refused while a payment
    // has written the prepayment off, the question whether to remove the
    // prepayment asked after the cancel-audit's question.
    void endEditing() override;
    SaveWrite prepareSave(bool adding) override;
    bool refuseCancelAudit(const QString &number) override;
    Write prepareCancelAudit(const QString &number) override;

private:
    const OrderService &m_service;
    OrderWords m_words;
};

}  // namespace kelvo::documents
