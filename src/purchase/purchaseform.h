#pragma once
// What the purchase receipt and the purchase return share on the document
// form frame: the presets of a new document and the header as the purchase
// services take it. Both read their editors by component name (DBEditEh1
// supplier, DBEditEh2 person, DBEditEh4 department, DBEditEh3 warehouse,
// Combobox1 invoice type, Combobox2 payment type, Combobox3 account,
// CheckBox1 paid at audit, edt_<prefix>Address ... the contact fields).

#include "core/purchasesave.h"
#include "documents/sourcepicker.h"

#include <QString>

namespace kelvo::documents {
class DocumentForm;
}

namespace kelvo::purchase {

// A new document's presets from the user's settings: person and
// department (AutoPerson, UserTypeNo, unless the supplier brings them), the
// warehouse (DefaultWarehouse), the payment type (PaymentType) and, with
// AutoPayment, paid at audit from the default account.
void presetGoodsDocument(documents::DocumentForm &form);

// The header the form holds; `prefix` names the contact editors
// ("Stockin": edt_StockinAddress, ...). Amounts and a return's reason are
// the kind's to add.
PurchaseHeader goodsHeader(const documents::DocumentForm &form, const QString &prefix);

// 审核时付款 / 审核时退款 (CheckBox1) unticked by the user: no account
// (Combobox3) and nothing paid (DBNumberEditEh3); ticked: nothing changes.
void paymentUnticked(documents::DocumentForm &form);

// Before a cancel-audit: a payment recorded against the document (its
// payable settled in part) refuses it with the message; true when refused.
bool refusePaidCancel(documents::DocumentForm &form, const QString &number);

// A source picker over supplier documents of `prefix` ("Stockin"): the
// conditions it opens with (date range, number, other number, supplier,
// person in personColumn), the supplier kinds and the source view's key,
// date and supplier columns. The kind adds its own conditions after these.
void supplierSourceKind(documents::SourcePickerKind &k, const QString &prefix, const QString &dateCaption,
                        const QString &numberCaption, const QString &personColumn);

// The columns of a source line every item picker lists first: the tick,
// the line number, the item, unit, quantity, prices, tax and amount.
QString sourceItemColumns();

}  // namespace kelvo::purchase
