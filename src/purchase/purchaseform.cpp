/*
 * Moves values between a purchase document's form and plain data: settings into the editors of a
 * new document, and the editors into a PurchaseHeader. Helpers beside these clear the payment
 * fields, refuse a cancel-audit and describe a source picker. The functions keep no state and find
 * editors by component name, so an editor renamed on the form must be renamed here too.
 */
#include "purchase/purchaseform.h"

#include "documents/documentform.h"
#include "documents/partnerboxes.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <cmath>

namespace kelvo::purchase {

void presetGoodsDocument(documents::DocumentForm &form)
{
    const DocumentSettings &s = form.settings();
    documents::presetPersonAndDept(s, form.lookup(QStringLiteral("DBEditEh2")),
                                   form.lookup(QStringLiteral("DBEditEh4")));
    // Without a default warehouse the box is left as it is. Number and name both come from the
    // settings, so the name is not looked up here.
    if (!s.text(QStringLiteral("DefaultWarehouse")).isEmpty())
        form.lookup(QStringLiteral("DBEditEh3"))
            ->setRecord(s.text(QStringLiteral("DefaultWarehouse")), s.text(QStringLiteral("WarehouseName")));
    QComboBox *paymentType = form.combo(QStringLiteral("Combobox2"));
    // findText gives -1 for a text that is not in the list, and index -1 leaves the box without a
    // selection. A stored payment type that has since been removed therefore clears the choice.
    if (!s.text(QStringLiteral("PaymentType")).isEmpty())
        paymentType->setCurrentIndex(paymentType->findText(s.text(QStringLiteral("PaymentType"))));
    if (s.flag(QStringLiteral("AutoPayment"))) {
        // The tick comes before the account, so that whatever it sets off directly cannot
        // overwrite the account chosen below.
        form.checkBox(QStringLiteral("CheckBox1"))->setChecked(true);
        QComboBox *account = form.combo(QStringLiteral("Combobox3"));
        account->setCurrentIndex(account->findText(s.text(QStringLiteral("DefaultAccountName"))));
    }
}

PurchaseHeader goodsHeader(const documents::DocumentForm &form, const QString &prefix)
{
    const auto text = [&form](const QString &name) { return form.lineEdit(name)->text(); };
    // Partner, person, department and warehouse are taken from the Hint of their lookup box, not
    // from its text.
    const auto kept = [&form](const char *name) { return form.lookup(QLatin1String(name))->Hint().trimmed(); };
    // With prefix "Stockin", contact("Phone") reads the editor edt_StockinPhone.
    const auto contact = [&](const char *name) { return text(QStringLiteral("edt_") + prefix + QLatin1String(name)); };
    PurchaseHeader h;
    // In AddMode 1 the number stays empty, whatever Edit1 shows; in other modes Edit1 is used
    // without its outer blanks.
    h.number = form.AddMode == 1 ? QString() : text(QStringLiteral("Edit1")).trimmed();
    h.date = form.dateEdit(QStringLiteral("DateTimePicker1"))->date();
    h.customerNo = kept("DBEditEh1");
    h.address = contact("Address");
    h.contact = contact("Contact");
    h.phone = contact("Phone");
    h.fax = contact("Fax");
    h.userNo = kept("DBEditEh2");
    h.dept = kept("DBEditEh4");
    h.warehouseNo = kept("DBEditEh3");
    h.invoiceType = form.combo(QStringLiteral("Combobox1"))->currentText();
    h.invoiceNo = text(QStringLiteral("Edit2"));
    h.otherNo = text(QStringLiteral("Edit3"));
    h.paymentType = form.combo(QStringLiteral("Combobox2"))->currentText();
    h.paymentAccount = form.combo(QStringLiteral("Combobox3"))->currentText();
    h.summary = text(QStringLiteral("Edit5"));
    h.note = text(QStringLiteral("Edit4"));
    h.endDate = form.dateEdit(QStringLiteral("edt_EndDate"))->date();
    return h;
}

// Reads the state of the box itself, so it has to be called after CheckBox1 has changed.
void paymentUnticked(documents::DocumentForm &form)
{
    if (form.checkBox(QStringLiteral("CheckBox1"))->isChecked())
        return;
    form.combo(QStringLiteral("Combobox3"))->setCurrentIndex(-1);
    form.setNumber(QStringLiteral("DBNumberEditEh3"), 0);
}

bool refusePaidCancel(documents::DocumentForm &form, const QString &number)
{
    const QVariant settled = form.database().scalar(
        QStringLiteral("Select CustomerPaymentOkPrice From CustomerPaymentTable where CustomerPaymentNo = :A1"),
        {{QStringLiteral("A1"), number}});
    // No valid result lets the cancel go ahead, and a NULL amount counts as 0. The tolerance
    // ignores rounding remains: 0.01 refuses, 0 does not. fabs makes a negative amount such as -50
    // refuse too.
    if (!settled.isValid() || std::fabs(settled.toDouble()) <= 1e-9)
        return false;
    ui::msgWarning(QStringLiteral("当前单据已有付款记录，请您删除付款记录后再进行反审！"), &form);
    return true;
}

void supplierSourceKind(documents::SourcePickerKind &k, const QString &prefix, const QString &dateCaption,
                        const QString &numberCaption, const QString &personColumn)
{
    using documents::SourceCondition;
    // With prefix "Stockin", col("No") is StockinNo, which also gives the names chk_StockinNo and
    // edt_StockinNo.
    const auto col = [&prefix](const char *name) { return prefix + QLatin1String(name); };
    // The list is assigned, not extended, so conditions put into k before this call are lost.
    k.conditions = {
        {SourceCondition::Type::DateRange, QStringLiteral("chk_DD"), dateCaption, QStringLiteral("edt_DD1"),
         QStringLiteral("edt_DD2"), col("Date")},
        {SourceCondition::Type::Like,
         QStringLiteral("chk_") + col("No"),
         numberCaption,
         QStringLiteral("edt_") + col("No"),
         {},
         col("No")},
        {SourceCondition::Type::Like,
         QStringLiteral("chk_") + col("OtherNo"),
         QStringLiteral("相关号码"),
         QStringLiteral("edt_") + col("OtherNo"),
         {},
         col("OtherNo")},
        {SourceCondition::Type::Partner,
         QStringLiteral("chk_") + col("CustomerNo"),
         QStringLiteral("往来单位"),
         QStringLiteral("edt_") + col("CustomerNo"),
         {},
         col("CustomerNo")},
        {SourceCondition::Type::Person,
         QStringLiteral("chk_") + col("Person"),
         QStringLiteral("经办人"),
         QStringLiteral("edt_") + col("Person"),
         {},
         personColumn},
    };
    k.partnerShowType = 1;
    k.partnerTypes = {QStringLiteral("厂商"), QStringLiteral("客户/厂商")};
    // The source view must name its columns by the same prefix. The person column is passed in
    // separately, as it need not end in Person: the receipt's search uses StockinUserNo.
    k.sourceKey = col("No");
    k.sourceDateColumn = col("Date");
    k.sourcePartnerColumn = col("CustomerNo");
}

QString sourceItemColumns()
{
    // The constant 0 makes each line start unticked. The text has no Select and no closing comma,
    // so the caller supplies both around it.
    return QStringLiteral("0 AS Selected, Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial, "
                          "ItemDefine1, ItemDefine2, ItemUnit, ItemQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, "
                          "ItemPrice");
}

}  // namespace kelvo::purchase
