#pragma once
// TFrmSelectSalesSpeakfor "销售订单资料选择": the delivery's 选单. It lists
// the audited sales orders that still have quantity to deliver (the
// customer's of any date when the delivery names one, else the business
// date's), with their open lines. 选    择 replaces the delivery's lines
// and header by the ticked lines of the current order: each line at its
// open quantity (ordered - delivered), with the order line's price,
// discount, rate, customer order number, rebate and assembly marks and
// note, tax and amount computed for that quantity; the order number and
// the order line's EstItm go into columns 16 and 17 so that the save
// raises the order's delivered quantities.
//
// The picked order's row version ("0x…") is kept on the delivery form (a
// QVariantMap number -> version in its dynamic property "OrderRowVersions",
// read with orderRowVersions()); the delivery's save hands it to
// saveNewSales, which refuses the save when the order moved on meanwhile.
// 选择 replaces the lines, so it replaces the kept versions too.

#include "documents/sourcepicker.h"

#include <QMap>
#include <QString>

namespace kelvo::documents {
class DocumentForm;
}

namespace kelvo::sales {

class TFrmSelectSalesSpeakfor : public documents::TFrmSourcePicker {
    Q_OBJECT
public:
    static documents::SourcePickerKind pickerKind();
    // presetCustomerNo: the delivery's customer (the first list shows its
    // orders of any date); empty: the business date's orders.
    explicit TFrmSelectSalesSpeakfor(const QString &presetCustomerNo, QWidget *parent = nullptr,
                                     db::Database *db = nullptr);

    QString PresetCustomerNo;
    // After 选择: the chosen order's row version ("0x…").
    QString OrderRowVersion;

    // "表头设置" and "表身设置" under "设置栏位".
    QAction *dxbrbtn1 = nullptr;
    QAction *dxbrbtn2 = nullptr;

    // Fills the delivery `form` (FrmSales) from the picked order and its
    // ticked lines and keeps the order's row version on the form; true
    // when lines were taken.
    static bool applyPick(documents::DocumentForm &form, const documents::SourcePick &pick);

    // The delivery's 选单: the picker, modal, over `form` (installed for
    // "FrmSales"); true when lines were taken.
    static bool pickInto(documents::DocumentForm &form);

    // The row versions of the orders picked into `form` since it last
    // cleared them: order number -> "0x…".
    static QMap<QString, QString> orderRowVersions(const documents::DocumentForm &form);
    // Forgets them (a new entry, a cancelled entry, after the save).
    static void clearOrderRowVersions(documents::DocumentForm &form);

protected:
    void done(int r) override;
};

// The dynamic property of the delivery form that keeps the versions.
inline constexpr const char *kOrderRowVersionsProperty = "OrderRowVersions";

}  // namespace kelvo::sales
