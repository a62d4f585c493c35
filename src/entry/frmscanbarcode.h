#pragma once
// TFrmScanBarCode "扫描条码": adds document lines one at a time by a scanned
// or typed item number or barcode, with the quantity in its box. Each code
// found becomes one line of the caller's grid through its LineEntryHost
// (appendItemLine with the quantity, which the price proposal also takes);
// the dialog stays open for the next code until 关闭 or Esc.
//
// A code is looked up among the enabled items: an item number first, then
// the two barcodes (ItemBarCode, ItemBarCode1); when several items share the
// barcode, the match list TFrmSelectItem_4 chooses (Cancel adds nothing).
// An empty code finds nothing. With 连续扫码 ticked (kept in the settings
// file as ScanBarCode) Enter in the code box adds at once; otherwise it
// moves to the quantity box and Enter there adds.

#include "platform/numberbox.h"
#include "platform/basedialog.h"

#include <QString>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace kelvo::db {
class Database;
}

namespace kelvo::entry {

class LineEntryHost;

class TFrmScanBarCode : public kelvo::ui::TFrmBaseDialog {
    Q_OBJECT
public:
    TFrmScanBarCode(LineEntryHost &host, const QString &docKind, QWidget *parent = nullptr,
                    db::Database *db = nullptr);

    QString DocKind;  // "Stockin", "Sales", "CheckStocks", ...

    QLabel *Label1 = nullptr;  // "条码(&B)"
    QLabel *Label2 = nullptr;  // "数量(&A)"
    QLineEdit *edt_BarCode = nullptr;
    kelvo::ui::NumberBox *edt_Qty = nullptr;
    QCheckBox *chk_ScanBarCode = nullptr;

    // Adds the code in the code box (BitBtn1, and the Enter paths).
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    db::Database &database() const;
    void resetCode();

    LineEntryHost &m_host;
    db::Database *m_db = nullptr;
};

}  // namespace kelvo::entry
