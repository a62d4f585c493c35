#pragma once
// TFrmStockDoc: the other stock-in and other stock-out screens, one screen
// configured by its kind (core/stockdocs.h) on the document form frame.
// The frame keeps the list, the commands and the line grid AGrid (columns
// 1 to 9 the item and its unit, 10 quantity, 11 unit price, 12 amount, 13
// line note); this screen adds the header (warehouse, person and department
// lookup boxes, the movement type 异动原因 of its direction, related number
// and note), the presets of a new document from the user's settings, the
// stock-out's stock warnings under AutoStock, and the commands 保存,
// 保存新增, 删除, 审核 and 反审. The checks with their messages and focus
// run here, before the core's transaction; the writing is the core's.
// A user under ShowInPrice never sees price, amount or total amount, and
// 导出明细 leaves them out of the file.

#include "core/stockdocs.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"
#include "platform/lookupbox.h"

#include <QList>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace kelvo::stock {

class TFrmStockDoc : public documents::DocumentForm {
    Q_OBJECT
public:
    TFrmStockDoc(StockDocKind kind, QWidget *parent = nullptr, db::Database *db = nullptr);

    StockDocKind docKind() const { return m_docKind; }

    // The kind's configuration of the frame and of its line grid.
    static documents::DocumentFormConfig formConfig(StockDocKind kind);
    static documents::DocumentLinesConfig linesConfig(StockDocKind kind);

    // Header and bottom editors by component name.
    ui::TLookupBox *DBEditEh1 = nullptr;  // 仓    库
    ui::TLookupBox *DBEditEh2 = nullptr;  // 经办人
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部    门
    QComboBox *ComboBox1 = nullptr;       // 异动原因
    QLineEdit *Edit1 = nullptr;           // number
    QLineEdit *Edit2 = nullptr;           // 相关号码
    QLineEdit *Edit3 = nullptr;           // 备注信息
    QLineEdit *edt_WorkPerson = nullptr;  // 制单人 (edt_InStocksWorkPerson / edt_OutStocksWorkPerson)
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *DBNumberEditEh1 = nullptr, *DBNumberEditEh2 = nullptr;  // 本单总量, 本单总额
    QLabel *Label8 = nullptr;                                          // "审核状态:…"

    // The movement types of the kind's direction, in the table's order.
    QStringList moveTypes() const;
    // The document as the form holds it, for the core.
    StockDocHeader header() const;

    // --- commands ---
    void SaveButtonClick() override;
    void SaveAndNewButtonClick() override;
    void DeleteButtonClick() override;
    void CheckButtonClick() override;
    void CancelCheckButtonClick() override;

    void ClearDocument() override;

protected:
    void showEvent(QShowEvent *e) override;
    void presetNewDocument() override;
    void linesEmptied() override;

private:
    void setUpLookups();
    void fillMoveTypes();
    bool save();
    bool checkHeader();
    std::optional<QList<StockDocLine>> readLines();
    // A stock shortage of the audit (own handler of runWrite).
    bool refuseShortage(const std::exception &e, const QString &message);
    // The stock-out's warnings under AutoStock (none for a service item).
    double availableStock(const QString &itemNo, const QString &unit) const;
    void warnAfterItem(int row);
    void warnAfterQuantity(int row, double quantity);

    StockDocKind m_docKind;
    documents::PickChain m_picks;
    QString m_personDept;
    bool m_widthsSet = false;
};

}  // namespace kelvo::stock
