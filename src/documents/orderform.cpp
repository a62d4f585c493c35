#include "documents/orderform.h"

#include "core/loginstate.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"

namespace kelvo::documents {

namespace {
const QString kAudited = QStringLiteral("已审核");
const QString kTerminated = QStringLiteral("已终止");
}  // namespace

OrderForm::OrderForm(OrderKind orderKind, OrderWords words, const DocumentDescription &kind, DocumentFormConfig config,
                     QWidget *parent, db::Database *db)
    : DocumentForm(kind, std::move(config), parent, db), m_orderKind(orderKind), m_words(std::move(words))
{
    // Both orders are laid out as the purchase receipt.
    ui::setOpensMaximised(this);
}

void OrderForm::auditOrderCommand()
{
    if (!mayAudit(QStringLiteral("审核"), false))
        return;
    if (commandState() != CommandState::Browse)
        return;
    const QString status = currentStatus();
    if (status == kAudited) {
        ui::msgWarning(QStringLiteral("当前单据已被审核，您无法进行审核作业。"), this);
        return;
    }
    if (status == kTerminated) {
        ui::msgWarning(QStringLiteral("当前单据已被终止，您无法进行审核作业。"), this);
        return;
    }
    const QString no = currentNumber();
    if (!runWrite(
            [&] {
                auditOrder(database(), m_orderKind, no, LoadedEditFlag, login().CurrentUserNo, QDate::currentDate());
            },
            {{}, [&] { reopenOn(no); }, transactionFailed(m_words.auditFailed, true)}))
        return;
    reopenOn(no);
}

void OrderForm::cancelAuditOrderCommand()
{
    if (!mayAudit(QStringLiteral("反审"), false))
        return;
    if (commandState() != CommandState::Browse)
        return;
    const QString status = currentStatus();
    if (status == kTerminated) {
        ui::msgWarning(QStringLiteral("当前单据已被终止，您无法进行反审作业。"), this);
        return;
    }
    if (status != kAudited) {
        ui::msgWarning(QStringLiteral("当前单据未被审核，您无法进行反审作业。"), this);
        return;
    }
    db::Database &d = database();
    const QString no = currentNumber();
    const QString by = orderWriteOffBy(d, m_orderKind, no);
    if (!by.isEmpty()) {
        ui::msgWarning(m_words.writtenOff.arg(by), this);
        return;
    }
    if (!ui::msgQuestion(m_words.cancelQuestion, this))
        return;
    // Asked before the transaction: no lock is held while the user reads it.
    const bool remove = orderHasPrepayment(d, m_orderKind, no) && ui::msgQuestion(m_words.removeQuestion, this);
    // A refusal of the postings (a write-off meanwhile) shows the stored order again.
    if (!runWrite([&] { cancelAuditOrder(d, m_orderKind, no, remove); },
                  {[&](const std::exception &e) {
                       const auto *refused = dynamic_cast<const posting::PostingRefused *>(&e);
                       if (refused) {
                           ui::msgWarning(refused->message(), this);
                           reopenOn(no);
                       }
                       return refused != nullptr;
                   },
                   [&] { reopenOn(no); }, transactionFailed(m_words.cancelFailed, true)}))
        return;
    reopenOn(no);
}

bool OrderForm::storeOrder(const OrderHeader &header, const QList<OrderLine> &lines, bool adding)
{
    const OrderSaveOptions options = OrderSaveOptions::fromLogin(m_orderKind);
    QString saved = header.number;
    if (!runWrite(
            [&] {
                if (adding)
                    saved = saveNewOrder(database(), m_orderKind, header, lines, options);
                else
                    saveChangedOrder(database(), m_orderKind, header, lines, LoadedEditFlag, options);
            },
            // Changed, audited or terminated elsewhere: the stored order is shown.
            {{}, [&] { reopenOn(saved); }, transactionFailed(adding ? m_words.addFailed : m_words.changeFailed, true)}))
        return false;
    reopenOn(saved);
    afterSave(adding);
    return true;
}

void OrderForm::deleteOrderCommand()
{
    if (commandState() != CommandState::Browse || inEntry())
        return;
    const QString status = currentStatus();
    if (status == kTerminated) {
        ui::msgWarning(QStringLiteral("当前单据已被终止，您无法进行删除作业。"), this);
        return;
    }
    if (status == kAudited) {
        ui::msgWarning(QStringLiteral("当前单据已审核，您无法进行删除作业。"), this);
        return;
    }
    const QString no = currentNumber();
    if (changedElsewhere(orderChangedElsewhereText()))
        return;
    // The stored taken quantities decide (goods taken since the order was
    // shown count too).
    const QString refusal = orderDeleteRefusal(database(), m_orderKind, no);
    if (!refusal.isEmpty()) {
        ui::msgWarning(refusal, this);
        return;
    }
    if (!ui::msgQuestion(m_words.deleteQuestion, this))
        return;
    if (!runWrite([&] { deleteOrder(database(), m_orderKind, no, LoadedEditFlag); },
                  {{}, [&] { reopenOn(no); }, warningFailed(m_words.deleteFailed, true)}))
        return;
    reopenOn(no);
}

}  // namespace kelvo::documents

#include "moc_orderform.cpp"
