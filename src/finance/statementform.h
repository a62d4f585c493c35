#pragma once
// The statement form: purchase statements (采购对帐单, TFrmAP) and sales
// statements (销售对帐单, TFrmAR) are one form on the document frame, set
// apart by posting::Side. The frame keeps the list, the toolbar, the header
// and bottom fields, the settings, printing and the search; this form adds
// what a statement has of its own:
// - its line grid AGrid (23 columns, 24 on the sales side with 客户订单),
//   filled only through the line picker (选单); 本次数量 is typed during an
//   entry and gives the line's tax and amount by the company's tax option;
// - the grid's menu: 表格设置 with the column-hiding items, 删除一行 (Ctrl+D);
// - the payment (receipt) panel: 全付 (全收), 去零头, 审核时付款 (收款);
// - 保存, 保存新增, 删除, 审核 and 反审: the checks before the transaction
//   with their messages and focus, then one transaction of the core
//   (core/statements.h), which checks the lines and the links again.

#include "core/statements.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"

#include <QSet>
#include <QSqlRecord>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kelvo::documents {
struct SourcePick;
}

namespace kelvo::finance {

class StatementForm : public documents::DocumentForm {
    Q_OBJECT
public:
    StatementForm(StatementSide side, QWidget *parent = nullptr, db::Database *db = nullptr);

    StatementSide side() const { return m_side; }
    static documents::DocumentFormConfig formConfig(StatementSide side);

    // The grid's columns by their roles in the kind's line roles; those
    // that differ between the sides by name.
    int column(LineRole role) const;
    int okColumn() const;        // 已对帐量
    int quantityColumn() const;  // 本次数量
    int taxColumn() const;       // 本次税额
    int amountColumn() const;    // 本次金额
    int noteColumn() const;      // 备注信息

    // Header and bottom editors by component name.
    QDateEdit *DateTimePicker1 = nullptr;  // 对帐日期
    QLineEdit *Edit1 = nullptr;            // 对帐单号
    ui::TLookupBox *DBEditEh1 = nullptr;   // 单位
    ui::TLookupBox *DBEditEh2 = nullptr;   // 经办人
    ui::TLookupBox *DBEditEh4 = nullptr;   // 部门
    QLineEdit *edt_Address = nullptr, *edt_Contact = nullptr, *edt_Phone = nullptr, *edt_Fax = nullptr;
    QLineEdit *Edit3 = nullptr;        // 相关号码
    QComboBox *Combobox1 = nullptr;    // 发票类型
    QLineEdit *Edit2 = nullptr;        // 发票号码
    QDateEdit *edt_EndDate = nullptr;  // 结帐日期
    QLineEdit *Edit4 = nullptr;        // 备注信息
    QLineEdit *edt_YSK = nullptr, *edt_ISK = nullptr;  // 预付款 / 应付款 (预收款 / 应收款)
    QLineEdit *DBNumberEditEh1 = nullptr;  // 本单总量
    QLineEdit *DBNumberEditEh4 = nullptr;  // 本单税额
    QLineEdit *DBNumberEditEh2 = nullptr;  // 本单总额
    QComboBox *Combobox2 = nullptr;        // 付款方式 / 收款方式
    QLineEdit *DBNumberEditEh5 = nullptr;  // 优惠金额
    QPushButton *SpeedButton2 = nullptr;   // 去零头
    QComboBox *Combobox3 = nullptr;        // 付款帐号 / 收款帐号
    QLineEdit *DBNumberEditEh3 = nullptr;  // 付款金额 / 收款金额
    QPushButton *SpeedButton1 = nullptr;   // 全付 / 全收
    QCheckBox *CheckBox1 = nullptr;        // 审核时付款 / 审核时收款
    QLineEdit *edt_WorkUser = nullptr;     // 制单人
    QMenu *PopupMenu1 = nullptr;
    QMenu *N9 = nullptr;  // 表格设置
    QAction *DeleteRowAction = nullptr;  // 删除一行

    // The hide item of a column (nullptr when the side has none).
    QAction *hideItem(int col) const;
    // Ticks (hide) or clears the hide item of a column, as a click on it does.
    void hideColumn(int col, bool hide);

    // --- commands ---
    void LoadDocument() override;
    void ClearDocument() override;
    void LockEditors(bool lock) override;

    // 选单: the line picker for the partner shown.
    bool SelectLines();
    // Makes SelectLines the 选单 of the statement form of that name.
    static void installStatementPicker(ui::ScreenRegistry &screens, const QString &formName);
    // The picker's lines (the source document's, ticked) into the grid:
    // a line already on the statement is skipped with a warning; the
    // totals follow, the grid keeps DefaultRowCount rows.
    bool addPickedLines(const documents::SourcePick &pick);
    // 删除一行 (asks first).
    void deleteLine();
    // 全付 / 全收 and 去零头.
    void SpeedButton1Click();
    void SpeedButton2Click();
    // The totals of the lines into the three boxes; with AutoPayment the
    // amount to pay (receive) follows during an entry.
    void refreshLineTotals();
    // Tax and amount of a line from its quantity, price, discount and rate.
    void recalcLine(int row);

protected:
    void presetNewDocument() override;
    // The commands' own steps: the statement's checks and lines before the
    // save; a refused change of a purchase statement keeps the entry; a
    // cancel-audit refused while anything is settled on its open item.
    SaveWrite prepareSave(bool isNew) override;
    void reloadAfterSaveConflict(const QString &number) override;
    bool refuseCancelAudit(const QString &number) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool checkHeader(bool andNew);
    std::optional<QList<StatementLine>> readLines();
    void setUpGrid();
    void setUpMenu();
    void setUpLookups();
    void showBalances(const QString &partnerNo);
    void autoPay();
    bool autoPayment() const;
    int lineRows() const;  // rows up to the last one with an item

    StatementSide m_side;
    documents::PickChain m_picks;
    QString m_personDept;
    QSqlRecord m_foundPartner;
    QList<std::pair<int, QAction *>> m_hideItems;
    QSet<int> m_editableWhenShown;
    bool m_widthsLoaded = false;
};

}  // namespace kelvo::finance
