#include "documents/orderform.h"

#include "core/loginstate.h"
#include "platform/lookupbox.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"

namespace kelvo::documents {

OrderForm::OrderForm(OrderWords words, const DocumentDescription &kind, DocumentFormConfig config, QWidget *parent,
                     db::Database *db)
    : DocumentForm(kind, std::move(config), parent, db), m_service(orderService(kind)), m_words(std::move(words))
{
    CommandWords w = m_service.words();
    w.auditFailed = m_words.auditFailed;
    w.cancelQuestion = m_words.cancelQuestion;
    w.cancelFailed = m_words.cancelFailed;
    w.addFailed = m_words.addFailed;
    w.changeFailed = m_words.changeFailed;
    w.deleteQuestion = m_words.deleteQuestion;
    w.deleteFailed = m_words.deleteFailed;
    setCommands(m_service, w);
    // Both orders are laid out as the purchase receipt.
    ui::setOpensMaximised(this);
}

void OrderForm::endEditing()
{
    AGrid->finishEditing();
    // A lookup box still being typed in is resolved first (one that shows
    // its record's name is resolved already).
    if (auto *box = qobject_cast<ui::TLookupBox *>(focusWidget()))
        if (box->Hint().isEmpty() || box->text() == box->Hint())
            box->leave();
}

DocumentForm::SaveWrite OrderForm::prepareSave(bool adding)
{
    OrderHeader h;
    QList<OrderLine> lines;
    if (!readOrder(adding, h, lines))
        return {};
    return serviceSave(m_service, adding, std::move(h), std::move(lines));
}

bool OrderForm::refuseCancelAudit(const QString &number)
{
    const QString by = orderWriteOffBy(database(), m_service.kind(), number);
    if (by.isEmpty())
        return DocumentForm::refuseCancelAudit(number);
    ui::msgWarning(m_words.writtenOff.arg(by), this);
    return true;
}

DocumentForm::Write OrderForm::prepareCancelAudit(const QString &number)
{
    // Asked before the transaction: no lock is held while the user reads it.
    const bool remove =
        orderHasPrepayment(database(), m_service.kind(), number) && ui::msgQuestion(m_words.removeQuestion, this);
    const OrderService &service = m_service;
    return [&service, number, remove](db::Database &db) { service.cancelAudit(db, number, remove); };
}

}  // namespace kelvo::documents

#include "moc_orderform.cpp"
