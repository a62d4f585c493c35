#pragma once
// TFrmMoveStocks "库存调拨单" (form "FrmMoveStocks"): goods moved from one
// warehouse of the firm to another, numbered "DB". A stock document screen
// on the document form frame with two warehouses: the from-warehouse
// DBEditEh1 (its cost prices the lines, its stock the AutoStock warnings)
// and the to-warehouse DBEditEh2; person DBEditEh3 and department
// DBEditEh4. No partner, no 选单, no tax or money panel; 关联 only
// 新增商品 (Ctrl+W). The save's checks with their messages and focus run
// here, before the core's transaction (core/stockdocs.h, kind Move); the
// audit posts "调拨出库" out of the from-warehouse and "调拨入库" into the
// to-warehouse.
//
// Unlike the other documents the list shows the transfers of the
// workstation's calendar date, not of the business date: when the form
// opens and whenever it reads the list again after a command.

#include "core/stockdocs.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"
#include "platform/lookupbox.h"

#include <QDate>
#include <QList>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;

namespace kelvo::stock {

class TFrmMoveStocks : public documents::DocumentForm {
    Q_OBJECT
public:
    explicit TFrmMoveStocks(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();

    // The workstation's date the list is read for (the system clock; a
    // valid date set here stands in for it, for tests).
    static QDate workstationDate();
    static void setWorkstationDate(const QDate &date);

    ui::TLookupBox *DBEditEh1 = nullptr;  // 调出仓库
    ui::TLookupBox *DBEditEh2 = nullptr;  // 调入仓库
    ui::TLookupBox *DBEditEh3 = nullptr;  // 经办人
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部    门
    QLineEdit *Edit1 = nullptr;           // 调拨单号
    QLineEdit *Edit2 = nullptr;           // 相关号码
    QLineEdit *Edit3 = nullptr;           // 备注信息
    QLineEdit *edt_MoveWorkPerson = nullptr;  // 制单人
    QDateEdit *DateTimePicker1 = nullptr;     // 调拨日期
    QLineEdit *DBNumberEditEh1 = nullptr, *DBNumberEditEh2 = nullptr;  // 本单总量, 本单总额
    QLabel *Label8 = nullptr;                                          // "审核状态:…"

    // The transfer as the form holds it, for the core.
    StockDocHeader header() const;

    // The list of the workstation's date; after a command, that list with
    // the document of `number` shown (the first row when it is gone).
    void openWorkstationDate();
    void reopenOnNumber(const QString &number);

    void SaveButtonClick() override;
    void SaveAndNewButtonClick() override;
    void DeleteButtonClick() override;
    void CheckButtonClick() override;
    void CancelCheckButtonClick() override;

protected:
    void presetNewDocument() override;
    void linesEmptied() override;
    void showEvent(QShowEvent *e) override;

private:
    void setUpLookups();
    bool save();
    bool checkHeader();
    std::optional<QList<StockDocLine>> readLines();
    bool refuseShortage(const std::exception &e);
    // AutoStock (on for a user without settings): stock of the
    // from-warehouse in the line's unit, and the warnings of line entry.
    bool autoStock() const;
    double availableStock(const QString &itemNo, const QString &unit) const;
    void warnShortage(int row, std::optional<double> quantity);

    documents::PickChain m_picks;
    QString m_personDept;
    bool m_listed = false;
};

}  // namespace kelvo::stock
