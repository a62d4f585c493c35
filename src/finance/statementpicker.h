#pragma once
// The line pickers of the statements: TfrmSelectAP ("采购入库单&采购退货单
// 资料选择") lists the supplier's audited receipts and purchase returns with
// quantity not yet on statements, TfrmSelectAR ("销售单&销售退货单资料选择")
// the customer's deliveries and sales returns. One source-line picker
// configured by side: the partner fixed (shown, never changed), a date
// range, 查询; the open lines of the document under the cursor, returns
// with negative quantities; "选     择" hands the ticked lines to the
// statement and stays open, "选择关闭" does the same and closes.

#include "core/statements.h"
#include "documents/sourcepicker.h"

namespace kelvo::finance {

class StatementPicker : public documents::TFrmSourcePicker {
    Q_OBJECT
public:
    StatementPicker(StatementSide side, QWidget *parent = nullptr, db::Database *db = nullptr);
    static documents::SourcePickerKind pickerKind(StatementSide side);

    // Set by the opener before the picker is shown.
    QString PartnerNo, PartnerName;

    // Commands by their captions.
    QAction *selectButton() const { return AppendButton; }      // "选     择" (dxBarButton1)
    QAction *selectCloseButton() const { return dxBarButton1; }  // "选择关闭" (dxBarButton6)
    QDateEdit *fromDate() const;
    QDateEdit *toDate() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    StatementSide m_side;
};

class TfrmSelectAP : public StatementPicker {
    Q_OBJECT
public:
    explicit TfrmSelectAP(QWidget *parent = nullptr, db::Database *db = nullptr)
        : StatementPicker(posting::Side::Payable, parent, db)
    {
    }
};

class TfrmSelectAR : public StatementPicker {
    Q_OBJECT
public:
    explicit TfrmSelectAR(QWidget *parent = nullptr, db::Database *db = nullptr)
        : StatementPicker(posting::Side::Receivable, parent, db)
    {
    }
};

}  // namespace kelvo::finance
